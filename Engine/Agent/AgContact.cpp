#include "Engine/Agent/AgContact.h"

#include "Base/Rtl/Math.h"
#include "Engine/Agent/AgAgent.h"
#include "Base/Rtl/Log.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/AgMapQuery.h"

#include <math.h>

// A cell event is at most this far off.
constexpr float CELL_EVENT_MAX_MS = 60000;
constexpr float CONTACT_EVENT_MAX_MS = 60000;
constexpr uint32_t MAX_DETOURS = 6;
// A detour clears what it passes by this margin.
constexpr float DETOUR_MARGIN = 10;
// Another agent more than 60 degrees off the direction of motion is not in the way.
constexpr float CONE_COS = 0.5f;
// A step that meets an obstacle sooner than this is refused.
constexpr float STEP_MIN_SECONDS = 0.0005f;
constexpr float OBSTACLE_MAX_SECONDS = 536870.9375f;
constexpr unsigned MOVE_POINTS = 4;
constexpr float INFINITE = HUGE_VALF;

AgentCellRect AgentDiscCellRect(const Vec2& p, float r) {
    // Bounded in floats first: a disc reaching past the cell map must not overflow the integers.
    auto cells = [](float value) { return fminf(fmaxf(value / CELL_SIZE, AG_CELL_MIN - 2), AG_CELL_MAX + 2); };
    auto bound = [](int value) {
        return (int8_t)(value < AG_CELL_MIN ? AG_CELL_MIN : value > AG_CELL_MAX ? AG_CELL_MAX : value);
    };
    return {bound(MathCeilToInt(cells(p.x - r)) - 1), bound(MathCeilToInt(cells(p.y - r)) - 1),
            bound(MathFloorToInt(cells(p.x + r)) + 1), bound(MathFloorToInt(cells(p.y + r)) + 1)};
}

float AgentPresenceRadius(const CAgent* agent) {
    return IAgentGetContext()->def[agent->m_agentDef].spacing * 0.5f + agent->m_boundingRadius;
}

// Milliseconds until a disc of radius r moving at v along one axis leaves the rectangle.
// A rectangle already at the map's edge on the side it moves towards is never left that way:
// the disc is past the cells there (a far-out position clamps to them).
static float AxisMs(float p, float v, float r, const AgentCellRect& rect, const AgentCellRect& dims, bool xAxis) {
    if (rect.IsEmpty())
        return CELL_EVENT_MAX_MS;
    if (v > 0 ? (xAxis ? rect.x1 >= dims.x1 : rect.y1 >= dims.y1) : (xAxis ? rect.x0 <= dims.x0 : rect.y0 <= dims.y0))
        return CELL_EVENT_MAX_MS;
    float low = (xAxis ? rect.x0 : rect.y0) * CELL_SIZE;
    float high = (xAxis ? rect.x1 : rect.y1) * CELL_SIZE;
    float distance = v > 0 ? high - (p + r) : (p - r) - low;
    if (distance < 0)
        distance = 0;
    return distance * 1000 / fabsf(v);
}

bool AgentCellCheck(CAgent* agent, uint32_t t, const PathPosition& P) {
    bool placed = AgentPointIsValid(P.position) && agent->IsInWorld();
    float radius = AgentPresenceRadius(agent);
    AgentCellRect presence = {}, search = {};
    if (placed) {
        if (!(agent->m_flags & AGENT_FLAG_INVISIBLE))
            presence = AgentDiscCellRect(P.position, radius);
        // The visibility radii that could widen the search are always empty here.
        search = AgentDiscCellRect(P.position, radius);
    }
    CAgMap& map = IAgentGetContext()->world[agent->m_world].map;
    bool changed = map.Move(0, agent->m_agent, &agent->m_cellRect[0], presence);
    changed |= map.Move(1, agent->m_agent, &agent->m_cellRect[1], search);
    if (!placed) {
        agent->m_timeCellEvent = 0;
        return changed;
    }
    const Vec2& v = agent->m_velocity;
    if (!v.x && !v.y) {
        agent->m_timeCellEvent = 0;
        return changed;
    }
    uint32_t ms = AGENT_TIME_NEVER;
    // Each axis measured against both rectangles, presence and search sharing the radius.
    auto axis = [&](float p, float velocity, bool xAxis) {
        if (!velocity)
            return;
        float best = CELL_EVENT_MAX_MS;
        for (unsigned link = 0; link < LINKS; ++link)
            best = fminf(best, AxisMs(p, velocity, radius, agent->m_cellRect[link], map.GetDims(), xAxis));
        uint32_t whole = MathCeilUnsigned(best);
        whole = whole ? whole : 1;
        if (whole < ms)
            ms = whole;
    };
    axis(P.position.x, v.x, true);
    axis(P.position.y, v.y, false);
    uint32_t time = t + ms;
    agent->m_timeCellEvent = time ? time : 1;
    return changed;
}

