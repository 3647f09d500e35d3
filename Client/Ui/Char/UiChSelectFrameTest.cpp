// The selection frame over the network client's real character list, the real preferences and
// the real cards: creation for an account without characters, the buttons as the selection
// changes, Play through the server and into the world, deletes and the Rename button that
// waits for credits.

#include "Client/Ui/Char/UiChSelect.h"

#include "Client/Char/CharData.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Char/UiChDialogs.h"
#include "Client/Ui/Char/UiChSelectPlay.h"
#include "Client/Ui/Char/UiChSelector.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Text/TextCoded.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcCharList.h"
#include "Tests/Support/TestCharEntry.h"
#include "Tests/Support/TestLogLines.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

class UiChSelectFrameTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        // The slot order's preference is stamped with the context's clock.
        UseRealClock();
        GcCharListClear();
        SetFeatures(0, (uint16_t)NetGameClientGetRenamesUsed());
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId != FRAME_MSG_CHILD_NOTIFY)
                return false;
            const FrameNotification* n = (const FrameNotification*)wparam;
            if (n->childCode != 1)
                return false;
            m_told.push_back(n->code);
            if (n->code == UI_CH_SELECT_NOTIFY_CREATE)
                m_createSlots.push_back((int32_t)n->data);
            if (n->code == UI_CH_SELECT_NOTIFY_ENTER)
                m_entered.push_back(((const UiChPlayRecord*)n->data)->name);
            if (n->code == UI_CH_SELECT_NOTIFY_ADD_SLOT) {
                const UiChSelectAddSlot* add = (const UiChSelectAddSlot*)n->data;
                m_slots.push_back(add->name ? add->name : u"");
            }
            if (n->code == UI_CH_SELECT_NOTIFY_RENAME)
                m_renamed.push_back(((const UiChSelectRename*)n->data)->newName);
            if (n->code == UI_CH_SELECT_NOTIFY_REMOVE)
                m_removed.push_back((const char16_t*)n->data);
            return false;
        };
    }
    void TearDown() override {
        GcCharListClear();
        SetFeatures(0, 0);
        UiDialogFixture::TearDown();
    }
    // Feature 1: extra slots; feature 89: bought renames.
    static void SetFeatures(uint16_t extraSlots, uint16_t renames) {
        uint16_t features[] = {1, extraSlots, 89, renames};
        IGcApiRecvRights(0, 0, sizeof(features), (const uint8_t*)features);
    }
    static void Add(const char16_t* name, uint32_t playStatus = 0, bool pvp = false) {
        TestCharEntry e;
        e.name = name;
        e.playStatus = playStatus;
        e.summary = TestCharSummary(CharDataAppearanceMake(3, 2), pvp ? 0 : 1, pvp);
        ASSERT_TRUE(TestCharEntryAdd(e));
    }
    static void MarkDeleted(const char16_t* name) {
        uint32_t state = 1;
        memcpy(GcCharListFind(name)->bytes, &state, 4);
    }
    void Open() { m_select = FrameCreate(m_parent, 0, 1, UiChSelectProc, 0, nullptr); }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_select, code); }
    bool Enabled(uint32_t code) const { return FrameIsEnabled(Child(code)); }
    void Focus(const char16_t* name) { FrameSendMessage(m_select, UI_CH_SELECT_MSG_SET_FOCUS, (uintptr_t)name, 0); }
    void Click(uint32_t code) { FrameNotify(Child(code), 7, 0, 0); }
    void Post(uint32_t event, const void* data, uint32_t bytes) {
        FramePostedMsg posted = {event, 0, bytes, data};
        IFrameSendMessage(IFrameGet(m_select), FRAME_MSG_POSTED, (uintptr_t)&posted, 0);
    }
    void PostDeleted(const char16_t* name, uint32_t result = 0) {
        uint8_t data[4 + 40] = {};
        memcpy(data, &result, 4);
        memcpy(data + 4, name, std::char_traits<char16_t>::length(name) * 2);
        Post(GC_EVENT_CHARACTER_DELETE, data, sizeof(data));
    }
    unsigned Count(uint32_t code) const {
        unsigned n = 0;
        for (uint32_t c : m_told)
            n += c == code;
        return n;
    }

    uint32_t m_select = 0;
    std::vector<uint32_t> m_told;
    std::vector<int32_t> m_createSlots;
    std::vector<std::u16string> m_entered, m_removed, m_slots, m_renamed;
};

