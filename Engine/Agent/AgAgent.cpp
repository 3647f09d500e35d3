#include "Engine/Agent/AgAgent.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Agent/AgContact.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/AgTrack.h"

#include <math.h>

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530717959f;
constexpr float INFINITE = HUGE_VALF;
// Event slots: cell, obstacle and contact events fire at the last millisecond of their 64.
constexpr uint32_t EVENT_SLOT_MASK = 63;

// An event time that comes out 0 is stored as 1: 0 means none.
static uint32_t EventTime(uint32_t time) {
    return time ? time : 1;
}

static bool SamePoint(const PathPosition& a, const PathPosition& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.plane == b.plane;
}

float AgentWrapAngle(float d) {
    if (d > PI)
        return d - TWO_PI;
    if (d < -PI)
        return d + TWO_PI;
    return d;
}

CAgent* IAgentFindRecord(uint32_t world, uint32_t agent) {
    TArray<CAgent*>& array = IAgentGetContext()->world[world].agentArray;
    return agent < array.Count() ? array[agent] : nullptr;
}

CAgent* IAgentGetRecord(uint32_t world, uint32_t agent) {
    TArray<CAgent*>& array = IAgentGetContext()->world[world].agentArray;
    ASSERT_MSG(agent < array.Count(), "index < m_count");
    CAgent* ptr = array[agent];
    ASSERT(ptr);
    return ptr;
}

void IAgentDeleteRecords(uint32_t agent) {
    for (uint32_t world = 0; world < WORLD_COUNT; ++world) {
        CAgent* agentPtr = IAgentFindRecord(world, agent);
        ASSERT(agentPtr);
        delete agentPtr;
    }
}

static void Notify(CAgent* agent, uint32_t kind, const CAgent* other, uint32_t value) {
    IAgentGetContext()->notifyQueue.Queue(kind, agent, other, value);
}

// Creation

CAgent::CAgent(uint32_t world, const AgentCreateInfo& info)
    : m_agent(info.agent),
      m_classData(info.classData),
      m_agentDef(info.agentDef),
      m_flags(info.flags & AGENT_PUBLIC_FLAGS),
      m_world(world),
      m_timePoint(info.timePoint),
      maxSpeed(info.maxSpeed),
      moveSpeed(info.moveSpeed),
      m_detourCount(info.detourCount),
      m_point(AGENT_INVALID_POSITION),
      m_segmentPoint(AGENT_INVALID_POSITION),
      m_targetPoint(AGENT_INVALID_POSITION),
      m_angle(INFINITE),
      m_direction(info.direction),
      facing(info.facing),
      m_boundingRadius(info.boundingRadius),
      m_teamToken(info.teamToken),
      m_teamRadius(info.teamRadius) {
    SetTieBreak(m_agent);
    ASSERT(m_teamRadius <= m_boundingRadius);
    AgentContext* context = IAgentGetContext();
    TArray<CAgent*>& array = context->world[world].agentArray;
    if (m_agent >= array.Count())
        array.SetCountZero(m_agent + 1);
    ASSERT_MSG(!array[m_agent], "!array[agent]");
    array[m_agent] = this;
    AgentTrackCount(m_agent);

    if (world == WORLD_SYNC) {
        ASSERT_MSG(m_agentDef < AGENT_MAX_DEF_COUNT, "agentDef < arrsize(context->def)");
        ASSERT_MSG(context->def[m_agentDef].classFactoryFunc, "context->def[agentDef].classFactoryFunc");
        AgentNotifyFunc func = nullptr;
        void* userObject = nullptr;
        float visibilityRadius[2] = {};
        uint32_t visibilityDefMask[2] = {};
        context->def[m_agentDef].classFactoryFunc(m_agent, m_classData, 0, &func, &userObject, visibilityRadius,
                                                  visibilityDefMask);
        ASSERT(!visibilityRadius[0]);
        ASSERT(!visibilityRadius[1]);
        context->notifyQueue.Register(m_agent, func, userObject);
        Notify(this, AGENT_NOTIFY_CREATED, nullptr, 0);
    }

    if (AgentPointIsValid(info.position.position)) {
        m_flags |= INTERNAL_FLAG_IN_WORLD;
        m_point = info.position;
        m_point.trapezoid = nullptr;
        if (info.timeStopMovement) {
            m_velocity = info.velocity;
            m_segmentPoint = info.segmentPoint;
            targetAgent = info.targetAgent;
            m_targetPoint = info.targetPoint;
            m_timeStopMovement = info.timeStopMovement;
            if (!SamePoint(m_targetPoint, m_segmentPoint))
                m_flags |= INTERNAL_FLAG_SEGMENTED;
        }
        // The rotation has rate 0 and target angle 0: the facing holds until the end, then 0.
        m_timeStopRotation = info.timeStopRotation;
    }
    if (!info.timeStopMovement)
        m_detourCount = 0;

    uint32_t e = Now();
    PathPosition q = AgentPointIsValid(m_point.position) ? GetCurrentPoint(e) : AGENT_INVALID_POSITION;
    AgentCellCheck(this, e, q);
    m_timeObstacleEvent = m_timeRadiusEvent = EventTime(e);
    AgentOthersContactCheck(this, e, q, true, false);
    ScheduleTimer(e);
}

