#include "Client/Char/Cli/CharCliAgent.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/CharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Path/PathDir.h"
#include "Engine/Text/Text.h"

#include <math.h>
#include <string.h>

// An empty path entry, and the last reported position that forces the next report.
static const CharCliPathPos NO_PATH_POINT = {INFINITY, INFINITY, 0, 0};
static const CharCliPathPos NO_POSITION = {INFINITY, INFINITY, 0, 0};
constexpr float PI = 3.14159265358979f;

static uint32_t FloatBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

static float Clamp(float value, float low, float high) {
    return value < low ? low : value > high ? high : value;
}

static bool IsZero(const float v[2]) {
    return v[0] == 0 && v[1] == 0;
}

// The unit vector from a to b; (0, 0) when they meet.
static void UnitTowards(const Vec2& a, float bx, float by, float out[2]) {
    float dx = bx - a.x;
    float dy = by - a.y;
    float length = sqrtf(dx * dx + dy * dy);
    if (length > 0) {
        out[0] = dx / length;
        out[1] = dy / length;
    } else {
        out[0] = out[1] = 0;
    }
}

static PathPosition ToPath(const CharCliPathPos& point) {
    return {{point.x, point.y}, point.plane, nullptr};
}

static CharCliPathPos FromPath(const PathPosition& point) {
    return {point.position.x, point.position.y, point.plane, 0};
}

// Record life

CharCliAgent::CharCliAgent(uint32_t agent, uint32_t classId)
    : m_agent(agent), m_classId(classId), m_watched(NO_PATH_POINT), m_context(ICharCliGetContext()) {
    SetTieBreak(agent);
    for (CharCliPathPos& point : m_path)
        point = NO_PATH_POINT;
    if (const CharCliAgentPools* pools = ICharCliFindPools(agent))
        m_status = pools->status;
    m_prev = m_context->agentsLast;
    if (m_prev)
        m_prev->m_next = this;
    else
        m_context->agentsFirst = this;
    m_context->agentsLast = this;
}

CharCliAgent::~CharCliAgent() {
    if (m_prev)
        m_prev->m_next = m_next;
    else
        m_context->agentsFirst = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    else
        m_context->agentsLast = m_prev;
    if (m_context->playerControlledChar == this)
        m_context->playerControlledChar = nullptr;
    AgTimerNodeUnlink(this);
}

bool CharCliAgent::IsPlayer() const {
    return (m_classId & CHAR_CLASS_BASE_MASK) == CHAR_CLASS_PLAYER_BASE;
}

void ICharCliAgentsFree(CharCliContext* context) {
    while (context->agentsFirst)
        delete context->agentsFirst;
}

CharCliAgent* CharCliGetControlledRecord() {
    return ICharCliGetContext()->playerControlledChar;
}

void CharCliAgentCreate(uint32_t agent, uint32_t classData, uint32_t, AgentNotifyFunc* func, void** userObject,
                        float visibilityRadius[2], uint32_t visibilityDefMask[2]) {
    *userObject = new CharCliAgent(agent, classData);
    *func = CharCliAgentNotify;
    visibilityRadius[0] = visibilityRadius[1] = 0;
    visibilityDefMask[0] = visibilityDefMask[1] = 0;
}

// The team token is the server's: a controlled character on another team is still the
// player's own, so the mismatch is logged rather than stopping the program.
static void CheckTeam(const CharCliAgent* record, const char* operation) {
    uint32_t team = AgentGetTeamToken(record->m_agent);
    uint32_t expected = record->m_context->playerTeamToken;
    if (team != expected)
        LogWrite(LOG_TYPE_ERROR, "%s (agent %u): team token 0x%08x is not the player's 0x%08x", operation,
                 record->m_agent, team, expected);
}

static void ResetLastReported(CharCliContext* context) {
    context->lastReported = NO_POSITION;
}

