#include "Engine/Controls/CtlDropList.h"

#include "Base/Rtl/Str.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The fixture's language 0, string id by string id.
const char16_t* const FRUITS[] = {u"Banana", u"apple", u"Abacus", u"aBbey",  u"Cherry", u"Date",  u"Elder", u"Fig",
                                  u"Grape",  u"Hazel", u"Ivy",    u"Juniper", u"Kiwi",  u"Lemon", u"Mango", u"Nut"};
static_assert(sizeof(FRUITS) / sizeof(FRUITS[0]) == 16);

constexpr uint32_t KEY_A = 65, KEY_B = 66, KEY_C = 67;
constexpr Vec2 SCREEN = {1024, 768};
constexpr Vec2 BOX_SIZE = {200, 24};

bool AlphabeticalAfter(const char16_t* a, int32_t, const char16_t* b, int32_t) {
    return StrCmpI(a, b) > 0;
}

bool DataAfter(const char16_t*, int32_t a, const char16_t*, int32_t b) {
    return a > b;
}

class CtlDropListTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        CTestTextFileWriter writer;
        for (const char16_t* text : FRUITS)
            writer.AddUtf16(text);
        m_loader.FindFile(m_path)->bytes = writer.Bytes();
        m_savedScreen = IFrameGetScreenSize();
        IFrameSetScreenSize(SCREEN.x, SCREEN.y);
        FrameSetRectEx(m_parent, {0, 0}, SCREEN, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId != FRAME_MSG_CHILD_NOTIFY)
                return false;
            const FrameNotification& n = *(const FrameNotification*)wparam;
            if (n.frameId == m_drop && n.code >= FRAME_NOTIFY_EX)
                m_heard.push_back(n.code == CTL_DROP_LIST_NOTIFY_SELECT
                                      ? "7:" + std::to_string((int32_t)n.data)
                                      : std::to_string(n.code));
            return false;
        };
    }
    void TearDown() override {
        ControlFixture::TearDown();
        IFrameSetScreenSize(m_savedScreen.x, m_savedScreen.y);
    }

    // A drop list with its box at y (from the screen's bottom) and the items of the string ids.
    uint32_t Make(std::vector<uint32_t> ids, uint32_t style = 0, float y = 400) {
        m_drop = FrameCreate(m_parent, style, 1, CtlDropListProc, 0, nullptr);
        FrameSetRectEx(m_drop, {100, y}, BOX_SIZE, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        for (uint32_t id : ids)
            CtlDropListAddItem(m_drop, TextBuildCoded(id), (int32_t)id * 10);
        FrameLayoutPass();
        m_heard.clear();
        return m_drop;
    }
    void AddDisabled(uint32_t id) { CtlDropListAddDisabledItem(m_drop, TextBuildCoded(id), (int32_t)id * 10); }
    // Texts arrive, the pop-up's rows' too, and everything is laid out and placed.
    void Settle() {
        Arrive();
        Lay();
    }
    void Lay() {
        FrameLayoutPass();
        if (const uint32_t popup = Popup()) {
            const FrameBox client = FrameGetClientRect(popup);
            Build(popup, 0, client.x1 - client.x0, client.y1 - client.y0);
        }
    }
    uint32_t Popup() const { return FrameGetChild(m_drop, CTL_LIST); }
    std::u16string Text(uint32_t index) {
        char16_t text[32] = u"junk";
        const CtlDropListGetTextMsg msg = {index, 32, text};
        FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_GET_TEXT, (uintptr_t)&msg, 0);
        return text;
    }
    std::vector<std::u16string> Texts() {
        std::vector<std::u16string> texts;
        for (uint32_t i = 0; i < CtlDropListGetCount(m_drop); ++i)
            texts.push_back(Text(i));
        return texts;
    }
    std::u16string Selected() {
        const int32_t selection = CtlDropListGetSelection(m_drop);
        return selection < 0 ? u"(none)" : Text((uint32_t)selection);
    }
    int32_t PopupSelection() {
        int32_t selection = -2;
        FrameSendMessage(Popup(), CTL_LIST_MSG_GET_SELECTION, (uintptr_t)&selection, 0);
        return selection;
    }
    std::u16string PopupRowText(int32_t row) {
        char16_t text[32] = u"junk";
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_TEXT;
        item.index = row;
        item.textChars = 32;
        item.text = text;
        FrameSendMessage(Popup(), CTL_LIST_MSG_GET_ITEM, (uintptr_t)&item, 0);
        return text;
    }
    // The middle of a pop-up row, in the coordinates of the frame given (rows of decoded
    // texts, a font height each, from the top).
    Vec2 RowPoint(uint32_t row, uint32_t inFrame) {
        const FrameBox client = FrameGetClientRect(Popup());
        const float rowHeight = FontHeight();
        const Vec2 point = {10, client.y1 - client.y0 - rowHeight * ((float)row + 0.5f)};
        return inFrame == Popup() ? point : FrameMapPoint(Popup(), point, inFrame);
    }
    static void Pointer(uint32_t frameId, uint32_t msgId, Vec2 at, uint32_t buttonState, uint32_t flags = 0,
                        bool over = true) {
        FrameMouseMsg msg = {};
        msg.flags = flags;
        msg.x = at.x;
        msg.y = at.y;
        msg.over = over ? 1 : 0;
        msg.buttonState = buttonState;
        IFrameSendMessage(IFrameGet(frameId), msgId, (uintptr_t)&msg, 0);
    }
    void Press(Vec2 at = {10, 10}, uint32_t flags = 0) { Pointer(m_drop, FRAME_MSG_MOUSE_DOWN, at, 1, flags); }
    void Release(Vec2 at = {10, 10}, bool over = true) { Pointer(m_drop, FRAME_MSG_MOUSE_UP, at, 0, 0, over); }
    void KeyTo(uint32_t key) {
        FrameKeyDownMsg msg = {key, 0, 0};
        IFrameSendMessage(IFrameGet(m_drop), FRAME_MSG_KEY_DOWN, (uintptr_t)&msg, 0);
    }
    // The drop list's notifies since the last call: the codes, 7 with its selection ("7:2").
    std::vector<std::string> Heard() { return std::exchange(m_heard, {}); }

    uint32_t m_drop = 0;
    Vec2 m_savedScreen = {0, 0};
    std::vector<std::string> m_heard;
};

