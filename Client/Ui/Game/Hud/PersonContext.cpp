#include "Client/Ui/Game/Hud/PersonContext.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

static PersonContext* s_context;

void PersonContextCreate() {
    ASSERT(!s_context);
    s_context = new PersonContext{};
}

void PersonContextDestroy() {
    ASSERT(s_context);
    delete s_context;
    s_context = nullptr;
}

void PersonContextReset() {
    ASSERT(s_context);
    *s_context = PersonContext{};
}

PersonContext* PersonContextGet() {
    ASSERT(s_context);
    return s_context;
}

bool PersonContextExists() { return s_context != nullptr; }
