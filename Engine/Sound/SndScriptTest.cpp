// Sound scripts: assembled programs run on their own contexts, and script files played
// through the front on the recording device, with the decode thread pumped on the test's
// thread and the clock set by the test.
#include "Engine/Sound/SndScript.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/Riff.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Sound/SndSound.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSndDevice.h"
#include "Tests/Support/TestSndFrame.h"
#include "Tests/Support/TestSndScript.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <map>
#include <math.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SndScriptTest : public TestSndFrame {
protected:
    SndScriptTest() : TestSndFrame("SndScriptTest") { SndScriptSeed(7); }
    ~SndScriptTest() override {
        for (HSndScriptContext context : m_contexts)
            HandleClose(context);
        for (HSound sound : m_sounds)
            HandleClose(sound);
    }
    // A context of the program, as a script sound with flags makes it.
    HSndScriptContext Context(const std::string& file, uint32_t flags = 0) {
        HRiff riff = RiffOpen(0, (uint32_t)file.size(), file.data());
        EXPECT_NE(riff, nullptr);
        HSndScriptCode code = SndScriptCodeLoad(Wide(m_folder / "script.snd").c_str(), riff);
        HandleCloseOptional(riff);
        SndVector at = {0, 0, 0};
        HSndScriptContext context = SndScriptContextCreate(code, &at, 0, flags);
        HandleClose(code);  // the context keeps its own reference
        return m_contexts.emplace_back(context);
    }
    // A copy of the tone fixture in the script's folder.
    std::u16string Tone(const char* name) {
        fs::copy_file(fs::path(MG_MP3_TEST_DATA) / "tone44m.mp3", m_folder / name,
                      fs::copy_options::overwrite_existing);
        return Wide(fs::path(name));
    }
    // Plays the script file and waits until its program has had its first run.
    HSound PlayScript(const std::string& file, uint32_t flags = 0, const char* name = "script.snd") {
        std::u16string path = Wide(m_folder / name);
        TestWriteFile(m_folder / name, file);
        HSound sound = SndPlay(path.c_str(), flags);
        if (sound)
            m_sounds.push_back(sound);
        // Files are read on the IO threads: this waits for the read, not for a time.
        for (int i = 0; i < 10000000; ++i) {
            CSndCacheImp* entry = ISndCacheFind(path.c_str(), flags);
            if (!entry || entry->HasScript() || !entry->IsOk())
                break;
            Step(0);
            std::this_thread::yield();
        }
        Step(0);
        return sound;
    }
    // The voices the device was asked to play, oldest first.
    std::vector<TestSndSound*> Voices() {
        std::vector<TestSndSound*> voices;
        for (TestSndSound* sound : m_device.Sounds())
            if (sound->plays)
                voices.push_back(sound);
        return voices;
    }
    // Waits for the file reads of the children the last run started.
    std::vector<TestSndSound*> WaitVoices(size_t count) {
        for (int i = 0; i < 10000000 && Voices().size() < count; ++i) {
            ISndThreadPump();
            Step(0);
            std::this_thread::yield();
        }
        return Voices();
    }

    std::vector<HSndScriptContext> m_contexts;
    std::vector<HSound> m_sounds;
};

// Programs on their own context: the delays of the successive runs, and the global variables
// they leave.
struct ProgramCase {
    const char* what;
    std::string source;
    std::vector<uint32_t> delays;
    std::map<uint32_t, int32_t> globals;
};

