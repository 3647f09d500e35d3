#include "Engine/Dialog/DlgMsg.h"

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrRelation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t KEY_ESCAPE = 9, KEY_RETURN = 20;

struct Heard {
    uint32_t code;
    uintptr_t data;
    bool operator==(const Heard& o) const { return code == o.code && data == o.data; }
};

void PrintTo(const Heard& h, std::ostream* os) {
    *os << "{" << h.code << ", " << h.data << "}";
}

class DlgMessageBox : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        IFrameSetScreenSize(1024, 768);
        // The parent records what the box tells it, and may destroy the box while it hears it.
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId != FRAME_MSG_CHILD_NOTIFY)
                return false;
            const FrameNotification& n = *(const FrameNotification*)wparam;
            if (n.frameId == m_box && n.code >= FRAME_NOTIFY_EX) {
                m_heard.push_back({n.code, n.data});
                if (m_destroyOnNotify)
                    FrameDestroy(m_box);
            }
            return false;
        };
    }

    uint32_t Make(uint32_t style, const char16_t* coded = nullptr) {
        m_box = FrameCreate(m_parent, style, 0, DlgMsgProc, (uintptr_t)coded, nullptr);
        return m_box;
    }

    // The child codes of the box's buttons (not the check box), in creation order.
    std::vector<uint32_t> Buttons() const {
        std::vector<uint32_t> codes;
        for (uint32_t child = FrameGetRelative(m_box, FRAME_RELATION_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_box, FRAME_RELATION_NEXT_SIBLING, child)) {
            const uint32_t code = FrameGetChildCode(child);
            if (code == DLG_MSG_CTL_BTN2 || code >= DLG_MSG_CTL_BTN4)
                codes.push_back(code);
        }
        return codes;
    }

    std::vector<Heard> TakeHeard() {
        std::vector<Heard> heard;
        heard.swap(m_heard);
        return heard;
    }

    uint32_t m_box = 0;
    bool m_destroyOnNotify = false;
    std::vector<Heard> m_heard;
};

constexpr uint32_t ENTER = CTL_BTN_STYLE_DEFAULT_KEY, ESC = CTL_BTN_STYLE_ESC_KEY;

}  // namespace

