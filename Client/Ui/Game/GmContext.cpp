#include "Client/Ui/Game/GmContext.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Game/AutoTourn/AtnContext.h"
#include "Client/Ui/Game/Hud/HelpGuide.h"
#include "Client/Ui/Game/Hud/PersonContext.h"
#include "Client/Ui/Game/Observe/ObsContext.h"
#include "Client/Ui/Game/Skill/SkillList.h"
#include "Client/Ui/Game/Social/GuildUiContext.h"

#include <string.h>

static GmContext* s_context;

// The help guide keeps no record of its own; it exists while the interface context does.
static bool HelpGuideContextExists() { return s_context != nullptr; }

static const GmSubContext s_subContexts[] = {
    {"tournament", AtnContextCreate, AtnContextDestroy, AtnContextReset, AtnContextExists},
    {"guild", GuildUiContextCreate, GuildUiContextDestroy, GuildUiContextReset, GuildUiContextExists},
    {"help guide", HelpGuideContextCreate, HelpGuideContextDestroy, HelpGuideReset, HelpGuideContextExists},
    {"observe", ObsContextCreate, ObsContextDestroy, ObsContextReset, ObsContextExists},
    {"person", PersonContextCreate, PersonContextDestroy, PersonContextReset, PersonContextExists},
};

const GmSubContext* GmContextGetSubContexts(unsigned* count) {
    *count = sizeof(s_subContexts) / sizeof(s_subContexts[0]);
    return s_subContexts;
}

static void SetEmptyText(TArray<char16_t>* text) {
    text->SetCount(1);
    (*text)[0] = 0;
}

static void ResetFields(GmContext* context) {
    memset(context->deckValue, 0, sizeof(context->deckValue));
    memset(context->heroCommanderSlot, 0, sizeof(context->heroCommanderSlot));
    context->heroCommanders.SetCount(0);
    context->mapZoom = GM_MAP_ZOOM_DEFAULT;
    context->partyBattleKind = GM_PARTY_BATTLE_KIND_DEFAULT;
    SetEmptyText(&context->outpostBattleText);
    SetEmptyText(&context->gameBattleText);
    context->partySearchTab = 0;
}

void GmContextCreate() {
    ASSERT(!s_context);
    GmContext* context = new GmContext;
    ResetFields(context);
    s_context = context;
    for (const GmSubContext& sub : s_subContexts)
        sub.create();
}

void GmContextDestroy() {
    ASSERT(s_context);
    for (const GmSubContext& sub : s_subContexts)
        sub.destroy();
    delete s_context;
    s_context = nullptr;
}

void GmContextReset() {
    ASSERT(s_context);
    for (const GmSubContext& sub : s_subContexts)
        sub.reset();
    SkillListResetContext();
    ResetFields(s_context);
}

GmContext* GmContextGet() {
    ASSERT(s_context);
    return s_context;
}

bool GmContextExists() { return s_context != nullptr; }