TEST_F(CtlDropListTest, ItemsCountTextsAndData) {
    Make({0, 1, 2});
    AddDisabled(4);
    EXPECT_EQ(CtlDropListGetCount(m_drop), 4u);
    EXPECT_EQ(CtlDropListGetSelection(m_drop), -1);
    EXPECT_EQ(Text(0), u"");  // on its way
    Arrive();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Banana", u"apple", u"Abacus", u"Cherry"}));
    EXPECT_EQ(CtlDropListGetItemData(m_drop, 3), 40);
    CtlDropListSetItemData(m_drop, 1, 7);
    CtlDropListSetItemData(m_drop, (uint32_t)-1, 9);
    EXPECT_EQ(CtlDropListGetItemData(m_drop, 1), 7);
    EXPECT_EQ(CtlDropListGetItemData(m_drop, 3), 9);
    // A short buffer gets what fits and the terminating 0.
    char16_t text[4] = u"xyz";
    const CtlDropListGetTextMsg shortMsg = {0, 4, text};
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_GET_TEXT, (uintptr_t)&shortMsg, 0);
    EXPECT_EQ(std::u16string(text), u"Ban");
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_CLEAR, 0, 0);
    EXPECT_EQ(CtlDropListGetCount(m_drop), 0u);
}

TEST_F(CtlDropListTest, IndexesBeyondTheItemsStop) {
    Make({0, 1});
    char16_t text[8];
    const CtlDropListGetTextMsg getText = {2, 8, text};
    EXPECT_ASSERT(FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_GET_TEXT, (uintptr_t)&getText, 0),
                  "msg->index < prop->items.Count()");
    EXPECT_ASSERT(CtlDropListGetItemData(m_drop, 2), "msg->index < prop->items.Count()");
    EXPECT_ASSERT(FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SELECT, 2, 0),
                  "selection == (unsigned)-1 || selection < prop->items.Count()");
    EXPECT_ASSERT(CtlDropListSetItemData(m_drop, 5, 1), "msg.index == (unsigned)-1 || msg.index < prop->items.Count()");
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_CLEAR, 0, 0);
    EXPECT_ASSERT(CtlDropListSetItemData(m_drop, (uint32_t)-1, 1),
                  "msg.index == (unsigned)-1 || msg.index < prop->items.Count()");
    EXPECT_ASSERT(CtlDropListAddItem(m_drop, nullptr, 0), "text");
}

