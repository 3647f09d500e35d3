#include "Engine/Agent/AgApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"

#include <math.h>

const PathPosition AGENT_INVALID_POSITION = {{HUGE_VALF, HUGE_VALF}, 0, nullptr};

// The world rectangle reaches this far beyond the map on every side.
constexpr float WORLD_MARGIN = 1024;
constexpr float PI = 3.14159265358979f;
constexpr float ROTATION_RATE_MAX = 62.831856f;  // 20 pi per second
constexpr float ROTATION_RATE_MIN = 0.03141593f; // pi / 100

static void* AgentContextCreate() {
    return new AgentContext;
}

// Records still in the arrays are not deleted here: the destruction notices that delete them
// belong to a delivery, which a context going away no longer runs.
static void AgentContextFree(void* value) {
    delete (AgentContext*)value;
}

[[maybe_unused]] static const unsigned s_slot = (PropRegisterSlotCreate(PROP_SLOT_AGENT, AgentContextCreate),
                                                 PropRegisterSlotDestroy(PROP_SLOT_AGENT, AgentContextFree));

AgentContext* IAgentGetContext() {
    AgentContext* context = (AgentContext*)PropGetSlot(PROP_SLOT_AGENT);
    ASSERT(context);
    return context;
}

static CAgent* ClientCopy(uint32_t agent) {
    return IAgentGetRecord(WORLD_CLIENT, agent);
}

// Clock and lifetime

void AgentDestroyAll(bool flush) {
    AgentContext* context = IAgentGetContext();
    if (flush)
        AgentUpdate(0);
    ++context->apiClearing;
    for (AgentWorld& world : context->world)
        for (unsigned agent = world.agentArray.Count(); agent--;) {
            CAgent* record = world.agentArray[agent];
            if (record && !record->IsDestroying())
                record->Destroy();
        }
    if (flush)
        AgentUpdate(0);
    ASSERT(context->apiClearing);
    --context->apiClearing;
}

// A cell bound the map can code; out-of-range ones are clamped and said so.
static int8_t CellBound(int cell, bool* clamped) {
    if (cell < AG_CELL_MIN || cell > AG_CELL_MAX) {
        *clamped = true;
        return (int8_t)(cell < AG_CELL_MIN ? AG_CELL_MIN : AG_CELL_MAX);
    }
    return (int8_t)cell;
}

void AgentSetWorldDims(const float rect[4]) {
    AgentContext* context = IAgentGetContext();
    AgentRect dims = {rect[0] - WORLD_MARGIN, rect[1] - WORLD_MARGIN, rect[2] + WORLD_MARGIN, rect[3] + WORLD_MARGIN};
    bool clamped = false;
    AgentCellRect cells = {CellBound(MathFloorToInt(fmaxf(dims.x0, -1e9f) / CELL_SIZE), &clamped),
                           CellBound(MathFloorToInt(fmaxf(dims.y0, -1e9f) / CELL_SIZE), &clamped),
                           CellBound(MathFloorToInt(fminf(dims.x1, 1e9f) / CELL_SIZE) + 1, &clamped),
                           CellBound(MathFloorToInt(fminf(dims.y1, 1e9f) / CELL_SIZE) + 1, &clamped)};
    if (cells.x1 < cells.x0 || cells.y1 < cells.y0) {
        clamped = true;
        cells.x1 = cells.x1 < cells.x0 ? cells.x0 : cells.x1;
        cells.y1 = cells.y1 < cells.y0 ? cells.y0 : cells.y1;
    }
    if (clamped) {
        // Every point the model computes must fall inside the cells, so the world shrinks too.
        LogWrite(LOG_TYPE_ERROR, "Agent world (%g, %g)-(%g, %g) beyond the cell map: clamped to cells %d..%d, %d..%d",
                 rect[0], rect[1], rect[2], rect[3], cells.x0, cells.x1, cells.y0, cells.y1);
        dims.x0 = fmaxf(dims.x0, cells.x0 * CELL_SIZE);
        dims.y0 = fmaxf(dims.y0, cells.y0 * CELL_SIZE);
        dims.x1 = fminf(dims.x1, cells.x1 * CELL_SIZE);
        dims.y1 = fminf(dims.y1, cells.y1 * CELL_SIZE);
        dims.x1 = fmaxf(dims.x1, dims.x0);
        dims.y1 = fmaxf(dims.y1, dims.y0);
    }
    context->worldDims = dims;
    for (AgentWorld& world : context->world)
        world.map.SetDims(cells);
}

