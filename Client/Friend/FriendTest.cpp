// The friend client against the authentication stand-in: requests go out as friend
// transactions, the server's answers come back as the network client's events; and the
// table's own rules on records fed to it directly.

#include "Client/Friend/FriendApi.h"

#include "Client/Char/CharTestModule.h"
#include "Client/Comm/CommCli.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Net/Cli/GcAgent.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string.h>
#include <string>
#include <vector>

namespace {

const uint8_t GUID_A[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t GUID_ZERO[16] = {};

struct Heard {
    uint32_t msgId;
    uint32_t word;  // the removed id, or the changed record's old category
};
std::vector<Heard> s_heard;

void OnFriendMsg(void*, uint32_t msgId, uintptr_t param, uintptr_t) {
    uint32_t word = 0;
    if (msgId == UI_MSG_FRIEND_REMOVED)
        word = *(const uint32_t*)param;
    else if (msgId == UI_MSG_FRIEND_CATEGORY_CHANGED)
        word = ((const FriendUiChange*)param)->oldCategory;
    s_heard.push_back({msgId, word});
}

const uint32_t s_friendMsgs[] = {UI_MSG_FRIEND_ADDED, UI_MSG_FRIEND_NOTICE, UI_MSG_FRIEND_REMOVED,
                                 UI_MSG_FRIEND_UPDATE, UI_MSG_FRIEND_CATEGORY_CHANGED};

// The network client's record of event 38: {result, category, GUID, character name, friend name}.
std::vector<uint8_t> Entry(uint32_t result, uint32_t category, const uint8_t* guid, const std::u16string& character,
                           const std::u16string& friendName) {
    std::vector<uint8_t> p(104, 0);
    memcpy(p.data(), &result, 4);
    memcpy(p.data() + 4, &category, 4);
    memcpy(p.data() + 8, guid, 16);
    memcpy(p.data() + 24, character.data(), 2 * std::min<size_t>(character.size(), 19));
    memcpy(p.data() + 64, friendName.data(), 2 * std::min<size_t>(friendName.size(), 19));
    return p;
}

// Event 44: {status, GUID, friend name, character name}.
std::vector<uint8_t> Status(uint32_t status, const std::u16string& friendName, const std::u16string& character) {
    std::vector<uint8_t> p(100, 0);
    memcpy(p.data(), &status, 4);
    memcpy(p.data() + 4, GUID_A, 16);
    memcpy(p.data() + 20, friendName.data(), 2 * friendName.size());
    memcpy(p.data() + 60, character.data(), 2 * character.size());
    return p;
}

std::u16string RecordText(const MsgStandInRecord& r, unsigned offset) {
    return GcTestRecordString(r.bytes.data() + offset, GC_NAME_CHARS);
}

class FriendTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool s_registered = (CommCliRegisterMessages(), CharTestRegisterModule(), GcAgentRegister(), true);
        (void)s_registered;
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CommCliGetSendTable(&sendCount);
        const MsgRecvDef* recv = CommCliGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        Run([] { FriendStartup(); });
        for (uint32_t id : s_friendMsgs)
            FrameRegisterMessage(id, OnFriendMsg, nullptr);
        s_heard.clear();
    }
    void TearDown() override {
        for (uint32_t id : s_friendMsgs)
            FrameUnregisterMessage(id, OnFriendMsg, nullptr);
        Run([] { FriendShutdown(); });
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    void Event(uint32_t id, const std::vector<uint8_t>& p) {
        Run([&] { EXPECT_TRUE(FriendOnEvent(id, p.data(), (unsigned)p.size())); });
    }

    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(FriendTest, ALocalEntryMovedToTheServerComesBackThroughItsAnswer) {
    uint32_t localId = 0;
    Run([&] {
        const FriendRec* local = FriendAdd(u"Hero Pal", u"Pal", FRIEND_CATEGORY_LOCAL_ALT);
        ASSERT_TRUE(local);
        localId = local->friendId;
        // Category 3 for a present name: the same record, nothing sent.
        EXPECT_EQ(FriendAdd(u"Other", u"Pal", FRIEND_CATEGORY_LOCAL), local);
        EXPECT_EQ(FriendGetCategoryCount(FRIEND_CATEGORY_LOCAL_ALT), 1u);
        FriendSetCategory(localId, FRIEND_CATEGORY_FRIEND);
        EXPECT_EQ(FriendFindByName(u"Pal"), nullptr) << "the local record goes at once";
    });
    MsgStandInRecord request;
    ASSERT_TRUE(m_script->Auth().Expect(0, GC_AUTH_CS_FRIEND_UPDATE_BY_NAME, &request));
    EXPECT_EQ(GcTestRecordU32(request, 8), FRIEND_CATEGORY_FRIEND);
    EXPECT_EQ(RecordText(request, 12), u"Hero Pal");
    EXPECT_EQ(RecordText(request, 52), u"Pal");
    m_script->Auth().SendFields(0, {GC_AUTH_SC_RESULT, GcTestRecordU32(request, 4), 0});
    ASSERT_TRUE(m_script->App().PumpUntil([] { return FriendFindByName(u"Pal") != nullptr; }));
    Run([&] {
        const FriendRec* back = FriendFindByName(u"Pal");
        EXPECT_EQ(back->category, FRIEND_CATEGORY_FRIEND);
        EXPECT_EQ(back->status, FRIEND_STATUS_UNKNOWN);
        EXPECT_EQ(std::u16string(back->characterName), u"Hero Pal");
        EXPECT_EQ(back->friendId, localId) << "the freed id is the next one taken";
    });
    ASSERT_GE(s_heard.size(), 3u);
    EXPECT_EQ(s_heard[0].msgId, UI_MSG_FRIEND_ADDED);
    EXPECT_EQ(s_heard[1].msgId, UI_MSG_FRIEND_REMOVED);
    EXPECT_EQ(s_heard[1].word, localId);
    EXPECT_EQ(s_heard.back().msgId, UI_MSG_FRIEND_ADDED);
}

TEST_F(FriendTest, ALongNameIsKeptAndSentAsItsFirstNineteen) {
    const std::u16string longName = u"ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
    const std::u16string cut = longName.substr(0, 19);
    Run([&] {
        const FriendRec* local = FriendAdd(longName.c_str(), longName.c_str(), FRIEND_CATEGORY_LOCAL);
        ASSERT_TRUE(local);
        EXPECT_EQ(std::u16string(local->friendName), cut);
        EXPECT_EQ(std::u16string(local->characterName), cut);
        FriendAdd(longName.c_str(), longName.c_str(), FRIEND_CATEGORY_IGNORE);
    });
    MsgStandInRecord request;
    ASSERT_TRUE(m_script->Auth().Expect(0, GC_AUTH_CS_FRIEND_UPDATE_BY_NAME, &request));
    EXPECT_EQ(GcTestRecordU32(request, 8), FRIEND_CATEGORY_IGNORE);
    EXPECT_EQ(RecordText(request, 12), cut);
    EXPECT_EQ(RecordText(request, 52), cut);
}

TEST_F(FriendTest, ServerRecordsFollowTheEvents) {
    TestLogLines log;
    // Unknown names: category 0 and a category the table has no use for add nothing.
    Event(GC_EVENT_FRIEND_UPDATE, Entry(0, FRIEND_CATEGORY_REMOVE, GUID_A, u"Nobody", u"Nobody"));
    Event(GC_EVENT_FRIEND_UPDATE, Entry(0, 9, GUID_A, u"Nobody", u"Nobody"));
    Run([] { EXPECT_EQ(FriendFindByName(u"Nobody"), nullptr); });
    EXPECT_TRUE(s_heard.empty());
    // Category 2 for a new name: an ignored record, found by its GUID too.
    Event(GC_EVENT_FRIEND_UPDATE, Entry(0, FRIEND_CATEGORY_IGNORE, GUID_A, u"Foe", u"FoeAccount"));
    Run([] {
        EXPECT_TRUE(FriendIsIgnored(u"Foe"));
        EXPECT_FALSE(FriendIsIgnored(u"FoeAccount"));
        ASSERT_TRUE(FriendFindByGuid(GUID_A));
        EXPECT_EQ(FriendFindByGuid(GUID_A), FriendFindByName(u"FoeAccount"));
    });
    // Status 7 is unknown; 2 is kept; the character name follows the report.
    Event(GC_EVENT_FRIEND_STATUS, Status(7, u"FoeAccount", u"Foe Two"));
    Run([] {
        EXPECT_EQ(FriendFindByName(u"FoeAccount")->status, FRIEND_STATUS_UNKNOWN);
        EXPECT_TRUE(FriendIsIgnored(u"Foe Two"));
        EXPECT_FALSE(FriendIsIgnored(u"Foe"));
    });
    Event(GC_EVENT_FRIEND_STATUS, Status(2, u"FoeAccount", u""));
    Run([] {
        EXPECT_EQ(FriendFindByName(u"FoeAccount")->status, 2u);
        EXPECT_TRUE(FriendIsIgnored(u"Foe Two")) << "an empty character name changes nothing";
    });
    // Moved to 1, then removed.
    Event(GC_EVENT_FRIEND_UPDATE, Entry(0, FRIEND_CATEGORY_FRIEND, GUID_ZERO, u"Foe Two", u"FoeAccount"));
    Run([] {
        EXPECT_EQ(FriendGetCategoryCount(FRIEND_CATEGORY_FRIEND), 1u);
        EXPECT_EQ(FriendGetCategoryCount(FRIEND_CATEGORY_IGNORE), 0u);
        EXPECT_TRUE(FriendFindByGuid(GUID_A)) << "a zero GUID keeps the known one";
    });
    Event(GC_EVENT_FRIEND_UPDATE, Entry(0, FRIEND_CATEGORY_REMOVE, GUID_ZERO, u"Foe Two", u"FoeAccount"));
    Run([] {
        EXPECT_EQ(FriendFindByName(u"FoeAccount"), nullptr);
        EXPECT_EQ(FriendFindByGuid(GUID_A), nullptr);
    });
    std::vector<uint32_t> ids;
    for (const Heard& h : s_heard)
        ids.push_back(h.msgId);
    EXPECT_EQ(ids, (std::vector<uint32_t>{UI_MSG_FRIEND_ADDED, UI_MSG_FRIEND_CATEGORY_CHANGED,
                                          UI_MSG_FRIEND_CATEGORY_CHANGED, UI_MSG_FRIEND_CATEGORY_CHANGED,
                                          UI_MSG_FRIEND_REMOVED}));
    // A refusal is a chat line and a notice; a short record is logged and dropped.
    s_heard.clear();
    Event(GC_EVENT_FRIEND_UPDATE, Entry(28, FRIEND_CATEGORY_FRIEND, GUID_ZERO, u"X", u"X"));
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].msgId, UI_MSG_FRIEND_NOTICE);
    Run([] { EXPECT_EQ(FriendFindByName(u"X"), nullptr); });
    log.ReadErrors();
    Run([] {
        uint8_t shortRecord[10] = {};
        EXPECT_FALSE(FriendOnEvent(GC_EVENT_FRIEND_STATUS, shortRecord, sizeof(shortRecord)));
    });
    EXPECT_EQ(log.ReadErrors().size(), 1u);
}