std::string Repeat(const std::string& text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

TEST_F(SndScriptTest, ProgramsRunAsTheirInstructionsSay) {
    const ProgramCase cases[] = {
        {"END alone", "END; PUSH 1; PUSH 1; SETGLOBAL", {0}, {{1, 0}}},
        {"an empty program", "", {0}, {}},
        {"a wait of 250 ms", "PUSH 250; WAIT; PUSH 7; PUSH 1; SETGLOBAL", {250, 0}, {{1, 7}}},
        {"the longest wait", "PUSH 300000; WAIT", {300000, 0}, {}},
        {"a wait of 0 ends after 1 ms", "PUSH 0; WAIT; PUSH 7; PUSH 1; SETGLOBAL", {1, 0}, {{1, 0}}},
        {"a negative wait", "PUSH -5; WAIT; PUSH 7; PUSH 1; SETGLOBAL", {1, 0}, {{1, 0}}},
        {"a wait too long", "PUSH 300001; WAIT; PUSH 7; PUSH 1; SETGLOBAL", {1, 0}, {{1, 0}}},
        // Three instructions, then seven a round: the 499th stores the 71st count.
        {"a loop cut after 499 instructions",
         "PUSH 0; STOREVAR 0; POP; top: PUSHVAR 0; PUSH 1; ADD; STOREVAR 0; PUSH 1; SETGLOBAL; JMP top",
         {0},
         {{1, 71}}},
        {"a loop with a wait runs on", "top: PUSH 10; WAIT; JMP top", {10, 10, 10}, {}},
        {"SUB", "PUSH 10; PUSH 3; SUB; PUSH 1; SETGLOBAL", {0}, {{1, 7}}},
        {"LESS", "PUSH 3; PUSH 10; LESS; PUSH 1; SETGLOBAL; PUSH 10; PUSH 3; LESS; PUSH 2; SETGLOBAL",
         {0},
         {{1, 1}, {2, 0}}},
        {"EQUAL and NOTEQUAL",
         "PUSH 4; PUSH 4; EQUAL; PUSH 1; SETGLOBAL; PUSH 4; PUSH 4; NOTEQUAL; PUSH 2; SETGLOBAL",
         {0},
         {{1, 1}, {2, 0}}},
        {"ADD wraps", "PUSH 0x7FFFFFFF; PUSH 1; ADD; PUSH 1; SETGLOBAL", {0}, {{1, INT32_MIN}}},
        {"JZ and JNZ",
         "PUSH 0; JZ a; PUSH 5; PUSH 1; SETGLOBAL; a: PUSH 0; JNZ b; PUSH 6; PUSH 2; SETGLOBAL; b: END",
         {0},
         {{1, 0}, {2, 6}}},
        {"an empty stack yields its stale bottom value", "PUSH 42; POP; ADD; PUSH 1; SETGLOBAL", {0}, {{1, 84}}},
        {"STOREVAR on an empty stack keeps the stale value",
         "PUSH 5; POP; STOREVAR 3; PUSHVAR 3; ADD; PUSH 1; SETGLOBAL",
         {0},
         {{1, 10}}},
        {"POP and DROP on an empty stack", "POP; DROP; PUSH 3; PUSH 1; SETGLOBAL", {0}, {{1, 3}}},
        {"a full stack drops what is pushed", Repeat("PUSH 1;", 32) + "PUSH 99; ADD; PUSH 1; SETGLOBAL", {0},
         {{1, 2}}},
        {"variables past 31 are variable 0", "PUSH 7; STOREVAR 40; POP; PUSHVAR 0; PUSH 1; SETGLOBAL", {0},
         {{1, 7}}},
        {"variables keep across runs",
         "PUSH 9; STOREVAR 5; POP; PUSH 1; WAIT; PUSHVAR 5; PUSH 1; SETGLOBAL",
         {1, 0},
         {{1, 9}}},
        {"local variables, 0 when absent",
         "PUSH 5; PUSH 0x1234; SETLOCAL; PUSH 0x1234; GETLOCAL; PUSH 1; SETGLOBAL; PUSH 0x999; GETLOCAL; "
         "PUSH 2; SETGLOBAL",
         {0},
         {{1, 5}, {2, 0}}},
        {"global variables", "PUSH 3; PUSH 0x55; SETGLOBAL; PUSH 0x55; GETGLOBAL; PUSH 1; SETGLOBAL", {0},
         {{1, 3}, {0x55, 3}}},
        {"music mode and variant",
         "PUSH 6; SETMUSICMODE; GETMUSICMODE; PUSH 1; SETGLOBAL; GETVARIANT; PUSH 2; SETGLOBAL",
         {0},
         {{1, 6}, {2, 0}}},
        {"PLAY past the table starts nothing and goes on", "PUSH 5; PLAY; PUSH 4; PUSH 1; SETGLOBAL", {0},
         {{1, 4}}},
        {"a jump past the code ends", "JMP 0x7000; PUSH 4; PUSH 1; SETGLOBAL", {0}, {{1, 0}}},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [key, value] : c.globals)
            SndSetGlobalVar(key, 0);
        HSndScriptContext context = Context(TestSndScriptFile(c.source, {u"a.mp3"}));
        std::vector<uint32_t> delays;
        for (size_t run = 0; run < c.delays.size(); ++run)
            delays.push_back(SndScriptRun(context));
        EXPECT_EQ(delays, c.delays);
        for (const auto& [key, value] : c.globals)
            EXPECT_EQ(SndGetGlobalVar(key), value) << "variable " << key;
        EXPECT_EQ(SndScriptContextChildCount(context), 0u);
    }
}

