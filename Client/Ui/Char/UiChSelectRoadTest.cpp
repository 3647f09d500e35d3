// The selection frame end to end on loopback: the network client logs in to the
// authentication stand-in, whose characters become the screen's slots in each sort mode, and
// the screen's requests (play another character, delete one, rename one the server asks to be
// renamed, a bought rename, and cancels of the waits) go to the stand-in and come back as the
// client's posted events, which the test hands to the frames as the frame system does.

#include "Client/Ui/Char/UiChSelect.h"

#include "Client/Char/CharData.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Char/UiChSelectList.h"
#include "Client/Ui/Char/UiChDialogs.h"
#include "Client/Ui/Char/UiChSelectPlay.h"
#include "Client/Ui/Game/Social/NameConfirm.h"
#include "Client/Ui/UiNameCreator.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcCharList.h"
#include "Net/Cli/GcClientFixture.h"
#include "Tests/Support/TestCharEntry.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestFrame.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

const uint8_t USER_ID[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t TOKEN[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};
const uint8_t SESSION_KEY[16] = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
                                 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e, 0x5f, 0x50};
constexpr uint32_t LINK_ID = 0x1234;
// The home region: its name rules take names of two Latin words.
constexpr uint32_t REGION = 0;

// The frame texts of the application context, which lives as long as the program: loaded
// once, their loader kept to the end.
struct RoadTexts : TestFrameTexts {
    void Load() {
        static bool s_loaded = (LoadTexts(), true);
        (void)s_loaded;
    }
};
RoadTexts& Texts() {
    static RoadTexts* s_texts = new RoadTexts;
    return *s_texts;
}

struct ServerCharacter {
    const char16_t* name;
    uint32_t playStatus;
    bool pvp = false;
};

class UiChSelectRoadTest : public GcClientFixture {
protected:
    void SetUp() override {
        GcClientFixture::SetUp();
        ASSERT_TRUE(m_data.Create("UiChSelectRoad"));
        m_app->Run([] { GcCharListClear(); });
    }
    void TearDown() override {
        if (m_select)
            m_app->Run([this] {
                FrameDestroy(m_parent);
                PrefShutdown();
                ParamReset();
                IFrameDestroyRoot();
                IFrameReleaseIds();
                for (TestFrameClassSpec& spec : s_testFrameClasses)
                    spec = TestFrameClassSpec();
                s_testFrameCalls.clear();
            });
        m_app->Run([] { GcCharListClear(); });
        GcClientFixture::TearDown();
        m_data.Close();
    }

