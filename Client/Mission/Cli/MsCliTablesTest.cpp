// The mission client's tables against a scripted game server: tournaments with their batches,
// entries and round parties, feat boards, the mission clock, progress bars and the games open
// to observers, as the accessors and the windows see them, the requests they send, and the
// server input they refuse (logged, the message dropped, the link kept).

#include "Base/Rtl/Time.h"
#include "Client/Mission/Cli/MsCliTestFixture.h"
#include "Tests/Support/TestLogLines.h"

#include <functional>
#include <math.h>
#include <string.h>

namespace {

uint32_t Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

class MissionCliTablesTest : public MissionCliTest {
protected:
    // Message 369 or 372 for a tournament; the server sent it at the client's own time.
    void Tourn(uint32_t msgId, uint32_t id, uint32_t type = 1, uint32_t startIn = 100) {
        uint32_t now = Get<uint32_t>([] { return TimeGetSeconds(); });
        m_script->Send({msgId, id, type, 1000 + id, 100298, now, 1, 2, now + startIn, 0, 0, 8, 0, 3,
                        14, 15, 16, 17, 18, 19, 20, 21, 22, 2});
        ASSERT_TRUE(m_script->NothingSent());
    }
    void Party(uint32_t number, const char16_t* name) {
        m_script->Send({376, number, W(name), W(u"TAG"), 0xffff, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                        19, 20});
        ASSERT_TRUE(m_script->NothingSent());
    }
    uint32_t Count() { return Get<unsigned>([] { return MissionCliTournCount(); }); }
    uint32_t NameText(uint32_t id) {
        return Get<uint32_t>([id] {
            const TournamentRecord* t = MissionCliTournGetItem(id);
            return t ? t->nameText : 0u;
        });
    }
};

TEST_F(MissionCliTablesTest, TournamentBatchSwapsWhole) {
    Tourn(369, 1);
    Tourn(369, 2);
    EXPECT_EQ(Count(), 2u);
    // A second 369 for an id replaces it without counting one more.
    Tourn(369, 2);
    EXPECT_EQ(Count(), 2u);

    // During the batch readers still see the old list; after it only the batch's.
    m_script->Send({367});
    Tourn(369, 5);
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(NameText(1), 1001u);
    EXPECT_EQ(NameText(5), 0u);
    Serve({368}, 2);
    EXPECT_EQ(s_events[s_events.size() - 2].id, (uint32_t)UI_MSG_TOURNAMENT_LIST_CHANGED);
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_TOURNAMENT_CURRENT_CHANGED);
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(NameText(1), 0u);
    Run([] {
        const TournamentRecord* t = MissionCliTournGetItem(5);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->partyLimit, 8u);
        EXPECT_EQ(t->partyCount, 3u);
        EXPECT_EQ(t->values16[0], 14u);
        EXPECT_EQ(t->value19, 19u);
        EXPECT_EQ(t->ticketType, 20u);
        EXPECT_EQ(t->ticketCount, 21u);
        EXPECT_EQ(t->period, 2u);
        uint32_t left = MissionCliTournTimeToStart(t);
        EXPECT_LE(left, 100u);
        EXPECT_GE(left, 98u);
        uint32_t cursor = 0;
        EXPECT_EQ(MissionCliTournNext(&cursor), t);
        EXPECT_EQ(MissionCliTournNext(&cursor), nullptr);
    });
    Serve({370, 5});
    EXPECT_EQ(Count(), 0u);
}

TEST_F(MissionCliTablesTest, TournamentEntries) {
    Serve({373, 7, 3, 1, W(u"First")});
    Serve({373, 7, 4, 2, W(u"Second")});
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliFindValue(7); }), 3u);
    Serve({375, 7, 9, 4, W(u"Changed")});
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliFindValue(7); }), 9u);
    // A value that matches no entry of the key removes nothing; 0 takes the first.
    ServeQuietly({374, 7, 5});
    ServeQuietly({375, 8, 1, 1, W(u"nobody")});
    EXPECT_EQ(Get<size_t>([] { return IMissionCliGetContext()->tourn.entries.size(); }), 2u);
    Serve({374, 7, 0});
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliFindValue(7); }), 4u);
    // Removing or emptying a tournament takes its first entry too.
    Tourn(369, 7);
    Serve({371, 7});
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliFindValue(7); }), 0u);
    EXPECT_EQ(Count(), 1u) << "an emptied tournament stays";
}

