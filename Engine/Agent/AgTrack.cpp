#include "Engine/Agent/AgTrack.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContact.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/AgMapQuery.h"

#include <math.h>

// A recorded motion is renewed at least this often while it lasts.
constexpr uint32_t RENEW_MS = 2500;
// A frame renews a history whose newest entry is older than this.
constexpr uint32_t REFRESH_MS = 3333;
// A block whose last entry is older than this may be reused.
constexpr uint32_t BLOCK_REUSE_MS = 5000;
// How far the replay may look around the client time.
constexpr int32_t TOLERANCE_TIME = 250;
// A copy further than this from its track is put back on it.
constexpr float TRACK_DISTANCE = 25;
// A server position this near the predicted path confirms the prediction.
constexpr float PREDICTION_DISTANCE = 100;
// A server position the copy can walk to within this keeps client control.
constexpr float REACH_DISTANCE = 300;
constexpr unsigned REACH_POINTS = 4;
// The facing that accepts any server movement of the controlled agent.
constexpr uint32_t FACING_ANY = 9;

static AgentTracking* Tracking() {
    return &IAgentGetContext()->tracking;
}

static bool SamePoint(const PathPosition& a, const PathPosition& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.plane == b.plane;
}

static bool Moves(const AgentHistoryEntry* h) {
    return h->velocity.x || h->velocity.y;
}

AgentTracking::~AgentTracking() {
    for (unsigned i = 0; i < blocks.Count(); ++i)
        delete blocks[i];
}

static void FreeBlocks(AgentTracking* tracking) {
    for (unsigned i = 0; i < tracking->blocks.Count(); ++i)
        delete tracking->blocks[i];
    tracking->blocks.Trim(0);
}

void AgentTrackCount(uint32_t agent) {
    AgentTracking* tracking = Tracking();
    if (agent >= tracking->states.Count())
        tracking->states.SetCountZero(agent + 1);
    if (tracking->controlledAgent == agent)
        tracking->controlledAgent = 0;
    ++tracking->m_agentCount;
}

void AgentTrackUncount(uint32_t agent) {
    AgentTracking* tracking = Tracking();
    if (agent < tracking->states.Count())
        tracking->states[agent] = {};
    ASSERT(tracking->m_agentCount);
    if (--tracking->m_agentCount)
        return;
    tracking->controlledAgent = 0;
    tracking->previousStall = 0;
    tracking->remainder = 0;
    FreeBlocks(tracking);
    tracking->states.Trim(0);
}

void AgentTrackSetClientControlled(uint32_t agent) {
    AgentTracking* tracking = Tracking();
    ASSERT(agent < tracking->states.Count());
    AgentTrackState* state = &tracking->states[agent];
    if (state->clientControlled)
        return;
    tracking->controlledAgent = agent;
    state->clientControlled = 1;
    state->history = nullptr;
}

void AgentTrackRelease(uint32_t agent) {
    AgentTracking* tracking = Tracking();
    if (agent >= tracking->states.Count() || !tracking->states[agent].clientControlled)
        return;
    tracking->states[agent].clientControlled = 0;
    tracking->states[agent].history = nullptr;
}

bool AgentTrackIsClientControlled(uint32_t agent) {
    AgentTracking* tracking = Tracking();
    return agent < tracking->states.Count() && tracking->states[agent].clientControlled;
}

void AgentTrackDropHistories() {
    AgentTracking* tracking = Tracking();
    for (unsigned i = 0; i < tracking->states.Count(); ++i)
        tracking->states[i].history = nullptr;
    for (unsigned i = 0; i < tracking->blocks.Count(); ++i)
        tracking->blocks[i]->count = 0;
}

// History entries

static bool InBlock(const AgentHistoryBlock* block, const AgentHistoryEntry* entry) {
    return entry >= block->entries && entry < block->entries + AGENT_HISTORY_BLOCK_ENTRIES;
}