static void OnCreate(CharCliAgent* record) {
    CharCliContext* context = record->m_context;
    AgentGetFacing(record->m_desiredFacing, record->m_agent);
    uint32_t base = record->m_classId & CHAR_CLASS_BASE_MASK;
    uint32_t index = record->m_classId & ~CHAR_CLASS_BASE_MASK;
    uint32_t localPlayer = context->localPlayerId ? context->localPlayerId : MissionCliGetPlayerId();
    if (base == CHAR_CLASS_PLAYER_BASE && localPlayer && index == localPlayer) {
        record->m_flags |= FLAG_CONTROLLED;
        context->playerControlledChar = record;
        CheckTeam(record, "CharCliAgentNotify");
    }
    if (base == CHAR_CLASS_MONSTER_BASE) {
        // The class comes from the server: one it never described gets no view.
        if (index >= context->monsterClassTable.size() || !context->monsterClassTable[index].exists) {
            LogWrite(LOG_TYPE_ERROR, "CharCliAgentNotify (agent %u): monster class %u was never described: no view",
                     record->m_agent, index);
            return;
        }
        uint32_t flags = context->monsterClassTable[index].display.words[4];
        if (flags & 0x10)
            record->m_flags |= CHAR_AGENT_FLAG_CLASS_08;
        if (flags & 0x20)
            record->m_flags |= CHAR_AGENT_FLAG_CLASS_10;
        if (flags & 0x1000)
            record->m_flags |= CHAR_AGENT_FLAG_NO_TURN;
        if (MissionCliGetMap() == (uint32_t)MISSION_MAP_GAME && ICharCliIsTeamAgent(record->m_agent))
            record->m_flags |= CHAR_AGENT_FLAG_MINION;
        AvCreateCharView(record->m_agent, record->m_classId);
    } else if (base == CHAR_CLASS_PLAYER_BASE) {
        AvCreatePlayerView(record->m_agent, record->m_classId, index);
    } else {
        LogWrite(LOG_TYPE_ERROR, "CharCliAgentNotify (agent %u): class 0x%08x is neither a monster class nor a player: no view",
                 record->m_agent, record->m_classId);
    }
}

static void OnDestroy(CharCliAgent* record) {
    CharCliContext* context = record->m_context;
    uint32_t agent = record->m_agent;
    if (context->playerControlledChar == record) {
        ResetLastReported(context);
        context->playerControlledChar = nullptr;
    }
    bool gameMap = MissionCliGetMap() == (uint32_t)MISSION_MAP_GAME;
    if (agent < context->agentInfoTable.size() && !record->IsPlayer() &&
        (!(record->m_flags & CHAR_AGENT_FLAG_CLASS_08) || gameMap) && !ICharCliIsTeamAgent(agent))
        context->agentInfoTable[agent] = CharCliAgentInfo{};
    if (record->IsPlayer() && AgentGetTeamToken(agent) != context->playerTeamToken)
        AvCharResetData(agent);
    AvRemoveCharView(agent);
    delete record;
}

void CharCliAgentNotify(const AgentNotice& notice) {
    CharCliAgent* record = (CharCliAgent*)notice.userObject;
    ASSERT_MSG(record, "targetChar");
    ASSERT_MSG(notice.kind == AGENT_NOTIFY_CREATED || notice.agent == record->m_agent,
               "(notify.code == notify.NOTIFY_CREATE) || (notify.targetAgent == targetChar->m_agent)");
    switch (notice.kind) {
    case AGENT_NOTIFY_CREATED:
        OnCreate(record);
        break;
    case AGENT_NOTIFY_DESTROYED:
        OnDestroy(record);
        break;
    case AGENT_NOTIFY_VALUE:
        CharCliAgentControlChanged(record, notice.value);
        break;
    case AGENT_NOTIFY_TEAM:
        AvCharSetAllegiance(record->m_agent, (uint8_t)CharCliAgentGetAllegiance(record->m_agent));
        break;
    case AGENT_NOTIFY_MOVE_STOPPED:
        CharCliAgentResetPath(record);
        CharCliAgentArmFacing(record);
        break;
    case AGENT_NOTIFY_MOVE_ARRIVED:
        CharCliAgentMoveStep(record, notice.value);
        break;
    default:
        break;
    }
}

// Timers

static void Rearm(CharCliAgent* record) {
    const uint32_t times[2] = {record->m_facingDue, record->m_reportDue};
    CharCliAgentArmTimer(record, record->m_timerBits, 2, times);
}

