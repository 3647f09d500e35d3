// The sound update of a scene of 200 sounds, 40 of them looping positioned sounds around a
// moving listener, on the OpenAL device, against OpenAL Soft rendering those voices for the
// same 60 Hz frame through its loopback device. Both figures come from the same loop; a
// steady frame must not allocate.

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndSound.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"
#include "bench/BenchSndOpenAL.h"
#include "Tests/Support/TestOpenAL.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <math.h>
#include <stdio.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned FRAME_SAMPLES = TEST_OPENAL_RATE / 60;
constexpr unsigned SOUNDS = 200;
constexpr unsigned POSITIONED = 40;

struct Scene {
    bool ready = false;
    uint32_t clock = 0;  // from the current clock on
    float angle = 0;
    std::vector<HSound> handles;
    std::vector<float> out = std::vector<float>(FRAME_SAMPLES * 2);
    double updateSeconds = 0;
    double renderSeconds = 0;
    uint64_t allocs = 0;
};

HSound Request(const char16_t* file, uint32_t flags, SndVector position) {
    SoundParams params = {};
    params.flags = flags | SND_FLAG_LOOPING | SND_FLAG_CATEGORY;
    params.categoryId = SndCategoryIdFromName("bench");
    params.position = position;
    return SndCreate(file, &params);
}

unsigned Voices(const Scene& s) {
    unsigned voices = 0;
    for (HSound h : s.handles) {
        CSoundImp* sound = static_cast<CSoundHandle*>(HandleGetObject(h, HandleKey("asnd")))->m_sound;
        voices += sound && sound->GetBuffer() && SndGetDevice()->IsPlaying(sound->GetBuffer());
    }
    return voices;
}

Scene* GetScene() {
    static Scene s_scene;
    Scene& s = s_scene;
    if (s.ready)
        return &s;
    if (!BenchSndOpenAL())
        return nullptr;
    // One category with room for every sound.
    std::u16string categories = BenchSndWriteProfile("BenchSndUpdate.ini", "[bench]\r\nMinSounds=256\r\nMaxSounds=256\r\n");
    SndLoadCategories(categories.c_str());
    BenchSndRemoveFile(categories);
    char16_t file[1024];
    StrUtf8ToUtf16(file, 1024, (std::string(MG_MP3_TEST_DATA) + "/tone44m.mp3").c_str());
    s.clock = ExeTimeGetMs();
    SndSetRolloff(1.5f, 0.3f, 40.0f, 480.0f);
    for (unsigned i = 0; i < SOUNDS; ++i) {
        float a = (float)i * 6.2831853f / POSITIONED;
        SndVector at = {300.0f * cosf(a), 300.0f * sinf(a), 0.0f};
        s.handles.push_back(Request(file, i < POSITIONED ? SND_FLAG_3D : 0, at));
    }
    // Decoded once, then every sound has its voice.
    for (int i = 0; i < 10000000 && Voices(s) < SOUNDS; ++i) {
        ISndThreadPump();
        s.clock += 16;
        ExeTimeTestSetMs(s.clock);
        SndVector origin = {0, 0, 0}, north = {0, 1, 0};
        SndSetListener(&origin, &north);
        SndUpdate();
        std::this_thread::yield();  // the file is read on the IO threads
    }
    s.ready = Voices(s) == SOUNDS;
    return s.ready ? &s : nullptr;
}

// One 60 Hz frame: the listener moves and turns, the update runs, the frame is rendered.
void RunFrame(Scene* s) {
    s->clock += 17;
    ExeTimeTestSetMs(s->clock);
    s->angle += 0.05f;
    SndVector position = {40.0f * cosf(s->angle), 40.0f * sinf(s->angle), 0.0f};
    SndVector forward = {-sinf(s->angle), cosf(s->angle), 0.0f};
    auto t0 = std::chrono::steady_clock::now();
    uint64_t before = BenchAllocCount();
    SndSetListener(&position, &forward);
    SndUpdate();
    s->allocs += BenchAllocCount() - before;
    auto t1 = std::chrono::steady_clock::now();
    TestOpenALRender(s->out.data(), FRAME_SAMPLES);
    auto t2 = std::chrono::steady_clock::now();
    s->updateSeconds = std::chrono::duration<double>(t1 - t0).count();
    s->renderSeconds = std::chrono::duration<double>(t2 - t1).count();
}

void BenchUpdateFrames(benchmark::State& state, double Scene::*part, bool checkAllocs) {
    Scene* s = GetScene();
    if (!s) {
        state.SkipWithError("no OpenAL loopback device or the sounds did not start");
        return;
    }
    for (int i = 0; i < 120; ++i)
        RunFrame(s);
    s->allocs = 0;
    for (auto _ : state) {
        RunFrame(s);
        state.SetIterationTime(s->*part);
    }
    if (checkAllocs && s->allocs)
        state.SkipWithError("a steady frame allocated");
    if (Voices(*s) != SOUNDS)
        state.SkipWithError("sounds were lost");
    // The frame's output, the same for both: the ratio is then the inverse one of the times.
    state.SetBytesProcessed((int64_t)state.iterations() * FRAME_SAMPLES * 4);
}

void BenchSndUpdate200(benchmark::State& state) {
    BenchUpdateFrames(state, &Scene::updateSeconds, true);
}

void BenchOpenALRender200(benchmark::State& state) {
    BenchUpdateFrames(state, &Scene::renderSeconds, false);
}

}  // namespace

BENCHMARK(BenchSndUpdate200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchOpenALRender200)->UseManualTime()->Unit(benchmark::kMicrosecond);

static const bool s_sndUpdateRatio = (BenchAddRatio("BenchSndUpdate200/manual_time", "BenchOpenALRender200/manual_time"), true);
