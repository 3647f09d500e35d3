#include "Client/Ui/Game/AutoTourn/AtnContext.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

static AtnContext* s_context;

void AtnContextCreate() {
    ASSERT(!s_context);
    s_context = new AtnContext{};
}

void AtnContextDestroy() {
    ASSERT(s_context);
    delete s_context;
    s_context = nullptr;
}

void AtnContextReset() {
    ASSERT(s_context);
    *s_context = AtnContext{};
}

AtnContext* AtnContextGet() {
    ASSERT(s_context);
    return s_context;
}

bool AtnContextExists() { return s_context != nullptr; }
