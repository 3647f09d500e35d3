// The account client against a scripted game server on loopback: features, promotion notices
// and their countdown thresholds, the three unlock sets and the PvP unlock lists as messages
// 15-29 build them, read back through the accessors and the UI broadcasts, and the messages
// it drops.

#include "Client/Account/Cli/AcctCliApi.h"
#include "Client/Account/Cli/AcctCliContext.h"
#include "Client/Account/Cli/AcctCliTestRegister.h"
#include "Client/Account/Cli/AcctCliUnlock.h"

#include "Client/Const/Tool/ConstItemPvp.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliPvp.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

const bool s_registered = AccountCliTestRegister();

struct Heard {
    uint32_t id;
    std::vector<uint32_t> words;
    std::u16string text;
};
std::vector<Heard> s_heard;

unsigned PayloadWords(uint32_t msgId) {
    switch (msgId) {
        case UI_MSG_ACCOUNT_UNLOCKS_UPDATE:
        case UI_MSG_ACCOUNT_NOTICE:
            return 3;
        case UI_MSG_ACCOUNT_UNLOCK_ADDED:
        case UI_MSG_ACCOUNT_NOTICE_PROGRESS:
            return 4;
        case UI_MSG_SKILL_UNLOCK_ADDED:
            return 2;
        case UI_MSG_ACCOUNT_UNLOCK_REMOVED:
        case UI_MSG_ACCOUNT_UNLOCK_DELETED:
        case UI_MSG_SKILL_UNLOCK_REMOVED:
        case UI_MSG_ACCOUNT_NOTICE_REMOVED:
            return 1;
        default:
            return 0;
    }
}

void OnUi(void*, uint32_t msgId, uintptr_t param1, uintptr_t) {
    Heard heard{msgId, {}, {}};
    const uint32_t* words = (const uint32_t*)param1;
    for (unsigned i = 0; i < PayloadWords(msgId); ++i)
        heard.words.push_back(words[i]);
    if (msgId == UI_MSG_ACCOUNT_INFO)
        heard.text = (const char16_t*)param1;
    if (msgId == UI_MSG_PVP_UNLOCK_ADDED) {
        const AccountCliUiPvpUnlock* unlock = (const AccountCliUiPvpUnlock*)param1;
        heard.words = {unlock->unlockIndex, unlock->firstWord};
        heard.text = unlock->description ? unlock->description : u"";
    }
    s_heard.push_back(heard);
}

const uint32_t UI_IDS[] = {
    UI_MSG_ACCOUNT_UNLOCKS_UPDATE, UI_MSG_ACCOUNT_UNLOCK_REMOVED, UI_MSG_ACCOUNT_UNLOCK_DELETED,
    UI_MSG_SKILL_UNLOCK_REMOVED,   UI_MSG_ACCOUNT_UNLOCK_ADDED,   UI_MSG_ACCOUNT_UNLOCK_LIST,
    UI_MSG_PVP_UNLOCK_ADDED,       UI_MSG_SKILL_UNLOCK_ADDED,     UI_MSG_SKILL_UNLOCK_LIST,
    UI_MSG_ACCOUNT_INFO,           UI_MSG_PVP_UNLOCKS_READY,      UI_MSG_ACCOUNT_NOTICE_REMOVED,
    UI_MSG_ACCOUNT_NOTICE_PROGRESS, UI_MSG_ACCOUNT_NOTICE,
};

using Ids = std::vector<uint32_t>;

class AccountCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned recvCount;
        const MsgRecvDef* recv = AccountCliGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(nullptr, 0, recv, recvCount);
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        ASSERT_TRUE(m_script->Connect());
        // The application context outlives each test: start from an empty account.
        Run([] {
            AccountCliContext* context = IAccountCliGetContext();
            AccountCliReset();
            IAcctCliPvpClear(&context->pvp);
            context->accountUnlocks.Clear();
            context->skillUnlocks.Clear();
            context->pvpFlags = 0;
        });
        s_heard.clear();
        m_log.Read();
    }
    void TearDown() override {
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    template <class T>
    T Get(const std::function<T()>& fn) {
        T value{};
        Run([&] { value = fn(); });
        return value;
    }
    void Serve(std::initializer_list<MsgWord> words) {
        m_script->Send(words);
        ASSERT_TRUE(m_script->NothingSent());
    }
    std::vector<Heard> Told() {
        std::vector<Heard> heard;
        heard.swap(s_heard);
        return heard;
    }
    Ids ToldIds() {
        Ids ids;
        for (const Heard& heard : Told())
            ids.push_back(heard.id);
        return ids;
    }
    std::vector<std::string> Errors() { return m_log.ReadErrors(); }
    bool PvpBit(uint32_t unlock) {
        return Get<bool>([&] {
            const TBitArray* bits;
            AccountCliGetPvpUnlockBits(&bits);
            return bits->TestBit(unlock);
        });
    }
    std::vector<uint32_t> PvpValues(uint32_t unlock) {
        std::vector<uint32_t> values;
        Run([&] {
            AccountPvpList* list = &IAccountCliGetContext()->pvp;
            if (const AccountPvpEntry* entry = IAcctCliPvpFind(list, unlock, nullptr))
                values.assign(list->values.Ptr() + entry->firstValue,
                              list->values.Ptr() + entry->firstValue + entry->valueCount);
        });
        return values;
    }
    unsigned PoolCount() { return Get<unsigned>([] { return IAccountCliGetContext()->pvp.values.Count(); }); }
    std::u16string Description(uint32_t unlock, uint32_t flags) {
        return Get<std::u16string>([&] {
            const char16_t *name, *description;
            AccountCliUnlockGetDescription(unlock, flags, &name, &description);
            return std::u16string(description ? description : u"");
        });
    }

    std::unique_ptr<GameMsgScript> m_script;
    TestLogLines m_log;
};