TEST_F(UiChSelectFrameTest, AnAccountWithoutCharactersOpensCreation) {
    Open();
    EXPECT_EQ(m_createSlots, (std::vector<int32_t>{0}));
    EXPECT_EQ(Count(UI_CH_SELECT_NOTIFY_ADD_SLOT), 2u) << "the two base slots, both empty";
}

TEST_F(UiChSelectFrameTest, ButtonsFollowTheSelectionAndTheFreeSlots) {
    SetFeatures(1, 0);
    Add(u"Abel");
    Add(u"Bryn");
    Open();
    EXPECT_TRUE(m_createSlots.empty());
    EXPECT_EQ(Count(UI_CH_SELECT_NOTIFY_ADD_SLOT), 3u);
    Focus(nullptr);
    EXPECT_FALSE(Enabled(UI_CH_SELECT_CHILD_PLAY_NO_CHAR));
    EXPECT_FALSE(Enabled(UI_CH_SELECT_CHILD_DELETE));
    EXPECT_TRUE(Enabled(UI_CH_SELECT_CHILD_CREATE_NO_CHAR)) << "a third slot is free";
    EXPECT_TRUE(FrameIsShown(Child(UI_CH_SELECT_CHILD_PLAY_NO_CHAR)));
    EXPECT_FALSE(FrameIsShown(Child(UI_CH_SELECT_CHILD_PLAY)));
    Focus(u"Bryn");
    EXPECT_TRUE(Enabled(UI_CH_SELECT_CHILD_PLAY));
    EXPECT_TRUE(Enabled(UI_CH_SELECT_CHILD_DELETE));
    EXPECT_TRUE(Enabled(UI_CH_SELECT_CHILD_STATUS));
    EXPECT_TRUE(FrameIsShown(Child(UI_CH_SELECT_CHILD_PLAY)));
    EXPECT_NE(Child(UI_CH_SELECT_CHILD_INFO), 0u) << "the panel shows the selected character";
    FrameEnable(m_select, false);
    EXPECT_FALSE(Enabled(UI_CH_SELECT_CHILD_PLAY));
    EXPECT_FALSE(Enabled(UI_CH_SELECT_CHILD_LOGOUT));
}

TEST_F(UiChSelectFrameTest, AnotherCharacterIsPlayedByTheServerFirst) {
    Add(u"Abel");
    Add(u"Rena", UI_CH_PLAY_STATUS_RENAME);
    Open();
    Focus(u"Rena");
    Click(UI_CH_SELECT_CHILD_PLAY);
    EXPECT_NE(Child(UI_CH_SELECT_CHILD_RENAME_DIALOG), 0u) << "a character to be renamed first";
    EXPECT_TRUE(m_entered.empty());

    Focus(u"Abel");
    Click(UI_CH_SELECT_CHILD_PLAY);
    EXPECT_NE(Child(UI_CH_SELECT_CHILD_PLAY_WAIT), 0u);
    EXPECT_FALSE(FrameIsEnabled(m_select));
    EXPECT_TRUE(m_entered.empty()) << "nothing entered before the server's answer";
    uint32_t cancelled = 1;
    Post(GC_EVENT_CHARACTER_SELECT, &cancelled, 4);
    EXPECT_EQ(Child(UI_CH_SELECT_CHILD_PLAY_WAIT), 0u);
    EXPECT_TRUE(FrameIsEnabled(m_select));
    EXPECT_TRUE(m_entered.empty());
    Click(UI_CH_SELECT_CHILD_PLAY);
    uint32_t ok = 0;
    Post(GC_EVENT_CHARACTER_SELECT, &ok, 4);
    EXPECT_EQ(m_entered, (std::vector<std::u16string>{u"Abel"}));
}

TEST_F(UiChSelectFrameTest, DeletingTheLastCharacterLeadsToCreationInSlotZero) {
    Add(u"Abel");
    Add(u"Bryn");
    Open();
    TestLogLines log;
    log.Read();
    MarkDeleted(u"Bryn");
    PostDeleted(u"Bryn");
    EXPECT_EQ(m_removed, (std::vector<std::u16string>{u"Bryn"}));
    EXPECT_TRUE(m_createSlots.empty());
    MarkDeleted(u"Abel");
    PostDeleted(u"Abel");
    EXPECT_EQ(m_removed, (std::vector<std::u16string>{u"Bryn", u"Abel"}));
    EXPECT_EQ(m_createSlots, (std::vector<int32_t>{0}));
    // One more result with no character left is not this screen's: logged, nothing else.
    m_told.clear();
    PostDeleted(u"Abel");
    EXPECT_TRUE(m_told.empty());
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Delete result with no character listed: ignored"}));
    EXPECT_TRUE(FrameIsEnabled(m_select));
}

