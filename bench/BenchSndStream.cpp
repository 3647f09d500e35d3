// A looping MP3 stream on the OpenAL device, frame by frame at 60 Hz: the decode task's
// refill of the frame (play cursor, decode, unlock and queue) against OpenAL Soft rendering
// that frame through a loopback device. Both figures come from the same loop; a steady frame
// must not allocate.

#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"
#include "bench/BenchSndOpenAL.h"
#include "Tests/Support/TestOpenAL.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr unsigned FRAME_SAMPLES = TEST_OPENAL_RATE / 60;

struct Scene {
    bool ready = false;
    std::string mp3;
    HDecodeTask task = nullptr;
    SndSound* sound = nullptr;
    std::vector<float> out = std::vector<float>(FRAME_SAMPLES * 2);
    double refillSeconds = 0;
    double renderSeconds = 0;
    uint64_t frames = 0;
    uint64_t allocs = 0;
};

// One stream for both benchmarks, started once.
Scene* GetScene() {
    static Scene s_scene;
    Scene& s = s_scene;
    if (s.ready)
        return &s;
    CSoundDevice* device = BenchSndOpenAL();
    if (!device)
        return nullptr;
    std::ifstream in(std::string(MG_MP3_TEST_DATA) + "/tone48j.mp3", std::ios::binary);
    std::string one((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int i = 0; i < 20; ++i)
        s.mp3 += one;
    s.task = SndDecodeCreate(nullptr, s.mp3.data(), (uint32_t)s.mp3.size(), SND_FLAG_STREAMING | SND_FLAG_LOOPING,
                             nullptr);
    uint32_t bytes = 0;
    WaveFormat format;
    while (!SndDecodeGetResult(&s.task, &s.sound, &bytes, &format))
        ISndThreadPump();
    if (!s.sound)
        return nullptr;
    SoundParams params = {};
    params.flags = SND_FLAG_STREAMING | SND_FLAG_PAN;
    device->PlaySound(&params, &format, s.sound);
    s.ready = true;
    return &s;
}

// One 60 Hz frame: rendered, then refilled; each part timed on its own.
void RunFrame(Scene* s) {
    auto t0 = std::chrono::steady_clock::now();
    TestOpenALRender(s->out.data(), FRAME_SAMPLES);
    auto t1 = std::chrono::steady_clock::now();
    uint64_t before = BenchAllocCount();
    ISndThreadPump();
    s->allocs += BenchAllocCount() - before;
    auto t2 = std::chrono::steady_clock::now();
    s->renderSeconds = std::chrono::duration<double>(t1 - t0).count();
    s->refillSeconds = std::chrono::duration<double>(t2 - t1).count();
    ++s->frames;
}

void Warm(Scene* s) {
    // A few seconds of play so the buffer pool holds what a steady frame needs.
    for (int i = 0; i < 600; ++i)
        RunFrame(s);
    s->allocs = 0;
}

// Runs frames, timing one part of each: the refill or the render.
void BenchStreamFrames(benchmark::State& state, double Scene::*part, bool checkAllocs) {
    Scene* s = GetScene();
    if (!s) {
        state.SkipWithError("no OpenAL loopback device");
        return;
    }
    Warm(s);
    for (auto _ : state) {
        RunFrame(s);
        state.SetIterationTime(s->*part);
    }
    if (checkAllocs && s->allocs)
        state.SkipWithError("a steady frame allocated");
    state.SetBytesProcessed((int64_t)state.iterations() * FRAME_SAMPLES * 4);
}

void BenchSndStreamRefill(benchmark::State& state) {
    BenchStreamFrames(state, &Scene::refillSeconds, true);
}

void BenchOpenALRenderFrame(benchmark::State& state) {
    BenchStreamFrames(state, &Scene::renderSeconds, false);
}

}  // namespace

BENCHMARK(BenchSndStreamRefill)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchOpenALRenderFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

static const bool s_sndStreamRatio = (BenchAddRatio("BenchSndStreamRefill/manual_time", "BenchOpenALRenderFrame/manual_time"), true);