void CharCliAgentArmFacing(CharCliAgent* record) {
    if (record->m_status & CHAR_STATUS_DEAD || record->m_flags & CHAR_AGENT_FLAG_IMMOBILE ||
        !(record->m_flags & FLAG_CONTROLLED) || record->m_timerBits & CHAR_AGENT_TIMER_FACING)
        return;
    record->m_timerBits |= CHAR_AGENT_TIMER_FACING;
    record->m_facingDue = AgentGetTime() + CHAR_AGENT_FACING_DELAY_MS;
    Rearm(record);
}

void CharCliAgentArmReport(CharCliAgent* record) {
    if (record->m_status & CHAR_STATUS_DEAD || !(record->m_flags & FLAG_CONTROLLED) ||
        record->m_timerBits & CHAR_AGENT_TIMER_REPORT)
        return;
    record->m_timerBits |= CHAR_AGENT_TIMER_REPORT;
    record->m_reportDue = AgentGetTime() + CHAR_AGENT_REPORT_DELAY_MS;
    Rearm(record);
}

void CharCliAgentTouch(CharCliAgent* record) {
    record->m_lastMovement = AgentGetTime();
    CharCliAgentArmReport(record);
}

void CharCliAgent::OnTimer() {
    ASSERT_MSG(IsLinked(), "IsLinked()");
    uint32_t target = GetTargetMs();
    if (m_timerBits & CHAR_AGENT_TIMER_FACING && target == m_facingDue) {
        m_timerBits &= ~CHAR_AGENT_TIMER_FACING;
        CharCliAgentFaceIdle(this);
    }
    if (m_timerBits & CHAR_AGENT_TIMER_REPORT && target == m_reportDue) {
        m_timerBits &= ~CHAR_AGENT_TIMER_REPORT;
        ASSERT_MSG(m_flags & FLAG_CONTROLLED, "m_flags & FLAG_CONTROLLED");
        uint32_t now = AgentGetTime();
        float velocity[2];
        AgentGetVelocity(velocity, m_agent);
        if (!(m_status & CHAR_STATUS_DEAD) && m_pathMode == 1 && !IsZero(velocity)) {
            m_desiredFacing[0] = velocity[0];
            m_desiredFacing[1] = velocity[1];
            CharCliAgentArmFacing(this);
            m_lastMovement = now;
        }
        if ((int32_t)(now - m_lastMovement) < (int32_t)CHAR_AGENT_REPORT_IDLE_MS)
            CharCliAgentArmReport(this);
    }
    Rearm(this);
    uint32_t currTime = AgentGetTime();
    ASSERT_MSG(!IsLinked() || ((int)(GetTargetMs() - currTime) >= 0),
               "!IsLinked() || ((int)(GetTargetMs() - currTime) >= 0)");
}

static void SendTurn(CharCliAgent* record, float angle, float rate) {
    record->m_lastTurn[0] = angle;
    record->m_lastTurn[1] = rate;
    CharCliSendMsg64(FloatBits(angle), FloatBits(rate));
}

void CharCliAgentFaceIdle(CharCliAgent* record) {
    ASSERT_MSG(record->m_flags & FLAG_CONTROLLED, "m_flags & FLAG_CONTROLLED");
    if (record->m_flags & CHAR_AGENT_FLAG_NO_TURN || IsZero(record->m_desiredFacing) ||
        !(record->m_flags & CHAR_AGENT_FLAG_AUTO_FACE))
        return;
    float velocity[2];
    AgentGetVelocity(velocity, record->m_agent);
    if (record->m_status & CHAR_STATUS_DEAD || record->m_flags & CHAR_AGENT_FLAG_IMMOBILE ||
        record->m_turnInput != 0 || !IsZero(velocity)) {
        CharCliAgentArmFacing(record);
        return;
    }
    float facing[2];
    AgentGetFacing(facing, record->m_agent);
    float target = atan2f(record->m_desiredFacing[1], record->m_desiredFacing[0]);
    float diff = target - atan2f(facing[1], facing[0]);
    while (diff > PI)
        diff -= 2 * PI;
    while (diff < -PI)
        diff += 2 * PI;
    float f = fabsf(diff) / CHAR_AGENT_TURN_RATE;
    f = f >= 0.5f ? 1.0f : 2 * f;
    if (f < 0.1f)
        return;
    AgentRotate(record->m_agent, target, CHAR_AGENT_TURN_RATE * f, 0);
    SendTurn(record, target, f);
}

