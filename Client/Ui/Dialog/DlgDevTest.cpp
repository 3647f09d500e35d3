// The developer dialogs on a recording device: the sound dialog's sliders setting the
// rolloff and its texts following, the game view opening and toggling both dialogs, and the
// text-style descriptions with their effect lists.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Ui/Dialog/DlgDevSound.h"
#include "Client/Ui/Dialog/DlgDevText.h"
#include "Client/Ui/Game/GmViewCustomize.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Sound/SndMain.h"
#include "Tests/Support/TestGrDevice.h"

#include <string>

namespace {

class DlgDevTest : public UiDialogFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        StartGrDevice();
        IDlgDevSoundReset();
    }
    void TearDown() override {
        IDlgDevSoundReset();
        IFrameDestroyRoot();
        StopGrDevice();
        UiDialogFixture::TearDown();
    }
    static std::u16string Text(uint32_t frame) {
        TArray<char16_t> text;
        CtlTextGetDecodedText(frame, &text);
        return text.Count() ? text.Ptr() : u"";
    }
    static std::u16string Literal(const char* text) { return std::u16string(text, text + strlen(text)); }
    static std::string ValueText(unsigned value, int32_t v) {
        char text[32];
        DlgDevSoundValueText(value, v, text, sizeof(text));
        return text;
    }
    static std::string Derived(bool maximum) {
        char text[64];
        DlgDevSoundDerivedText(maximum, text, sizeof(text));
        return text;
    }
};

TEST_F(DlgDevTest, SoundSlidersSetTheRolloffAndTheDerivedTextsFollowEveryDistance) {
    uint32_t dialog = GmViewOpenDeveloperDialog(m_parent, GM_VIEW_DEV_DIALOG_SOUND);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(Derived(false), "DefMinDist: 12.00'");
    EXPECT_EQ(Derived(true), "DefMaxDist: 160.00'");
    struct Case {
        unsigned value;
        int32_t v;
        const char* shown;
        const char* defMin;
        const char* defMax;
    };
    const Case cases[] = {
        {DLG_DEV_SOUND_FALL_OFF, 275, "2.75", "DefMinDist: 12.00'", "DefMaxDist: 160.00'"},
        {DLG_DEV_SOUND_MIN_DIST, 50, "50%", "DefMinDist: 20.00'", "DefMaxDist: 160.00'"},
        {DLG_DEV_SOUND_MAX_DIST, 250, "250%", "DefMinDist: 20.00'", "DefMaxDist: 100.00'"},
        {DLG_DEV_SOUND_DEF_DIST, 80, "80'", "DefMinDist: 40.00'", "DefMaxDist: 200.00'"},
    };
    for (const Case& c : cases) {
        FrameNotify(FrameGetChild(dialog, DlgDevSoundSlider(c.value)), CTL_SLIDER_NOTIFY_CHANGED, (uintptr_t)c.v, 0);
        EXPECT_EQ(DlgDevSoundGetValue(c.value), c.v);
        EXPECT_EQ(ValueText(c.value, c.v), c.shown);
        EXPECT_EQ(Text(FrameGetChild(dialog, 3 * c.value + 2)), Literal(c.shown)) << c.value;
        EXPECT_EQ(Derived(false), c.defMin) << c.value;
        EXPECT_EQ(Derived(true), c.defMax) << c.value;
        EXPECT_EQ(Text(FrameGetChild(dialog, DLG_DEV_SOUND_CHILD_DEF_MIN)), Literal(c.defMin)) << c.value;
    }
    // (fall-off / 100, minimum / 100, maximum / 100, default x 12) went to the sound system.
    EXPECT_FLOAT_EQ(SndGetMaxDistanceFactorSq(), 2.5f * 2.5f);
    EXPECT_FLOAT_EQ(SndGetAudibleRangeSq(), (2.5f * 960.0f) * (2.5f * 960.0f));
}

TEST_F(DlgDevTest, TheGameViewTogglesTheSoundDialogAndOpensTheStyleListOnce) {
    uint32_t sound = GmViewOpenDeveloperDialog(m_parent, GM_VIEW_DEV_DIALOG_SOUND);
    EXPECT_EQ(FrameGetChild(m_parent, GM_VIEW_CHILD_DEV_SOUND), sound);
    EXPECT_EQ(GmViewOpenDeveloperDialog(m_parent, GM_VIEW_DEV_DIALOG_SOUND), 0u);
    EXPECT_FALSE(FrameIsValid(sound));
    uint32_t text = GmViewOpenDeveloperDialog(m_parent, GM_VIEW_DEV_DIALOG_TEXT);
    ASSERT_TRUE(text);
    EXPECT_EQ(GmViewOpenDeveloperDialog(m_parent, GM_VIEW_DEV_DIALOG_TEXT), text);
    // Two items a style, then one a named colour.
    unsigned items = 0;
    uint32_t list = DlgDevTextGetList(text);
    for (uint32_t code = 0; code < 100; ++code)
        items += CtlFrameListGetItemFrameId(list, code) != 0;
    EXPECT_EQ(items, 2 * DLG_DEV_TEXT_STYLES + DLG_DEV_TEXT_COLOR_COUNT);
}

TEST(DlgDevText, EffectsListNamesTheSetBitsAndEndsWithAQuestionMarkForUnnamedOnes) {
    struct Case {
        uint32_t effects;
        const char* line;
    };
    const Case cases[] = {
        {0, "    * Effects: 0\n"},
        {0x1, "    * Effects: 0x1 (Bold)\n"},
        {0x19, "    * Effects: 0x19 (Bold, Outline, Shadow)\n"},
        {0x1C0, "    * Effects: 0x1c0 (Shadow Soft, Strikeout, Underline)\n"},
        {0x200, "    * Effects: 0x200 (?)\n"},
        {0x201, "    * Effects: 0x201 (Bold, ?)\n"},
    };
    for (const Case& c : cases) {
        std::string text = DlgDevTextDescribe(2, 1, c.effects, 0x10, 0x20, 0xAB, 14.0f);
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
    EXPECT_EQ(DlgDevTextDescribe(13, 9, 0, 255, 0, 16, 21.25f),
              "    * Style: ? (13)\n    * Font: ? (9)\n    * Effects: 0\n"
              "    * Color (RGB): 0xFF010 (255, 0, 16)\n    * Height: 21.2\n\n");
    EXPECT_STREQ(DlgDevTextStyleName(11), "CINECAPTION");
    EXPECT_STREQ(DlgDevTextFontName(7), "BANNER");
}

}  // namespace
