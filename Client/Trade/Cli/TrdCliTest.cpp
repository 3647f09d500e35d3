// The trade session against a scripted game server on loopback: requests as the server
// receives them, the server's answers and the partner's moves as the windows see them
// (UI messages with their payloads), and the server input the session refuses: a status it
// does not know, a partner offer beyond its bound, a reply without a session or a request.

#include "Client/Trade/Cli/TrdCliApi.h"

#include "Client/Trade/Cli/TrdCliSess.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Start-up's order: the slot before the application context, the tables before any link.
const bool s_registered = (TradeCliRegisterSlot(), TradeCliRegisterMessages(), true);

struct UiEvent {
    uint32_t id;
    uint32_t a = 0;  // the payload's words, when it has one
    uint32_t b = 0;
    unsigned localCount = 0;  // the local offer's entries as the window could read them
    unsigned partnerCount = 0;
    bool operator==(const UiEvent& o) const { return id == o.id && a == o.a && b == o.b; }
};

std::vector<UiEvent> s_events;

void OnUi(void*, uint32_t msgId, uintptr_t param1, uintptr_t) {
    UiEvent event = {msgId};
    const uint32_t* payload = (const uint32_t*)param1;
    if (msgId == UI_MSG_TRADE_START || msgId == UI_MSG_TRADE_STATUS || msgId == UI_MSG_TRADE_OFFER_ITEM_ADDED ||
        msgId == UI_MSG_TRADE_OFFER_ITEM_REMOVED) {
        event.a = payload[0];
        event.b = payload[1];
    }
    uint32_t gold;
    const TradeOfferEntry* entries;
    TradeCliGetLocalOffer(&gold, &event.localCount, &entries);
    TradeCliGetRemoteOffer(&gold, &event.partnerCount, &entries);
    s_events.push_back(event);
}

const uint32_t TRADE_UI_IDS[] = {UI_MSG_TRADE_START,          UI_MSG_TRADE_STATUS,           UI_MSG_TRADE_FLAGS,
                                 UI_MSG_TRADE_REQUEST,        UI_MSG_TRADE_OFFER_RESET,      UI_MSG_TRADE_OFFER_ITEM_ADDED,
                                 UI_MSG_TRADE_OFFER_ITEM_REMOVED, UI_MSG_TRADE_COMPLETED,    UI_MSG_TRADE_CANCELLED,
                                 UI_MSG_TRADE_REPLY_DONE,     UI_MSG_TRADE_REPLY_REFUSED,    UI_MSG_TRADE_SESSION_3};

const MsgSendDef* Send() {
    unsigned count;
    return TradeCliGetSendTable(&count);
}
const MsgRecvDef* Recv() {
    unsigned count;
    return TradeCliGetRecvTable(&count);
}

class TradeCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        m_script = std::make_unique<GameMsgScript>(Send(), TRADE_CS_COUNT, Recv(), TRADE_SC_COUNT, Options());
        for (uint32_t id : TRADE_UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        s_events.clear();
        ASSERT_TRUE(m_script->Connect());
        Run([] { TradeCliReset(); });
    }
    void TearDown() override {
        for (uint32_t id : TRADE_UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        m_script.reset();
    }
    virtual MsgStandInOptions Options() { return {}; }

    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    bool Call(const std::function<bool()>& request) {
        bool result = false;
        Run([&] { result = request(); });
        return result;
    }
    // Sends a server record and pumps until the windows have seen count more UI messages.
    void Serve(std::initializer_list<MsgWord> words, size_t count = 1) {
        size_t want = s_events.size() + count;
        m_script->Send(words);
        ASSERT_TRUE(m_script->App().PumpUntil([&] { return s_events.size() >= want; }));
    }
    // Sends records that no window hears of, then waits until a round trip shows them handled.
    void ServeQuietly(std::initializer_list<MsgWord> words) {
        m_script->Send(words);
        ASSERT_TRUE(m_script->NothingSent());
    }
    void OpenSession(uint32_t partner = 42) { Serve({TRADE_SC_INVITE, partner}); }
    // A request the server carries out.
    void Done(const std::function<bool()>& request, unsigned id) {
        ASSERT_TRUE(Call(request));
        MsgStandInRecord record;
        ASSERT_TRUE(m_script->Expect(id, &record));
        Serve({TRADE_SC_REPLY, TRADE_OUTCOME_DONE});
        ASSERT_EQ(s_events.back().id, (uint32_t)UI_MSG_TRADE_REPLY_DONE);
    }
    std::vector<TradeOfferEntry> Local(uint32_t* gold = nullptr) {
        std::vector<TradeOfferEntry> out;
        Run([&] {
            uint32_t g;
            unsigned count;
            const TradeOfferEntry* entries;
            TradeCliGetLocalOffer(&g, &count, &entries);
            out.assign(entries, entries + count);
            if (gold)
                *gold = g;
        });
        return out;
    }
    unsigned PartnerCount() {
        unsigned count = 0;
        Run([&] {
            uint32_t gold;
            const TradeOfferEntry* entries;
            TradeCliGetRemoteOffer(&gold, &count, &entries);
        });
        return count;
    }
    uint32_t Flags() {
        uint32_t flags = 0;
        Run([&] { flags = TradeCliGetFlags(); });
        return flags;
    }
    bool Pending() {
        bool pending = false;
        Run([&] { pending = TradeCliIsRequestPending(); });
        return pending;
    }

    std::unique_ptr<GameMsgScript> m_script;
};

