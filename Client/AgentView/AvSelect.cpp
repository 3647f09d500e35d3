#include "Client/AgentView/AvSelect.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/avmap.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Map/Overlay/MapOverlay.h"

#include <math.h>

constexpr uint32_t SELECT_TEXTURE_FLAGS = GR_TEXTURE_ONE_LEVEL;
// Squared distances: the nearest pick's reach (200), the facing pick's (1250), and how near a
// manual target holds the steered pick back in mode 1 (2168).
constexpr float SELECT_NEAREST_RANGE_SQ = 40000;
constexpr float SELECT_FACING_RANGE_SQ = 1562500;
constexpr float SELECT_MANUAL_HOLD_SQ = 4700224;
constexpr float SELECT_NEAR_WEIGHT = 168;
constexpr float SELECT_FAR_WEIGHT = 12499.997f;
constexpr float SELECT_CONE_RANGE = 200;
constexpr float SELECT_CONE_COS = 0.93969f;  // cos 20 degrees
constexpr float SELECT_CONE_SPAN = 0.06031f;
constexpr float SELECT_STEER_MIN_SQ = 0.04f;
constexpr float SELECT_STEER_FACING = 0.25f;
constexpr float SELECT_AUTO_TIMER = 0.5f;
constexpr int SELECT_EVALUATION_FRAMES = 2;

