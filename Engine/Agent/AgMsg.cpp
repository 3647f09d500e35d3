#include "Engine/Agent/AgMsg.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"

#include <math.h>
#include <string.h>

#define F_U8 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1)
#define F_U16 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2)
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)
#define F_DW MSG_FIELD(MSG_FIELD_TYPE_U32X1, 0, 0)
#define F_DW2 MSG_FIELD(MSG_FIELD_TYPE_U32X2, 0, 0)

static const MsgField s_csTimeStalled[] = {GAMECLI_MSG_AGENT_TIME_STALLED};
static const MsgField s_csTimeResumed[] = {GAMECLI_MSG_AGENT_TIME_RESUMED};

static const MsgSendDef s_send[AGENT_MSG_SEND_COUNT] = {
    {s_csTimeStalled, 1},
    {s_csTimeResumed, 1},
};

// Reads a record word by word: the message id first, then every field one word (a dw2 two).
namespace {
struct Reader {
    const uint8_t* record;
    unsigned index = 1;

    uint32_t U32() {
        uint32_t value;
        memcpy(&value, record + 4 * index++, sizeof(value));
        return value;
    }
    float Float() {
        uint32_t bits = U32();
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }
    Vec2 Vector() {
        float x = Float();
        return {x, Float()};
    }
    PathPosition Position() {
        Vec2 p = Vector();
        return {p, U32(), nullptr};
    }
};
}  // namespace

static uint32_t MsgId(const void* record) {
    uint32_t id;
    memcpy(&id, record, sizeof(id));
    return id;
}

// One error line; the handler's result keeps the link.
static int Drop(const void* record, const char* why, uint32_t agent) {
    LogWrite(LOG_TYPE_ERROR, "Agent message %u for agent %u dropped: %s", MsgId(record), agent, why);
    return 1;
}

// No agent is wider than the cell map.
constexpr float AGENT_MAX_RADIUS = 65536;
// Units a second past which one frame's step crosses the world: no agent walks that fast, and
// such a speed makes every cell event fall due at once.
constexpr float AGENT_MAX_SPEED = 65536;

static bool Finite(const Vec2& v) {
    return isfinite(v.x) && isfinite(v.y);
}

static bool InsideWorld(const Vec2& p) {
    const AgentRect& dims = IAgentGetContext()->worldDims;
    return Finite(p) && p.x >= dims.x0 && p.y >= dims.y0 && p.x <= dims.x1 && p.y <= dims.y1;
}

// The agent's two records, both alive and in the world; null when the message must be dropped.
static CAgent* Live(uint32_t agent, CAgent** copy) {
    if (!agent || agent > AGENT_MAX_ID)
        return nullptr;
    CAgent* sync = IAgentFindRecord(WORLD_SYNC, agent);
    CAgent* client = IAgentFindRecord(WORLD_CLIENT, agent);
    if (!sync || !client || sync->IsDestroying() || client->IsDestroying())
        return nullptr;
    *copy = client;
    return sync;
}

// Whether the player's prediction owns the client copy, so a server change stays with its record.
static bool Controlled(uint32_t agent) {
    return AgentTrackIsClientControlled(agent) || IAgentGetContext()->tracking.controlledAgent == agent;
}

#define LIVE_OR_DROP(reader, agent, sync, copy)              \
    uint32_t agent = (reader).U32();                         \
    CAgent* copy = nullptr;                                  \
    CAgent* sync = Live(agent, &copy);                       \
    if (!sync)                                               \
        return Drop(record, "no such agent", agent);

// The longest time advance taken from the server.
constexpr uint32_t AGENT_TIME_ADVANCE_MAX_MS = 60000;

static int OnTimeAdvance(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    uint32_t elapsed = in.U32();
    if ((int)elapsed < 0)
        return Drop(record, "negative time advance", 0);
    // A server tick is milliseconds apart; days at once would step every moving agent through
    // each of its events for as long, holding the frame.
    if (elapsed > AGENT_TIME_ADVANCE_MAX_MS)
        return Drop(record, "time advance beyond a minute", 0);
    IAgentTimeAdvance(elapsed);
    return 1;
}

static int OnTimeSet(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    uint32_t time = in.U32();
    // Notices still queued belong to the old clock: they go out before it jumps.
    IAgentFlushNotices();
    AgentTrackDropHistories();
    IAgentTimeSet(time);
    return 1;
}

