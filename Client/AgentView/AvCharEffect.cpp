#include "Client/AgentView/AvCharEffect.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/AgentView/avmap.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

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

static void ShowStatus(CCharView* view, uint32_t status) {
    CCharData& shown = view->m_dataVisible;
    if (status == shown.status)
        return;
    uint32_t changed = (status ^ shown.status) & CHAR_STATUS_REPORTED;
    if ((status ^ shown.status) & CHAR_STATUS_DEAD) {
        bool dead = (status & CHAR_STATUS_DEAD) != 0;
        if (dead) {
            for (AvCharStat& stat : shown.stats)
                stat.value = stat.valueRate = 0;
            view->m_viewFlags |= CHAR_VIEW_DEAD;
        } else {
            view->m_viewFlags &= ~CHAR_VIEW_DEAD;
        }
        view->SetGroundAligned(dead);
        AvManagerRefreshFilters(view);
        AvSelectRefreshAgent(view->m_agentId);
    }
    shown.status = status;
    if (changed) {
        AvCharStateMsg msg = {view->m_agentId, status & CHAR_STATUS_REPORTED, changed};
        FrameBroadcastMessage(UI_MSG_AGENT_STATE_CHANGED, (uintptr_t)&msg, 0);
    }
}

void EffectShow(CCharView* view, EffectChar* effect) {
    const uintptr_t* a = effect->args;
    CCharData& shown = view->m_dataVisible;
    switch (effect->code) {
    case IAgentView::EFFECT_DAMAGE:
        // Flag bit 1 marks a change the record did not take.
        if (!(a[4] & 2) && !shown.TestStatus(CHAR_STATUS_DEAD)) {
            AvCharStat& health = shown.stats[AV_CHAR_STAT_HEALTH];
            health.value = StatAdd(StatShown(health), Float(a[2]), nullptr);
        }
        break;
    case IAgentView::EFFECT_COMBO:
        view->m_comboState = (uint8_t)a[0];
        FrameBroadcastMessage(UI_MSG_AGENT_COMBO_STATE, view->m_agentId, a[0]);
        break;
    case IAgentView::EFFECT_LEVEL_UP:
        shown.level = (uint8_t)a[0];
        FrameBroadcastMessage(UI_MSG_AGENT_LEVEL, view->m_agentId, a[0]);
        break;
    case IAgentView::EFFECT_ALLEGIANCE:
        view->m_allegiance = (uint8_t)a[0];
        AvSelectRefreshAgent(view->m_agentId);
        break;
    case IAgentView::EFFECT_STAT_CHANGE:
        if (!(a[5] & 1) && !shown.TestStatus(CHAR_STATUS_DEAD))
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