TEST_F(MissionCliTablesTest, RoundPartiesAndRequests) {
    Tourn(369, 3);
    Party(11, u"Alpha");
    Party(12, u"Beta");
    Serve({377, 3, 2, 6});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_TOURNAMENT_PARTIES);
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{3, 2}));
    Run([] {
        EXPECT_EQ(MissionCliTournGetPartyCount(3, 2), 2u);
        EXPECT_EQ(MissionCliTournGetPartyCount(3, 1), 0u);
        const TournamentParty* beta = MissionCliTournGetParty(3, 2, 1);
        ASSERT_TRUE(beta);
        EXPECT_EQ(std::u16string(beta->name), u"Beta");
        EXPECT_EQ(std::u16string(beta->tag), u"TAG");
        EXPECT_EQ(beta->value, -1);
        EXPECT_EQ(beta->position, 2u);
        EXPECT_EQ(beta->words1[0], 10u);
        EXPECT_EQ(beta->words1[1], 9u);
        EXPECT_EQ(beta->last, 20u);
        EXPECT_EQ(MissionCliTournGetParty(3, 2, 2), nullptr);
    });
    // An unknown tournament drops the waiting parties; the next round starts empty.
    Party(13, u"Gamma");
    ServeQuietly({377, 99, 0, 0});
    Serve({377, 3, 4, 0});
    EXPECT_EQ(Get<unsigned>([] { return MissionCliTournGetPartyCount(3, 4); }), 0u);

    // The round was just filled: a request now is too early and returns the round's age.
    uint32_t age = Get<uint32_t>([] { return MissionCliTournRequestRound(3, 2); });
    EXPECT_LT(age, MISSION_TOURN_REQUEST_MIN_MS);
    ASSERT_TRUE(m_script->NothingSent());
    // A minute later the request goes out, with value 0.
    Run([] { IMissionCliGetContext()->tourn.tables[0].byId[3]->rounds[2]->requestedAt = TimeGetMs() - 61000; });
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliTournRequestRound(3, 2); }), 0u);
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_TOURNAMENT_ROUND, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 3u);
    EXPECT_EQ(GcTestRecordU32(record, 8), 2u);
    EXPECT_EQ(GcTestRecordU32(record, 12), 0u);
    // Twice at once: one request, the second call answers the age.
    Run([] { IMissionCliGetContext()->tourn.tables[0].byId[3]->rounds[2]->requestedAt = TimeGetMs() - 3000; });
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliTournRequestRound(3, 2); }), 0u);
    ASSERT_TRUE(m_script->Expect(MISSION_CS_TOURNAMENT_ROUND, &record));
    EXPECT_EQ(GcTestRecordU32(record, 12), 6u) << "a recent round's own value";
    EXPECT_LT(Get<uint32_t>([] { return MissionCliTournRequestRound(3, 2); }), MISSION_TOURN_REQUEST_MIN_MS);
    ASSERT_TRUE(m_script->NothingSent());
    // A tournament the list does not hold: nothing is sent.
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliTournRequestRound(50, 0); }), 0u);
    ASSERT_TRUE(m_script->NothingSent());
}

