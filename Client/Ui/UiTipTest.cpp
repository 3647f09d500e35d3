// The tooltip frames: the width limits by style, the plain tip's text, and a live tip whose
// content refreshes its text while open and goes with the tip.

#include "Client/Ui/UiTip.h"

#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRelation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t MSG_WATCHED = FRAME_MSG_EX + 400;
constexpr uint32_t MSG_OTHER = FRAME_MSG_EX + 401;

// A long line that wraps at any of the limits.
const char16_t LONG_TEXT[] =
    u"The quick brown fox jumps over the lazy dog and keeps on running past the river, the mill, "
    u"the old bridge and the long road home until the sun goes down behind the hills.";

struct Counters {
    unsigned made = 0, deleted = 0, filtered = 0;
    uint32_t stringId = 1;
    bool refresh = false;
    std::vector<uint32_t> msgIds;
};

class TestContent : public IUiTipContent {
public:
    explicit TestContent(Counters* counters) : m_counters(counters) { ++counters->made; }
    ~TestContent() override { ++m_counters->deleted; }
    const char16_t* Text() override { return TextBuildCoded(m_counters->stringId); }
    bool Filter(const FrameMsgHdr& hdr, uintptr_t, uintptr_t) override {
        if (hdr.msgId != MSG_WATCHED && hdr.msgId != MSG_OTHER)
            return false;
        ++m_counters->filtered;
        return m_counters->refresh;
    }
    void Messages(TArray<uint32_t>* msgIds) override {
        for (uint32_t id : m_counters->msgIds)
            msgIds->Add(id);
    }

private:
    Counters* m_counters;
};

// The caller's record, beginning with the factory.
struct LiveRecord {
    UiTipLiveParam base;
    Counters* counters;
};

IUiTipContent* MakeContent(const UiTipLiveParam* param) {
    return new TestContent(((const LiveRecord*)param)->counters);
}

class UiTipTest : public ControlFixture {
protected:
    static uint32_t Text(uint32_t tip) { return FrameGetChild(tip, 0); }
    static std::u16string Coded(uint32_t tip) {
        TArray<char16_t> coded;
        CtlTextMlGetCodedText(Text(tip), &coded);
        return coded.Count() ? coded.Ptr() : u"";
    }
    uint32_t MakeLive(Counters* counters) {
        m_record = {{MakeContent}, counters};
        return FrameCreate(m_rootId, 0, 0, UiTipLiveProc, (uintptr_t)&m_record, nullptr);
    }
    // The text's decode, as the text system answers it.
    static void Deliver(uint32_t tip, const char16_t* decoded) {
        FrameTextDecoded msg = {0, decoded};
        IFrameSendMessage(IFrameGet(Text(tip)), FRAME_MSG_TEXT_DECODED, (uintptr_t)&msg, 0);
    }
    LiveRecord m_record = {};
};

}  // namespace

TEST_F(UiTipTest, TheTextIsWrappedAtTheStylesLimitOrTheSpaceOffered) {
    struct Case {
        uint32_t style;
        float available, limit;
    };
    const Case cases[] = {
        {0, 800, 400},      {UI_TIP_STYLE_NARROW, 800, 200}, {UI_TIP_STYLE_WIDE, 800, 600},
        {UI_TIP_STYLE_WIDE, 300, 300}, {UI_TIP_STYLE_NARROW | UI_TIP_STYLE_WIDE, 800, 200},
        {0, FRAME_MEASURE_UNBOUNDED, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.available);
        const uint32_t tip = FrameCreate(m_rootId, c.style, 0, UiTipTextProc, (uintptr_t)TextBuildCoded(2), nullptr);
        Deliver(tip, LONG_TEXT);
        const Vec2 size = Measured(tip, c.available, FRAME_MEASURE_UNBOUNDED);
        // Wrapped lines fill most of the width and never more.
        EXPECT_LE(size.x, c.limit);
        EXPECT_GT(size.x, c.limit - 60);
        EXPECT_GT(size.y, 2 * FontHeight());
        FrameDestroy(tip);
    }
    EXPECT_EQ(UiTipWidthLimit(0), 400);
    EXPECT_EQ(UiTipWidthLimit(UI_TIP_STYLE_NARROW), 200);
    EXPECT_EQ(UiTipWidthLimit(UI_TIP_STYLE_WIDE), 600);
}

TEST_F(UiTipTest, ThePlainTipShowsItsCodedTextInTheTipFrameLook) {
    const char16_t* coded = TextBuildCoded(3);
    const std::u16string expected = coded;
    const uint32_t tip = FrameCreate(m_rootId, 0, 0, UiTipTextProc, (uintptr_t)coded, nullptr);
    EXPECT_TRUE(FrameHasClass(tip, UiCtlTipFrameProc));
    EXPECT_EQ(Coded(tip), expected);
    // The text fills the tip and leaves the pointer to the owner.
    const Frame* text = IFrameGet(Text(tip));
    EXPECT_EQ(text->style & 0xFFF, 0x280u);
    EXPECT_EQ(text->mouse.m_flags, 0u);
    EXPECT_EQ(FrameGetBorders(tip).left, 7);
}

TEST_F(UiTipTest, ALiveTipRefreshesOnlyWhenItsFilterAsks) {
    Counters counters;
    counters.msgIds = {MSG_WATCHED};
    const uint32_t tip = MakeLive(&counters);
    EXPECT_EQ(counters.made, 1u);
    EXPECT_EQ(Coded(tip), std::u16string(TextBuildCoded(1)));
    // A subscribed broadcast the filter turns down keeps the text.
    counters.stringId = 4;
    FrameBroadcastMessage(MSG_WATCHED, 0, 0);
    EXPECT_EQ(counters.filtered, 1u);
    EXPECT_EQ(Coded(tip), std::u16string(TextBuildCoded(1)));
    // One it takes shows the content's text now.
    counters.refresh = true;
    FrameBroadcastMessage(MSG_WATCHED, 0, 0);
    EXPECT_EQ(Coded(tip), std::u16string(TextBuildCoded(4)));
    // A broadcast the content did not ask for never reaches it.
    counters.stringId = 5;
    FrameBroadcastMessage(MSG_OTHER, 0, 0);
    EXPECT_EQ(counters.filtered, 2u);
    EXPECT_EQ(Coded(tip), std::u16string(TextBuildCoded(4)));
    FrameDestroy(tip);
    EXPECT_EQ(counters.deleted, 1u);
    // Gone with the tip: no more broadcasts to it.
    FrameBroadcastMessage(MSG_WATCHED, 0, 0);
    EXPECT_EQ(counters.filtered, 2u);
}

TEST_F(UiTipTest, ALiveTipWithoutMessagesStillShowsItsText) {
    Counters counters;
    counters.stringId = 6;
    const uint32_t tip = MakeLive(&counters);
    EXPECT_EQ(Coded(tip), std::u16string(TextBuildCoded(6)));
    Deliver(tip, LONG_TEXT);
    EXPECT_LE(Measured(tip, 800, FRAME_MEASURE_UNBOUNDED).x, 400);
    FrameDestroy(tip);
    EXPECT_EQ(counters.deleted, 1u);
}