CAgent::~CAgent() {
    ASSERT(m_flags & INTERNAL_FLAG_DESTROYING);
    ASSERT(!(m_flags & INTERNAL_FLAG_IN_WORLD));
    AgentContext* context = IAgentGetContext();
    ASSERT(context->world[m_world].agentArray[m_agent] == this);
    context->notifyQueue.Unregister(m_agent);
    context->world[m_world].agentArray[m_agent] = nullptr;
    AgentTrackUncount(m_agent);
    AgTimerNodeUnlink(this);
}

void CAgent::Destroy() {
    if (IsDestroying())
        return;
    PathPosition p = AgentPointIsValid(m_point.position) ? GetCurrentPoint(Now()) : AGENT_INVALID_POSITION;
    m_flags &= ~INTERNAL_FLAG_IN_WORLD;
    // Out of the world, the teleport unlinks the agent from every cell.
    Teleport(p);
    if (m_world == WORLD_SYNC)
        Notify(this, AGENT_NOTIFY_DESTROYED, nullptr, 0);
    m_flags |= INTERNAL_FLAG_DESTROYING;
}

uint32_t CAgent::Now() const {
    return IAgentGetContext()->world[m_world].timerQueue.GetTime();
}

// Queries

PathPosition CAgent::GetPointAt(uint32_t time) const {
    ASSERT_MSG(AgentPointIsValid(m_point.position), "m_point.position != AGENT_INVALID_POSITION");
    ASSERT_MSG(!m_timeStopMovement || ((int)(m_timeStopMovement - time) >= 0),
               "!m_timeStopMovement || ((int)(m_timeStopMovement - time) >= 0)");
    const AgentRect& dims = IAgentGetContext()->worldDims;
    float seconds = (float)(int32_t)(time - m_timePoint);
    float x = m_point.position.x + m_velocity.x * seconds * 0.001f;
    float y = m_point.position.y + m_velocity.y * seconds * 0.001f;
    x = fminf(fmaxf(x, dims.x0), dims.x1);
    y = fminf(fmaxf(y, dims.y0), dims.y1);
    return {{x, y}, m_point.plane, nullptr};
}

PathPosition CAgent::GetCurrentPoint(uint32_t time) const {
    if (IsMoving() && (int)(time - m_timeStopMovement) >= 0)
        return m_segmentPoint;
    return GetPointAt(time);
}

float CAgent::GetAngleAt(uint32_t time) const {
    if (m_angle == INFINITE)
        m_angle = atan2f(m_direction.y, m_direction.x);
    if (!IsRotating())
        return m_angle;
    float d = AgentWrapAngle(targetAngle - m_angle);
    float rate = d < 0 ? -rotationRate : rotationRate;
    float angle = m_angle + rate * 0.001f * (float)(int32_t)(time - m_timePoint);
    return AgentWrapAngle(fmodf(angle, TWO_PI));
}

Vec2 CAgent::GetDirection(uint32_t time) const {
    if (!IsRotating())
        return m_direction;
    uint32_t at = (int)(time - m_timeStopRotation) < 0 ? time : m_timeStopRotation;
    float angle = GetAngleAt(at);
    return {cosf(angle), sinf(angle)};
}

// Commands

void CAgent::Update() {
    uint32_t now = Now();
    if (IsMoving()) {
        // At or after the segment's end the agent stands exactly on its end point.
        m_point = GetCurrentPoint(now);
        IAgentGetContext()->world[m_world].map.CheckPoint(m_point);
    }
    if (IsRotating()) {
        m_angle = GetAngleAt(now);
        m_direction = {cosf(m_angle), sinf(m_angle)};
    }
    m_timePoint = now;
}