TEST_F(SndScriptTest, CutAndUnknownInstructionsEndTheProgram) {
    const std::string before = TestSndScriptAssemble("PUSH 4; PUSH 1; SETGLOBAL");
    const std::string after = TestSndScriptAssemble("PUSH 5; PUSH 2; SETGLOBAL; PUSH 100; WAIT");
    const struct {
        const char* what;
        std::string code;
    } cases[] = {
        // The END the loader appends cannot complete a cut instruction at the end.
        {"a cut PUSH", std::string("\x02\x01\x00", 3)},
        {"a cut JMP", std::string("\x09", 1)},
        {"opcode 48", "\x30" + after},
        {"opcode 255", "\xFF" + after},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SndSetGlobalVar(1, 0);
        SndSetGlobalVar(2, 0);
        HSndScriptContext context = Context(TestSndScriptFileOfCode(before + c.code, {}));
        EXPECT_EQ(SndScriptRun(context), 0u);
        EXPECT_EQ(SndGetGlobalVar(1), 4);
        EXPECT_EQ(SndGetGlobalVar(2), 0);
        EXPECT_EQ(SndScriptRun(context), 0u);
    }
}

TEST_F(SndScriptTest, RandomValuesStayInTheirRangeAndRandomOtherAvoidsItsValue) {
    HSndScriptContext context = Context(TestSndScriptFile(
        "top: PUSH 2; PUSH 1; PUSH 3; RANDOMOTHER; PUSH 1; SETGLOBAL; PUSH 5; PUSH 2; RANDOM; PUSH 2; SETGLOBAL;"
        "PUSH 3; PUSH 3; PUSH 3; RANDOMOTHER; PUSH 3; SETGLOBAL; PUSH 1; WAIT; JMP top"));
    std::set<int32_t> other, plain;
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(SndScriptRun(context), 1u);
        other.insert(SndGetGlobalVar(1));
        plain.insert(SndGetGlobalVar(2));
        EXPECT_EQ(SndGetGlobalVar(3), 3);  // a one-value range has nothing else to give
    }
    EXPECT_EQ(other, (std::set<int32_t>{1, 3}));
    EXPECT_EQ(plain, (std::set<int32_t>{2, 3, 4, 5}));
}

TEST_F(SndScriptTest, CallbacksRunByTheirKeys) {
    static int calls;
    static int step = 3;
    calls = 0;
    SndRegisterCallback([](void* param) { calls += *(int*)param; }, 0x77, &step);
    HSndScriptContext context =
        Context(TestSndScriptFile("PUSH 0x77; CALLBACK; PUSH 0x78; CALLBACK; PUSH 0x77; CALLBACK"));
    EXPECT_EQ(SndScriptRun(context), 0u);
    EXPECT_EQ(calls, 6);
}