TEST_F(CtlDropListTest, TheCreateParamsTextsBecomeItemsAndTheFirstIsSelected) {
    const std::u16string texts = std::u16string(TextBuildCoded(7)) + u'\0' + TextBuildCoded(8) + u'\0' + u'\0';
    m_drop = FrameCreate(m_parent, 0, 1, CtlDropListProc, (uintptr_t)texts.c_str(), nullptr);
    Arrive();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Fig", u"Grape"}));
    EXPECT_EQ(CtlDropListGetSelection(m_drop), 0);
    const uint32_t empty = FrameCreate(m_parent, 0, 2, CtlDropListProc, 0, nullptr);
    EXPECT_EQ(CtlDropListGetSelection(empty), -1);
}

TEST_F(CtlDropListTest, SelectMessageTakesMinusOneForTheLastAndRaisesNoNotify) {
    Make({});
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SELECT, (uintptr_t)-1, 0);
    EXPECT_EQ(CtlDropListGetSelection(m_drop), -1);  // no last item
    FrameDestroy(m_drop);
    Make({0, 1, 2});
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SELECT, (uintptr_t)-1, 0);
    EXPECT_EQ(CtlDropListGetSelection(m_drop), 2);
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SELECT, 0, 0);
    EXPECT_EQ(CtlDropListGetSelection(m_drop), 0);
    EXPECT_TRUE(Heard().empty());
    // An open pop-up follows.
    CtlDropListOpen(m_drop);
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SELECT, 1, 0);
    EXPECT_EQ(PopupSelection(), 1);
}

TEST_F(CtlDropListTest, OpeningClosingAndChoosingNotify) {
    Make({0, 1, 2});
    Settle();
    // A press opens (9), the release over the box leaves the pop-up open.
    Press();
    Release();
    EXPECT_TRUE(CtlDropListIsOpen(m_drop));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"9"}));
    Lay();
    // Choosing a row in the pop-up: press and release on it.
    Pointer(Popup(), FRAME_MSG_MOUSE_DOWN, RowPoint(2, Popup()), 1);
    Pointer(Popup(), FRAME_MSG_MOUSE_UP, RowPoint(2, Popup()), 0);
    EXPECT_FALSE(CtlDropListIsOpen(m_drop));
    EXPECT_EQ(CtlDropListGetSelection(m_drop), 2);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"7:2", "8"}));
    // The same row again: closed without 7.
    Press();
    Lay();
    Pointer(Popup(), FRAME_MSG_MOUSE_DOWN, RowPoint(2, Popup()), 1);
    Pointer(Popup(), FRAME_MSG_MOUSE_UP, RowPoint(2, Popup()), 0);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"9", "8"}));
    // A press on the open box closes it; opening and closing by message raise only 8.
    Press();
    Press();
    EXPECT_FALSE(CtlDropListIsOpen(m_drop));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"9", "8"}));
    CtlDropListOpen(m_drop);
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_CLOSE, 0, 0);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"8"}));
    // Losing the focus and being hidden close it too.
    CtlDropListOpen(m_drop);
    IFrameSendMessage(IFrameGet(m_drop), FRAME_MSG_FOCUS, 0, 0);
    EXPECT_FALSE(CtlDropListIsOpen(m_drop));
    CtlDropListOpen(m_drop);
    FrameShow(m_drop, false);
    EXPECT_FALSE(CtlDropListIsOpen(m_drop));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"8", "8"}));
}

TEST_F(CtlDropListTest, ATouchOpensAtItsReleaseOverTheBox) {
    Make({0, 1});
    Press({10, 10}, FRAME_MOUSE_FROM_TOUCH);
    EXPECT_FALSE(CtlDropListIsOpen(m_drop));
    Release({10, 10}, false);  // let go elsewhere
    EXPECT_FALSE(CtlDropListIsOpen(m_drop));
    Release();  // no press waiting any more
    EXPECT_FALSE(CtlDropListIsOpen(m_drop));
    Press({10, 10}, FRAME_MOUSE_FROM_TOUCH);
    Release();
    EXPECT_TRUE(CtlDropListIsOpen(m_drop));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"9"}));
}

