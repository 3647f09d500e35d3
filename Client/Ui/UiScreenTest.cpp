// Screenshots on a recording device, into a pictures folder of the test's own: the next
// number, the folder from the user's folder settings, a second press ignored, the interface
// hidden only with the modifier, a name taken between search and write left alone, the
// bitmap switch and failures reported, and the quality settings restored on every path.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvPrefs.h"
#include "Client/Comm/CommCli.h"
#include "Client/Param/Param.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiScreen.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapPref.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::u16string> s_chat;

void RecordChat(void*, uint32_t, uintptr_t payload, uintptr_t) {
    s_chat.push_back(((const CommCliUiChat*)payload)->text);
}

// A path of the program's as the system spells it (the tests' paths are ASCII).
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text; ++text)
        out += *text == u'\\' ? '/' : (char)*text;
    return out;
}

class UiScreenTest : public UiDialogFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        StartGrDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 64);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 32);
        m_root = TestMakeTempFolder("UiScreen");
        m_pictures = m_root / "pics";
        m_oldHome = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", m_root.c_str(), 1);
        setenv("XDG_PICTURES_DIR", m_pictures.c_str(), 1);
        s_chat.clear();
        FrameRegisterMessage(UI_MSG_CHAT_MESSAGE, RecordChat, nullptr);
        s_hookCalls = 0;
    }
    void TearDown() override {
        IUiScreenshotSetBeforeWrite(nullptr);
        FrameUnregisterMessage(UI_MSG_CHAT_MESSAGE, RecordChat, nullptr);
        unsetenv("XDG_PICTURES_DIR");
        setenv("HOME", m_oldHome.c_str(), 1);
        fs::remove_all(m_root);
        IFrameDestroyRoot();
        StopGrDevice();
        UiDialogFixture::TearDown();
    }
    fs::path Screens() const { return m_pictures / "Screens"; }
    void Touch(const std::string& name, const std::string& content = "x") {
        fs::create_directories(Screens());
        std::ofstream(Screens() / name) << content;
    }
    // The number the next path carries, 0 for none.
    unsigned NextNumber() {
        char16_t path[260];
        if (!UiScreenshotPath(260, path))
            return 0;
        std::string name = fs::path(Narrow(path)).filename().string();
        return (unsigned)std::stoul(name.substr(2, 3));
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        if (fs::exists(Screens()))
            for (const auto& entry : fs::directory_iterator(Screens()))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::u16string Failed() { return TextBuildCoded(UI_SCREENSHOT_TEXT_FAILED); }

    static unsigned s_hookCalls;
    fs::path m_root, m_pictures;
    std::string m_oldHome;
};
unsigned UiScreenTest::s_hookCalls;

TEST_F(UiScreenTest, NextNumberFollowsTheHighestOrTakesTheFirstFree) {
    struct Case {
        std::vector<std::string> present;
        unsigned next;
    };
    std::vector<std::string> all;
    for (unsigned n = 1; n <= 999; ++n) {
        char name[16];
        snprintf(name, sizeof(name), "tn%03u.jpg", n);
        all.push_back(name);
    }
    const std::vector<Case> cases = {
        {{}, 1},
        {{"tn001.jpg", "tn005.bmp"}, 6},
        {{"tn999.jpg", "tn001.jpg", "tn002.bmp", "tn004.jpg"}, 3},
        {{"tn12.jpg", "tnabc.jpg", "shot.jpg", "tn007.jpeg"}, 1},  // none is a numbered shot
        {all, 0},
    };
    for (const Case& c : cases) {
        fs::remove_all(Screens());
        for (const std::string& name : c.present)
            Touch(name);
        EXPECT_EQ(NextNumber(), c.next) << c.present.size();
    }
}

TEST_F(UiScreenTest, FolderComesFromTheUsersFolderSettingsElseTheHomePictures) {
    unsetenv("XDG_PICTURES_DIR");
    fs::path config = m_root / "config";
    fs::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    char16_t folder[260];
    ASSERT_TRUE(UiScreenshotFolder(folder, 260));
    EXPECT_EQ(fs::path(Narrow(folder)), fs::path(m_root / "Pictures" / "Screens"));
    std::ofstream(config / "user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                                             << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    ASSERT_TRUE(UiScreenshotFolder(folder, 260));
    EXPECT_EQ(fs::path(Narrow(folder)), fs::path(m_root / "Bilder" / "Screens"));
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(UiScreenTest, ASecondPressIsIgnoredAndOnlyTheModifierHidesTheInterface) {
    for (bool include : {true, false}) {
        MapSetPref(MAP_PREF_REFLECTIONS, 1);
        int impostors = ModelGetImpostorSuppressCount();
        UiScreenshotBegin(include);
        EXPECT_TRUE(UiScreenshotIsPending());
        EXPECT_EQ(FrameIsInterfaceShown(), include);
        EXPECT_EQ(AvIsDrawEnabled(), include);
        EXPECT_FALSE(FrameIsCursorShown());
        EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), 3);
        EXPECT_EQ(ModelGetImpostorSuppressCount(), impostors + 1);
        // The second press changes nothing, so the first's saved settings come back.
        UiScreenshotBegin(!include);
        EXPECT_EQ(FrameIsInterfaceShown(), include);
        EXPECT_EQ(ModelGetImpostorSuppressCount(), impostors + 1);
        UiScreenshotTake();
        EXPECT_FALSE(UiScreenshotIsPending());
        EXPECT_TRUE(FrameIsInterfaceShown());
        EXPECT_TRUE(AvIsDrawEnabled());
        EXPECT_TRUE(FrameIsCursorShown());
        EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), 1);
        EXPECT_EQ(ModelGetImpostorSuppressCount(), impostors);
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"tn001.jpg", "tn002.jpg"}));
}

