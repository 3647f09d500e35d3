// The auto-complete edit on the control fixture: a field of 200 x 24 under the recording
// parent, its candidates coded texts of the fixture's language file (Alpha, alpine, Beta,
// Gamma and more), typed into with character messages and walked with the routed keys.

#include "Engine/Controls/CtlEditAutoComplete.h"

#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrRelation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

enum : uint32_t { ALPHA, ALPINE, BETA, GAMMA, FIRST_FILLER };
const char16_t* const STRINGS[] = {u"Alpha", u"alpine", u"Beta", u"Gamma"};

constexpr uint32_t KEY_BACKSPACE = 18, KEY_DOWN = 28, KEY_UP = 31;
constexpr float FIELD_X = 100, FIELD_W = 200, FIELD_H = 24;

// A candidate block of the strings' coded texts, each terminated.
std::u16string Block(const std::vector<uint32_t>& ids) {
    std::u16string block;
    for (uint32_t id : ids) {
        block += TextBuildCoded(id);
        block += u'\0';
    }
    return block;
}

struct Item {
    std::u16string text;
    uint32_t code;
    bool operator==(const Item& other) const { return text == other.text && code == other.code; }
};

void PrintTo(const Item& item, std::ostream* os) {
    *os << testing::PrintToString(item.text) << ":" << item.code;
}

class CtlEditAutoCompleteTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        IFrameSetScreenSize(800, 600);
        CTestTextFileWriter writer;
        for (uint32_t id = 0; id < STRINGS_PER_FILE; ++id)
            writer.AddUtf16(id < FIRST_FILLER ? STRINGS[id] : u"Filler " + std::u16string(1, (char16_t)(u'A' + id)));
        m_loader.FindFile(m_path)->bytes = writer.Bytes();
        FrameSetRectEx(m_parent, {0, 0}, {800, 600}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    }

    uint32_t Field(uint32_t style = 0, float y = 300) {
        m_field = FrameCreate(m_parent, style, 5, CtlEditAutoCompleteProc, 0, nullptr);
        FrameSetRectEx(m_field, {FIELD_X, y}, {FIELD_W, FIELD_H}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        FrameLayoutPass();
        return m_field;
    }
    void SetCandidates(const std::u16string& block) { SetCandidates(block.data(), (uint32_t)block.size()); }
    void SetCandidates(const char16_t* strings, uint32_t total) {
        const CtlEditAutoCandidatesMsg msg = {strings, 0, total};
        FrameSendMessage(m_field, CTL_EDIT_AUTO_MSG_SET_CANDIDATES, (uintptr_t)&msg, 0);
        FrameLayoutPass();
    }
    // Alpha, alpine and Beta, their texts at hand, the field focused.
    void Ready(uint32_t style = 0) {
        Field(style);
        SetCandidates(Block({ALPHA, ALPINE, BETA}));
        Arrive();
        FrameSetFocus(m_field);
        FrameLayoutPass();
    }

    void Type(const std::u16string& text) {
        for (char16_t c : text) {
            FrameCharMsg msg = {c, 0, 0};
            IFrameSendMessage(IFrameGet(m_field), FRAME_MSG_CHAR, (uintptr_t)&msg, 0);
        }
        FrameLayoutPass();
    }
    void Keys(const std::vector<uint32_t>& keys) {
        for (uint32_t key : keys)
            Key(key);
        FrameLayoutPass();
    }

    uint32_t List() const { return FrameGetChild(m_field, CTL_EDIT_AUTO_CHILD_CANDIDATE_LIST); }
    std::u16string FieldText() const {
        char16_t text[64] = {};
        CtlEditGetText(m_field, 64, text);
        return text;
    }
    static std::u16string ItemText(uint32_t item) {
        TArray<char16_t> text;
        CtlTextSelectableGetText(item, &text);
        return text.Ptr();
    }
    // The list's items in order, all or only the shown ones.
    std::vector<Item> Items(bool shownOnly = true) const {
        std::vector<Item> items;
        const uint32_t list = List();
        if (!list)
            return items;
        const uint32_t page = CtlViewGetPageId(list);
        for (uint32_t id = FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0); id;
             id = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, id))
            if (!shownOnly || FrameIsShown(id))
                items.push_back({ItemText(id), FrameGetChildCode(id)});
        return items;
    }
    std::vector<std::u16string> Shown() const {
        std::vector<std::u16string> texts;
        for (const Item& item : Items())
            texts.push_back(item.text);
        return texts;
    }
    // The list's selected item's text, empty when none.
    std::u16string Selected() const {
        uint32_t code = 0;
        if (!List() || !CtlFrameListGetSelection(List(), &code))
            return u"";
        return ItemText(CtlFrameListGetItemFrameId(List(), code));
    }

    uint32_t m_field = 0;
};