// Submitting 100 gold: refused, the submitted flag is taken back and the gold stays; done,
// the offer holds 100.
TEST_F(TradeCliTest, SubmitOfferRefusedOrDone) {
    struct Case {
        uint32_t outcome;
        uint32_t ui;
        uint32_t gold;
        uint32_t flags;
    };
    const Case cases[] = {{TRADE_OUTCOME_REFUSED, UI_MSG_TRADE_REPLY_REFUSED, 0, TRADE_FLAG_SESSION},
                          {TRADE_OUTCOME_DONE, UI_MSG_TRADE_REPLY_DONE, 100, TRADE_FLAG_SESSION | TRADE_FLAG_SUBMITTED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        Run([] { TradeCliReset(); });
        OpenSession();
        ASSERT_TRUE(Call([] { return TradeCliSubmitOffer(100); }));
        EXPECT_EQ(Flags(), TRADE_FLAG_SESSION | TRADE_FLAG_SUBMITTED) << "set when the request leaves";
        MsgStandInRecord record;
        ASSERT_TRUE(m_script->Expect(TRADE_CS_SUBMIT_OFFER, &record));
        EXPECT_EQ(GcTestRecordU32(record, 4), 100u);
        uint32_t gold = 1;
        Local(&gold);
        EXPECT_EQ(gold, 0u) << "the gold waits for the answer";
        Serve({TRADE_SC_REPLY, c.outcome});
        EXPECT_EQ(s_events.back().id, c.ui);
        Local(&gold);
        EXPECT_EQ(gold, c.gold);
        EXPECT_EQ(Flags(), c.flags);
        EXPECT_FALSE(Pending());
    }
}

TEST_F(TradeCliTest, OneRequestAtATime) {
    OpenSession();
    ASSERT_TRUE(Call([] { return TradeCliAddItem(7, 3); }));
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(TRADE_CS_ADD_ITEM, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 7u);
    EXPECT_EQ(GcTestRecordU32(record, 8), 3u);
    // Every request waits its turn, the ones whose own condition holds too.
    EXPECT_FALSE(Call([] { return TradeCliSubmitOffer(5); }));
    EXPECT_FALSE(Call([] { return TradeCliAccept(); }));
    EXPECT_FALSE(Call([] { return TradeCliCancel(); }));
    EXPECT_FALSE(Call([] { return TradeCliAddItem(8, 1); }));
    EXPECT_TRUE(m_script->NothingSent());
    EXPECT_EQ(Flags(), (uint32_t)TRADE_FLAG_SESSION);

    Serve({TRADE_SC_REPLY, TRADE_OUTCOME_DONE}, 2);
    EXPECT_EQ(s_events[s_events.size() - 2], (UiEvent{UI_MSG_TRADE_OFFER_ITEM_ADDED, 7, 0}));
    std::vector<TradeOfferEntry> local = Local();
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].itemId, 7u);
    EXPECT_EQ(local[0].quantity, 3u);
    EXPECT_TRUE(Call([] { return TradeCliSubmitOffer(5); }));
}

// Each request's own condition, refused without a word to the server.
TEST_F(TradeCliTest, RequestConditions) {
    EXPECT_TRUE(Call([] { return TradeCliCancel(); })) << "no session: nothing to cancel";
    OpenSession();
    EXPECT_FALSE(Call([] { return TradeCliRemoveItem(9); })) << "an item not offered";
    EXPECT_FALSE(Call([] { return TradeCliRevokeAccept(); })) << "not accepted";
    EXPECT_FALSE(Call([] { return TradeCliModifyOffer(); })) << "not submitted";
    EXPECT_TRUE(m_script->NothingSent());
    // Accepting sets the flag at once; a refusal takes it back.
    ASSERT_TRUE(Call([] { return TradeCliAccept(); }));
    EXPECT_EQ(Flags(), TRADE_FLAG_SESSION | TRADE_FLAG_ACCEPTED);
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(TRADE_CS_ACCEPT, &record));
    Serve({TRADE_SC_REPLY, TRADE_OUTCOME_REFUSED});
    EXPECT_EQ(Flags(), (uint32_t)TRADE_FLAG_SESSION);
}