TEST_F(UiScreenTest, EveryPathReportsAndRestoresTheSettings) {
    enum Setup { JPEG, BMP_SWITCH, NO_FOLDER, NO_SIZE, BMP_FAILS };
    struct Case {
        Setup setup;
        std::vector<std::string> files;
        bool saved;
        bool reported;
    };
    const Case cases[] = {
        {JPEG, {"tn001.jpg"}, true, true},
        {BMP_SWITCH, {"tn001.bmp"}, true, true},
        {NO_FOLDER, {}, false, true},
        {NO_SIZE, {}, false, false},  // nothing to read: nothing written, nothing said
        {BMP_FAILS, {}, false, true},
    };
    for (const Case& c : cases) {
        fs::remove_all(m_pictures);
        fs::remove_all(m_root / "file");
        s_chat.clear();
        ParamSetFlag(PARAM_BMP, c.setup == BMP_SWITCH || c.setup == BMP_FAILS);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, c.setup == NO_SIZE ? 0 : 64);
        if (c.setup == NO_FOLDER) {
            // The pictures folder would have to be made inside a file.
            std::ofstream(m_root / "file") << "x";
            setenv("XDG_PICTURES_DIR", (m_root / "file" / "pics").c_str(), 1);
        } else {
            setenv("XDG_PICTURES_DIR", m_pictures.c_str(), 1);
        }
        if (c.setup == BMP_FAILS) {
            // The folder turns into a file just before the write.
            IUiScreenshotSetBeforeWrite([](const char16_t* path) {
                fs::path folder = fs::path(Narrow(path)).parent_path();
                fs::remove_all(folder);
                std::ofstream(folder) << "x";
            });
        }
        MapSetPref(MAP_PREF_REFLECTIONS, 2);
        MapSetPref(MAP_PREF_TEX_QUALITY, 1);
        AvPrefsSet(AV_PREF_SHADOW_QUALITY, 1);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, UI_SCREENSHOT_METRIC_TEXTURE_DETAIL, 2);
        GrDeviceSetModeMetric(m_device, GR_MODE_FULL_SCREEN, UI_SCREENSHOT_METRIC_TEXTURE_DETAIL, 1);
        UiScreenshotBegin(true);
        EXPECT_EQ(AvPrefsGet(AV_PREF_SHADOW_QUALITY), 3u);
        EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), 3);
        EXPECT_EQ(GrDeviceGetModeMetric(m_device, GR_MODE_WINDOWED, UI_SCREENSHOT_METRIC_TEXTURE_DETAIL), 0u);
        EXPECT_EQ(GrDeviceGetModeMetric(m_device, GR_MODE_FULL_SCREEN, UI_SCREENSHOT_METRIC_TEXTURE_DETAIL), 0u);
        UiScreenshotTake();
        IUiScreenshotSetBeforeWrite(nullptr);
        int setup = c.setup;
        EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), 2) << setup;
        EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), 1) << setup;
        EXPECT_EQ(AvPrefsGet(AV_PREF_SHADOW_QUALITY), 1u) << setup;
        EXPECT_EQ(GrDeviceGetModeMetric(m_device, GR_MODE_WINDOWED, UI_SCREENSHOT_METRIC_TEXTURE_DETAIL), 2u) << setup;
        EXPECT_EQ(GrDeviceGetModeMetric(m_device, GR_MODE_FULL_SCREEN, UI_SCREENSHOT_METRIC_TEXTURE_DETAIL), 1u) << setup;
        EXPECT_TRUE(FrameIsCursorShown()) << setup;
        if (c.setup != BMP_FAILS) {
            EXPECT_EQ(Files(), c.files) << setup;
        }
        ASSERT_EQ(s_chat.size(), c.reported ? 1u : 0u) << setup;
        if (!c.reported)
            continue;
        if (c.saved) {
            std::string shown = (Screens() / c.files[0]).string();
            std::u16string wide(shown.begin(), shown.end());
            EXPECT_EQ(s_chat[0], std::u16string(TextBuildCodedArgs(UI_SCREENSHOT_TEXT_SAVED,
                                                                   {{TEXT_PARAM_STR1, wide.c_str()}})))
                << setup;
        } else {
            EXPECT_EQ(s_chat[0], Failed()) << setup;
        }
    }
    ParamSetFlag(PARAM_BMP, 0);
}

TEST_F(UiScreenTest, AFileMadeBetweenSearchAndWriteIsLeftAloneAndTheShotTakesTheNextNumber) {
    Touch("tn004.jpg");
    IUiScreenshotSetBeforeWrite([](const char16_t* path) {
        if (s_hookCalls++)
            return;
        // Another program takes the chosen name first.
        std::ofstream(Narrow(path)) << "theirs";
    });
    UiScreenshotBegin(true);
    UiScreenshotTake();
    EXPECT_EQ(Files(), (std::vector<std::string>{"tn004.jpg", "tn005.jpg", "tn006.jpg"}));
    std::ifstream theirs(Screens() / "tn005.jpg");
    std::string content;
    theirs >> content;
    EXPECT_EQ(content, "theirs");
    EXPECT_GT(fs::file_size(Screens() / "tn006.jpg"), 100u);
    EXPECT_EQ(s_hookCalls, 2u);
}

}  // namespace
