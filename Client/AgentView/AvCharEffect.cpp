#include "Client/AgentView/AvCharEffect.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAttack.h"
#include "Client/AgentView/AvCharForm.h"
#include "Client/AgentView/AvCharGhost.h"
#include "Base/Rtl/File.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Model/ModelEffect.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/AgentView/AvCharViewTint.h"
#include "Client/AgentView/AvSound.h"
#include "Client/AgentView/AvUtil.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Random.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvMusic.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/AgentView/AvShadow.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/AgentView/avmap.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"

#include <math.h>
#include <string.h>

using IAgentView::ActionChar;
using IAgentView::CCharData;
using IAgentView::EffectChar;

EffectChar* EffectCreate(CCharView* view, int32_t code) {
    EffectChar* effect = AvEffectAlloc();
    effect->code = code;
    effect->agent = view->m_agentId;
    effect->action = nullptr;
    memset(effect->args, 0, sizeof(effect->args));
    view->m_effectQueue.Link(effect);
    // Effects reported with an action (the same server message) wait for it: the newest action
    // of the marked code on the marked agent.
    int32_t markCode;
    uint32_t markAgent;
    ActionGetMarker(&markCode, &markAgent);
    if (markAgent)
        if (CCharView* marked = static_cast<CCharView*>(ManagerFindChar(markAgent)))
            for (ActionChar* action = marked->m_actionQueue.Tail(); action; action = marked->m_actionQueue.Prev(action))
                if (action->code == markCode) {
                    effect->action = action;
                    action->effects.Link(effect);
                    break;
                }
    return effect;
}

void EffectFree(CCharView* view, EffectChar* effect) {
    (void)view;
    if (effect->action) {
        ASSERT_MSG(effect->effectLink.IsLinked(), "effect->effectLink.IsLinked()");
        effect->action->effects.Unlink(effect);
    }
    ASSERT_MSG(effect->queueLink.IsLinked(), "effect->queueLink.IsLinked()");
    effect->queueLink.Unlink();
    AvEffectFree(effect);
}