TEST_F(MissionCliTablesTest, FeatBoards) {
    const char16_t* names[3] = {u"Ann", u"Bo", u"Cy"};
    ServeQuietly({402, 9, 1, 2, 5, 500, W(u"Fifth row"), 3, W(names[0]), W(names[1]), W(names[2])});
    Run([] {
        const MissionFeatBoard* board = IMissionCliGetContext()->feats.at((9u << 16) | 2u).get();
        ASSERT_EQ(board->rows.size(), 6u);
        for (unsigned i = 0; i < 5; ++i)
            EXPECT_EQ(MissionCliFeatGetEntry(9, 2, i), nullptr);
        const MissionFeatRow* row = MissionCliFeatGetEntry(9, 2, 5);
        ASSERT_TRUE(row);
        EXPECT_EQ(std::u16string(row->text), u"Fifth row");
        EXPECT_EQ(row->rowNumber, 500u);
        ASSERT_EQ(row->nameCount, 3u);
        EXPECT_EQ(std::u16string(row->names[2]), u"Cy");
        EXPECT_EQ(row->names[3], nullptr);
        // Every string in the row's one buffer.
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_GE(row->names[i], row->buffer.data());
            EXPECT_LT(row->names[i], row->buffer.data() + row->buffer.size());
        }
        EXPECT_EQ(MissionCliFeatGetEntry(9, 3, 5), nullptr);
    });
    Serve({403, 9, 2});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_MISSION_FEAT_PROGRESS);
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{9, 2}));

    // Within the minute the request only tells the window again; an unknown board is asked for.
    size_t events = s_events.size();
    Run([] { MissionCliRequestFeatBoard(9, 2); });
    EXPECT_EQ(s_events.size(), events + 1);
    Run([] { MissionCliRequestFeatBoard(9, 3); });
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_FEAT_BOARD, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 9u);
    EXPECT_EQ(GcTestRecordU32(record, 8), 3u);

    // A second 403 without new rows: complete and empty. Then a row starts the board afresh.
    Serve({403, 9, 2});
    EXPECT_EQ(Get<size_t>([] { return IMissionCliGetContext()->feats.at((9u << 16) | 2u)->rows.size(); }), 0u);
    ServeQuietly({402, 9, 1, 2, 0, 1, W(u"Again"), 0});
    Run([] {
        const MissionFeatBoard* board = IMissionCliGetContext()->feats.at((9u << 16) | 2u).get();
        EXPECT_EQ(board->complete, 0u);
        ASSERT_TRUE(MissionCliFeatGetEntry(9, 2, 0));
        EXPECT_EQ(MissionCliFeatGetEntry(9, 2, 0)->nameCount, 0u);
    });
    ServeQuietly({403, 1, 1});  // an unknown board is ignored
    Run([] { MissionCliContextReset(); });
    EXPECT_EQ(Get<size_t>([] { return IMissionCliGetContext()->feats.size(); }), 0u);
}

TEST_F(MissionCliTablesTest, MissionClock) {
    uint32_t shown = 1;
    EXPECT_FALSE(Get<bool>([&] { return MissionCliGetClockTime(&shown); }));
    EXPECT_EQ(shown, 0u);
    Serve({384, W(u"Left"), 3, 5000, 60000});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_MISSION_CLOCK_SET);
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(s_events.back().text, u"Left");
    ASSERT_TRUE(Get<bool>([&] { return MissionCliGetClockTime(&shown); }));
    EXPECT_LE(shown, 55000u);
    EXPECT_GT(shown, 50000u);
    // A larger elapsed time never moves the clock forward; a smaller one moves it back.
    Serve({383, 20000});
    Get<bool>([&] { return MissionCliGetClockTime(&shown); });
    EXPECT_GT(shown, 50000u);
    Run([] { IMissionCliGetContext()->clock->time = TimeGetMs() - 30000; });
    Serve({383, 10000});
    Get<bool>([&] { return MissionCliGetClockTime(&shown); });
    EXPECT_LE(shown, 50000u);
    EXPECT_GT(shown, 45000u);
    // Past the limit it shows 0.
    Run([] { IMissionCliGetContext()->clock->time = TimeGetMs() - 61000; });
    Get<bool>([&] { return MissionCliGetClockTime(&shown); });
    EXPECT_EQ(shown, 0u);

    // A second clock replaces the first (removed first); counting up it shows the elapsed time.
    Serve({384, W(u"Up"), 0, 7000, 0}, 2);
    EXPECT_EQ(s_events[s_events.size() - 2].id, (uint32_t)UI_MSG_MISSION_CLOCK_REMOVED);
    ServeQuietly({385, 8000});
    Get<bool>([&] { return MissionCliGetClockTime(&shown); });
    EXPECT_EQ(shown, 8000u) << "stopped";
    Serve({383, 9000});
    Get<bool>([&] { return MissionCliGetClockTime(&shown); });
    EXPECT_EQ(shown, 9000u);
    Serve({386, W(u"Renamed"), 1});
    EXPECT_EQ(s_events.back().text, u"Renamed");
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{1, 0}));
    Serve({382});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_MISSION_CLOCK_REMOVED);
    EXPECT_FALSE(Get<bool>([&] { return MissionCliGetClockTime(&shown); }));
    // Without a clock 382, 383, 385 and 386 change nothing.
    size_t events = s_events.size();
    ServeQuietly({382});
    ServeQuietly({383, 1});
    ServeQuietly({385, 1});
    ServeQuietly({386, W(u"x"), 1});
    EXPECT_EQ(s_events.size(), events);
}