// The movement fields of a creation, checked only when the agent moves.
static const char* CheckMovement(const AgentCreateInfo& info) {
    if (!Finite(info.velocity) || !(MathMagnitudeSq(info.velocity) <= AGENT_MAX_SPEED * AGENT_MAX_SPEED))
        return "velocity not finite or beyond the world";
    if (!InsideWorld(info.targetPoint.position) || !InsideWorld(info.segmentPoint.position))
        return "movement point outside the world";
    if ((int)(info.timeStopMovement - AgentGetTime()) < 0)
        return "movement ended before the server time";
    if (info.targetAgent > AGENT_MAX_ID)
        return "target agent above the cap";
    return nullptr;
}

static const char* CheckCreate(const AgentCreateInfo& info) {
    if (!info.agent || info.agent > AGENT_MAX_ID)
        return "agent id out of range";
    if (IAgentFindRecord(WORLD_SYNC, info.agent) || IAgentFindRecord(WORLD_CLIENT, info.agent))
        return "agent id already in use";
    if (!info.agentDef || info.agentDef >= AGENT_MAX_DEF_COUNT ||
        !IAgentGetContext()->def[info.agentDef].classFactoryFunc)
        return "definition not registered";
    if (!AgentPointIsValid(info.position.position) || !InsideWorld(info.position.position))
        return "position invalid or outside the world";
    if (!Finite(info.direction) || !isfinite(info.maxSpeed) || !isfinite(info.moveSpeed) ||
        !isfinite(info.boundingRadius) || !isfinite(info.teamRadius))
        return "value not finite";
    if (info.boundingRadius < 0 || info.teamRadius < 0 || info.teamRadius > info.boundingRadius)
        return "team radius above the bounding radius";
    if (info.boundingRadius > AGENT_MAX_RADIUS)
        return "bounding radius beyond the world";
    if (!(info.moveSpeed >= AGENT_MIN_MOVE_SPEED && info.moveSpeed <= AGENT_MAX_MOVE_SPEED))
        return "move speed out of range";
    if (info.facing > AGENT_FACING_MASK)
        return "facing above 15";
    if (info.maxSpeed < 0 || info.maxSpeed > AGENT_MAX_SPEED)
        return "max speed negative or beyond the world";
    if (info.timeStopRotation && (int)(info.timeStopRotation - AgentGetTime()) < 0)
        return "rotation ended before the server time";
    return info.timeStopMovement ? CheckMovement(info) : nullptr;
}

static int OnCreate(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    AgentCreateInfo info = {};
    info.agent = in.U32();
    info.classData = in.U32();
    info.agentDef = in.U32();
    info.flags = in.U32();
    info.position = in.Position();
    info.direction = in.Vector();
    info.facing = in.U32();
    info.maxSpeed = in.Float();
    info.moveSpeed = in.Float();
    info.boundingRadius = in.Float();
    info.teamToken = in.U32();
    info.teamRadius = in.Float();
    info.timeStopMovement = in.U32();
    info.timeStopRotation = in.U32();
    info.timePoint = in.U32();
    info.detourCount = in.U32();
    info.velocity = in.Vector();
    info.targetPoint = in.Position();
    info.targetAgent = in.U32();
    info.segmentPoint = in.Position();
    if (const char* why = CheckCreate(info))
        return Drop(record, why, info.agent);
    IAgentCreate(info);
    return 1;
}

static int OnDestroy(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    sync->Destroy();
    copy->Destroy();
    IAgentFlushNotices();
    return 1;
}

static int OnValue(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    uint32_t agent = in.U32();
    uint32_t value = in.U32();
    if (!agent) {
        AgentDestroyAll(false);
        return 1;
    }
    // The server may name an agent it has already taken away: nothing to tell.
    CAgent* sync = agent <= AGENT_MAX_ID ? IAgentFindRecord(WORLD_SYNC, agent) : nullptr;
    if (!sync)
        return 1;
    IAgentGetContext()->notifyQueue.Queue(AGENT_NOTIFY_VALUE, sync, sync, value);
    IAgentFlushNotices();
    return 1;
}

static uint32_t Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t IAgentPositionCheck(const CAgent* sync) {
    const PathPosition& p = sync->m_point;
    return Bits(p.position.x) ^ Bits(p.position.y) ^ p.plane ^ Bits(sync->m_velocity.x) ^ Bits(sync->m_velocity.y);
}

static int OnPositionCheck(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    uint32_t check = in.U32();
    if (check != IAgentPositionCheck(sync) && !IAgentGetContext()->pathingOutOfSync)
        LogWrite(LOG_TYPE_ERROR, "Agent %u position out of sync with server", agent);
    return 1;
}

