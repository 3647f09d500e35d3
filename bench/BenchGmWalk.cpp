// Walking. A steady frame of the player walking with the forward key held, the camera turning
// slowly behind, on an open field: one walking tick and one camera update, against the camera
// update alone. The heap allocations are counted, and those of the frames that send no request
// apart (walking's own tick asks for none; the character client's local corrections query a
// path), and the movement requests walking remembered per simulated minute are printed beside
// the ration's bound: a held key asks again only near the end of its request or when the
// direction drifts, never more than once per 250 ms.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmWalk.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Path/Path.h"
#include "Tests/Support/TestPathChunk.h"
#include "bench/BenchClaim.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

namespace {

constexpr uint32_t PLAYER = 2;
constexpr uint32_t AGENT = 30;
constexpr uint32_t FRAME_MS = 16;
constexpr float FRAME = FRAME_MS / 1000.0f;
// The ration's bound for a held key: a drift request at most every 250 ms.
constexpr double RATION_PER_MINUTE = 60000.0 / 250;
const uint32_t PATH_GUID[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};

uint32_t AcceptEverything(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

// One walkable ground plane over the whole default map.
PathState* OpenField() {
    TestPathChunk chunk;
    TestPathPlane plane;
    TestPathTrapezoid t;
    t.xTopLeft = t.xBottomLeft = -3000;
    t.xTopRight = t.xBottomRight = 3000;
    t.yTop = 3000;
    t.yBottom = -3000;
    plane.trapezoids = {t};
    TestPathFinish(&plane);
    chunk.planes.push_back(plane);
    chunk.props = {0};
    std::string bytes = TestPathBloated(chunk);
    PathState* path = PathCreateFromData(PATH_GUID, (uint32_t)bytes.size(), bytes.data(), nullptr);
    if (path)
        PathSetMapRect(path, RectF{-3072, -3072, 3072, 3072});
    return path;
}

// The player's character on the default map, the character client controlling it, the
// camera following it and walking attached to its player; no game server.
class WalkScene {
public:
    WalkScene() : m_context(Context()) {
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, AcceptEverything);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrTransformResetStacks();
        CharCliContextReset();
        MapCreate(u"Missing.map", 0, nullptr, nullptr);
        MapObject* map = MapGetCurrent();
        PathDestroy(map->path);
        map->path = OpenField();
        const float rect[4] = {-3072, -3072, 3072, 3072};
        AgentSetWorldDims(rect);
        AvInit();
        IMissionCliGetContext()->playerId = PLAYER;
        IMissionCliGetContext()->map = MISSION_MAP_GAME;
        AgentCreateInfo info = {};
        info.agent = AGENT;
        info.classData = CHAR_CLASS_PLAYER_BASE + PLAYER;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = {{-2500, 0}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 1;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
        CharCliOnPlayerJoin(PLAYER, AGENT);
        GmCamReset();
        GmCamSetAgent(AGENT);
        GmWalkClearPlayer();
        GmWalkSetPlayer(PLAYER);
        valid = map->path && AvValidate(AGENT);
    }
    ~WalkScene() {
        GmWalkClearPlayer();
        GmCamReset();
        AvShutdown();
        AgentDestroyAll(true);
        CharDataShutdown();
        MapDestroy();
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // One frame of the game view's order: the world's clocks, the agent views, the camera,
    // then walking.
    void Frame(bool walk) {
        TimeAdvance(FRAME_MS);
        IAgentTimeAdvance(FRAME_MS);
        AvTick(FRAME);
        GmCamUpdate(FRAME, position, target, &fov);
        if (walk)
            GmWalkTick(FRAME);
    }

    bool valid = false;
    float position[3] = {}, target[3] = {}, fov = 1;

private:
    static PropContext* Context() {
        BenchClaim(PROP_SLOT_CHAR, CharCliRegisterSlot);
        BenchClaim(BENCH_CLAIM_MESSAGES + PROP_SLOT_CHAR, CharCliRegisterMessages);
        BenchClaim(PROP_SLOT_MISSION, MissionCliRegisterSlot);
        return PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    }

    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
};

bool SameTarget(const CharCliPathPos& a, const CharCliPathPos& b) {
    return a.x == b.x && a.y == b.y && a.plane == b.plane;
}

void Run(benchmark::State& state, bool walk) {
    WalkScene scene;
    if (!scene.valid) {
        state.SkipWithError("no walking character");
        return;
    }
    bool handled = false;
    GmWalkKeyDown(WALK_KEY_FORWARD, &handled);
    // Without walking the camera is put in the mode walking would give it.
    if (!walk)
        GmCamSetModeRequest(CAM_REQUEST_WALK, 1);
    // Past the camera's first snap and the first request.
    for (int i = 0; i < 120; ++i)
        scene.Frame(walk);
    uint64_t allocs = 0, steadyAllocs = 0, requests = 0, frames = 0;
    CharCliPathPos last = GmWalkGetLastTarget();
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        scene.Frame(walk);
        uint64_t made = BenchAllocCount() - before;
        allocs += made;
        CharCliPathPos now = GmWalkGetLastTarget();
        if (!SameTarget(now, last))
            ++requests;
        else
            steadyAllocs += made;
        last = now;
        ++frames;
        benchmark::DoNotOptimize(scene.position[0]);
    }
    state.counters["allocs/frame"] = frames ? (double)allocs / (double)frames : 0;
    // Frames that send no request (local corrections still query a path).
    state.counters["allocs w/o request"] = (double)steadyAllocs;
    if (walk) {
        double minutes = (double)frames * FRAME_MS / 60000.0;
        state.counters["requests/min"] = minutes > 0 ? (double)requests / minutes : 0;
        state.counters["ration/min"] = RATION_PER_MINUTE;
    }
    state.SetItemsProcessed((int64_t)state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof(float) * 7);
}

void BenchGmWalkTick(benchmark::State& state) {
    Run(state, true);
}

// The same frames without walking: the camera and the world alone.
void BenchGmWalkCameraOnly(benchmark::State& state) {
    Run(state, false);
}

}  // namespace

// A bounded run: the character walks across the field, not off it.
BENCHMARK(BenchGmWalkTick)->Iterations(3000);
BENCHMARK(BenchGmWalkCameraOnly)->Iterations(3000);

static const bool s_gmWalkRatios = (BenchAddRatio("BenchGmWalkTick/iterations:3000", "BenchGmWalkCameraOnly/iterations:3000"), true);
