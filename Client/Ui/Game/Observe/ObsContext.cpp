#include "Client/Ui/Game/Observe/ObsContext.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

static ObsContext* s_context;

void ObsContextCreate() {
    ASSERT(!s_context);
    s_context = new ObsContext{};
}

void ObsContextDestroy() {
    ASSERT(s_context);
    delete s_context;
    s_context = nullptr;
}

void ObsContextReset() {
    ASSERT(s_context);
    *s_context = ObsContext{};
}

ObsContext* ObsContextGet() {
    ASSERT(s_context);
    return s_context;
}

bool ObsContextExists() { return s_context != nullptr; }