TEST_F(CtlEditAutoCompleteTest, TypingShowsTheMatchesAndCompletesFromTheFirst) {
    Ready();
    EXPECT_EQ(List(), 0u);
    Type(u"a");
    ASSERT_NE(List(), 0u);
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Alpha", u"alpine"}));
    EXPECT_EQ(FieldText(), u"Alpha");
    // The typed l replaces the completed part, and the text completes again.
    Type(u"l");
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Alpha", u"alpine"}));
    EXPECT_EQ(FieldText(), u"Alpha");
    // What was added is selected: the next character replaces "pha".
    Type(u"x");
    EXPECT_EQ(FieldText(), u"Alx");
    EXPECT_TRUE(Shown().empty());
    // The edit's own notify still reaches the parent.
    const std::vector<uint32_t> notified = Notified(m_field);
    EXPECT_EQ(std::count(notified.begin(), notified.end(), CTL_EDIT_NOTIFY_CHANGED), 3);
}

TEST_F(CtlEditAutoCompleteTest, DeletingRefiltersAndClearsTheSelectionWithoutCompleting) {
    struct Case {
        std::vector<uint32_t> keys;
        std::u16string text;
        std::vector<std::u16string> shown;
        bool listLeft;
    };
    const Case cases[] = {
        {{KEY_BACKSPACE}, u"Al", {u"Alpha", u"alpine"}, true},
        {{KEY_BACKSPACE, KEY_BACKSPACE}, u"A", {u"Alpha", u"alpine"}, true},
        // After a walk the field holds the walked-to text: deleting from it does not complete.
        {{KEY_DOWN, KEY_BACKSPACE}, u"Alph", {u"Alpha"}, true},
        {{KEY_DOWN, KEY_DOWN, KEY_BACKSPACE}, u"alpin", {u"alpine"}, true},
        // An empty field has no list.
        {{KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE}, u"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        Ready();
        Type(u"al");
        Keys(c.keys);
        EXPECT_EQ(FieldText(), c.text);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(List() != 0, c.listLeft);
        EXPECT_EQ(Selected(), u"");
        FrameDestroy(m_field);
    }
}

TEST_F(CtlEditAutoCompleteTest, UpAndDownWalkTheShownItemsAndGiveBackTheTypedTextPastTheEnds) {
    struct Case {
        std::vector<uint32_t> keys;
        std::u16string text;
        std::u16string selected;
    };
    const Case cases[] = {
        {{KEY_DOWN}, u"Alpha", u"Alpha"},
        {{KEY_UP}, u"alpine", u"alpine"},
        {{KEY_DOWN, KEY_DOWN}, u"alpine", u"alpine"},
        {{KEY_DOWN, KEY_DOWN, KEY_DOWN}, u"Al", u""},
        {{KEY_UP, KEY_UP}, u"Alpha", u"Alpha"},
        {{KEY_UP, KEY_UP, KEY_UP}, u"Al", u""},
        {{KEY_DOWN, KEY_UP}, u"Al", u""},
        // Past the end the walk starts again from no selection.
        {{KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, u"Alpha", u"Alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " " + testing::PrintToString(c.keys.size()));
        Ready();
        Type(u"al");
        Keys(c.keys);
        EXPECT_EQ(FieldText(), c.text);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Alpha", u"alpine"}));
        FrameDestroy(m_field);
    }
    // Without a list the keys do nothing.
    Ready();
    Keys({KEY_DOWN, KEY_UP});
    EXPECT_EQ(List(), 0u);
    EXPECT_EQ(FieldText(), u"");
}

TEST_F(CtlEditAutoCompleteTest, ActivatingAnItemTakesItsTextAndClosesTheList) {
    Ready();
    Type(u"al");
    const uint32_t page = CtlViewGetPageId(List());
    const uint32_t alpine = FrameGetChild(page, ALPINE);
    Mouse(alpine, FRAME_MSG_MOUSE_DOWN, true, true);
    Mouse(alpine, FRAME_MSG_MOUSE_UP, true, false);
    EXPECT_EQ(List(), 0u);
    EXPECT_EQ(FieldText(), u"alpine");
    // All of it is selected: typing replaces it.
    Type(u"B");
    EXPECT_EQ(FieldText(), u"B");
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"Beta"});
}

TEST_F(CtlEditAutoCompleteTest, DeletingFromATakenItemsTextDoesNotCompleteIt) {
    Ready();
    Type(u"al");
    const uint32_t alpine = FrameGetChild(CtlViewGetPageId(List()), ALPINE);
    Mouse(alpine, FRAME_MSG_MOUSE_DOWN, true, true);
    Mouse(alpine, FRAME_MSG_MOUSE_UP, true, false);
    ASSERT_EQ(FieldText(), u"alpine");
    // The caret at the end, nothing selected: Backspace takes the last character only.
    CtlEditSetSelection(m_field, 6, 6);
    Keys({KEY_BACKSPACE});
    EXPECT_EQ(FieldText(), u"alpin");
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"alpine"});
    Type(u"x");
    EXPECT_EQ(FieldText(), u"alpinx");
}