TEST_F(FriendTest, RenameAndLocationAnswers) {
    Event(GC_EVENT_FRIEND_UPDATE, Entry(0, FRIEND_CATEGORY_FRIEND, GUID_A, u"Hero", u"Old"));
    std::vector<uint8_t> location(56, 0);
    memcpy(location.data(), u"Old", 6);
    uint32_t map = 248;
    memcpy(location.data() + 40, &map, 4);
    Event(GC_EVENT_FRIEND_INFO, location);
    std::vector<uint8_t> rename(60, 0);
    memcpy(rename.data() + 4, GUID_A, 16);
    memcpy(rename.data() + 20, u"New", 6);
    Event(GC_EVENT_FRIEND_QUERY, rename);
    Run([] {
        const FriendRec* renamed = FriendFindByName(u"New");
        ASSERT_TRUE(renamed);
        EXPECT_EQ(renamed->mapId, 248u);
        EXPECT_EQ(FriendFindByName(u"Old"), nullptr);
        // Moving to the ignore list forgets where the friend is, before the server answers.
        FriendSetCategory(renamed->friendId, FRIEND_CATEGORY_IGNORE);
        EXPECT_EQ(renamed->mapId, 0u);
    });
    MsgStandInRecord request;
    ASSERT_TRUE(m_script->Auth().Expect(0, GC_AUTH_CS_FRIEND_UPDATE, &request));
    EXPECT_EQ(GcTestRecordU32(request, 8), FRIEND_CATEGORY_IGNORE);
    EXPECT_EQ(memcmp(request.bytes.data() + 12, GUID_A, 16), 0);
    ASSERT_FALSE(s_heard.empty());
    EXPECT_EQ(s_heard.back().msgId, UI_MSG_FRIEND_UPDATE);
}

