#include "Engine/Frame/FrTip.h"

#include "Engine/Frame/FrMouse.h"
#include "Tests/Support/TestLayout.h"

#include <string>
#include <vector>

namespace {

// The tip frames are of class 2 and measure as s_tipSize; what they were created with is
// kept, read while the create param is alive.
Vec2 s_tipSize = {100, 20};
std::vector<std::string> s_tipCreates;
uint32_t s_vetoes;  // FRAME_MSG_TOOLTIP receivers of class 3 that cancel while it is non-zero
std::vector<uint32_t> s_asked;  // the owners FRAME_MSG_TOOLTIP asked about

class Tooltips : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_MEASURE) {
                *((const FrameMeasureMsg*)wparam)->size = s_tipSize;
                return true;
            }
            if (hdr.msgId == FRAME_MSG_CREATE) {
                const char* const* param = (const char* const*)*(const uintptr_t*)wparam;
                s_tipCreates.push_back(param ? *param : "(null)");
            }
            return false;
        };
        s_testFrameClasses[3].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_TOOLTIP) {
                const FrameTooltipMsg* msg = (const FrameTooltipMsg*)wparam;
                s_asked.push_back(msg->ownerId);
                if (s_vetoes)
                    *msg->cancel = 1;
            }
            return false;
        };
        m_listener = FrameCreate(0, 0, 0, TestFrameProc<3>, 0, nullptr);
        FrameRegisterMessage(m_listener, FRAME_MSG_TOOLTIP);
    }

    void TearDown() override {
        IFrameTipHide();
        LayoutFixture::TearDown();
        s_tipSize = {100, 20};
        s_tipCreates.clear();
        s_vetoes = 0;
        s_asked.clear();
    }

    // An owner with the given rect, laid out.
    static uint32_t Owner(const FrameBox& rect) {
        uint32_t id = FrameCreate(0, 0, 0, TestFrameProc<1>, 0, nullptr);
        FrameSetRect(id, {rect.x0, rect.y0}, {rect.x1 - rect.x0, rect.y1 - rect.y0});
        FrameLayoutPass();
        return id;
    }

    // The create param of the tip frames is the address of a C string.
    static void SetTip(uint32_t owner, const char* const* text) {
        FrameSetTooltip(owner, 0, TestFrameProc<2>, text, 0);
    }

    static void Hover(uint32_t frameId) {
        IFrameTipSetActive(frameId ? IFrameGet(frameId) : nullptr);
    }

    static uint32_t TipFrame() {
        return FrameGetChild(0, 0xFFFFFFFF);
    }

    // The tip frame's rect after the layout pass.
    static FrameBox TipRect() {
        FrameLayoutPass();
        return FrameGetFrameRect(TipFrame());
    }

    uint32_t m_listener = 0;
};

const char* const s_first = "first";
const char* const s_second = "second";