TEST_F(TradeCliTest, RemovalTakesTheOfferedPairOnly) {
    OpenSession();
    Done([] { return TradeCliAddItem(5, 2); }, TRADE_CS_ADD_ITEM);
    Done([] { return TradeCliAddItem(6, 1); }, TRADE_CS_ADD_ITEM);
    ASSERT_TRUE(Call([] { return TradeCliRemoveItem(5); }));
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(TRADE_CS_REMOVE_ITEM, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 5u);
    EXPECT_EQ(GcTestRecordU32(record, 8), 2u) << "its offered quantity";
    Serve({TRADE_SC_REPLY, TRADE_OUTCOME_DONE}, 2);
    EXPECT_EQ(s_events[s_events.size() - 2], (UiEvent{UI_MSG_TRADE_OFFER_ITEM_REMOVED, 5, 0}));
    std::vector<TradeOfferEntry> local = Local();
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].itemId, 6u);

    // The pair is gone by the time the server agrees: only the waiting request ends.
    ASSERT_TRUE(Call([] { return TradeCliRemoveItem(6); }));
    ASSERT_TRUE(m_script->Expect(TRADE_CS_REMOVE_ITEM, &record));
    Run([] { ITradeCliGetContext()->localOffer.entries.Trim(0); });
    Serve({TRADE_SC_REPLY, TRADE_OUTCOME_DONE});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_TRADE_REPLY_DONE);
    EXPECT_FALSE(Pending());
}

// A completed trade: every local item leaves, then the completion, while the window can still
// read both offers; afterwards everything is cleared.
TEST_F(TradeCliTest, EndPostsEachRemovalBeforeTheCompletion) {
    OpenSession();
    for (uint32_t item : {11u, 12u, 13u}) {
        Done([item] { return TradeCliAddItem(item, 1); }, TRADE_CS_ADD_ITEM);
    }
    ServeQuietly({TRADE_SC_PARTNER_ITEM, 21, 4});
    ASSERT_EQ(PartnerCount(), 1u);
    s_events.clear();
    Serve({TRADE_SC_END}, 4);
    ASSERT_EQ(s_events.size(), 4u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(s_events[i], (UiEvent{UI_MSG_TRADE_OFFER_ITEM_REMOVED, 11 + i, 0}));
    EXPECT_EQ(s_events[3].id, (uint32_t)UI_MSG_TRADE_COMPLETED);
    EXPECT_EQ(s_events[3].localCount, 3u);
    EXPECT_EQ(s_events[3].partnerCount, 1u);
    EXPECT_TRUE(Local().empty());
    EXPECT_EQ(PartnerCount(), 0u);
    EXPECT_EQ(Flags(), 0u);
}

TEST_F(TradeCliTest, ClosedWithoutTradeCancels) {
    OpenSession();
    Done([] { return TradeCliAddItem(31, 1); }, TRADE_CS_ADD_ITEM);
    s_events.clear();
    Serve({TRADE_SC_REPLY, TRADE_OUTCOME_CLOSED}, 2);
    EXPECT_EQ(s_events[0], (UiEvent{UI_MSG_TRADE_OFFER_ITEM_REMOVED, 31, 0}));
    EXPECT_EQ(s_events[1].id, (uint32_t)UI_MSG_TRADE_CANCELLED);
    EXPECT_TRUE(Local().empty());
    EXPECT_EQ(Flags(), 0u);
}

// Server input the session refuses: one error line each, nothing changed, the link kept.
TEST_F(TradeCliTest, RefusedServerInputChangesNothing) {
    TestLogLines log;
    // A reply without a session: not even the waiting request ends.
    ASSERT_TRUE(Call([] { return TradeCliSubmitOffer(100); }));
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(TRADE_CS_SUBMIT_OFFER, &record));
    ServeQuietly({TRADE_SC_REPLY, TRADE_OUTCOME_DONE});
    EXPECT_TRUE(Pending());
    uint32_t gold = 1;
    Local(&gold);
    EXPECT_EQ(gold, 0u);
    EXPECT_EQ(Flags(), (uint32_t)TRADE_FLAG_SUBMITTED);
    Run([] { TradeCliReset(); });

    OpenSession();
    ServeQuietly({TRADE_SC_REPLY, TRADE_OUTCOME_DONE});  // no request waits
    ServeQuietly({TRADE_SC_REPLY, 9});                   // an outcome without a meaning
    ServeQuietly({TRADE_SC_STATUS, 4, 17});
    ServeQuietly({TRADE_SC_PARTNER_ITEM, 0, 1});
    for (unsigned i = 0; i < TRADE_OFFER_MAX_ENTRIES + 2; ++i)
        m_script->Send({TRADE_SC_PARTNER_ITEM, 100 + i, 1});
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_EQ(PartnerCount(), TRADE_OFFER_MAX_ENTRIES);
    EXPECT_EQ(s_events.size(), 1u) << "the windows heard of none of them";

    std::vector<std::string> expected = {
        "TradeCliOnReply: message 1, outcome without a session = 0: dropped",
        "TradeCliOnReply: message 1, outcome without a request = 0: dropped",
        "TradeCliOnReply: message 1, outcome = 9: dropped",
        "TradeCliOnStatus: message 2, status = 4: dropped",
        "TradeCliOnPartnerItem: message 4, item id = 0: dropped",
        "TradeCliOnPartnerItem: message 4, item beyond a full offer = 164: dropped",
        "TradeCliOnPartnerItem: message 4, item beyond a full offer = 165: dropped",
    };
    std::vector<std::string> errors = log.ReadErrors();
    std::erase_if(errors, [](const std::string& line) { return line.rfind("Trade", 0) != 0; });
    EXPECT_EQ(errors, expected);

    // The status the window knows: its value twice.
    Serve({TRADE_SC_STATUS, TRADE_STATUS_OFFER_COUNT, 17});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_TRADE_STATUS, 17, 17}));
    EXPECT_FALSE(m_script->Game().Server().WaitClosed(0, 0));
}