    // The client logged in with the characters the stand-in lists, the first of them current.
    void LogIn(GcAuthStandIn& auth, std::initializer_list<ServerCharacter> characters, uint8_t paidRenames = 0,
               uint8_t extraSlots = 0) {
        ASSERT_TRUE(StartClient(auth, NetGameClientOptions()));
        ASSERT_TRUE(auth.Greet(0, LINK_ID, 5));
        GcTestEvent ready;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_READY, &ready));
        m_app->Run([&] { NetGameClientLoginWithToken(USER_ID, TOKEN, u"tester", u"Portal", nullptr); });
        MsgStandInRecord request;
        ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_LOGIN, &request));
        const uint32_t trans = GcTestRecordU32(request, 4);
        uint64_t maskA = 1, maskB = 0;
        uint8_t characterId[16] = {0xc1};
        // Feature 2 once, feature 89 (bought renames; none used yet) and feature 1 (extra slots).
        uint8_t features[12] = {2, 0, 1, 0, 89, 0, paidRenames, 0, 1, 0, extraSlots, 0};
        auth.SendFields(0, {GC_AUTH_SC_ACCOUNT_DATA, trans, REGION, 0, (MsgWord)&maskA, (MsgWord)&maskB,
                            (MsgWord)SESSION_KEY, (MsgWord)characterId, 6, sizeof(features), (MsgWord)features, 1,
                            0});
        uint8_t id = 0xd0;
        for (const ServerCharacter& c : characters) {
            const std::string summary = TestCharSummary(CharDataAppearanceMake(3, 2), c.pvp ? 0 : 1, c.pvp);
            uint8_t key[16] = {id++};
            auth.SendFields(0, {GC_AUTH_SC_CHARACTER, trans, (MsgWord)key, c.playStatus, (MsgWord)c.name,
                                (MsgWord)summary.size(), (MsgWord)summary.data()});
        }
        auth.SendFields(0, {GC_AUTH_SC_ACCOUNT_STATE, trans, 1});
        auth.SendFields(0, {GC_AUTH_SC_RESULT_WORDS, trans, 0, 0, 0});
        GcTestEvent login;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_LOGIN, &login));
        ASSERT_EQ(login.U32(0), 0u);
        MsgStandInRecord status;
        ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_PLAYER_STATUS, &status));
    }
    // The next request of the id, the screen's other requests between answered as done.
    static bool Request(GcAuthStandIn& auth, unsigned id, MsgStandInRecord* record) {
        for (int i = 0; i < 8; ++i) {
            *record = MsgStandInRecord();
            if (auth.Expect(0, id, record))
                return true;
            if (record->bytes.empty())
                return false;
            ADD_FAILURE() << "request " << record->id << " came first";
        }
        return false;
    }

    // The selection screen under a recorded "Game", in the application context.
    // beforeSelect runs once the preferences are up, before the screen is made.
    void Open(const std::function<void()>& beforeSelect = {}) {
        m_app->Run([&] {
            IFrameCreateRoot();
            Texts().Load();
            ParamSetFlag(PARAM_PREFRESETLOCAL, 1);
            PrefInit();
            for (TestFrameClassSpec& spec : s_testFrameClasses)
                spec = TestFrameClassSpec();
            s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
                if (hdr.msgId != FRAME_MSG_CHILD_NOTIFY)
                    return false;
                const FrameNotification* n = (const FrameNotification*)wparam;
                if (n->childCode != 1)
                    return false;
                if (n->code == UI_CH_SELECT_NOTIFY_CREATE)
                    m_createSlots.push_back((int32_t)n->data);
                if (n->code == UI_CH_SELECT_NOTIFY_ENTER)
                    m_entered.push_back(((const UiChPlayRecord*)n->data)->name);
                if (n->code == UI_CH_SELECT_NOTIFY_ADD_SLOT) {
                    const UiChSelectAddSlot* add = (const UiChSelectAddSlot*)n->data;
                    m_slots.push_back(add->name ? add->name : u"");
                }
                if (n->code == UI_CH_SELECT_NOTIFY_REMOVE)
                    m_removed.push_back((const char16_t*)n->data);
                if (n->code == UI_CH_SELECT_NOTIFY_RENAME)
                    m_renamed.push_back(((const UiChSelectRename*)n->data)->newName);
                return false;
            };
            m_parent = FrameCreate(0, 0, 2, TestFrameProc<0>, 0, u"Game");
            if (beforeSelect)
                beforeSelect();
            m_select = FrameCreate(m_parent, 0, 1, UiChSelectProc, 0, nullptr);
        });
    }
    void Run(const std::function<void()>& fn) { m_app->Run(fn); }
    uint32_t Child(uint32_t code) {
        uint32_t child = 0;
        Run([&] { child = FrameGetChild(m_select, code); });
        return child;
    }
    void Focus(const char16_t* name) {
        Run([&] { FrameSendMessage(m_select, UI_CH_SELECT_MSG_SET_FOCUS, (uintptr_t)name, 0); });
    }
    void Click(uint32_t code) {
        Run([&] { FrameNotify(FrameGetChild(m_select, code), 7, 0, 0); });
    }
    // The client's next posted event of the id, handed to the frames.
    void Deliver(unsigned id) {
        GcTestEvent event;
        ASSERT_TRUE(m_app->WaitEvent(id, &event)) << "event " << id;
        Run([&] {
            FramePostedMsg posted = {event.id, 0, (uint32_t)event.bytes.size(), event.bytes.data()};
            IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&posted, 0);
        });
    }
    // Types into the open delete dialog; whether its Delete button is then enabled.
    bool TypeInDelete(const char16_t* typed) {
        bool enabled = false;
        Run([&] {
            uint32_t dialog = FrameGetChild(m_select, UI_CH_SELECT_CHILD_DELETE_DIALOG);
            ASSERT_NE(dialog, 0u);
            uint32_t edit = FrameGetChild(dialog, NAME_CONFIRM_CHILD_EDIT);
            CtlEditSetText(edit, typed);
            FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
            enabled = FrameIsEnabled(FrameGetChild(dialog, NAME_CONFIRM_CHILD_OK));
        });
        return enabled;
    }
    void ConfirmDelete() {
        Run([&] {
            uint32_t dialog = FrameGetChild(m_select, UI_CH_SELECT_CHILD_DELETE_DIALOG);
            FrameNotify(FrameGetChild(dialog, NAME_CONFIRM_CHILD_OK), 7, 0, 0);
        });
    }

    TestDataArchive m_data;
    uint32_t m_parent = 0, m_select = 0;
    std::vector<int32_t> m_createSlots;
    std::vector<std::u16string> m_entered, m_removed, m_slots, m_renamed;
};