TEST_F(SndScriptTest, FadesOfTypesAndOcclusionTakeOnlyTheirRanges) {
    // A type outside 0..4 is ignored; scales are held to 0..1.
    int32_t type0 = SndGetTypeAttenuation(0);
    HSndScriptContext context = Context(TestSndScriptFile(
        "PUSH 0; PUSH 50; PUSH 7; FADETYPE; PUSH 0; PUSH 50; PUSH -1; FADETYPE;"
        "PUSH 0; PUSH 250; PUSH 2; FADETYPE; PUSH 0; PUSH -50; PUSH 1; FADETYPE; PUSH 0; PUSH 250; FADEOCCLUSION"));
    EXPECT_EQ(SndScriptRun(context), 0u);
    Step(100);
    EXPECT_EQ(SndGetTypeAttenuation(0), type0);
    EXPECT_EQ(SndGetTypeAttenuation(2), 0);
    EXPECT_EQ(SndGetTypeAttenuation(1), SND_ATTENUATION_SILENT);
    EXPECT_EQ(SndGetOcclusionAttenuation(), 0);
    HSndScriptContext down =
        Context(TestSndScriptFile("PUSH 0; PUSH -20; FADEOCCLUSION; PUSH 0; PUSH 100; PUSH 1; FADETYPE"));
    EXPECT_EQ(SndScriptRun(down), 0u);
    Step(100);
    EXPECT_EQ(SndGetOcclusionAttenuation(), SND_ATTENUATION_SILENT);
    EXPECT_EQ(SndGetTypeAttenuation(1), 0);
    SndOcclusionFade(1.0f, 0);
    Step(100);
}

// What a child sound is asked to play with, by the instructions before its PLAY.
struct ChildCase {
    const char* what;
    std::string source;
    uint32_t scriptFlags;
    uint32_t flagsSet;    // all of these
    uint32_t flagsClear;  // none of these
    float pan, ratio, distance;
    int32_t volumeOffset;
};