static int OnClassData(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    uint32_t value = in.U32();
    sync->SetClassData(value);
    copy->SetClassData(value);
    IAgentFlushNotices();
    return 1;
}

static int OnFacing(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    Vec2 vector = in.Vector();
    uint32_t facing = in.U32();
    if (!Finite(vector))
        return Drop(record, "facing vector not finite", agent);
    if (facing > AGENT_FACING_MASK)
        return Drop(record, "facing above 15", agent);
    sync->SetFacing(vector, facing);
    if (!Controlled(agent))
        copy->SetFacing(vector, facing);
    IAgentFlushNotices();
    return 1;
}

// Visibility changes relink a standing record; a moving one is stopped first.
static void ApplyFlags(CAgent* record, uint32_t flags) {
    if (((record->m_flags ^ flags) & AGENT_FLAG_INVISIBLE) && record->IsMoving())
        record->StopMovement();
    record->SetFlags(flags);
}

static int OnFlags(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    uint32_t flags = in.U32();
    ApplyFlags(sync, flags);
    ApplyFlags(copy, flags);
    IAgentFlushNotices();
    return 1;
}

static int OnMaxSpeed(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    float speed = in.Float();
    if (!(speed >= 0) || !(speed <= AGENT_MAX_SPEED))
        return Drop(record, "max speed negative, not finite or beyond the world", agent);
    sync->SetMaxSpeed(speed);
    copy->SetMaxSpeed(speed);
    IAgentFlushNotices();
    return 1;
}

static int OnStopMovement(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    sync->StopMovement();
    copy->StopMovement();
    IAgentFlushNotices();
    return 1;
}

static int MoveTo(const void* record, bool withTargetAgent) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    PathPosition target = in.Position();
    uint32_t plane = in.U32();
    uint32_t targetAgent = withTargetAgent ? in.U32() : 0;
    if (!InsideWorld(target.position))
        return Drop(record, "target outside the world", agent);
    if (targetAgent > AGENT_MAX_ID)
        return Drop(record, "target agent above the cap", agent);
    sync->MoveTo(target, targetAgent, plane);
    IAgentFlushNotices();
    return 1;
}

static int OnMoveToPoint(const void* record, void*) {
    return MoveTo(record, false);
}

static int OnMoveToAgent(const void* record, void*) {
    return MoveTo(record, true);
}

static int OnSpeedFacing(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    float speed = in.Float();
    uint32_t facing = in.U32();
    if (!(speed >= AGENT_MIN_MOVE_SPEED && speed <= AGENT_MAX_MOVE_SPEED))
        return Drop(record, "move speed out of range", agent);
    if (facing > AGENT_FACING_MASK)
        return Drop(record, "facing above 15", agent);
    sync->SetSpeedAndFacing(speed, facing);
    IAgentFlushNotices();
    return 1;
}

static int OnTeleport(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    PathPosition point = in.Position();
    if (!InsideWorld(point.position))
        return Drop(record, "point outside the world", agent);
    // The server has put the agent elsewhere: the prediction is over before the records move.
    AgentTrackRelease(agent);
    sync->Teleport(point);
    copy->Teleport(point);
    IAgentFlushNotices();
    return 1;
}

static int OnStopRotation(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    sync->StopRotation();
    if (!Controlled(agent))
        copy->StopRotation();
    IAgentFlushNotices();
    return 1;
}

static int OnRotate(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    float angle = in.Float();
    float rate = in.Float();
    if (isnan(angle))
        return Drop(record, "target angle not a number", agent);
    // The rate divides the turn's duration.
    if (!(rate > 0) || !isfinite(rate))
        return Drop(record, "rotation rate not positive", agent);
    sync->Rotate(angle, rate);
    if (!Controlled(agent))
        copy->Rotate(angle, rate);
    IAgentFlushNotices();
    return 1;
}

static int OnTeamToken(const void* record, void*) {
    Reader in{(const uint8_t*)record};
    LIVE_OR_DROP(in, agent, sync, copy);
    uint32_t token = in.U32();
    sync->SetTeamToken(token);
    copy->SetTeamToken(token);
    IAgentFlushNotices();
    return 1;
}