uint32_t AgentGetTime() {
    return IAgentGetContext()->world[WORLD_SYNC].timerQueue.GetTime();
}

void AgentSetConnection(AgentSendFunc send, void* connection) {
    AgentTracking* tracking = &IAgentGetContext()->tracking;
    tracking->send = connection ? send : nullptr;
    tracking->connection = connection;
}

void AgentSetPathingOutOfSync() {
    IAgentGetContext()->pathingOutOfSync = true;
}

void AgentRegisterDef(uint32_t agentDef, AgentClassFactory factory) {
    ASSERT(agentDef);
    ASSERT(agentDef < AGENT_MAX_DEF_COUNT);
    IAgentGetContext()->def[agentDef] = {factory, 0, AGENT_DEF_SPACING};
}

// Queries

bool AgentIsValid(uint32_t agent) {
    const CAgent* record = IAgentFindRecord(WORLD_CLIENT, agent);
    return record && !record->IsDestroying();
}

bool AgentGetInfo(uint32_t agent, uint32_t* agentDef, void** userObject) {
    const CAgent* record = IAgentFindRecord(WORLD_SYNC, agent);
    if (!record) {
        *agentDef = 0;
        *userObject = nullptr;
        return false;
    }
    const AgentNotifyEntry* entry = IAgentGetContext()->notifyQueue.Find(agent);
    *agentDef = record->m_agentDef;
    *userObject = entry ? entry->userObject : nullptr;
    return true;
}

uint32_t AgentGetTeamToken(uint32_t agent) {
    return ClientCopy(agent)->m_teamToken;
}

static void CheckInWorld(const Vec2& pos) {
    const AgentRect& worldDims = IAgentGetContext()->worldDims;
    ASSERT_MSG(pos.x >= worldDims.x0, "pos.x >= worldDims.x0");
    ASSERT_MSG(pos.y >= worldDims.y0, "pos.y >= worldDims.y0");
    ASSERT_MSG(pos.x <= worldDims.x1, "pos.x <= worldDims.x1");
    ASSERT_MSG(pos.y <= worldDims.y1, "pos.y <= worldDims.y1");
}

void AgentGetCurrentPosition(PathPosition* out, uint32_t agent) {
    const CAgent* copy = ClientCopy(agent);
    *out = copy->GetCurrentPoint(copy->Now());
    CheckInWorld(out->position);
}

void AgentGetCurrentPoint(float out[2], uint32_t agent) {
    PathPosition pos;
    AgentGetCurrentPosition(&pos, agent);
    out[0] = pos.position.x;
    out[1] = pos.position.y;
}

void AgentGetFacing(float out[2], uint32_t agent) {
    const CAgent* copy = ClientCopy(agent);
    Vec2 direction = copy->GetDirection(copy->Now());
    out[0] = direction.x;
    out[1] = direction.y;
}

void AgentGetVelocity(float out[2], uint32_t agent) {
    const CAgent* copy = ClientCopy(agent);
    out[0] = copy->m_velocity.x;
    out[1] = copy->m_velocity.y;
}

// Commands