static float Float(uintptr_t word) {
    uint32_t bits = (uint32_t)word;
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

static AvCharStat* VisibleStat(CCharView* view, uintptr_t stat) {
    return stat < AV_CHAR_STATS ? &view->m_dataVisible.stats[stat] : nullptr;
}

// The death is shown by the next action-queue service, once what was being shown is done.
static void ShowDeath(CCharView* view) {
    CCharData& shown = view->m_dataVisible;
    shown.status |= CHAR_STATUS_DEAD;
    for (unsigned stat : {AV_CHAR_STAT_ENERGY, AV_CHAR_STAT_HEALTH})
        shown.stats[stat].value = shown.stats[stat].valueRate = 0;
    if (view->m_allegiance != 1)
        AvSelectOnAgentRemoved(view->m_agentId, false);
    CharViewEndDamageFlash(view);
    view->m_play.animFlags &= ~CHAR_ANIM_FLAG_BLOCKED;
    view->m_viewFlags |= CHAR_VIEW_DEATH_PENDING;
}

static void ShowResurrection(CCharView* view) {
    CCharData& shown = view->m_dataVisible;
    if (StatShown(shown.stats[AV_CHAR_STAT_HEALTH]) != 0)
        AvLog(LOG_TYPE_ERROR, "Health non-zero on resurrect (AgentId=%u)", view->m_agentId);
    shown.status &= ~CHAR_STATUS_DEAD;
    view->m_viewFlags &= ~(uint32_t)CHAR_VIEW_DEAD & ~(uint32_t)CHAR_VIEW_DEATH_PENDING;
    view->SetGroundAligned(false);
    AvManagerRefreshFilters(view);
    // The bar of one who started dead was grey.
    view->m_statusBar.colour = view->NameColour(false);
    // The shadow that faded with the body is whole again.
    if (view->m_shadow)
        AvShadowFadeOut(view->m_shadow, 0);
    CharAnimPlay(view, 34);
    if (view->m_agentId && view->m_agentId == AvGetCameraAgent())
        FrameBroadcastMessage(UI_MSG_PLAYER_STATUS_CHANGED, 0, 0);
    view->RefreshNamePlate(view->m_flags, view->m_flags, true);
    AvSelectRefreshAgent(view->m_agentId);
}

constexpr uint32_t STATUS_KNOCKED = 0x1000;
constexpr uint32_t STATUS_KNEEL = 0x2000;
constexpr uint32_t STATUS_SIT = 0x4000;

static void ShowStatus(CCharView* view, uint32_t status) {
    CCharData& shown = view->m_dataVisible;
    if (status == shown.status)
        return;
    // The poses change with bits the interface is not told about: they test every bit.
    uint32_t flipped = status ^ shown.status;
    uint32_t changed = flipped & CHAR_STATUS_REPORTED;
    if (flipped & CHAR_STATUS_MATERIAL_EFFECT)
        CharViewShowStatusEffect(view, (status & CHAR_STATUS_MATERIAL_EFFECT) != 0);
    if (changed & CHAR_STATUS_DEAD) {
        if (status & CHAR_STATUS_DEAD)
            ShowDeath(view);
        else
            ShowResurrection(view);
    }
    if (flipped & STATUS_KNOCKED) {
        if (status & STATUS_KNOCKED)
            CharAnimPlay(view, 14);
        else if (!(view->m_viewFlags & CHAR_VIEW_SPECIAL_IDLE))
            CharAnimPlay(view, 16);
    }
    if (flipped & STATUS_KNEEL)
        CharAnimPlay(view, status & STATUS_KNEEL ? 10 : 11);
    if (flipped & STATUS_SIT)
        CharAnimPlay(view, status & STATUS_SIT ? 8 : 9);
    shown.status = status;
    // The forms follow the status now shown; a death or a resurrection re-applies them too.
    if (flipped & (CHAR_STATUS_FORM_MASK | CHAR_STATUS_DEAD))
        CharViewApplyForms(view);
    else if (flipped & CHAR_STATUS_MAIN_HAND_FORM)
        CharViewApplyMainHandForm(view);
    if (changed) {
        AvCharStateMsg msg = {view->m_agentId, status & CHAR_STATUS_REPORTED, changed};
        FrameBroadcastMessage(UI_MSG_AGENT_STATE_CHANGED, (uintptr_t)&msg, 0);
    }
}

constexpr float DAMAGE_FLASH_SECONDS = 0.15f;
constexpr uint32_t DAMAGE_FLASH_EFFECT = 8;

static void StartDamageFlash(CCharView* view) {
    if (!AvIsDrawEnabled() || (view->m_viewFlags & CHAR_VIEW_DAMAGE_FLASH))
        return;
    view->m_viewFlags |= CHAR_VIEW_DAMAGE_FLASH;
    if (view->m_model)
        ModelAddEffect(view->m_model, DAMAGE_FLASH_EFFECT);
    CharAnimSchedule(view, DAMAGE_FLASH_SECONDS, IAgentView::TRIGGER_TYPE_DAMAGE_FLASH_END, 0, 0);
}

void CharViewEndDamageFlash(CCharView* view) {
    if (!(view->m_viewFlags & CHAR_VIEW_DAMAGE_FLASH))
        return;
    view->m_viewFlags &= ~CHAR_VIEW_DAMAGE_FLASH;
    if (view->m_model)
        ModelRemoveEffect(view->m_model, DAMAGE_FLASH_EFFECT);
}

static SndVector SoundAt(const CCharView* view) {
    return {view->m_position.x, view->m_position.y, view->m_position.z};
}

// The numbers over a character: the own character's hits and wounds, or every one the camera's
// agent takes while observing. The health shown follows in any case.
static void DamageReport(CCharView* view, uint32_t source, float fraction, float applied, uint32_t skillId) {
    CCharData& shown = view->m_dataVisible;
    bool own = (view->m_viewFlags & CHAR_VIEW_OWN) != 0;
    bool byOwn = false;
    if (source && !own)
        if (CCharView* from = static_cast<CCharView*>(ManagerFindChar(source)))
            byOwn = (from->m_viewFlags & CHAR_VIEW_OWN) != 0;
    bool observed = MissionCliIsObserver() && (view->m_viewFlags & CHAR_VIEW_CAMERA);
    if ((own || byOwn || observed) && view->m_alpha) {
        int points = (int)roundf(fraction * (float)shown.stats[AV_CHAR_STAT_HEALTH].maximum);
        if (!skillId)
            view->FloatNumber(points, source, 0);
        else
            view->FloatSkillNumber(skillId, points, source, 0);
    }
    if (!shown.TestStatus(CHAR_STATUS_DEAD)) {
        AvCharStat& health = shown.stats[AV_CHAR_STAT_HEALTH];
        health.value = StatAdd(StatShown(health), applied, nullptr);
    }
}

static void ShowDamage(CCharView* view, EffectChar* effect) {
    const uintptr_t* a = effect->args;
    float delta = Float(a[1]);
    if (!(a[4] & IAgentView::EFFECT_FLAG_INCREASE)) {
        float applied = Float(a[2]);
        // The delta is the server's: a positive one is its mistake, shown as no damage (the
        // shown health meets the record once the queue is empty).
        if (delta > 0) {
            AvLog(LOG_TYPE_ERROR, "Damage of %g to agent %u is not a loss; shown as 0", delta, view->m_agentId);
            delta = 0;
            applied = 0;
        }
        DamageReport(view, (uint32_t)a[0], delta, applied, (uint32_t)a[3]);
    }
    StartDamageFlash(view);
    CharViewEnterAlert(view);
    if (delta != 0 && RandomFloat() < -2 * delta && view->m_model) {
        SndVector at = SoundAt(view);
        uint32_t event = delta > -0.25f ? 2 : delta > -0.5f ? 3 : 4;
        AvSoundPlayModelEvent(view->m_model, event, &at, (view->m_viewFlags & CHAR_VIEW_CAMERA) != 0);
    }
    // The attacker's hit reaction comes with the attack presentation.
    if (effect->action)
        if (CCharView* attacker = static_cast<CCharView*>(ManagerFindChar(effect->action->agent))) {
            CharViewEnterAlert(attacker);
            // A blow across the sides keeps the fight music going.
            if ((attacker->m_viewFlags ^ view->m_viewFlags) & CHAR_VIEW_PARTY_SIDE)
                AvMusicResetCombatTimer();
        }
}


// Floating texts over the character: string 1149 in green; string 1150 in the colour its index
// names.
constexpr uint32_t FLOAT_TEXT_STRING = 1149, FLOAT_COLOURED_STRING = 1150;
constexpr uint32_t FLOAT_TEXT_COLOUR = 0xff00ff00;
constexpr int FLOAT_TEXT_STYLE = 8;
constexpr uint32_t FLOAT_TEXT_COLOURS[] = {0xff0000ff, 0xffff0000, 0xfffadc46, 0xff7d6e96};
// The outcome's text for the camera's agent, in yellow.
constexpr uint32_t OUTCOME_TEXTS[] = {471, 473, 475, 476, 478};
constexpr uint32_t OUTCOME_TEXT_OTHER = 480;
constexpr uint32_t OUTCOME_TEXT_COLOUR = 0xffffff00;

static void FloatString(CCharView* view, uint32_t stringId, uint32_t argument, uint32_t colour, int style, int b) {
    const char16_t* text = TextBuildCodedArgs(stringId, {{TEXT_PARAM_NUM1, argument}});
    if (text)
        view->FloatText(style, text, &colour, b, 0);
}

static void ShowFloatText(CCharView* view, const EffectChar* effect) {
    if (effect->code == IAgentView::EFFECT_FLOAT_TEXT) {
        FloatString(view, FLOAT_TEXT_STRING, (uint32_t)effect->args[0], FLOAT_TEXT_COLOUR, FLOAT_TEXT_STYLE, 0);
        return;
    }
    uintptr_t index = effect->args[0];
    uint32_t colour = index < sizeof(FLOAT_TEXT_COLOURS) / sizeof(FLOAT_TEXT_COLOURS[0]) ? FLOAT_TEXT_COLOURS[index]
                                                                                        : 0xffffffff;
    FloatString(view, FLOAT_COLOURED_STRING, (uint32_t)effect->args[1], colour, FLOAT_TEXT_STYLE, 0);
}

static void ShowOutcome(CCharView* view, EffectChar* effect) {
    CharViewEnterAlert(view);
    CCharView* attacker = effect->action ? static_cast<CCharView*>(ManagerFindChar(effect->action->agent)) : nullptr;
    if (!attacker)
        return;
    CharViewEnterAlert(attacker);
    SndVector at = SoundAt(view);
    bool camera = ((view->m_viewFlags | attacker->m_viewFlags) & CHAR_VIEW_CAMERA) != 0;
    const uint32_t outcome = (uint32_t)effect->args[1];
    AvSoundPlayImpact(attacker->m_weaponSoundKind, CharViewRandomArmourFlags(view), outcome, &at, camera);
    if (outcome == 0)
        CharViewHitSpark(view, (uint32_t)effect->args[0], 1);
    if ((uint32_t)effect->args[0] == AvManagerGetCameraAgent() && effect->args[0]) {
        uint32_t text = outcome < sizeof(OUTCOME_TEXTS) / sizeof(OUTCOME_TEXTS[0]) ? OUTCOME_TEXTS[outcome]
                                                                                   : OUTCOME_TEXT_OTHER;
        const char16_t* coded = TextBuildCoded(text);
        uint32_t colour = OUTCOME_TEXT_COLOUR;
        if (coded)
            view->FloatText(9, coded, &colour, 2, 0);
    }
}

// The level-up's effect model, centred on the body; the camera agent's own is marked so.
constexpr uint32_t LEVEL_UP_FILE = 9190;

static void PlayLevelUp(CCharView* view) {
    if (!view->m_agentId)
        return;
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, LEVEL_UP_FILE);
    IAgentView::PendingGhost* record = PendingGhostCreate(view, path, 0, 0, 0);
    record->ghostFlags = GHOST_FLAG_CENTER_ON_BODY;
    if (view->m_viewFlags & CHAR_VIEW_CAMERA)
        record->ghostFlags |= GHOST_FLAG_MODEL_OPTION;
    PendingGhostSubmit(record);
}

