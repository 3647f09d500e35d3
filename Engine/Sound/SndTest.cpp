#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndReverb.h"

#include "Base/Os/Linux/Exe/OsSysInfo.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Engine/Sound/OpenAL/OpenALDevice.h"
#include "Tests/Support/TestOpenAL.h"
#include "Base/Rtl/StrConv.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A profile file as the program reads them: UTF-16 with its mark.
std::string ProfileBytes(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    return wide;
}

std::u16string WidePath(const fs::path& path) {
    char16_t wide[1024];
    StrUtf8ToUtf16(wide, 1024, path.c_str());
    return wide;
}

std::vector<std::string> Drain(LogQueue* log) {
    std::vector<std::string> lines;
    int severity = 0;
    while (const char16_t* text = LogQueueRead(log, &severity)) {
        char narrow[2048];
        StrUtf16ToUtf8(narrow, sizeof(narrow), text);
        lines.push_back(narrow);
    }
    return lines;
}

class SndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestOpenALUseLoopback(MG_OPENAL_TEST_CONF); }
    SndTest() : m_folder(TestMakeTempFolder("SndTest")), m_log(LogQueueCreate(0)) {}
    ~SndTest() override {
        SndResetState();
        SndSetDeviceOption(SND_DEVICE_AUTO);
        LogQueueDestroy(m_log);
        fs::remove_all(m_folder);
    }
    std::u16string Write(const char* name, const std::string& text) {
        TestWriteFile(m_folder / name, ProfileBytes(text));
        return WidePath(m_folder / name);
    }
    fs::path m_folder;
    LogQueue* m_log;
};

TEST(SndCategoryTest, NamesPackIntoTheirIds) {
    EXPECT_EQ(SndCategoryIdFromName("music"), SND_CATEGORY_MUSIC);
    // Only the first seven characters count, and only the letters among them.
    EXPECT_EQ(SndCategoryIdFromName("musicXY"), SND_CATEGORY_MUSIC);
    EXPECT_EQ(SndCategoryIdFromName("music12z"), SndCategoryIdFromName("music12"));
    EXPECT_EQ(SndCategoryIdFromName(""), 0x30000000u);
    // 'k' shares its digit with 'j', 'v' with 'q', 'z' with 'x'.
    EXPECT_EQ(SndCategoryIdFromName("k"), SndCategoryIdFromName("j"));
    EXPECT_EQ(SndCategoryIdFromName("v"), SndCategoryIdFromName("q"));
    EXPECT_EQ(SndCategoryIdFromName("z"), SndCategoryIdFromName("x"));
    EXPECT_NE(SndCategoryIdFromName("ab"), SndCategoryIdFromName("ba"));
    // Capitals and digits neither add nor multiply; a lone 'a' is the empty name's id.
    EXPECT_EQ(SndCategoryIdFromName("Xab"), SndCategoryIdFromName("ab"));
    EXPECT_EQ(SndCategoryIdFromName("a1B"), 0x30000000u);
    EXPECT_EQ(SndCategoryIdFromName("a"), 0x30000000u);
}

// Tens of thousands of sections cost a few looks each, not one per category made before.
TEST_F(SndTest, ManyCategoriesAreFoundByTheirIdsInFewLooks) {
    std::string text;
    unsigned count = 0;
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            for (char c = 'a'; c <= 'z'; c += 1) {
                text += std::string("[") + a + b + c + "]\r\nMaxSounds=3\r\n";
                ++count;
            }
    std::u16string path = Write("many.ini", text);
    uint64_t before = ISndCategoryProbes();
    SndLoadCategories(path.c_str());
    uint64_t looks = ISndCategoryProbes() - before;
    EXPECT_GT(SndCategoryCount(), 10000u);
    EXPECT_LT(looks, (uint64_t)count * 8);
    EXPECT_EQ(SndCategoryGet(SndCategoryIdFromName("qrs"))->id, SndCategoryIdFromName("qrs"));
}