// Paths

void CharCliAgentResetPath(CharCliAgent* record) {
    record->m_moveId = 0;
    for (CharCliPathPos& point : record->m_path)
        point = NO_PATH_POINT;
}

// Asks the map for the path and drops the leading points within a unit of the start.
static unsigned QueryPath(const PathPosition& start, const PathPosition* goal, const Vec2& movement,
                          PathPosition* points) {
    if (!MapGetCurrent()) {
        LogWrite(LOG_TYPE_ERROR, "CharCliAgentMove: no map to walk on");
        return 0;
    }
    unsigned count = 0;
    if (goal)
        MapFindPath(start, *goal, CHAR_AGENT_CLICK_LIMIT, CHAR_AGENT_QUERY_POINTS, &count, points);
    else
        MapQueryMove(start, movement, PATH_DIR_SLIDE, CHAR_AGENT_QUERY_POINTS, &count, points);
    unsigned skip = 0;
    while (skip < count && points[skip].plane == start.plane &&
           MapQueryPathDistance(start, points[skip], 1.0f, true) <= 1.0f)
        ++skip;
    for (unsigned i = skip; i < count; ++i)
        points[i - skip] = points[i];
    return count - skip;
}

static void CheckControlled(CharCliAgent* record) {
    ASSERT_MSG(record == record->m_context->playerControlledChar, "this == context->playerControlledChar");
    ResetLastReported(record->m_context);
}

void CharCliAgentHandPath(CharCliAgent* record, const PathPosition* points, unsigned count, float speed,
                          uint32_t facing) {
    ASSERT(count >= 1);
    ASSERT_MSG(count - 1 <= CHAR_AGENT_PATH_POINTS, "index < arrsize(m_path)");
    record->m_moveId += 1;
    AgentMove(record->m_agent, &points[0], speed, facing, record->m_moveId);
    for (unsigned i = 0; i < CHAR_AGENT_PATH_POINTS; ++i)
        record->m_path[i] = i + 1 < count ? FromPath(points[i + 1]) : NO_PATH_POINT;
    CheckControlled(record);
}

bool CharCliAgentMoveKeys(CharCliAgent* record, const PathPosition& start, const float keyDirection[2],
                          const Vec2& moveEnd, uint32_t moveType) {
    if (record->m_status & (CHAR_STATUS_HALTED | CHAR_STATUS_DEAD) || record->m_flags & CHAR_AGENT_FLAG_IMMOBILE) {
        AgentReleaseControl(record->m_agent);
        CheckControlled(record);
        return true;
    }
    PathPosition points[CHAR_AGENT_QUERY_POINTS];
    Vec2 movement = {moveEnd.x - start.position.x, moveEnd.y - start.position.y};
    unsigned count = QueryPath(start, nullptr, movement, points);
    if (!count)
        return false;
    float dx = keyDirection[0] - record->m_keyDirection[0];
    float dy = keyDirection[1] - record->m_keyDirection[1];
    if (dx * dx + dy * dy >= 0.0003f || moveType != record->m_keyMoveType) {
        record->m_keyDirection[0] = keyDirection[0];
        record->m_keyDirection[1] = keyDirection[1];
        record->m_keyMoveType = moveType;
        AgentSetFacing(record->m_agent, keyDirection, moveType);
    }
    if (moveType >= 1 && moveType <= 3)
        record->m_speedFactor = 1.0f;
    else if (moveType >= 4 && moveType <= 6)
        record->m_speedFactor = 0.66f;
    else if (moveType >= 7 && moveType <= 8)
        record->m_speedFactor = 0.75f;
    record->m_pathMode = 0;
    float leg[2];
    UnitTowards(start.position, points[0].position.x, points[0].position.y, leg);
    float d = record->m_keyDirection[0] * leg[0] + record->m_keyDirection[1] * leg[1];
    float speed = record->m_speedFactor * Clamp(d + 0.01f, 0.33f, 1.0f);
    CharCliAgentHandPath(record, points, count, speed, 0);
    return true;
}

