#include "Client/Char/Cli/ChCliObserver.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvSelectTarget.h"
#include "Client/Char/CharData.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliMarker.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMsg.h"

#include <algorithm>

static CharCliObserver& Observer() {
    return ICharCliGetContext()->observer;
}

void CharCliObserverTimer::OnTimer() {
    CharCliObserverOnTimer();
}

static void Arm(CharCliObserver& observer) {
    CharCliAgentArmTimer(&observer.timer, observer.timerBits, 1, &observer.rankingDue);
}

void CharCliObserveAgent(uint32_t agent) {
    CharCliObserver& observer = Observer();
    observer.observedAgent = agent;
    observer.observedMarker = 0;
    AvSetCameraAgent(agent);
    CharCliObserverUpdate();
}

void CharCliObserveMarker(uint32_t marker) {
    CharCliObserver& observer = Observer();
    observer.observedAgent = 0;
    observer.observedMarker = marker;
    AvSetCameraMarker(marker);
    CharCliObserverUpdate();
}

static CharCliObserverToken* FindToken(std::vector<CharCliObserverToken>& tokens, uint32_t token) {
    auto at = std::lower_bound(tokens.begin(), tokens.end(), token,
                               [](const CharCliObserverToken& entry, uint32_t id) { return entry.token < id; });
    return at != tokens.end() && at->token == token ? &*at : nullptr;
}

static void AddToken(std::vector<CharCliObserverToken>& tokens, uint32_t token) {
    auto at = std::lower_bound(tokens.begin(), tokens.end(), token,
                               [](const CharCliObserverToken& entry, uint32_t id) { return entry.token < id; });
    if (at == tokens.end() || at->token != token)
        tokens.insert(at, {0, token});
}

// The watched agent when it exists, else the watched marker when the marker table holds it.
static bool WatchedPoint(const CharCliObserver& observer, float point[2]) {
    if (observer.observedAgent && AgentIsValid(observer.observedAgent)) {
        AgentGetCurrentPoint(point, observer.observedAgent);
        return true;
    }
    if (!observer.observedMarker)
        return false;
    // The marker number came from the server: one the table does not hold gives no point.
    CharCliMarker marker;
    if (!CharCliMarkerGet(observer.observedMarker, &marker))
        return false;
    point[0] = marker.x;
    point[1] = marker.y;
    return true;
}

// Players' characters, and the others whose flags make them count. The class sits beside the
// agent id in the record: testing it first spares most records a second cache line.
static bool Counts(const CharCliAgent& record) {
    if ((record.m_classId & CHAR_CLASS_BASE_MASK) == CHAR_CLASS_PLAYER_BASE)
        return true;
    return record.m_flags & (CHAR_AGENT_FLAG_CLASS_08 | CHAR_AGENT_FLAG_CLASS_10 | CHAR_AGENT_FLAG_MINION);
}

void CharCliObserverUpdate() {
    CharCliContext* context = ICharCliGetContext();
    CharCliObserver& observer = context->observer;
    observer.tokens.clear();
    for (const CharCliPlayerRecord& player : context->playerTable)
        if (player.agent && AgentIsValid(player.agent))
            AddToken(observer.tokens, AgentGetTeamToken(player.agent));
    float watched[2];
    if (!WatchedPoint(observer, watched))
        return;
    uint32_t selected = AvSelectGetManualTarget();
    for (const CharCliAgent* record = context->agentsFirst; record; record = record->m_next) {
        if (!Counts(*record) || !AgentIsValid(record->m_agent))
            continue;
        CharCliObserverToken* team = FindToken(observer.tokens, AgentGetTeamToken(record->m_agent));
        if (!team)
            continue;
        float point[2];
        AgentGetCurrentPoint(point, record->m_agent);
        float dx = point[0] - watched[0];
        float dy = point[1] - watched[1];
        float distanceSq = dx * dx + dy * dy;
        if (record->m_agent == observer.observedAgent || (selected && record->m_agent == selected))
            team->score += CHAR_OBSERVER_SCORE_WATCHED;
        else if (distanceSq <= CHAR_OBSERVER_NEAR_SQ)
            team->score += CHAR_OBSERVER_SCORE_NEAR;
        else if (distanceSq <= CHAR_OBSERVER_MID_SQ)
            team->score += CHAR_OBSERVER_SCORE_MID;
        else
            team->score += CHAR_OBSERVER_SCORE_FAR;
    }
    std::sort(observer.tokens.begin(), observer.tokens.end(),
              [](const CharCliObserverToken& a, const CharCliObserverToken& b) { return a.score > b.score; });
    observer.ranked.clear();
    for (const CharCliObserverToken& entry : observer.tokens)
        observer.ranked.push_back(entry.token);
    CharCliUiObservedParties payload = {(uint32_t)observer.ranked.size(), observer.ranked.data()};
    FrameBroadcastMessage(UI_MSG_OBSERVED_PARTIES, (uintptr_t)&payload, 0);
    std::sort(observer.tokens.begin(), observer.tokens.end(),
              [](const CharCliObserverToken& a, const CharCliObserverToken& b) { return a.token < b.token; });
    observer.timerBits |= CHAR_OBSERVER_TIMER_RANKING;
    observer.rankingDue = AgentGetTime() + CHAR_OBSERVER_PERIOD_MS;
    Arm(observer);
}