TEST_F(UiChSelectRoadTest, AnAccountWithoutCharactersOpensCreation) {
    GcAuthStandIn auth;
    LogIn(auth, {});
    Open();
    EXPECT_EQ(m_createSlots, (std::vector<int32_t>{0}));
    EXPECT_EQ(m_slots, (std::vector<std::u16string>{u"", u""})) << "the two base slots, both empty";
}

TEST_F(UiChSelectRoadTest, PlayingTheCurrentCharacterEntersAtOnce) {
    GcAuthStandIn auth;
    LogIn(auth, {{u"First One", 0}, {u"Second", 0}});
    Open();
    Focus(u"First One");
    Click(UI_CH_SELECT_CHILD_PLAY);
    EXPECT_EQ(m_entered, (std::vector<std::u16string>{u"First One"}));
    m_app->PumpFor(50);
    EXPECT_EQ(auth.Server().Pending(0), 0u) << "the server is not asked for the current character";
}

TEST_F(UiChSelectRoadTest, PlayingAnotherCharacterWaitsForTheServer) {
    GcAuthStandIn auth;
    LogIn(auth, {{u"First One", 0}, {u"Second", 0}});
    Open();
    EXPECT_EQ(m_slots.size(), 2u);
    EXPECT_TRUE(m_createSlots.empty());

    Focus(u"Second");
    Click(UI_CH_SELECT_CHILD_PLAY);
    MsgStandInRecord select;
    ASSERT_TRUE(Request(auth, GC_AUTH_CS_CHARACTER_SELECT, &select));
    EXPECT_EQ(GcTestRecordString(select.bytes.data() + 8, GC_NAME_CHARS), u"Second");
    EXPECT_NE(Child(UI_CH_SELECT_CHILD_PLAY_WAIT), 0u);
    EXPECT_TRUE(m_entered.empty()) << "nothing entered before the server's answer";
    NetAddr addr = auth.Address();
    auth.SendFields(0, {GC_AUTH_SC_ADDRESS, GcTestRecordU32(select, 4), REGION, (MsgWord)&addr, 0});
    Deliver(GC_EVENT_CHARACTER_SELECT);
    EXPECT_EQ(m_entered, (std::vector<std::u16string>{u"Second"}));
    Run([] {
        char16_t current[GC_NAME_CHARS];
        NetGameClientGetCurrentCharacter(current, GC_NAME_CHARS);
        EXPECT_EQ(std::u16string(current), u"Second");
    });
}