TEST_F(MissionCliTablesTest, ProgressBars) {
    Serve({416, 4, W(u"Capture"), W(u""), 0xfe, Bits(0.5f), Bits(0.8f), 7, 8});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_MISSION_PROGRESS_ADDED);
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{4}));
    Run([] {
        MissionProgressInfo info;
        ASSERT_TRUE(MissionCliGetProgress(4, &info));
        EXPECT_EQ(std::u16string(info.text1), u"Capture");
        EXPECT_EQ(info.text2, nullptr) << "an empty text is none";
        EXPECT_EQ(info.value, -2);
        EXPECT_EQ(info.extra[1], 8u);
        // 0.8 + 0.4 x 0.5 reaches 1.0 and stays there.
        MissionCliProgressAdvance(0.4f);
        MissionCliGetProgress(4, &info);
        EXPECT_FLOAT_EQ(info.fill, 1.0f);
        MissionCliProgressAdvance(1.0f);
        MissionCliGetProgress(4, &info);
        EXPECT_FLOAT_EQ(info.fill, 1.0f);
        EXPECT_FALSE(MissionCliGetProgress(5, &info));
        EXPECT_EQ(info.id, 0u);
        EXPECT_EQ(info.text1, nullptr);
        EXPECT_EQ(info.fill, 0.0f);
    });
    Serve({418, 4, 3, Bits(-1.0f), Bits(0.25f), 0, 0});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_MISSION_PROGRESS_VALUE);
    Serve({419, 4, W(u"Hold"), W(u"Zone")});
    Run([] {
        MissionProgressInfo info;
        MissionCliGetProgress(4, &info);
        EXPECT_EQ(info.value, 3);
        EXPECT_EQ(std::u16string(info.text2), u"Zone");
        MissionCliProgressAdvance(1.0f);
        MissionCliGetProgress(4, &info);
        EXPECT_FLOAT_EQ(info.fill, 0.0f);
    });
    Serve({417, 4});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_MISSION_PROGRESS_REMOVED);
    Run([] {
        MissionProgressInfo info;
        EXPECT_FALSE(MissionCliGetProgress(4, &info));
        MissionCliProgressAdvance(1.0f);  // no bars left to advance
    });
}