void CAgent::SetSegment(const PathPosition& point, bool segmented, bool applyFacing) {
    ASSERT_MSG(AgentPointIsValid(point.position), "segmentPoint.position != AGENT_INVALID_POSITION");
    ASSERT_MSG(AgentPointIsValid(m_point.position), "m_point.position != AGENT_INVALID_POSITION");
    AgentContext* context = IAgentGetContext();
    context->world[m_world].map.CheckPoint(point);
    Update();
    uint32_t now = m_timePoint;
    if (!(m_flags & AGENT_FLAG_TURN_WHILE_MOVING)) {
        rotationRate = targetAngle = 0;
        m_timeStopRotation = 0;
    }
    if (segmented) {
        m_flags |= INTERNAL_FLAG_SEGMENTED;
    } else {
        m_flags &= ~INTERNAL_FLAG_SEGMENTED;
        m_detourCount = 0;
    }
    m_segmentPoint = point;
    m_segmentPoint.trapezoid = nullptr;
    float distanceSq = MathDistanceSq2(m_point.position, point.position);
    if (distanceSq <= 1) {
        m_point = m_segmentPoint;
        m_timeStopMovement = EventTime(now + 1);
        m_velocity = {};
        return;
    }
    float speed = moveSpeed * maxSpeed;
    if (!(speed > 0)) {
        // No speed: the agent stands with its target kept, and a later speed restarts it.
        m_timeStopMovement = 0;
        m_velocity = {};
        AgentTrackOnMove(this);
        return;
    }
    float distance = sqrtf(distanceSq);
    float ms = distance * 1000 / speed;
    uint32_t duration = ms >= (float)AGENT_TIME_NEVER ? AGENT_TIME_NEVER : MathFloorUnsigned(ms);
    m_timeStopMovement = EventTime(now + (duration ? duration : 1));
    Vec2 unit = {(point.position.x - m_point.position.x) / distance, (point.position.y - m_point.position.y) / distance};
    m_velocity = {unit.x * speed, unit.y * speed};
    if (applyFacing)
        SetFacing(unit, facing);
    AgentTrackOnMove(this);
}

void CAgent::MoveTo(const PathPosition& target, uint32_t targetAgentId, uint32_t plane) {
    ASSERT(m_flags & INTERNAL_FLAG_IN_WORLD);
    m_flags &= ~INTERNAL_FLAG_MOVEMENT_STALE;
    if (plane != (uint32_t)-1)
        m_point.plane = plane;
    m_segmentPoint = m_targetPoint = target;
    m_targetPoint.trapezoid = nullptr;
    targetAgent = targetAgentId;
    SetSegment(target, false, true);
    uint32_t now = Now();
    PathPosition p = GetCurrentPoint(now);
    AgentCellCheck(this, now, p);
    AgentObstacleCheck(this, now, p);
    AgentContactCheck(this, now, p, true, false);
    AgentOthersContactCheck(this, now, p, true, false);
    ScheduleTimer(now);
}

void CAgent::SetPosition(const PathPosition& point) {
    ASSERT_MSG(AgentPointIsValid(point.position), "point.position != AGENT_INVALID_POSITION");
    Update();
    m_velocity = {};
    m_point = point;
    m_point.trapezoid = nullptr;
    m_segmentPoint = m_targetPoint = AGENT_INVALID_POSITION;
    targetAgent = 0;
    m_timeCellEvent = m_timeObstacleEvent = m_timeStopMovement = 0;
    m_flags &= ~INTERNAL_FLAG_SEGMENTED;
    AgentTrackOnMove(this);
}

void CAgent::Teleport(const PathPosition& point) {
    if (!IsMoving()) {
        m_point = point;
        m_point.trapezoid = nullptr;
        AgentTrackOnMove(this);
    } else {
        SetPosition(point);
    }
    uint32_t now = Now();
    AgentCellCheck(this, now, m_point);
    m_timeObstacleEvent = 0;
    AgentContactCheck(this, now, m_point, true, true);
    AgentOthersContactCheck(this, now, m_point, true, true);
    ScheduleTimer(now);
}

void CAgent::StopMovement() {
    if (!IsInWorld())
        return;
    if (m_world == WORLD_CLIENT) {
        Notify(this, AGENT_NOTIFY_MOVE_STOPPED, nullptr, m_moveToken);
        m_moveToken = 0;
    }
    Update();
    uint32_t time = m_timePoint;
    SetPosition(m_point);
    ASSERT(time == IAgentGetContext()->world[m_world].timerQueue.GetTime());
    AgentOthersContactCheck(this, time, m_point, true, false);
    ScheduleTimer(time);
}

