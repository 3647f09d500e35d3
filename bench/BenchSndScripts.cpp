// The sound update of a scene run by sound scripts, on the OpenAL device: 100 script sounds
// (8 of them reverb sources) each holding a looping child, half of them positioned around a
// moving listener, their programs running every 20 to 60 ms, and a music streaming from its
// file; against OpenAL Soft rendering that frame's voices through its loopback device. Both
// times come from the same frames of one run: the ratio and the update's share of a 60 Hz
// frame are its counters. A steady frame must not allocate.

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Sound/SndSound.h"
#include "Tests/Support/TestOpenAL.h"
#include "Tests/Support/TestSndScript.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchSndOpenAL.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <math.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double FRAME_SECONDS = 1.0 / 60.0;
constexpr unsigned SCRIPTS = 100;
constexpr unsigned REVERB_SOURCES = 8;

struct Scene : BenchSndFrame {
    bool ready = false;
    fs::path folder;
    std::vector<HSound> scripts;
    HMusic music = nullptr;
};

std::u16string Wide(const fs::path& path) {
    char16_t wide[1024];
    StrUtf8ToUtf16(wide, 1024, path.c_str());
    return wide;
}

// A looping child in the scene's category, then a program that keeps a count in a local
// variable and waits 20 to 60 ms between its runs.
std::string Program(const std::string& before) {
    return before + "; PUSH " + std::to_string(SndCategoryIdFromName("bscript")) +
           "; CATEGORY; PUSH 0; LOOP; PUSH 0; PLAY;"
           "top: PUSH 20; PUSH 60; RANDOM; WAIT; PUSH 0x20; GETLOCAL; PUSH 1; ADD; PUSH 0x20; SETLOCAL;"
           "GETVARIANT; PUSH 3; TESTVARIANT; ADD; DROP; JMP top";
}

// The children's voices while every script sound plays.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

unsigned Voices(const Scene& s) {
    unsigned playing = 0;
    for (HSound h : s.scripts)
        playing += SndIsPlaying(h);
    return playing == SCRIPTS ? SndGetStatistic(0) : 0;
}

void Frame(Scene* s, uint32_t ms) {
    s->clock += ms;
    ExeTimeTestSetMs(s->clock);
    SndVector origin = {0, 0, 0}, north = {0, 1, 0};
    SndSetListener(&origin, &north);
    SndUpdate();
}