TEST_F(CtlDropListTest, DisabledItemsInThePopup) {
    Make({0});
    AddDisabled(1);
    CtlDropListAddItem(m_drop, TextBuildCoded(2), 20);
    Settle();
    Press();
    Lay();
    const uint32_t popup = Popup();
    // Hover highlights an item, not the disabled one.
    Pointer(popup, FRAME_MSG_MOUSE_MOVE, RowPoint(2, popup), 0);
    EXPECT_EQ(PopupSelection(), 2);
    Pointer(popup, FRAME_MSG_MOUSE_MOVE, RowPoint(1, popup), 0);
    EXPECT_EQ(PopupSelection(), -1);
    // A press and release on it inside the pop-up picks nothing.
    Pointer(popup, FRAME_MSG_MOUSE_DOWN, RowPoint(1, popup), 1);
    Pointer(popup, FRAME_MSG_MOUSE_UP, RowPoint(1, popup), 0);
    EXPECT_TRUE(CtlDropListIsOpen(m_drop));
    EXPECT_EQ(CtlDropListGetSelection(m_drop), -1);
    // Dragged from the box with the button held, the rows follow; released over the
    // disabled one, it is taken.
    Pointer(m_drop, FRAME_MSG_MOUSE_MOVE, RowPoint(2, m_drop), 1);
    EXPECT_EQ(PopupSelection(), 2);
    Heard();
    Release(RowPoint(1, m_drop));
    EXPECT_FALSE(CtlDropListIsOpen(m_drop));
    EXPECT_EQ(CtlDropListGetSelection(m_drop), 1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"7:1", "8"}));
    // The keys step onto it like any other.
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SELECT, 0, 0);
    CtlDropListOpen(m_drop);
    KeyTo(28);
    EXPECT_EQ(CtlDropListGetSelection(m_drop), 1);
}

TEST_F(CtlDropListTest, PopupRowStyles) {
    struct Case {
        uint32_t style;
        int32_t enabledRow, disabledRow;
    };
    const Case cases[] = {
        {0, 0, CtlListItem::STYLE_NOT_SELECTABLE},
        {CTL_DROP_LIST_STYLE_ROW_TEXT_FLAG, CtlListItem::STYLE_TEXT_FLAG,
         CtlListItem::STYLE_NOT_SELECTABLE | CtlListItem::STYLE_TEXT_FLAG},
    };
    for (const Case& c : cases) {
        Make({0}, c.style);
        AddDisabled(1);
        CtlDropListOpen(m_drop);
        for (int32_t row : {0, 1}) {
            CtlListItem item = {};
            item.fieldMask = CtlListItem::FIELD_STYLE;
            item.index = row;
            FrameSendMessage(Popup(), CTL_LIST_MSG_GET_ITEM, (uintptr_t)&item, 0);
            EXPECT_EQ(item.style, row ? c.disabledRow : c.enabledRow) << c.style << " row " << row;
        }
        FrameDestroy(m_drop);
    }
}

TEST_F(CtlDropListTest, Keys) {
    struct Case {
        const char* name;
        bool open;           // before the key
        int32_t selection;   // before the key; -1 as added, with none
        uint32_t key;
        bool openAfter;
        int32_t selectionAfter;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"Escape closes", true, 1, 9, false, 1, {"8"}},
        {"Enter closes", true, 1, 20, false, 1, {"8"}},
        {"keypad Enter closes", true, 1, 105, false, 1, {"8"}},
        {"Escape while closed does nothing", false, 1, 9, false, 1, {}},
        {"Down opens", false, 1, 28, true, 1, {"9"}},
        {"Right opens", false, 1, 30, true, 1, {"9"}},
        {"Down steps on", true, 1, 28, true, 2, {"7:2"}},
        {"Right from none takes the first", true, -1, 30, true, 0, {"7:0"}},
        {"Down stops at the last", true, 2, 28, true, 2, {}},
        {"Up steps back", true, 1, 31, true, 0, {"7:0"}},
        {"Left from none takes the last", true, -1, 29, true, 2, {"7:2"}},
        {"Up stops at the first", true, 0, 31, true, 0, {}},
        {"Up while closed does nothing", false, 1, 31, false, 1, {}},
        {"Left while closed does nothing", false, 1, 29, false, 1, {}},
        {"a letter without type-ahead does nothing", true, 1, KEY_A, true, 1, {}},
    };
    for (const Case& c : cases) {
        Make({0, 1, 2});
        if (c.selection >= 0)
            FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SELECT, (uintptr_t)(intptr_t)c.selection, 0);
        if (c.open)
            CtlDropListOpen(m_drop);
        Heard();
        KeyTo(c.key);
        EXPECT_EQ(CtlDropListIsOpen(m_drop), c.openAfter) << c.name;
        EXPECT_EQ(CtlDropListGetSelection(m_drop), c.selectionAfter) << c.name;
        EXPECT_EQ(Heard(), c.heard) << c.name;
        if (c.openAfter) {
            EXPECT_EQ(PopupSelection(), c.selectionAfter) << c.name;
        }
        FrameDestroy(m_drop);
    }
}

