#include "Client/AgentView/AvManager.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/AgentView/AvCharStatusBar.h"
#include "Client/AgentView/AvGadget.h"
#include "Client/AgentView/AvMannequin.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Services/Partition.h"

#include <math.h>
#include <stdint.h>

// Partition cells of 8 map tiles.
constexpr unsigned AV_PARTITION_TILES = 8;

static TArray<CAgentView*> s_viewArray;
static TList<CAgentView> s_charList{&CAgentView::m_drawLink};
static TList<CAgentView> s_otherList{&CAgentView::m_drawLink};
static TArray<CAgentView*> s_cursorArray;
static TArray<HModel> s_releaseArray;
static TArray<HGrModel> s_frameModels;
static TArray<CAgentView*> s_reusableAgentArray;
static Partition s_partition;
static int32_t s_pass;
// The pass number of the latest visibility pass (0 before the first).
static int32_t s_visPass;
// The first stamps of the views an area query found, given back after it.
static TArray<int32_t> s_reusableStamps;
static Vec3 s_viewPoint;
static uint32_t s_cameraAgent;
static uint32_t s_cameraMarker;
static uint32_t s_nameFilter, s_nearNameFilter;
static uint32_t s_managerFlags;
static int s_drawCounter;
static int s_numberStyle;
static unsigned s_refCountAlert;
static Vec3 s_eye, s_target;
static Vec3 s_look;
static Vec2 s_lookFlat;

// A view without bounds yet (no model) still stands in the cell of its position.
constexpr float AV_MIN_PARTITION_RADIUS = 0.5f;

static void Place(CAgentView* view) {
    float radius = view->Radius() > AV_MIN_PARTITION_RADIUS ? view->Radius() : AV_MIN_PARTITION_RADIUS;
    PartitionUpdateCircle(&s_partition, view, view->m_position.x, view->m_position.y, radius);
}

static void ApplyFilter(CAgentView* view, uint32_t flag, uint32_t mask) {
    float priority;
    view->SetFlag(flag, mask && view->Matches(mask, &priority));
}

void AvManagerInit() {
    static bool s_partitionInit;
    if (!s_partitionInit) {
        PartitionInit(&s_partition, &CAgentView::m_partitionEntry);
        s_partitionInit = true;
    }
    float rect[4];
    MapGetRect(rect);
    PartitionCreate(&s_partition, {rect[0], rect[1], rect[2], rect[3]}, AV_PARTITION_TILES);
    s_pass = 0;
    s_viewPoint = {0, 0, 0};
    s_cameraAgent = s_cameraMarker = 0;
    s_nameFilter = s_nearNameFilter = 0;
    s_refCountAlert = 0;
    s_managerFlags = 0;
    // The draw counter is the interface's switch, kept across maps: the interface may turn the
    // views off before the first map is loaded.
}

void AvManagerShutdown() {
    for (unsigned i = 0; i < s_viewArray.Count(); ++i)
        if (CAgentView* view = s_viewArray[i])
            AvManagerRemoveView(view);
    for (unsigned i = 0; i < s_releaseArray.Count(); ++i)
        HandleClose(s_releaseArray[i]);
    for (unsigned i = 0; i < s_frameModels.Count(); ++i)
        HandleClose(s_frameModels[i]);
    s_viewArray.Clear();
    s_cursorArray.Clear();
    s_releaseArray.Clear();
    s_frameModels.Clear();
    s_reusableAgentArray.Clear();
    s_reusableStamps.Clear();
    PartitionClear(&s_partition);
    AvManagerTargetClear();
    s_visPass = 0;
}

