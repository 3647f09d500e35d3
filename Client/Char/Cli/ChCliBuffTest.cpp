// Buffs: source and target arrays per agent, kept in buff id order, with the server's
// duplicates and misses logged and ignored.

#include "Client/Char/Cli/ChCliBuff.h"

#include "Base/Rtl/Time.h"
#include "Client/Char/Cli/CharCliTestWorld.h"
#include "Tests/Support/TestLogLines.h"

namespace {

class ChCliBuffTest : public CharCliTestWorld {
protected:
    ChCliBuffTest()
        : CharCliTestWorld({UI_MSG_BUFF_ADDED, UI_MSG_BUFF_EXTENDED, UI_MSG_BUFF_REMOVED, UI_MSG_BUFF_SOURCE_ADDED,
                            UI_MSG_BUFF_SOURCE_REMOVED}) {}
    static std::vector<uint32_t> TargetIds(uint32_t agent) {
        std::vector<uint32_t> ids;
        uint32_t cookie = 0;
        while (const CharCliBuffTarget* entry = CharCliBuffTargetEnum(agent, &cookie))
            ids.push_back(entry->buffId);
        return ids;
    }
    static std::vector<uint32_t> SourceIds(uint32_t agent) {
        std::vector<uint32_t> ids;
        uint32_t cookie = 0;
        while (const CharCliBuffSource* entry = CharCliBuffSourceEnum(agent, &cookie))
            ids.push_back(entry->buffId);
        return ids;
    }
};

TEST_F(ChCliBuffTest, BuffsAreKeptOncePerArrayInIdOrder) {
    BuffTargetAdd(7, 9, 300, 11, 50);
    BuffTargetAdd(7, 9, 301, 12, 30);
    BuffSourceAdd(9, 7, 302, 13, 30);  // the same id as a source buff of the same agent
    {
        TestLogLines log;
        BuffTargetAdd(7, 8, 999, 0, 30);  // a duplicate: the first stays
        EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{
                                        "BuffTargetAdd (agent 7, skill 999, buffId 30): BuffId exists on agent already"}));
        BuffSourceAdd(9, 7, 998, 0, 30);
        EXPECT_EQ(log.ReadErrors().size(), 1u);
    }
    EXPECT_EQ(TargetIds(7), (std::vector<uint32_t>{30, 50}));
    EXPECT_EQ(SourceIds(7), (std::vector<uint32_t>{30}));
    uint32_t cookie = 0;
    const CharCliBuffTarget* first = CharCliBuffTargetEnum(7, &cookie);
    EXPECT_EQ(first->skill, 301u);
    EXPECT_EQ(first->sourceAgent, 9u);
    EXPECT_EQ(first->duration, 0.0f);
    EXPECT_EQ(first->startMs, 0u);
    cookie = 0;
    const CharCliBuffSource* source = CharCliBuffSourceEnum(7, &cookie);
    EXPECT_EQ(source->targetAgent, 9u);
    EXPECT_EQ(source->value, 13u);
    const std::vector<CharCliUiSeen> expected = {
        {UI_MSG_BUFF_ADDED, {7, 300, 11, 50, 9}},
        {UI_MSG_BUFF_ADDED, {7, 301, 12, 30, 9}},
        {UI_MSG_BUFF_SOURCE_ADDED, {7, 302, 13, 30, 9}},
    };
    EXPECT_EQ(Take(), expected);
    EXPECT_EQ(TargetIds(8), std::vector<uint32_t>{}) << "an agent without a record";
}