TEST_F(DlgMessageBox, ButtonSetsAreMadeWithTheirKeysAndLaidOutFromTheRight) {
    struct Case {
        const char* name;
        uint32_t style;
        std::vector<uint32_t> made;        // creation order
        std::vector<uint32_t> keys;        // each made button's key styles
        std::vector<uint32_t> rightToLeft;  // placement from the right edge
    };
    const Case cases[] = {
        {"none asked: button 2", 0, {2}, {ENTER | ESC}, {2}},
        {"button 2 alone", DLG_MSG_STYLE_BTN2, {2}, {ENTER | ESC}, {2}},
        {"button 5 alone", DLG_MSG_STYLE_BTN5, {5}, {ENTER | ESC}, {5}},
        {"5 and 2", DLG_MSG_STYLE_BTN5 | DLG_MSG_STYLE_BTN2, {5, 2}, {ENTER, ESC}, {2, 5}},
        {"6, 4 and 2", DLG_MSG_STYLE_BTN6 | DLG_MSG_STYLE_BTN4 | DLG_MSG_STYLE_BTN2, {6, 4, 2}, {ENTER, 0, ESC},
         {2, 4, 6}},
        {"6 and 4", DLG_MSG_STYLE_BTN6 | DLG_MSG_STYLE_BTN4, {6, 4}, {ENTER, ESC}, {4, 6}},
        {"5 and 2 win over 6 and 4",
         DLG_MSG_STYLE_BTN5 | DLG_MSG_STYLE_BTN2 | DLG_MSG_STYLE_BTN6 | DLG_MSG_STYLE_BTN4, {5, 2}, {ENTER, ESC},
         {2, 5}},
        {"6 and 4 win over 5 alone", DLG_MSG_STYLE_BTN5 | DLG_MSG_STYLE_BTN6 | DLG_MSG_STYLE_BTN4, {6, 4},
         {ENTER, ESC}, {4, 6}},
        {"6 without 4 is no set", DLG_MSG_STYLE_BTN6, {2}, {ENTER | ESC}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.style | DLG_MSG_STYLE_BTN_CHECK);
        ASSERT_EQ(Buttons(), c.made);
        for (size_t i = 0; i < c.made.size(); ++i) {
            const uint32_t button = FrameGetChild(m_box, c.made[i]);
            EXPECT_EQ(FrameTestStyles(button, ENTER | ESC | CTL_BTN_STYLE_ENTER_KEY), c.keys[i]) << c.made[i];
            EXPECT_EQ(FrameTestStyles(button, CTL_BTN_STYLE_PUSHLIKE | CTL_BTN_STYLE_WIDE_MASK | FRAME_STYLE_SIZE_PARENT |
                                                  FRAME_STYLE_SIZE_ANCESTOR),
                      CTL_BTN_STYLE_PUSHLIKE | 0x400000u | FRAME_STYLE_SIZE_PARENT | FRAME_STYLE_SIZE_ANCESTOR);
        }
        EXPECT_TRUE(FrameTestStyles(FrameGetChild(m_box, DLG_MSG_CTL_CHECK), CTL_BTN_STYLE_CHECKBOX));

        FrameSetRectEx(m_box, {0, 0}, {700, 300}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        FrameLayoutPass();
        float right = FrameGetClientRect(m_box).x1;
        for (uint32_t code : c.rightToLeft) {
            const FrameBox rect = FrameGetFrameRect(FrameGetChild(m_box, code));
            EXPECT_LE(rect.x1, right) << code;
            EXPECT_GE(rect.x1 - rect.x0, 120) << code;
            EXPECT_EQ(rect.y0, FrameGetClientRect(m_box).y0) << code;
            right = rect.x0;
        }
        FrameDestroy(m_box);
    }
}

TEST_F(DlgMessageBox, ALoneButtonAnswersEnterAndEscapeAndClosesTheBox) {
    for (uint32_t key : {KEY_RETURN, KEY_ESCAPE}) {
        SCOPED_TRACE(key);
        const uint32_t box = Make(DLG_MSG_STYLE_BTN5);
        Key(key);
        EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{DLG_MSG_NOTIFY_BTN5, 0}}));
        EXPECT_FALSE(FrameIsValid(box));
    }
}

TEST_F(DlgMessageBox, ButtonsNotifyTheirCodeAndCloseUnlessKeptOpen) {
    struct Case {
        uint32_t style;
        uint32_t button;
        uint32_t notify;
    };
    const Case cases[] = {
        {DLG_MSG_STYLE_BTN2, DLG_MSG_CTL_BTN2, DLG_MSG_NOTIFY_BTN2},
        {DLG_MSG_STYLE_BTN6 | DLG_MSG_STYLE_BTN4 | DLG_MSG_STYLE_BTN2, DLG_MSG_CTL_BTN4, DLG_MSG_NOTIFY_BTN4},
        {DLG_MSG_STYLE_BTN5 | DLG_MSG_STYLE_BTN2, DLG_MSG_CTL_BTN5, DLG_MSG_NOTIFY_BTN5},
        {DLG_MSG_STYLE_BTN6 | DLG_MSG_STYLE_BTN4, DLG_MSG_CTL_BTN6, DLG_MSG_NOTIFY_BTN6},
    };
    for (const Case& c : cases)
        for (bool keepOpen : {false, true}) {
            SCOPED_TRACE(std::to_string(c.button) + (keepOpen ? " kept open" : ""));
            const uint32_t box = Make(c.style | (keepOpen ? (uint32_t)DLG_MSG_STYLE_KEEP_OPEN : 0u));
            FrameSendMessage(FrameGetChild(box, c.button), CTL_BTN_MSG_CLICK, 0, 0);
            EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{c.notify, 0}}));
            EXPECT_EQ(FrameIsValid(box), keepOpen);
            if (keepOpen) {
                // It keeps answering.
                FrameSendMessage(FrameGetChild(box, c.button), CTL_BTN_MSG_CLICK, 0, 0);
                EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{c.notify, 0}}));
                FrameDestroy(box);
            }
        }
}