// Heals (and energy gained or spent) and wounds other than hits: their effect models, scaled
// to the character and following it, marked when it or (for health) the source is the
// camera's agent. A wound also alerts the character and flashes it.
constexpr uint32_t HEAL_FILE = 9185, HURT_FILE = 9182;

static void ShowStatEffect(CCharView* view, EffectChar* effect) {
    const uintptr_t* a = effect->args;
    uint32_t stat = (uint32_t)a[1];
    float delta = Float(a[2]);
    uint32_t file = 0;
    bool camera = (view->m_viewFlags & CHAR_VIEW_CAMERA) != 0;
    if (stat == AV_CHAR_STAT_HEALTH) {
        if (delta < 0) {
            CharViewEnterAlert(view);
            StartDamageFlash(view);
            file = HURT_FILE;
        } else if (delta > 0) {
            file = HEAL_FILE;
        }
        uint32_t source = (uint32_t)a[0];
        if (CCharView* from = source ? static_cast<CCharView*>(ManagerFindChar(source)) : nullptr)
            camera = camera || (from->m_viewFlags & CHAR_VIEW_CAMERA);
    } else if (stat == AV_CHAR_STAT_ENERGY && !(a[5] & 1)) {
        file = HEAL_FILE;
    }
    if (!file || !view->m_agentId)
        return;
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, file);
    IAgentView::PendingGhost* record =
        PendingGhostCreate(view, path, 0, 0, PENDING_GHOST_SCALE | PENDING_GHOST_FOLLOW);
    if (camera)
        record->ghostFlags = GHOST_FLAG_MODEL_OPTION;
    PendingGhostSubmit(record);
}