// Every reference into the block goes before its entries are written again.
static void ForgetBlock(AgentTracking* tracking, const AgentHistoryBlock* block) {
    for (unsigned i = 0; i < tracking->states.Count(); ++i) {
        AgentTrackState& state = tracking->states[i];
        if (state.history && InBlock(block, state.history))
            state.history = nullptr;
    }
    for (unsigned b = 0; b < tracking->blocks.Count(); ++b) {
        AgentHistoryBlock* other = tracking->blocks[b];
        for (unsigned i = 0; i < other->count; ++i)
            if (other->entries[i].older && InBlock(block, other->entries[i].older))
                other->entries[i].older = nullptr;
    }
}

static AgentHistoryEntry* NewEntry(uint32_t t) {
    AgentTracking* tracking = Tracking();
    TArray<AgentHistoryBlock*>& blocks = tracking->blocks;
    AgentHistoryBlock* block = blocks.Count() ? blocks.Top() : nullptr;
    if (!block || block->count >= AGENT_HISTORY_BLOCK_ENTRIES) {
        AgentHistoryBlock* oldest = blocks.Count() ? blocks[0] : nullptr;
        if (oldest && (!oldest->count || (int)(t - oldest->entries[oldest->count - 1].time) > (int)BLOCK_REUSE_MS)) {
            ForgetBlock(tracking, oldest);
            blocks.DeleteOrdered(0);
            oldest->count = 0;
            block = oldest;
        } else {
            block = new AgentHistoryBlock;
            block->count = 0;
        }
        blocks.Add(block);
    }
    AgentHistoryEntry* entry = &block->entries[block->count++];
    *entry = {};
    entry->time = t;
    return entry;
}

static void Record(AgentTrackState* s, const CAgent* record) {
    if (!AgentPointIsValid(record->m_point.position))
        return;
    uint32_t t = record->Now();
    PathPosition p = record->GetCurrentPoint(t);
    p.trapezoid = nullptr;
    bool moving = record->IsMoving();
    PathPosition e = moving ? record->m_segmentPoint : p;
    uint32_t et = moving ? record->m_timeStopMovement : t;
    const AgentHistoryEntry* h = s->history;
    bool renew = !h || (int)(t - h->time) > (int)RENEW_MS || !SamePoint(e, s->lastEnd) ||
                 h->velocity.x != record->m_velocity.x || h->velocity.y != record->m_velocity.y ||
                 h->maxSpeed != record->maxSpeed || h->moveSpeed != record->moveSpeed || h->facing != record->facing;
    if (!renew) {
        if (!moving) {
            s->lastEnd = p;
            s->lastEndTime = t;
        }
        return;
    }
    s->lastEnd = e;
    s->lastEnd.trapezoid = nullptr;
    s->lastEndTime = et;
    AgentHistoryEntry* entry = NewEntry(t);
    // Taken after the entry: a reused block may have dropped the state's newest one.
    entry->older = s->history;
    entry->point = p;
    entry->velocity = record->m_velocity;
    entry->maxSpeed = record->maxSpeed;
    entry->moveSpeed = record->moveSpeed;
    entry->facing = record->facing;
    s->history = entry;
}

// Where the motion of h puts the agent at u; n and nt are the next entry's point and time.
static PathPosition HistoryPoint(const AgentHistoryEntry* h, uint32_t u, const PathPosition& n, uint32_t nt) {
    if (nt && u == nt)
        return n;
    float seconds = (float)(int32_t)(u - h->time) * 0.001f;
    return {{h->point.position.x + h->velocity.x * seconds, h->point.position.y + h->velocity.y * seconds},
            h->point.plane,
            nullptr};
}

namespace {
struct TrackPoint {
    PathPosition point;
    const AgentHistoryEntry* entry;
    PathPosition target;
};
}  // namespace

// The fraction 0..1 along a to b of the point nearest to p (0 for a segment of a unit or less).
static float NearestFraction(const Vec2& p, const Vec2& a, const Vec2& b) {
    Vec2 d = {b.x - a.x, b.y - a.y};
    float length2 = MathMagnitudeSq(d);
    if (length2 <= 1)
        return 0;
    float r = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / length2;
    return fminf(fmaxf(r, 0), 1);
}