TEST_F(UiChSelectRoadTest, DeletesGoThroughTheServerAndTheLastLeadsToCreation) {
    GcAuthStandIn auth;
    LogIn(auth, {{u"First One", 0}, {u"Second", 0}});
    Open();
    struct Step {
        const char16_t* name;
        const char16_t* typed;  // extra blanks are accepted
        std::vector<std::u16string> removed;
        std::vector<int32_t> createSlots;
    } steps[] = {
        {u"Second", u"  Second ", {u"Second"}, {}},
        {u"First One", u"First  One", {u"Second", u"First One"}, {0}},
    };
    for (const Step& s : steps) {
        Focus(s.name);
        Click(UI_CH_SELECT_CHILD_DELETE);
        std::u16string shouted(s.name);
        for (char16_t& c : shouted)
            c = c >= u'a' && c <= u'z' ? (char16_t)(c - 32) : c;
        EXPECT_FALSE(TypeInDelete(shouted.c_str())) << "the name's case must match";
        ASSERT_TRUE(TypeInDelete(s.typed));
        ConfirmDelete();
        MsgStandInRecord request;
        ASSERT_TRUE(Request(auth, GC_AUTH_CS_CHARACTER_DELETE, &request));
        EXPECT_EQ(GcTestRecordString(request.bytes.data() + 8, GC_NAME_CHARS), std::u16string(s.name));
        auth.SendFields(0, {GC_AUTH_SC_RESULT, GcTestRecordU32(request, 4), 0});
        Deliver(GC_EVENT_CHARACTER_DELETE);
        EXPECT_EQ(m_removed, s.removed);
        EXPECT_EQ(m_createSlots, s.createSlots);
        Run([&] {
            const GcCharacter* c = GcCharListFind(s.name);
            ASSERT_NE(c, nullptr);
            uint32_t state = 0;
            memcpy(&state, c->bytes, 4);
            EXPECT_NE(state, 0u) << "the client marks the character deleted";
        });
    }
}

// A character the server wants renamed opens the rename dialog on Play; the new name goes to
// the server, and its answer renames the character in the client's list and on the screen.
TEST_F(UiChSelectRoadTest, ACharacterToBeRenamedIsRenamedThroughTheServer) {
    GcAuthStandIn auth;
    LogIn(auth, {{u"First One", 0}, {u"Rena Vale", UI_CH_PLAY_STATUS_RENAME}});
    Open();
    Focus(u"Rena Vale");
    Click(UI_CH_SELECT_CHILD_PLAY);
    uint32_t dialog = Child(UI_CH_SELECT_CHILD_RENAME_DIALOG);
    ASSERT_NE(dialog, 0u);
    Run([&] {
        uint32_t edit = FrameGetChild(FrameGetChild(dialog, UI_CH_RENAME_CHILD_NAME), UI_NAME_CREATOR_CHILD_EDIT);
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_TEXT, (uintptr_t)u"Nova Vale", 0);
        FrameNotify(edit, FRAME_NOTIFY_EX, 0, 0);
        ASSERT_TRUE(FrameIsEnabled(FrameGetChild(dialog, UI_CH_RENAME_CHILD_OK)));
        FrameNotify(FrameGetChild(dialog, UI_CH_RENAME_CHILD_OK), 7, 0, 0);
    });
    MsgStandInRecord request;
    ASSERT_TRUE(Request(auth, GC_AUTH_CS_CHARACTER_RENAME, &request));
    EXPECT_EQ(GcTestRecordString(request.bytes.data() + 8, GC_NAME_CHARS), u"Rena Vale");
    EXPECT_EQ(GcTestRecordString(request.bytes.data() + 48, GC_NAME_CHARS), u"Nova Vale");
    EXPECT_TRUE(m_renamed.empty()) << "nothing renamed before the server's answer";
    auth.SendFields(0, {GC_AUTH_SC_RESULT, GcTestRecordU32(request, 4), 0});
    Deliver(GC_EVENT_CHARACTER_RENAME);
    EXPECT_EQ(m_renamed, (std::vector<std::u16string>{u"Nova Vale"}));
    EXPECT_EQ(Child(UI_CH_SELECT_CHILD_RENAME_DIALOG), 0u) << "the dialog went with the answer";
    Run([] {
        EXPECT_NE(GcCharListFind(u"Nova Vale"), nullptr);
        EXPECT_EQ(GcCharListFind(u"Rena Vale"), nullptr);
    });
}