TEST_F(AccountCliTest, FeaturesCountWhatIsLeftAndUnknownOnesHaveNone) {
    Serve({15, 3, 2, 5});
    Serve({15, 4, 5, 2});
    Serve({15, 1, 1, 1});
    std::vector<Heard> heard = Told();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].words, (std::vector<uint32_t>{3, 2, 5}));
    struct Row {
        uint32_t id, count, available;
    } rows[] = {{3, 2, 0}, {4, 5, 3}, {1, 1, 0}, {9, 0, 0}, {131, 0, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(Get<uint32_t>([&] { return AccountCliFeatureGetCount(row.id); }), row.count) << row.id;
        EXPECT_EQ(Get<uint32_t>([&] { return AccountCliFeatureGetAvailable(row.id); }), row.available) << row.id;
    }
    Serve({15, 4, 6, 6});  // an update keeps one entry
    EXPECT_EQ(Get<uint32_t>([] { return AccountCliFeatureGetCount(4); }), 6u);
    EXPECT_EQ(Get<uint32_t>([] { return AccountCliFeatureGetAvailable(4); }), 0u);
    Serve({15, 132, 9, 0});
    EXPECT_TRUE(ToldIds() == Ids({UI_MSG_ACCOUNT_UNLOCKS_UPDATE}));
    EXPECT_EQ(Get<uint32_t>([] { return AccountCliFeatureGetCount(132); }), 0u);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(AccountCliTest, NoticesAnnounceTheirThresholdsOnceAndOnlyEverShorten) {
    EXPECT_EQ(Get<uint32_t>([] { return AccountCliPromotionGetFirst(); }), 10u);
    Serve({20, 2, 50 * 60, 70 * 60});
    std::vector<Heard> heard = Told();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].id, UI_MSG_ACCOUNT_NOTICE_PROGRESS);
    EXPECT_EQ(heard[0].words[0], 2u);
    EXPECT_NEAR(heard[0].words[1], 50 * 60, 2);
    EXPECT_EQ(heard[0].words[2], 70u * 60);
    EXPECT_EQ(Get<uint32_t>([] { return IAccountCliGetContext()->notices[0].shown; }), 0u);
    EXPECT_EQ(Get<uint32_t>([] { return AccountCliPromotionGetFirst(); }), 2u);

    Serve({21, 2, 29 * 60});
    heard = Told();
    ASSERT_EQ(heard.size(), 2u) << "the 45- and the 30-minute marks";
    for (const Heard& notice : heard) {
        EXPECT_EQ(notice.id, UI_MSG_ACCOUNT_NOTICE);
        EXPECT_EQ(notice.words[0], 2u);
        EXPECT_NEAR(notice.words[1], 29 * 60, 2);
        EXPECT_EQ(notice.words[2], 0u);
    }
    Serve({21, 2, 29 * 60});
    EXPECT_TRUE(Told().empty());

    // A longer duration leaves the end; a later notice's removal restarts the head's
    // countdown from the duration it kept.
    Serve({21, 2, 40 * 60});
    Serve({20, 5, 10 * 60, 10 * 60});
    EXPECT_TRUE(Told().empty()) << "a later notice is not the head";
    Serve({19, 5});
    heard = Told();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].id, UI_MSG_ACCOUNT_NOTICE_REMOVED);
    EXPECT_EQ(heard[0].words[0], 5u);
    EXPECT_EQ(heard[1].id, UI_MSG_ACCOUNT_NOTICE_PROGRESS);
    EXPECT_EQ(heard[1].words[0], 2u);
    EXPECT_EQ(heard[1].words[1], 29u * 60);

    Serve({19, 7});  // not queued
    Serve({20, 10, 60, 60});
    Serve({21, 10, 60});
    EXPECT_TRUE(Told().empty());
    EXPECT_EQ(Errors().size(), 2u);
    Serve({19, 2});
    EXPECT_TRUE(ToldIds() == Ids({UI_MSG_ACCOUNT_NOTICE_REMOVED}));
    EXPECT_EQ(Get<uint32_t>([] { return AccountCliPromotionGetFirst(); }), 10u);
}

