#include "Client/Ui/Game/Social/GuildUiContext.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

static GuildUiContext* s_context;

void GuildUiContextCreate() {
    ASSERT(!s_context);
    s_context = new GuildUiContext{};
}

void GuildUiContextDestroy() {
    ASSERT(s_context);
    delete s_context;
    s_context = nullptr;
}

void GuildUiContextReset() {
    ASSERT(s_context);
    *s_context = GuildUiContext{};
}

GuildUiContext* GuildUiContextGet() {
    ASSERT(s_context);
    return s_context;
}

bool GuildUiContextExists() { return s_context != nullptr; }