TEST_F(FriendTest, FreedIdsAreReusedLastFirst) {
    Run([] {
        std::vector<uint32_t> ids;
        for (unsigned i = 0; i < 20; ++i) {
            std::u16string name = u"P" + std::u16string(1, (char16_t)(u'a' + i));
            ids.push_back(FriendAdd(name.c_str(), name.c_str(), FRIEND_CATEGORY_LOCAL)->friendId);
        }
        // Earlier tests' ids stay in the table's slots, freed; id 0 is never given.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
        unsigned freeBefore = FriendTableFreeCount();
        for (uint32_t id : ids)
            FriendRemove(id);
        EXPECT_EQ(FriendTableFreeCount(), freeBefore + 20);
        EXPECT_EQ(FriendAdd(u"Next", u"Next", FRIEND_CATEGORY_LOCAL)->friendId, ids.back());
        EXPECT_EQ(FriendAdd(u"After", u"After", FRIEND_CATEGORY_LOCAL)->friendId, ids[ids.size() - 2]);
        uint32_t cursor = 0, seen = 0;
        while (FriendGetNext(&cursor))
            ++seen;
        EXPECT_EQ(seen, 2u);
    });
}

TEST_F(FriendTest, TheTableStopsAtItsBound) {
    TestLogLines log;
    Run([] {
        for (unsigned i = 0; i < FRIEND_MAX; ++i) {
            std::u16string name = u"F" + std::u16string(1, (char16_t)(0x100 + i));
            ASSERT_TRUE(FriendAdd(name.c_str(), name.c_str(), FRIEND_CATEGORY_LOCAL));
        }
        EXPECT_EQ(FriendAdd(u"One more", u"One more", FRIEND_CATEGORY_LOCAL), nullptr);
        EXPECT_EQ(FriendGetCategoryCount(FRIEND_CATEGORY_LOCAL), FRIEND_MAX);
    });
    EXPECT_EQ(log.ReadErrors().size(), 1u);
}

}  // namespace
