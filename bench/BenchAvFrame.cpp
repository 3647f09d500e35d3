// The agent views' frame on the default map with 1,000 characters and 2,000 items: AvTick
// (the selection's automatic picks among them) plus AvCollectModels, timed as a share of a
// 60 Hz frame (the goal: a tenth) with the heap allocations a steady frame asks for (there
// should be none); and the cursor pick over the same views against a plain loop testing the
// same cylinders.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/Char/CharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapVis.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchClaim.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdio.h>
#include <random>
#include <vector>

namespace {

constexpr uint32_t CHARS = 1000;
constexpr uint32_t ITEMS = 2000;
constexpr uint32_t FIRST_ITEM_AGENT = 2001;
// A definition of its own: the character client holds 1, the item client 4.
constexpr uint32_t ITEM_DEF = 7;
constexpr float FRAME = 1.0f / 60;
constexpr Vec2 POINTER = {0.1f, 0.05f};

uint32_t AcceptEverything(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

void IgnoreNotice(const AgentNotice&) {}
void ItemAgent(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
    *func = IgnoreNotice;
    *userObject = nullptr;
}

AgentCreateInfo Standing(uint32_t agent, uint32_t def, uint32_t classData, float x, float y) {
    AgentCreateInfo info = {};
    info.agent = agent;
    info.agentDef = def;
    info.classData = classData;
    info.position = {{x, y}, 0, nullptr};
    info.direction = {1, 0};
    info.facing = 1;
    info.maxSpeed = 100;
    info.moveSpeed = 1;
    info.boundingRadius = 10;
    info.teamRadius = 5;
    info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
    return info;
}

// The default map, its visibility seen from above the middle, 1,000 player characters the
// character client shows and 2,000 items on the ground within 1,500 units of the middle.
class FrameScene {
public:
    FrameScene() : m_context(Context()) {
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, AcceptEverything);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrTransformResetStacks();
        CharCliContextReset();
        MapCreate(u"Missing.map", 0, nullptr, nullptr);
        const float rect[4] = {-3072, -3072, 3072, 3072};
        AgentSetWorldDims(rect);
        AgentRegisterDef(ITEM_DEF, ItemAgent);
        IMissionCliGetContext()->playerId = 1;
        IMissionCliGetContext()->map = MISSION_MAP_GAME;
        AvInit();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> at(-1500, 1500);
        for (uint32_t i = 0; i < CHARS; ++i)
            IAgentCreate(Standing(i + 1, TN_AGENTDEF_CHAR, CHAR_CLASS_PLAYER_BASE + i + 1, at(random), at(random)));
        for (uint32_t i = 0; i < ITEMS; ++i) {
            ItemCliGeneral general = {};
            general.itemId = 100 + i;
            general.flags = 0x2000;  // no sparkle: no model files here
            bool existed;
            IItemCliSetGeneral(IItemCliGetContext(), general, &existed);
            uint32_t agent = FIRST_ITEM_AGENT + i;
            IAgentCreate(Standing(agent, ITEM_DEF, 0, at(random), at(random)));
            AvCreateItemView(agent, general.itemId);
        }
        // Looking down from 1,500 over the middle.
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 8000, 1, GR_PERSPECTIVE_VERTICAL);
        GrMatrix view;
        GrMatrixSetIdentity(&view);
        GrMatrixPostTranslate(&view, view, {0, 0, 1500});
        GrTransformLoadMatrix(GR_TRANSFORM_VIEW, view);
        AvSetCamera({0, 0, -1500}, {0, 0, 0});
        AvManagerSetViewPoint({0, 0, 0});
        uint32_t changed = 0, water = 0;
        MapVisUpdate(0, 0, -1500, 1e30f, &changed, &water);
        AvSelectSetFacingPick(1);
        AvSelectSetNearestPick(1);
        unsigned chars = 0, items = 0;
        for (uint32_t agent = 1; agent < AvManagerGetViewSlots(); ++agent) {
            chars += ManagerFindChar(agent) != nullptr;
            items += ManagerFindItem(agent) != nullptr;
        }
        valid = chars == CHARS && items == ITEMS;
        if (!valid)
            fprintf(stderr, "views: %u characters, %u items\n", chars, items);
    }
    ~FrameScene() {
        AvSelectSetFacingPick(0);
        AvSelectSetNearestPick(0);
        AvShutdown();
        AgentDestroyAll(true);
        CharDataShutdown();
        ItemCliReset();
        MapDestroy();
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    void Frame() {
        AvTick(FRAME);
        unsigned before, added;
        AvCollectModels(FRAME, &m_models, &before, &added);
        for (unsigned i = 0; i < m_models.Count(); ++i)
            HandleClose(m_models[i]);
        m_models.SetCount(0);
    }

    bool valid = false;

private:
    static PropContext* Context() {
        BenchClaim(PROP_SLOT_CHAR, CharCliRegisterSlot);
        BenchClaim(BENCH_CLAIM_MESSAGES + PROP_SLOT_CHAR, CharCliRegisterMessages);
        BenchClaim(PROP_SLOT_MISSION, MissionCliRegisterSlot);
        BenchClaim(PROP_SLOT_ITEM, ItemCliRegisterSlot);
        return PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    }

    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
    TArray<HGrModel> m_models{64};
};

void BenchAvFrameTickCollect(benchmark::State& state) {
    FrameScene scene;
    if (!scene.valid) {
        state.SkipWithError("the views were not made");
        return;
    }
    // Two seconds in: the work done once a second sizes its lists at its first run (15 blocks
    // at the 61st frame), so a steady frame starts after it.
    for (int i = 0; i < 120; ++i)
        scene.Frame();
    uint64_t allocs = 0;
    double seconds = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        auto start = std::chrono::steady_clock::now();
        scene.Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocs += BenchAllocCount() - before;
    }
    double frames = (double)state.iterations();
    state.counters["allocs/frame"] = frames ? (double)allocs / frames : 0;
    // The goal: at most 0.1 of a 60 Hz frame.
    state.counters["share of 16.7 ms"] = frames ? seconds / frames / (1.0 / 60) : 0;
    state.SetItemsProcessed((int64_t)state.iterations() * (CHARS + ITEMS));
}