TEST_F(AccountCliTest, AccountAndSkillUnlocksSetClearAndReplace) {
    Serve({23, 40, 2, 100, 200, 0});
    Serve({23, 41, 2, 100, 200, 1});
    Serve({28, 3000, 0});
    Serve({28, 3001, 1});
    Serve({22, (MsgWord)u"Welcome back"});
    std::vector<Heard> heard = Told();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].words, (std::vector<uint32_t>{40, 2, 100, 200}));
    EXPECT_EQ(heard[1].words, (std::vector<uint32_t>{3000, 0}));
    EXPECT_EQ(heard[2].text, u"Welcome back");
    auto accountBit = [&](uint32_t bit) {
        return Get<bool>([&] { return IAccountCliGetContext()->accountUnlocks.TestBit(bit); });
    };
    auto skillBit = [&](uint32_t bit) {
        return Get<bool>([&] {
            const TBitArray* bits;
            AccountCliGetSkillUnlockBits(&bits);
            return bits->TestBit(bit);
        });
    };
    EXPECT_TRUE(accountBit(40) && accountBit(41) && skillBit(3000) && skillBit(3001));
    Serve({16, 40});
    Serve({16, 40});  // not set: still told
    Serve({18, 3001});
    EXPECT_TRUE(ToldIds() ==
                Ids({UI_MSG_ACCOUNT_UNLOCK_REMOVED, UI_MSG_ACCOUNT_UNLOCK_REMOVED, UI_MSG_SKILL_UNLOCK_REMOVED}));
    EXPECT_FALSE(accountBit(40));
    EXPECT_FALSE(skillBit(3001));

    uint32_t account[2] = {0x5, 0x80000000};
    Serve({24, 2, (MsgWord)account});
    std::vector<uint32_t> skills(128, 0);
    skills[127] = 1;
    Serve({29, 128, (MsgWord)skills.data()});
    EXPECT_TRUE(ToldIds() == Ids({UI_MSG_ACCOUNT_UNLOCK_LIST, UI_MSG_SKILL_UNLOCK_LIST}));
    EXPECT_TRUE(accountBit(0) && accountBit(2) && accountBit(63));
    EXPECT_FALSE(accountBit(41));
    EXPECT_TRUE(skillBit(127 * 32));
    EXPECT_FALSE(skillBit(3000));
}