TEST_F(Tooltips, TheTipIsPlacedByAnchorAndAlignment) {
    struct Case {
        const char* name;
        uint32_t anchor, align;
        Vec2 offset;
        Vec2 origin;  // the tip's low corner
    };
    // The owner spans (200, 300)-(260, 330); the tip measures 100 x 20.
    const Case cases[] = {
        {"defaults: bottom-left on top-right", FRAME_TIP_ANCHOR_DEFAULT, FRAME_TIP_ALIGN_DEFAULT, {0, 0}, {260, 330}},
        {"top-right on bottom-left", FRAME_TIP_LOW_X | FRAME_TIP_LOW_Y, FRAME_TIP_HIGH_X | FRAME_TIP_HIGH_Y, {0, 0},
         {100, 280}},
        {"centre on centre", 0, 0, {0, 0}, {180, 305}},
        {"top centre under the bottom edge, moved", FRAME_TIP_LOW_Y, FRAME_TIP_HIGH_Y, {5, -3}, {185, 277}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t owner = Owner({200, 300, 260, 330});
        SetTip(owner, &s_first);
        FrameSetTooltipPlacement(owner, c.anchor, c.align, c.offset);
        Hover(owner);
        ASSERT_NE(TipFrame(), 0u);
        EXPECT_EQ(TipRect(), (FrameBox{c.origin.x, c.origin.y, c.origin.x + 100, c.origin.y + 20}));
        Hover(0);
        EXPECT_EQ(TipFrame(), 0u);
        FrameDestroy(owner);
    }
}

TEST_F(Tooltips, ThePlacementOfAShownTipChangesAtOnce) {
    uint32_t owner = Owner({200, 300, 260, 330});
    SetTip(owner, &s_first);
    Hover(owner);
    FrameSetTooltipPlacement(owner, FRAME_TIP_LOW_X | FRAME_TIP_LOW_Y, FRAME_TIP_HIGH_X | FRAME_TIP_HIGH_Y, {0, 0});
    EXPECT_EQ(TipRect(), (FrameBox{100, 280, 200, 300}));
    EXPECT_EQ(s_tipCreates, (std::vector<std::string>{"first", "first"}));
}

TEST_F(Tooltips, TheTipFollowsTheFrameUnderThePointer) {
    uint32_t a = Owner({0, 0, 50, 50}), b = Owner({100, 0, 150, 50});
    SetTip(a, &s_first);
    SetTip(b, &s_second);
    uint32_t childOfA = FrameCreate(a, 0, 0, TestFrameProc<1>, 0, nullptr);
    Hover(a);
    Hover(a);  // the same owner asks nothing again
    Hover(b);
    EXPECT_EQ(s_tipCreates, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(s_asked, (std::vector<uint32_t>{a, b}));
    // Tooltips are not inherited: a child without one hides the tip.
    Hover(childOfA);
    EXPECT_EQ(TipFrame(), 0u);
    // The pointer over the tip frame itself keeps it.
    Hover(b);
    const uint32_t tip = TipFrame();
    Hover(tip);
    EXPECT_EQ(TipFrame(), tip);
    // The tip frame never is under the pointer.
    EXPECT_EQ(IFrameGet(tip)->mouse.m_flags, 0u);
    EXPECT_TRUE(IFrameTipIsTipFrame(IFrameGet(tip)));
    EXPECT_FALSE(IFrameTipIsTipFrame(IFrameGet(b)));
    // Destroying the owner takes its tip along.
    FrameDestroy(b);
    EXPECT_EQ(TipFrame(), 0u);
}

TEST_F(Tooltips, AVetoSuppressesTheTipUntilTheOwnerIsLeft) {
    uint32_t owner = Owner({0, 0, 50, 50}), other = Owner({100, 0, 150, 50});
    SetTip(owner, &s_first);
    s_vetoes = 1;
    Hover(owner);
    EXPECT_EQ(TipFrame(), 0u);
    s_vetoes = 0;
    Hover(owner);  // still active: not asked again
    EXPECT_EQ(TipFrame(), 0u);
    EXPECT_EQ(s_asked, (std::vector<uint32_t>{owner}));
    Hover(other);
    Hover(owner);
    EXPECT_NE(TipFrame(), 0u);
    EXPECT_EQ(s_asked, (std::vector<uint32_t>{owner, owner}));
}

TEST_F(Tooltips, SettingAndClearingTheActiveOwnersTooltip) {
    uint32_t owner = Owner({0, 0, 50, 50}), other = Owner({100, 0, 150, 50});
    SetTip(owner, &s_first);
    Hover(owner);
    SetTip(owner, &s_second);  // replaced at once
    EXPECT_EQ(s_tipCreates, (std::vector<std::string>{"first", "second"}));
    EXPECT_NE(TipFrame(), 0u);
    FrameClearTooltip(owner);
    EXPECT_EQ(TipFrame(), 0u);
    EXPECT_FALSE(FrameHasTooltip(owner));
    Hover(other);
    Hover(owner);
    EXPECT_EQ(TipFrame(), 0u);
    SetTip(owner, &s_first);
    EXPECT_TRUE(FrameHasTooltip(owner));
    EXPECT_NE(TipFrame(), 0u);
    IFrameTipHide();
    EXPECT_EQ(TipFrame(), 0u);
}

TEST_F(Tooltips, ACopiedCreateParamOutlivesTheCallersAndGrowsTheRecord) {
    uint32_t owner = Owner({200, 0, 250, 50});
    std::vector<std::string> params;
    s_testFrameClasses[2].handler = [&params](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_MEASURE) {
            *((const FrameMeasureMsg*)wparam)->size = s_tipSize;
            return true;
        }
        if (hdr.msgId == FRAME_MSG_CREATE)
            params.push_back((const char*)*(const uintptr_t*)wparam);
        return false;
    };
    {
        char text[] = "copy";
        FrameSetTooltip(owner, 0, TestFrameProc<2>, text, sizeof(text));
        text[0] = 'X';
    }
    Hover(owner);
    // A longer param needs a bigger record; the placement survives the move.
    FrameSetTooltipPlacement(owner, 0, 0, {1, 2});
    std::string longer(64, 'L');
    FrameSetTooltip(owner, 0, TestFrameProc<2>, longer.c_str(), (uint32_t)longer.size() + 1);
    longer.assign(64, 'Z');
    Hover(0);
    Hover(owner);
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0], "copy");
    EXPECT_EQ(params[1], "copy");  // the placement's re-show
    EXPECT_EQ(params[2], std::string(64, 'L'));
    EXPECT_EQ(params[3], std::string(64, 'L'));
    EXPECT_EQ(TipRect().x0, 225 - 50 + 1);
}