TEST_F(DlgMessageBox, AnAnchorOfTheTextNotifiesItsIdAndCloses) {
    const uint32_t box = Make(DLG_MSG_STYLE_BTN2);
    const uint32_t text = FrameGetChild(box, DLG_MSG_CTL_TEXT);
    ASSERT_NE(CtlViewGetPageId(text), 0u);
    // The page's anchor notify, which the view raises as its own.
    FrameNotify(CtlViewGetPageId(text), CTL_TEXT_ML_NOTIFY_ANCHOR, 7, 0);
    EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{DLG_MSG_NOTIFY_TEXT, 7}}));
    EXPECT_FALSE(FrameIsValid(box));
}

TEST_F(DlgMessageBox, TheCheckBoxNotifiesItsStateAndKeepsTheBox) {
    const uint32_t box = Make(DLG_MSG_STYLE_BTN_CHECK);
    const uint32_t check = FrameGetChild(box, DLG_MSG_CTL_CHECK);
    ASSERT_NE(check, 0u);
    int32_t checked = -1;
    for (uintptr_t expected : {1, 0, 1}) {
        FrameSendMessage(check, CTL_BTN_MSG_CLICK, 0, 0);
        EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{DLG_MSG_NOTIFY_CHECK, expected}}));
        ASSERT_TRUE(FrameIsValid(box));
        FrameSendMessage(box, DLG_MSG_MSG_IS_CHECKED, 0, (uintptr_t)&checked);
        EXPECT_EQ(checked, (int32_t)expected);
    }
    // Set by message: no notification.
    FrameSendMessage(box, DLG_MSG_MSG_SET_CHECKED, 0, 0);
    FrameSendMessage(box, DLG_MSG_MSG_IS_CHECKED, 0, (uintptr_t)&checked);
    EXPECT_EQ(checked, 0);
    EXPECT_TRUE(TakeHeard().empty());
}

TEST_F(DlgMessageBox, AParentDestroyingTheBoxOnTheNotificationDestroysItOnce) {
    m_destroyOnNotify = true;
    const uint32_t box = Make(DLG_MSG_STYLE_BTN2);
    FrameSendMessage(FrameGetChild(box, DLG_MSG_CTL_BTN2), CTL_BTN_MSG_CLICK, 0, 0);
    EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{DLG_MSG_NOTIFY_BTN2, 0}}));
    EXPECT_FALSE(FrameIsValid(box));
    // The parent lives on with no leftover child.
    EXPECT_EQ(FrameGetRelative(m_parent, FRAME_RELATION_FIRST_CHILD, 0), 0u);
}

TEST_F(DlgMessageBox, TheMeasureKeepsTheMinimumAndGrowsWithTheButtons) {
    // A short box stays at the minimum whatever it holds.
    for (uint32_t style : {0u, (uint32_t)DLG_MSG_STYLE_BTN_CHECK, (uint32_t)DLG_MSG_STYLE_ICON0}) {
        SCOPED_TRACE(style);
        Make(style);
        const Vec2 size = Measured(m_box);
        EXPECT_EQ(size.x, 330);
        EXPECT_EQ(size.y, 130);
        FrameDestroy(m_box);
    }
    // Three wide buttons are wider than the minimum: their widths sum.
    Make(DLG_MSG_STYLE_BTN6 | DLG_MSG_STYLE_BTN4 | DLG_MSG_STYLE_BTN2);
    EXPECT_GE(Measured(m_box).x, 360);
    FrameDestroy(m_box);
}