// An effect row's file standing on the ground at a point, for the seconds given (0: one play)
// and in the colour given.
constexpr float GROUND_EFFECT_REACH = 5;

static void ShowGround(CCharView* view, EffectChar* effect) {
    const uintptr_t* a = effect->args;
    uint32_t effectId = (uint32_t)a[1];
    if (!CharViewEffectKnown(view->m_agentId, effectId))
        return;
    uint32_t file = CharViewEffectFile(effectId);
    float x = Float(a[2]), y = Float(a[3]);
    if (!file || !isfinite(x) || !isfinite(y))
        return;
    uint32_t plane = (uint32_t)a[4];
    Vec3 point = {x, y, MapGetAltitude({{x, y}, plane, nullptr}, GROUND_EFFECT_REACH)};
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, file);
    float seconds = (float)(a[5] >> 8 & 0xFF);
    IAgentView::PendingGhost* record = PendingGhostCreate(view, path, 0, seconds, PENDING_GHOST_AT_POINT);
    record->point = point;
    record->colour = (int32_t)(a[5] & 0xFF);
    PendingGhostSubmit(record);
}

void EffectShow(CCharView* view, EffectChar* effect) {
    const uintptr_t* a = effect->args;
    CCharData& shown = view->m_dataVisible;
    switch (effect->code) {
    case IAgentView::EFFECT_PULSE: {
        AvViewEffectMsg msg = {16.0f, 0.25f, view->m_agentId};
        FrameBroadcastMessage(UI_MSG_AGENT_VIEW_EFFECT, (uintptr_t)&msg, 0);
        break;
    }
    case IAgentView::EFFECT_DAMAGE:
        ShowDamage(view, effect);
        break;
    case IAgentView::EFFECT_OUTCOME:
        ShowOutcome(view, effect);
        break;
    case IAgentView::EFFECT_FLOAT_TEXT:
    case IAgentView::EFFECT_FLOAT_COLOURED_TEXT:
        ShowFloatText(view, effect);
        break;
    case IAgentView::EFFECT_KNOCK_DOWN:
        CharViewKnockDown(view, Float(a[0]));
        break;
    case IAgentView::EFFECT_COMBO:
        view->m_comboState = (uint8_t)a[0];
        FrameBroadcastMessage(UI_MSG_AGENT_COMBO_STATE, view->m_agentId, a[0]);
        break;
    case IAgentView::EFFECT_LEVEL_UP:
        shown.level = (uint8_t)a[0];
        PlayLevelUp(view);
        FrameBroadcastMessage(UI_MSG_AGENT_LEVEL, view->m_agentId, a[0]);
        break;
    case IAgentView::EFFECT_ALLEGIANCE:
        view->m_allegiance = (uint8_t)a[0];
        AvSelectRefreshAgent(view->m_agentId);
        view->m_statusBar.colour = view->NameColour(false);
        break;
    case IAgentView::EFFECT_STAT_CHANGE:
        ShowStatEffect(view, effect);
        if (a[5] & 1)
            break;
        // Health goes through the damage report, which floats the change for those who see
        // it and applies it; the report's colour only picks broadcasts this tree has no ids for.
        if (a[1] == AV_CHAR_STAT_HEALTH)
            DamageReport(view, (uint32_t)a[0], Float(a[2]), Float(a[3]), (uint32_t)a[4]);
        else if (!shown.TestStatus(CHAR_STATUS_DEAD))
            if (AvCharStat* stat = VisibleStat(view, a[1]))
                stat->value = StatAdd(StatShown(*stat), Float(a[3]), nullptr);
        break;
    case IAgentView::EFFECT_STAT_BASE:
        if (AvCharStat* stat = VisibleStat(view, a[0])) {
            stat->base = Float(a[1]);
            stat->baseRate = Float(a[2]);
        }
        break;
    case IAgentView::EFFECT_FLOAT_NUMBER:
        view->FloatNumber((int)(intptr_t)a[1], view->m_agentId, 1);
        break;
    case IAgentView::EFFECT_STAT_MAXIMUM:
        if (AvCharStat* stat = VisibleStat(view, a[0])) {
            if (shown.TestStatus(CHAR_STATUS_DEAD))
                stat->maximum = (uint32_t)a[1];
            else
                StatSetMaximum(stat, (uint32_t)a[1]);
            if (AvMapGetKind() == AV_MAP_OUTPOST)
                stat->value = 1;
        }
        break;
    case IAgentView::EFFECT_STAT_RATE:
        if (AvCharStat* stat = VisibleStat(view, a[0]))
            stat->valueRate = Float(a[1]);
        break;
    case IAgentView::EFFECT_ENERGY:
        if (AvCharStat* stat = VisibleStat(view, a[0]))
            stat->value = StatAdd(StatShown(*stat), Float(a[1]), nullptr);
        break;
    case IAgentView::EFFECT_SET_STATUS:
    case IAgentView::EFFECT_UPDATE_STATUS:
        ShowStatus(view, (uint32_t)a[0]);
        break;
    case IAgentView::EFFECT_GROUND:
        ShowGround(view, effect);
        break;
    case IAgentView::EFFECT_PLAY:
        // Effect ids come from the server: one past the table is logged and dropped.
        if (CharViewEffectKnown(view->m_agentId, (uint32_t)a[1]))
            CharViewPlayEffectRow(view, (uint32_t)a[1], (uint32_t)a[0]);
        break;
    default:
        // Auras, pulses, texts, outcomes, effect models and knock-downs are shown by the
        // character view's effect models and animations; codes past the table are dropped.
        break;
    }
    EffectFree(view, effect);
}