bool AvManagerAddView(CAgentView* view) {
    uint32_t agent = view->m_agentId;
    // Agent ids come from server messages; the agent model never gives out one this high.
    if (agent >= AV_MAX_AGENTS) {
        LogWrite(LOG_TYPE_ERROR, "Agent view for agent %u refused: ids stop below %u", agent, AV_MAX_AGENTS);
        return false;
    }
    // Views live within one map: between maps there is no partition to place them in.
    if (!s_partition.m_created) {
        LogWrite(LOG_TYPE_ERROR, "Agent view for agent %u refused: no map is loaded", agent);
        return false;
    }
    if (agent >= s_viewArray.Count()) {
        unsigned old = s_viewArray.Count();
        s_viewArray.SetCount(agent + 1);
        for (unsigned i = old; i <= agent; ++i)
            s_viewArray[i] = nullptr;
    }
    ASSERT_MSG(!s_viewArray[agent], "!ManagerFindAgent(agent)");
    s_viewArray[agent] = view;
    (view->m_kind == AV_KIND_CHAR ? s_charList : s_otherList).Link(view);
    Place(view);
    if (s_nameFilter)
        ApplyFilter(view, AV_FLAG_NAME_FILTER, s_nameFilter);
    if (s_nearNameFilter)
        ApplyFilter(view, AV_FLAG_NEAR_NAME_FILTER, s_nearNameFilter);
    return true;
}

void AvManagerRemoveView(CAgentView* view) {
    if (view->m_selectLink.IsLinked())
        AvManagerForgetTarget(view);
    if (view->m_flags & AV_FLAG_UNDER_CURSOR) {
        for (unsigned i = 0; i < s_cursorArray.Count(); ++i)
            if (s_cursorArray[i] == view) {
                s_cursorArray.DeleteUnordered(i);
                break;
            }
    }
    AvSelectOnAgentRemoved(view->m_agentId, view->m_kind == AV_KIND_CHAR);
    // A deferred call the flush lets run could remove this very view: it waits until it is gone.
    ActionHoldDeferredCalls();
    view->FlushPending();
    view->m_drawLink.Unlink();
    unsigned agent = view->m_agentId;
    ASSERT_MSG(agent < s_viewArray.Count(), "index < m_count");
    s_viewArray[agent] = nullptr;
    unsigned count = s_viewArray.Count();
    while (count && !s_viewArray[count - 1])
        --count;
    s_viewArray.SetCount(count);
    PartitionRemove(&s_partition, view);
    delete view;
    ActionReleaseDeferredCalls();
}

void AvManagerTick(float dt) {
    for (unsigned i = 0; i < s_releaseArray.Count(); ++i)
        HandleClose(s_releaseArray[i]);
    s_releaseArray.SetCount(0);
    CharDataAdvanceAll(dt);
    ActionHoldDeferredCalls();
    // An action left behind anywhere would hold back every deferred call: show everything.
    if (ActionIsStale()) {
        LogWrite(LOG_TYPE_ERROR, "Sequence queue congestion");
        if (CCharView* null = CharViewGetNull())
            null->FlushPending();
        // By id: a deferred call the flush runs may remove views.
        TArray<uint32_t> agents;
        for (CAgentView* view = s_charList.Head(); view; view = s_charList.Next(view))
            agents.Add(view->m_agentId);
        for (unsigned i = 0; i < agents.Count(); ++i)
            if (CAgentView* view = ManagerFindChar(agents[i]))
                view->FlushPending();
    }
    for (unsigned i = 0; i < s_viewArray.Count(); ++i) {
        CAgentView* view = s_viewArray[i];
        if (!view)
            continue;
        view->Update(dt);
        Place(view);
    }
    ActionReleaseDeferredCalls();
}

// The visibility grids' level whose bits are partition cells: 2 map tiles per bit at level 0,
// twice as many per level up.
constexpr unsigned AV_VIS_LEVEL = 2;
static_assert((MAP_VIS_TILES_PER_BIT_XY << AV_VIS_LEVEL) == AV_PARTITION_TILES, "a grid bit per cell");

static bool VisBit(const uint32_t* level, unsigned words, int x, int y) {
    if (x < 0 || y < 0 || x >= (MAP_CX >> AV_VIS_LEVEL) || y >= (MAP_CY >> AV_VIS_LEVEL))
        return false;
    return (level[(unsigned)y * words + (unsigned)x / 32] >> ((unsigned)x % 32) & 1) != 0;
}