namespace {

struct SelectState {
    uint32_t manual = 0;
    uint32_t automatic = 0;
    uint32_t remembered = 0;
    uint32_t hover = 0;
    uint32_t savedManual = 0;
    uint32_t savedHover = 0;
    Vec2 steer = {0, 0};
    bool steerValid = false;
    float autoTimer = 0;
    float bias = 0;
    float accumulated = 0;
    int countdown = 0;
    bool facingPick = false;
    bool nearestPick = false;
    uint32_t mode = AV_AUTO_TARGET_MODE_CAMERA;
    bool dynamic = false;
    uint32_t filter = 0xFFFFFFFF;
    bool suspended = false;
};

struct Cursor {
    AvGhost* ghost = nullptr;
    bool placed = false;
    Vec2 point = {0, 0};
    uint32_t plane = 0;
};

SelectState s_select;
Cursor s_cursor;
HGrTexture s_texSelect;
HGrTexture s_texSelectDashed;
// Reused id lists of the picks: a steady frame allocates nothing.
TArray<uint32_t> s_candidates{64};

HGrTexture LoadTexture(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return GrTextureCreateFromFile(path, SELECT_TEXTURE_FLAGS);
}

void CloseTexture(HGrTexture* texture) {
    if (*texture)
        HandleClose(*texture);
    *texture = nullptr;
}

// A character that is not selected back after its view changed or the interface returned.
bool NeverReselected(uint32_t agent) {
    return ManagerFindChar(agent) && (CharCliAgentGetRecord(agent).words[4] & CHAR_CLASS_FLAG_NO_MATCH);
}

bool MaySelectBack(uint32_t agent) {
    return agent && AvMapGetKind() != AV_MAP_OUTPOST && ManagerFindAgent(agent) && !NeverReselected(agent);
}

// The automatic target's second mark: not while no manual target differs from it, nor, in the
// camera mode, beside a manual target of allegiance 3.
uint32_t Secondary(uint32_t manual, uint32_t automatic) {
    if (!manual || manual == automatic)
        return 0;
    if (CAgentView* view = ManagerFindChar(manual))
        if (static_cast<CCharView*>(view)->m_allegiance == 3 && s_select.mode != AV_AUTO_TARGET_MODE_STEER)
            return 0;
    return automatic;
}

void MarkSelected(uint32_t agent, bool on) {
    if (!agent)
        return;
    CAgentView* view = ManagerFindAgent(agent);
    ASSERT_MSG(view || !on, "ptr");
    if (view)
        view->SetSelected(on);
}

void MarkSecondary(uint32_t agent, bool on) {
    if (!agent)
        return;
    if (CAgentView* view = ManagerFindAgent(agent))
        view->SetSecondary(on);
}

void ClearHover() {
    if (CAgentView* view = ManagerFindAgent(s_select.hover))
        view->SetHover(false);
    s_select.hover = 0;
}

Vec3 ViewPosition(uint32_t agent) {
    CAgentView* view = ManagerFindAgent(agent);
    return view ? view->m_position : Vec3{0, 0, 0};
}

void Enumerate(uint32_t mask) {
    s_candidates.SetCount(0);
    AvManagerEnumAgents(mask, &s_candidates);
}

// Scores the agents of the facing filter by nearness and by how well they lie in the
// direction; the current automatic target keeps its bias over a challenger.
void ScoreFacing(const Vec2& direction, uint32_t* bestAgent, float* bestScore, float* bestFacing) {
    float bias = AvSelectBiasFactor();
    Vec3 origin = AvManagerGetViewPoint();
    Enumerate((s_select.filter & SELECT_FACING_FILTER_BITS) | SELECT_FACING_FILTER);
    for (unsigned i = 0; i < s_candidates.Count(); ++i) {
        uint32_t agent = s_candidates[i];
        Vec3 p = ViewPosition(agent);
        float dx = p.x - origin.x, dy = p.y - origin.y;
        float d = dx * dx + dy * dy;
        if (d > SELECT_FACING_RANGE_SQ)
            continue;
        MathFastSqrt(&d);
        // An agent right at the view point lies in no direction.
        Vec2 u = d > 0 ? Vec2{dx / d, dy / d} : Vec2{0, 0};
        float n = fmaxf(0, (SELECT_NEAR_WEIGHT - d) / SELECT_NEAR_WEIGHT);
        float f = fmaxf(0, (SELECT_FAR_WEIGHT - d) / SELECT_FAR_WEIGHT);
        float c = u.x * direction.x + u.y * direction.y;
        float a = 0;
        if (c > 0.5f) {
            float t = (c - 0.5f) * 2;
            a = t * t * t;
        }
        float s = (0.2f * (1 - (1 - n) * (1 - n)) + n + (f - n) * a) / 1.2f;
        float held = *bestScore;
        if (agent == s_select.automatic)
            held /= bias;
        else if (*bestAgent == s_select.automatic)
            held *= bias;
        if (held < s) {
            *bestAgent = agent;
            *bestScore = s;
            *bestFacing = a;
        }
    }
    ASSERT_MSG((!*bestAgent && !*bestScore) || (*bestAgent && *bestScore),
               "(!*bestAgent && !*bestScore) || (*bestAgent && *bestScore)");
}

// Scores the listed agents by nearness and by a cone of 20 degrees around the steering.
void ScoreCone(uint32_t* bestAgent, float* bestScore, float* bestFacing) {
    Vec3 origin = AvManagerGetViewPoint();
    const Vec2 steer = s_select.steer;
    for (unsigned i = 0; i < s_candidates.Count(); ++i) {
        uint32_t agent = s_candidates[i];
        Vec3 p = ViewPosition(agent);
        float dx = p.x - origin.x, dy = p.y - origin.y, dz = p.z - origin.z;
        float r = dx * dx + dy * dy + dz * dz;
        if (r > SELECT_NEAREST_RANGE_SQ)
            continue;
        MathFastSqrt(&r);
        float a = fmaxf(0, (SELECT_CONE_RANGE - r) / SELECT_CONE_RANGE);
        float b = fmaxf(0, (SELECT_NEAR_WEIGHT - r) / SELECT_NEAR_WEIGHT);
        float h = dx * dx + dy * dy;
        float dot = 0;
        if (h > 0) {
            MathFastRecipSqrt(&h);
            dot = (dx * h) * steer.x + (dy * h) * steer.y;
        }
        float c = fmaxf(0, (dot - SELECT_CONE_COS) / SELECT_CONE_SPAN);
        float q = 1 - c;
        float k = 1 - q * q * q * q * q;
        float score = a * a + (1 - (1 - b) * (1 - b) - a * a) * k;
        if (score > *bestScore) {
            *bestAgent = agent;
            *bestScore = score;
            *bestFacing = k;
        }
    }
}

uint32_t PickNearest() {
    Vec3 origin = AvManagerGetViewPoint();
    Enumerate((s_select.filter & SELECT_NEAREST_FILTER_BITS) | SELECT_NEAREST_FILTER);
    uint32_t best = 0;
    float bestSq = SELECT_NEAREST_RANGE_SQ;
    for (unsigned i = 0; i < s_candidates.Count(); ++i) {
        Vec3 p = ViewPosition(s_candidates[i]);
        float dx = p.x - origin.x, dy = p.y - origin.y, dz = p.z - origin.z;
        float d = dx * dx + dy * dy + dz * dz;
        // Strictly nearer: the first of equals in enumeration order stays.
        if (d < bestSq || (!best && d == bestSq)) {
            best = s_candidates[i];
            bestSq = d;
        }
    }
    return best;
}

void UpdateMode1(float elapsed) {
    uint32_t best = 0;
    float score = 0, facing = 0;
    if (AvManagerIsDrawEnabled()) {
        bool held = false;
        if (!s_select.dynamic && s_select.manual) {
            if (CAgentView* view = ManagerFindAgent(s_select.manual)) {
                Vec3 origin = AvManagerGetViewPoint();
                float dx = view->m_position.x - origin.x, dy = view->m_position.y - origin.y;
                held = dx * dx + dy * dy < SELECT_MANUAL_HOLD_SQ;
            }
        }
        if (!held) {
            if (s_select.facingPick && MathMagnitudeSq(s_select.steer) >= SELECT_STEER_MIN_SQ)
                ScoreFacing(s_select.steer, &best, &score, &facing);
            if (s_select.nearestPick) {
                Enumerate((s_select.filter & SELECT_NEAREST_FILTER_BITS) | SELECT_NEAREST_FILTER);
                ScoreCone(&best, &score, &facing);
                Enumerate((s_select.filter & SELECT_CONE_FILTER_BITS) | SELECT_NEAREST_FILTER);
                ScoreCone(&best, &score, &facing);
            }
        }
    }
    if (FeatureIsEnabled(FEATURE_GAMEPAD_AUTO_TARGET_SWITCHING) && s_select.manual && best &&
        best != s_select.manual && s_select.steerValid && facing >= SELECT_STEER_FACING) {
        // The steered pick becomes the manual target.
        s_select.bias = SELECT_SWITCH_BIAS;
        AvSelectSetTargets(best, 0);
    } else if (best != s_select.automatic) {
        s_select.bias = SELECT_SWITCH_BIAS;
        AvSelectSetTargets(s_select.manual, best);
    }
    if (s_select.steerValid)
        s_select.autoTimer = s_select.automatic && facing >= SELECT_STEER_FACING ? SELECT_AUTO_TIMER : 0;
    else
        s_select.autoTimer -= elapsed;
}

void UpdateAutoTarget(float elapsed) {
    if (s_select.mode == AV_AUTO_TARGET_MODE_STEER) {
        UpdateMode1(elapsed);
        return;
    }
    uint32_t candidate = 0;
    if (AvManagerIsDrawEnabled()) {
        if (s_select.facingPick) {
            float score = 0, facing = 0;
            ScoreFacing(AvManagerGetCameraLook(), &candidate, &score, &facing);
        }
        if (!candidate && s_select.nearestPick)
            candidate = PickNearest();
    }
    if (candidate != s_select.automatic) {
        s_select.bias = SELECT_SWITCH_BIAS;
        AvSelectSetTargets(s_select.manual, candidate);
    }
}

void OnCursorEnd(AvGhost* ghost) {
    ASSERT_MSG(ghost == s_cursor.ghost, "ghost == s_targetCursor");
    s_cursor = Cursor();
}

}  // namespace