TEST_F(MissionCliTablesTest, ObservableGames) {
    ServeQuietly({413, 70, 1, 2, 3, 4, 5, 2, 3, 9, 1, 2, 3, 4, 5, 300, 6, W(u"Left side"), 2, 8, 0, 0, 0, 0, 0,
                  301, 7, W(u"Right side")});
    ServeQuietly({413, 71, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, W(u"Alone")});
    EXPECT_EQ(Get<unsigned>([] { return MissionCliObserveCount(); }), 0u) << "invisible until 414";
    Serve({414});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_MISSION_EVENT_10F);
    Run([] {
        ASSERT_EQ(MissionCliObserveCount(), 2u);
        const MissionObserveInfo* first = MissionCliObserveGetGame(0);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->gameKey, 70u);
        EXPECT_EQ(first->sideCount, 2u);
        const MissionObserveSide& left = first->sides[0];
        EXPECT_EQ(left.value, 9u);
        EXPECT_EQ(left.flag0, 1u);
        EXPECT_EQ(left.flag1, 1u);
        EXPECT_EQ(left.bytes[4], 5u);
        EXPECT_EQ(left.value16, 300u);
        EXPECT_EQ(left.last, 6u);
        EXPECT_EQ(std::u16string(left.name), u"Left side");
        EXPECT_EQ(std::u16string(first->sides[1].name), u"Right side");
        EXPECT_EQ(first->sides[1].flag1, 1u);
        EXPECT_EQ(first->sides[1].flag0, 0u);
        const MissionObserveInfo* alone = MissionCliFindEntry(71);
        ASSERT_TRUE(alone);
        EXPECT_EQ(alone->sideCount, 1u);
        MissionObserveSide zero = {};
        EXPECT_EQ(memcmp(&alone->sides[1], &zero, sizeof(zero)), 0) << "a missing side is zero";
        EXPECT_EQ(MissionCliFindEntry(72), nullptr);
        EXPECT_EQ(MissionCliObserveGetGame(2), nullptr);
    });

    Run([] { MissionCliObserveGame(71); });
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_OBSERVE, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 71u);
    {
        TestLogLines log;
        Run([] { MissionCliObserveGame(99); });
        ASSERT_TRUE(m_script->NothingSent());
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"MissionCliObserveGame: game 99 is not in the list"});
    }

    // Two list requests close together: one request, the second only tells the window.
    Run([] { MissionCliObserveRequestList(); });
    ASSERT_TRUE(m_script->Expect(MISSION_CS_OBSERVE_LIST, &record));
    size_t events = s_events.size();
    Run([] { MissionCliObserveRequestList(); });
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_EQ(s_events.size(), events + 1);
    Run([] { IMissionCliGetContext()->lastMissionEventRequest = TimeGetMs() - 16000; });
    Run([] { MissionCliObserveRequestList(); });
    ASSERT_TRUE(m_script->Expect(MISSION_CS_OBSERVE_LIST, &record));

    // A game sent after a 414 stays unseen until the next one, which replaces the list.
    ServeQuietly({413, 72, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Get<unsigned>([] { return MissionCliObserveCount(); }), 2u);
    EXPECT_EQ(Get<bool>([] { return MissionCliFindEntry(72) != nullptr; }), false);
    Serve({414});
    EXPECT_EQ(Get<unsigned>([] { return MissionCliObserveCount(); }), 1u);
    EXPECT_EQ(Get<bool>([] { return MissionCliFindEntry(70) != nullptr; }), false);

    // A 414 with nothing before it empties the list.
    Serve({414});
    EXPECT_EQ(Get<unsigned>([] { return MissionCliObserveCount(); }), 0u);
}