void CAgent::StopRotation() {
    if (!IsInWorld())
        return;
    if (m_world == WORLD_CLIENT) {
        Notify(this, AGENT_NOTIFY_ROTATE_STOPPED, nullptr, m_rotateToken);
        m_rotateToken = 0;
    }
    Update();
    rotationRate = targetAngle = 0;
    m_timeStopRotation = 0;
    ScheduleTimer(m_timePoint);
}

void CAgent::Rotate(float angle, float rate) {
    ASSERT(m_flags & INTERNAL_FLAG_IN_WORLD);
    if (IsMoving() && !(m_flags & AGENT_FLAG_TURN_WHILE_MOVING))
        return;
    // Brought to now at the old rate before the new one applies.
    Update();
    uint32_t now = m_timePoint;
    float current = GetAngleAt(now);
    m_angle = current;
    targetAngle = angle;
    rotationRate = rate;
    uint32_t duration;
    if (isinf(angle)) {
        duration = AGENT_TIME_NEVER;
    } else {
        float ms = fabsf(AgentWrapAngle(angle - current)) * 1000 / rate;
        // A rate that is not above 0 (a copy resynchronised from such a record) never arrives.
        duration = !(ms >= 0) || ms >= (float)AGENT_TIME_NEVER ? AGENT_TIME_NEVER : MathFloorUnsigned(ms);
    }
    m_timeStopRotation = EventTime(now + (duration ? duration : 1));
    ScheduleTimer(now);
}

void CAgent::SetFacing(const Vec2& v, uint32_t facingValue) {
    auto normal = [](float x, float y) {
        float length = sqrtf(x * x + y * y);
        return length > 0 ? Vec2{x / length, y / length} : Vec2{x, y};
    };
    switch (facingValue) {
        case 1: m_direction = v; break;
        case 2: m_direction = normal(2 * v.x + v.y, 2 * v.y - v.x); break;
        case 3: m_direction = normal(2 * v.x - v.y, 2 * v.y + v.x); break;
        case 4: m_direction = {-v.x, -v.y}; break;
        case 5: m_direction = normal(-v.x + v.y, -v.y - v.x); break;
        case 6: m_direction = normal(-v.x - v.y, -v.y + v.x); break;
        case 7: m_direction = {v.y, -v.x}; break;
        case 8: m_direction = {-v.y, v.x}; break;
        default: break;
    }
    m_angle = INFINITE;
}

void CAgent::SetSpeedAndFacing(float speed, uint32_t facingValue) {
    ASSERT(speed >= AGENT_MIN_MOVE_SPEED && speed <= AGENT_MAX_MOVE_SPEED);
    ASSERT(!(facingValue & ~AGENT_FACING_MASK));
    ASSERT(m_flags & INTERNAL_FLAG_IN_WORLD);
    moveSpeed = speed;
    facing = facingValue;
    m_flags |= INTERNAL_FLAG_MOVEMENT_STALE;
}

void CAgent::SetMaxSpeed(float speed) {
    ASSERT(speed >= 0);
    Update();
    maxSpeed = speed;
    if (IsInWorld() && AgentPointIsValid(m_targetPoint.position))
        MoveTo(m_targetPoint, targetAgent, (uint32_t)-1);
}

void CAgent::SetFlags(uint32_t flags) {
    ASSERT(m_flags & INTERNAL_FLAG_IN_WORLD);
    uint32_t old = m_flags;
    m_flags = (flags & AGENT_PUBLIC_FLAGS) | (m_flags & AGENT_INTERNAL_FLAGS);
    if ((old ^ m_flags) & AGENT_FLAG_INVISIBLE) {
        ASSERT(!IsMoving());
        Teleport(m_point);
    }
}

void CAgent::SetTeamToken(uint32_t token) {
    m_teamToken = token;
    if (m_world == WORLD_CLIENT)
        Notify(this, AGENT_NOTIFY_TEAM, nullptr, token);
}

