// The interface's start-up without a screen: the frame pacing, the log-in record and its
// password holder, and the device's display mode against the recording driver entry.

#include "Client/Ui/UiRoot.h"

#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Pref/PrTestContext.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Tests/Support/GrDdiRecorder.h"

#include <string>
#include <vector>

namespace {

using prtest::PrefFixture;

// The pacing with no graphics device (a 60 Hz display assumed): the preference caps the
// request, a request of 0 means the most, and the bounds hold.
TEST_F(PrefFixture, UiFrameRateFollowsTheRequestAndTheLimitPreference) {
    struct Case {
        int32_t fpsLimit;
        unsigned requested;
        unsigned rate;
    };
    const Case cases[] = {
        {0, 0, 400}, {0, 60, 60}, {0, 10, 15}, {0, 1000, 400}, {1, 0, 30}, {1, 20, 20},
        {2, 0, 60},  {2, 100, 60}, {3, 0, 60}, {3, 50, 50},
    };
    for (const Case& c : cases) {
        unsigned rate = 0;
        Run([&] {
            PrefSetEnum(PREF_ENUM_FPS_LIMIT, c.fpsLimit);
            rate = IUiComputeFrameRate(c.requested);
        });
        EXPECT_EQ(rate, c.rate) << c.fpsLimit << ", " << c.requested;
    }
}

TEST(UiRootTest, TheFpsSwitchReplacesTheRateUnchecked) {
    ParamReset();
    TestArgs args("Tn", {"-fps", "1000"});
    ParamParse();
    EXPECT_EQ(IUiComputeFrameRate(0), 1000u);
    EXPECT_EQ(IUiComputeFrameRate(30), 1000u);
    ParamReset();
    // Without the preferences no limit is asked for.
    EXPECT_EQ(IUiComputeFrameRate(0), 400u);
}

TEST(UiRootTest, TheMockDeviceIsFoundByItsNameInAnyCase) {
    ASSERT_NE(UiMockDeviceFind(u"steamdeck"), nullptr);
    EXPECT_EQ(UiMockDeviceFind(u"STEAMDECK")->width, 1280u);
    EXPECT_EQ(UiMockDeviceFind(u"SteamDeck2"), nullptr);
    EXPECT_EQ(UiMockDeviceFind(u""), nullptr);
    EXPECT_EQ(UiMockDeviceFind(nullptr), nullptr);
}

TEST(UiRootTest, TheCardTablesMatchTheirInclusiveRanges) {
    struct Case {
        uint32_t vendor, device, match;
    } cases[] = {
        {0x10DE, 0x0020, UI_CARD_WARN_ALWAYS}, {0x10DE, 0x002D, UI_CARD_WARN_ALWAYS},
        {0x10DE, 0x002E, UI_CARD_WARN_ALWAYS}, {0x10DE, 0x0030, UI_CARD_OK},
        {0x5333, 0x8D04, UI_CARD_WARN_ALWAYS}, {0x1002, 0x4C5A, UI_CARD_WARN_ONCE},
        {0x1002, 0x4C5B, UI_CARD_OK},          {0x8086, 0x7125, UI_CARD_WARN_ONCE},
        {0x8086, 0x712B, UI_CARD_OK},          {0x10DE, 0x010F, UI_CARD_WARN_ONCE},
        {0x10DE, 0x015F, UI_CARD_WARN_ONCE},   {0x10DE, 0x0160, UI_CARD_OK},
        {0x1002, 0x0020, UI_CARD_OK},  // another vendor's id
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiCardTableMatch(c.vendor, c.device), c.match) << std::hex << c.vendor << " " << c.device;
}

// What the recording driver saw at each validation: the mode and the full-screen size.
struct Check {
    uint32_t mode;
    uint32_t width, height, depth, refresh;
    bool operator==(const Check&) const = default;
};

struct Alerts {
    std::vector<std::string> shown;
    std::vector<unsigned> urls;
    unsigned asked = 0;
    bool answer = true;
};
Alerts s_alerts;

void RecordShow(const char* message, unsigned url) {
    s_alerts.shown.push_back(message);
    s_alerts.urls.push_back(url);
}

bool RecordAsk(const char* message, const char*, unsigned url) {
    ++s_alerts.asked;
    s_alerts.shown.push_back(message);
    s_alerts.urls.push_back(url);
    return s_alerts.answer;
}

// A device on the recording entry of the null interface, which the device choice takes.
class UiDeviceTest : public PrefFixture {
protected:
    void SetUp() override {
        PrefFixture::SetUp();
        ParamReset();
        s_alerts = Alerts();
        IUiSetAlerts(RecordShow, RecordAsk);
        IUiSetForceDevice(true);
        m_driver = std::make_unique<CGrDdiRecorder>(GR_INTERFACE_NULL);
        // The preferences' hardware defaults chose an interface already.
        IGrDeviceForgetChoice();
        m_driver->m_onRecord = [this](uint32_t deviceId, const GrDdiRecord& record) {
            if (record.type == DDI_CMD_ENUM_MODES) {
                DdiCmdEnumModes cmd = record.As<DdiCmdEnumModes>();
                if (cmd.mode < m_modes.size()) {
                    *cmd.width = m_modes[cmd.mode][0];
                    *cmd.height = m_modes[cmd.mode][1];
                    *cmd.colorBits = m_modes[cmd.mode][2];
                    *cmd.refreshRate = m_modes[cmd.mode][3];
                }
            }
            if (record.type == DDI_CMD_CHECK_DEVICE) {
                CGrDevice* device = IGrDeviceFromIndex(deviceId);
                const uint32_t* fs = device->m_metrics[GR_MODE_FULL_SCREEN];
                m_checks.push_back({device->m_mode, fs[10], fs[11], fs[0], fs[8]});
            }
        };
    }
    void TearDown() override {
        m_driver.reset();
        IGrDeviceForgetChoice();
        IUiSetAlerts(nullptr, nullptr);
        IUiSetForceDevice(false);
        PrefFixture::TearDown();
    }
    // Graphics devices belong to the interactive context, which the preferences' own is
    // made to stand in for.
    void RunInteractive(std::function<void()> work) {
        Run([&] {
            PropContext* context = PropContextGet();
            uintptr_t old = context->notInteractive;
            context->notInteractive = 0;
            work();
            context->notInteractive = old;
        });
    }
    // The modes the adapter lists; the enumeration ends after them.
    void SetModes(std::vector<std::vector<uint32_t>> modes) {
        m_modes = modes;
        for (size_t i = 0; i < modes.size(); ++i)
            m_driver->Script(DDI_CMD_ENUM_MODES, DDI_RESULT_OK);
        m_driver->Script(DDI_CMD_ENUM_MODES, DDI_RESULT_NO_MORE);
    }
    // The next validations fail.
    void FailChecks(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            m_driver->Script(DDI_CMD_CHECK_DEVICE, DDI_RESULT_FAILED);
    }