static bool SameXY(const Vec2& a, const Vec2& b) {
    return a.x == b.x && a.y == b.y;
}

static Vec2 Unit(const Vec2& v) {
    float length = sqrtf(v.x * v.x + v.y * v.y);
    return length > 0 ? Vec2{v.x / length, v.y / length} : Vec2{0, 0};
}

static float Dot(const Vec2& a, const Vec2& b) {
    return a.x * b.x + a.y * b.y;
}

static bool Solid(const CAgent* agent) {
    return agent->m_flags & AGENT_FLAG_SOLID;
}

// The stop of a movement at P; only client copies report it.
static void StopAt(CAgent* agent, const PathPosition& P, uint32_t kind, const CAgent* other) {
    if (agent->GetWorld() == WORLD_CLIENT) {
        IAgentGetContext()->notifyQueue.Queue(kind, agent, other, agent->m_moveToken);
        agent->m_moveToken = 0;
    }
    agent->SetPosition(P);
}

static uint32_t ContactMs(float seconds) {
    uint32_t ms = MathCeilUnsigned(fminf(seconds * 1000, CONTACT_EVENT_MAX_MS));
    return ms ? ms : 1;
}

float AgentCombinedRadiusSq(const CAgent* a, const CAgent* b) {
    float r;
    if (a->m_agentDef != b->m_agentDef) {
        r = a->m_boundingRadius + b->m_boundingRadius;
    } else if (a->m_teamToken && a->m_teamToken == b->m_teamToken && a->targetAgent != b->m_agent &&
               b->targetAgent != a->m_agent) {
        r = 2 * fminf(a->m_teamRadius, b->m_teamRadius);
    } else {
        r = a->m_boundingRadius + b->m_boundingRadius + IAgentGetContext()->def[a->m_agentDef].spacing;
    }
    return r * r;
}

float AgentTimeToContact(float d2, float w2, float dw, float R2) {
    if (w2 == 0)
        return INFINITE;
    float c = d2 - R2;
    if (c < 0) {
        // The callers ask only about discs apart; overlapping ones are in contact now.
        LogWrite(LOG_TYPE_ERROR, "Agent contact time asked of overlapping discs (%g inside)", (double)-c);
        return 0;
    }
    float disc = dw * dw - w2 * c;
    if (disc <= 0)
        return INFINITE;
    float tau = (-dw - sqrtf(disc)) / w2;
    return tau < 0 ? INFINITE : tau;
}

// The ids linked into link over the cells of rect, ascending, as a bit set of the scan's level.
namespace {
class Candidates {
public:
    Candidates(const CAgent* agent, unsigned link, const AgentCellRect& rect) : m_context(IAgentGetContext()) {
        if (m_context->scratchDepth == m_context->scratch.Count())
            m_context->scratch.Add(new AgentBitSet(4));
        m_set = m_context->scratch[m_context->scratchDepth++];
        Query(agent, link, rect);
    }
    ~Candidates() { --m_context->scratchDepth; }
    Candidates(const Candidates&) = delete;
    Candidates& operator=(const Candidates&) = delete;