float AvSelectBiasFactor() {
    return s_select.bias <= 0 ? 1 : 1 + 0.1f * (s_select.bias / SELECT_SWITCH_BIAS);
}

void AvSelectInit() {
    s_select.bias = 0;
    s_select.automatic = s_select.manual = s_select.remembered = s_select.hover = 0;
    s_select.savedManual = s_select.savedHover = 0;
    s_select.facingPick = s_select.nearestPick = false;
    s_select.countdown = 0;
    s_select.accumulated = 0;
    s_select.autoTimer = 0;
    s_select.steerValid = false;
    s_select.suspended = false;
    s_cursor = Cursor();
    CloseTexture(&s_texSelect);
    CloseTexture(&s_texSelectDashed);
    s_texSelect = LoadTexture(SELECT_TEXTURE_FILE);
    s_texSelectDashed = LoadTexture(SELECT_TEXTURE_DASHED_FILE);
}

void AvSelectShutdown() {
    CloseTexture(&s_texSelect);
    CloseTexture(&s_texSelectDashed);
    // The ghosts are shut down on their own: the cursor is only forgotten.
    s_cursor = Cursor();
    s_select.manual = s_select.automatic = s_select.hover = s_select.remembered = 0;
    s_select.savedManual = s_select.savedHover = 0;
    s_select.suspended = false;
}