void AgentMove(uint32_t agent, const PathPosition* targetPoint, float moveSpeed, uint32_t facing, uint32_t token) {
    ASSERT_MSG(AgentPointIsValid(targetPoint->position), "targetPoint.position != AGENT_INVALID_POSITION");
    ASSERT(moveSpeed >= AGENT_MIN_MOVE_SPEED);
    ASSERT(moveSpeed <= AGENT_MAX_MOVE_SPEED);
    CheckInWorld(targetPoint->position);
    CAgent* copy = ClientCopy(agent);
    AgentTrackSetClientControlled(agent);
    if (copy->moveSpeed != moveSpeed || copy->facing != facing)
        copy->SetSpeedAndFacing(moveSpeed, facing);
    copy->m_moveToken = token;
    copy->MoveTo(*targetPoint, 0, (uint32_t)-1);
}

void AgentSetFacing(uint32_t agent, const float vector[2], uint32_t facing) {
    ASSERT(!(facing & ~AGENT_FACING_MASK));
    CAgent* copy = ClientCopy(agent);
    AgentTrackSetClientControlled(agent);
    copy->SetFacing({vector[0], vector[1]}, facing);
}

void AgentRotate(uint32_t agent, float targetAngle, float rotationRate, uint32_t token) {
    bool infinity = isinf(targetAngle);
    ASSERT(infinity || (targetAngle >= -PI));
    ASSERT(infinity || (targetAngle <= PI));
    ASSERT(rotationRate > 0);
    CAgent* copy = ClientCopy(agent);
    copy->m_rotateToken = token;
    rotationRate = fminf(rotationRate, ROTATION_RATE_MAX);
    rotationRate = fmaxf(rotationRate, ROTATION_RATE_MIN);
    copy->Rotate(targetAngle, rotationRate);
}

void AgentStopMovement(uint32_t agent, uint32_t token) {
    CAgent* copy = ClientCopy(agent);
    copy->m_moveToken = token;
    copy->StopMovement();
}

void AgentStopRotation(uint32_t agent, uint32_t token) {
    CAgent* copy = ClientCopy(agent);
    copy->m_rotateToken = token;
    copy->StopRotation();
}

void AgentReleaseControl(uint32_t agent) {
    AgentTrackRelease(agent);
}

void AgentResyncAll() {
    AgentContext* context = IAgentGetContext();
    TArray<CAgent*>& copies = context->world[WORLD_CLIENT].agentArray;
    for (uint32_t agent = 0; agent < copies.Count(); ++agent) {
        CAgent* copy = copies[agent];
        if (!copy || copy->IsDestroying())
            continue;
        AgentTrackRelease(agent);
        copy->ResyncFrom(*IAgentGetRecord(WORLD_SYNC, agent), agent != context->tracking.controlledAgent);
    }
}

// Creation in both worlds

// A client-world time for a server-world one: 0 stays none, a moved time of 0 becomes 1.
static uint32_t ToClientTime(uint32_t time, uint32_t shift) {
    if (!time)
        return 0;
    time += shift;
    return time ? time : 1;
}

void IAgentCreate(const AgentCreateInfo& info) {
    AgentContext* context = IAgentGetContext();
    ASSERT_MSG(AgentPointIsValid(info.position.position), "message.position != AGENT_INVALID_POSITION");
    for (uint32_t world = 0; world < WORLD_COUNT; ++world) {
        AgentCreateInfo worldInfo = info;
        if (world == WORLD_CLIENT) {
            uint32_t shift = context->world[WORLD_CLIENT].timerQueue.GetTime() - AgentGetTime();
            worldInfo.timeStopMovement = ToClientTime(info.timeStopMovement, shift);
            worldInfo.timeStopRotation = ToClientTime(info.timeStopRotation, shift);
        }
        CAgent* ptr = new CAgent(world, worldInfo);
        ASSERT(ptr->IsInWorld());
        CheckInWorld(ptr->m_point.position);
    }
    IAgentFlushNotices();
}

void IAgentFlushNotices() {
    IAgentGetContext()->notifyQueue.Flush();
}