TEST_F(Tooltips, FramesDestroyedByTheTipsHandlersAreLeftAlone) {
    // What the tip frame's handler destroys, and on which message.
    enum Victim { NEXT_OWNER, OWNER, TIP };
    struct Case {
        const char* name;
        uint32_t msgId;
        Victim victim;
    };
    const Case cases[] = {
        {"the next owner, while the tip goes for it", FRAME_MSG_DESTROY, NEXT_OWNER},
        {"the owner, while its new tooltip replaces the tip", FRAME_MSG_DESTROY, OWNER},
        {"the tip, while it is measured", FRAME_MSG_MEASURE, TIP},
        {"the owner, while the tip is measured", FRAME_MSG_MEASURE, OWNER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t owner = Owner({0, 0, 50, 50}), next = Owner({100, 0, 150, 50});
        SetTip(owner, &s_first);
        SetTip(next, &s_second);
        const uint32_t victim = c.victim == NEXT_OWNER ? next : c.victim == OWNER ? owner : 0;
        bool fired = false;
        s_testFrameClasses[2].handler = [&c, victim, &fired](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t,
                                                             uint32_t*) {
            if (hdr.msgId == FRAME_MSG_MEASURE)
                *((const FrameMeasureMsg*)wparam)->size = s_tipSize;
            if (hdr.msgId == c.msgId && !fired) {
                fired = true;
                FrameDestroy(victim ? victim : hdr.frameId);
            }
            return hdr.msgId == FRAME_MSG_MEASURE;
        };
        if (c.msgId == FRAME_MSG_DESTROY) {
            const uint32_t doomed = victim;
            Hover(owner);
            ASSERT_NE(TipFrame(), 0u);
            if (c.victim == NEXT_OWNER)
                Hover(next);
            else
                SetTip(owner, &s_second);
            EXPECT_FALSE(FrameIsValid(doomed));
        } else {
            Hover(owner);
        }
        EXPECT_EQ(TipFrame(), 0u);
        s_testFrameClasses[2].handler = nullptr;
        Hover(0);
        for (uint32_t id : {owner, next})
            if (FrameIsValid(id))
                FrameDestroy(id);
    }
}

}  // namespace