static const MsgField s_scTimeAdvance[] = {GAMESRV_MSG_AGENT_TIME_ADVANCE, F_U32};
static const MsgField s_scTimeSet[] = {GAMESRV_MSG_AGENT_TIME_SET, F_U32};
static const MsgField s_scCreate[] = {GAMESRV_MSG_AGENT_CREATE,
                                      F_U32, F_U32, F_U8, F_U8,                // agent, class value, definition, flags
                                      F_DW2, F_U16, F_DW2, F_U8,               // position, direction, facing
                                      F_DW, F_DW, F_U32, F_U32, F_U32,         // speeds, radius, team token and radius
                                      F_U32, F_U32, F_U32, F_U32,              // movement and rotation end, point time, detours
                                      F_DW2, F_DW2, F_U16, F_U32, F_DW2, F_U16};  // velocity, target, segment
static const MsgField s_scDestroy[] = {GAMESRV_MSG_AGENT_DESTROY, F_U32};
static const MsgField s_scValue[] = {GAMESRV_MSG_AGENT_VALUE, F_U32, F_U32};
static const MsgField s_scPositionCheck[] = {GAMESRV_MSG_AGENT_POSITION_CHECK, F_U32, F_U32};
static const MsgField s_scClassData[] = {GAMESRV_MSG_AGENT_CLASS_DATA, F_U32, F_U32};
static const MsgField s_scFacing[] = {GAMESRV_MSG_AGENT_FACING, F_U32, F_DW2, F_U8};
static const MsgField s_scFlags[] = {GAMESRV_MSG_AGENT_FLAGS, F_U32, F_U8};
static const MsgField s_scMaxSpeed[] = {GAMESRV_MSG_AGENT_MAX_SPEED, F_U32, F_DW};
static const MsgField s_scStopMovement[] = {GAMESRV_MSG_AGENT_STOP_MOVEMENT, F_U32};
static const MsgField s_scMoveToPoint[] = {GAMESRV_MSG_AGENT_MOVE_TO_POINT, F_U32, F_DW2, F_U16, F_U16};
static const MsgField s_scMoveToAgent[] = {GAMESRV_MSG_AGENT_MOVE_TO_AGENT, F_U32, F_DW2, F_U16, F_U16, F_U32};
static const MsgField s_scSpeedFacing[] = {GAMESRV_MSG_AGENT_SPEED_FACING, F_U32, F_DW, F_U8};
static const MsgField s_scTeleport[] = {GAMESRV_MSG_AGENT_TELEPORT, F_U32, F_DW2, F_U16};
static const MsgField s_scStopRotation[] = {GAMESRV_MSG_AGENT_STOP_ROTATION, F_U32};
static const MsgField s_scRotate[] = {GAMESRV_MSG_AGENT_ROTATE, F_U32, F_U32, F_U32};
static const MsgField s_scTeamToken[] = {GAMESRV_MSG_AGENT_TEAM_TOKEN, F_U32, F_U32};

#define RECV(fields, handler) {fields, sizeof(fields) / sizeof(fields[0]), handler}

static const MsgRecvDef s_recv[AGENT_MSG_RECV_COUNT] = {
    RECV(s_scTimeAdvance, OnTimeAdvance),     RECV(s_scTimeSet, OnTimeSet),
    RECV(s_scCreate, OnCreate),               RECV(s_scDestroy, OnDestroy),
    RECV(s_scValue, OnValue),                 RECV(s_scPositionCheck, OnPositionCheck),
    RECV(s_scClassData, OnClassData),         RECV(s_scFacing, OnFacing),
    RECV(s_scFlags, OnFlags),                 RECV(s_scMaxSpeed, OnMaxSpeed),
    RECV(s_scStopMovement, OnStopMovement),   RECV(s_scMoveToPoint, OnMoveToPoint),
    RECV(s_scMoveToAgent, OnMoveToAgent),     RECV(s_scSpeedFacing, OnSpeedFacing),
    RECV(s_scTeleport, OnTeleport),           RECV(s_scStopRotation, OnStopRotation),
    RECV(s_scRotate, OnRotate),               RECV(s_scTeamToken, OnTeamToken),
};

const MsgSendDef* AgentMsgGetSendTable(unsigned* count) {
    *count = AGENT_MSG_SEND_COUNT;
    return s_send;
}

const MsgRecvDef* AgentMsgGetRecvTable(unsigned* count) {
    *count = AGENT_MSG_RECV_COUNT;
    return s_recv;
}

bool IAgentMsgSend(uint32_t id) {
    AgentTracking* tracking = &IAgentGetContext()->tracking;
    if (!tracking->send)
        return false;
    uint32_t request[] = {id};
    return tracking->send(tracking->connection, sizeof(request), request);
}