// Mended cases: each one error line, the state unchanged, the link kept.
TEST_F(MissionCliTablesTest, RefusedTableInput) {
    TestLogLines log;
    ServeQuietly({368});
    m_script->Send({367});
    ServeQuietly({367});
    Tourn(369, MISSION_TOURN_MAX_ID + 1);
    Tourn(372, 6);
    ServeQuietly({370, 6});
    ServeQuietly({371, 6});
    Tourn(369, 6);
    Party(1, u"p");
    ServeQuietly({377, 6, MISSION_TOURN_MAX_ROUND + 1, 0});
    ServeQuietly({416, 32, W(u""), W(u""), 0, 0, 0, 0, 0});
    ServeQuietly({416, 1, W(u""), W(u""), 0, 0, 0, 0, 0});
    ServeQuietly({416, 1, W(u""), W(u""), 0, 0, 0, 0, 0});
    ServeQuietly({416, 2, W(u""), W(u""), 0, Bits(NAN), 0, 0, 0});
    ServeQuietly({417, 3});
    ServeQuietly({418, 3, 0, 0, 0, 0, 0});
    ServeQuietly({418, 1, 0, Bits(INFINITY), 0, 0, 0});
    ServeQuietly({419, 40, W(u""), W(u"")});
    ServeQuietly({399, 1, 2, 3000});
    std::vector<std::string> expected = {
        "MissionCliTournEnd: message 368, no batch begun = 0: dropped",
        "MissionCliTournBegin: message 367, batch already begun = 1: dropped",
        "MissionCliTournAdd: message 369, id = 4096: dropped",
        "MissionCliTournReplace: message 372, unknown id = 6: dropped",
        "MissionCliTournRemove: message 370, unknown id = 6: dropped",
        "MissionCliTournEmpty: message 371, unknown id = 6: dropped",
        "MissionCliTournAttach: message 377, round = 256: dropped",
        "MissionCliProgressAdd: message 416, id = 32: dropped",
        "MissionCliProgressAdd: message 416, id in use = 1: dropped",
        "MissionCliProgressAdd: message 416, rate or fill not a number = 2: dropped",
        "MissionCliProgressRemove: message 417, unknown id = 3: dropped",
        "MissionCliProgressValue: message 418, unknown id = 3: dropped",
        "MissionCliProgressValue: message 418, rate or fill not a number = 1: dropped",
        "MissionCliProgressTexts: message 419, unknown id = 40: dropped",
        "MissionCliEnvironmentFade: message 399, fade without a map = 2: dropped",
    };
    EXPECT_EQ(log.ReadErrors(), expected);
    Run([] {
        EXPECT_EQ(IMissionCliGetContext()->tourn.pending.size(), 0u);
        EXPECT_EQ(MissionCliTournCount(), 0u) << "the batch is still open";
    });
    Serve({368}, 2);
    EXPECT_EQ(Count(), 1u);
    Run([] { MissionCliContextReset(); });
    EXPECT_EQ(Count(), 0u);
    Run([] {
        MissionProgressInfo info;
        EXPECT_FALSE(MissionCliGetProgress(1, &info));
    });
}

// The lists the server fills keep their caps: the record past each one is logged and dropped,
// what was kept stays. Ticket types name rows of a 32-row table.
TEST_F(MissionCliTablesTest, ListsKeepTheirCaps) {
    TestLogLines log;
    uint32_t now = Get<uint32_t>([] { return TimeGetSeconds(); });
    for (uint32_t ticketType : {31u, 32u})
        m_script->Send({369, ticketType, 1, 1000, 100298, now, 1, 2, now + 100, 0, 0, 8, 0, 3, 14, 15, 16, 17, 18,
                        19, ticketType, 21, 22, 2});
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(NameText(31), 1000u);
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"MissionCliTournAdd: message 369, ticket type = 32: dropped"});

    struct Case {
        const char* name;
        unsigned cap;
        std::function<int(uint32_t)> add;  // the i-th record
        std::function<size_t()> count;
        std::string error;  // for the record past the cap
    };
    static const uint8_t party[4 + 128 + 12 + 4 * 20] = {};
    const Case cases[] = {
        {"entries", MISSION_TOURN_MAX_ENTRIES,
         [](uint32_t i) { return MsCliTournOnEntryAdd(5000 + i, 1, 1, u"side"); },
         [] { return IMissionCliGetContext()->tourn.entries.size(); },
         "MissionCliTournEntryAdd: message 373, entry beyond a full list = 6024: dropped"},
        {"pending parties", MISSION_TOURN_MAX_PENDING, [](uint32_t) { return MsCliTournOnParty(party); },
         [] { return IMissionCliGetContext()->tourn.pending.size(); },
         "MissionCliTournParty: message 376, party beyond a full list = 0: dropped"},
        {"feat boards", MISSION_FEAT_MAX_BOARDS,
         [](uint32_t i) { return MsCliFeatOnRow(i, 0, 1, 0, 0, u"row", 0, nullptr, 20); },
         [] { return IMissionCliGetContext()->feats.size(); },
         "MissionCliFeatAddRow: message 402, board beyond a full table = 256: dropped"},
        {"incoming games", MISSION_OBSERVE_MAX_GAMES,
         [](uint32_t i) {
             const uint32_t head[6] = {i, 0, 0, 0, 0, 0};
             return MsCliObserveOnGame(head, 0, nullptr);
         },
         [] { return IMissionCliGetContext()->observe.incoming.size(); },
         "MissionCliObserveAdd: message 413, game beyond a full list = 1024: dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run([&] {
            for (uint32_t i = 0; i < c.cap; ++i)
                ASSERT_EQ(c.add(i), 1);
            EXPECT_EQ(c.count(), c.cap);
            c.add(c.cap);
            EXPECT_EQ(c.count(), c.cap);
        });
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{c.error});
    }
    // A full board table still takes rows for the boards it holds.
    Run([] {
        EXPECT_EQ(MsCliFeatOnRow(3, 0, 1, 2, 0, u"more", 0, nullptr, 20), 1);
        EXPECT_TRUE(MissionCliFeatGetEntry(3, 1, 2));
    });
}

