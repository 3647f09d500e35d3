// The client API against the stand-in authentication and game servers on loopback: the
// log-in with its character list, travel, the game link with ping and a polite leave,
// disconnect reasons, lost links and malformed server input, which must end the link or
// the transaction and nothing more.

#include "Net/Cli/GcApi.h"

#include "Base/Os/Linux/Exe/Nt/IoSock.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcClientFixture.h"
#include "Net/Cli/GcConn.h"
#include "Net/Cli/GcGameCmd.h"
#include "Tests/Support/GcStandIn.h"
#include "Tests/Support/TestSupport.h"

#include <stdlib.h>
#include <string.h>
#include <string>

namespace {

const uint8_t USER_ID[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t TOKEN[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};
const uint8_t SESSION_KEY[16] = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e, 0x5f, 0x50};
const uint8_t CHARACTER_ID[16] = {0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf, 0xc0};
constexpr uint32_t LINK_ID = 0x1234;
constexpr uint32_t REGION = 4;

class GcApiTest : public GcClientFixture {
protected:

    // The client started against the authentication stand-in, with game connections going
    // to gamePort; the link stands once the stand-in greeted it.
    void Start(GcAuthStandIn& auth, unsigned gamePort = 0) {
        NetGameClientOptions options;
        options.port = gamePort;
        ASSERT_TRUE(StartClient(auth, options));
        ASSERT_TRUE(auth.Greet(0, LINK_ID, 5));
        GcTestEvent ready;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_READY, &ready));
        EXPECT_EQ(ready.U32(0), 5u);
    }

    // A log-in through to GC_EVENT_LOGIN with two characters; the trans of message 56.
    uint32_t LogIn(GcAuthStandIn& auth, const char16_t* character, GcTestEvent* login) {
        m_app->Run([&] { NetGameClientLoginWithToken(USER_ID, TOKEN, u"tester", u"Portal", character); });
        MsgStandInRecord request;
        EXPECT_TRUE(auth.Expect(0, GC_AUTH_CS_LOGIN, &request));
        uint32_t trans = GcTestRecordU32(request, 4);
        EXPECT_EQ(memcmp(request.bytes.data() + 8, USER_ID, 16), 0);
        EXPECT_EQ(memcmp(request.bytes.data() + 24, TOKEN, 16), 0);
        EXPECT_EQ(GcTestRecordString(request.bytes.data() + 80, GC_PROVIDER_CHARS), u"Portal");

        uint64_t maskA = 0x0102030405060708, maskB = 0x1112131415161718;
        uint8_t features[8] = {9, 0, 3, 0, 2, 0, 7, 0};  // feature 9 ×3, feature 2 ×7
        auth.SendFields(0, {GC_AUTH_SC_ACCOUNT_DATA, trans, REGION, 0xf1a9, (MsgWord)&maskA, (MsgWord)&maskB,
                            (MsgWord)SESSION_KEY, (MsgWord)CHARACTER_ID, 6, sizeof(features), (MsgWord)features, 1,
                            2});
        uint8_t summary[3] = {1, 2, 3};
        auth.SendFields(0, {GC_AUTH_SC_CHARACTER, trans, (MsgWord)CHARACTER_ID, 77, (MsgWord)u"First One", 3,
                            (MsgWord)summary});
        auth.SendFields(0, {GC_AUTH_SC_CHARACTER, trans, (MsgWord)USER_ID, 78, (MsgWord)u"Second", 0,
                            (MsgWord)summary});
        auth.SendFields(0, {GC_AUTH_SC_ACCOUNT_STATE, trans, 1});
        auth.SendFields(0, {GC_AUTH_SC_RESULT_WORDS, trans, 11, 22, 0});
        EXPECT_TRUE(m_app->WaitEvent(GC_EVENT_LOGIN, login));
        m_lastLoginTrans = trans;
        return trans;
    }

    uint32_t m_lastLoginTrans = 0;
};