TEST_F(CtlEditAutoCompleteTest, ACandidateLongerThanTheLimitCompletesAsFarAsTheFieldKeepsIt) {
    Ready();
    CtlEditSetMaxChars(m_field, 5);
    Type(u"al");
    EXPECT_EQ(FieldText(), u"Alph");
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Alpha", u"alpine"}));
    // The kept part is selected from the typed length on.
    Keys({KEY_BACKSPACE});
    EXPECT_EQ(FieldText(), u"Al");
    const uint32_t alpine = FrameGetChild(CtlViewGetPageId(List()), ALPINE);
    Mouse(alpine, FRAME_MSG_MOUSE_DOWN, true, true);
    Mouse(alpine, FRAME_MSG_MOUSE_UP, true, false);
    EXPECT_EQ(FieldText(), u"alpi");
    Type(u"x");
    EXPECT_EQ(FieldText(), u"x");
}

TEST_F(CtlEditAutoCompleteTest, TextsArrivingLaterAreSortedAndFilteredByTheFieldsText) {
    Field(CTL_EDIT_AUTO_STYLE_SHOW_ALL);
    SetCandidates(Block({BETA, ALPINE, ALPHA, GAMMA}));
    FrameSetFocus(m_field);
    ASSERT_NE(List(), 0u);
    // Items wait hidden for their texts.
    EXPECT_EQ(Items(false).size(), 4u);
    EXPECT_TRUE(Shown().empty());
    Type(u"a");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(FieldText(), u"a");
    Arrive();
    FrameLayoutPass();
    // Natural order goes by character codes: capitals first.
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Alpha", u"alpine"}));
    EXPECT_EQ(Items(false), (std::vector<Item>{{u"Alpha", 2}, {u"Beta", 0}, {u"Gamma", 3}, {u"alpine", 1}}));
}