// The visible copy meets the record again once nothing is waiting.
static void MeetRecord(CCharView* view) {
    if (!view->m_charData || view->m_effectQueue.Head())
        return;
    for (unsigned i = 0; i < AV_CHAR_STATS; ++i)
        view->m_dataVisible.stats[i].value = StatShown(view->m_charData->stats[i]);
}

void EffectShowUntied(CCharView* view) {
    bool shown = false;
    while (EffectChar* head = view->m_effectQueue.Head()) {
        if (head->action)
            return;
        EffectShow(view, head);
        shown = true;
    }
    if (shown)
        MeetRecord(view);
}

void EffectShowAll(CCharView* view) {
    bool shown = view->m_effectQueue.Head() != nullptr;
    while (EffectChar* head = view->m_effectQueue.Head())
        EffectShow(view, head);
    if (shown)
        MeetRecord(view);
}

void EffectFreeAll(CCharView* view) {
    while (EffectChar* head = view->m_effectQueue.Head())
        EffectFree(view, head);
}

static CCharView* Owner(uint32_t agent) {
    return agent ? static_cast<CCharView*>(ManagerFindChar(agent)) : CharViewGetNull();
}

EffectChar* EffectMarkFatal(CCharView* view, EffectChar* effect) {
    EffectChar* damage = nullptr;
    bool fatal = false;
    for (EffectChar* e = view->m_effectQueue.Head(); e && e != effect; e = view->m_effectQueue.Next(e)) {
        if (e->code == IAgentView::EFFECT_DAMAGE)
            damage = e;
        else if (e->code == IAgentView::EFFECT_KNOCK_DOWN ||
                 (e->code == IAgentView::EFFECT_UPDATE_STATUS && (e->args[0] & CHAR_STATUS_DEAD)))
            fatal = true;
    }
    if (!damage || !fatal)
        return nullptr;
    damage->args[4] |= IAgentView::EFFECT_FLAG_FATAL;
    return damage;
}

void EffectShowForAction(ActionChar* action) {
    while (EffectChar* effect = action->effects.Head()) {
        CCharView* view = Owner(effect->agent);
        if (!view) {
            // Its view is gone (the null view ends before the registered views): dropped.
            action->effects.Unlink(effect);
            effect->queueLink.Unlink();
            AvEffectFree(effect);
            continue;
        }
        EffectMarkFatal(view, effect);
        // A tied effect never overtakes what was queued before it on its view.
        while (EffectChar* head = view->m_effectQueue.Head()) {
            bool last = head == effect;
            EffectShow(view, head);
            if (last)
                break;
        }
        EffectShowUntied(view);
    }
}

unsigned EffectCount(const CCharView* view) {
    unsigned count = 0;
    for (EffectChar* e = view->m_effectQueue.Head(); e; e = view->m_effectQueue.Next(e))
        ++count;
    return count;
}