// Cancelling the wait dialog of a play or a delete cancels the client's transaction (17 and
// 12): its result comes back as cancelled, the screen is enabled again and nothing changes,
// even when the server's late answer arrives.
TEST_F(UiChSelectRoadTest, CancelledPlaysAndDeletesChangeNothing) {
    GcAuthStandIn auth;
    LogIn(auth, {{u"First One", 0}, {u"Second", 0}});
    Open();
    struct Case {
        const char* name;
        uint32_t button, wait, request, event;
    } cases[] = {
        {"play", UI_CH_SELECT_CHILD_PLAY, UI_CH_SELECT_CHILD_PLAY_WAIT, GC_AUTH_CS_CHARACTER_SELECT,
         GC_EVENT_CHARACTER_SELECT},
        {"delete", UI_CH_SELECT_CHILD_DELETE, UI_CH_SELECT_CHILD_DELETE_WAIT, GC_AUTH_CS_CHARACTER_DELETE,
         GC_EVENT_CHARACTER_DELETE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Focus(u"Second");
        Click(c.button);
        if (c.button == UI_CH_SELECT_CHILD_DELETE) {
            ASSERT_TRUE(TypeInDelete(u"Second"));
            ConfirmDelete();
        }
        MsgStandInRecord request;
        ASSERT_TRUE(Request(auth, c.request, &request));
        ASSERT_NE(Child(c.wait), 0u);
        Run([&] { FrameNotify(FrameGetChild(m_select, c.wait), 8, 0, 0); });
        GcTestEvent event;
        ASSERT_TRUE(m_app->WaitEvent(c.event, &event));
        EXPECT_EQ(event.U32(0), 1u) << "cancelled";
        Run([&] {
            FramePostedMsg posted = {event.id, 0, (uint32_t)event.bytes.size(), event.bytes.data()};
            IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&posted, 0);
            EXPECT_TRUE(FrameIsEnabled(m_select));
        });
        EXPECT_EQ(Child(c.wait), 0u);
        // The server's answer after the cancel is no one's.
        auth.SendFields(0, {GC_AUTH_SC_RESULT, GcTestRecordU32(request, 4), 0});
        m_app->PumpFor(50);
        GcTestEvent late;
        EXPECT_FALSE(m_app->WaitEvent(c.event, &late, 50));
    }
    EXPECT_TRUE(m_entered.empty());
    EXPECT_TRUE(m_removed.empty());
    Run([] {
        const GcCharacter* c = GcCharListFind(u"Second");
        ASSERT_NE(c, nullptr);
        uint32_t state = 1;
        memcpy(&state, c->bytes, 4);
        EXPECT_EQ(state, 0u) << "still listed";
    });
}