TEST_F(CtlEditAutoCompleteTest, SettingTheSameSetKeepsItemsAndIdsAndDropsWhatIsMissing) {
    Field(CTL_EDIT_AUTO_STYLE_SHOW_ALL);
    SetCandidates(Block({ALPHA, ALPINE, BETA}));
    Arrive();
    FrameSetFocus(m_field);
    FrameLayoutPass();
    const std::vector<Item> first = {{u"Alpha", 0}, {u"Beta", 2}, {u"alpine", 1}};
    EXPECT_EQ(Items(), first);
    const uint32_t page = CtlViewGetPageId(List());
    const uint32_t alpine = FrameGetChild(page, 1), beta = FrameGetChild(page, 2);

    SetCandidates(Block({BETA, ALPHA, ALPINE}));
    EXPECT_EQ(Items(), first);
    EXPECT_EQ(FrameGetChild(page, 1), alpine);

    SetCandidates(Block({ALPINE, GAMMA, BETA}));
    EXPECT_EQ(Items(), (std::vector<Item>{{u"Beta", 2}, {u"Gamma", 3}, {u"alpine", 1}}));
    EXPECT_EQ(FrameGetChild(page, 1), alpine);
    EXPECT_EQ(FrameGetChild(page, 2), beta);
    EXPECT_EQ(FrameGetChild(page, 0), 0u);

    // The set outlives the list: a new list is built from it.
    FrameSetFocus(0);
    EXPECT_EQ(List(), 0u);
    SetCandidates(Block({GAMMA, ALPHA}));
    FrameSetFocus(m_field);
    FrameLayoutPass();
    EXPECT_EQ(Items(), (std::vector<Item>{{u"Alpha", 4}, {u"Gamma", 3}}));
}

TEST_F(CtlEditAutoCompleteTest, TheBlockIsReadWithinItsTotalAndEmptyStringsAreSkipped) {
    const std::u16string alpha = TextBuildCoded(ALPHA), beta = TextBuildCoded(BETA);
    const std::u16string zero(1, u'\0');
    struct Case {
        std::u16string block;
        int totalLess;  // the total given is the block's size less this
        std::vector<Item> items;
    };
    const Case cases[] = {
        {alpha + zero + zero + beta + zero, 0, {{u"Alpha", 0}, {u"Beta", 1}}},
        {zero + zero + beta + zero, 0, {{u"Beta", 0}}},
        {alpha + zero + alpha + zero, 0, {{u"Alpha", 0}}},
        // A string running past the total ends the block.
        {alpha + zero + beta + zero, 2, {{u"Alpha", 0}}},
        {alpha + zero + beta, 0, {{u"Alpha", 0}}},
        {beta, 0, {}},
        {alpha + zero, (int)(alpha.size() + 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.block));
        Field(CTL_EDIT_AUTO_STYLE_SHOW_ALL);
        // Exactly the block's characters, so that a read past it is caught.
        const uint32_t total = (uint32_t)(c.block.size() - c.totalLess);
        std::unique_ptr<char16_t[]> strings(new char16_t[total ? total : 1]);
        std::copy(c.block.begin(), c.block.begin() + total, strings.get());
        SetCandidates(strings.get(), total);
        Arrive();
        FrameSetFocus(m_field);
        FrameLayoutPass();
        EXPECT_EQ(Items(false), c.items);
        FrameDestroy(m_field);
    }
}

TEST_F(CtlEditAutoCompleteTest, FocusLossDestroysTheListAndShowAllOpensItOnFocusGain) {
    Ready();
    FrameSetFocus(0);
    Type(u"al");
    // Unfocused typing neither opens a list nor completes.
    EXPECT_EQ(List(), 0u);
    EXPECT_EQ(FieldText(), u"al");
    // Gaining the focus alone opens none; typing over the selected text does.
    FrameSetFocus(m_field);
    EXPECT_EQ(List(), 0u);
    Type(u"b");
    ASSERT_NE(List(), 0u);
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"Beta"});
    FrameSetFocus(0);
    EXPECT_EQ(List(), 0u);

    FrameDestroy(m_field);
    Ready(CTL_EDIT_AUTO_STYLE_SHOW_ALL);
    ASSERT_NE(List(), 0u);
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Alpha", u"Beta", u"alpine"}));
    // An empty field keeps the list and shows every candidate.
    Type(u"b");
    EXPECT_EQ(Shown(), std::vector<std::u16string>{u"Beta"});
    EXPECT_EQ(FieldText(), u"Beta");
    Keys({KEY_BACKSPACE, KEY_BACKSPACE});
    ASSERT_NE(List(), 0u);
    EXPECT_EQ(FieldText(), u"");
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Alpha", u"Beta", u"alpine"}));
    FrameSetFocus(0);
    EXPECT_EQ(List(), 0u);
}

