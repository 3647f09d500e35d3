// The creation screen end to end on loopback, against the game and authentication stand-ins:
// the create request from the Create button, the server's creation answer leading to the play
// request and, once the account server accepts it, notification 9 with the new character;
// a refusal opening the creation error box whose second choice sends the same request again;
// an equipped item whose model file is missing kept off the preview, its slot's icon on the
// download strip, until the file arrives.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Exe/ExeFile.h"
#include "Base/Rtl/Prop.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliAttrib.h"
#include "Client/Char/Cli/CharCliCreate.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliMsg.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliTestFixture.h"
#include "Client/Ui/Game/CharCreate/CharCreate.h"
#include "Client/Ui/Game/Controls/GmCtlItemImage.h"
#include "Client/Ui/Game/CharCreate/CrItemColor.h"
#include "Client/Ui/Game/CharCreate/CrAppearanceDoll.h"
#include "Client/Ui/Game/CharCreate/CrDownload.h"
#include "Client/Ui/Game/CharCreate/CrName.h"
#include "Client/Ui/UiNameCreator.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestDataArchive.h"

#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <string.h>
#include <thread>
#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t MODEL_FILE = 0x7731;

// The character and item clients' messages, as start-up registers them.
const bool s_registered = (MissionTestRegister(), CharCliRegisterMessages(), ItemCliRegisterMessages(), true);

struct Texts : TestFrameTexts {
    void Load() {
        static bool s_loaded = (LoadTexts(), true);
        (void)s_loaded;
    }
};
Texts& FrameTexts() {
    static Texts* s_texts = new Texts;
    return *s_texts;
}

// The game stand-in speaks the character, item and mission tables together.
struct Tables {
    std::vector<MsgSendDef> send;
    std::vector<MsgRecvDef> recv;
    Tables() {
        unsigned count;
        const MsgSendDef* s = CharMsgGetSendTable(&count);
        send.assign(s, s + count);
        s = ItemCliGetSendTable(&count);
        send.insert(send.end(), s, s + count);
        s = MissionCliGetSendTable(&count);
        send.insert(send.end(), s, s + count);
        const MsgRecvDef* r = CharMsgGetRecvTable(&count);
        recv.assign(r, r + count);
        r = ItemCliGetRecvTable(&count);
        recv.insert(recv.end(), r, r + count);
        r = MissionCliGetRecvTable(&count);
        recv.insert(recv.end(), r, r + count);
    }
};

struct Notified {
    uint32_t code;
    CrCreated created;
};
std::vector<Notified> s_notified;