TEST_F(SndTest, TheCategoryFileMakesItsCategoriesAndSkipsLongNames) {
    std::u16string path = Write("cat.ini",
                                "[music]\r\nVolume=-300\r\nMaxSounds=6\r\nMinSounds=2\r\nSoundType=3\r\n"
                                "[ui]\r\nEffects=0x10\r\n[toolongname]\r\nVolume=-1\r\n");
    SndLoadCategories(path.c_str());
    EXPECT_TRUE(SndHasCategoryFile());
    EXPECT_EQ(SndCategoryCount(), 2u);
    SndCategory* music = SndCategoryGet(SND_CATEGORY_MUSIC);
    EXPECT_EQ(music->id, SND_CATEGORY_MUSIC);
    EXPECT_EQ(music->volume, -300);
    EXPECT_EQ(music->maxSounds, 6u);
    EXPECT_EQ(music->minSounds, 2u);
    EXPECT_EQ(music->limit, 6u);  // the load factor starts at 1
    EXPECT_EQ(music->soundType, 3u);
    EXPECT_EQ(music->effects, -10000);
    SndCategory* ui = SndCategoryGet(SndCategoryIdFromName("ui"));
    EXPECT_STREQ(ui->name, "ui");
    EXPECT_EQ(ui->effects, 16);
    EXPECT_EQ(ui->maxSounds, 8u);
    std::vector<std::string> lines = Drain(m_log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Sound: Category name 'toolongname' is longer than seven characters");
    // An unknown id takes the default category, made with the file's zero limits.
    SndCategory* unknown = SndCategoryGet(0x31234567);
    EXPECT_EQ(unknown->id, SND_CATEGORY_DEFAULT);
    EXPECT_EQ(unknown->maxSounds, 0u);
    EXPECT_EQ(SndCategoryGet(0x37654321), unknown);
}

TEST_F(SndTest, WithoutACategoryFileTheDefaultCategoryHasRoom) {
    SndLoadCategories(nullptr);
    SndLoadCategories(u"");
    EXPECT_TRUE(Drain(m_log).empty());
    std::u16string missing = WidePath(m_folder / "none.ini");
    SndLoadCategories(missing.c_str());
    std::vector<std::string> lines = Drain(m_log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Sound: Failed to load category init file"), std::string::npos);
    EXPECT_FALSE(SndHasCategoryFile());
    SndCategory* category = SndCategoryGet(SND_CATEGORY_DEFAULT);
    EXPECT_EQ(category->minSounds, 4u);
    EXPECT_EQ(category->limit, 8u);
    EXPECT_EQ(category->maxSounds, 12u);
}

TEST_F(SndTest, LimitsFollowTheLoadFactorSoloAndMute) {
    std::u16string path = Write("cat.ini",
                                "[a]\r\nMinSounds=2\r\nMaxSounds=10\r\n[b]\r\nMaxSounds=4\r\nMinSounds=4\r\nMute=1\r\n");
    SndLoadCategories(path.c_str());
    SndCategory* a = SndCategoryGet(SndCategoryIdFromName("a"));
    SndCategory* b = SndCategoryGet(SndCategoryIdFromName("b"));
    EXPECT_EQ(a->limit, 10u);
    EXPECT_EQ(b->limit, 0u);
    SndCategoryUpdateLimits(0.5f);
    EXPECT_EQ(a->limit, 6u);
    // A change of one voice is not worth it.
    SndCategoryUpdateLimits(0.4f);
    EXPECT_EQ(a->limit, 6u);
    SndCategoryUpdateLimits(0.0f);
    EXPECT_EQ(a->limit, 2u);
    // 4 to 12: 8 at one half; 9 is within one of it, 10 is not.
    std::u16string mid = Write("mid.ini", "[m]\r\nMinSounds=4\r\nMaxSounds=12\r\n");
    SndLoadCategories(mid.c_str());
    SndCategory* m = SndCategoryGet(SndCategoryIdFromName("m"));
    for (auto step : {std::pair<float, unsigned>{0.5f, 8}, {0.625f, 8}, {0.75f, 10}}) {
        SndCategoryUpdateLimits(step.first);
        EXPECT_EQ(m->limit, step.second) << step.first;
    }
    std::u16string solo = Write("solo.ini", "[c]\r\nSolo=1\r\nMaxSounds=3\r\n");
    SndLoadCategories(solo.c_str());
    SndCategoryUpdateLimits(1.0f);
    EXPECT_EQ(a->limit, 0u);
    EXPECT_EQ(SndCategoryGet(SndCategoryIdFromName("c"))->limit, 3u);
    // A muted solo category is silent too.
    std::u16string muted = Write("muted.ini", "[c]\r\nSolo=1\r\nMute=1\r\nMaxSounds=3\r\n");
    SndLoadCategories(muted.c_str());
    EXPECT_EQ(SndCategoryGet(SndCategoryIdFromName("c"))->limit, 0u);
}

// Counts past what 32 bits of signed voices hold give limits within the counts, whatever the
// load factor, never a wrapped difference.
TEST_F(SndTest, LimitsOfOutlandishCountsStayInRange) {
    std::u16string path = Write("cat.ini",
                                "[big]\r\nMaxSounds=-2147483648\r\nMinSounds=1000\r\n"
                                "[huge]\r\nMaxSounds=99999999999\r\nMinSounds=-5\r\n");
    SndLoadCategories(path.c_str());
    SndCategory* big = SndCategoryGet(SndCategoryIdFromName("big"));
    EXPECT_EQ(big->maxSounds, 0x80000000u);
    for (float load : {0.5f, -3.0f, 1e30f, NAN})
        SndCategoryUpdateLimits(load);
    SndCategoryUpdateLimits(0.0f);
    EXPECT_EQ(big->limit, 1000u);
    SndCategoryUpdateLimits(1.0f);
    EXPECT_EQ(big->limit, 0x80000000u);
    SndCategoryUpdateLimits(-1.0f);
    EXPECT_EQ(big->limit, 0u);
}

TEST_F(SndTest, ReverbPresetsTakeTheirSectionsInOrderWithDefaults) {
    std::u16string path = Write("eax.ini",
                                "[hall]\r\nDecayTime=2.5\r\nReverbPan=0, 0, 1\r\nRoomEffect=-2000\r\n"
                                "[room]\r\nReflectionsPan=0.5,-0.5\r\n");
    EXPECT_NE(SndLoadReverbPresets(path.c_str()), 0);
    ASSERT_EQ(SndGetReverbPresetCount(), 2u);
    const ReverbPreset* hall = SndGetReverbPreset(0);
    EXPECT_FLOAT_EQ(hall->decayTime, 2.5f);
    EXPECT_EQ(hall->roomEffect, -2000);
    EXPECT_FLOAT_EQ(hall->reverbPan[0], 0.0f);
    EXPECT_FLOAT_EQ(hall->reverbPan[2], 1.0f);
    EXPECT_EQ(hall->reverb, 200);
    const ReverbPreset* room = SndGetReverbPreset(1);
    EXPECT_FLOAT_EQ(room->reflectionsPan[0], 0.5f);
    EXPECT_FLOAT_EQ(room->reflectionsPan[1], -0.5f);
    EXPECT_FLOAT_EQ(room->reflectionsPan[2], 0.0f);
    EXPECT_FLOAT_EQ(room->decayTime, SND_REVERB_DEFAULT.decayTime);
    EXPECT_FLOAT_EQ(room->airAbsorptionHf, -5.0f);

    std::u16string missing = WidePath(m_folder / "none.ini");
    Drain(m_log);
    EXPECT_EQ(SndLoadReverbPresets(nullptr), 0);
    // An unreadable file answers 0 and adds nothing; the table keeps what it holds.
    EXPECT_EQ(SndLoadReverbPresets(missing.c_str()), 0);
    EXPECT_EQ(SndGetReverbPresetCount(), 2u);
    std::vector<std::string> lines = Drain(m_log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Sound: Failed to load eax init file"), std::string::npos);
}

// The FMOD and DirectSound devices find no library on Linux: where the options name them,
// OpenAL stands in, with one line (after the kit's own failure line); option 4 is silent, and
// a device that fails resets sound.
TEST_F(SndTest, DeviceOptionsWithoutTheirDeviceTakeOpenAL) {
    struct Case {
        int option;
        bool on;
        std::vector<std::string> lines;  // the first lines
    };
    const std::vector<std::string> fmod = {"Unable to initialize FMod.", "Sound: no FMOD device here, trying OpenAL"};
    const Case cases[] = {
        {SND_DEVICE_NONE, false, {}},
        {SND_DEVICE_AUTO, true, fmod},
        {SND_DEVICE_FMOD, true, fmod},
        {SND_DEVICE_DSOUND, true, {"Sound: no DirectSound device here, trying OpenAL"}},
        {SND_DEVICE_OPENAL, true, {}},
        {9, false, {"Sound failed to init"}},  // keeps the null device
    };
    std::u16string categories = Write("cat.ini", "[ui]\r\n");
    for (const Case& c : cases) {
        SndSetDeviceOption(c.option);
        SndSetGlobalVar(0x636FFF0F, 1);
        SndSetGlobalVar(0x30001F5E, 7);
        SndLoadCategories(categories.c_str());
        Drain(m_log);
        SndInitialize(1);
        std::vector<std::string> lines = Drain(m_log);
        EXPECT_EQ(SndIsOn(), c.on) << c.option;
        // The stand-in's lines come first; OpenAL may add its own after them.
        ASSERT_GE(lines.size(), c.lines.size()) << c.option;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + (long)c.lines.size()), c.lines) << c.option;
        if (!c.on && c.lines.empty()) {
            EXPECT_TRUE(lines.empty()) << c.option;
        }
        for (size_t i = c.lines.size(); i < lines.size(); ++i)
            EXPECT_EQ(lines[i].find("trying OpenAL"), std::string::npos) << c.option;
        if (c.on) {
            EXPECT_EQ(SndGetDevice(), SndGetOpenALDevice()) << c.option;
            OsSystemInfo info;
            OsGetSystemInfoNoClock(&info);
            EXPECT_EQ(std::string(info.soundDevice, strnlen(info.soundDevice, sizeof(info.soundDevice))),
                      std::string(SndGetDevice()->GetDeviceName()).substr(0, 23));
        } else if (!c.lines.empty()) {
            // The failure resets sound: variables and categories are gone.
            EXPECT_EQ(SndGetGlobalVar(0x636FFF0F), 0) << c.option;
            EXPECT_FALSE(SndHasCategoryFile());
        } else {
            EXPECT_EQ(SndGetGlobalVar(0x636FFF0F), 1);
            EXPECT_EQ(SndGetGlobalVar(0x30001F5E), 0);
            EXPECT_TRUE(SndHasCategoryFile());
            EXPECT_TRUE(SndIsNullDevice());
        }
        SndResetState();
    }
}

TEST_F(SndTest, TheMuteDeviceBringsSoundOnUntilReset) {
    SndSetDeviceOption(SND_DEVICE_MUTE);
    SndSetGlobalVar(0x4DD95B92, 3);
    Drain(m_log);
    SndInitialize(1);
    EXPECT_TRUE(Drain(m_log).empty());
    EXPECT_TRUE(SndIsOn());
    EXPECT_EQ(SndGetDevice(), SndGetMuteDevice());
    EXPECT_EQ(SndGetGlobalVar(0x4DD95B92), 0);
    SndResetState();
    EXPECT_FALSE(SndIsOn());
    EXPECT_TRUE(SndIsNullDevice());
}

TEST(SndFrontTest, VolumesConvertToAttenuationsAndChannelRowsClamp) {
    EXPECT_EQ(SndVolumeToDb(0.0f), -10000);
    EXPECT_EQ(SndVolumeToDb(0.0099f), -10000);
    EXPECT_EQ(SndVolumeToDb(0.5f), -602);
    EXPECT_EQ(SndVolumeToDb(1.0f), 0);
    EXPECT_NEAR(SndDbToVolume(-602), 0.5f, 1e-4f);
    EXPECT_ASSERT(SndVolumeToDb(1.5f), "volume <= 1.0f");
    // Messages name an archive file by its id.
    char16_t path[FILE_ID_MAX_PATH], label[SND_FILE_LABEL_CHARS];
    MakeArchiveFilePath(path, 175192);
    EXPECT_EQ(std::u16string(SndFileLabel(path, label)), u"0x02ac58");
    EXPECT_EQ(std::u16string(SndFileLabel(u"a/b.mp3", label)), u"a/b.mp3");
    struct Case {
        int level;
        unsigned steps, limit;
    };
    for (Case c : {Case{7, 12, 14}, Case{-3, 4, 6}, Case{1, 6, 8}, Case{2, 8, 10}}) {
        SndSetChannelsPref(c.level);
        EXPECT_EQ(SndGetDecodeSteps(), c.steps) << c.level;
        EXPECT_EQ(SndGetDecodeLimit(), c.limit) << c.level;
    }
    EXPECT_EQ(SndGetChannelsPref(), 2);
}

TEST(SndFrontTest, TheNullDeviceAnswersNothing) {
    CSoundDevice* null = SndGetNullDevice();
    WaveFormat format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    EXPECT_FALSE(null->Initialize());
    EXPECT_EQ(null->CreateSound(0, &format, 16, nullptr), nullptr);
    EXPECT_STREQ(null->GetDeviceName(), "Unknown Device");
    EXPECT_STREQ(null->GetVendorName(), "Unknown Vendor");
    uint32_t position = 5;
    EXPECT_FALSE(null->GetPlayPosition(nullptr, &position));
    EXPECT_FALSE(null->IsLost());
}

TEST(SndReverbTest, ClampsHoldEveryFieldInItsRow) {
    ReverbPreset p = SND_REVERB_DEFAULT;
    p.reverb = 4000;
    p.decayTime = 0.0f;
    p.reverbPan[1] = -3.0f;
    SndClampReverb(&p);
    EXPECT_EQ(p.reverb, 2000);
    EXPECT_FLOAT_EQ(p.decayTime, 0.1f);
    EXPECT_FLOAT_EQ(p.reverbPan[1], -1.0f);
    EXPECT_EQ(p.roomEffect, SND_REVERB_DEFAULT.roomEffect);
    SoundEffectParams e;
    SndDefaultEffectParams(&e);
    e.direct = 5000;
    e.occlusion = 10;
    e.occlusionRoomRatio = 99.0f;
    e.exclusionLfRatio = -1.0f;
    SndClampEffectParams(&e);
    EXPECT_EQ(e.direct, 1000);
    EXPECT_EQ(e.occlusion, 0);
    EXPECT_FLOAT_EQ(e.occlusionRoomRatio, 99.0f);
    EXPECT_FLOAT_EQ(e.exclusionLfRatio, 0.0f);
}

TEST_F(SndTest, ForegroundAndVariablesAreKeptUntilReset) {
    EXPECT_TRUE(SndGetForeground());
    SndSetForeground(false);
    EXPECT_FALSE(SndGetForeground());
    SndSetForeground(true);
    EXPECT_EQ(SndGetGlobalVar(0x12345678), 0);
    SndSetGlobalVar(0x12345678, -5);
    SndSetGlobalVar(0x12345678, 9);
    EXPECT_EQ(SndGetGlobalVar(0x12345678), 9);
    SndResetState();
    EXPECT_EQ(SndGetGlobalVar(0x12345678), 0);
}

}  // namespace
