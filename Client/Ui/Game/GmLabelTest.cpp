// The fading labels: their three timers, a new label clearing the others, the arrival
// label's maps and its subtexts by region (a guild hall without a guild among them).

#include "Client/Ui/Game/GmLabel.h"

#include "Client/Const/Tool/ConstMission.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Text/TextCoded.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The mission client's slot is registered by the game API tests of this program.
const bool s_registered = (GuildCliRegisterSlot(), true);

std::vector<char16_t> Coded(uint32_t id, TextArgs args = {}) {
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, id, args);
    return std::vector<char16_t>(buffer.Ptr(), buffer.Term());
}

class GmLabelTest : public UiDialogFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        UiDialogFixture::SetUp();
        GmLabelClearAll();
    }
    void TearDown() override {
        GmLabelClearAll();
        UiDialogFixture::TearDown();
    }
    uint32_t Show(float hold = 0) {
        std::vector<char16_t> text = Coded(819), sub = Coded(818);
        return GmLabelShowText(m_parent, 5, GmLabelText{text.data(), sub.data(), true, hold, 0xffffffff});
    }
    static float Opacity(uint32_t label, uint32_t child) { return FrameGetOpacity(FrameGetChild(label, child)); }
    // Frame time passing: timers first, then fades, as the render tick runs them.
    static void Pass(float seconds) {
        IFrameTimerRun(seconds);
        FrameContentTick(seconds);
    }
};

TEST_F(GmLabelTest, FadesInTheTextThenTheSubtextThenGoes) {
    uint32_t label = Show(3);
    ASSERT_TRUE(FrameIsValid(label));
    EXPECT_EQ(GmLabelCount(), 1u);
    EXPECT_EQ(Opacity(label, GM_LABEL_CHILD_TEXT), 0.0f);
    EXPECT_EQ(Opacity(label, GM_LABEL_CHILD_SUBTEXT), 0.0f);
    Pass(0);  // the delay: the text starts to fade in
    Pass(2);
    EXPECT_NEAR(Opacity(label, GM_LABEL_CHILD_TEXT), 1.0f, 1e-4f);
    EXPECT_GT(Opacity(label, GM_LABEL_CHILD_SUBTEXT), 0.0f);  // its timer ran after 1 s
    Pass(2);
    EXPECT_NEAR(Opacity(label, GM_LABEL_CHILD_SUBTEXT), 1.0f, 1e-4f);
    // The hold of 3 s ran out: the whole label fades over 2 s and goes.
    for (int i = 0; i < 4 && FrameIsValid(label); ++i)
        Pass(1);
    EXPECT_FALSE(FrameIsValid(label));
    EXPECT_EQ(GmLabelCount(), 0u);
}

TEST_F(GmLabelTest, ASecondLabelFadesTheFirstOutOverOneSecond) {
    uint32_t first = Show();
    Pass(0);
    uint32_t second = Show();
    EXPECT_EQ(GmLabelCount(), 1u);
    EXPECT_TRUE(FrameIsValid(first));
    Pass(0.5f);
    EXPECT_NEAR(FrameGetOpacity(first), 0.5f, 1e-3f);
    Pass(0.5f);
    Pass(0);
    EXPECT_FALSE(FrameIsValid(first));
    EXPECT_TRUE(FrameIsValid(second));
}

TEST_F(GmLabelTest, TheTextStandsTwelveUnitsAboveTheSubtextEvenAnEmptyOne) {
    std::vector<char16_t> text = Coded(819), sub = Coded(818);
    for (const char16_t* subtext : {(const char16_t*)sub.data(), (const char16_t*)nullptr}) {
        uint32_t label = GmLabelShowText(m_parent, 5, GmLabelText{text.data(), subtext, false, 0, 0xffffffff});
        FrameSetRect(label, {0, 0}, {600, 400});
        FrameLayoutPass();
        FrameBox t = FrameGetFrameRect(FrameGetChild(label, GM_LABEL_CHILD_TEXT));
        FrameBox s = FrameGetFrameRect(FrameGetChild(label, GM_LABEL_CHILD_SUBTEXT));
        EXPECT_NEAR(t.y0 - s.y1, GM_LABEL_GAP, 0.01f) << (subtext ? "with" : "without") << " a subtext";
        // Both centred across, the pair centred up and down.
        EXPECT_NEAR(t.x0 + t.x1, 600.0f, 0.01f);
        EXPECT_NEAR(s.y0 + t.y1, 400.0f, 0.01f);
        GmLabelClearAll();
    }
}

TEST_F(GmLabelTest, SomeMapsShowNoArrivalLabel) {
    struct Case {
        uint32_t kind, map;
        bool shown;
    } cases[] = {
        {0, GM_LABEL_NO_MAP, false},  // never, even as an outpost
        {0, 100, true},               // outposts show their names
        {1, 101, false},              // a game map of a region that shows none
        {2, MISSIONS, false},         // no map yet
    };
    for (const Case& c : cases) {
        IMissionCliSetMap(c.kind, c.map);
        uint32_t label = GmLabelShowMapName(m_parent);
        EXPECT_EQ(label != 0, c.shown) << c.map;
        GmLabelClearAll();
    }
}

TEST_F(GmLabelTest, ArrivalSubtextsByRegion) {
    struct Case {
        uint32_t region, id;
    } cases[] = {
        {0, 819},    {1, 23682},  {12, 23682}, {15, 23682}, {2, 23681},  {14, 23681}, {5, 31435},
        {6, 31435},  {7, 818},    {8, 1213},   {9, 820},    {10, 32240}, {11, 31434}, {13, 32241},
        {18, 71287}, {19, 77605}, {3, 0},      {16, 0},     {17, 0},     {99, 0},
    };
    for (const Case& c : cases) {
        TArray<char16_t> subtext;
        int32_t style = -1;
        bool any = GmLabelGetArrivalSubtext(100, c.region, &subtext, &style);
        EXPECT_EQ(any, c.id != 0) << "region " << c.region;
        EXPECT_EQ(style, 9) << "region " << c.region;
        if (c.id) {
            EXPECT_EQ(std::vector<char16_t>(subtext.Ptr(), subtext.Term()), Coded(c.id)) << "region " << c.region;
        }
    }
}

TEST_F(GmLabelTest, AGuildHallWithoutAGuildShowsTheSubtextWithoutItsName) {
    TArray<char16_t> subtext;
    int32_t style = 0;
    ASSERT_EQ(GuildCliGetHostGuildIndex(), 0u);
    EXPECT_TRUE(GmLabelGetArrivalSubtext(100, 4, &subtext, &style));
    EXPECT_EQ(style, 8);
    EXPECT_EQ(std::vector<char16_t>(subtext.Ptr(), subtext.Term()),
              Coded(510, {{TEXT_PARAM_STR1, u""}, {TEXT_PARAM_STR2, u""}}));
}

}  // namespace