TEST_F(DlgMessageBox, TheLayoutPlacesIconCheckBoxAndText) {
    Make(DLG_MSG_STYLE_ICON1 | DLG_MSG_STYLE_BTN_CHECK | DLG_MSG_STYLE_BTN2);
    FrameSetRectEx(m_box, {0, 0}, {500, 300}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    FrameLayoutPass();
    const FrameBox client = FrameGetClientRect(m_box);
    const FrameBox button = FrameGetFrameRect(FrameGetChild(m_box, DLG_MSG_CTL_BTN2));
    const FrameBox icon = FrameGetFrameRect(FrameGetChild(m_box, DLG_MSG_CTL_ICON));
    const FrameBox check = FrameGetFrameRect(FrameGetChild(m_box, DLG_MSG_CTL_CHECK));
    const FrameBox text = FrameGetFrameRect(FrameGetChild(m_box, DLG_MSG_CTL_TEXT));
    EXPECT_EQ(button.x1, client.x1);
    EXPECT_EQ(button.y0, client.y0);
    // The icon: 56 x 56 at the top left.
    EXPECT_EQ(icon.x0, client.x0);
    EXPECT_EQ(icon.y1, client.y1);
    EXPECT_EQ(icon.x1 - icon.x0, 56);
    EXPECT_EQ(icon.y1 - icon.y0, 56);
    // The check row: 10 above the buttons, right of the icon's column.
    EXPECT_EQ(check.x0, icon.x1 + 10);
    EXPECT_EQ(check.y0, button.y1 + 10);
    // The text: 10 below the top, right of the icon, at least 16 above the check row.
    EXPECT_EQ(text.x0, icon.x1 + 10);
    EXPECT_EQ(text.y1, client.y1 - 10);
    EXPECT_GE(text.y0, check.y1 + 16);
}

TEST_F(DlgMessageBox, ASkinAboveRestylesTheButtonsAndTheText) {
    s_testFrameClasses[2].base = DlgMsgProc;
    s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId != DLG_MSG_MSG_GET_SKIN)
            return false;
        *(DlgMsgSkin*)lparam = {TestFrameProc<3>, TestFrameProc<4>};
        return true;
    };
    m_box = FrameCreate(m_parent, DLG_MSG_STYLE_BTN6 | DLG_MSG_STYLE_BTN4 | DLG_MSG_STYLE_BTN_CHECK, 0,
                        TestFrameProc<2>, 0, nullptr);
    for (uint32_t code : {DLG_MSG_CTL_BTN6, DLG_MSG_CTL_BTN4, DLG_MSG_CTL_CHECK}) {
        EXPECT_TRUE(FrameHasClass(FrameGetChild(m_box, code), TestFrameProc<3>)) << code;
        EXPECT_FALSE(FrameHasClass(FrameGetChild(m_box, code), TestFrameProc<4>)) << code;
    }
    EXPECT_TRUE(FrameHasClass(FrameGetChild(m_box, DLG_MSG_CTL_TEXT), TestFrameProc<4>));
    EXPECT_TRUE(FrameTestStyles(m_box, FRAME_STYLE_MODAL | FRAME_STYLE_POPUP) == (FRAME_STYLE_MODAL | FRAME_STYLE_POPUP));
    // Without a skin nothing is pushed.
    const uint32_t plain = Make(DLG_MSG_STYLE_BTN2);
    EXPECT_FALSE(FrameHasClass(FrameGetChild(plain, DLG_MSG_CTL_BTN2), TestFrameProc<3>));
}