// Each view in a cell near the eye that a visibility grid lets the eye see gets the pass
// number in that grid's stamp: 0 the ground seen, 1 water seen.
static void VisibilityPass() {
    s_visPass = ++s_pass;
    if (!s_partition.m_created)
        return;
    int blockX, blockY, originX, originY;
    IMapVisGetBlock(&blockX, &blockY, &originX, &originY);
    // Before the map's first visibility update there are no grids, and nothing is seen.
    if (originX == INT32_MIN)
        return;
    int gridX = originX / (int)AV_PARTITION_TILES, gridY = originY / (int)AV_PARTITION_TILES;
    const uint32_t* grids[MAP_VIS_TYPES];
    for (unsigned t = 0; t < MAP_VIS_TYPES; ++t)
        grids[t] = MapVisGetLevel(t, AV_VIS_LEVEL, nullptr);
    unsigned words = MapVisGetLevelWords(AV_VIS_LEVEL);
    Vec3 eye = s_eye;
    RectF area = {eye.x - AV_VISIBLE_RANGE, eye.y - AV_VISIBLE_RANGE, eye.x + AV_VISIBLE_RANGE,
                  eye.y + AV_VISIBLE_RANGE};
    RectI cells = PartitionGetCellRect(&s_partition, area);
    unsigned found = PartitionCollectCells(&s_partition, cells);
    unsigned columns = s_partition.m_dims.x;
    for (unsigned c = 0; c < found; ++c) {
        PartitionCell* cell = s_partition.m_results[c];
        unsigned index = (unsigned)(cell - s_partition.m_cells.Ptr());
        int x = (int)(index % columns) - gridX, y = (int)(index / columns) - gridY;
        for (unsigned t = 0; t < MAP_VIS_TYPES; ++t) {
            if (!VisBit(grids[t], words, x, y))
                continue;
            for (IPartition::Tag* tag = cell->m_tags.Head(); tag; tag = cell->m_tags.Next(tag))
                ((CAgentView*)tag->m_object)->m_partitionEntry.m_queryWords[t] = s_pass;
        }
    }
}

static void CollectList(TList<CAgentView>* list, float dt) {
    for (CAgentView* view = list->Head(); view; view = list->Next(view)) {
        const int32_t* stamps = view->m_partitionEntry.m_queryWords;
        bool culled = stamps[0] != s_pass && stamps[1] != s_pass;
        unsigned first = s_frameModels.Count();
        if (view->CollectModels(culled, dt, &s_frameModels)) {
            view->m_modelRange[0] = (uint16_t)(s_frameModels.Count() - first);
            view->m_modelRange[1] = (uint16_t)first;
        } else {
            view->m_modelRange[0] = view->m_modelRange[1] = 0;
        }
    }
}

void AvManagerCollectModels(float dt, TArray<HGrModel>* models) {
    for (unsigned i = 0; i < s_frameModels.Count(); ++i)
        HandleClose(s_frameModels[i]);
    s_frameModels.SetCount(0);
    CharViewAdvanceBobbing(dt);
    VisibilityPass();
    if (s_charList.Head()) {
        // A character's collection may render into a texture of its own (its composite): the
        // transforms and the window's target come back before the frustums are captured.
        unsigned first = s_frameModels.Count();
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        CollectList(&s_charList, dt);
        GrDeviceSetRenderTarget(nullptr, nullptr, true, nullptr);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrModelSetFrustums(s_frameModels.Count() - first, s_frameModels.Ptr() + first);
    }
    CollectList(&s_otherList, dt);
    AvMannequinCollect(dt, &s_frameModels);
    for (unsigned i = 0; i < s_frameModels.Count(); ++i)
        models->Add(HandleDuplicate(s_frameModels[i]));
}

void AvManagerEnumAgents(uint32_t mask, TArray<uint32_t>* agents) {
    for (unsigned i = 0; i < s_viewArray.Count(); ++i) {
        float priority;
        if (CAgentView* view = s_viewArray[i])
            if (view->Matches(mask, &priority))
                agents->Add(view->m_agentId);
    }
}

void AvManagerForEachView(void (*function)(CAgentView* view)) {
    for (unsigned i = 0; i < s_viewArray.Count(); ++i)
        if (CAgentView* view = s_viewArray[i])
            function(view);
}