// A bought rename: the Rename button shows while a credit is left, the dialog asks once more,
// and the server's answer renames the character and uses the credit.
TEST_F(UiChSelectRoadTest, APaidRenameUsesACreditThroughTheServer) {
    GcAuthStandIn auth;
    LogIn(auth, {{u"First One", 0}, {u"Ann Lee", 0}}, 1);
    Open();
    Run([] { EXPECT_EQ(NetGameClientGetRenamesUsed(), 0u); });
    Focus(u"Ann Lee");
    Run([&] {
        uint32_t rename = FrameGetChild(m_select, UI_CH_SELECT_CHILD_RENAME);
        EXPECT_TRUE(FrameIsEnabled(rename));
        EXPECT_EQ(FrameGetOpacity(rename), 1.0f) << "a credit left: the button shows";
    });
    Click(UI_CH_SELECT_CHILD_RENAME);
    const uint32_t dialog = Child(UI_CH_SELECT_CHILD_PAID_RENAME_DIALOG);
    ASSERT_NE(dialog, 0u);
    Run([&] {
        uint32_t confirm = FrameGetChild(dialog, UI_CH_PAID_CHILD_CONFIRM);
        CtlEditSetText(confirm, u"Ann Lee");
        FrameNotify(confirm, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
        uint32_t edit = FrameGetChild(FrameGetChild(dialog, UI_CH_PAID_CHILD_NAME), UI_NAME_CREATOR_CHILD_EDIT);
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_TEXT, (uintptr_t)u"Bea Lee", 0);
        FrameNotify(edit, FRAME_NOTIFY_EX, 0, 0);
        ASSERT_TRUE(FrameIsEnabled(FrameGetChild(dialog, UI_CH_RENAME_CHILD_OK)));
        FrameNotify(FrameGetChild(dialog, UI_CH_RENAME_CHILD_OK), 7, 0, 0);
        uint32_t question = FrameGetChild(dialog, UI_CH_PAID_CHILD_QUESTION);
        ASSERT_NE(question, 0u) << "asked once more";
        FrameNotify(question, DLG_MSG_NOTIFY_BTN6, 0, 0);
    });
    MsgStandInRecord request;
    ASSERT_TRUE(Request(auth, GC_AUTH_CS_CHARACTER_PAID_RENAME, &request));
    EXPECT_EQ(GcTestRecordString(request.bytes.data() + 8, GC_NAME_CHARS), u"Ann Lee");
    EXPECT_EQ(GcTestRecordString(request.bytes.data() + 48, GC_NAME_CHARS), u"Bea Lee");
    auth.SendFields(0, {GC_AUTH_SC_RESULT, GcTestRecordU32(request, 4), 0});
    Deliver(GC_EVENT_CHARACTER_PAID_RENAME);
    EXPECT_EQ(m_renamed, (std::vector<std::u16string>{u"Bea Lee"}));
    Run([&] {
        EXPECT_EQ(NetGameClientGetRenamesUsed(), 1u);
        EXPECT_NE(GcCharListFind(u"Bea Lee"), nullptr);
        EXPECT_EQ(FrameGetChild(m_select, UI_CH_SELECT_CHILD_PAID_RENAME_DIALOG), 0u);
    });
}

// The server's characters in the three sort modes: the stored slot order, with a slot named
// twice and one beyond the list repaired and saved again; names; PvP characters first.
TEST_F(UiChSelectRoadTest, TheServersCharactersFollowTheSortModes) {
    GcAuthStandIn auth;
    // Three slots (one extra) for three characters.
    LogIn(auth, {{u"Cora", 0}, {u"Abel", 0}, {u"Bryn", 0, true}}, 0, 1);
    Open([] {
        PrefSetEnum(PREF_ENUM_CHAR_SORT_ORDER, UI_CH_SORT_SLOT_ORDER);
        // Abel slot 1, Bryn slot 1 again, Cora slot 8: Bryn and Cora take the lowest free.
        const char16_t stored[] = {(char16_t)(2 | 2 << 8), (char16_t)9, 0};
        PrefSetString(PREF_STRING_SLOT_ORDER, stored);
    });
    EXPECT_EQ(m_slots, (std::vector<std::u16string>{u"Bryn", u"Abel", u"Cora"}));
    Run([] {
        const char16_t* saved = PrefGetString(PREF_STRING_SLOT_ORDER);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved[0], (char16_t)(2 | 1 << 8)) << "the repaired order is saved";
        EXPECT_EQ(saved[1] & 0xff, 3);
    });
    struct Case {
        int32_t mode;
        std::vector<std::u16string> order;
    } cases[] = {
        {UI_CH_SORT_NAME, {u"Abel", u"Bryn", u"Cora"}},
        {UI_CH_SORT_PVP_FIRST, {u"Bryn", u"Abel", u"Cora"}},
        {UI_CH_SORT_SLOT_ORDER, {u"Bryn", u"Abel", u"Cora"}},
    };
    for (const Case& c : cases) {
        m_slots.clear();
        Run([&] {
            uint32_t list = FrameGetChild(FrameGetChild(m_select, UI_CH_SELECT_CHILD_SORT), UI_CH_SORT_CHILD_LIST);
            FrameNotify(list, CTL_DROP_LIST_NOTIFY_SELECT, (uint32_t)c.mode, 0);
            EXPECT_EQ(PrefGetEnum(PREF_ENUM_CHAR_SORT_ORDER), c.mode);
        });
        EXPECT_EQ(m_slots, c.order) << "mode " << c.mode;
    }
}

}  // namespace