TEST_F(SndScriptTest, ChildrenTakeTheScriptsSettings) {
    constexpr uint32_t BASE = SND_FLAG_CATEGORY | 1;
    const ChildCase cases[] = {
        {"nothing set", "", 0, BASE, SND_FLAG_PAN | SND_FLAG_3D | SND_FLAG_LOOPING, 0, 0, 0, 0},
        {"the script's priority and meter kept", "", SND_FLAG_PRIORITY | SND_FLAG_LEVEL | SND_FLAG_UNIQUE,
         BASE | SND_FLAG_PRIORITY | SND_FLAG_LEVEL, SND_FLAG_UNIQUE, 0, 0, 0, 0},
        {"pan", "PUSH 50; PAN", 0, SND_FLAG_PAN, 0, 0.5f, 0, 0, 0},
        {"pan out of range", "PUSH 250; PAN", 0, SND_FLAG_PAN, 0, -1.0f, 0, 0, 0},
        {"volume", "PUSH 50; VOLUME", 0, SND_FLAG_VOLUME_OFFSET, 0, 0, 0, 0, SndVolumeToDb(0.5f)},
        {"volume out of range", "PUSH 150; VOLUME", 0, SND_FLAG_VOLUME_OFFSET, 0, 0, 0, 0, SND_ATTENUATION_SILENT},
        {"volume in dB", "PUSH -2000; VOLUMEDB", 0, SND_FLAG_VOLUME_OFFSET, 0, 0, 0, 0, -2000},
        {"volume in dB out of range", "PUSH 5; VOLUMEDB", 0, SND_FLAG_VOLUME_OFFSET, 0, 0, 0, 0,
         SND_ATTENUATION_SILENT},
        {"pitch", "PUSH 150; PITCH", 0, SND_FLAG_FREQUENCY, 0, 0, 1.5f, 0, 0},
        {"pitch out of range", "PUSH 10; PITCH", 0, SND_FLAG_FREQUENCY, 0, 0, 0.2f, 0, 0},
        {"positioned", "PUSH 10; DISTANCE; PUSH 1; POSITIONED", 0, SND_FLAG_3D | SND_FLAG_DISTANCE,
         SND_FLAG_MOVING, 0, 0, 120.0f, 0},
        {"positioned and moving", "PUSH 10; DISTANCE; PUSH 2; POSITIONED", 0,
         SND_FLAG_3D | SND_FLAG_MOVING | SND_FLAG_DISTANCE, 0, 0, 0, 120.0f, 0},
        {"positioned mode 3 is nothing", "PUSH 3; POSITIONED", 0, 0, SND_FLAG_3D, 0, 0, 0, 0},
        {"a panned sound is not positioned", "PUSH 50; PAN; PUSH 1; POSITIONED", 0, SND_FLAG_PAN, SND_FLAG_3D,
         0.5f, 0, 0, 0},
        // Without a distance the front drops the distance flag.
        {"a negative distance is none", "PUSH -3; DISTANCE; PUSH 1; POSITIONED", 0, SND_FLAG_3D,
         SND_FLAG_DISTANCE, 0, 0, 0, 0},
        {"looping", "PUSH 0; LOOP", 0, SND_FLAG_LOOPING, SND_FLAG_LOOP_SCRIPT, 0, 0, 0, 0},
        {"timed", "PUSH 800; LOOP", 0, SND_FLAG_LOOP_SCRIPT, SND_FLAG_LOOPING, 0, 0, 0, 0},
        {"metered", "METER", 0, SND_FLAG_LEVEL, 0, 0, 0, 0, 0},
    };
    std::u16string tone = Tone("a.mp3");
    int n = 0;
    for (const ChildCase& c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = Voices().size();
        // A file of its own for each program: the cache keeps the code of a name.
        std::string name = "s" + std::to_string(n++) + ".snd";
        HSound script = PlayScript(TestSndScriptFile(c.source + "; PUSH 0; PLAY; PUSH 1000; WAIT", {tone}),
                                   c.scriptFlags, name.c_str());
        std::vector<TestSndSound*> voices = WaitVoices(before + 1);
        ASSERT_EQ(voices.size(), before + 1);
        const SoundParams& played = voices.back()->played;
        EXPECT_EQ(played.flags & c.flagsSet, c.flagsSet) << std::hex << played.flags;
        EXPECT_EQ(played.flags & c.flagsClear, 0u) << std::hex << played.flags;
        if (c.flagsSet & SND_FLAG_PAN) {
            EXPECT_FLOAT_EQ(played.pan, c.pan);
        }
        if (c.flagsSet & SND_FLAG_FREQUENCY) {
            EXPECT_FLOAT_EQ(played.frequencyRatio, c.ratio);
        }
        if (c.flagsSet & SND_FLAG_DISTANCE) {
            EXPECT_FLOAT_EQ(played.distance, c.distance);
        }
        if (c.flagsSet & SND_FLAG_VOLUME_OFFSET) {
            EXPECT_EQ(played.volumeOffset, c.volumeOffset);
        }
        if (c.flagsSet & SND_FLAG_LOOP_SCRIPT) {
            EXPECT_EQ(played.duration, 800u);
        }
        SndStop(script, 0);
    }
}

TEST_F(SndScriptTest, AScriptWithoutHandleCannotMakeItsChildrenLoop) {
    std::u16string tone = Tone("a.mp3");
    EXPECT_EQ(PlayScript(TestSndScriptFile("PUSH 0; LOOP; PUSH 0; PLAY; PUSH 5000; WAIT", {tone}),
                         SND_FLAG_NO_HANDLE),
              nullptr);
    std::vector<TestSndSound*> voices = WaitVoices(1);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0]->played.flags & (SND_FLAG_LOOPING | SND_FLAG_LOOP_SCRIPT), 0u);
    EXPECT_EQ(voices[0]->played.flags & SND_FLAG_HANDLELESS, SND_FLAG_HANDLELESS);
    EXPECT_EQ(SndGetStatistic(2), 1u);
}