void AvManagerFindAgents(const float rect[4], uint32_t mask, TArray<uint32_t>* agents) {
    ASSERT_MSG(!s_reusableAgentArray.Count(), "!s_reusableAgentArray.Count()");
    if (!s_partition.m_created)
        return;
    RectI cells = PartitionGetCellRect(&s_partition, {rect[0], rect[1], rect[2], rect[3]});
    unsigned found = PartitionCollectCells(&s_partition, cells);
    ++s_pass;
    for (unsigned c = 0; c < found; ++c) {
        PartitionCell* cell = s_partition.m_results[c];
        for (IPartition::Tag* tag = cell->m_tags.Head(); tag; tag = cell->m_tags.Next(tag)) {
            CAgentView* view = (CAgentView*)tag->m_object;
            if (view->m_partitionEntry.m_queryWords[0] == s_pass)
                continue;
            s_reusableStamps.Add(view->m_partitionEntry.m_queryWords[0]);
            view->m_partitionEntry.m_queryWords[0] = s_pass;
            s_reusableAgentArray.Add(view);
        }
    }
    for (unsigned i = 0; i < s_reusableAgentArray.Count(); ++i) {
        float priority;
        if (s_reusableAgentArray[i]->Matches(mask, &priority))
            agents->Add(s_reusableAgentArray[i]->m_agentId);
    }
    // The visibility stamps of the latest collection stay what picking reads.
    for (unsigned i = 0; i < s_reusableAgentArray.Count(); ++i)
        s_reusableAgentArray[i]->m_partitionEntry.m_queryWords[0] = s_reusableStamps[i];
    s_reusableAgentArray.SetCount(0);
    s_reusableStamps.SetCount(0);
}

void AvManagerRefreshFilters(CAgentView* view) {
    ApplyFilter(view, AV_FLAG_NAME_FILTER, s_nameFilter);
    ApplyFilter(view, AV_FLAG_NEAR_NAME_FILTER, s_nearNameFilter);
}

static void SetFilter(uint32_t* stored, uint32_t flag, uint32_t mask) {
    if (mask == *stored)
        return;
    for (unsigned i = 0; i < s_viewArray.Count(); ++i)
        if (CAgentView* view = s_viewArray[i])
            ApplyFilter(view, flag, mask);
    *stored = mask;
}

void AvManagerSetNameFilter(uint32_t mask) {
    SetFilter(&s_nameFilter, AV_FLAG_NAME_FILTER, mask);
}

void AvManagerSetNearNameFilter(uint32_t mask) {
    SetFilter(&s_nearNameFilter, AV_FLAG_NEAR_NAME_FILTER, mask);
}

CAgentView* ManagerFindAgent(uint32_t agent) {
    return agent < s_viewArray.Count() ? s_viewArray[agent] : nullptr;
}

static CAgentView* FindKind(uint32_t agent, uint32_t kind) {
    CAgentView* view = ManagerFindAgent(agent);
    return view && view->m_kind == kind ? view : nullptr;
}

CAgentView* ManagerFindChar(uint32_t agent) {
    return FindKind(agent, AV_KIND_CHAR);
}

CAgentView* ManagerFindGadget(uint32_t agent) {
    return FindKind(agent, AV_KIND_GADGET);
}

CAgentView* ManagerFindItem(uint32_t agent) {
    return FindKind(agent, AV_KIND_ITEM);
}

unsigned AvManagerGetViewSlots() {
    return s_viewArray.Count();
}

static Vec3 Normalised(Vec3 v) {
    float length = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 0};
}