bool CharCliAgentMoveToPoint(CharCliAgent* record, const PathPosition& target) {
    PathPosition position;
    AgentGetCurrentPosition(&position, record->m_agent);
    if (target.position.x != position.position.x || target.position.y != position.position.y) {
        UnitTowards(position.position, target.position.x, target.position.y, record->m_desiredFacing);
        CharCliAgentArmFacing(record);
    }
    CharCliAgentTouch(record);
    if (record->m_status & CHAR_STATUS_HALTED || record->m_flags & CHAR_AGENT_FLAG_IMMOBILE) {
        AgentReleaseControl(record->m_agent);
    } else if (!MapGetCurrent()) {
        LogWrite(LOG_TYPE_ERROR, "CharCliAgentMoveToPoint: no map to walk on");
        return false;
    } else if (MapQueryPathDistance(target, position, 1.0f, false) > 1.0f) {
        PathPosition points[CHAR_AGENT_QUERY_POINTS];
        unsigned count = QueryPath(position, &target, Vec2{0, 0}, points);
        if (!count)
            return false;
        record->m_keyDirection[0] = record->m_keyDirection[1] = 0;
        record->m_speedFactor = 1.0f;
        record->m_keyMoveType = 1;
        record->m_pathMode = 1;
        CharCliAgentHandPath(record, points, count, 1.0f, 1);
        return true;
    }
    CheckControlled(record);
    return true;
}

void CharCliAgentMoveStep(CharCliAgent* record, uint32_t moveId) {
    CharCliPathPos next = record->m_path[0];
    if (moveId != record->m_moveId || !AgentPointIsValid(Vec2{next.x, next.y})) {
        CharCliAgentResetPath(record);
        CharCliAgentArmFacing(record);
        return;
    }
    float speed = record->m_speedFactor;
    if (!IsZero(record->m_keyDirection)) {
        float point[2];
        AgentGetCurrentPoint(point, record->m_agent);
        float leg[2];
        UnitTowards(Vec2{point[0], point[1]}, next.x, next.y, leg);
        float d = record->m_keyDirection[0] * leg[0] + record->m_keyDirection[1] * leg[1];
        speed *= Clamp(d, 0.33f, 1.0f);
    }
    record->m_moveId += 1;
    PathPosition target = ToPath(next);
    AgentMove(record->m_agent, &target, speed, record->m_pathMode, record->m_moveId);
    for (unsigned i = 0; i + 1 < CHAR_AGENT_PATH_POINTS; ++i)
        record->m_path[i] = record->m_path[i + 1];
    record->m_path[CHAR_AGENT_PATH_POINTS - 1] = NO_PATH_POINT;
}

// Operations

void CharCliAgentStop(CharCliAgent* record) {
    AgentReleaseControl(record->m_agent);
    CharCliAgentResetPath(record);
    CharCliAgentTouch(record);
    if (record == record->m_context->playerControlledChar)
        FrameBroadcastMessage(UI_MSG_PLAYER_INFO_CHANGED, 0, 0);
}

void CharCliAgentStopMovement(CharCliAgent* record) {
    AgentStopMovement(record->m_agent, 0);
}

void CharCliAgentSetFacing(CharCliAgent* record, const float vector[2]) {
    record->m_desiredFacing[0] = vector[0];
    record->m_desiredFacing[1] = vector[1];
    CharCliAgentArmFacing(record);
}

void CharCliAgentSetAutoFace(CharCliAgent* record, bool on) {
    if (!on) {
        record->m_flags &= ~CHAR_AGENT_FLAG_AUTO_FACE;
        return;
    }
    record->m_flags |= CHAR_AGENT_FLAG_AUTO_FACE;
    if (!AvIsCinematic())
        CharCliAgentArmFacing(record);
}

void CharCliAgentTurn(CharCliAgent* record, float input) {
    if (record->m_status & CHAR_STATUS_DEAD || record->m_flags & CHAR_AGENT_FLAG_IMMOBILE ||
        !(record->m_flags & FLAG_CONTROLLED)) {
        record->m_turnInput = 0;
        return;
    }
    if (record->m_flags & CHAR_AGENT_FLAG_NO_TURN)
        return;
    record->m_turnInput = input;
    float angle;
    float rate;
    if (input == 0) {
        float facing[2];
        AgentGetFacing(facing, record->m_agent);
        angle = atan2f(facing[1], facing[0]);
        rate = 1.0f;
        AgentStopRotation(record->m_agent, 0);
    } else {
        angle = input > 0 ? INFINITY : -INFINITY;
        rate = fabsf(input);
        AgentRotate(record->m_agent, angle, rate * CHAR_AGENT_TURN_RATE, 0);
    }
    float velocity[2];
    AgentGetVelocity(velocity, record->m_agent);
    if (!IsZero(velocity) || (angle == record->m_lastTurn[0] && rate == record->m_lastTurn[1]))
        return;
    SendTurn(record, angle, rate);
}

