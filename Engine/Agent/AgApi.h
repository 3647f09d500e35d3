#pragma once
// The agent model: where every agent of the current map stands, where it goes, how fast and
// which way it faces. Each agent is kept twice, in the server-synchronised world, which follows
// the game server's messages on the server's clock, and in the client world, the copy the user
// sees, whose clock follows the frame clock. Both copies share the agent id. The model's state
// lives in property-context slot 2; everything runs on the thread of the application context.
//
// Game modules register a class factory per agent definition; the model calls it when the
// server creates an agent and tells the module what happens to it through notices, always
// after its own state is consistent. Accessors read the client copy, AgentGetInfo the
// server-synchronised one. An agent id without a record stops the program, except in
// AgentIsValid and AgentGetInfo.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/PathPosition.h"

#include <stdint.h>

enum : uint32_t {
    WORLD_SYNC = 0,
    WORLD_CLIENT = 1,
    WORLD_COUNT = 2,
};

// Definition 0 stays empty; 1 to 8 can be registered.
constexpr uint32_t AGENT_MAX_DEF_COUNT = 9;
constexpr float AGENT_MIN_MOVE_SPEED = 0.01f;
constexpr float AGENT_MAX_MOVE_SPEED = 1.0f;
constexpr uint32_t AGENT_FACING_MASK = 15;


// x and y both positive infinity: no point.
extern const PathPosition AGENT_INVALID_POSITION;
inline bool AgentPointIsValid(const Vec2& p) {
    return !(p.x == AGENT_INVALID_POSITION.position.x && p.y == AGENT_INVALID_POSITION.position.y);
}

// Public agent flags (bits 0-7 come from the server).
enum : uint32_t {
    AGENT_FLAG_SOLID = 1,
    AGENT_FLAG_INVISIBLE = 2,
    AGENT_FLAG_TURN_WHILE_MOVING = 4,
    AGENT_FLAG_DETOUR_AT_TARGET = 8,
};

enum : uint32_t {
    AGENT_NOTIFY_CREATED = 0,
    AGENT_NOTIFY_DESTROYED = 1,
    AGENT_NOTIFY_VALUE = 2,
    AGENT_NOTIFY_TEAM = 3,
    AGENT_NOTIFY_MOVE_STOPPED = 4,
    AGENT_NOTIFY_MOVE_ARRIVED = 5,
    AGENT_NOTIFY_ROTATE_STOPPED = 6,
    AGENT_NOTIFY_ROTATE_DONE = 7,
};

// What happened to an agent. value: the team token (TEAM), the server's value (VALUE), the
// movement's or rotation's token (4 to 7), else 0. The other agent is set for VALUE (the agent
// itself) and for MOVE_ARRIVED at a target agent; 0 otherwise.
struct AgentNotice {
    uint32_t kind;
    uint32_t agent;
    uint32_t agentDef;
    void* userObject;
    uint32_t otherAgent;
    uint32_t otherAgentDef;
    void* otherUserObject;
    uint32_t value;
};

typedef void (*AgentNotifyFunc)(const AgentNotice& notice);
// Called once per agent when its server-synchronised record is created: returns the notice
// function and the user object every notice of the agent carries. The two visibility radii and
// masks must come back 0 in this program.
typedef void (*AgentClassFactory)(uint32_t agent, uint32_t classData, uint32_t reserved, AgentNotifyFunc* func,
                                  void** userObject, float visibilityRadius[2], uint32_t visibilityDefMask[2]);

// Clock and lifetime

// Once per frame with the frame's elapsed real time (not negative as a signed value): the
// client world advances by it, scaled by the client rate, after the per-frame track correction.
// 1250 ms without a server time message sends the stall request once; the frame after the next
// one sends the resume request.
void AgentUpdate(uint32_t elapsedMs);
// Destroys every agent, the server's records first, from the highest id down. With flush the
// pending notices are delivered before and after, so the records are gone when it returns;
// without, they stay (being destroyed) until the next delivery.
void AgentDestroyAll(bool flush);
// The map's extent {x0, y0, x1, y1}; the model keeps it grown by 1024 on every side, within
// what the cell map can code.
void AgentSetWorldDims(const float rect[4]);
// The server-synchronised world's time in ms.
uint32_t AgentGetTime();
// Sends one request record (u32 id first) on the game connection: false when it did not go out.
typedef bool (*AgentSendFunc)(void* connection, unsigned bytes, const void* record);
// The game connection's send path for the model's two requests (null when it closes).
void AgentSetConnection(AgentSendFunc send, void* connection);
// Silences the position-check log for the rest of the context.
void AgentSetPathingOutOfSync();
void AgentRegisterDef(uint32_t agentDef, AgentClassFactory factory);

// Queries

bool AgentIsValid(uint32_t agent);
// The server-synchronised record's definition and user object; false (0, null) without one.
bool AgentGetInfo(uint32_t agent, uint32_t* agentDef, void** userObject);
uint32_t AgentGetTeamToken(uint32_t agent);
void AgentGetCurrentPoint(float out[2], uint32_t agent);
void AgentGetCurrentPosition(PathPosition* out, uint32_t agent);
void AgentGetFacing(float out[2], uint32_t agent);
// Units per second; (0, 0) while standing.
void AgentGetVelocity(float out[2], uint32_t agent);

// Commands on the client copy, for the controlled character's prediction

// Marks the agent client-controlled and moves it to the target at moveSpeed (0.01 to 1.0).
void AgentMove(uint32_t agent, const PathPosition* targetPoint, float moveSpeed, uint32_t facing, uint32_t token);
void AgentSetFacing(uint32_t agent, const float vector[2], uint32_t facing);
// targetAngle in -pi..pi, or an infinity to turn without end; the rate (> 0) is clamped into
// pi / 100 .. 20 pi radians per second.
void AgentRotate(uint32_t agent, float targetAngle, float rotationRate, uint32_t token);
void AgentStopMovement(uint32_t agent, uint32_t token);
void AgentStopRotation(uint32_t agent, uint32_t token);
void AgentReleaseControl(uint32_t agent);
// Every client copy made to match its server-synchronised record again.
void AgentResyncAll();

// For the model's message handlers (and tests, which drive both clocks directly)

// The creation message's fields; the movement fields count only with a movement end.
struct AgentCreateInfo {
    uint32_t agent;
    uint32_t classData;
    uint32_t agentDef;
    uint32_t flags;
    PathPosition position;
    Vec2 direction;
    uint32_t facing;
    float maxSpeed;
    float moveSpeed;
    float boundingRadius;
    uint32_t teamToken;
    float teamRadius;
    uint32_t timeStopMovement;  // 0: standing
    uint32_t timeStopRotation;  // 0: not rotating
    uint32_t timePoint;
    uint32_t detourCount;
    Vec2 velocity;
    PathPosition targetPoint;
    uint32_t targetAgent;
    PathPosition segmentPoint;
};

// Creates the agent in both worlds and delivers the pending notices (its CREATED notice).
void IAgentCreate(const AgentCreateInfo& info);
// Server time advance: the server world advances by elapsedMs; a client world more than
// 1000 ms behind (or 10000 ms ahead) catches up at once; notices are delivered.
void IAgentTimeAdvance(uint32_t elapsedMs);
// Server time set: both clocks to time, queued timers keeping their delays.
void IAgentTimeSet(uint32_t time);
void IAgentFlushNotices();
uint32_t IAgentGetClientTime();
uint32_t IAgentGetTimeSinceTick();