// The point of the history nearest to the copy's point P around the client time t.
static TrackPoint FindPoint(uint32_t t, const PathPosition& P, const Vec2& V, AgentTrackState* s) {
    ASSERT_MSG(s->history, "historyState->history");
    TrackPoint result = {AGENT_INVALID_POSITION, nullptr, AGENT_INVALID_POSITION};
    if ((int)(t - s->lastEndTime) > TOLERANCE_TIME) {
        result.point = AgentPointIsValid(s->lastEnd.position) ? s->lastEnd : s->history->point;
        return result;
    }
    PathPosition n = s->lastEnd;
    uint32_t nt = s->lastEndTime;
    AgentHistoryEntry* h = s->history;
    while (h && (int)(h->time - t) > TOLERANCE_TIME) {
        n = h->point;
        nt = h->time;
        h = h->older;
    }
    if (!h) {
        result.point = n;
        return result;
    }
    float best = TRACK_DISTANCE * TRACK_DISTANCE;
    AgentHistoryEntry* chosen = nullptr;
    bool first = true;
    for (; h; first = false) {
        uint32_t u = t;
        if ((int)(t - h->time) < 0)
            u = h->time;
        if (nt && (int)(t - nt) > 0)
            u = nt;
        bool moves = Moves(h);
        if (best == TRACK_DISTANCE * TRACK_DISTANCE && (first || (int)(u - t) >= 0)) {
            result.point = AgentPointIsValid(n.position) ? HistoryPoint(h, u, n, nt) : h->point;
            result.target = moves ? n : AGENT_INVALID_POSITION;
            chosen = h;
        }
        if (!moves) {
            float d2 = MathDistanceSq2(P.position, h->point.position);
            if (d2 <= best) {
                chosen = h;
                result.point = h->point;
                result.target = AGENT_INVALID_POSITION;
                best = d2;
            }
        } else if (nt) {
            float r = NearestFraction(P.position, h->point.position, n.position);
            int32_t span = (int32_t)(nt - h->time);
            uint32_t v = h->time + (uint32_t)(int32_t)lroundf((float)span * r);
            if ((int)(v - (t - TOLERANCE_TIME)) < 0)
                v = t - TOLERANCE_TIME;
            if ((int)(v - (t + TOLERANCE_TIME)) > 0)
                v = t + TOLERANCE_TIME;
            if ((int)(v - h->time) >= 0 && (int)(nt - v) >= 0) {
                PathPosition q = HistoryPoint(h, v, n, nt);
                float d2 = MathDistanceSq2(P.position, q.position);
                if (d2 <= best) {
                    chosen = h;
                    result.point = q;
                    result.target = n;
                    best = d2;
                }
            }
        }
        if ((!V.x && !V.y && best < TRACK_DISTANCE * TRACK_DISTANCE) || (int)(t - h->time) > TOLERANCE_TIME)
            break;
        n = h->point;
        nt = h->time;
        h = h->older;
    }
    ASSERT_MSG(chosen, "returnedSegment");
    // What came before the point found is never replayed again.
    chosen->older = nullptr;
    result.entry = chosen;
    result.point.trapezoid = nullptr;
    return result;
}

static void Aim(CAgent* copy, const TrackPoint& found) {
    copy->SetSpeedAndFacing(found.entry->moveSpeed, found.entry->facing);
    copy->MoveTo(found.target, 0, (uint32_t)-1);
}

void AgentTrackUpdate() {
    AgentContext* context = IAgentGetContext();
    AgentTracking* tracking = &context->tracking;
    uint32_t t = context->world[WORLD_CLIENT].timerQueue.GetTime();
    for (uint32_t agent = 0; agent < tracking->states.Count(); ++agent) {
        AgentTrackState* s = &tracking->states[agent];
        if (!s->history || s->clientControlled)
            continue;
        CAgent* copy = IAgentFindRecord(WORLD_CLIENT, agent);
        if (!copy || copy->IsDestroying() || !copy->IsInWorld())
            continue;
        PathPosition P = copy->GetCurrentPoint(t);
        TrackPoint found = FindPoint(t, P, copy->m_velocity, s);
        bool aim = AgentPointIsValid(found.target.position) && found.entry &&
                   found.entry->moveSpeed >= AGENT_MIN_MOVE_SPEED && found.entry->moveSpeed <= AGENT_MAX_MOVE_SPEED &&
                   found.entry->facing <= AGENT_FACING_MASK;
        if (AgentPathDistance(found.point, P, TRACK_DISTANCE) > TRACK_DISTANCE) {
            copy->Teleport(found.point);
            if (aim && !SamePoint(found.target, found.point))
                Aim(copy, found);
        } else if (aim && !SamePoint(found.target, P) && !SamePoint(found.target, copy->m_targetPoint)) {
            Aim(copy, found);
        }
    }
    for (uint32_t agent = 0; agent < tracking->states.Count(); ++agent) {
        AgentTrackState* s = &tracking->states[agent];
        if (!s->history || (int)(t - s->history->time) <= (int)REFRESH_MS)
            continue;
        const CAgent* record = IAgentFindRecord(s->clientControlled ? WORLD_CLIENT : WORLD_SYNC, agent);
        if (record && !record->IsDestroying())
            Record(s, record);
    }
}

