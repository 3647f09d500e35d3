// Sound-script code: any bytes load as a program and run on a script context, its runs
// stepped by the delays they ask for, with sound up on the mute device so that children and
// music are requested for real (their files do not exist). Nothing a program holds may stop
// the program, and every run ends with a delay within the waits' bounds.
// Input: the code bytes.

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Handle.h"
#include "Base/Services/Riff.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/SndSound.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string>

static void Check(bool condition) {
    if (!condition)
        abort();
}

constexpr int RUNS = 200;
static HSndScriptContext s_context;

// The table every program's PLAY and MUSIC indices reach into.
static std::string Names() {
    std::string table;
    for (const char16_t* name : {u"/nonexistent/FuzzSndScript/a.mp3", u"/nonexistent/FuzzSndScript/b.snd"})
        for (const char16_t* c = name;; ++c) {
            table += (char)(*c & 0xFF);
            table += (char)(*c >> 8);
            if (!*c)
                break;
        }
    return table;
}

static HSndScriptCode Load(const uint8_t* data, size_t size) {
    static const std::string names = Names();
    HRiff riff = RiffCreate(SND_SCRIPT_RIFF_TYPE);
    TArray<uint8_t>* chunk = RiffWriteChunkBegin(riff, SND_SCRIPT_CHUNK_NAMES);
    chunk->Add((const uint8_t*)names.data(), (unsigned)names.size());
    RiffWriteChunkEnd(riff, SND_SCRIPT_CHUNK_NAMES);
    chunk = RiffWriteChunkBegin(riff, SND_SCRIPT_CHUNK_CODE);
    chunk->Add(data, (unsigned)size);
    RiffWriteChunkEnd(riff, SND_SCRIPT_CHUNK_CODE);
    HSndScriptCode code = SndScriptCodeLoad(nullptr, riff);
    HandleClose(riff);
    return code;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    uint32_t clock = ExeTimeGetMs();
    SndSetDeviceOption(SND_DEVICE_MUTE);
    SndInitialize(1);
    Check(SndIsOn());
    // Callbacks a program may run: one stops the running program, one every sound.
    SndRegisterCallback([](void*) { SndScriptContextStop(s_context, 100); }, 1, nullptr);
    SndRegisterCallback([](void*) { SndStopAll(0); }, 2, nullptr);

    HSndScriptCode code = Load(data, size);
    Check(SndScriptCodeNameCount(code) == 2);
    SndVector at = {100, 0, 0};
    s_context = SndScriptContextCreate(code, &at, 50, SND_FLAG_PRIORITY);
    HandleClose(code);
    for (int run = 0; run < RUNS; ++run) {
        uint32_t delay = SndScriptRun(s_context);
        if (!delay)
            break;
        Check(delay <= SND_SCRIPT_WAIT_MAX_MS);
        clock += delay;
        ExeTimeTestSetMs(clock);
        SndUpdate();
    }
    for (unsigned type = 0; type < SND_NUM_TYPES; ++type)
        Check(SndGetTypeAttenuation(type) <= 0);
    SndScriptContextStop(s_context, 0);
    Check(SndScriptContextChildCount(s_context) == 0);
    HandleClose(s_context);
    s_context = nullptr;
    SndResetState();
    SndSetDeviceOption(SND_DEVICE_AUTO);
    Check(SndMusicCount() == 0);
    return 0;
}
