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

constexpr unsigned SOUNDS = 200;
constexpr unsigned POSITIONED = 40;

struct Scene : BenchSndFrame {
    bool ready = false;
    std::vector<HSound> handles;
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
        s.handles.push_back(Request(file, i < POSITIONED ? (uint32_t)SND_FLAG_3D : 0u, at));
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

void BenchUpdateFrames(benchmark::State& state, double Scene::*part, bool checkAllocs) {
    Scene* s = GetScene();
    if (!s) {
        state.SkipWithError("no OpenAL loopback device or the sounds did not start");
        return;
    }
    for (int i = 0; i < 120; ++i)
        BenchSndRunFrame(s);
    s->allocs = 0;
    for (auto _ : state) {
        BenchSndRunFrame(s);
        state.SetIterationTime(s->*part);
    }
    if (checkAllocs && s->allocs)
        state.SkipWithError("a steady frame allocated");
    if (Voices(*s) != SOUNDS)
        state.SkipWithError("sounds were lost");
    // The frame's output, the same for both: the ratio is then the inverse one of the times.
    state.SetBytesProcessed((int64_t)state.iterations() * BenchSndFrame::SAMPLES * 4);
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