uint32_t HostProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX && n.childCode == 3) {
            Notified note = {n.code, {}};
            if (n.code == CHAR_CREATE_NOTIFY_CREATED && n.data)
                note.created = *(const CrCreated*)n.data;
            s_notified.push_back(note);
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

std::u16string RecordName(const MsgStandInRecord& record, unsigned at) {
    std::u16string name;
    for (; at + 2 <= record.bytes.size(); at += 2) {
        char16_t c;
        memcpy(&c, record.bytes.data() + at, 2);
        if (!c)
            break;
        name.push_back(c);
    }
    return name;
}

uint32_t RecordU32(const MsgStandInRecord& record, unsigned at) {
    uint32_t value = 0;
    if (record.bytes.size() >= at + 4)
        memcpy(&value, record.bytes.data() + at, 4);
    return value;
}

class CharCreateRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        ASSERT_TRUE(m_data.Create("CharCreateRoad"));
        static Tables s_tables;
        m_script = std::make_unique<GameMsgScript>(s_tables.send.data(), (unsigned)s_tables.send.size(),
                                                   s_tables.recv.data(), (unsigned)s_tables.recv.size());
        ASSERT_TRUE(m_script->Connect());
        s_notified.clear();
        Run([this] {
            IMissionCliReset();
            MissionCliAttach();
            ItemCliReset();
            CrFileCacheClear();
            IFrameCreateRoot();
            FrameTexts().Load();
            m_host = FrameCreate(0, 0, 2, HostProc, 0, u"Game");
        });
    }
    void TearDown() override {
        Run([] {
            CrFileCacheClear();
            ItemCliReset();
            MissionCliDetach();
            IFrameDestroyRoot();
            IFrameReleaseIds();
        });
        m_script.reset();
        m_data.Close();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    void OpenScreen() {
        Run([this] {
            CharCreateParam param = {0, 0};
            m_screen = FrameCreate(m_host, 0, 3, CharCreateFrameProc, (uintptr_t)&param, u"CharCreate");
        });
        ASSERT_TRUE(m_screen);
        // The chapter's profession request; its answer ends the outstanding request.
        MsgStandInRecord record;
        ASSERT_TRUE(m_script->Expect(CHAR_CS_CREATE_PROFESSION, &record));
        Run([] {
            CharCliUiProfessions answer = {CharCliAgentGetControlled(), 1, 0};
            FrameBroadcastMessage(UI_MSG_PROFESSIONS_CHANGED, (uintptr_t)&answer, 0);
        });
    }
    uint32_t Child(uint32_t code) {
        uint32_t child = 0;
        Run([&] { child = FrameGetChild(m_screen, code); });
        return child;
    }
    void Click(uint32_t code) {
        Run([&] { FrameNotify(FrameGetChild(m_screen, code), FRAME_NOTIFY_EX, 0, 0); });
    }
    void WalkToName(const char16_t* name) {
        // The name rules of the home region.
        Run([] { IGcApiSetHomeRegion(0); });
        for (int i = 0; i < 5; ++i)
            Click(CHAR_CREATE_CHILD_NEXT);
        Run([&] {
            uint32_t creator = FrameGetChild(FrameGetChild(m_screen, CHAR_CREATE_CHILD_NAME), CR_NAME_CHILD_CONTROL);
            uint32_t edit = FrameGetChild(creator, UI_NAME_CREATOR_CHILD_EDIT);
            FrameSendMessage(edit, CTL_EDIT_MSG_SET_TEXT, (uintptr_t)name, 0);
            FrameNotify(edit, FRAME_NOTIFY_EX, 0, 0);
        });
        // The profession cards asked for profession 1 on the way: the server's answers end
        // each request, until Create takes the click.
        ASSERT_TRUE(m_script->App().PumpUntil([&] {
            bool enabled = false;
            Run([&] {
                CharCliUiProfessions answer = {CharCliAgentGetControlled(), 1, 0};
                FrameBroadcastMessage(UI_MSG_PROFESSIONS_CHANGED, (uintptr_t)&answer, 0);
                enabled = FrameIsEnabled(FrameGetChild(m_screen, CHAR_CREATE_CHILD_CREATE));
            });
            return enabled;
        }));
    }
    // The create request as the stand-in read it: name, appearance word, kind.
    struct Create {
        std::u16string name;
        uint32_t appearance, zero, kind;
    };
    // The screen's other requests (professions, the slots' colours) come first: passed over.
    bool ExpectSkipping(unsigned id, MsgStandInRecord* record) {
        for (int i = 0; i < 256; ++i) {
            if (!m_script->App().PumpUntil([&] { return m_script->Game().Server().WaitRecord(0, record, 0); }))
                return false;
            if (record->id == id)
                return true;
        }
        return false;
    }
    bool ExpectCreate(Create* out) {
        MsgStandInRecord record;
        if (!ExpectSkipping(MISSION_CS_CREATE_CHARACTER, &record))
            return false;
        *out = {RecordName(record, 4), RecordU32(record, 44), RecordU32(record, 48), RecordU32(record, 52)};
        return true;
    }

    TestDataArchive m_data;
    std::unique_ptr<GameMsgScript> m_script;
    uint32_t m_host = 0, m_screen = 0;
};