void CAgent::ResyncFrom(const CAgent& source, bool withRotation) {
    AgentContext* context = IAgentGetContext();
    uint32_t tc = Now();
    uint32_t ts = context->world[source.m_world].timerQueue.GetTime();
    if (IsMoving())
        StopMovement();
    PathPosition syncPoint = source.GetCurrentPoint(tc);
    ASSERT(AgentPointIsValid(syncPoint.position));
    Teleport(syncPoint);
    if (source.IsMoving() && (int)(tc - ts) >= 0 && (int)(tc - source.m_timeStopMovement) <= 0) {
        SetSpeedAndFacing(source.moveSpeed, source.facing);
        MoveTo(source.m_targetPoint, source.targetAgent, (uint32_t)-1);
    }
    if (!withRotation)
        return;
    if (IsRotating() && IsInWorld()) {
        Notify(this, AGENT_NOTIFY_ROTATE_STOPPED, nullptr, m_rotateToken);
        m_rotateToken = 0;
        Update();
        rotationRate = targetAngle = 0;
        m_timeStopRotation = 0;
    }
    uint32_t at = source.IsRotating() && (int)(tc - source.m_timeStopRotation) > 0 ? source.m_timeStopRotation : tc;
    m_angle = source.GetAngleAt(at);
    m_direction = {cosf(m_angle), sinf(m_angle)};
    if (source.IsRotating() && (int)(tc - ts) >= 0 && (int)(tc - source.m_timeStopRotation) <= 0)
        Rotate(source.targetAngle, source.rotationRate);
    ScheduleTimer(tc);
}

// Scheduling

void CAgent::ScheduleTimer(uint32_t now) {
    uint32_t next = AGENT_TIME_NEVER;
    bool any = false;
    auto consider = [&](uint32_t delay) {
        any = true;
        if (delay < next)
            next = delay;
    };
    if (IsMoving())
        consider(m_timeStopMovement - now);
    if (IsRotating())
        consider(m_timeStopRotation - now);
    for (uint32_t event : {m_timeCellEvent, m_timeObstacleEvent, m_timeRadiusEvent})
        if (event)
            consider((event | EVENT_SLOT_MASK) - now);
    if (!any) {
        AgTimerNodeUnlink(this);
        return;
    }
    IAgentGetContext()->world[m_world].timerQueue.Rearm(this, EventTime(now + next));
}

// An event is due when it is set and the time is at or after it.
static bool Due(uint32_t event, uint32_t time) {
    return event && (int)(time - event) >= 0;
}

void CAgent::OnTimer() {
    uint32_t a = GetTargetMs();
    ASSERT_MSG(a, "time");
    ASSERT(IsLinked());
    if (m_flags & INTERNAL_FLAG_MOVEMENT_STALE) {
        // A new speed or facing the server never followed with a movement: it waits for the next one.
        LogWrite(LOG_TYPE_ERROR, "Agent %u speed change without a movement before its next event", m_agent);
        m_flags &= ~INTERNAL_FLAG_MOVEMENT_STALE;
    }
    PathPosition p = AgentPointIsValid(m_point.position) ? GetCurrentPoint(a) : AGENT_INVALID_POSITION;
    bool movementEnd = Due(m_timeStopMovement, a);
    if (movementEnd) {
        ASSERT(AgentPointIsValid(p.position));
        ASSERT(AgentPointIsValid(m_segmentPoint.position));
        ASSERT(AgentPointIsValid(m_targetPoint.position));
        if (m_flags & INTERNAL_FLAG_SEGMENTED) {
            SetSegment(m_targetPoint, false, false);
        } else {
            ASSERT_MSG(MathDistanceSq2(m_targetPoint.position, p.position) <= 1.0f,
                       "MathMagnitudeSq(m_targetPoint.position - point.position) <= SQ(1.0f)");
            SetPosition(m_targetPoint);
            if (m_world == WORLD_CLIENT) {
                Notify(this, AGENT_NOTIFY_MOVE_ARRIVED, nullptr, m_moveToken);
                m_moveToken = 0;
            }
        }
        p = m_point;
    }
    if (Due(m_timeStopRotation, a)) {
        float angle = isinf(targetAngle) ? GetAngleAt(a) : targetAngle;
        m_timeStopRotation = 0;
        Update();
        m_angle = angle;
        m_direction = {cosf(angle), sinf(angle)};
        rotationRate = targetAngle = 0;
        if (m_world == WORLD_CLIENT) {
            Notify(this, AGENT_NOTIFY_ROTATE_DONE, nullptr, m_rotateToken);
            m_rotateToken = 0;
        }
    }
    bool cells = false, obstacle = false, contact = false;
    if (Due(m_timeCellEvent, a) || movementEnd)
        cells = AgentCellCheck(this, a, p);
    if (Due(m_timeObstacleEvent, a) || movementEnd || cells)
        obstacle = AgentObstacleCheck(this, a, p);
    bool ownDue = Due(m_timeRadiusEvent, a) || movementEnd;
    if (ownDue || cells || obstacle) {
        contact = AgentContactCheck(this, a, p, ownDue || obstacle, false);
        if (movementEnd || cells || obstacle || contact)
            AgentOthersContactCheck(this, a, p, movementEnd || obstacle || contact, false);
    }
    ScheduleTimer(a);
}