TEST_F(UiChSelectFrameTest, ATransparentRenameButtonWaitsForCredits) {
    Add(u"Abel");
    Open();
    Focus(u"Abel");
    uint32_t rename = Child(UI_CH_SELECT_CHILD_RENAME);
    EXPECT_FALSE(FrameIsEnabled(rename)) << "no credits: transparent and off, even with a selection";
    EXPECT_EQ(FrameGetOpacity(rename), 0.0f);
    Click(UI_CH_SELECT_CHILD_RENAME);
    EXPECT_EQ(Child(UI_CH_SELECT_CHILD_PAID_RENAME_DIALOG), 0u) << "an invisible button takes no click";

    SetFeatures(0, (uint16_t)(NetGameClientGetRenamesUsed() + 1));
    FrameSendMessage(m_select, UI_MSG_ACCOUNT_CHAPTERS_UPDATE, 0, 0);
    EXPECT_TRUE(FrameIsEnabled(rename));
    EXPECT_EQ(FrameGetOpacity(rename), 1.0f);
    Click(UI_CH_SELECT_CHILD_RENAME);
    EXPECT_NE(Child(UI_CH_SELECT_CHILD_PAID_RENAME_DIALOG), 0u);
}

TEST_F(UiChSelectFrameTest, TheSortListRebuildsInItsOrderAndKeepsIt) {
    SetFeatures(1, 0);
    Add(u"Abel");
    Add(u"Bryn", 0, true);
    Open();
    TArray<char16_t> text;
    CtlTextGetCodedText(Child(UI_CH_SELECT_CHILD_SLOT_COUNT), &text);
    EXPECT_EQ(std::u16string(text.Ptr()),
              std::u16string(TextBuildCodedArgs(41843, {{TEXT_PARAM_NUM1, 3u}, {TEXT_PARAM_NUM2, 2u}})));
    m_slots.clear();
    // Picked in the sort frame's own list: the sort frame raises it as its own.
    uint32_t list = FrameGetChild(Child(UI_CH_SELECT_CHILD_SORT), UI_CH_SORT_CHILD_LIST);
    FrameNotify(list, CTL_DROP_LIST_NOTIFY_SELECT, UI_CH_SORT_PVP_FIRST, 0);
    EXPECT_EQ(m_slots, (std::vector<std::u16string>{u"Bryn", u"Abel", u""}));
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_CHAR_SORT_ORDER), UI_CH_SORT_PVP_FIRST);
    m_slots.clear();
    FrameNotify(list, CTL_DROP_LIST_NOTIFY_SELECT, UI_CH_SORT_NAME, 0);
    EXPECT_EQ(m_slots, (std::vector<std::u16string>{u"Abel", u"Bryn", u""}));
}

TEST_F(UiChSelectFrameTest, ADoubleClickedCardCreatesInItsSlotOrPlays) {
    SetFeatures(1, 0);
    Add(u"Abel");
    Open();
    UiChSelectorNotify empty = {nullptr, 1, 2};
    FrameNotify(Child(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_NOTIFY_SELECT, (uintptr_t)&empty, 0);
    EXPECT_EQ(m_createSlots, (std::vector<int32_t>{2}));
    int32_t slot = -1;
    FrameSendMessage(m_select, UI_CH_SELECT_MSG_GET_SELECTED, 0, (uintptr_t)&slot);
    EXPECT_EQ(slot, 2);

    UiChSelectorNotify abel = {u"Abel", 1, 0};
    FrameNotify(Child(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_NOTIFY_SELECT, (uintptr_t)&abel, 0);
    EXPECT_NE(Child(UI_CH_SELECT_CHILD_PLAY_WAIT), 0u) << "played through the server";
}

TEST_F(UiChSelectFrameTest, ResultsTheServerGarbledOrRefusedChangeNoCharacter) {
    Add(u"Abel");
    Open();
    Focus(u"Abel");
    TestLogLines log;
    log.Read();
    uint16_t half = 0;
    Post(GC_EVENT_CHARACTER_DELETE, &half, sizeof(half));
    Post(GC_EVENT_CHARACTER_SELECT, nullptr, 0);
    uint32_t unnamed = 0;
    Post(GC_EVENT_CHARACTER_DELETE, &unnamed, 4);
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Delete result of 2 bytes: ignored",
                                                         "Play result of 0 bytes: ignored",
                                                         "Delete result without a name: ignored"}));
    EXPECT_TRUE(m_removed.empty());
    PostDeleted(u"Abel", 5);
    EXPECT_NE(Child(UI_CH_SELECT_ERROR), 0u) << "a refusal shows its error";
    EXPECT_TRUE(m_removed.empty());
}