void BenchAvPick(benchmark::State& state) {
    FrameScene scene;
    if (!scene.valid) {
        state.SkipWithError("the views were not made");
        return;
    }
    scene.Frame();  // the visibility pass picking reads
    uint64_t allocs = 0;
    uint32_t found = 0;
    AvPick(AV_KIND_CHAR | AV_KIND_ITEM, POINTER);
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        found += AvPick(AV_KIND_CHAR | AV_KIND_ITEM, POINTER);
        allocs += BenchAllocCount() - before;
    }
    benchmark::DoNotOptimize(found);
    state.counters["allocs/pick"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    state.SetItemsProcessed((int64_t)state.iterations() * (CHARS + ITEMS));
}

// The same cylinders in a plain array, the nearest hit along the same ray.
void BenchPlainCylinders(benchmark::State& state) {
    FrameScene scene;
    if (!scene.valid) {
        state.SkipWithError("the views were not made");
        return;
    }
    struct Cylinder {
        Circle circle;
        float low, high;
    };
    std::vector<Cylinder> cylinders;
    for (uint32_t agent = 1; agent < AvManagerGetViewSlots(); ++agent)
        if (CAgentView* view = ManagerFindAgent(agent))
            cylinders.push_back({{view->m_position.x, view->m_position.y, view->Radius()},
                                 view->m_position.z - view->Height(), view->m_position.z});
    Vec3 origin, end;
    GrTransformUnprojectPoint(&origin, POINTER.x, POINTER.y, 0);
    GrTransformUnprojectPoint(&end, POINTER.x, POINTER.y, 1);
    Vec3 d = {end.x - origin.x, end.y - origin.y, end.z - origin.z};
    float length = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
    Vec3 direction = {d.x / length, d.y / length, d.z / length};
    size_t found = 0;
    for (auto _ : state) {
        float best = 5000;
        size_t hit = 0;
        for (size_t i = 0; i < cylinders.size(); ++i) {
            float t = best;
            if (AvIntersectCylinder(cylinders[i].circle, cylinders[i].low, cylinders[i].high, origin, direction, &t) &&
                t <= best) {
                best = t;
                hit = i + 1;
            }
        }
        found += hit;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed((int64_t)state.iterations() * (CHARS + ITEMS));
}

}  // namespace

BENCHMARK(BenchAvFrameTickCollect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchAvPick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchPlainCylinders)->Unit(benchmark::kMicrosecond);

static const bool s_avPickRatio = (BenchAddRatio("BenchAvPick", "BenchPlainCylinders"), true);