    void Query(const CAgent* agent, unsigned link, const AgentCellRect& rect) {
        m_context->world[agent->GetWorld()].map.Query(m_set, link, rect);
    }
    const AgentBitSet& Ids() const { return *m_set; }

private:
    AgentContext* m_context;
    AgentBitSet* m_set;
};
}  // namespace

template <typename F>
static void ForEachId(const AgentBitSet& set, F&& f) {
    for (unsigned word = 0; word < set.Count(); ++word)
        for (uint32_t bits = set[word]; bits; bits &= bits - 1)
            if (!f(word * 32 + (uint32_t)__builtin_ctz(bits)))
                return;
}

bool AgentCanStep(const CAgent* agent, const PathPosition& P, const PathPosition& D) {
    Vec2 step = Unit({D.position.x - P.position.x, D.position.y - P.position.y});
    Candidates ids(agent, 0, agent->m_cellRect[1]);
    bool blocked = false;
    ForEachId(ids.Ids(), [&](uint32_t id) {
        if (id == agent->m_agent)
            return true;
        const CAgent* other = IAgentFindRecord(agent->GetWorld(), id);
        if (!other || (other->m_flags & AGENT_FLAG_INVISIBLE) || !AgentPointIsValid(other->m_point.position))
            return true;
        PathPosition Po = other->GetCurrentPoint(agent->Now());
        Vec2 d = {Po.position.x - P.position.x, Po.position.y - P.position.y};
        if (Dot(step, Unit(d)) > CONE_COS && MathMagnitudeSq(d) <= AgentCombinedRadiusSq(agent, other)) {
            blocked = true;
            return false;
        }
        return true;
    });
    if (blocked)
        return false;
    float speed = agent->moveSpeed * agent->maxSpeed;
    Vec2 centre;
    float radius;
    float seconds = AgentQueryObstacle(P, {step.x * speed, step.y * speed}, agent->m_boundingRadius,
                                       agent->m_cellRect[0], &centre, &radius);
    return seconds >= STEP_MIN_SECONDS;
}

PathPosition AgentDetourPoint(const CAgent* agent, const PathPosition& P, const Vec2& C, float R2) {
    const PathPosition& T = agent->m_targetPoint;
    if (!AgentPointIsValid(T.position) || SameXY(T.position, P.position))
        return AGENT_INVALID_POSITION;
    float combined = sqrtf(R2);
    if (MathDistanceSq2(T.position, C) < R2)
        return AGENT_INVALID_POSITION;
    Vec2 n = Unit({T.position.y - P.position.y, P.position.x - T.position.x});
    float s = Dot(n, {C.x - P.position.x, C.y - P.position.y});
    if (!(combined + 1.0f >= fabsf(s))) {
        // What the agent touches lies further off its line than it can reach: no side to step to.
        LogWrite(LOG_TYPE_ERROR, "Agent %u detour: contact %g off its line beyond radius %g", agent->m_agent,
                 (double)s, (double)combined);
        return AGENT_INVALID_POSITION;
    }
    float offset = combined + DETOUR_MARGIN - fabsf(s);
    const Vec2& v = agent->m_velocity;
    Vec2 side = s >= 0 ? Unit({-v.y, v.x}) : Unit({v.y, -v.x});
    PathPosition D = {{P.position.x + offset * side.x, P.position.y + offset * side.y}, P.plane, nullptr};
    const AgentRect& dims = IAgentGetContext()->worldDims;
    if (D.position.x < dims.x0 || D.position.y < dims.y0 || D.position.x > dims.x1 || D.position.y > dims.y1)
        return AGENT_INVALID_POSITION;
    if (!AgentCheckPosition(D) || !AgentCanStep(agent, P, D))
        return AGENT_INVALID_POSITION;
    PathPosition points[MOVE_POINTS];
    unsigned count = AgentQueryMove(P, {D.position.x - P.position.x, D.position.y - P.position.y}, MOVE_POINTS, points);
    for (unsigned i = 0; i < count; ++i)
        if (points[i].plane != P.plane)
            return AGENT_INVALID_POSITION;
    return D;
}

