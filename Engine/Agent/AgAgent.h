#pragma once
// One agent in one world: a piecewise-straight motion exact at every millisecond (a reference
// point and time, a velocity, the end of the current segment and the final target) and a
// facing that may turn at a fixed rate toward a target angle. Nothing moves frame by frame:
// every change of motion is an event at a known time, and the agent keeps itself queued in its
// world's timer queue at its earliest pending event. Times are world milliseconds compared by
// the sign of their difference; 0 means none.

#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgMap.h"
#include "Engine/Agent/AgTimer.h"

#include <stdint.h>

// Internal flags, above the public ones.
enum : uint32_t {
    AGENT_PUBLIC_FLAGS = 0xFFFF,
    INTERNAL_FLAG_DESTROYING = 0x10000,
    INTERNAL_FLAG_IN_WORLD = 0x20000,
    INTERNAL_FLAG_SEGMENTED = 0x40000,        // the segment ends before the target point
    INTERNAL_FLAG_MOVEMENT_STALE = 0x80000,   // speed or facing changed, no movement since
    AGENT_INTERNAL_FLAGS = 0x3F0000,
};

// The longest delay an agent queues: an endless turn, or a movement too slow to measure.
constexpr uint32_t AGENT_TIME_NEVER = 0x1FFFFFFF;

class CAgent : public AgTimerNode {
public:
    // From the creation message's fields, in world; IAgentCreate makes both records.
    CAgent(uint32_t world, const AgentCreateInfo& info);
    ~CAgent() override;
    void OnTimer() override;

    bool IsInWorld() const { return m_flags & INTERNAL_FLAG_IN_WORLD; }
    bool IsDestroying() const { return m_flags & INTERNAL_FLAG_DESTROYING; }
    bool IsMoving() const { return m_timeStopMovement != 0; }
    bool IsRotating() const { return m_timeStopRotation != 0; }
    uint32_t GetWorld() const { return m_world; }
    // The world's current time.
    uint32_t Now() const;

    PathPosition GetPointAt(uint32_t time) const;
    PathPosition GetCurrentPoint(uint32_t time) const;
    float GetAngleAt(uint32_t time) const;
    Vec2 GetDirection(uint32_t time) const;

    void Update();
    void SetSegment(const PathPosition& point, bool segmented, bool applyFacing);
    // plane (uint32_t)-1 keeps the current point's plane.
    void MoveTo(const PathPosition& target, uint32_t targetAgent, uint32_t plane);
    void SetPosition(const PathPosition& point);
    void Teleport(const PathPosition& point);
    void StopMovement();
    void StopRotation();
    void Rotate(float targetAngle, float rate);
    void SetFacing(const Vec2& v, uint32_t facing);
    void SetSpeedAndFacing(float moveSpeed, uint32_t facing);
    void SetMaxSpeed(float maxSpeed);
    void SetFlags(uint32_t flags);
    void SetTeamToken(uint32_t token);
    void SetClassData(uint32_t value) { m_classData = value; }
    // A client copy made to match its server-synchronised record at the client time.
    void ResyncFrom(const CAgent& source, bool withRotation);
    void ScheduleTimer(uint32_t now);
    // Unlinks the agent and marks it; its records go when the destruction notice is delivered.
    void Destroy();

    uint32_t m_agent;
    uint32_t m_classData;
    uint32_t m_agentDef;
    uint32_t m_flags;
    uint32_t m_world;
    uint32_t m_timeCellEvent = 0;
    uint32_t m_timeObstacleEvent = 0;
    uint32_t m_timeRadiusEvent = 0;
    uint32_t m_timeStopMovement = 0;
    uint32_t m_timeStopRotation = 0;
    uint32_t m_moveToken = 0;
    uint32_t m_rotateToken = 0;
    uint32_t m_timePoint;
    float maxSpeed;
    float moveSpeed;
    uint32_t m_detourCount;
    PathPosition m_point;
    PathPosition m_segmentPoint;
    uint32_t targetAgent = 0;
    PathPosition m_targetPoint;
    Vec2 m_velocity = {};
    mutable float m_angle;  // of m_direction; positive infinity until computed
    Vec2 m_direction;
    uint32_t facing;
    float rotationRate = 0;
    float targetAngle = 0;
    float m_boundingRadius;
    uint32_t m_teamToken;
    float m_teamRadius;
    AgentCellRect m_cellRect[LINKS] = {};
};

// Wraps an angle difference into -pi..pi with one step.
float AgentWrapAngle(float d);
// The agent's record in a world; an id out of range or without a record stops the program.
CAgent* IAgentGetRecord(uint32_t world, uint32_t agent);
// The record or null.
CAgent* IAgentFindRecord(uint32_t world, uint32_t agent);
// Deletes both records of a destroyed agent (at its destruction notice).
void IAgentDeleteRecords(uint32_t agent);