TEST_F(CtlDropListTest, TypeAheadFindsTheFirstItemBeginningWithTheTypedLettersForOneSecond) {
    Make({0, 1, 2, 3, 4}, CTL_DROP_LIST_STYLE_TYPE_AHEAD);
    Arrive();
    // Opened by message it takes the focus and every key.
    CtlDropListOpen(m_drop);
    EXPECT_EQ(FrameGetFocus(), m_drop);
    struct Step {
        float wait;  // seconds of timers before the key
        uint32_t key;
        const char16_t* selected;
    };
    const Step steps[] = {
        {0, KEY_A, u"apple"},    // "a"
        {0.6f, KEY_B, u"Abacus"},  // "ab": any case
        {0.6f, KEY_B, u"aBbey"},   // "abb": each key restarts the second
        {1.1f, KEY_C, u"Cherry"},  // a second without keys: "c"
        {0, KEY_A, u"Cherry"},     // "ca" begins none: the selection stays
        {1.1f, KEY_B, u"Banana"},
    };
    for (const Step& step : steps) {
        if (step.wait)
            IFrameTimerRun(step.wait);
        Key(step.key);
        EXPECT_EQ(Selected(), step.selected);
    }
    EXPECT_EQ(Heard(), (std::vector<std::string>{"7:1", "7:2", "7:3", "7:4", "7:0"}));
    EXPECT_TRUE(CtlDropListIsOpen(m_drop));
    // Closed, the keys go back: a letter does nothing.
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_CLOSE, 0, 0);
    IFrameTimerRun(1.1f);
    Key(KEY_A);
    EXPECT_EQ(Selected(), u"Banana");
}

// Shift held for a capital is no letter of the typed text.
TEST_F(CtlDropListTest, TypeAheadTakesNoModifierKeys) {
    Make({0, 1, 2, 3}, CTL_DROP_LIST_STYLE_TYPE_AHEAD);
    Arrive();
    CtlDropListOpen(m_drop);
    KeyDown(FRAME_KEY_SHIFT, 4);
    Key(KEY_A, 4);
    KeyUp(FRAME_KEY_SHIFT);
    EXPECT_EQ(Selected(), u"apple");
    Key(KEY_B);
    KeyDown(FRAME_KEY_SHIFT, 4);
    Key(KEY_B, 4);
    KeyUp(FRAME_KEY_SHIFT);
    EXPECT_EQ(Selected(), u"aBbey");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"7:1", "7:2", "7:3"}));
}

// The every-key registration of an opening by message ends with the pop-up, also when the
// frame system destroys it (Escape, a press elsewhere).
TEST_F(CtlDropListTest, TypeAheadGivesTheKeysBackHoweverThePopupCloses) {
    static unsigned s_chars;
    s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        s_chars += hdr.msgId == FRAME_MSG_CHAR;
        return false;
    };
    auto typeChar = [] {
        std::vector<uint32_t> words = {u'x', 0, 0};
        EventHeader header = {EVENT_HEADER_FLAG_FROM_QUEUE, EVENT_CHAR, 12, nullptr, nullptr};
        IFrameKeyOnChar(&header, words.data());
    };
    struct Case {
        const char* name;
        std::function<void(uint32_t)> close;
    };
    const Case cases[] = {
        {"by message", [](uint32_t drop) { FrameSendMessage(drop, CTL_DROP_LIST_MSG_CLOSE, 0, 0); }},
        {"by Escape", [](uint32_t) { Key(FRAME_KEY_ESCAPE); }},
        {"by Enter", [](uint32_t) { Key(20); }},
    };
    for (const Case& c : cases) {
        Make({0, 1}, CTL_DROP_LIST_STYLE_TYPE_AHEAD);
        FrameSubclass(m_drop, TestFrameProc<2>, 0);
        CtlDropListOpen(m_drop);
        s_chars = 0;
        typeChar();
        EXPECT_EQ(s_chars, 1u) << c.name;
        c.close(m_drop);
        EXPECT_FALSE(CtlDropListIsOpen(m_drop)) << c.name;
        typeChar();
        EXPECT_EQ(s_chars, 1u) << c.name;
        FrameDestroy(m_drop);
    }
}

