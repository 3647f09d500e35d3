// The game camera. The sphere sweep of its terrain clearance against Bullet's continuous
// sphere-triangle cast on the same 1,024 terrain-like triangles, spheres and travel; and a
// steady GmCamUpdate of the follow camera on the default map against the map queries alone
// that one frame of its rig makes (the two terrain profiles, the line of sight and the
// clearance's height walk), with the heap allocations a steady frame asks for (there should
// be none).

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmCamTerrain.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "bench/BenchClaim.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr unsigned SWEEPS = 1024;
constexpr float TRAVEL = 10000;
constexpr uint32_t AGENT = 1;
constexpr float FRAME = 1.0f / 60;

struct Sweep {
    Vec3 k0, k1, k2;
    GmCamSphere sphere;
};

// Terrain cells' triangles (96 units, heights within 60) under spheres of 50 dropped from
// 10,000 above, as the clearance sweeps them, centred over the cell or near it.
const std::vector<Sweep>& Sweeps() {
    static const std::vector<Sweep> s_sweeps = [] {
        std::mt19937 random(145);
        std::uniform_real_distribution<float> height(-160, -100), offset(-20, 116);
        std::vector<Sweep> sweeps(SWEEPS);
        for (unsigned i = 0; i < SWEEPS; ++i) {
            Sweep& s = sweeps[i];
            float x = 96.0f * (float)(i % 32), y = -96.0f * (float)(i / 32);
            s.k0 = {x, y, height(random)};
            s.k1 = {x + 96, y, height(random)};
            s.k2 = {x, y - 96, height(random)};
            s.sphere = {{x + offset(random), y - offset(random), -200 - TRAVEL}, 50};
        }
        return sweeps;
    }();
    return s_sweeps;
}

void BenchGmCamSweepSphereTriangle(benchmark::State& state) {
    const std::vector<Sweep>& sweeps = Sweeps();
    const Vec3 down = {0, 0, 1};
    unsigned hits = 0;
    for (auto _ : state) {
        for (const Sweep& s : sweeps) {
            float t;
            hits += GmCamSweepSphereTriangle(s.sphere, down, TRAVEL, s.k0, s.k1, s.k2, &t);
            benchmark::DoNotOptimize(t);
        }
    }
    state.counters["hits"] = (double)hits / (double)state.iterations();
    state.SetBytesProcessed((int64_t)state.iterations() * SWEEPS * (int64_t)sizeof(Sweep));
}

void BenchBulletSphereTriangleCast(benchmark::State& state) {
    const std::vector<Sweep>& sweeps = Sweeps();
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btSphereShape sphere(50);
    btTransform still;
    still.setIdentity();
    unsigned hits = 0;
    for (auto _ : state) {
        for (const Sweep& s : sweeps) {
            btTriangleShape triangle(btVector3(s.k0.x, s.k0.y, s.k0.z), btVector3(s.k1.x, s.k1.y, s.k1.z),
                                     btVector3(s.k2.x, s.k2.y, s.k2.z));
            triangle.setMargin(0);
            btTransform from, to;
            from.setIdentity();
            to.setIdentity();
            from.setOrigin(btVector3(s.sphere.centre.x, s.sphere.centre.y, s.sphere.centre.z));
            to.setOrigin(btVector3(s.sphere.centre.x, s.sphere.centre.y, s.sphere.centre.z + TRAVEL));
            btConvexCast::CastResult result;
            btContinuousConvexCollision cast(&sphere, &triangle, &simplex, &penetration);
            hits += cast.calcTimeOfImpact(from, to, still, still, result);
            benchmark::DoNotOptimize(result.m_fraction);
        }
    }
    state.counters["hits"] = (double)hits / (double)state.iterations();
    state.SetBytesProcessed((int64_t)state.iterations() * SWEEPS * (int64_t)sizeof(Sweep));
}

uint32_t AcceptEverything(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

void Factory(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
    *func = [](const AgentNotice&) {};
    *userObject = nullptr;
}

// The default map with its terrain drawn around one agent that the follow camera watches.
class CamScene {
public:
    CamScene() : m_context(Context()) {
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, AcceptEverything);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrTransformResetStacks();
        MapCreate(u"Missing.map", 0, nullptr, nullptr);
        AgentRegisterDef(1, Factory);
        const float rect[4] = {-3072, -3072, 3072, 3072};
        AgentSetWorldDims(rect);
        AgentCreateInfo info = {};
        info.agent = AGENT;
        info.agentDef = 1;
        info.position = {{200, 300}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 1;
        info.boundingRadius = 20;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
        AvInit();
        AvCreateGadgetView(AGENT, 1);
        const float eye[3] = {200, 300, -1000}, look[3] = {200, 400, 0};
        for (int i = 0; i < 4; ++i)
            TerrainUpdate(MapGetCurrent()->terrain, eye, look, true);
        GmCamReset();
        GmCamSetAgent(AGENT);
    }
    ~CamScene() {
        GmCamReset();
        AvShutdown();
        AgentDestroyAll(true);
        MapDestroy();
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

private:
    // The camera reads the controlled character and the server's switches.
    static PropContext* Context() {
        static const bool s_registered = (BenchClaim(PROP_SLOT_CHAR, CharCliRegisterSlot),
                                           BenchClaim(PROP_SLOT_MISSION, MissionCliRegisterSlot), true);
        (void)s_registered;
        return PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    }

    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
};

void BenchGmCamUpdate(benchmark::State& state) {
    CamScene scene;
    float position[3], target[3], fov;
    // Past the snap of the first frame and the growth of the profile array.
    for (int i = 0; i < 120; ++i) {
        GmCamSetRotationVelocity(0.2f, 0);
        GmCamUpdate(FRAME, position, target, &fov);
    }
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        GmCamUpdate(FRAME, position, target, &fov);
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(position[0]);
    }
    GmCamSetRotationVelocity(0, 0);
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    state.SetItemsProcessed((int64_t)state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof(float) * 7);
}

// The same frame's map queries from the view the camera settled on, with nothing of the rig.
void BenchGmCamFrameQueries(benchmark::State& state) {
    CamScene scene;
    float position[3], target[3], fov;
    for (int i = 0; i < 120; ++i)
        GmCamUpdate(FRAME, position, target, &fov);
    const Vec3 eye = {position[0], position[1], position[2]}, look = {target[0], target[1], target[2]};
    const Vec2 behind = {eye.x, eye.y}, ahead = {2 * look.x - eye.x, 2 * look.y - eye.y}, at = {look.x, look.y};
    TArray<Vec3> line(21);
    for (auto _ : state) {
        line.Trim(0);
        MapQueryTerrainLine(at, behind, &line);
        line.Trim(0);
        MapQueryTerrainLine(at, ahead, &line);
        float t = 1;
        benchmark::DoNotOptimize(MapQueryLineOfSight(&look, &eye, 4, &t, 0));
        benchmark::DoNotOptimize(GmCamClearTerrain(eye, 50));
    }
    state.SetItemsProcessed((int64_t)state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof(float) * 7);
}

}  // namespace

BENCHMARK(BenchGmCamSweepSphereTriangle);
BENCHMARK(BenchBulletSphereTriangleCast);
BENCHMARK(BenchGmCamUpdate);
BENCHMARK(BenchGmCamFrameQueries);

static const bool s_gmCamRatios = [] {
    BenchAddRatio("BenchGmCamSweepSphereTriangle", "BenchBulletSphereTriangleCast");
    BenchAddRatio("BenchGmCamUpdate", "BenchGmCamFrameQueries");
    return true;
}();