Scene* GetScene() {
    static Scene s_scene;
    Scene& s = s_scene;
    if (s.ready)
        return &s;
    if (!BenchSndOpenAL())
        return nullptr;
    // The scene is the only one playing.
    SndStopAll(0);
    std::u16string categories =
        BenchSndWriteProfile("BenchSndScripts.ini", "[bscript]\r\nMinSounds=256\r\nMaxSounds=256\r\n");
    SndLoadCategories(categories.c_str());
    BenchSndRemoveFile(categories);
    std::string presets;
    for (unsigned i = 0; i < REVERB_SOURCES; ++i)
        presets += "[p" + std::to_string(i) + "]\r\nDecayTime=" + std::to_string(1 + i) + "\r\nReverb=" +
                   std::to_string(100 * i) + "\r\n";
    std::u16string reverb = BenchSndWriteProfile("BenchSndScriptsReverb.ini", presets.c_str());
    unsigned firstPreset = SndGetReverbPresetCount();
    SndLoadReverbPresets(reverb.c_str());
    BenchSndRemoveFile(reverb);

    s.folder = fs::temp_directory_path() / ("BenchSndScripts." + std::to_string(getpid()));
    fs::create_directories(s.folder);
    fs::copy_file(fs::path(MG_MP3_TEST_DATA) / "tone44m.mp3", s.folder / "tone.mp3",
                  fs::copy_options::overwrite_existing);
    // The music: the tone many times over, long enough for every run.
    std::string tone = ReadFile(s.folder / "tone.mp3"), music;
    for (int i = 0; i < 400; ++i)
        music += tone;
    WriteFile(s.folder / "music.mp3", music);
    WriteFile(s.folder / "flat.snd", TestSndScriptFile(Program("PUSH 0; POP"), {u"tone.mp3"}));
    WriteFile(s.folder / "positioned.snd",
                  TestSndScriptFile(Program("PUSH 20; DISTANCE; PUSH 1; POSITIONED"), {u"tone.mp3"}));
    for (unsigned i = 0; i < REVERB_SOURCES; ++i)
        WriteFile(s.folder / ("reverb" + std::to_string(i) + ".snd"),
                      TestSndScriptFile(Program("PUSH " + std::to_string(firstPreset + i) + "; REVERB"),
                                        {u"tone.mp3"}));

    s.clock = ExeTimeGetMs();
    SndSetRolloff(1.5f, 0.3f, 40.0f, 480.0f);
    for (unsigned i = 0; i < SCRIPTS; ++i) {
        std::string name = i < REVERB_SOURCES ? "reverb" + std::to_string(i) + ".snd"
                           : i % 2            ? "positioned.snd"
                                              : "flat.snd";
        float a = (float)i * 6.2831853f / SCRIPTS;
        SndVector at = {300.0f * cosf(a), 300.0f * sinf(a), 0.0f};
        s.scripts.push_back(SndPlay3d(Wide(s.folder / name).c_str(), 0, &at, 0));
    }
    SoundParams params = {};
    params.flags = SND_FLAG_MUSIC_NO_PLUGIN;
    s.music = SndMusicPlay(Wide(s.folder / "music.mp3").c_str(), &params);
    // Files read and decoded, then every script holds its voice and the music plays.
    for (int i = 0; i < 10000000 && Voices(s) < SCRIPTS; ++i) {
        ISndThreadPump();
        Frame(&s, 16);
        std::this_thread::yield();  // the files are read on the IO threads
    }
    s.ready = Voices(s) == SCRIPTS && SndMusicIsPlaying(s.music);
    // Every file is read by now.
    fs::remove_all(s.folder);
    return s.ready ? &s : nullptr;
}

// One frame, then the decode thread refills the music.
void RunFrame(Scene* s) {
    BenchSndRunFrame(s);
    ISndThreadPump();
}

void BenchSndUpdateScripts(benchmark::State& state) {
    Scene* s = GetScene();
    if (!s) {
        state.SkipWithError("no OpenAL loopback device or the scripts did not start");
        return;
    }
    for (int i = 0; i < 120; ++i)
        RunFrame(s);
    s->allocs = 0;
    double update = 0, render = 0;
    for (auto _ : state) {
        RunFrame(s);
        state.SetIterationTime(s->updateSeconds);
        update += s->updateSeconds;
        render += s->renderSeconds;
    }
    if (s->allocs)
        state.SkipWithError("a steady frame allocated");
    if (Voices(*s) != SCRIPTS)
        state.SkipWithError("scripts were lost");
    if (!SndMusicIsPlaying(s->music))
        state.SkipWithError("the music ended");
    double frames = (double)state.iterations();
    state.counters["render_us"] = 1e6 * render / frames;
    state.counters["update_per_render"] = update / render;
    state.counters["frame_share_%"] = 100.0 * update / frames / FRAME_SECONDS;
    state.counters["scripts"] = SndGetStatistic(2);
    // The scene goes with its run: its sounds, the music and its file.
    for (HSound h : s->scripts)
        HandleClose(h);
    HandleClose(s->music);
    SndStopAll(0);
    // The stream's task lets the file go once the decode thread has finished it.
    for (int i = 0; i < 1000 && (ISndThreadQueued() || ISndThreadFinished()); ++i) {
        ISndThreadPump();
        Frame(s, 17);
    }
    *s = Scene();
}

}  // namespace

// The music lasts some 500 s of output, far more than these frames render.
BENCHMARK(BenchSndUpdateScripts)->UseManualTime()->Iterations(6000)->Unit(benchmark::kMicrosecond);