TEST_F(CharCreateRoadTest, TheCreationAnswerPlaysTheNewCharacter) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_NO_FATAL_FAILURE(WalkToName(u"Ann Lee"));
    Click(CHAR_CREATE_CHILD_CREATE);
    Create sent;
    ASSERT_TRUE(ExpectCreate(&sent));
    EXPECT_EQ(sent.name, u"Ann Lee");
    EXPECT_NE(sent.appearance, 0u);
    EXPECT_EQ(sent.zero, 0u);
    EXPECT_EQ(sent.kind, 0u);

    // The server made the character: {four words, name, word, summary}.
    const uint32_t key[4] = {0x11, 0x22, 0x33, 0x44};
    const uint8_t summary[5] = {9, 8, 7, 6, 5};
    m_script->Game().SendFields(0, {MISSION_SC_CHAR_CREATE_INFO, (MsgWord)key, (MsgWord)u"Ann Lee", 3, 5,
                                    (MsgWord)summary});
    MsgStandInRecord play;
    ASSERT_TRUE(m_script->Auth().Expect(0, GC_AUTH_CS_CHARACTER_SELECT, &play));
    EXPECT_EQ(RecordName(play, 8), u"Ann Lee");
    ASSERT_TRUE(m_script->App().PumpUntil([&] { return Child(CHAR_CREATE_CHILD_NET_WAIT) != 0; }));
    EXPECT_TRUE(s_notified.empty()) << "nothing before the play answer";

    m_script->Auth().SendFields(0, {GC_AUTH_SC_RESULT, RecordU32(play, 4), 0});
    // The test's application context collects the net events: handed to the frames as the
    // frame system hands a posted event on.
    GcTestEvent event;
    ASSERT_TRUE(m_script->App().WaitEvent(GC_EVENT_CHARACTER_SELECT, &event));
    EXPECT_EQ(event.U32(0), 0u);
    Run([&] {
        FramePostedMsg posted = {GC_EVENT_CHARACTER_SELECT, 0, (uint32_t)event.bytes.size(), event.bytes.data()};
        IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&posted, 0);
    });
    ASSERT_EQ(s_notified.size(), 1u);
    EXPECT_EQ(s_notified[0].code, CHAR_CREATE_NOTIFY_CREATED);
    const CrCreated& created = s_notified[0].created;
    EXPECT_EQ(memcmp(created.words, key, sizeof(key)), 0);
    EXPECT_EQ(std::u16string(created.name), u"Ann Lee");
    EXPECT_EQ(created.value, 3u);
    ASSERT_EQ(created.summaryBytes, 5u);
    EXPECT_EQ(memcmp(created.summary, summary, 5), 0);
    EXPECT_FALSE(Child(CHAR_CREATE_CHILD_NET_WAIT)) << "the wait dialog went with the answer";
}

TEST_F(CharCreateRoadTest, ARefusalOffersToSendTheSameRequestAgain) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_NO_FATAL_FAILURE(WalkToName(u"Bo Dee"));
    Click(CHAR_CREATE_CHILD_CREATE);
    Create first;
    ASSERT_TRUE(ExpectCreate(&first));
    m_script->Game().SendFields(0, {MISSION_SC_CHAR_CREATE_RESULT, 104});
    ASSERT_TRUE(m_script->App().PumpUntil([&] { return Child(CHAR_CREATE_CHILD_CREATE_ERROR) != 0; }));
    bool enabled = false;
    Run([&] { enabled = FrameIsEnabled(FrameGetChild(m_screen, CHAR_CREATE_CHILD_PREV)); });
    EXPECT_TRUE(enabled) << "the screen takes input again";
    Run([&] { FrameNotify(FrameGetChild(m_screen, CHAR_CREATE_CHILD_CREATE_ERROR), 8, 0, 0); });
    Create again;
    ASSERT_TRUE(ExpectCreate(&again));
    EXPECT_EQ(again.name, first.name);
    EXPECT_EQ(again.appearance, first.appearance);
    EXPECT_EQ(again.kind, first.kind);
    EXPECT_TRUE(s_notified.empty());
}