// Whether the server's movement of the controlled agent agrees with the predicted history.
static bool Matches(AgentTrackState* s, const CAgent* source) {
    ASSERT_MSG(s->clientControlled, "state->clientControlled");
    ASSERT_MSG(source->GetWorld() == WORLD_SYNC, "source.GetWorld() == WORLD_SYNC");
    if ((source->IsMoving() && source->facing == FACING_ANY) || !AgentPointIsValid(source->m_point.position))
        return true;
    const PathPosition& S = source->m_point;
    PathPosition n = s->lastEnd;
    AgentHistoryEntry* oldestMatch = nullptr;
    for (AgentHistoryEntry* h = s->history; h; n = h->point, h = h->older) {
        bool match;
        Vec2 d = {n.position.x - h->point.position.x, n.position.y - h->point.position.y};
        if (!d.x && !d.y) {
            match = MathDistanceSq2(S.position, h->point.position) < PREDICTION_DISTANCE * PREDICTION_DISTANCE;
        } else {
            float length2 = MathMagnitudeSq(d);
            float r = ((S.position.x - h->point.position.x) * d.x + (S.position.y - h->point.position.y) * d.y) / length2;
            r = fminf(fmaxf(r, 0), 1);
            PathPosition q = {{h->point.position.x + d.x * r, h->point.position.y + d.y * r}, h->point.plane, nullptr};
            match = MathDistanceSq2(S.position, q.position) < PREDICTION_DISTANCE * PREDICTION_DISTANCE;
            if (match) {
                if (r >= 0.99f)
                    q = n;
                match = AgentPathDistance(S, q, PREDICTION_DISTANCE) <= PREDICTION_DISTANCE;
            }
        }
        if (match)
            oldestMatch = h;
    }
    if (oldestMatch) {
        oldestMatch->older = nullptr;
        return true;
    }
    AgentContext* context = IAgentGetContext();
    const CAgent* copy = IAgentFindRecord(WORLD_CLIENT, source->m_agent);
    if (!copy || !AgentPointIsValid(copy->m_point.position))
        return false;
    PathPosition A = source->GetCurrentPoint(context->world[WORLD_SYNC].timerQueue.GetTime());
    PathPosition B = copy->GetCurrentPoint(context->world[WORLD_CLIENT].timerQueue.GetTime());
    if (AgentPathDistance(A, B, REACH_DISTANCE) > REACH_DISTANCE)
        return false;
    PathPosition points[REACH_POINTS];
    unsigned count = AgentFindPath(A, B, REACH_DISTANCE, REACH_POINTS, points);
    return count && AgentCanStep(source, A, points[0]);
}

void AgentTrackOnMove(const CAgent* record) {
    AgentTracking* tracking = Tracking();
    if (record->m_agent >= tracking->states.Count())
        return;
    AgentTrackState* s = &tracking->states[record->m_agent];
    if (!s->clientControlled) {
        if (record->GetWorld() == WORLD_SYNC)
            Record(s, record);
        return;
    }
    if (record->GetWorld() == WORLD_CLIENT) {
        Record(s, record);
        return;
    }
    if (Matches(s, record))
        return;
    AgentTrackRelease(record->m_agent);
    Record(s, record);
    AgentResyncAll();
}