void AvSelectFrame(float dt) {
    s_select.bias = dt < s_select.bias ? s_select.bias - dt : 0;
    s_select.accumulated += dt;
    if (s_select.countdown && --s_select.countdown)
        return;
    UpdateAutoTarget(s_select.accumulated);
    s_select.accumulated = 0;
    s_select.countdown = SELECT_EVALUATION_FRAMES;
    s_select.steerValid = false;
}

void AvSelectSetTargets(uint32_t manual, uint32_t automatic) {
    ASSERT_MSG(!(manual && !ManagerFindAgent(manual)), "!(manualAgentId && !ManagerFindAgent(manualAgentId))");
    ASSERT_MSG(!(automatic && !ManagerFindAgent(automatic)), "!(autoAgentId && !ManagerFindAgent(autoAgentId))");
    if (manual)
        s_select.remembered = 0;
    if (!AvManagerIsDrawEnabled())
        return;
    if (manual == s_select.manual && automatic == s_select.automatic)
        return;
    uint32_t oldShown = s_select.manual ? s_select.manual : s_select.automatic;
    uint32_t newShown = manual ? manual : automatic;
    if (oldShown != newShown) {
        MarkSelected(oldShown, false);
        MarkSelected(newShown, true);
    }
    uint32_t oldSecondary = Secondary(s_select.manual, s_select.automatic);
    uint32_t newSecondary = Secondary(manual, automatic);
    if (oldSecondary != newSecondary) {
        s_select.autoTimer = 0;
        MarkSecondary(oldSecondary, false);
        MarkSecondary(newSecondary, true);
        CharCliReportTarget(newShown, newSecondary);
    } else if (oldShown != newShown) {
        CharCliReportTarget(newShown, newSecondary);
    }
    AvSelectedMsg msg = {newShown,  oldShown != newShown, automatic, automatic != s_select.automatic,
                         manual,    manual != s_select.manual};
    s_select.manual = manual;
    s_select.automatic = automatic;
    FrameBroadcastMessage(UI_MSG_AGENT_SELECTED, (uintptr_t)&msg, 0);
}

void AvSelectAgent(uint32_t agent) {
    if (agent && !ManagerFindAgent(agent)) {
        LogWrite(LOG_TYPE_ERROR, "Selection of agent %u ignored: it has no view", agent);
        return;
    }
    AvSelectSetTargets(agent, s_select.automatic);
}

void AvSelectSetHoverAgent(uint32_t agent) {
    if (agent && !ManagerFindAgent(agent)) {
        LogWrite(LOG_TYPE_ERROR, "Hover on agent %u ignored: it has no view", agent);
        return;
    }
    if (!AvManagerIsDrawEnabled() || agent == s_select.hover)
        return;
    ClearHover();
    if (CAgentView* view = ManagerFindAgent(agent))
        view->SetHover(true);
    s_select.hover = agent;
}

uint32_t AvSelectGetTarget() {
    return s_select.manual ? s_select.manual : s_select.automatic;
}

uint32_t AvSelectGetAutoTarget() {
    return s_select.automatic;
}

uint32_t AvSelectGetManualTarget() {
    return s_select.manual;
}

uint32_t AvSelectGetHoverAgent() {
    return s_select.hover;
}

