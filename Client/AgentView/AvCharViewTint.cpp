#include "Client/AgentView/AvCharViewTint.h"

#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharLink.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/AgentView/avmap.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Const/Programmer/ConstGlow.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Engine/Model/ModelEffect.h"
#include "Engine/Model/ModelMtl.h"

#include <string.h>

void CharViewSetTintParam(CCharView* view, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    if (!view->m_model)
        return;
    const float rgba[4] = {red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
    uint32_t words[4];
    memcpy(words, rgba, sizeof words);
    ModelSetMaterialParam(view->m_model, 0, words);
}

// A team colour the colour table names: 1 to 7.
static bool TeamColourKnown(uint8_t colour) {
    return colour >= 1 && colour <= COLOR_NUMBERED_LAST;
}

void CharViewApplyTint(CCharView* view) {
    if (!(view->m_flags & AV_FLAG_DRAWN) || !view->m_charData)
        return;
    bool teams = (AvMapGetFlags() & AV_MAP_FLAG_TEAMS) != 0;
    uint8_t team = view->m_charData->teamColour;
    bool wanted = (teams && team) || !(view->m_viewFlags & CHAR_VIEW_TINT_SUPPRESSED);
    if (view->m_compositeIsPlayer && view->m_composite && !view->m_compositeOverride) {
        CompositeClearEmblem(view->m_composite);
        if (wanted) {
            const uint32_t* guild = view->m_charData->guild ? GuildCliGetGuild(view->m_charData->guild) : nullptr;
            if (guild)
                CompositeSetTabard(view->m_composite, guild, teams ? team : 0);
            else if (teams && TeamColourKnown(team))
                CompositeSetTeamColor(view->m_composite, team);
        }
    } else if (wanted && teams && TeamColourKnown(team)) {
        if (!(view->m_viewFlags & CHAR_VIEW_TINTED) && view->m_model) {
            ModelAddEffect(view->m_model, CHAR_TINT_EFFECT);
            view->m_viewFlags |= CHAR_VIEW_TINTED;
        }
        uint32_t argb = 0;
        ConstColorGetArgb(&argb, team);
        CharViewSetTintParam(view, argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF, argb >> 24);
    } else if ((view->m_viewFlags & CHAR_VIEW_TINTED) && !(view->m_viewFlags & CHAR_VIEW_GLOWING)) {
        if (view->m_model)
            ModelRemoveEffect(view->m_model, CHAR_TINT_EFFECT);
        view->m_viewFlags &= ~CHAR_VIEW_TINTED;
    }
    if (view->IsNamePlateShown())
        view->RefreshNamePlate(view->m_flags, view->m_flags, true);
}

void CharViewShowStatusEffect(CCharView* view, bool on) {
    if (!view->m_model)
        return;
    if (on)
        ModelAddEffect(view->m_model, CHAR_STATUS_EFFECT);
    else
        ModelRemoveEffect(view->m_model, CHAR_STATUS_EFFECT);
}

void CharViewReapplyColours(CCharView* view) {
    if (view->m_dataVisible.TestStatus(CHAR_STATUS_MATERIAL_EFFECT))
        CharViewShowStatusEffect(view, true);
    view->m_viewFlags &= ~(CHAR_VIEW_TINTED | CHAR_VIEW_GLOWING);
    if (view->m_glow != CHAR_GLOW_NONE)
        CharViewSetGlowColour(view, view->m_glow);
    CharViewApplyTint(view);
}

void CharViewSetTintAllowed(CCharView* view, bool on) {
    uint32_t before = view->m_viewFlags;
    if (on)
        view->m_viewFlags &= ~CHAR_VIEW_TINT_SUPPRESSED;
    else
        view->m_viewFlags |= CHAR_VIEW_TINT_SUPPRESSED;
    if (before != view->m_viewFlags)
        CharViewApplyTint(view);
}

void CharViewSetGuild(CCharView* view, uint16_t guild) {
    bool changed = view->m_charData && view->m_charData->guild != guild;
    if (view->m_charData)
        view->m_charData->guild = guild;
    view->m_dataVisible.guild = guild;
    if (changed)
        CharViewApplyTint(view);
}

void CharViewSetTeamColour(CCharView* view, uint8_t colour) {
    bool changed = view->m_charData && view->m_charData->teamColour != colour;
    if (view->m_charData)
        view->m_charData->teamColour = colour;
    view->m_dataVisible.teamColour = colour;
    if (changed)
        CharViewApplyTint(view);
}

void AvCharSetGlow(uint32_t agent, uint32_t index) {
    CAgentView* view = ManagerFindChar(agent);
    if (view)
        CharViewSetGlowColour(static_cast<CCharView*>(view), index);
}