// The server opens the session: the client acknowledges with request 0 and the partner.
TEST_F(TradeCliTest, StartIsAcknowledged) {
    Serve({TRADE_SC_START, 4711});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_TRADE_START, 1, 4711}));
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(TRADE_CS_ACKNOWLEDGE, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 4711u);
    Serve({TRADE_SC_INVITE, 12});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_TRADE_START, 0, 12}));
}

// A whole trade as a window would make it.
TEST_F(TradeCliTest, FullTrade) {
    Run([] { TradeCliSetText(u"Partner Name"); });
    Serve({TRADE_SC_START, 77});
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(TRADE_CS_ACKNOWLEDGE, &record));
    Serve({TRADE_SC_REQUEST});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_TRADE_REQUEST);
    Done([] { return TradeCliAddItem(900, 5); }, TRADE_CS_ADD_ITEM);
    ServeQuietly({TRADE_SC_PARTNER_ITEM, 901, 1});
    ServeQuietly({TRADE_SC_PARTNER_ITEM, 902, 2});
    Done([] { return TradeCliSubmitOffer(250); }, TRADE_CS_SUBMIT_OFFER);
    // The partner changes its offer: the accept goes with it.
    Done([] { return TradeCliAccept(); }, TRADE_CS_ACCEPT);
    Serve({TRADE_SC_PARTNER_RESET});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_TRADE_OFFER_RESET);
    EXPECT_EQ(PartnerCount(), 0u);
    EXPECT_EQ(Flags(), TRADE_FLAG_SESSION | TRADE_FLAG_SUBMITTED);
    ServeQuietly({TRADE_SC_PARTNER_ITEM, 903, 1});
    Done([] { return TradeCliModifyOffer(); }, TRADE_CS_MODIFY_OFFER);
    EXPECT_EQ(Flags(), (uint32_t)TRADE_FLAG_SESSION);
    Done([] { return TradeCliSubmitOffer(300); }, TRADE_CS_SUBMIT_OFFER);
    Done([] { return TradeCliAccept(); }, TRADE_CS_ACCEPT);
    Serve({TRADE_SC_FLAGS, TRADE_FLAG_SESSION | TRADE_FLAG_SUBMITTED | TRADE_FLAG_ACCEPTED});
    uint32_t gold = 0;
    EXPECT_EQ(Local(&gold).size(), 1u);
    EXPECT_EQ(gold, 300u);
    EXPECT_EQ(PartnerCount(), 1u);
    bool partner = false, stranger = true;
    Run([&] {
        partner = TradeCliIsPartner(u"Partner Name");
        stranger = TradeCliIsPartner(u"Someone");
    });
    EXPECT_TRUE(partner);
    EXPECT_FALSE(stranger);
    Serve({TRADE_SC_END}, 2);
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_TRADE_COMPLETED);
    EXPECT_EQ(Flags(), 0u);
    EXPECT_FALSE(m_script->Game().Server().WaitClosed(0, 0));
    Run([] { TradeCliSetText(nullptr); });
}

class TradeCliSilentTest : public TradeCliTest {
protected:
    MsgStandInOptions Options() override {
        MsgStandInOptions silent;
        silent.answer = MsgStandInAnswer::SILENT;
        return silent;
    }
};

// Before the link is enciphered nothing goes out: the request says so and does not wait.
TEST_F(TradeCliSilentTest, RequestBeforeEncipherFails) {
    EXPECT_FALSE(Call([] { return TradeCliSubmitOffer(100); }));
    EXPECT_FALSE(Pending());
    EXPECT_EQ(Flags(), 0u);
}

}  // namespace