TEST_F(SndScriptTest, EnvelopesGoToTheNextChildOnly) {
    std::u16string tone = Tone("a.mp3");
    PlayScript(TestSndScriptFile("PUSH 0; PUSH -3000; VOLUMEKEY; PUSH 1000; PUSH 0; VOLUMEKEY;"
                                 "PUSH 0; PUSH -100; PANKEY; PUSH 1000; PUSH 100; PANKEY;"
                                 "PUSH 0; PUSH 50; PITCHKEY; PUSH 1000; PUSH 300; PITCHKEY;"
                                 "PUSH 0; PLAY; PUSH 0; PLAY; PUSH 5000; WAIT",
                                 {tone}));
    std::vector<TestSndSound*> voices = WaitVoices(2);
    ASSERT_EQ(voices.size(), 2u);
    // The two read their files apart: either may be voiced first.
    if (!(voices[0]->played.flags & SND_FLAG_VOLUME_ENVELOPE))
        std::swap(voices[0], voices[1]);
    const SoundParams& first = voices[0]->played;
    EXPECT_EQ(first.flags & SND_FLAGS_ENVELOPES, SND_FLAGS_ENVELOPES);
    EXPECT_EQ(first.volumeOffset, -3000);
    EXPECT_FLOAT_EQ(first.pan, -1.0f);
    EXPECT_FLOAT_EQ(first.frequencyRatio, 0.5f);
    EXPECT_EQ(voices[1]->played.flags & (SND_FLAGS_ENVELOPES | SND_FLAG_PAN | SND_FLAG_FREQUENCY), 0u);
    // Half way the first child's volume is half way along its keys; the pitch key past 2 is 0.2.
    Step(100);
    Step(100);
    Step(100);
    Step(100);
    Step(100);
    ASSERT_FALSE(voices[0]->volumes.empty());
    EXPECT_NEAR(voices[0]->volumes.back(), SndComputeAttenuation(&first) + 1500, 10);
    ASSERT_FALSE(voices[0]->pans.empty());
    EXPECT_NEAR(voices[0]->pans.back(), 0.0f, 0.01f);
    ASSERT_FALSE(voices[0]->frequencies.empty());
    const TestSndSound* data = voices[0]->duplicateOf ? voices[0]->duplicateOf : voices[0];
    float ratio = (float)voices[0]->frequencies.back() / (float)data->format.samplesPerSec;
    EXPECT_NEAR(ratio, 0.35f, 0.01f);
}

TEST_F(SndScriptTest, CategoriesGiveTheirTypeAndPositioning) {
    TestWriteFile(m_folder / "cat.ini", std::string("\xFF\xFE") + [] {
        std::string text = "[amb]\r\nSoundType=2\r\n3DMode=1\r\nMaxSounds=8\r\n[ui]\r\nSoundType=4\r\nMaxSounds=8\r\n";
        std::string wide;
        for (char c : text)
            wide += std::string{c, '\0'};
        return wide;
    }());
    SndLoadCategories(Wide(m_folder / "cat.ini").c_str());
    uint32_t amb = SndCategoryIdFromName("amb"), ui = SndCategoryIdFromName("ui");
    std::u16string tone = Tone("a.mp3");
    // The first play looks the mode up and keeps it, whatever the later categories.
    PlayScript(TestSndScriptFile("PUSH 10; DISTANCE; PUSH " + std::to_string(amb) + "; CATEGORY; PUSH 0; PLAY; PUSH " +
                                     std::to_string(ui) + "; CATEGORY; PUSH 0; PLAY; PUSH 5000; WAIT",
                                 {tone}));
    std::vector<TestSndSound*> voices = WaitVoices(2);
    ASSERT_EQ(voices.size(), 2u);
    if (voices[0]->played.categoryId != amb)
        std::swap(voices[0], voices[1]);
    EXPECT_EQ(voices[0]->played.categoryId, amb);
    EXPECT_EQ(voices[0]->played.flags & (SND_FLAG_TYPE_MASK | SND_FLAG_3D | SND_FLAG_DISTANCE),
              2u | SND_FLAG_3D | SND_FLAG_DISTANCE);
    EXPECT_EQ(voices[1]->played.categoryId, ui);
    EXPECT_EQ(voices[1]->played.flags & (SND_FLAG_TYPE_MASK | SND_FLAG_3D), 4u | SND_FLAG_3D);
}