    std::unique_ptr<CGrDdiRecorder> m_driver;
    std::vector<std::vector<uint32_t>> m_modes;
    std::vector<Check> m_checks;
};

TEST_F(UiDeviceTest, AMissingModeKeyGivesTheDefaultModeAndAListedOneItsRefresh) {
    struct Case {
        const char* name;
        uint32_t width, height, refresh;
        bool safeMode;
        Check check;
    } cases[] = {
        {"listed, with its refresh", 1280, 1024, 75, false, {GR_MODE_FULL_SCREEN, 1280, 1024, 24, 75}},
        {"listed, refresh not offered", 1280, 1024, 70, false, {GR_MODE_FULL_SCREEN, 1280, 1024, 24, 0}},
        {"missing", 1920, 1080, 60, false, {GR_MODE_FULL_SCREEN, 800, 600, 24, 0}},
        {"safe mode", 1280, 1024, 75, true, {GR_MODE_FULL_SCREEN, 800, 600, 24, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_checks.clear();
        SetModes({{1280, 1024, 24, 75}, {1280, 1024, 24, 60}, {1280, 1024, 24, 75}, {1920, 1080, 32, 60}});
        RunInteractive([&] {
            PrefSetFlag(PREF_FLAG_WINDOWED, false);
            PrefSetValue(PREF_VALUE_SCREEN_SIZE_X, c.width);
            PrefSetValue(PREF_VALUE_SCREEN_SIZE_Y, c.height);
            PrefSetValue(PREF_VALUE_REFRESH, c.refresh);
            HGrDevice device = UiCreateDevice(c.safeMode, nullptr);
            ASSERT_NE(device, nullptr);
            HandleClose(device);
        });
        ASSERT_EQ(m_checks.size(), 1u);
        EXPECT_EQ(m_checks[0], c.check);
    }
}

TEST_F(UiDeviceTest, FailedModesFallBackThroughTheLadderInOrder) {
    SetModes({{1024, 768, 24, 60}});
    FailChecks(4);  // full screen, windowed, 1024x768x32, 1024x768x16
    RunInteractive([&] {
        PrefSetFlag(PREF_FLAG_WINDOWED, false);
        PrefSetValue(PREF_VALUE_SCREEN_SIZE_X, 1024);
        PrefSetValue(PREF_VALUE_SCREEN_SIZE_Y, 768);
        HGrDevice device = UiCreateDevice(false, nullptr);
        ASSERT_NE(device, nullptr);
        HandleClose(device);
    });
    const std::vector<Check> expected = {
        {GR_MODE_FULL_SCREEN, 1024, 768, 24, 0}, {GR_MODE_WINDOWED, 1024, 768, 24, 0},
        {GR_MODE_FULL_SCREEN, 1024, 768, 32, 0}, {GR_MODE_FULL_SCREEN, 1024, 768, 16, 0},
        {GR_MODE_FULL_SCREEN, 800, 600, 32, 0},
    };
    EXPECT_EQ(m_checks, expected);
}

TEST_F(UiDeviceTest, WindowedFirstWithThePreferenceAndNoDeviceWhenNothingValidates) {
    SetModes({});
    FailChecks(6);
    RunInteractive([&] {
        PrefSetFlag(PREF_FLAG_WINDOWED, true);
        EXPECT_EQ(UiCreateDevice(false, nullptr), nullptr);
    });
    ASSERT_EQ(m_checks.size(), 6u);
    EXPECT_EQ(m_checks[0].mode, (uint32_t)GR_MODE_WINDOWED);
    EXPECT_EQ(m_checks[5], (Check{GR_MODE_FULL_SCREEN, 640, 480, 16, 0}));
    EXPECT_EQ(IGrDeviceGetCount(), 0u);
}

TEST_F(UiDeviceTest, TheOncePerCardWarningShowsOnlyForANewCard) {
    SetModes({});
    RunInteractive([&] {
        HGrDevice device = UiCreateDevice(false, nullptr);
        ASSERT_NE(device, nullptr);
        uint32_t id = IGrDeviceGet(device)->m_id;
        auto setCard = [&](uint32_t vendor, uint32_t card) {
            IGrDeviceSetMetric(id, GrDeviceGetMode(device), 17, card, false);
            IGrDeviceSetMetric(id, GrDeviceGetMode(device), 18, vendor, false);
        };
        setCard(0x8086, 0x2562);
        EXPECT_TRUE(UiCardCheck(device));
        EXPECT_EQ(s_alerts.asked, 1u);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_LAST_DEVICE), 0x2562u);
        EXPECT_TRUE(UiCardCheck(device));  // the same card again
        EXPECT_EQ(s_alerts.asked, 1u);
        // A card of the every-start table asks each time; No ends the start.
        setCard(0x10DE, 0x0020);
        s_alerts.answer = false;
        EXPECT_FALSE(UiCardCheck(device));
        EXPECT_FALSE(UiCardCheck(device));
        EXPECT_EQ(s_alerts.asked, 3u);
        ASSERT_FALSE(s_alerts.urls.empty());
        EXPECT_EQ(s_alerts.urls.back(), 2u);
        EXPECT_EQ(s_alerts.shown.back(), std::string(ConstTxtEmbGet(57)));
        // An unlisted card never asks.
        setCard(0x1234, 0x0001);
        EXPECT_TRUE(UiCardCheck(device));
        EXPECT_EQ(s_alerts.asked, 3u);
        HandleClose(device);
    });
}

TEST_F(UiDeviceTest, WithVerticalSyncAtTheRefreshThePacingIsLeftToIt) {
    SetModes({});
    RunInteractive([&] {
        HGrDevice device = UiCreateDevice(false, nullptr);
        ASSERT_NE(device, nullptr);
        uint32_t id = IGrDeviceGet(device)->m_id;
        IGrDeviceSetMetric(id, GrDeviceGetMode(device), 22, 60, false);
        IGrDeviceSetMetric(id, GrDeviceGetMode(device), 15, 0, false);
        EXPECT_EQ(IUiComputeFrameRate(0), 400u);
        IGrDeviceSetMetric(id, GrDeviceGetMode(device), 15, 1, false);
        EXPECT_EQ(IUiComputeFrameRate(0), 0u);
        EXPECT_EQ(IUiComputeFrameRate(30), 30u);  // below the refresh: paced as asked
        HandleClose(device);
    });
}

// A failed start ends the event context, so the fixture's own shutdown runs inside it.
class UiInitFailureTest : public UiDeviceTest {
protected:
    void TearDown() override {
        m_driver.reset();
        IGrDeviceForgetChoice();
        IUiSetAlerts(nullptr, nullptr);
        IUiSetForceDevice(false);
        Pump();
        for (uint32_t id : prtest::s_recorded)
            FrameUnregisterMessage(id, prtest::Record, nullptr);
        CloseArchive();
    }
};

TEST_F(UiInitFailureTest, NoUsableModeShowsTheGraphicsAlertAndFails) {
    SetModes({});
    FailChecks(7);
    bool started = true;
    RunInteractive([&] {
        MainCliRecord record = {};
        started = UiInit(record);
        UiShutdown();
        PrefShutdown();
    });
    EXPECT_FALSE(started);
    ASSERT_EQ(s_alerts.shown.size(), 1u);
    EXPECT_EQ(s_alerts.shown[0].rfind(ConstTxtEmbGet(59), 0), 0u);
    EXPECT_NE(s_alerts.shown[0].find("Click the URL below"), std::string::npos);
    EXPECT_EQ(s_alerts.urls[0], 1u);
}

// On a display the game window's thread holds SDL before the device is made, so the device's
// display is the window system's; a device that could not be made lets SDL go again.
TEST_F(UiInitFailureTest, OnADisplayTheDeviceIsMadeWithSdlHeldAndAFailedOneLetsItGo) {
    const char* old = getenv("SDL_VIDEODRIVER");
    std::string kept = old ? old : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const bool startedBefore = OsSdlIsStarted();
    std::vector<bool> heldAtCreate;
    auto record = m_driver->m_onRecord;
    m_driver->m_onRecord = [&](uint32_t deviceId, const GrDdiRecord& r) {
        if (r.type == DDI_CMD_CREATE_CONTEXT)
            heldAtCreate.push_back(OsSdlIsHeld());
        record(deviceId, r);
    };
    SetModes({});
    FailChecks(7);
    bool started = true, heldAfter = true;
    RunInteractive([&] {
        MainCliRecord login = {};
        started = UiInit(login);
        heldAfter = OsSdlIsHeld();
        UiShutdown();
        PrefShutdown();
    });
    // SDL started on the offscreen driver goes again: later tests read the keyboard without it.
    if (!startedBefore && OsSdlIsStarted() && OsSdlAcquire())
        OsSdlShutdown();
    if (old)
        setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(started);
    EXPECT_EQ(heldAtCreate, std::vector<bool>{true});
    EXPECT_FALSE(heldAfter);
    EXPECT_EQ(s_alerts.shown.size(), 1u);
}

}  // namespace
