// The colour picker's grid, its picks by press and by message, and the item image's content.

#include "Client/Ui/Game/Controls/GmCtlColorPick.h"
#include "Client/Ui/Game/Controls/GmCtlItemImage.h"

#include "Client/Char/CharTestModule.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRect.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

const bool s_registered = (CharTestRegisterModule(), CharTestRegisterItemSlot(), true);

TEST(GmCtlColorPick, SwatchesFillTheGridRowByRowFromTheTop) {
    // Eight swatches in two rows over 100 x 50: four columns of 23.5, rows of 24.
    struct Case {
        uint32_t index;
        float x0, y0, x1, y1;
    } cases[] = {
        {0, 0, 26, 23.5f, 50},
        {3, 76.5f, 26, 100, 50},
        {4, 0, 0, 23.5f, 24},
        {7, 76.5f, 0, 100, 24},
    };
    for (const Case& c : cases) {
        float r[4];
        GmCtlColorPickSwatchRect(c.index, 8, 2, 100, 50, r);
        EXPECT_FLOAT_EQ(r[0], c.x0) << c.index;
        EXPECT_FLOAT_EQ(r[1], c.y0) << c.index;
        EXPECT_FLOAT_EQ(r[2], c.x1) << c.index;
        EXPECT_FLOAT_EQ(r[3], c.y1) << c.index;
    }
    struct Hit {
        float x, y;
        int32_t index;
    } hits[] = {
        {1, 49, 0}, {99, 49, 3}, {1, 1, 4}, {99, 1, 7}, {24.5f, 40, -1} /* the gap */, {50, 25, -1}, {-1, 10, -1},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(GmCtlColorPickHit(8, 2, 100, 50, h.x, h.y), h.index) << h.x << "," << h.y;
    // A short last row: its cells stay in their columns.
    float r[4];
    GmCtlColorPickSwatchRect(6, 7, 2, 100, 50, r);
    EXPECT_FLOAT_EQ(r[0], 2 * 25.5f);
    EXPECT_EQ(GmCtlColorPickHit(7, 2, 100, 50, 99, 1), -1);
    EXPECT_EQ(GmCtlColorPickHit(0, 2, 100, 50, 1, 1), -1);
}

TEST(GmCtlColorPick, DyesGetTellingSwatches) {
    std::set<uint32_t> colours;
    for (uint32_t dye : {9u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        uint32_t c = GmCtlColorPickSwatchColor(dye);
        EXPECT_EQ(c >> 24, 0xffu) << dye;
        colours.insert(c);
    }
    EXPECT_GE(colours.size(), 6u) << "most dyes tell apart";
    EXPECT_EQ(GmCtlColorPickSwatchColor(200) >> 24, 0xffu) << "a value past the table draws the base";
}

std::vector<std::pair<uint32_t, uintptr_t>> s_notes;

uint32_t Listener(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX)
            s_notes.push_back({n.code, n.data});
    }
    return FrameDefProc(hdr, wparam, lparam);
}

class GmCtlColorPickFrameTest : public UiDialogFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        UiDialogFixture::SetUp();
        s_notes.clear();
        m_host = FrameCreate(m_parent, 0, 1, Listener, 0, u"Host");
        GmCtlColorPickParam param = {m_colors, 0, 0, 8, 2, -1};
        m_pick = FrameCreate(m_host, 0, 2, GmCtlColorPickProc, (uintptr_t)&param, u"Colors");
        FrameSetRect(m_host, Vec2{0, 0}, Vec2{200, 100});
        FrameSetRect(m_pick, Vec2{0, 0}, Vec2{100, 50});
        FrameLayoutPass();
    }
    void Press(float x, float y) {
        FrameMouseMsg m = {};
        m.button = 1;
        m.x = x;
        m.y = y;
        IFrameSendMessage(IFrameGet(m_pick), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&m, 0);
    }
    int32_t Picked() { return (int32_t)FrameSendMessage(m_pick, GM_CTL_COLOR_PICK_MSG_GET, 0, 0); }

    uint32_t m_colors[8] = {9, 2, 3, 4, 5, 6, 7, 8};
    uint32_t m_host = 0, m_pick = 0;
};

TEST_F(GmCtlColorPickFrameTest, PressPicksAndTellsTheParent) {
    EXPECT_EQ(Picked(), -1) << "none at start";
    Press(99, 1);
    EXPECT_EQ(Picked(), 7);
    ASSERT_EQ(s_notes.size(), 1u);
    EXPECT_EQ(s_notes[0].first, GM_CTL_COLOR_PICK_NOTIFY_PICKED);
    EXPECT_EQ(s_notes[0].second, 7u);
    Press(24.5f, 40);  // between swatches
    EXPECT_EQ(Picked(), 7);
    EXPECT_EQ(s_notes.size(), 1u);
}

TEST_F(GmCtlColorPickFrameTest, SelectByMessageTellsNobody) {
    FrameSendMessage(m_pick, GM_CTL_COLOR_PICK_MSG_SELECT, 3, 0);
    EXPECT_EQ(Picked(), 3);
    FrameSendMessage(m_pick, GM_CTL_COLOR_PICK_MSG_SELECT, (uintptr_t)-1, 0);
    EXPECT_EQ(Picked(), -1);
    EXPECT_TRUE(s_notes.empty());
}

TEST_F(GmCtlColorPickFrameTest, AnInitialPickPastTheListIsNone) {
    GmCtlColorPickParam param = {m_colors, 0, 0, 8, 2, 12};
    uint32_t other = FrameCreate(m_host, 0, 3, GmCtlColorPickProc, (uintptr_t)&param, u"Other");
    EXPECT_EQ((int32_t)FrameSendMessage(other, GM_CTL_COLOR_PICK_MSG_GET, 0, 0), -1);
    param.initial = 2;
    uint32_t third = FrameCreate(m_host, 0, 4, GmCtlColorPickProc, (uintptr_t)&param, u"Third");
    EXPECT_EQ((int32_t)FrameSendMessage(third, GM_CTL_COLOR_PICK_MSG_GET, 0, 0), 2);
}

TEST_F(GmCtlColorPickFrameTest, ItemImageShowsOnlyAnItemTheClientKnows) {
    const uint32_t record[4] = {2, 0, 0, 0};
    uint32_t image = FrameCreate(m_host, 0, 5, GmCtlItemImageProc, (uintptr_t)record, u"ItemIcon");
    EXPECT_EQ(FrameSendMessage(image, GM_CTL_ITEM_IMAGE_MSG_GET_ITEM, 0, 0), 0u);
    GmCtlItemImageContent unknown = {0, 4242, 0};
    FrameSendMessage(image, GM_CTL_ITEM_IMAGE_MSG_SET_CONTENT, (uintptr_t)&unknown, 0);
    EXPECT_EQ(FrameSendMessage(image, GM_CTL_ITEM_IMAGE_MSG_GET_ITEM, 0, 0), 0u) << "no such item: nothing shown";
}

}  // namespace