void AvManagerSetCamera(const Vec3& eye, const Vec3& target) {
    s_eye = eye;
    s_target = target;
    s_look = Normalised({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    Vec3 flat = Normalised({s_look.x, s_look.y, 0});
    s_lookFlat = {flat.x, flat.y};
}

Vec3 AvGetCameraEye() {
    return s_eye;
}

Vec2 AvManagerGetCameraLook() {
    return s_lookFlat;
}

float AvCameraDistance(const Vec3& point) {
    float dx = point.x - s_eye.x, dy = point.y - s_eye.y, dz = point.z - s_eye.z;
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

static void SetCameraChar(uint32_t agent, bool on) {
    if (CAgentView* view = ManagerFindChar(agent))
        CharViewSetCameraAgent(static_cast<CCharView*>(view), on);
}

static void RefreshItemNearNames() {
    for (unsigned i = 0; i < s_viewArray.Count(); ++i)
        if (CAgentView* view = s_viewArray[i]; view && view->m_kind == AV_KIND_ITEM)
            static_cast<CItemView*>(view)->RefreshNearName();
}

void AvManagerSetCameraAgent(uint32_t agent) {
    uint32_t oldAgent = s_cameraAgent;
    SetCameraChar(oldAgent, false);
    SetCameraChar(agent, true);
    s_cameraAgent = agent;
    s_cameraMarker = 0;
    AvManagerSetFlags(AV_MANAGER_FLAG_SPECTATING, agent != CharCliPlayerGetAgent(MissionCliGetPlayerId()));
    RefreshItemNearNames();
    if (CAgentView* old = ManagerFindAgent(oldAgent))
        AvManagerRefreshFilters(old);
    if (CAgentView* view = ManagerFindAgent(agent))
        AvManagerRefreshFilters(view);
}

uint32_t AvManagerGetCameraAgent() {
    return ManagerFindAgent(s_cameraAgent) ? s_cameraAgent : 0;
}

void AvManagerSetCameraMarker(uint32_t marker, const Vec3& viewPoint) {
    uint32_t oldAgent = s_cameraAgent;
    SetCameraChar(oldAgent, false);
    s_managerFlags |= AV_MANAGER_FLAG_SPECTATING;
    s_cameraAgent = 0;
    s_cameraMarker = marker;
    s_viewPoint = viewPoint;
    RefreshItemNearNames();
    if (CAgentView* old = ManagerFindAgent(oldAgent))
        AvManagerRefreshFilters(old);
}

uint32_t AvManagerGetCameraMarker() {
    return s_cameraMarker;
}

Vec3 AvManagerGetViewPoint() {
    return s_viewPoint;
}

void AvManagerSetViewPoint(const Vec3& point) {
    s_viewPoint = point;
}

static void SetHiddenEverywhere(bool on) {
    for (unsigned i = 0; i < s_viewArray.Count(); ++i)
        if (CAgentView* view = s_viewArray[i])
            view->SetFlag(AV_FLAG_HIDDEN, on);
}

void AvManagerDisableDraw() {
    if (s_drawCounter != 0) {
        --s_drawCounter;
        return;
    }
    AvSelectSuspend(true);
    SetHiddenEverywhere(true);
    s_drawCounter = -1;
}

void AvManagerEnableDraw() {
    ASSERT_MSG(s_drawCounter < 0, "s_drawCounter < 0");
    if (++s_drawCounter != 0)
        return;
    SetHiddenEverywhere(false);
    AvSelectSuspend(false);
}

bool AvManagerIsDrawEnabled() {
    return s_drawCounter >= 0;
}

void AvManagerReleaseModelLater(HModel model) {
    s_releaseArray.Add(model);
}

void AvManagerSetNumberStyle(int style) {
    s_numberStyle = style;
}

int AvManagerGetNumberStyle() {
    return s_numberStyle;
}

uint32_t AvManagerTestFlags(uint32_t mask) {
    return mask & s_managerFlags;
}

void AvManagerSetFlags(uint32_t mask, bool on) {
    s_managerFlags = on ? s_managerFlags | mask : s_managerFlags & ~mask;
}

void AvRefCountAlertAdd() {
    ++s_refCountAlert;
}

void AvRefCountAlertRelease() {
    ASSERT_MSG(s_refCountAlert, "s_refCountAlert");
    --s_refCountAlert;
}

bool AvRefCountAlertIsSet() {
    return s_refCountAlert != 0;
}

// Cursor picking and keyboard targeting.

constexpr float AV_PICK_RANGE = 5000;
constexpr float AV_PICK_NEAR_DEFAULT = 500;
constexpr float AV_PICK_NEAR_FRACTION = 0.9f;
constexpr float AV_PICK_PRIORITY_PUSH = 200;
constexpr float AV_PICK_MODEL_MIN = 20;
constexpr float AV_PICK_KEEP_TOLERANCE = 0.125f;
constexpr float AV_PICK_ENTER_TOLERANCE = 0.025f;
constexpr float AV_TARGET_BEARING_WEIGHT = 3.1830988f;
constexpr float AV_TARGET_PRIORITY_PUSH = 750;
constexpr float AV_TARGET_MAX_SCORE = 4500;
constexpr float AV_TWO_PI = 6.2831853f;
constexpr float AV_PI = 3.14159265f;

namespace {
struct TargetCycle {
    CAgentView* current = nullptr;
    uint32_t mask = 0;
    float originX = 0, originY = 0;
    float heading = 0;
    TList<CAgentView> visited{&CAgentView::m_selectLink};
};
TargetCycle s_targetCycle;
}  // namespace

// Found visible by the latest visibility pass of the model collection.
static bool SeenLastPass(const CAgentView* view) {
    const int32_t* stamps = view->m_partitionEntry.m_queryWords;
    return s_visPass && (stamps[0] == s_visPass || stamps[1] == s_visPass);
}

// A ray straight down has no horizontal part for the nearness test: nothing is near it then.
static bool NearRaySafe(const CAgentView* view, const Vec3& origin, const Vec3& direction, float bound,
                        float tolerance) {
    if (direction.x == 0 && direction.y == 0)
        return false;
    return view->NearRay(origin, direction, bound, tolerance);
}

CAgentView* AvManagerPick(uint32_t mask, const Vec2& point) {
    Vec3 origin, end;
    GrTransformUnprojectPoint(&origin, point.x, point.y, 0);
    GrTransformUnprojectPoint(&end, point.x, point.y, 1);
    Vec3 direction = Normalised({end.x - origin.x, end.y - origin.y, end.z - origin.z});
    float bound = AV_PICK_RANGE;
    MapQueryTerrainIntersect(origin, direction, &bound);
    float nearLimit = AV_PICK_NEAR_DEFAULT;
    if (CAgentView* camera = ManagerFindAgent(s_cameraAgent)) {
        Vec3 p = camera->m_position;
        float dx = p.x - origin.x, dy = p.y - origin.y, dz = p.z - origin.z;
        nearLimit = AV_PICK_NEAR_FRACTION * sqrtf(dx * dx + dy * dy + dz * dz);
    }
    bool enabled = AvManagerIsDrawEnabled();
    // Those under the cursor last time need only the wider test to stay.
    for (unsigned i = 0; i < s_cursorArray.Count(); ++i) {
        CAgentView* view = s_cursorArray[i];
        float priority;
        bool keep = SeenLastPass(view) && view->Matches(mask, &priority) && enabled &&
                    NearRaySafe(view, origin, direction, bound, AV_PICK_KEEP_TOLERANCE);
        if (!keep)
            view->SetFlag(AV_FLAG_UNDER_CURSOR, false);
    }
    s_cursorArray.SetCount(0);
    CAgentView* best = nullptr;
    float bestDistance = bound;
    CAgentView* candidate = nullptr;
    float candidateDistance = bound;
    for (unsigned i = 0; i < s_viewArray.Count(); ++i) {
        CAgentView* view = s_viewArray[i];
        float priority;
        if (!view || !SeenLastPass(view) || !view->Matches(mask, &priority))
            continue;
        if (enabled) {
            if (view->m_flags & AV_FLAG_UNDER_CURSOR) {
                s_cursorArray.Add(view);
            } else if (NearRaySafe(view, origin, direction, bound, AV_PICK_ENTER_TOLERANCE)) {
                s_cursorArray.Add(view);
                view->SetFlag(AV_FLAG_UNDER_CURSOR, true);
            }
        }
        bool madeBest = false;
        float t = bestDistance;
        if (view->IntersectRay(origin, direction, &t)) {
            float d = fminf(priority * AV_PICK_PRIORITY_PUSH + t, bound);
            // What stands between the camera and its own agent is never the hit; a later view
            // wins a tie.
            if (d > nearLimit && d <= bestDistance) {
                best = view;
                bestDistance = d;
                madeBest = true;
            }
        }
        if (best || madeBest)
            continue;
        float hit = candidateDistance;
        bool any = false;
        for (unsigned m = 0; m < view->m_modelRange[0]; ++m) {
            unsigned index = view->m_modelRange[1] + m;
            ASSERT_MSG(index < s_frameModels.Count(), "index < m_count");
            if (view->IntersectModels(s_frameModels[index], origin, direction, &hit))
                any = true;
        }
        if (any) {
            float d = fminf(priority * AV_PICK_PRIORITY_PUSH + hit, bound);
            if (d > AV_PICK_MODEL_MIN && d <= candidateDistance) {
                candidate = view;
                candidateDistance = d;
            }
        }
    }
    return best ? best : candidate;
}

void AvManagerClearCursorList() {
    for (unsigned i = 0; i < s_cursorArray.Count(); ++i)
        s_cursorArray[i]->SetFlag(AV_FLAG_UNDER_CURSOR, false);
    s_cursorArray.SetCount(0);
}

unsigned AvManagerGetCursorCount() {
    return s_cursorArray.Count();
}

static void ResetCycle(uint32_t mask) {
    s_targetCycle.current = nullptr;
    s_targetCycle.mask = mask;
    s_targetCycle.visited.UnlinkAll();
}

void AvManagerTargetClear() {
    ResetCycle(0);
}

// False (nothing changed beyond a mask restart) while the camera's agent has no view.
static bool PrepareCycle(uint32_t mask) {
    if (mask != s_targetCycle.mask)
        ResetCycle(mask);
    CAgentView* camera = ManagerFindAgent(s_cameraAgent);
    if (!camera)
        return false;
    s_targetCycle.originX = camera->m_position.x;
    s_targetCycle.originY = camera->m_position.y;
    float heading = atan2f(camera->m_facing.y, camera->m_facing.x);
    s_targetCycle.heading = heading < 0 ? heading + AV_TWO_PI : heading;
    return true;
}

// Lower is better; false without a score (no match, or past the reach).
static bool TargetScore(CAgentView* view, float* score) {
    float priority;
    if (!view || !view->Matches(s_targetCycle.mask, &priority))
        return false;
    float dx = view->m_position.x - s_targetCycle.originX, dy = view->m_position.y - s_targetCycle.originY;
    float bearing = atan2f(dy, dx);
    if (bearing < 0)
        bearing += AV_TWO_PI;
    float a = s_targetCycle.heading - bearing;
    if (a < 0)
        a += AV_TWO_PI;
    if (a > AV_PI)
        a = AV_TWO_PI - a;
    *score = a * AV_TARGET_BEARING_WEIGHT + sqrtf(dx * dx + dy * dy) + priority * AV_TARGET_PRIORITY_PUSH;
    return *score <= AV_TARGET_MAX_SCORE;
}

static bool Scores(CAgentView* view) {
    float score;
    return TargetScore(view, &score);
}

// Walks the visited list from `from` (exclusive, or from the end given by `forward` when null)
// and answers the first view that scores; those passed that do not leave the list.
static CAgentView* WalkVisited(CAgentView* from, bool forward) {
    TList<CAgentView>& list = s_targetCycle.visited;
    CAgentView* view = from ? (forward ? list.Next(from) : list.Prev(from)) : (forward ? list.Head() : list.Tail());
    while (view) {
        CAgentView* next = forward ? list.Next(view) : list.Prev(view);
        if (Scores(view))
            return view;
        list.Unlink(view);
        view = next;
    }
    return nullptr;
}

CAgentView* AvManagerTargetNearest(uint32_t mask) {
    ResetCycle(mask);
    if (!PrepareCycle(mask))
        return nullptr;
    CAgentView* best = nullptr;
    float bestScore = 0;
    for (unsigned i = 0; i < s_viewArray.Count(); ++i) {
        float score;
        if (TargetScore(s_viewArray[i], &score) && (!best || score < bestScore)) {
            best = s_viewArray[i];
            bestScore = score;
        }
    }
    if (best)
        s_targetCycle.visited.Link(best);
    s_targetCycle.current = best;
    return best;
}

static CAgentView* TargetStep(uint32_t mask, bool forward) {
    if (!PrepareCycle(mask))
        return nullptr;
    TargetCycle& cycle = s_targetCycle;
    if (cycle.current && cycle.current->m_selectLink.IsLinked()) {
        if (CAgentView* found = WalkVisited(cycle.current, forward)) {
            cycle.current = found;
            return found;
        }
    }
    CAgentView* chosen = nullptr;
    float chosenScore = 0;
    for (unsigned i = 0; i < s_viewArray.Count(); ++i) {
        CAgentView* view = s_viewArray[i];
        float score;
        if (!view || view->m_selectLink.IsLinked() || !TargetScore(view, &score))
            continue;
        // Next takes the lowest score, previous the highest; a later view wins a tie.
        if (!chosen || (forward ? score <= chosenScore : score >= chosenScore)) {
            chosen = view;
            chosenScore = score;
        }
    }
    if (!chosen && cycle.current && cycle.visited.Head())
        chosen = WalkVisited(nullptr, forward);
    if (chosen)
        cycle.visited.Link(chosen, forward ? LIST_LINK_BEFORE : LIST_LINK_AFTER, nullptr);
    cycle.current = chosen;
    return chosen;
}

CAgentView* AvManagerTargetNext(uint32_t mask) {
    return TargetStep(mask, true);
}

CAgentView* AvManagerTargetPrevious(uint32_t mask) {
    return TargetStep(mask, false);
}

// The view's place across the screen: false behind the camera.
static bool ProjectX(const CAgentView* view, float* x, float* y) {
    Vec3 p = view->m_position;
    GrTransformApplyToPoints(GR_TRANSFORM_VIEW, 0, 1, &p);
    GrTransformApplyToPoints(GR_TRANSFORM_PROJECTION, 0, 1, &p);
    if (p.z <= 0)
        return false;
    *x = p.x / p.z;
    if (y)
        *y = p.y / p.z;
    return true;
}

CAgentView* AvManagerTargetOnScreen(uint32_t mask, int direction) {
    if (!PrepareCycle(mask))
        return nullptr;
    TargetCycle& cycle = s_targetCycle;
    float reference = 0;
    if (cycle.current) {
        Vec3 p = cycle.current->m_position;
        GrTransformApplyToPoints(GR_TRANSFORM_VIEW, 0, 1, &p);
        GrTransformApplyToPoints(GR_TRANSFORM_PROJECTION, 0, 1, &p);
        // At the eye's plane (depth 0) the place across is unknown: the middle stands in.
        if (p.z > 0)
            reference = p.x / p.z;
    }
    float s = direction < 0 ? -1.0f : 1.0f;
    CAgentView* side = nullptr;
    float sideValue = 1;
    CAgentView* wrap = nullptr;
    float wrapValue = 1;
    for (unsigned i = 0; i < s_viewArray.Count(); ++i) {
        CAgentView* view = s_viewArray[i];
        if (!view || view == cycle.current || !Scores(view))
            continue;
        float x, y;
        if (!ProjectX(view, &x, &y) || x < -1 || x > 1 || y < -1 || y > 1)
            continue;
        float value = s * x;
        // Strictly below: an earlier view wins a tie, and one exactly at the edge is never chosen.
        if (s * (x - reference) > 0) {
            if (value < sideValue) {
                side = view;
                sideValue = value;
            }
        } else if (value < wrapValue) {
            wrap = view;
            wrapValue = value;
        }
    }
    CAgentView* chosen = side ? side : wrap;
    if (!chosen)
        return cycle.current;
    cycle.visited.Link(chosen);
    cycle.current = chosen;
    return chosen;
}

CAgentView* AvManagerGetTargetCycleCurrent() {
    return s_targetCycle.current;
}

unsigned AvManagerGetTargetCycleVisited(CAgentView** out, unsigned max) {
    unsigned count = 0;
    for (CAgentView* view = s_targetCycle.visited.Head(); view; view = s_targetCycle.visited.Next(view)) {
        if (count < max)
            out[count] = view;
        ++count;
    }
    return count;
}

void AvManagerForgetTarget(CAgentView* view) {
    ASSERT_MSG(view->m_selectLink.IsLinked(), "agent->m_selectLink.IsLinked()");
    TargetCycle& cycle = s_targetCycle;
    if (view == cycle.current) {
        CAgentView* found = WalkVisited(view, true);
        if (!found)
            found = WalkVisited(view, false);
        cycle.current = found;
    }
    cycle.visited.Unlink(view);
}