// A pop-up that does not live through its making leaves the keys where they were.
TEST_F(CtlDropListTest, TypeAheadTakesNoKeysForAPopupThatDidNotLive) {
    static unsigned s_chars;
    s_chars = 0;
    s_testFrameClasses[3].base = CtlListProc;
    s_testFrameClasses[3].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CREATED)
            FrameDestroy(hdr.frameId);
        return false;
    };
    s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t* result) {
        s_chars += hdr.msgId == FRAME_MSG_CHAR;
        if (hdr.msgId != CTL_DROP_LIST_MSG_GET_POPUP_METRICS)
            return false;
        *(CtlDropListPopupMetrics*)lparam = {TestFrameProc<3>, 0, 0, 0, 0};
        *result = 0;
        return true;
    };
    Make({0, 1}, CTL_DROP_LIST_STYLE_TYPE_AHEAD);
    FrameSubclass(m_drop, TestFrameProc<2>, 0);
    CtlDropListOpen(m_drop);
    EXPECT_FALSE(CtlDropListIsOpen(m_drop));
    std::vector<uint32_t> words = {u'x', 0, 0};
    EventHeader header = {EVENT_HEADER_FLAG_FROM_QUEUE, EVENT_CHAR, 12, nullptr, nullptr};
    IFrameKeyOnChar(&header, words.data());
    EXPECT_EQ(s_chars, 0u);
}

TEST_F(CtlDropListTest, DestroyedOpenItTakesThePopupAlong) {
    Make({0, 1}, CTL_DROP_LIST_STYLE_TYPE_AHEAD);
    CtlDropListOpen(m_drop);
    const uint32_t popup = Popup();
    ASSERT_TRUE(popup);
    FrameDestroy(m_drop);
    EXPECT_FALSE(FrameIsValid(popup));
    Arrive();  // answers for the items find nothing
}

// A skin may destroy the drop list while it answers the pop-up's metrics; the opening stops
// there, however it began.
TEST_F(CtlDropListTest, ASkinDestroyingItForThePopupMetricsEndsTheOpening) {
    s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
        if (hdr.msgId != CTL_DROP_LIST_MSG_GET_POPUP_METRICS)
            return false;
        FrameDestroy(hdr.frameId);
        *result = 0;
        return true;
    };
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"by message", [this] { CtlDropListOpen(m_drop); }},
        {"by a press", [this] { Press(); }},
        {"by Down", [this] { KeyTo(28); }},
    };
    for (const Case& c : cases) {
        Make({0, 1}, CTL_DROP_LIST_STYLE_TYPE_AHEAD);
        FrameSubclass(m_drop, TestFrameProc<2>, 0);
        c.open();
        EXPECT_FALSE(FrameIsValid(m_drop)) << c.name;
        EXPECT_TRUE(Heard().empty()) << c.name;
    }
}

// The pop-up has a row for every item, also for those added while it is open, whether they
// sort into the middle, to the end or not at all.
TEST_F(CtlDropListTest, ItemsAddedWhileOpenGetTheirRows) {
    struct Case {
        const char* name;
        CtlDropListCompareFunc sortFunc;
        std::vector<uint32_t> ids;
        uint32_t added;
        bool disabled;
        std::vector<std::u16string> texts;
    };
    const Case cases[] = {
        {"unsorted", nullptr, {0, 4}, 1, false, {u"Banana", u"Cherry", u"apple"}},
        {"unsorted, disabled", nullptr, {0, 4}, 1, true, {u"Banana", u"Cherry", u"apple"}},
        {"sorted to the end", AlphabeticalAfter, {0, 1}, 4, false, {u"apple", u"Banana", u"Cherry"}},
        {"sorted into the middle", AlphabeticalAfter, {1, 4}, 0, false, {u"apple", u"Banana", u"Cherry"}},
    };
    for (const Case& c : cases) {
        Make(c.ids);
        FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SET_SORT_FUNC, (uintptr_t)c.sortFunc, 0);
        Arrive();
        CtlDropListOpen(m_drop);
        if (c.disabled)
            AddDisabled(c.added);
        else
            CtlDropListAddItem(m_drop, TextBuildCoded(c.added), 1);
        Settle();
        EXPECT_EQ(Texts(), c.texts) << c.name;
        uint32_t rows = 0;
        FrameSendMessage(Popup(), CTL_LIST_MSG_GET_ROW_COUNT, (uintptr_t)&rows, 0);
        ASSERT_EQ(rows, 3u) << c.name;
        for (int32_t row = 0; row < 3; ++row)
            EXPECT_EQ(PopupRowText(row), c.texts[(size_t)row]) << c.name << " row " << row;
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_STYLE;
        item.index = 2;
        FrameSendMessage(Popup(), CTL_LIST_MSG_GET_ITEM, (uintptr_t)&item, 0);
        EXPECT_EQ(item.style, c.disabled ? CtlListItem::STYLE_NOT_SELECTABLE : 0) << c.name;
        // The keys and message 96 reach the last item, the pop-up's row with them.
        KeyTo(28);
        KeyTo(28);
        KeyTo(28);
        EXPECT_EQ(CtlDropListGetSelection(m_drop), 2) << c.name;
        FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SELECT, 0, 0);
        FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SELECT, (uintptr_t)-1, 0);
        EXPECT_EQ(CtlDropListGetSelection(m_drop), 2) << c.name;
        if (!c.disabled) {
            EXPECT_EQ(PopupSelection(), 2) << c.name;
        }
        FrameDestroy(m_drop);
    }
}