bool AvSelectIsAutoTargetActive() {
    return s_select.autoTimer > 0;
}

void AvSelectSetFilterFlags(uint32_t value, uint32_t mask) {
    s_select.filter = (s_select.filter & ~mask) | value;
}

void AvSelectSetFacingPick(uint32_t on) {
    if ((on != 0) == s_select.facingPick)
        return;
    s_select.facingPick = on != 0;
    UpdateAutoTarget(0);
}

void AvSelectSetNearestPick(uint32_t on) {
    if ((on != 0) == s_select.nearestPick)
        return;
    s_select.nearestPick = on != 0;
    UpdateAutoTarget(0);
}

void AvSelectSetSteerDirection(const Vec2& direction) {
    float lengthSq = MathMagnitudeSq(direction);
    // A stick barely off centre steers nothing, but the last direction still scores.
    if (!(lengthSq >= SELECT_STEER_MIN_SQ)) {
        s_select.steerValid = false;
        return;
    }
    MathFastRecipSqrt(&lengthSq);
    s_select.steer = {direction.x * lengthSq, direction.y * lengthSq};
    s_select.steerValid = true;
}

Vec2 AvSelectGetSteerDirection() {
    return s_select.steer;
}

void AvSelectSetAutoTargetMode(uint32_t mode) {
    ASSERT_MSG(mode < AV_AUTO_TARGET_MODES, "mode >= (EAvAutoTargetMode)0 && mode < AV_AUTO_TARGET_MODES");
    s_select.mode = mode;
}

void AvSelectSetDynamicTargeting(bool on) {
    s_select.dynamic = on;
}

bool AvSelectIsFacingPickOn() {
    return s_select.facingPick;
}

bool AvSelectIsNearestPickOn() {
    return s_select.nearestPick;
}

uint32_t AvSelectGetAutoTargetMode() {
    return s_select.mode;
}

void AvSelectSuspend(bool suspend) {
    if (suspend) {
        s_select.savedManual = s_select.manual;
        s_select.savedHover = s_select.hover;
        AvSelectSetTargets(0, 0);
        if (AvManagerIsDrawEnabled())
            ClearHover();
        s_select.suspended = true;
        return;
    }
    s_select.suspended = false;
    if (MaySelectBack(s_select.savedManual))
        AvSelectSetTargets(s_select.savedManual, 0);
    if (MaySelectBack(s_select.savedHover))
        AvSelectSetHoverAgent(s_select.savedHover);
    s_select.savedManual = s_select.savedHover = 0;
}

bool AvSelectIsSuspended() {
    return s_select.suspended;
}

void AvSelectOnAgentRemoved(uint32_t agent, bool remember) {
    if (!agent)
        return;
    bool wasManual = agent == s_select.manual;
    if (wasManual || agent == s_select.automatic)
        AvSelectSetTargets(wasManual ? 0 : s_select.manual, agent == s_select.automatic ? 0 : s_select.automatic);
    if (wasManual && remember)
        s_select.remembered = agent;
    if (agent == s_select.hover && AvManagerIsDrawEnabled())
        ClearHover();
    // What the suspension put aside must not name a view that is gone.
    if (agent == s_select.savedHover)
        s_select.savedHover = 0;
}

void AvSelectOnAgentRestored(uint32_t agent) {
    ASSERT_MSG(agent, "agentId");
    if (agent == s_select.remembered && MaySelectBack(agent))
        AvSelectSetTargets(agent, s_select.automatic);
}

void AvSelectRefreshAgent(uint32_t agent) {
    if (!agent)
        return;
    if (agent == s_select.automatic) {
        AvSelectSetTargets(s_select.manual, 0);
        AvSelectSetTargets(s_select.manual, agent);
    }
    if (agent == s_select.manual) {
        AvSelectSetTargets(0, s_select.automatic);
        AvSelectSetTargets(agent, s_select.automatic);
    }
    if (agent == s_select.hover && AvManagerIsDrawEnabled()) {
        ClearHover();
        AvSelectSetHoverAgent(agent);
    }
}

