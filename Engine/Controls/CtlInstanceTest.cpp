#include "Engine/Controls/CtlInstance.h"

#include "Engine/Frame/FrLayout.h"
#include "Tests/Support/TestFrame.h"

#include <vector>

namespace {

std::vector<std::string> s_events;

// A panel of one child placed by the layout builder at a fixed size.
class CPanel : public CCtlInstance {
public:
    CPanel() { s_events.push_back("made"); }
    ~CPanel() { s_events.push_back("freed"); }
    void OnCreate(uintptr_t createParam) {
        s_events.push_back("create " + std::to_string(createParam) + " #" + std::to_string(ThisFrame()));
        FrameCreate(ThisFrame(), 0, 3, nullptr, 0, nullptr);
        m_layout.BeginColumn(Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(3, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true)
            ->SetDims({40, 20}, Ui::CLayout::DIMS_EXACT);
        m_layout.End();
    }
    void OnDestroy() { s_events.push_back("destroy"); }
    void OnChildNotify(const FrameNotification& notification) {
        s_events.push_back("notify " + std::to_string(notification.code));
    }
};

class CtlInstanceTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        s_events.clear();
    }
};

TEST_F(CtlInstanceTest, TheObjectLivesFromCreateToDestroyAndMeasuresByItsLayout) {
    uint32_t frame = FrameCreate(0, 0, 1, CtlInstanceProc<CPanel>, 9, nullptr);
    ASSERT_GE(s_events.size(), 2u);
    EXPECT_EQ(s_events[0], "made");
    EXPECT_EQ(s_events[1], "create 9 #" + std::to_string(frame));
    Vec2 size = FrameMeasure(frame, {0, 0});
    EXPECT_EQ(size.x, 40);
    EXPECT_EQ(size.y, 20);
    s_events.clear();
    FrameDestroy(frame);
    // The child's destruction notice comes first.
    ASSERT_EQ(s_events.size(), 3u);
    EXPECT_EQ(s_events[0], "notify 3");
    EXPECT_EQ(s_events[1], "destroy");
    EXPECT_EQ(s_events[2], "freed");
}

TEST_F(CtlInstanceTest, AChildsSizeNotificationReachesTheHandler) {
    uint32_t frame = FrameCreate(0, 0, 1, CtlInstanceProc<CPanel>, 0, nullptr);
    s_events.clear();
    FrameNotify(FrameGetChild(frame, 3), FRAME_NOTIFY_EX, 0, 0);
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(s_events[0], "notify 7");
    FrameDestroy(frame);
}

using CtlInstanceDeathTest = CtlInstanceTest;

TEST_F(CtlInstanceDeathTest, TheGetterAndTheProcedureStopOnAMissingObject) {
    FrameMsgHdr hdr = {};
    EXPECT_DEATH(CtlInstanceGet(hdr), "hdr.param");
    uintptr_t word = 0;
    hdr.param = &word;
    EXPECT_DEATH(CtlInstanceGet(hdr), "\\*hdr.param");
    hdr.msgId = FRAME_MSG_TIMER;
    EXPECT_DEATH(CtlInstanceProc<CPanel>(hdr, 0, 0), "hdr.param == NULL \\|\\| \\*hdr.param != NULL");
    CPanel existing;
    word = (uintptr_t)(CCtlInstance*)&existing;
    hdr.msgId = FRAME_MSG_CREATE;
    uintptr_t createParam = 0;
    EXPECT_DEATH(CtlInstanceProc<CPanel>(hdr, (uintptr_t)&createParam, 0), "!\\*hdr.param");
}

}  // namespace