TEST_F(DlgMessageBox, LabelsAndTextGoToTheirChildrenAndMissingOnesAreIgnored) {
    // A skin whose button class records the labels the buttons draw.
    std::map<uint32_t, std::u16string> labels;
    s_testFrameClasses[2].base = DlgMsgProc;
    // The skin hands the message text down as the box's create param.
    s_testFrameClasses[2].baseParam = (uintptr_t)TextBuildCoded(0);
    s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId != DLG_MSG_MSG_GET_SKIN)
            return false;
        *(DlgMsgSkin*)lparam = {TestFrameProc<3>, nullptr};
        return true;
    };
    s_testFrameClasses[3].handler = [&labels](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId != CTL_BTN_MSG_RENDER_LABEL)
            return false;
        labels[FrameGetChildCode(hdr.frameId)] = ((const TextLayoutRequest*)wparam)->text;
        return true;
    };
    const uint32_t box = m_box = FrameCreate(m_parent, DLG_MSG_STYLE_BTN5 | DLG_MSG_STYLE_BTN2 | DLG_MSG_STYLE_BTN_CHECK,
                                             0, TestFrameProc<2>, 0, nullptr);
    TArray<char16_t> coded;
    CtlTextMlGetCodedText(FrameGetChild(box, DLG_MSG_CTL_TEXT), &coded);
    EXPECT_EQ(std::u16string(coded.Ptr()), std::u16string(TextBuildCoded(0)));
    FrameSendMessage(box, DLG_MSG_MSG_SET_TEXT, (uintptr_t)TextBuildCoded(4), 0);
    CtlTextMlGetCodedText(FrameGetChild(box, DLG_MSG_CTL_TEXT), &coded);
    EXPECT_EQ(std::u16string(coded.Ptr()), std::u16string(TextBuildCoded(4)));
    // No button 4 or 6 and no icon: nothing happens.
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN4_TEXT, (uintptr_t)TextBuildCoded(5), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN6_TEXT, (uintptr_t)TextBuildCoded(5), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_ICON, 0, 0);
    DlgMsgSetButtonText(box, DLG_MSG_CTL_BTN4, TextBuildCoded(5));
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN5_TEXT, (uintptr_t)TextBuildCoded(1), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN2_TEXT, (uintptr_t)TextBuildCoded(2), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_CHECK_TEXT, (uintptr_t)TextBuildCoded(3), 0);
    Arrive();
    for (uint32_t code : {DLG_MSG_CTL_BTN5, DLG_MSG_CTL_BTN2, DLG_MSG_CTL_CHECK})
        Build(FrameGetChild(box, code), 1u << 6, 200, 30);
    EXPECT_EQ(labels, (std::map<uint32_t, std::u16string>{
                          {DLG_MSG_CTL_BTN2, u"_Cx"}, {DLG_MSG_CTL_CHECK, u"_Dx"}, {DLG_MSG_CTL_BTN5, u"_Bx"}}));
    // Their mnemonics click them.
    Key('D', FRAME_MODIFIER_ALT);
    EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{DLG_MSG_NOTIFY_CHECK, 1}}));
    Key('B', FRAME_MODIFIER_ALT);
    EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{DLG_MSG_NOTIFY_BTN5, 0}}));
}

TEST_F(DlgMessageBox, MisuseStops) {
    const uint32_t box = Make(DLG_MSG_STYLE_BTN2);
    EXPECT_DEATH(FrameSendMessage(box, DLG_MSG_MSG_IS_CHECKED, 0, 0), "DLG_MSG_STYLE_BTN_CHECK");
    EXPECT_DEATH(FrameSendMessage(box, DLG_MSG_MSG_SET_CHECKED, 1, 0), "DLG_MSG_STYLE_BTN_CHECK");
    const uint32_t checked = Make(DLG_MSG_STYLE_BTN_CHECK);
    EXPECT_DEATH(FrameSendMessage(checked, DLG_MSG_MSG_IS_CHECKED, 0, 0), "isChecked");
    EXPECT_DEATH(DlgMsgSetImageList(nullptr), "imageList");
}