void CharCliObserverOnTimer() {
    CharCliObserver& observer = Observer();
    uint32_t now = observer.timer.GetTargetMs();
    if (observer.timerBits & CHAR_OBSERVER_TIMER_RANKING && now == observer.rankingDue) {
        observer.timerBits &= ~CHAR_OBSERVER_TIMER_RANKING;
        CharCliObserverUpdate();
    }
    Arm(observer);
    ASSERT_MSG(!observer.timer.IsLinked() || (int)(observer.timer.GetTargetMs() - now) >= 0,
               "!IsLinked() || ((int)(GetTargetMs() - currTime) >= 0)");
}

void CharCliObserverReset() {
    CharCliObserver& observer = Observer();
    observer.tokens.clear();
    observer.timerBits = 0;
    observer.rankingDue = 0;
    observer.observedAgent = 0;
    observer.observedMarker = 0;
    AgTimerNodeUnlink(&observer.timer);
}

// Player groups

static void Broadcast(uint32_t playerId) {
    FrameBroadcastMessage(UI_MSG_PLAYER_GROUP_CHANGED, playerId, 0);
}

void CharCliPlayerGroupSet(uint32_t playerId, uint32_t value) {
    CharCliPlayerRecord* entry = ICharCliPlayerEntry(playerId, "CharCliPlayerGroupSet");
    if (!entry)
        return;
    entry->groupValue = value;
    // Windows that hear may grow the table: the entry is looked up again for each member.
    for (size_t i = 0;; ++i) {
        const std::vector<uint32_t>& members = ICharCliGetContext()->playerTable[playerId].groupMembers;
        if (i >= members.size())
            break;
        Broadcast(members[i]);
    }
}

static void LeaveGroup(std::vector<CharCliPlayerRecord>& table, uint32_t playerId, uint32_t owner) {
    if (owner >= table.size())
        return;
    std::vector<uint32_t>& members = table[owner].groupMembers;
    auto at = std::find(members.begin(), members.end(), playerId);
    if (at == members.end())
        return;
    *at = members.back();
    members.pop_back();
}

void CharCliPlayerGroupMove(uint32_t playerId, uint32_t owner) {
    CharCliPlayerRecord* entry = ICharCliPlayerEntry(playerId, "CharCliPlayerGroupMove");
    if (!entry || entry->groupOwner == owner)
        return;
    std::vector<CharCliPlayerRecord>& table = ICharCliGetContext()->playerTable;
    if (owner >= table.size()) {
        LogWrite(LOG_TYPE_ERROR, "CharCliPlayerGroupMove (player %u, owner %u): owner is beyond the player table",
                 playerId, owner);
        return;
    }
    if (entry->groupOwner)
        LeaveGroup(table, playerId, entry->groupOwner);
    entry->groupOwner = owner;
    // Owner 0 is no group: joining it would only gather players that never leave it.
    if (owner)
        table[owner].groupMembers.push_back(playerId);
    Broadcast(playerId);
}

void CharCliPlayerGroupLeave(uint32_t playerId) {
    std::vector<CharCliPlayerRecord>& table = ICharCliGetContext()->playerTable;
    if (playerId >= table.size() || !table[playerId].groupOwner)
        return;
    LeaveGroup(table, playerId, table[playerId].groupOwner);
    table[playerId].groupOwner = 0;
}
