// The sound page on a recording device: the master volume scales every type without moving
// their sliders, each control reaches the sound system and its preference, restoring the
// defaults follows the command line's sound kit, and the plug-in's state picks the status
// picture.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Dialog/DlgOptSound.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTip.h"
#include "Engine/Sound/Artistry/SndArtistry.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndSound.h"
#include "Tests/Support/TestGrDevice.h"

namespace {

class DlgOptSoundTest : public UiDialogFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        // The page stores preferences from this thread: its context's clock must run.
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        StartGrDevice();
        SndResetOptions();
        SndSetMasterScale(1.0f);
        SndSetOpenAL(true);
    }
    void TearDown() override {
        SndResetOptions();
        SndSetMasterScale(1.0f);
        IFrameDestroyRoot();
        StopGrDevice();
        UiDialogFixture::TearDown();
    }
    uint32_t Open() { return FrameCreate(m_parent, 0, 7, DlgOptSoundProc, 0, nullptr); }
    static void Notify(uint32_t page, uint32_t child, uint32_t code, uintptr_t data = 0) {
        FrameNotify(FrameGetChild(page, child), code, data, 0);
    }
    static bool Checked(uint32_t page, uint32_t child) {
        int checked = 0;
        FrameSendMessage(FrameGetChild(page, child), CTL_BTN_MSG_GET_CHECKED, 0, (uintptr_t)&checked);
        return checked != 0;
    }
    static int32_t SliderValue(uint32_t page, uint32_t child) {
        int32_t value = -1;
        FrameSendMessage(FrameGetChild(page, child), CTL_SLIDER_MSG_GET_VALUE, 0, (uintptr_t)&value);
        return value;
    }
};

TEST_F(DlgOptSoundTest, MasterSliderScalesEveryTypeAndLeavesTheirSlidersAlone) {
    SndSetTypeVolume(3, 0.5f);
    uint32_t page = Open();
    int32_t before[5];
    for (unsigned i = 0; i < 5; ++i)
        before[i] = SliderValue(page, DLG_OPT_SOUND_VOLUMES[i].slider);
    EXPECT_EQ(before[0], (int32_t)(SndGetTypeVolume(3) * 100));  // music
    Notify(page, DLG_OPT_SOUND_CHILD_MASTER, CTL_SLIDER_NOTIFY_CHANGED, 40);
    EXPECT_EQ(PrefGetValue(DLG_OPT_SOUND_PREF_MASTER), 40u);
    for (unsigned i = 0; i < 5; ++i) {
        const DlgOptSoundVolume& volume = DLG_OPT_SOUND_VOLUMES[i];
        EXPECT_FLOAT_EQ(SndGetTypeScale(volume.type), 0.4f) << volume.type;
        EXPECT_EQ(SliderValue(page, volume.slider), before[i]) << volume.type;
    }
}

TEST_F(DlgOptSoundTest, EachControlReachesTheSoundSystemAndItsPreference) {
    uint32_t page = Open();
    for (const DlgOptSoundVolume& volume : DLG_OPT_SOUND_VOLUMES) {
        Notify(page, volume.slider, CTL_SLIDER_NOTIFY_CHANGED, 30);
        EXPECT_NEAR(SndGetTypeVolume(volume.type), 0.3f, 0.01f) << volume.type;
        EXPECT_EQ(PrefGetValue(volume.pref), 30u) << volume.type;
    }
    struct Case {
        uint32_t child;
        uint32_t code;
        unsigned flag;
        bool flagValue;
        bool (*read)();
        bool soundValue;
    };
    const Case cases[] = {
        // The focus box is shown inverted: checked keeps sound silent in the background.
        {DLG_OPT_SOUND_CHILD_FOCUS, CTL_BTN_NOTIFY_CHECKED, DLG_OPT_SOUND_FLAG_FOCUS, false, SndGetBackgroundSound, false},
        {DLG_OPT_SOUND_CHILD_FOCUS, CTL_BTN_NOTIFY_UNCHECKED, DLG_OPT_SOUND_FLAG_FOCUS, true, SndGetBackgroundSound, true},
        {DLG_OPT_SOUND_CHILD_STEREO, CTL_BTN_NOTIFY_CHECKED, DLG_OPT_SOUND_FLAG_STEREO, true, SndGetForceStereo, true},
        {DLG_OPT_SOUND_CHILD_STEREO, CTL_BTN_NOTIFY_UNCHECKED, DLG_OPT_SOUND_FLAG_STEREO, false, SndGetForceStereo, false},
        {DLG_OPT_SOUND_CHILD_SOFTWARE_3D, CTL_BTN_NOTIFY_UNCHECKED, DLG_OPT_SOUND_FLAG_SOFTWARE_3D, false, SndGetOpenAL, false},
        {DLG_OPT_SOUND_CHILD_SOFTWARE_3D, CTL_BTN_NOTIFY_CHECKED, DLG_OPT_SOUND_FLAG_SOFTWARE_3D, true, SndGetOpenAL, true},
    };
    for (const Case& c : cases) {
        Notify(page, c.child, c.code);
        EXPECT_EQ(PrefGetFlag(c.flag), c.flagValue) << c.child << " " << c.code;
        EXPECT_EQ(c.read(), c.soundValue) << c.child << " " << c.code;
    }
    Notify(page, DLG_OPT_SOUND_CHILD_CHANNELS, CTL_SLIDER_NOTIFY_CHANGED, 4);
    EXPECT_EQ(SndGetChannelsPref(), 4);
    EXPECT_EQ(PrefGetValue(DLG_OPT_SOUND_PREF_CHANNELS), 4u);
}