// A pop-up skin may destroy the drop list while the drop list works on it: when a text
// that arrives re-sorts the rows, when a key moves the row.
TEST_F(CtlDropListTest, APopupSkinDestroyingTheDropListIsSurvived) {
    static uint32_t s_destroyOn;
    s_testFrameClasses[3].base = CtlListProc;
    s_testFrameClasses[3].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId == s_destroyOn)
            FrameDestroy(FrameGetParent(hdr.frameId));
        return false;
    };
    s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t* result) {
        if (hdr.msgId != CTL_DROP_LIST_MSG_GET_POPUP_METRICS)
            return false;
        *(CtlDropListPopupMetrics*)lparam = {TestFrameProc<3>, 0, 0, 0, 0};
        *result = 0;
        return true;
    };
    struct Case {
        const char* name;
        uint32_t destroyOn;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"re-sorting on a decoded text", CTL_LIST_MSG_CLEAR,
         [this] {
             CtlDropListAddItem(m_drop, TextBuildCoded(1), 1);  // apple: first
             Arrive();
         }},
        {"a key moving the row", CTL_LIST_MSG_SELECT, [this] { KeyTo(28); }},
    };
    for (const Case& c : cases) {
        Make({0, 4});
        FrameSubclass(m_drop, TestFrameProc<2>, 0);
        FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SET_SORT_FUNC, (uintptr_t)AlphabeticalAfter, 0);
        Arrive();
        CtlDropListOpen(m_drop);
        ASSERT_TRUE(Popup()) << c.name;
        Heard();
        s_destroyOn = c.destroyOn;
        c.act();
        s_destroyOn = 0;
        EXPECT_FALSE(FrameIsValid(m_drop)) << c.name;
        // Closed with it; nothing is chosen.
        EXPECT_EQ(Heard(), (std::vector<std::string>{"8"})) << c.name;
    }
}

TEST_F(CtlDropListTest, ThePopupOpensBelowTheBoxOrAboveItNearTheScreensBottom) {
    struct Case {
        float boxY;
        bool above;
    };
    for (const Case c : {Case{400, false}, Case{30, true}}) {
        Make({0, 1, 2, 3}, 0, c.boxY);
        Arrive();
        CtlDropListOpen(m_drop);
        Settle();
        const FrameBox box = FrameGetFrameRect(m_drop);
        const FrameBox popup = FrameGetFrameRect(Popup());
        EXPECT_EQ(popup.x0, box.x0) << c.boxY;
        EXPECT_EQ(popup.x1, box.x1) << c.boxY;
        EXPECT_EQ(popup.y1 - popup.y0, 4 * FontHeight()) << c.boxY;
        if (c.above) {
            EXPECT_EQ(popup.y0, box.y1) << c.boxY;
        } else {
            EXPECT_EQ(popup.y1, box.y0) << c.boxY;
        }
        FrameDestroy(m_drop);
    }
}