bool AgentObstacleCheck(CAgent* agent, uint32_t t, const PathPosition& P) {
    if ((!agent->m_velocity.x && !agent->m_velocity.y) || !Solid(agent)) {
        agent->m_timeObstacleEvent = 0;
        return false;
    }
    bool changed = false;
    for (;;) {
        Vec2 C;
        float rc;
        float seconds = AgentQueryObstacle(P, agent->m_velocity, agent->m_boundingRadius, agent->m_cellRect[0], &C, &rc);
        if (!(seconds >= 0) || (isfinite(seconds) && SameXY(agent->m_point.position, C))) {
            // An answer the map should never give: the safe reading is a contact now.
            LogWrite(LOG_TYPE_ERROR, "Agent %u obstacle query gave %g s at (%g, %g): contact now", agent->m_agent,
                     (double)seconds, (double)C.x, (double)C.y);
            StopAt(agent, P, AGENT_NOTIFY_MOVE_STOPPED, nullptr);
            agent->m_timeObstacleEvent = 0;
            return true;
        }
        uint32_t ms = seconds > OBSTACLE_MAX_SECONDS ? AGENT_TIME_NEVER : (uint32_t)lroundf(seconds * 1000);
        if (ms) {
            uint32_t time = t + ms;
            agent->m_timeObstacleEvent = ms == AGENT_TIME_NEVER ? 0 : (time ? time : 1);
            return changed;
        }
        changed = true;
        if (!isfinite(C.x) || !isfinite(C.y)) {
            // Contact now with no obstacle to step around: the agent stops.
            StopAt(agent, P, AGENT_NOTIFY_MOVE_STOPPED, nullptr);
            agent->m_timeObstacleEvent = 0;
            return true;
        }
        float combined = agent->m_boundingRadius + rc;
        if (!(agent->m_flags & AGENT_FLAG_DETOUR_AT_TARGET) &&
            MathDistanceSq2(agent->m_targetPoint.position, C) < combined * combined) {
            StopAt(agent, P, AGENT_NOTIFY_MOVE_STOPPED, nullptr);
            if (!agent->m_velocity.x && !agent->m_velocity.y) {
                agent->m_timeObstacleEvent = 0;
                return true;
            }
            continue;
        }
        if (agent->m_detourCount >= MAX_DETOURS) {
            // Out of detours the agent stops rather than walk on into the obstacle.
            StopAt(agent, P, AGENT_NOTIFY_MOVE_STOPPED, nullptr);
            agent->m_timeObstacleEvent = 0;
            return true;
        }
        ++agent->m_detourCount;
        PathPosition D = AgentDetourPoint(agent, P, C, combined * combined);
        if (!AgentPointIsValid(D.position)) {
            // No way round (or the target lies within, for an agent that detours at its
            // target): it goes on, no longer watching this obstacle.
            agent->m_timeObstacleEvent = 0;
            return true;
        }
        agent->SetSegment(D, true, false);
        AgentCellCheck(agent, t, P);
    }
}