TEST_F(UiChSelectFrameTest, ThePromotionBitsAreAnsweredOnceTheShopSentThem) {
    Add(u"Abel");
    Open();
    uint32_t bits[2] = {0, 0x15};
    Post(GC_EVENT_SHOP_PROMOTION_BITS, bits, 4);  // too short: not taken
    uint32_t answer[3] = {9, 9, 9};
    FrameSendMessage(m_select, UI_MSG_SHOP_PROMOTION_BITS_QUERY, 0, (uintptr_t)answer);
    EXPECT_EQ(answer[1], 0u);
    Post(GC_EVENT_SHOP_PROMOTION_BITS, bits, sizeof(bits));
    FrameSendMessage(m_select, UI_MSG_SHOP_PROMOTION_BITS_QUERY, 0, (uintptr_t)answer);
    EXPECT_EQ((std::vector<uint32_t>{answer[0], answer[1], answer[2]}), (std::vector<uint32_t>{0, 0x15, 0}));
}

TEST_F(UiChSelectFrameTest, DeleteAndRenameDialogsRunUnderTheScreen) {
    Add(u"Abel");
    Add(u"Rena", UI_CH_PLAY_STATUS_RENAME);
    Open();
    Focus(u"Abel");
    Click(UI_CH_SELECT_CHILD_DELETE);
    uint32_t dialog = Child(UI_CH_SELECT_CHILD_DELETE_DIALOG);
    ASSERT_NE(dialog, 0u);
    FrameNotify(dialog, UI_CH_DIALOG_NOTIFY_DONE, (uintptr_t)u"Abel", 0);
    EXPECT_FALSE(FrameIsEnabled(m_select));
    ASSERT_NE(Child(UI_CH_SELECT_CHILD_DELETE_WAIT), 0u);
    FrameNotify(Child(UI_CH_SELECT_CHILD_DELETE_WAIT), 8, 0, 0);  // cancelled by the player
    PostDeleted(u"Abel", 1);
    EXPECT_EQ(Child(UI_CH_SELECT_CHILD_DELETE_WAIT), 0u);
    EXPECT_TRUE(FrameIsEnabled(m_select));
    EXPECT_TRUE(m_removed.empty()) << "a cancelled delete changes nothing";

    Focus(u"Rena");
    Click(UI_CH_SELECT_CHILD_PLAY);
    uint32_t rename = Child(UI_CH_SELECT_CHILD_RENAME_DIALOG);
    ASSERT_NE(rename, 0u);
    UiChSelectRename done = {u"Rena", u"Nova"};
    FrameNotify(rename, UI_CH_DIALOG_NOTIFY_DONE, (uintptr_t)&done, 0);
    EXPECT_EQ(m_renamed, (std::vector<std::u16string>{u"Nova"}));
    int32_t card = -2;
    FrameSendMessage(Child(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_MSG_SELECT, (uintptr_t)u"Nova", 0);
    FrameSendMessage(Child(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_MSG_GET_SELECTED, 0, (uintptr_t)&card);
    EXPECT_EQ(card, 1) << "the card is found by its new name";
}

TEST_F(UiChSelectFrameTest, AnAccountRefreshAddsTheNewSlots) {
    Add(u"Abel");
    Open();
    m_slots.clear();
    SetFeatures(2, 0);
    Post(GC_EVENT_ACCOUNT_RIGHTS, nullptr, 0);
    EXPECT_EQ(m_slots, (std::vector<std::u16string>{u"", u""}));
    Post(GC_EVENT_ACCOUNT_RIGHTS, nullptr, 0);
    EXPECT_EQ(m_slots.size(), 2u) << "slots already there are not added again";
}

}  // namespace