TEST_F(CtlDropListTest, ASkinPlacesThePopupByItsMetrics) {
    s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t* result) {
        if (hdr.msgId != CTL_DROP_LIST_MSG_GET_POPUP_METRICS)
            return false;
        *(CtlDropListPopupMetrics*)lparam = {nullptr, 5, 30, 2, 0};
        *result = 0;
        return true;
    };
    Make({0, 1});
    FrameSubclass(m_drop, TestFrameProc<2>, 0);
    const float maxHeight = FontHeight() * 1.5f;
    CtlDropListSetMaxHeight(m_drop, maxHeight);
    Arrive();
    CtlDropListOpen(m_drop);
    Settle();
    const FrameBox box = FrameGetFrameRect(m_drop);
    const FrameBox popup = FrameGetFrameRect(Popup());
    EXPECT_EQ(popup.x0, box.x0 + 5);
    EXPECT_EQ(popup.x1, box.x1 + 30);
    EXPECT_EQ(popup.y1, box.y0 + 2);
    EXPECT_EQ(popup.y1 - popup.y0, FontHeight());  // one row fits the measuring height
}

TEST_F(CtlDropListTest, SortingAtOnceAndAgainAsTextsArriveKeepsTheSelectionOnItsItem) {
    Make({5, 0, 7});
    Arrive();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Date", u"Banana", u"Fig"}));
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SELECT, 0, 0);
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SET_SORT_FUNC, (uintptr_t)AlphabeticalAfter, 0);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Banana", u"Date", u"Fig"}));
    EXPECT_EQ(Selected(), u"Date");
    // Items added later land in their places once their texts arrive, with the pop-up open.
    CtlDropListOpen(m_drop);
    CtlDropListAddItem(m_drop, TextBuildCoded(4), 40);
    CtlDropListAddItem(m_drop, TextBuildCoded(1), 10);
    Settle();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"apple", u"Banana", u"Cherry", u"Date", u"Fig"}));
    EXPECT_EQ(Selected(), u"Date");
    EXPECT_EQ(CtlDropListGetItemData(m_drop, 0), 10);
    EXPECT_TRUE(Heard().empty());
    // The pop-up's rows are the items in their new order, the selection on the same one.
    EXPECT_EQ(PopupRowText(3), u"Date");
    EXPECT_EQ(PopupRowText(0), u"apple");
    EXPECT_EQ(PopupSelection(), 3);
    // Another compare function sorts again at once; the data decide now.
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SET_SORT_FUNC, (uintptr_t)DataAfter, 0);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Banana", u"apple", u"Cherry", u"Date", u"Fig"}));
    EXPECT_EQ(Selected(), u"Date");
}

TEST_F(CtlDropListTest, MeasuresTheWidestTextAndDrawsTheShownOne) {
    Make({0, 7});
    const float fontHeight = FontHeight();
    Vec2 size = Measured(m_drop);  // nothing decoded
    EXPECT_EQ(size.x, fontHeight);
    EXPECT_EQ(size.y, fontHeight);
    Arrive();
    const float rect[4] = {0, 0, FRAME_MEASURE_UNBOUNDED, FRAME_MEASURE_UNBOUNDED};
    float banana[2];
    FrameMeasureText(banana, m_drop, u"Banana", -1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
    size = Measured(m_drop);
    EXPECT_EQ(size.x, banana[0]);
    EXPECT_EQ(size.y, fontHeight);
    EXPECT_EQ(FrameGetBorders(m_drop).right, 16.0f);
    // The shown text goes through message 99, only with a selection.
    std::vector<std::u16string> shown;
    s_testFrameClasses[2].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId != CTL_DROP_LIST_MSG_TEXT)
            return false;
        shown.push_back(((const TextLayoutRequest*)wparam)->text);
        *result = 0;
        return true;
    };
    FrameSubclass(m_drop, TestFrameProc<2>, 0);
    Build(m_drop, FRAME_CONTENT_ALL_LAYERS, BOX_SIZE.x - 16, BOX_SIZE.y);
    FrameSendMessage(m_drop, CTL_DROP_LIST_MSG_SELECT, 1, 0);
    Build(m_drop, FRAME_CONTENT_ALL_LAYERS, BOX_SIZE.x - 16, BOX_SIZE.y);
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Fig"}));
}

TEST_F(CtlDropListTest, ALanguageSwitchDecodesEveryItemAgain) {
    Make({0, 1});
    Arrive();
    SwitchLanguage();
    IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    EXPECT_EQ(Text(0), u"");
    ArriveSecond();
    EXPECT_EQ(Text(0), u"_Zy");
    EXPECT_EQ(Text(1), u"_Yy");
}

}  // namespace