TEST_F(ChCliBuffTest, TimedBuffsStartNowAndOnlyTheyAreExtended) {
    uint32_t before = TimeGetMs();
    BuffTargetAddEx(7, 400, 5, 60, CharCliTestBits(12.5f));
    BuffTargetAdd(7, 9, 401, 6, 61);
    uint32_t cookie = 0;
    const CharCliBuffTarget* timed = CharCliBuffTargetEnum(7, &cookie);
    EXPECT_EQ(timed->sourceAgent, 0u);
    EXPECT_EQ(timed->duration, 12.5f);
    EXPECT_GE((int32_t)(timed->startMs - before), 0);
    Take();
    BuffTargetExtendTimed(7, 77, 60, CharCliTestBits(30.0f));
    EXPECT_EQ(timed->duration, 30.0f);
    EXPECT_EQ(timed->value, 5u) << "the value is not stored";
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_BUFF_EXTENDED, {60, 77, CharCliTestBits(30.0f)}}}));

    struct Case {
        const char* what;
        uint32_t agent, buffId, duration;
        const char* error;
    };
    const Case cases[] = {
        {"unknown agent", 8, 60, CharCliTestBits(1.0f),
         "BuffTargetExtendTimed (agent 8, buffId 60): No BuffState exists for agent"},
        {"unknown id", 7, 62, CharCliTestBits(1.0f),
         "BuffTargetExtendTimed (agent 7, buffId 62): BuffId not found for agent"},
        {"a maintained buff", 7, 61, CharCliTestBits(1.0f),
         "BuffTargetExtendTimed (agent 7, buffId 61): buff is maintained by agent 9"},
        {"a duration that is no number", 7, 60, CharCliTestBits(NAN),
         "BuffTargetExtendTimed (agent 7, buffId 60): duration is not a number"},
    };
    for (const Case& c : cases) {
        TestLogLines log;
        BuffTargetExtendTimed(c.agent, 1, c.buffId, c.duration);
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{c.error}) << c.what;
        EXPECT_TRUE(Take().empty()) << c.what;
        EXPECT_EQ(timed->duration, 30.0f) << c.what;
    }
}

TEST_F(ChCliBuffTest, RemovalKeepsOrderAndAnEmptiedRecordEnumeratesNothing) {
    BuffTargetAdd(7, 9, 1, 0, 10);
    BuffTargetAdd(7, 9, 2, 0, 20);
    BuffTargetAdd(7, 9, 3, 0, 30);
    BuffSourceAdd(9, 7, 4, 0, 40);
    Take();
    BuffTargetRemove(7, 20);
    EXPECT_EQ(TargetIds(7), (std::vector<uint32_t>{10, 30}));
    BuffSourceRemove(7, 40);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_BUFF_REMOVED, {20}}, {UI_MSG_BUFF_SOURCE_REMOVED, {7, 40}}}));
    {
        TestLogLines log;
        BuffTargetRemove(7, 20);
        BuffSourceRemove(8, 40);
        EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{
                                        "BuffTargetRemove (agent 7, buffId 20): BuffId is not on agent",
                                        "BuffSourceRemove (agent 8, buffId 40): No BuffState exists for agent"}));
        EXPECT_TRUE(Take().empty());
    }
    BuffTargetRemove(7, 10);
    BuffTargetRemove(7, 30);
    uint32_t cookie = 0;
    EXPECT_EQ(CharCliBuffTargetEnum(7, &cookie), nullptr);
    EXPECT_EQ(CharCliBuffSourceEnum(7, &cookie), nullptr);
    EXPECT_EQ(cookie, 0u);
    // The agent's removal takes the record; its id's next agent starts without buffs.
    BuffTargetAdd(7, 9, 5, 0, 50);
    CharCliOnAgentRemoved(7);
    EXPECT_TRUE(TargetIds(7).empty());
}

TEST_F(ChCliBuffTest, AnArrayHoldsAtMostItsCap) {
    for (uint32_t id = 1; id <= CHAR_BUFFS_MAX; ++id)
        BuffTargetAdd(7, 9, 1, 0, id);
    TestLogLines log;
    BuffTargetAdd(7, 9, 1, 0, CHAR_BUFFS_MAX + 1);
    BuffTargetAddEx(0, 1, 0, 5, 0);  // agent 0 names no agent
    EXPECT_EQ(log.ReadErrors().size(), 2u);
    EXPECT_EQ(TargetIds(7).size(), CHAR_BUFFS_MAX);
    BuffSourceAdd(9, 7, 1, 0, 1);  // the other array has its own room
    EXPECT_EQ(SourceIds(7).size(), 1u);
}

}  // namespace
