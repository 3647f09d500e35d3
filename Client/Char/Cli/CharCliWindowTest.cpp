// Window commands open the window their number names with its payload; unknown commands and
// the stored small values broadcast nothing.

#include "Client/Char/Cli/CharCliWindow.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliTestWorld.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Pref/PrServer.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnBloat.h"
#include "Net/FileCli/FcArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>

namespace {

const uint32_t kIds[] = {UI_MSG_STORAGE_OPEN, UI_MSG_AUTO_TOURN_OPEN, UI_MSG_FEAT_BOARD_OPEN, UI_MSG_STYLIST_OPEN,
                         UI_MSG_MERCENARY_ROSTER_OPEN, UI_MSG_PROMOTION_OPEN, UI_MSG_PARTY_FLAGS,
                         UI_MSG_HENCHMAN_LIST, UI_MSG_SKILL_PLACE_OPEN, UI_MSG_ACCOUNT_NOTICE};

class CharCliWindowTest : public CharCliTestWorld {
protected:
    CharCliWindowTest() : CharCliTestWorld({}) {}
    void SetUp() override {
        CharCliTestWorld::SetUp();
        for (uint32_t id : kIds)
            FrameRegisterMessage(id, OnWindow, this);
    }
    void TearDown() override {
        for (uint32_t id : kIds)
            FrameUnregisterMessage(id, OnWindow, this);
        CharCliTestWorld::TearDown();
    }
    static void OnWindow(void* self, uint32_t id, uintptr_t param, uintptr_t) {
        const uint32_t* words = (const uint32_t*)param;
        unsigned count = 0;
        switch (id) {
        case UI_MSG_STORAGE_OPEN:
        case UI_MSG_SKILL_PLACE_OPEN:
        case UI_MSG_ACCOUNT_NOTICE: count = 3; break;
        case UI_MSG_FEAT_BOARD_OPEN: count = 2; break;
        case UI_MSG_AUTO_TOURN_OPEN:
        case UI_MSG_HENCHMAN_LIST:
        case UI_MSG_PARTY_FLAGS: count = 1; break;
        default: break;
        }
        ((CharCliWindowTest*)self)->m_seen.push_back({id, std::vector<uint32_t>(words, words + count)});
    }
};

TEST_F(CharCliWindowTest, CommandsOpenTheirWindows) {
    const struct {
        uint32_t command, flags;
        std::vector<CharCliUiSeen> seen;
    } cases[] = {
        {0, 3, {{UI_MSG_STORAGE_OPEN, {77, 1, 2}}}},
        {0, 4, {{UI_MSG_STORAGE_OPEN, {77, 0, 0}}}},
        {1, 9, {{UI_MSG_AUTO_TOURN_OPEN, {77}}}},
        {2, 9, {{UI_MSG_FEAT_BOARD_OPEN, {77, 9}}}},
        {3, 0, {{UI_MSG_STYLIST_OPEN, {}}}},
        {4, 0, {{UI_MSG_MERCENARY_ROSTER_OPEN, {}}}},
        {5, 0, {{UI_MSG_PROMOTION_OPEN, {}}}},
        {6, 3, {}},
        {255, 3, {}},
    };
    for (const auto& c : cases) {
        CharCliOnWindowCommand(77, c.command, c.flags);
        EXPECT_EQ(Take(), c.seen) << c.command;
    }
}

TEST_F(CharCliWindowTest, SmallValuesAreKept) {
    CharCliOnPartyFlags(0x15);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_PARTY_FLAGS, {0x15}}}));
    EXPECT_EQ(CharCliGetPartyFlags(), 0x15u);
    CharCliOnStateValue(4);
    CharCliOnStateValue2(5);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(CharCliGetStateValue(), 4u);
    EXPECT_EQ(CharCliGetStateValue2(), 5u);
}

TEST_F(CharCliWindowTest, FilesAreAskedForOnceEach) {
    for (uint32_t id : {30u, 10u, 30u, 20u, 10u})
        CharCliOnFileRequest(id);
    EXPECT_EQ(CharCliGetRequestedFiles(), (std::vector<uint32_t>{10, 20, 30}));
    // The server picks the ids: past the cap the list stays as it is.
    TestLogLines log;
    for (uint32_t id = 100; id < 100 + CHAR_REQUESTED_FILES_MAX; ++id)
        CharCliOnFileRequest(id);
    EXPECT_EQ(CharCliGetRequestedFiles().size(), CHAR_REQUESTED_FILES_MAX);
    EXPECT_EQ(log.ReadErrors().size(), 3u);
    CharCliOnFileRequest(20);
    EXPECT_TRUE(log.ReadErrors().empty()) << "an id already asked for is no new request";
}

TEST_F(CharCliWindowTest, HenchmenAreListedOnceAndAnnouncedWhenNew) {
    CharCliOnHenchman(9);
    CharCliOnHenchman(4);
    CharCliOnHenchman(9);
    EXPECT_EQ(ICharCliGetContext()->henchmanList, (std::vector<uint32_t>{4, 9}));
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_HENCHMAN_LIST, {9}}, {UI_MSG_HENCHMAN_LIST, {4}}}));
    TestLogLines log;
    CharCliOnHenchman(0);
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    EXPECT_TRUE(Take().empty());
}