TEST_F(CharCreateRoadTest, AnItemWaitsOffThePreviewUntilItsFileArrives) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    // The controlled inventory with its equipped bag; item 20 on the torso (equipment slot
    // 2), its model file not in the archive.
    m_script->Send({ITEM_SC_INVENTORY_CREATE, 1, 0});
    m_script->Send({ITEM_SC_BAG_CREATE, 1, 2, 0, 11, 9, 0});
    m_script->Send({ITEM_SC_GENERAL, 20, MODEL_FILE, 2, 0, 0, 0, 0, 0, 0});
    m_script->Send({ITEM_SC_ITEM_PUT, 1, 20, 11, 2});
    ASSERT_TRUE(m_script->App().PumpUntil([&] {
        bool known = false;
        Run([&] { known = ItemCliValidate(20); });
        return known;
    }));
    for (int i = 0; i < 4; ++i)
        Click(CHAR_CREATE_CHILD_NEXT);  // the body step
    uint32_t doll = Child(CHAR_CREATE_CHILD_DOLL);
    ASSERT_TRUE(doll);
    auto waiting = [&] {
        uint32_t mask = 0;
        Run([&] { mask = FrameSendMessage(doll, CR_DOLL_MSG_GET_WAITING, 0, 0); });
        return mask;
    };
    auto stripSlots = [&] {
        uint32_t slots[9] = {};
        uint32_t n = 0;
        Run([&] { n = FrameSendMessage(FrameGetChild(doll, CR_DOLL_CHILD_DOWNLOAD), CR_DOWNLOAD_MSG_GET_SLOTS,
                                       (uintptr_t)slots, 0); });
        return std::vector<uint32_t>(slots, slots + n);
    };
    auto prepare = [&] {
        Run([&] {
            float seconds = 0.02f;
            IFrameSendMessage(IFrameGet(doll), FRAME_MSG_PREPARE, (uintptr_t)&seconds, 0);
        });
    };
    prepare();
    EXPECT_EQ(waiting(), 1u << 2);
    EXPECT_EQ(stripSlots(), (std::vector<uint32_t>{2}));

    // The file arrives: the next frames see it read, the item goes on and the icon goes.
    Run([] {
        HFile file = FileOpenId(MODEL_FILE, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        const char bytes[] = "model";
        FileWrite(file, bytes, sizeof bytes);
        HandleClose(file);
    });
    ASSERT_TRUE(FileArchiveWaitCommitted(m_data.Get()));
    for (int i = 0; i < 500 && waiting(); ++i) {
        prepare();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(waiting(), 0u);
    EXPECT_TRUE(stripSlots().empty());
}

// The colour slots show the creation's items until the game connection ends, which takes the
// items with it.
TEST_F(CharCreateRoadTest, TheGameConnectionsEndClearsTheColourSlotsItems) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    m_script->Send({ITEM_SC_INVENTORY_CREATE, 1, 0});
    m_script->Send({ITEM_SC_BAG_CREATE, 1, 2, 0, 11, 9, 0});
    m_script->Send({ITEM_SC_GENERAL, 20, MODEL_FILE, 2, 0, 0, 0, 0, 0, 0});
    m_script->Send({ITEM_SC_ITEM_PUT, 1, 20, 11, 2});
    ASSERT_TRUE(m_script->App().PumpUntil([&] {
        bool known = false;
        Run([&] { known = ItemCliValidate(20); });
        return known;
    }));
    for (int i = 0; i < 4; ++i)
        Click(CHAR_CREATE_CHILD_NEXT);
    uint32_t colors = Child(CHAR_CREATE_CHILD_ITEM_COLOR);
    ASSERT_TRUE(colors);
    auto shown = [&] {
        std::vector<uint32_t> items;
        Run([&] {
            for (uint32_t s = 0; s < CR_ITEM_COLOR_SLOTS; ++s) {
                uint32_t icon = FrameGetChild(FrameGetChild(colors, CR_ITEM_COLOR_CHILD_SLOT0 + s), CR_COLOR_SLOT_CHILD_ICON);
                items.push_back(icon ? FrameSendMessage(icon, GM_CTL_ITEM_IMAGE_MSG_GET_ITEM, 0, 0) : 0);
            }
        });
        return items;
    };
    std::vector<uint32_t> before = shown();
    ASSERT_NE(std::count(before.begin(), before.end(), 20u), 0) << "the torso piece is shown";
    Run([] {
        const uint32_t reason[1] = {0};
        FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, (uintptr_t)reason, 0);
    });
    EXPECT_EQ(shown(), std::vector<uint32_t>(CR_ITEM_COLOR_SLOTS, 0u));
}

}  // namespace