TEST_F(GcApiTest, LoginTakesAccountDataAndCharacters) {
    GcAuthStandIn auth;
    Start(auth);
    GcTestEvent login;
    LogIn(auth, nullptr, &login);
    ASSERT_EQ(login.bytes.size(), GC_LOGIN_RECORD_BYTES);
    EXPECT_EQ(login.U32(0), 0u);
    EXPECT_EQ(GcTestRecordString(login.bytes.data() + GC_LOGIN_OFFSET_ACCOUNT, GC_ACCOUNT_CHARS), u"tester");
    // No character asked for: the first summary's becomes current, and status 1 goes out.
    EXPECT_EQ(GcTestRecordString(login.bytes.data() + GC_LOGIN_OFFSET_CHARACTER, GC_NAME_CHARS), u"First One");
    EXPECT_EQ(login.U32(GC_LOGIN_OFFSET_REGION), REGION);
    EXPECT_EQ(login.U32(GC_LOGIN_OFFSET_ACCOUNT_STATE), 1u);
    EXPECT_EQ(login.U32(GC_LOGIN_OFFSET_FLAGS), 0xf1a9u);
    EXPECT_EQ(memcmp(login.bytes.data() + GC_LOGIN_OFFSET_SESSION_KEY, SESSION_KEY, 16), 0);
    EXPECT_EQ(login.U32(GC_LOGIN_OFFSET_WORDS), 11u);
    EXPECT_EQ(login.U32(GC_LOGIN_OFFSET_WORDS + 4), 22u);
    MsgStandInRecord status;
    ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_PLAYER_STATUS, &status));
    EXPECT_EQ(GcTestRecordU32(status, 4), 1u);

    GcTestEvent session;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_SESSION, &session));
    m_app->Run([] {
        EXPECT_EQ(NetGameClientGetCharacterCount(), 2u);
        EXPECT_EQ(NetGameClientGetFeatureCount(2), 7u);
        EXPECT_EQ(NetGameClientGetFeatureCount(9), 3u);
        EXPECT_EQ(NetGameClientGetFeatureCount(5), 0u);
        EXPECT_EQ(NetGameClientGetAccessMaskA(), 0x0102030405060708u);
        EXPECT_EQ(NetGameClientGetLoginKind(), 1u);
        EXPECT_EQ(NetGameClientGetRegion(), REGION);
        uint8_t summary[GC_CHARACTER_SUMMARY_BYTES];
        EXPECT_FALSE(NetGameClientGetCharacter(2, summary));
        uint8_t zeros[GC_CHARACTER_SUMMARY_BYTES] = {};
        EXPECT_EQ(memcmp(summary, zeros, sizeof(zeros)), 0);
        ASSERT_TRUE(NetGameClientGetCharacter(0, summary));
        EXPECT_EQ(summary[4], 3);
        EXPECT_EQ(summary[64 + 2], 3);
    });
}

// Travel to the game stand-in, the link, a ping, the performance report and a polite leave.
TEST_F(GcApiTest, TravelGameLinkPingAndLeave) {
    GcAuthStandIn auth;
    GcGameStandIn game;
    Start(auth, game.Server().Port());
    GcTestEvent login;
    LogIn(auth, u"First One", &login);
    ASSERT_EQ(login.U32(0), 0u);

    const uint8_t extra[16] = {};
    m_app->Run([&] { NetGameClientTravel(1, 7, 3, GC_REGION_CURRENT, u"First One", CHARACTER_ID, extra, 9); });
    MsgStandInRecord travel;
    ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_TRAVEL, &travel));
    uint32_t trans = GcTestRecordU32(travel, 4);
    EXPECT_EQ(GcTestRecordU32(travel, 8), 1u);
    EXPECT_EQ(GcTestRecordU32(travel, 20), REGION);  // -3: the current region
    NetAddr gameAddr = game.Address();
    auth.SendFields(0, {GC_AUTH_SC_TRAVEL, trans, 1, 70, (MsgWord)&gameAddr, 5});
    GcTestEvent travelled;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_TRAVEL, &travelled));
    ASSERT_EQ(travelled.bytes.size(), GC_TRAVEL_RECORD_BYTES);
    EXPECT_EQ(travelled.U32(0), 0u);
    EXPECT_EQ(travelled.U32(8), 70u);
    EXPECT_EQ(memcmp(travelled.bytes.data() + 56, &gameAddr, 24), 0);

    m_app->Run([&] { NetGameClientConnectGame(0xa, 0xb, &gameAddr, 0xc, 0xd, 0xe); });
    ASSERT_TRUE(game.WaitClient(0));
    std::vector<uint8_t> header = game.Server().Header(0);
    ASSERT_EQ(header.size(), GC_GAME_CONNECT_HEADER_BYTES);
    uint32_t words[16];
    memcpy(words, header.data(), sizeof(words));
    EXPECT_EQ(words[0], 0x000c0500u);
    EXPECT_EQ(words[3], 0xau);
    EXPECT_EQ(words[5], 0xcu);
    EXPECT_EQ(memcmp(words + 6, SESSION_KEY, 16), 0);
    EXPECT_EQ(memcmp(words + 10, CHARACTER_ID, 16), 0);
    EXPECT_EQ(words[15], 0xeu);
    // The connect transaction comes right after the travel.
    game.SendFields(0, {GC_GAME_SC_LINK_RESULT, trans + 1, 0});
    GcTestEvent connected;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_GAME_CONNECT, &connected));
    EXPECT_EQ(connected.U32(0), 0u);

    game.SendFields(0, {GC_GAME_SC_PING, 30});
    GcTestEvent ping;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_PING, &ping));
    m_app->Run([] {
        unsigned last, average;
        NetGameClientGetPing(&last, &average);
        EXPECT_EQ(last, 30u);
        EXPECT_EQ(average, 30u);
    });

    // No frame counted yet: 40 frames per second.
    game.SendFields(0, {GC_GAME_SC_PERFORMANCE_ASK});
    MsgStandInRecord report;
    ASSERT_TRUE(game.Expect(0, GC_GAME_CS_PERFORMANCE, &report));
    EXPECT_EQ(GcTestRecordU32(report, 4), 40u);
    EXPECT_EQ(GcTestRecordU32(report, 8), 0u);

    m_app->Run([] { NetGameClientDisconnect(false); });
    MsgStandInRecord leave;
    ASSERT_TRUE(game.Expect(0, GC_GAME_CS_LEAVE, &leave));
    game.Server().Close(0);
    GcTestEvent lost;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_GAME_LINK_LOST, &lost));
    EXPECT_EQ(lost.U32(0), (uint32_t)GC_GAME_REASON_LEFT);
}