TEST_F(DlgOptSoundTest, DefaultsFollowTheCommandLinesSoundKit) {
    for (bool fmod : {false, true}) {
        ParamSetFlag(PARAM_FMOD, fmod ? 1 : 0);
        uint32_t page = Open();
        EXPECT_EQ(FrameIsEnabled(FrameGetChild(page, DLG_OPT_SOUND_CHILD_SOFTWARE_3D)), !fmod);
        Notify(page, DLG_OPT_SOUND_CHILD_MUSIC, CTL_SLIDER_NOTIFY_CHANGED, 10);
        Notify(page, DLG_OPT_SOUND_CHILD_MASTER, CTL_SLIDER_NOTIFY_CHANGED, 20);
        Notify(page, DLG_OPT_SOUND_CHILD_STEREO, CTL_BTN_NOTIFY_CHECKED);
        Notify(page, DLG_OPT_SOUND_CHILD_DEFAULTS, CTL_BTN_NOTIFY_CLICKED);
        EXPECT_EQ(SndGetOpenAL(), !fmod) << fmod;
        EXPECT_EQ(Checked(page, DLG_OPT_SOUND_CHILD_SOFTWARE_3D), !fmod) << fmod;
        EXPECT_EQ(FrameIsEnabled(FrameGetChild(page, DLG_OPT_SOUND_CHILD_SOFTWARE_3D)), !fmod) << fmod;
        EXPECT_EQ(PrefGetFlag(DLG_OPT_SOUND_FLAG_SOFTWARE_3D), !fmod) << fmod;
        EXPECT_FALSE(Checked(page, DLG_OPT_SOUND_CHILD_STEREO));
        EXPECT_FALSE(PrefGetFlag(DLG_OPT_SOUND_FLAG_STEREO));
        EXPECT_EQ(PrefGetValue(DLG_OPT_SOUND_PREF_MASTER), 100u);
        EXPECT_EQ(SliderValue(page, DLG_OPT_SOUND_CHILD_MASTER), 100);
        int32_t music = (int32_t)(SndGetTypeVolume(3) * 100);
        EXPECT_GT(music, 10);
        EXPECT_EQ(SliderValue(page, DLG_OPT_SOUND_CHILD_MUSIC), music);
        EXPECT_EQ(PrefGetValue(26), (uint32_t)music);
        EXPECT_EQ(PrefGetValue(DLG_OPT_SOUND_PREF_CHANNELS), (uint32_t)SndGetChannelsPref());
        FrameDestroy(page);
    }
}

TEST_F(DlgOptSoundTest, PluginStatePicksTheStatusPictureAndStateZeroShowsNone) {
    struct Case {
        unsigned state;
        bool shown;
        int32_t image;
        uint32_t text;
    };
    const Case cases[] = {{ARTISTRY_STATE_NONE, false, 0, 0}, {ARTISTRY_STATE_INSTALLED, true, 1, 481},
                          {ARTISTRY_STATE_READY, true, 3, 482}, {ARTISTRY_STATE_STREAMING, true, 0, 483},
                          {7, false, 0, 0}};
    for (const Case& c : cases) {
        int32_t image = -1;
        uint32_t text = 0;
        ASSERT_EQ(DlgOptSoundPluginStatus(c.state, &image, &text), c.shown) << c.state;
        if (c.shown) {
            EXPECT_EQ(image, c.image) << c.state;
            EXPECT_EQ(text, c.text) << c.state;
        }
    }
    ASSERT_EQ(ArtistryGetState(), (unsigned)ARTISTRY_STATE_NONE);
    uint32_t page = Open();
    EXPECT_EQ(FrameGetChild(page, DLG_OPT_SOUND_CHILD_PLUGIN), 0u);
    EXPECT_NE(FrameGetChild(page, DLG_OPT_SOUND_CHILD_DEFAULTS), 0u);
}

TEST_F(DlgOptSoundTest, SpeakerModesNameTheirLayoutAndAnyOtherIsStereo) {
    const uint32_t expected[] = {83471, 83472, 83473, 83474, 83475, 83471, 83471};
    for (unsigned mode = 0; mode < 7; ++mode)
        EXPECT_EQ(DlgOptSoundSpeakerText(mode), expected[mode]) << mode;
}

}  // namespace