TEST_F(SndScriptTest, WaitingForChildrenPollsEveryHalfSecond) {
    std::u16string tone = Tone("a.mp3");
    HSound script = PlayScript(TestSndScriptFile("PUSH 0; PLAY; WAITCHILDREN; PUSH 1; PUSH 1; SETGLOBAL; END", {tone}));
    std::vector<TestSndSound*> voices = WaitVoices(1);
    ASSERT_EQ(voices.size(), 1u);
    // The program's first run was now, or a millisecond later when the real clock passed one
    // during that update; the child ends 100 ms later.
    uint32_t started = m_clock;
    Step(100);
    voices[0]->playing = false;
    Step(1);
    while (m_clock - started < SND_SCRIPT_CHILD_POLL_MS - 1) {
        EXPECT_EQ(SndGetGlobalVar(1), 0);
        Step(1);
    }
    EXPECT_TRUE(SndIsPlaying(script));
    while (m_clock - started <= SND_SCRIPT_CHILD_POLL_MS + 2 && !SndGetGlobalVar(1))
        Step(1);
    EXPECT_EQ(SndGetGlobalVar(1), 1);
    EXPECT_LE(m_clock - started, SND_SCRIPT_CHILD_POLL_MS + 1);
    EXPECT_FALSE(SndIsPlaying(script));
    EXPECT_EQ(SndGetStatistic(2), 0u);
}

TEST_F(SndScriptTest, AnEndedProgramStaysWhileItsChildrenPlay) {
    std::u16string tone = Tone("a.mp3");
    HSound script = PlayScript(TestSndScriptFile("PUSH 0; PUSH 0; LOOP; PLAY", {tone}));
    std::vector<TestSndSound*> voices = WaitVoices(1);
    ASSERT_EQ(voices.size(), 1u);
    Step(1000);
    EXPECT_TRUE(SndIsPlaying(script));
    EXPECT_TRUE(voices[0]->playing);
    // Stopping the script stops its looping child.
    SndStop(script, 0);
    EXPECT_FALSE(SndIsPlaying(script));
    EXPECT_EQ(voices[0]->refCount, 0);
    EXPECT_EQ(SndGetStatistic(2), 0u);
}

TEST_F(SndScriptTest, StoppingAllSoundsEndsScriptsAndMusic) {
    std::u16string tone = Tone("a.mp3");
    TestLogLines log;
    SndScriptSetDebug(true);
    HSound script = PlayScript(TestSndScriptFile("PUSH 1; POSITIONED; PUSH 0; PLAY; PUSH 0; PUSH 0; PUSH 0; PUSH 0;"
                                                 "MUSIC; PUSH 100000; WAIT",
                                                 {tone}));
    SndScriptSetDebug(false);
    std::vector<std::string> lines = log.Read();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" 3D SndFile("), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("a.mp3)"), std::string::npos) << lines[0];
    EXPECT_EQ(SndMusicCount(), 1u);
    EXPECT_EQ(SndGetStatistic(2), 1u);
    SndStopAll(0);
    EXPECT_FALSE(SndIsPlaying(script));
    EXPECT_EQ(SndGetStatistic(2), 0u);
    EXPECT_EQ(SndMusicCount(), 0u);
}

TEST_F(SndScriptTest, ScriptVariablesReachTheRunningProgram) {
    HSound script =
        PlayScript(TestSndScriptFile("top: PUSH 0x10; GETLOCAL; PUSH 1; SETGLOBAL; PUSH 100; WAIT; JMP top"));
    ASSERT_TRUE(SndIsPlaying(script));
    SndSetScriptVar(script, 0x10, 5);
    Step(110);
    EXPECT_EQ(SndGetGlobalVar(1), 5);
}

TEST_F(SndScriptTest, ACallbackMayStopItsOwnScript) {
    static HSound s_self;
    HSound script = PlayScript(TestSndScriptFile("PUSH 1000; WAIT; PUSH 0x42; CALLBACK; PUSH 2; PUSH 1; SETGLOBAL"));
    s_self = script;
    SndRegisterCallback([](void*) { SndStop(s_self, 0); }, 0x42, nullptr);
    ASSERT_TRUE(SndIsPlaying(script));
    Step(1010);
    EXPECT_FALSE(SndIsPlaying(script));
    EXPECT_EQ(SndGetGlobalVar(1), 0);  // the stopped program goes no further
    EXPECT_EQ(SndGetStatistic(2), 0u);
}

