// The countdown clock and the reconnect dialog's hold on Yes, its timer text and its answers.

#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiReconnect.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestFrame.h"

#include <string>

namespace {

std::u16string ClockCoded(const char16_t* minutes, const char16_t* seconds) {
    return TextBuildCodedArgs(1130, {{TEXT_PARAM_STR1, minutes}, {TEXT_PARAM_STR2, seconds}});
}

using prtest::PrefFixture;

TEST_F(PrefFixture, UiReconnectClockStepsAndText) {
    Run([] {
        TArray<char16_t> text;
        UiClock clock;
        ClockSet(&clock, -3);
        EXPECT_EQ(ClockSeconds(&clock), -3);
        EXPECT_EQ(std::u16string(ClockText(&clock, &text)), ClockCoded(u"00", u"03"));
        EXPECT_FALSE(ClockAdvance(&clock, 0.5f));
        EXPECT_TRUE(ClockAdvance(&clock, 0.75f));
        EXPECT_EQ(ClockSeconds(&clock), -2);
        // One long step ends the count at once.
        EXPECT_TRUE(ClockAdvance(&clock, 3.5f));
        EXPECT_GE(ClockSeconds(&clock), 0);
        clock.value = -61.5f;
        EXPECT_EQ(ClockSeconds(&clock), -62);
        EXPECT_EQ(std::u16string(ClockText(&clock, &text)), ClockCoded(u"01", u"02"));
        ClockSet(&clock, 3725);
        EXPECT_EQ(std::u16string(ClockText(&clock, &text)), ClockCoded(u"62", u"05"));
    });
}

class UiReconnectTest : public UiDialogFixture {
protected:
    uint32_t Make(uint32_t countdown) {
        uint32_t frame = 0;
        Here([&] {
            frame = UiReconnectCreate(m_parent, 32, 9, {countdown, TextBuildCoded(47343)});
        });
        return frame;
    }
    // A frame time reaches the dialogs that still count.
    void Step(float seconds) {
        FrameTimeMsg msg = {seconds, seconds};
        IFrameBroadcast(FRAME_MSG_FRAME_TIME, (uintptr_t)&msg, 0);
    }
    std::u16string Timer(uint32_t frame) {
        std::u16string out = u"<none>";
        Here([&] {
            if (uint32_t timer = FrameGetChild(frame, UI_RECONNECT_CHILD_TIMER)) {
                TArray<char16_t> text;
                CtlTextGetCodedText(timer, &text);
                out = text.Count() ? std::u16string(text.Ptr()) : u"";
            }
        });
        return out;
    }
    bool YesEnabled(uint32_t frame) {
        bool on = false;
        Here([&] { on = FrameIsEnabled(FrameGetChild(frame, UI_RECONNECT_CHILD_YES)); });
        return on;
    }

    // The dialogs are driven from the test's own thread, as the chrome's own tests do.
    template <class F>
    static void Here(F f) {
        f();
    }

};

TEST_F(UiReconnectTest, WithoutTheCountdownYesIsThereAtOnce) {
    uint32_t frame = Make(0);
    EXPECT_TRUE(YesEnabled(frame));
    EXPECT_EQ(Timer(frame), u"<none>");
}

TEST_F(UiReconnectTest, TheCountdownHoldsYesForThreeSeconds) {
    uint32_t frame = Make(1);
    EXPECT_FALSE(YesEnabled(frame));
    EXPECT_EQ(Timer(frame), ClockCoded(u"00", u"03"));
    Step(0.5f);
    EXPECT_EQ(Timer(frame), ClockCoded(u"00", u"03"));
    Step(1.0f);
    EXPECT_EQ(Timer(frame), ClockCoded(u"00", u"02"));
    EXPECT_FALSE(YesEnabled(frame));
    Step(1.6f);
    EXPECT_TRUE(YesEnabled(frame));
    EXPECT_EQ(Timer(frame), u"<none>");
    // Further frame times change nothing.
    Step(1.0f);
    EXPECT_TRUE(YesEnabled(frame));

    uint32_t other = Make(1);
    Step(3.5f);
    EXPECT_TRUE(YesEnabled(other));
    EXPECT_EQ(Timer(other), u"<none>");
}

TEST_F(UiReconnectTest, TheButtonsAnswerYesAndNo) {
    uint32_t frame = Make(0);
    Here([&] {
        s_testFrameCalls.clear();
        FrameNotify(FrameGetChild(frame, UI_RECONNECT_CHILD_YES), FRAME_NOTIFY_EX, 0, 0);
        FrameNotify(FrameGetChild(frame, UI_RECONNECT_CHILD_NO), FRAME_NOTIFY_EX, 0, 0);
    });
    EXPECT_EQ(ParentNotifies(), (std::vector<uint32_t>{7, 8}));
}

TEST_F(UiReconnectTest, TheIconShowsTheClassListsSecondImage) {
    uint32_t frame = Make(1);
    uint32_t icon = FrameGetChild(frame, UI_RECONNECT_CHILD_ICON);
    ASSERT_NE(icon, 0u);
    HFrameImageList list = nullptr;
    int32_t index = -1;
    CtlImageListGetImage(icon, &list, &index);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(index, 1);
    HandleClose(list);
}

}  // namespace