bool AgentContactCheck(CAgent* agent, uint32_t t, const PathPosition& P, bool recalcAll, bool forced) {
    uint32_t earliest = AGENT_TIME_NEVER;
    if (agent->m_timeRadiusEvent && !recalcAll && (int)(agent->m_timeRadiusEvent - t) > 0)
        earliest = agent->m_timeRadiusEvent - t;
    bool changed = false;
    Candidates ids(agent, 0, agent->m_cellRect[1]);
    for (bool again = true; again;) {
        again = false;
        if (!agent->IsInWorld() || !AgentPointIsValid(P.position))
            break;
        ids.Query(agent, 0, agent->m_cellRect[1]);
        ForEachId(ids.Ids(), [&](uint32_t id) {
            if (id == agent->m_agent)
                return true;
            CAgent* other = IAgentFindRecord(agent->GetWorld(), id);
            if (!other || (other->m_flags & AGENT_FLAG_INVISIBLE) || !AgentPointIsValid(other->m_point.position))
                return true;
            PathPosition Po = other->GetCurrentPoint(t);
            Vec2 d = {Po.position.x - P.position.x, Po.position.y - P.position.y};
            Vec2 w = {other->m_velocity.x - agent->m_velocity.x, other->m_velocity.y - agent->m_velocity.y};
            bool moving = agent->m_velocity.x || agent->m_velocity.y;
            if (!(Dot(w, d) <= 0 || forced) || !moving || !Solid(agent) || !Solid(other) ||
                SameXY(Po.position, P.position))
                return true;
            if (Dot(Unit(agent->m_velocity), Unit(d)) <= CONE_COS)
                return true;
            float R2 = AgentCombinedRadiusSq(agent, other);
            float d2 = MathMagnitudeSq(d);
            if (R2 < d2) {
                float tau = AgentTimeToContact(d2, MathMagnitudeSq(w), Dot(w, d), R2);
                if (isfinite(tau)) {
                    uint32_t ms = ContactMs(tau);
                    if (ms < earliest)
                        earliest = ms;
                }
                return true;
            }
            if (agent->targetAgent == id) {
                StopAt(agent, P, AGENT_NOTIFY_MOVE_ARRIVED, other);
            } else {
                bool detoured = false;
                if (!SameXY(agent->m_targetPoint.position, P.position) && agent->m_detourCount++ < MAX_DETOURS) {
                    PathPosition D = AgentDetourPoint(agent, P, Po.position, R2);
                    if (AgentPointIsValid(D.position)) {
                        agent->SetSegment(D, true, false);
                        AgentObstacleCheck(agent, t, P);
                        AgentCellCheck(agent, t, P);
                        detoured = true;
                    }
                }
                if (!detoured)
                    StopAt(agent, P, AGENT_NOTIFY_MOVE_STOPPED, nullptr);
            }
            changed = again = true;
            return false;
        });
    }
    agent->m_timeRadiusEvent = earliest == AGENT_TIME_NEVER ? 0 : (t + earliest ? t + earliest : 1);
    return changed;
}

bool AgentOthersContactCheck(CAgent* agent, uint32_t t, const PathPosition& P, bool, bool forced) {
    if ((agent->m_flags & AGENT_FLAG_INVISIBLE) && !forced)
        return false;
    if (!AgentPointIsValid(P.position) || agent->m_cellRect[0].IsEmpty())
        return false;
    Candidates ids(agent, 1, agent->m_cellRect[0]);
    ForEachId(ids.Ids(), [&](uint32_t id) {
        if (id == agent->m_agent)
            return true;
        CAgent* other = IAgentFindRecord(agent->GetWorld(), id);
        if (!other || other->IsDestroying() || !other->IsMoving() || !Solid(agent) || !Solid(other))
            return true;
        PathPosition Po = other->GetCurrentPoint(t);
        if (SameXY(Po.position, P.position))
            return true;
        Vec2 d = {P.position.x - Po.position.x, P.position.y - Po.position.y};
        Vec2 w = {agent->m_velocity.x - other->m_velocity.x, agent->m_velocity.y - other->m_velocity.y};
        if (!(Dot(d, w) <= 0 || forced))
            return true;
        float R2 = AgentCombinedRadiusSq(other, agent);
        float d2 = MathMagnitudeSq(d);
        float tau = R2 < d2 ? AgentTimeToContact(d2, MathMagnitudeSq(w), Dot(w, d), R2) : 0;
        if (!isfinite(tau))
            return true;
        uint32_t time = t + ContactMs(tau);
        time = time ? time : 1;
        if (!other->m_timeRadiusEvent || (int)(time - other->m_timeRadiusEvent) < 0) {
            other->m_timeRadiusEvent = time;
            other->ScheduleTimer(t);
        }
        return true;
    });
    return false;
}