TEST_F(SndScriptTest, AScriptPlayingItselfWaitsForTheNextUpdate) {
    HSound script = PlayScript(TestSndScriptFile("PUSH 0; PLAY; PUSH 1000; WAIT", {u"self.snd"}), 0, "self.snd");
    ASSERT_TRUE(SndIsPlaying(script));
    // Each script's child starts at once and its program runs from a later update on, so a
    // program that plays itself makes a few more sounds an update, never an endless chain
    // (the child's name, joined to the folder, is a cache entry of its own, read anew).
    unsigned last = SndGetStatistic(2);
    for (int i = 0; i < 10000000 && SndGetStatistic(2) < 12; ++i) {
        Step(i % 2);
        EXPECT_LE(SndGetStatistic(2), last + 2);
        last = SndGetStatistic(2);
        std::this_thread::yield();
    }
    EXPECT_EQ(SndGetStatistic(2), 12u);
}

TEST_F(SndScriptTest, AReverbScriptBecomesASourceAndAPresetPastTheTableIsSkipped) {
    std::string text = "[hall]\r\nRoomEffect=-1000\r\nDecayTime=2.5\r\nReverb=1500\r\n";
    std::string wide = "\xFF\xFE";
    for (char c : text)
        wide += std::string{c, '\0'};
    TestWriteFile(m_folder / "eax.ini", wide);
    ASSERT_NE(SndLoadReverbPresets(Wide(m_folder / "eax.ini").c_str()), 0);
    ReverbPreset before = *SndGetCurrentReverb();
    PlayScript(TestSndScriptFile("PUSH 9; REVERB; PUSH 100000; WAIT"), 0, "far.snd");
    Step(200);
    EXPECT_EQ(memcmp(SndGetCurrentReverb(), &before, sizeof(before)), 0);
    PlayScript(TestSndScriptFile("PUSH 0; REVERB; PUSH 100000; WAIT"), 0, "hall.snd");
    Step(200);
    EXPECT_EQ(SndGetCurrentReverb()->decayTime, 2.5f);
    EXPECT_EQ(SndGetCurrentReverb()->reverb, 1500);
}

TEST_F(SndScriptTest, MusicFromAScriptFollowsItsVolumeKeys) {
    std::u16string tone = Tone("music.mp3");
    HSound script = PlayScript(TestSndScriptFile("PUSH 0; PUSH -4000; VOLUMEKEY; PUSH 1000; PUSH 0; VOLUMEKEY;"
                                                 "PUSH 3; PUSH 2; PUSH 1; PUSH 0; MUSIC; MUSICPLAYING; PUSH 1; "
                                                 "SETGLOBAL; WAITCHILDREN",
                                                 {tone}));
    EXPECT_EQ(SndGetGlobalVar(1), 1);
    const int32_t* state = SndGetMusicState();
    EXPECT_EQ(std::vector<int32_t>(state + 3, state + 6), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(SndMusicCount(), 1u);
    std::vector<TestSndSound*> voices = WaitVoices(1);
    ASSERT_EQ(voices.size(), 1u);
    const SoundParams& played = voices[0]->played;
    EXPECT_EQ(played.categoryId, SND_CATEGORY_MUSIC);
    EXPECT_EQ(played.volumeOffset, -4000);
    int32_t full = played.attenuation + 4000;
    // Every step is past the music's 50 ms; the real clock may add a millisecond to a step.
    for (int i = 0; i < 8; ++i)
        Step(60);
    ASSERT_FALSE(voices[0]->volumes.empty());
    EXPECT_NEAR(voices[0]->volumes.back(), full - 4000 + 4 * 480, 20);
    for (int i = 0; i < 12; ++i)
        Step(60);
    EXPECT_EQ(voices[0]->volumes.back(), full);
    // The script waits for its music; stopping it stops the music.
    EXPECT_TRUE(SndIsPlaying(script));
    SndStop(script, 0);
    for (int i = 0; i < 10000000 && SndMusicCount(); ++i) {
        ISndThreadPump();
        Step(10);
        std::this_thread::yield();
    }
    EXPECT_EQ(SndMusicCount(), 0u);
}

}  // namespace