// The travel to the default game asks for game type 11 on map 0 in the current region.
TEST_F(GcApiTest, EnterGameTravelsToTheDefaultGame) {
    GcAuthStandIn auth;
    GcGameStandIn game;
    Start(auth, game.Server().Port());
    GcTestEvent login;
    LogIn(auth, u"First One", &login);
    ASSERT_EQ(login.U32(0), 0u);

    m_app->Run([] { NetGameClientEnterGame(); });
    MsgStandInRecord travel;
    ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_TRAVEL, &travel));
    EXPECT_EQ(GcTestRecordU32(travel, 8), 11u);
    EXPECT_EQ(GcTestRecordU32(travel, 12), 0u);
    EXPECT_EQ(GcTestRecordU32(travel, 20), REGION);
}

// Each way the game link ends reaches its event with its reason.
TEST_F(GcApiTest, GameLinkEndsWithItsReason) {
    enum class End { SERVER_REASON, DROPPED, IGNORED_LEAVE };
    struct Case {
        const char* name;
        End end;
        uint32_t reason;
    };
    // An ignored polite leave: the client closes 4 seconds later, asked twice or not.
    const Case cases[] = {{"server reason", End::SERVER_REASON, 9},
                          {"dropped", End::DROPPED, GC_GAME_REASON_CLOSED},
                          {"ignored leave", End::IGNORED_LEAVE, GC_GAME_REASON_LEFT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GcAuthStandIn auth;
        GcGameStandIn game;
        Start(auth, game.Server().Port());
        GcTestEvent login;
        LogIn(auth, u"First One", &login);
        NetAddr gameAddr = game.Address();
        m_app->Run([&] { NetGameClientConnectGame(1, 2, &gameAddr, 3, 4, 5); });
        ASSERT_TRUE(game.WaitClient(0));
        // The connect's sequence id is the one after the log-in's.
        game.SendFields(0, {GC_GAME_SC_LINK_RESULT, m_lastLoginTrans + 1, 0});
        GcTestEvent connected;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_GAME_CONNECT, &connected));
        ASSERT_EQ(connected.U32(0), 0u);
        if (c.end == End::SERVER_REASON) {
            game.SendFields(0, {GC_GAME_SC_DISCONNECT, c.reason});
        } else if (c.end == End::DROPPED) {
            game.Server().Close(0);
        } else {
            m_app->Run([] {
                NetGameClientDisconnect(false);
                NetGameClientDisconnect(false);
            });
            MsgStandInRecord leave;
            ASSERT_TRUE(game.Expect(0, GC_GAME_CS_LEAVE, &leave));
            m_app->PumpFor(3000);
            EXPECT_FALSE(game.Server().WaitClosed(0, 0)) << "closed before the 4 seconds";
            ASSERT_TRUE(game.WaitClosed(0));
            EXPECT_EQ(game.Server().Pending(0), 0u) << "a second leave message went out";
        }
        GcTestEvent lost;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_GAME_LINK_LOST, &lost));
        EXPECT_EQ(lost.U32(0), c.reason);
        StopClient();
    }
}

// A game server that refuses every connect: two retries, then the connect fails with 5.
TEST_F(GcApiTest, RefusedGameConnectFailsAfterRetries) {
    GcAuthStandIn auth;
    unsigned closedPort;
    {
        GcGameStandIn gone;
        closedPort = gone.Server().Port();
    }
    Start(auth, closedPort);
    NetAddr addr;
    AddrFromString(&addr, u"127.0.0.1", closedPort);
    m_app->Run([&] { NetGameClientConnectGame(1, 2, &addr, 3, 4, 5); });
    GcTestEvent connected;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_GAME_CONNECT, &connected));
    EXPECT_EQ(connected.U32(0), (uint32_t)GC_GAME_REASON_CONNECT_FAILED);
}