void AvSelectPlaceTargetCursor(const Vec2& point, uint32_t plane) {
    if (s_cursor.ghost)
        AvGhostDestroy(s_cursor.ghost);
    s_cursor = Cursor();
    if (!AvManagerIsDrawEnabled())
        return;
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, SELECT_CURSOR_FILE);
    s_cursor.placed = true;
    s_cursor.point = point;
    s_cursor.plane = plane;
    // One play of the first sequence. The model is game data: without it the point is still
    // kept for the walking control, only nothing is drawn.
    s_cursor.ghost = AvGhostCreateFromFile(path, 0, 0, AvMapGroundPoint(point, plane), GHOST_FLAG_NO_PRELOAD);
    if (!s_cursor.ghost) {
        LogWrite(LOG_TYPE_ERROR, "Target cursor model %u could not be made", SELECT_CURSOR_FILE);
        return;
    }
    AvGhostSetEndCallback(s_cursor.ghost, OnCursorEnd);
}

bool AvSelectGetTargetCursor(Vec2* point, uint32_t* plane) {
    if (!s_cursor.placed)
        return false;
    *point = s_cursor.point;
    *plane = s_cursor.plane;
    return true;
}

AvGhost* AvSelectGetTargetCursorGhost() {
    return s_cursor.ghost;
}

constexpr float PI = 3.14159265f;

struct SelectArt {
    unsigned layers;
    bool dashed;
    uint32_t layerFlags[2];
    unsigned params;
    MapOverlayParam param[5];
};

static const SelectArt SELECT_ARTS[SELECT_ART] = {
    {1, true, {MAP_OVERLAY_LAYER_TURN | MAP_OVERLAY_LAYER_BLEND2, 0}, 1, {{0, MAP_OVERLAY_TURN_SPEED, PI / 4}}},
    {2,
     false,
     {MAP_OVERLAY_LAYER_SIZE | MAP_OVERLAY_LAYER_BLEND2, MAP_OVERLAY_LAYER_SIZE | MAP_OVERLAY_LAYER_BLEND2},
     5,
     {{0, MAP_OVERLAY_SIZE_DEPTH, 0.25f},
      {0, MAP_OVERLAY_SIZE_FREQUENCY, 1.0f / 3},
      {1, MAP_OVERLAY_SIZE_DEPTH, 0.25f},
      {1, MAP_OVERLAY_SIZE_FREQUENCY, 1.0f / 3},
      {1, MAP_OVERLAY_SIZE_PHASE, 1.5f}}},
    {1, false, {MAP_OVERLAY_LAYER_BLEND2, 0}, 0, {}},
};

HAvMark AvSelectCreateMark(float radius, uint32_t art, const Vec2& position, uint32_t plane, const Vec2& facing) {
    // The art comes from the views' own styles; a texture the archive cannot give is a data
    // fault that leaves the agent without a ring rather than stopping the game.
    if (art >= SELECT_ART) {
        LogWrite(LOG_TYPE_ERROR, "Selection ring art %u unknown: no ring drawn", art);
        return nullptr;
    }
    const SelectArt& a = SELECT_ARTS[art];
    HGrTexture texture = a.dashed ? s_texSelectDashed : s_texSelect;
    if (!texture) {
        LogWrite(LOG_TYPE_ERROR, "Selection ring texture %s missing: no ring drawn",
                 a.dashed ? "s_texSelectDashed" : "s_texSelect");
        return nullptr;
    }
    const HGrTexture textures[2] = {texture, texture};
    HAvMark mark = MapOverlayCreate(radius, a.layers, textures, a.layerFlags);
    if (a.params)
        MapOverlaySetParam(mark, a.params, a.param);
    AvSelectMarkUpdate(mark, position, plane, facing);
    return mark;
}

void AvSelectMarkUpdate(HAvMark mark, const Vec2& position, uint32_t plane, const Vec2& facing) {
    MapOverlayUpdate(mark, {position, plane, nullptr}, facing.x, facing.y);
}

void AvSelectMarkSetColor(HAvMark mark, uint32_t colour) {
    MapOverlaySetColor(mark, colour);
}

void AvSelectMarkClose(HAvMark mark) {
    MapOverlayClose(mark);
}