TEST_F(CtlEditAutoCompleteTest, TheListHangsBelowTheFieldOrStandsOnItNearTheScreensBottom) {
    struct Case {
        const char* name;
        float fieldY;
        CtlEditAutoMetrics metrics;  // itemProc null: no skin answers
        FrameBox list;               // y0 or y1 of 0 there: follows from the height
    };
    const CtlEditAutoMetrics none = {};
    const CtlEditAutoMetrics skin = {CtlTextSelectableProc, CtlViewProc, 10, 30, 7, -5, 100};
    const float low = 20;
    const Case cases[] = {
        {"below", 300, none, {FIELD_X, 0, FIELD_X + FIELD_W, 300}},
        {"above", low, none, {FIELD_X, low + FIELD_H, FIELD_X + FIELD_W, 0}},
        {"skin below", 300, skin, {FIELD_X + 10, 0, FIELD_X + 220 + 10, 300 - 5}},
        {"skin above", low, skin, {FIELD_X + 10, low + FIELD_H + 7, FIELD_X + 220 + 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_testFrameClasses[2].handler = [&c](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
            if (hdr.msgId != CTL_EDIT_AUTO_MSG_GET_METRICS || !c.metrics.itemProc)
                return false;
            *(CtlEditAutoMetrics*)lparam = c.metrics;
            return true;
        };
        Field(0, c.fieldY);
        FrameSubclass(m_field, TestFrameProc<2>, 0);
        SetCandidates(Block({ALPHA, ALPINE, BETA}));
        Arrive();
        FrameSetFocus(m_field);
        Type(u"al");
        ASSERT_NE(List(), 0u);
        const FrameBox rect = FrameGetFrameRect(List());
        const float height = rect.y1 - rect.y0;
        EXPECT_GT(height, 0);
        EXPECT_FLOAT_EQ(rect.x0, c.list.x0);
        EXPECT_FLOAT_EQ(rect.x1, c.list.x1);
        if (c.list.y1)
            EXPECT_FLOAT_EQ(rect.y1, c.list.y1);
        else
            EXPECT_FLOAT_EQ(rect.y0, c.list.y0);
        FrameDestroy(m_field);
    }
}

TEST_F(CtlEditAutoCompleteTest, TheListIsNoHigherThanTheMaximumAndScrollsToTheSelection) {
    Field(CTL_EDIT_AUTO_STYLE_SHOW_ALL);
    std::vector<uint32_t> ids;
    for (uint32_t id = FIRST_FILLER; id < STRINGS_PER_FILE; ++id)
        ids.push_back(id);
    SetCandidates(Block(ids));
    Arrive();
    FrameSetFocus(m_field);
    FrameLayoutPass();
    FrameLayoutPass();
    ASSERT_EQ(Shown().size(), ids.size());
    const FrameBox rect = FrameGetFrameRect(List());
    EXPECT_FLOAT_EQ(rect.y1 - rect.y0, 100);
    EXPECT_FLOAT_EQ(rect.y1, 300);
    const CtlViewScrollData bar = CtlViewGetVScrollData(List());
    ASSERT_GT(bar.max, 100);
    EXPECT_EQ(bar.pos, 0);
    // Up from no selection takes the last item, at the bottom of the page.
    Keys({KEY_UP});
    EXPECT_EQ(Selected(), u"Filler P");
    EXPECT_EQ(CtlViewGetVScrollData(List()).pos, bar.max - (int32_t)bar.size);
}

TEST_F(CtlEditAutoCompleteTest, OtherCodeDestroyingTheFieldLeavesNothingBehind) {
    // Whoever runs code while the field works may destroy it: the parent hearing the
    // change, a skin answering the metrics, or an item told of its selection.
    enum Where { PARENT_CHANGED, METRICS_OPENING, METRICS_SETTING, ITEM_SELECTED, ITEM_DESELECTED, ITEM_GIVEN_TEXT };
    struct Case {
        const char* name;
        Where where;
        std::vector<uint32_t> keys;  // after typing "al", before the destroyer is armed
        std::u16string typed;        // typed once armed
        std::vector<uint32_t> armedKeys;
        std::vector<uint32_t> armedSet;  // a candidate set sent once armed, if not empty
    };
    const Case cases[] = {
        {"parent on the change", PARENT_CHANGED, {}, u"p", {}, {}},
        {"parent on a deletion", PARENT_CHANGED, {}, u"", {KEY_BACKSPACE}, {}},
        {"skin while the list opens", METRICS_OPENING, {}, u"", {}, {}},
        {"item given its text while the list opens", ITEM_GIVEN_TEXT, {}, u"", {}, {}},
        {"skin while the set is replaced", METRICS_SETTING, {}, u"", {}, {GAMMA}},
        {"item selected by a walk", ITEM_SELECTED, {}, u"", {KEY_DOWN}, {}},
        {"item deselected past the end", ITEM_DESELECTED, {KEY_DOWN, KEY_DOWN}, u"", {KEY_DOWN}, {}},
        {"selected item removed with the set", ITEM_DESELECTED, {KEY_DOWN}, u"", {}, {BETA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool armed = false;
        const auto destroy = [this, &armed] {
            if (!armed || !FrameIsValid(m_field))
                return;
            armed = false;
            FrameDestroy(m_field);
        };
        s_testFrameClasses[0].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (c.where == PARENT_CHANGED && hdr.msgId == FRAME_MSG_CHILD_NOTIFY &&
                ((const FrameNotification*)wparam)->code == CTL_EDIT_NOTIFY_CHANGED)
                destroy();
            return false;
        };
        s_testFrameClasses[2].handler = [&](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
            if (hdr.msgId != CTL_EDIT_AUTO_MSG_GET_METRICS)
                return false;
            ((CtlEditAutoMetrics*)lparam)->itemProc = TestFrameProc<3>;
            if (c.where == METRICS_OPENING || c.where == METRICS_SETTING)
                destroy();
            return true;
        };
        s_testFrameClasses[3].base = CtlTextSelectableProc;
        s_testFrameClasses[3].handler = [&](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
            if ((c.where == ITEM_SELECTED && hdr.msgId == CTL_FRAME_LIST_ITEM_MSG_SELECTED) ||
                (c.where == ITEM_DESELECTED && hdr.msgId == CTL_FRAME_LIST_ITEM_MSG_DESELECTED) ||
                (c.where == ITEM_GIVEN_TEXT && hdr.msgId == CTL_TEXT_SEL_MSG_SET_CODED_TEXT))
                destroy();
            return false;
        };
        Field();
        FrameSubclass(m_field, TestFrameProc<2>, 0);
        SetCandidates(Block({ALPHA, ALPINE, BETA}));
        Arrive();
        FrameSetFocus(m_field);
        FrameLayoutPass();
        const bool opening = c.where == METRICS_OPENING || c.where == ITEM_GIVEN_TEXT;
        if (!opening) {
            Type(u"al");
            ASSERT_NE(List(), 0u);
            Keys(c.keys);
        }
        armed = true;
        if (opening)
            Type(u"a");
        Type(c.typed);
        Keys(c.armedKeys);
        if (!c.armedSet.empty() && FrameIsValid(m_field))
            SetCandidates(Block(c.armedSet));
        EXPECT_FALSE(FrameIsValid(m_field));
        s_testFrameClasses[0].handler = nullptr;
        s_testFrameClasses[2].handler = nullptr;
        s_testFrameClasses[3] = {};
    }
}

}  // namespace