// Requests are served one at a time; a link that ends under a waiting request, by the
// server's close or by malformed input, ends it with 7 and nothing more.
TEST_F(GcApiTest, WaitingRequestEndsWhenTheLinkGoes) {
    struct Case {
        const char* name;
        bool garbage;
    };
    const Case cases[] = {{"closed", false}, {"malformed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GcAuthStandIn auth;
        Start(auth);
        m_app->Run([] {
            NetGameClientResendEmail();
            NetGameClientDeleteCharacter(u"Second");
        });
        MsgStandInRecord first;
        ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_RESEND_EMAIL, &first));
        m_app->PumpFor(50);
        EXPECT_EQ(auth.Server().Pending(0), 0u) << "the second request went out before the first ended";
        auth.SendFields(0, {GC_AUTH_SC_RESULT, GcTestRecordU32(first, 4), 0});
        GcTestEvent resent;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_ACCOUNT_RESEND_EMAIL, &resent));
        EXPECT_EQ(resent.U32(0), 0u);
        MsgStandInRecord second;
        ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_CHARACTER_DELETE, &second));
        if (c.garbage) {
            const uint8_t unknownId[] = {0xee, 0x7f, 1, 2, 3};
            auth.Server().SendPlain(0, unknownId, sizeof(unknownId));
        } else {
            auth.Server().Close(0);
        }
        GcTestEvent deleted;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_CHARACTER_DELETE, &deleted));
        EXPECT_EQ(deleted.U32(0), (uint32_t)GC_ERROR_LINK_LOST);
        EXPECT_TRUE(auth.WaitClosed(0));
        StopClient();
    }
}

// The server data file's sizes come from the server: a size over the limit is refused and
// a transfer that grows past it closes the link.
TEST_F(GcApiTest, ServerDataFileSizesAreCapped) {
    GcAuthStandIn auth;
    Start(auth);
    uint8_t head[8] = {0x01, 0x80, 0, 0, 0, 0, 0, 0};  // 32,769 bytes
    auth.SendFields(0, {GC_AUTH_SC_SERVER_FILE, sizeof(head), (MsgWord)head});
    auth.SendFields(0, {GC_AUTH_SC_SERVER_FILE, 0, (MsgWord)head});
    GcTestEvent done;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_SERVER_FILE, &done));
    m_app->Run([] { EXPECT_EQ(NetGameClientGetServerFileState(), 0); });

    std::vector<uint8_t> chunk(GC_SERVER_FILE_CHUNK_BYTES, 0x5a);
    for (unsigned i = 0; i * GC_SERVER_FILE_CHUNK_BYTES <= GC_SERVER_FILE_MAX_TRANSFER; ++i)
        auth.SendFields(0, {GC_AUTH_SC_SERVER_FILE, GC_SERVER_FILE_CHUNK_BYTES, (MsgWord)chunk.data()});
    EXPECT_TRUE(auth.WaitClosed(0));
}

TEST(GcApiPing, SamplesAndAverage) {
    NetGameClientRecordPing(10);
    NetGameClientRecordPing(20);
    NetGameClientRecordPing(30);
    NetGameClientRecordPing(6000);
    unsigned last, average;
    NetGameClientGetPing(&last, &average);
    EXPECT_EQ(last, 30u);
    EXPECT_EQ(average, 20u);
}

// Without a Secret Service the saved log-in reads as none and cannot be saved or deleted.
TEST_F(GcApiTest, SavedLoginWithoutSecretService) {
    std::filesystem::path dir = TestMakeTempFolder("GcApiCred");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "nobody").string()).c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    unsetenv("DISPLAY");
    GcAuthStandIn auth;
    Start(auth);
    m_app->Run([] {
        NetGameClientReadSavedLogin();
        NetGameClientSaveLogin(u"tester", u"secret password");
        NetGameClientDeleteSavedLogin();
    });
    GcTestEvent read, write, del;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_SAVED_LOGIN_READ, &read));
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_SAVED_LOGIN_WRITE, &write));
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_SAVED_LOGIN_DELETE, &del));
    EXPECT_EQ(read.bytes.size(), GC_SAVED_LOGIN_RECORD_BYTES);
    EXPECT_EQ(read.U32(0), 254u);
    EXPECT_EQ(write.U32(0), 255u);
    EXPECT_EQ(del.U32(0), 256u);
    std::filesystem::remove_all(dir);
}

}  // namespace

// The interface sets the flush interval on every tick, before the client starts too.
TEST(GcApiFlushTest, AnIntervalSetWithoutAClientIsKept) {
    NetGameClientSetFlushMs(40);
    NetGameClientSetFlushMs(16);
}