TEST_F(CharCliWindowTest, SkillPlacementSaysWhetherTheBitIsUnlocked) {
    const uint32_t words[2] = {0, 0x2};
    CharCliSkillBitsSet(2, words);
    CharCliOnSkillPlaceOpen(7, 33);
    CharCliOnSkillPlaceOpen(7, 32);
    CharCliOnSkillPlaceOpen(7, 900);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_SKILL_PLACE_OPEN, {33, 7, 1}},
                                                   {UI_MSG_SKILL_PLACE_OPEN, {32, 7, 0}},
                                                   {UI_MSG_SKILL_PLACE_OPEN, {900, 7, 0}}}));
    uint32_t count = 0;
    const uint32_t* bits = CharCliGetSkillUnlockBits(&count);
    EXPECT_EQ(std::vector<uint32_t>(bits, bits + count), (std::vector<uint32_t>{0, 2}));
}

TEST_F(CharCliWindowTest, ServerPreferencesAndTheAccountNotice) {
    const uint8_t bytes[3] = {1, 2, 3};
    CharCliOnServerPrefs(3, bytes);
    uint32_t count = 0;
    const uint8_t* kept = PrefGetServerData(&count);
    EXPECT_EQ(std::vector<uint8_t>(kept, kept + count), (std::vector<uint8_t>{1, 2, 3}));
    TestLogLines log;
    std::vector<uint8_t> many(CHAR_PREFS_BYTES + 1, 9);
    CharCliOnServerPrefs((uint32_t)many.size(), many.data());
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    PrefGetServerData(&count);
    EXPECT_EQ(count, 3u) << "too many bytes leave the copy as it was";
    CharCliOnServerPrefs(0, nullptr);
    PrefGetServerData(&count);
    EXPECT_EQ(count, 0u);

    CharCliOnAccountNotice();
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_ACCOUNT_NOTICE, {0, 0, 1}}}));
    EXPECT_EQ(CharCliGetAccountData(), nullptr);
    CharCliOnAccountNameBegin(u"acct", 1, 2, 3, 4, 5, 6);
    ASSERT_NE(CharCliGetAccountData(), nullptr);
    EXPECT_EQ(CharCliGetAccountData()->values[5], 6u);
}

TEST_F(CharCliWindowTest, ControlledCharacterQueries) {
    EXPECT_EQ(CharCliGetControlledBundle(), 0u) << "no controlled character";
    EXPECT_FALSE(CharCliControlledIsImmobile());
    IMissionCliGetContext()->playerId = 3;
    const CharCliDisplay display = {};
    CharCliOnPlayerJoin(3, 40, display, u"Own");
    CreateAgent(40, CHAR_CLASS_PLAYER_BASE + 3, 100, 100);
    CharCliAgent* record = CharCliGetControlledRecord();
    ASSERT_NE(record, nullptr);
    record->m_items[0] = 0x77;
    EXPECT_EQ(CharCliGetControlledBundle(), 0u) << "an item that is no bundle";
    record->m_weaponType = CHAR_WEAPON_BUNDLE;
    EXPECT_EQ(CharCliGetControlledBundle(), 0x77u);
    record->m_flags |= CHAR_AGENT_FLAG_IMMOBILE;
    EXPECT_TRUE(CharCliControlledIsImmobile());
    ICharCliGetContext()->lastAction64Agent = 12;
    EXPECT_EQ(CharCliGetMarkedAgent(), 12u);
    IMissionCliGetContext()->playerId = 0;
}

// The download module on, over an archive of its own: each request it takes is one task.
class CharCliFileRequestTest : public CharCliTestWorld {
protected:
    CharCliFileRequestTest() : CharCliTestWorld({}) {}
    void SetUp() override {
        IoInit();
        m_folder = TestMakeTempFolder("CharCliFileRequestTest");
        std::string name = m_folder.string();
        std::u16string folder(name.begin(), name.end());
        IDnArchiveSetFolder(folder.c_str());
        ASSERT_TRUE(DnArchiveOpen(true));
        m_open = true;
        DnBloatInstall();
        DownloadSetMode(true);
        CharCliTestWorld::SetUp();
    }
    void TearDown() override {
        CharCliTestWorld::TearDown();
        if (m_open)
            DownloadShutdown();
        FcArchiveSetBloatProcs(nullptr);
        IDnArchiveSetFolder(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path m_folder;
    bool m_open = false;
};

TEST_F(CharCliFileRequestTest, AFileAskedForTwiceIsDownloadedOnce) {
    const uint32_t probe = 0x5000;
    const uint32_t first = DownloadRequest(1, &probe, CHAR_FILE_REQUEST_FLAGS);
    ASSERT_NE(first, 0u);
    ASSERT_NE(first, UINT32_MAX);
    CharCliOnFileRequest(0x6001);
    CharCliOnFileRequest(0x6001);
    EXPECT_EQ(DownloadRequest(1, &probe, CHAR_FILE_REQUEST_FLAGS), first + 2) << "one task between the probes";
}

}  // namespace