TEST_F(AccountCliTest, PvpUnlockValuesOverwriteInPlaceAppendAndCompact) {
    Serve({25, 5, 1, 3, 1, 2, 3});
    Serve({25, 5, 1, 3, 7, 8, 9});
    EXPECT_EQ(PvpValues(5), (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_EQ(PoolCount(), 3u) << "the same count is overwritten in place";
    Serve({25, 5, 1, 4, 1, 2, 3, 4});
    EXPECT_EQ(PvpValues(5), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(PoolCount(), 7u) << "another count appends";
    Serve({25, 5, 1, 2, 6, 6});
    EXPECT_EQ(PvpValues(5), (std::vector<uint32_t>{6, 6}));
    EXPECT_EQ(PoolCount(), 2u) << "dead values outnumbered the live ones";
    for (uint32_t round = 0; round < 200; ++round) {
        if (round % 2)
            Serve({25, (MsgWord)(round % 4), 1, 1, round});
        else
            Serve({25, (MsgWord)(round % 4), 1, 3, round, round, round});
    }
    unsigned pool = PoolCount();
    EXPECT_LE(pool, 2u * (2 + 4 * 3)) << "the pool stays bounded";
    EXPECT_TRUE(PvpBit(5) && PvpBit(0) && PvpBit(3));
    EXPECT_TRUE(Told().empty()) << "silent";
    Serve({25, 400, 0, 1, 1});
    EXPECT_FALSE(PvpBit(400));
    EXPECT_EQ(Errors().size(), 1u);

    Serve({17, 5});
    Serve({17, 5});
    Serve({17, 6});
    std::vector<Heard> heard = Told();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].id, UI_MSG_ACCOUNT_UNLOCK_DELETED);
    EXPECT_EQ(heard[0].words, (std::vector<uint32_t>{5}));
    EXPECT_FALSE(PvpBit(5));
    EXPECT_TRUE(PvpValues(5).empty());
}

TEST_F(AccountCliTest, StagedPvpUnlocksCommitSortedAndOnlyOnMessage27) {
    Serve({25, 2, 1, 1, 50});
    Serve({26, 9, 1, 90});
    Serve({26, 4, 2, 40, 41});
    Serve({26, 7, 0});
    Serve({26, 4, 1, 44});  // the later entry of one unlock wins
    Serve({26, 391, 1, 1});
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_TRUE(PvpBit(2));
    EXPECT_FALSE(PvpBit(9));
    EXPECT_EQ(Get<uint32_t>([] { return AccountCliPvpUnlocksReady(); }), 0u);
    EXPECT_TRUE(Told().empty());

    Serve({27});
    EXPECT_TRUE(ToldIds() == Ids({UI_MSG_PVP_UNLOCKS_READY}));
    EXPECT_EQ(Get<uint32_t>([] { return AccountCliPvpUnlocksReady(); }), 1u);
    EXPECT_FALSE(PvpBit(2)) << "the commit replaces the list";
    EXPECT_TRUE(PvpBit(9) && PvpBit(4) && PvpBit(7));
    EXPECT_EQ(PvpValues(9), (std::vector<uint32_t>{90}));
    EXPECT_EQ(PvpValues(4), (std::vector<uint32_t>{44}));
    EXPECT_TRUE(PvpValues(7).empty());
    EXPECT_TRUE(Get<bool>([] {
        const AccountPvpList& list = IAccountCliGetContext()->pvp;
        for (unsigned i = 1; i < list.entries.Count(); ++i)
            if (list.entries[i - 1].unlockIndex >= list.entries[i].unlockIndex)
                return false;
        return list.entries.Count() == 3 && IAccountCliGetContext()->staged.entries.Count() == 0;
    }));
    Serve({27});  // an empty commit empties the list
    EXPECT_FALSE(PvpBit(9));
}

TEST_F(AccountCliTest, DescriptionsUseTheUnlocksValuesOrTheTablesDefaults) {
    const ConstItemPvpUnlock* row = ConstItemPvpGetUnlock(12);
    ASSERT_GT(row->modifierCount, 0u);
    std::u16string defaults = Get<std::u16string>([&] {
        const char16_t *name, *description;
        ItemCliGetPvpUnlockDescription(12, 1, row->modifierCount, row->modifiers, &name, &description);
        return std::u16string(description ? description : u"");
    });
    EXPECT_EQ(Description(12, 1), defaults);
    EXPECT_EQ(Get<uint32_t>([] {
                  const char16_t *name, *description;
                  return AccountCliUnlockGetDescription(ITEM_PVP_UNLOCK_COUNT, 1, &name, &description);
              }),
              0u);

    std::vector<uint32_t> values(row->modifiers, row->modifiers + row->modifierCount);
    values.back() ^= 1;
    std::u16string own = Get<std::u16string>([&] {
        const char16_t *name, *description;
        ItemCliGetPvpUnlockDescription(12, 1, (unsigned)values.size(), values.data(), &name, &description);
        return std::u16string(description ? description : u"");
    });
    ASSERT_TRUE(values.size() == 3 || values.size() == 5);
    if (values.size() == 3)
        Serve({25, 12, 0, 3, values[0], values[1], values[2]});
    else
        Serve({25, 12, 0, 5, values[0], values[1], values[2], values[3], values[4]});
    std::vector<Heard> heard = Told();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].id, UI_MSG_PVP_UNLOCK_ADDED);
    EXPECT_EQ(heard[0].words, (std::vector<uint32_t>{12, row->model}));
    EXPECT_EQ(heard[0].text, own);
    EXPECT_EQ(Description(12, 1), own);
}

TEST_F(AccountCliTest, LeavingForgetsFeaturesNoticesAndStagedUnlocksOnly) {
    Serve({15, 3, 2, 0});
    Serve({20, 1, 600, 600});
    Serve({25, 8, 1, 1, 80});
    Serve({26, 9, 1, 90});
    Serve({28, 10, 1});
    Told();
    Run([] { AccountCliReset(); });
    EXPECT_EQ(Get<uint32_t>([] { return AccountCliFeatureGetCount(3); }), 0u);
    EXPECT_EQ(Get<uint32_t>([] { return AccountCliPromotionGetFirst(); }), 10u);
    Serve({27});
    EXPECT_FALSE(PvpBit(9)) << "the staged unlock was forgotten";
    EXPECT_FALSE(PvpBit(8)) << "and the commit replaced the list";
    EXPECT_TRUE(Get<bool>([] {
        const TBitArray* bits;
        AccountCliGetSkillUnlockBits(&bits);
        return bits->TestBit(10);
    }));
}

}  // namespace
