// One frame of 1,000 character shadows at quality 4 over the default map: the ranking around
// the camera's agent, the transitions and every shadow's update (the fade, the overlay's colour
// and place, and for the 32 nearest the silhouette drawn into the target and copied into the
// pool, queued for a device whose driver accepts every command), timed as a share of a
// 16.7 ms frame. With the camera's agent still, a steady frame must not allocate; a second run
// moves it so the nearest group keeps changing and the fades run.

#include "Base/Rtl/Handle.h"
#include "Client/AgentView/AvShadow.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestModelFile.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"
#include "bench/BenchModelFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <math.h>
#include <thread>
#include <vector>

namespace {

constexpr unsigned SHADOWS = 1000;
constexpr float FRAME = 1.0f / 60;
constexpr double FRAME_SECONDS = 1.0 / 60.0;
// The first frames move the nearest into the pool and fade them in.
constexpr unsigned SETTLE_FRAMES = 60;

std::string BoxModel() {
    TestModelGeometry boxes;
    boxes.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {-1, -1, -6}, maxPoint[3] = {1, 1, 0};
    boxes.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    TestModelSkeleton skeleton;
    skeleton.cylinders = {{0, 1.5f, 6, 0}, {1, 2, 6, 0}};
    return TestModelExpanded(&boxes, &skeleton);
}

struct Character {
    HModel model;
    HShadow shadow;
    Vec3 position;
};

// 1,000 boxes on a grid of 40 x 25 over the default map, each with its shadow; the first is the
// controlled one.
class ShadowScene {
public:
    explicit ShadowScene(const CBenchModelFixture& fixture) {
        MapCreate(u"Missing.map", 0, nullptr, nullptr);
        AvShadowSetRenderTargets(true);
        AvShadowSetQuality(4);
        AvShadowStartup();
        for (int i = 0; i < 4000 && !ModelPreload(fixture.Path()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (unsigned i = 0; i < SHADOWS; ++i) {
            Character c;
            c.position = {-2000 + (float)(i % 40) * 100, -1250 + (float)(i / 40) * 100, 0};
            c.model = ModelCreate(fixture.Path(), c.position, 0, nullptr);
            ModelSetScale(c.model, 10);
            c.shadow = AvShadowCreate(c.model, c.position, i == 0);
            m_chars.push_back(c);
        }
    }
    ~ShadowScene() {
        for (Character& c : m_chars) {
            HandleClose(c.shadow);
            HandleClose(c.model);
        }
        AvShadowShutdown();
        AvShadowSetQuality(1);
        AvShadowUseDeviceRenderTargets();
        MapDestroy();
    }
    // The frame's shadow work around the point; the projected ones counted.
    unsigned Frame(const Vec3& point) {
        AvShadowFinishTransitions();
        AvShadowRankAround(point);
        unsigned projected = 0;
        for (Character& c : m_chars) {
            bool animated = false;
            AvShadowUpdate(c.shadow, c.model, c.position, 0, FRAME, 1, 500, &animated);
            projected += animated;
        }
        return projected;
    }

private:
    std::vector<Character> m_chars;
};

void Run(benchmark::State& state, bool moving) {
    CBenchModelFixture fixture(BoxModel());
    double seconds = 0;
    uint64_t allocs = 0, steadyFrames = 0;
    unsigned frame = 0, projected = 0;
    uint32_t renders = 0;
    {
        ShadowScene scene(fixture);
        renders = IAvShadowGetRenderCount();
        for (auto _ : state) {
            float angle = moving ? (float)frame * 0.05f : 0;
            const Vec3 point = {600 * cosf(angle), 600 * sinf(angle), 0};
            const uint64_t before = BenchAllocCount();
            const auto start = std::chrono::steady_clock::now();
            projected = scene.Frame(point);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (frame >= SETTLE_FRAMES) {
                allocs += BenchAllocCount() - before;
                ++steadyFrames;
            }
            ++frame;
        }
        renders = IAvShadowGetRenderCount() - renders;
    }
    const double frames = state.iterations() ? (double)state.iterations() : 1;
    state.counters["frame_share_%"] = 100.0 * seconds / frames / FRAME_SECONDS;
    state.counters["allocs/steady_frame"] = steadyFrames ? (double)allocs / (double)steadyFrames : 0;
    state.counters["projected"] = (double)projected;
    state.counters["silhouettes/frame"] = (double)renders / frames;
    state.SetItemsProcessed((int64_t)state.iterations() * SHADOWS);
    if (!moving && allocs)
        state.SkipWithError("a steady frame allocated");
}

void BenchAvShadowFrame(benchmark::State& state) {
    Run(state, false);
}

void BenchAvShadowFrameMoving(benchmark::State& state) {
    Run(state, true);
}

}  // namespace

BENCHMARK(BenchAvShadowFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchAvShadowFrameMoving)->Unit(benchmark::kMicrosecond);