void CharCliAgentSetEquip(CharCliAgent* record, uint32_t slot, uint32_t item) {
    if (slot >= CHAR_AGENT_ITEMS) {
        LogWrite(LOG_TYPE_ERROR, "CharCliAgentSetEquip (agent %u): slot %u dropped", record->m_agent, slot);
        return;
    }
    record->m_items[slot] = item;
    // A filled weapon slot's type is the item's own, which the item client knows; an empty
    // one has none.
    if (slot == 0 && !item)
        record->m_weaponType = CHAR_WEAPON_NONE;
}

void CharCliAgentSetStatus(CharCliAgent* record, uint32_t status) {
    uint32_t changed = record->m_status ^ status;
    if (changed & CHAR_STATUS_DEAD) {
        if (status & CHAR_STATUS_DEAD) {
            AgentStopMovement(record->m_agent, 0);
            CharCliAgentTurn(record, 0);
        } else {
            record->m_status = status;
            CharCliAgentArmFacing(record);
        }
    }
    if (changed & status & CHAR_STATUS_HALTED)
        AgentStopMovement(record->m_agent, 0);
    record->m_status = status;
}

void CharCliAgentSetStat(CharCliAgent* record, uint32_t type, uint32_t source, uint32_t value) {
    switch (type) {
    case 4:
    case 50:
    case 60:
        if (type != 60 && source && AgentIsValid(source)) {
            PathPosition position;
            AgentGetCurrentPosition(&position, source);
            record->m_watched = FromPath(position);
            uint32_t now = AgentGetTime();
            record->m_watchedTime = now ? now : 1;
        }
        record->m_floatStat = 0;
        break;
    case 8:
        if (value) {
            record->m_flags |= CHAR_AGENT_FLAG_IMMOBILE;
            CharCliAgentTurn(record, 0);
        } else {
            record->m_flags &= ~CHAR_AGENT_FLAG_IMMOBILE;
            CharCliAgentArmFacing(record);
        }
        break;
    case 13:
        record->m_compositeMask = value;
        break;
    default:
        break;
    }
}

void CharCliAgentSetStatFloat(CharCliAgent* record, uint32_t type, float value) {
    if (type == 5 || type == 51 || type == 61)
        record->m_floatStat = value;
}

void CharCliAgentControlChanged(CharCliAgent* record, uint32_t bits) {
    CharCliContext* context = record->m_context;
    if (bits & 2) {
        ResetLastReported(context);
        uint32_t playerId = record->IsPlayer() ? record->m_classId - CHAR_CLASS_PLAYER_BASE : 0;
        if (playerId < context->playerTable.size())
            TextSetPlayerSex(CharDataAppearanceGet(6, context->playerTable[playerId].display.words[3]));
        else
            LogWrite(LOG_TYPE_ERROR, "CharCliAgentControlChanged (agent %u): player %u is not known", record->m_agent,
                     playerId);
    }
    if (bits & 1) {
        if (!record->IsPlayer()) {
            LogWrite(LOG_TYPE_ERROR, "CharCliAgentControlChanged (agent %u): class 0x%08x is no player: not controlled",
                     record->m_agent, record->m_classId);
            return;
        }
        record->m_flags |= FLAG_CONTROLLED;
        context->playerControlledChar = record;
        context->localPlayerId = record->m_classId - CHAR_CLASS_PLAYER_BASE;
        CheckTeam(record, "CharCliAgentControlChanged");
    }
    if (bits & 2)
        FrameBroadcastMessage(UI_MSG_PLAYER_AGENT_RESET, 0, 0);
    if (bits & 1)
        FrameBroadcastMessage(UI_MSG_PLAYER_TEAM, context->localPlayerId, 0);
    AvSetCameraAgent(record->m_agent);
}