// A session as the windows live it: a tournament list arrives as a batch, the tournament
// window asks for a round and the server answers with its parties, the feat window asks for a
// board and gets its rows, and a progress bar comes and moves; everything reads back.
TEST_F(MissionCliTablesTest, SessionRequestsAndAnswers) {
    m_script->Send({367});
    Tourn(369, 12);
    Tourn(369, 14);
    Serve({368}, 2);
    ASSERT_EQ(Count(), 2u);

    // The tournament window asks for round 1 of tournament 14; the server sends its parties.
    EXPECT_EQ(Get<uint32_t>([] { return MissionCliTournRequestRound(14, 1); }), 0u);
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_TOURNAMENT_ROUND, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 14u);
    EXPECT_EQ(GcTestRecordU32(record, 8), 1u);
    Party(1, u"Red");
    Party(2, u"Blue");
    Party(3, u"Green");
    Serve({377, 14, 1, 9});
    Run([] {
        ASSERT_EQ(MissionCliTournGetPartyCount(14, 1), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            const TournamentParty* party = MissionCliTournGetParty(14, 1, i);
            ASSERT_TRUE(party);
            EXPECT_EQ(party->number, i + 1);
            EXPECT_EQ(party->position, i + 1);
        }
        EXPECT_EQ(std::u16string(MissionCliTournGetParty(14, 1, 2)->name), u"Green");
        EXPECT_EQ(MissionCliTournGetPartyCount(12, 1), 0u);
    });

    // The feat window asks for board 4, part 1; two rows and the end of the board come back.
    Run([] { MissionCliRequestFeatBoard(4, 1); });
    ASSERT_TRUE(m_script->Expect(MISSION_CS_FEAT_BOARD, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 4u);
    ServeQuietly({402, 4, 7, 1, 0, 10, W(u"First"), 1, W(u"Ann")});
    ServeQuietly({402, 4, 8, 1, 1, 11, W(u"Second"), 2, W(u"Bo"), W(u"Cy")});
    Serve({403, 4, 1});
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{4, 1}));
    Run([] {
        const MissionFeatRow* second = MissionCliFeatGetEntry(4, 1, 1);
        ASSERT_TRUE(second);
        EXPECT_EQ(std::u16string(second->text), u"Second");
        EXPECT_EQ(second->rowValue, 8u);
        ASSERT_EQ(second->nameCount, 2u);
        EXPECT_EQ(std::u16string(second->names[1]), u"Cy");
        EXPECT_EQ(std::u16string(MissionCliFeatGetEntry(4, 1, 0)->names[0]), u"Ann");
    });

    // A bar arrives, the game view advances it, the server corrects it.
    Serve({416, 0, W(u"Shrine"), W(u"Held"), 1, Bits(0.25f), Bits(0.5f), 1, 2});
    Run([] {
        MissionCliProgressAdvance(1.0f);
        MissionProgressInfo info;
        ASSERT_TRUE(MissionCliGetProgress(0, &info));
        EXPECT_FLOAT_EQ(info.fill, 0.75f);
        EXPECT_EQ(std::u16string(info.text2), u"Held");
    });
    Serve({418, 0, 2, Bits(0.0f), Bits(0.1f), 3, 4});
    Run([] {
        MissionCliProgressAdvance(1.0f);
        MissionProgressInfo info;
        ASSERT_TRUE(MissionCliGetProgress(0, &info));
        EXPECT_FLOAT_EQ(info.fill, 0.1f);
        EXPECT_EQ(info.value, 2);
        EXPECT_EQ(info.extra[0], 3u);
    });
}

}  // namespace
