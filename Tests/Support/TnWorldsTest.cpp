// The run's stand-in worlds on loopback, driven by the client's own API as the program drives
// it: the password log-in through the web gate (right and wrong), the two characters listed,
// a character change and a travel reaching the game world, the map entered with the player's
// character, and movement requests kept and answered.

#include "Client/Account/Cli/AcctCliApi.h"
#include "Client/Char/CharMsgSend.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Char/Cli/CharCliText.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Comm/CommCli.h"
#include "Client/Gadget/Cli/GdCliApi.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Mission/Cli/MsCliGameReconnect.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Pref/PrData.h"
#include "Client/Trade/Cli/TrdCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Map/MapPathSync.h"
#include "Net/Cli/GcAgent.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcCharList.h"
#include "Net/Cli/GcClientFixture.h"
#include "Net/Cli/GcGameCmd.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TnAuthWorld.h"
#include "Tests/Support/TnGameWorld.h"

#include <gtest/gtest.h>
#include <memory>
#include <string.h>

namespace {

// Every state module's slot and tables, as the program registers them at start-up: the game
// world speaks them all, and a message the client had no table for would end its link.
bool RegisterModules() {
    static const bool s_done = [] {
        TradeCliRegisterSlot();
        TradeCliRegisterMessages();
        MissionCliRegisterSlot();
        MissionCliRegisterMessages();
        CharCliRegisterSlot();
        CharCliRegisterMessages();
        ItemCliRegisterSlot();
        ItemCliRegisterMessages();
        CinematicCliRegisterSlot();
        CinematicCliRegisterMessages();
        GadgetCliRegisterSlot();
        GadgetCliRegisterMessages();
        PartyCliRegisterSlot();
        PartyCliRegisterMessages();
        GuildCliRegisterSlot();
        GuildCliRegisterMessages();
        AccountCliRegisterSlot();
        AccountCliRegisterMessages();
        CommCliRegisterMessages();
        GcAgentRegister();
        return true;
    }();
    return s_done;
}

// Error lines but those of a client without windows and map data, which these tests have not.
std::vector<std::string> Unexpected(TestLogLines& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log.ReadErrors())
        if (line.find("no map is loaded") == std::string::npos && line.find("no window took map file") == std::string::npos)
            lines.push_back(line);
    return lines;
}

// The chat lines the windows were told of: sender and coded text.
std::vector<std::pair<std::u16string, std::u16string>> s_chat;

void OnChat(void*, uint32_t, uintptr_t param, uintptr_t) {
    const CharUiServerMessage* m = (const CharUiServerMessage*)param;
    s_chat.emplace_back(m->sender ? m->sender : u"", m->text ? m->text : u"");
}

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class TnWorldsTest : public GcClientFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterModules());
        GcClientFixture::SetUp();
        m_auth = std::make_unique<TnAuthWorld>();
        TnAuthWorld* auth = m_auth.get();
        // As in the run: the game world on the file server's port, on an address of its own.
        m_files = std::make_unique<FileSrvStandIn>(std::vector<unsigned>{1});
        TnGameWorldOptions game;
        game.port = m_files->Port();
        m_game = std::make_unique<TnGameWorld>(game, [auth] { return auth->LastTrans(); });
        ASSERT_EQ(m_game->Server().Port(), m_files->Port());
        m_auth->SetGameServer(m_game->Address());
    }
    void TearDown() override {
        if (m_attached)
            m_app->Run([] {
                MissionCliDetach();
                MissionCliStopReconnectSaving();
                AgentDestroyAll(true);
            });
        GcClientFixture::TearDown();
        m_game.reset();
        m_auth.reset();
        m_files.reset();
    }

    // The client started against the world (the gate as its portal), greeted.
    void Start() {
        ASSERT_TRUE(NetGameClientSetAuthServer(Wide(m_auth->Address()).c_str()));
        NetGameClientOptions options;
        options.portal = u"127.0.0.1";
        // Game connections go to the file servers' port, which the game world shares.
        options.port = m_files->Port();
        options.portalPort = m_auth->Gate().Port();
        bool initialised = false;
        m_app->Run([&] { initialised = NetGameClientInit(options); });
        m_started = true;
        ASSERT_TRUE(initialised);
        GcTestEvent ready;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_READY, &ready));
    }
    // The log-in's result code.
    uint32_t LogIn(const std::string& account, const std::string& password) {
        std::u16string name = Wide(account), secret = Wide(password);
        m_app->Run([&] { NetGameClientLogin(name.c_str(), secret.c_str(), nullptr); });
        GcTestEvent login;
        EXPECT_TRUE(m_app->WaitEvent(GC_EVENT_LOGIN, &login));
        return login.U32(0);
    }
    // Logged in, the mission client attached and asked to travel to the world's map: true once
    // the game world has sent the map and its characters.
    void Enter() {
        Start();
        ASSERT_EQ(LogIn(m_auth->Account(), m_auth->Password()), 0u);
        m_app->Run([this] {
            IMissionCliReset();
            CharCliContextReset();
            MapSetPathInSync(true);
            MissionCliAttach();
            m_attached = true;
            // The map's square, which loading the map would set.
            const float rect[4] = {-TN_WORLD_MAP_HALF, -TN_WORLD_MAP_HALF, TN_WORLD_MAP_HALF, TN_WORLD_MAP_HALF};
            AgentSetWorldDims(rect);
            MissionCliRedirect(TN_GAME_TYPE, TN_WORLD_MAP_ID, GC_REGION_CURRENT, 1, -1);
        });
        ASSERT_TRUE(m_app->PumpUntil([&] { return m_auth->WaitEvent(TnAuthEvent::TRAVEL, 0, 0); }));
        EXPECT_EQ(m_auth->Events().back().value, TN_WORLD_MAP_ID);
        ASSERT_TRUE(m_app->PumpUntil([&] { return m_game->WaitEntered(0, 0); }));
        // The player's own character is the one the client controls.
        ASSERT_TRUE(m_app->PumpUntil([&] {
            bool own = false;
            m_app->Run([&] {
                const CharCliAgent* agent = ICharCliGetContext()->playerControlledChar;
                own = agent && agent->m_agent == TnGameWorld::OWN_AGENT;
            });
            return own;
        }));
    }

    std::unique_ptr<FileSrvStandIn> m_files;
    std::unique_ptr<TnAuthWorld> m_auth;
    std::unique_ptr<TnGameWorld> m_game;
    bool m_attached = false;
};

TEST_F(TnWorldsTest, ThePasswordLogInListsTheTwoCharactersAndAWrongOneIsRefused) {
    Start();
    // A wrong password, and the right one for a name the gate does not know: the log-in error,
    // and the authentication server never asked.
    EXPECT_EQ(LogIn(m_auth->Account(), m_auth->Password() + "x"), (uint32_t)TN_ERROR_UNKNOWN_ACCOUNT);
    EXPECT_EQ(LogIn("someone@else.test", m_auth->Password()), (uint32_t)TN_ERROR_UNKNOWN_ACCOUNT);
    EXPECT_EQ(m_auth->RefusedPasswords(), 2u);
    EXPECT_EQ(m_auth->Count(TnAuthEvent::LOGGED_IN), 0u);

    EXPECT_EQ(LogIn(m_auth->Account(), m_auth->Password()), 0u);
    EXPECT_EQ(m_auth->Count(TnAuthEvent::LOGGED_IN), 1u);
    std::vector<std::u16string> names;
    m_app->Run([&] {
        for (unsigned i = 0; i < GcCharListCount(); ++i)
            names.push_back(GcTestRecordString(GcCharListAt(i)->bytes + GC_CHAR_OFFSET_NAME, GC_CHAR_NAME_CHARS));
    });
    EXPECT_EQ(names, (std::vector<std::u16string>{TN_CHARACTER_NAMES[0], TN_CHARACTER_NAMES[1]}));
    char16_t current[GC_NAME_CHARS] = {};
    m_app->Run([&] { NetGameClientGetCurrentCharacter(current, GC_NAME_CHARS); });
    EXPECT_EQ(std::u16string(current), TN_CHARACTER_NAMES[0]);
}

// The account's preferences come with every log-in (a block the client reads as its own, with
// no sections, until the account stores some); a store in several pieces is kept whole and
// comes back with the next log-in.
TEST_F(TnWorldsTest, TheLogInDeliversTheAccountsPreferencesAndKeepsAStore) {
    Start();
    ASSERT_EQ(LogIn(m_auth->Account(), m_auth->Password()), 0u);
    auto delivered = [&] {
        std::vector<uint8_t> bytes(GC_AUTH_DATA_MAX_BYTES);
        int state = -1;
        m_app->Run([&] {
            state = IGcApiGetAuthDataState();
            if (state != -1)
                bytes.resize(NetGameClientGetAuthData(bytes.data()));
        });
        EXPECT_EQ(state, 0);
        return bytes;
    };
    std::vector<uint8_t> first = delivered();
    EXPECT_EQ(first, m_auth->AccountPreferences());
    EXPECT_EQ(first, (std::vector<uint8_t>{PREF_ACCT_VERSION & 0xFF, PREF_ACCT_VERSION >> 8}));
    bool parsed = false;
    m_app->Run([&] { parsed = PrefParseBlock(PREF_LOCATION_ACCT, (unsigned)first.size(), first.data()); });
    EXPECT_TRUE(parsed);

    // Three pieces of 512, 512 and 276 bytes.
    std::vector<uint8_t> stored(1300);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = (uint8_t)(i * 7 + 1);
    bool sent = false;
    m_app->Run([&] { sent = NetGameClientSetAuthData((unsigned)stored.size(), stored.data()); });
    ASSERT_TRUE(sent);
    GcTestEvent done;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_DATA, &done));
    EXPECT_EQ(done.U32(0), 0u);
    EXPECT_EQ(m_auth->PreferenceStores(), 1u);
    EXPECT_EQ(m_auth->AccountPreferences(), stored);

    ASSERT_EQ(LogIn(m_auth->Account(), m_auth->Password()), 0u);
    EXPECT_EQ(delivered(), stored);
    // An empty store is taken at once.
    m_app->Run([&] { sent = NetGameClientSetAuthData(0, nullptr); });
    ASSERT_TRUE(sent);
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_DATA, &done));
    EXPECT_EQ(done.U32(0), 0u);
    EXPECT_EQ(m_auth->PreferenceStores(), 2u);
    EXPECT_TRUE(m_auth->AccountPreferences().empty());
}

TEST_F(TnWorldsTest, PlayingTheOtherCharacterNamesTheGameWorld) {
    Start();
    ASSERT_EQ(LogIn(m_auth->Account(), m_auth->Password()), 0u);
    m_app->Run([] { NetGameClientSelectCharacter(TN_CHARACTER_NAMES[1]); });
    GcTestEvent selected;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_CHARACTER_SELECT, &selected));
    EXPECT_EQ(selected.U32(0), 0u);
    ASSERT_TRUE(m_app->PumpUntil([&] { return m_auth->WaitEvent(TnAuthEvent::SELECTED, 0, 0); }));
    EXPECT_EQ(m_auth->Events().back().name, std::u16string(TN_CHARACTER_NAMES[1]));
    char16_t current[GC_NAME_CHARS] = {};
    m_app->Run([&] { NetGameClientGetCurrentCharacter(current, GC_NAME_CHARS); });
    EXPECT_EQ(std::u16string(current), TN_CHARACTER_NAMES[1]);
}

TEST_F(TnWorldsTest, ATravelEntersTheMapWithThePlayersCharacterAndTheOthers) {
    TestLogLines log;
    s_chat.clear();
    m_app->Run([] { FrameRegisterMessage(UI_MSG_CHAT_SERVER_MESSAGE, OnChat, nullptr); });
    Enter();
    m_app->Run([] {
        EXPECT_EQ(MissionCliGetMapId(), TN_WORLD_MAP_ID);
        EXPECT_EQ(IMissionCliGetContext()->playerId, TnGameWorld::PLAYER_ID);
    });
    ASSERT_TRUE(m_app->PumpUntil([&] {
        bool all = false;
        m_app->Run([&] {
            all = AgentIsValid(TnGameWorld::OWN_AGENT) && AgentIsValid(TnGameWorld::STANDING_AGENT) &&
                  AgentIsValid(TnGameWorld::WALKING_AGENT);
        });
        return all;
    }));
    // The clock keeps going: the agents' time moves on from where the world set it.
    uint32_t start = 0;
    m_app->Run([&] { start = AgentGetTime(); });
    ASSERT_TRUE(m_app->PumpUntil([&] {
        uint32_t now = 0;
        m_app->Run([&] { now = AgentGetTime(); });
        return now >= start + 1000;
    }));
    EXPECT_EQ(m_game->Server().Broken(0), false) << "the world read everything the client sent";
    // The chat line: from the standing player, its text the one literal of the coded text.
    m_app->Run([] { FrameUnregisterMessage(UI_MSG_CHAT_SERVER_MESSAGE, OnChat, nullptr); });
    ASSERT_EQ(s_chat.size(), 1u);
    EXPECT_EQ(s_chat[0].first, m_game->Options().chatSender);
    EXPECT_NE(s_chat[0].second.find(m_game->Options().chatText), std::u16string::npos);
    // The players are named: the own one as the character the client plays.
    m_app->Run([] {
        EXPECT_EQ(CharCliPlayerGetAgent(TnGameWorld::PLAYER_ID), TnGameWorld::OWN_AGENT);
        EXPECT_EQ(CharCliPlayerGetAgent(TnGameWorld::PLAYER_ID + 1), TnGameWorld::STANDING_AGENT);
    });
    EXPECT_EQ(Unexpected(log), std::vector<std::string>());
}

TEST_F(TnWorldsTest, MovementRequestsAreKeptAndAStopIsAnsweredWithItsCheck) {
    Enter();
    TestLogLines log;
    // Walking by keys, then stopped where the character stands.
    bool sent = false;
    m_app->Run([&] { sent = CharMsgSend61(TN_WORLD_SPAWN_X + 1.5f, TN_WORLD_SPAWN_Y - 2.0f, 0, 0.0f, 1.0f, 3); });
    ASSERT_TRUE(sent);
    TnMoveRequest move;
    ASSERT_TRUE(m_app->PumpUntil([&] { return m_game->WaitMoveRequest(&move, 0); }));
    EXPECT_EQ(move.id, (uint32_t)TN_MOVE_DIRECTION);
    EXPECT_EQ(move.x, TN_WORLD_SPAWN_X + 1.5f);
    EXPECT_EQ(move.y, TN_WORLD_SPAWN_Y - 2.0f);
    EXPECT_EQ(move.dirX, 0.0f);
    EXPECT_EQ(move.dirY, 1.0f);
    EXPECT_EQ(move.code, 3u);

    m_app->Run([&] { sent = CharMsgSend71(TN_WORLD_SPAWN_X, TN_WORLD_SPAWN_Y, 0); });
    ASSERT_TRUE(sent);
    ASSERT_TRUE(m_app->PumpUntil([&] { return m_game->WaitMoveRequest(&move, 0); }));
    EXPECT_EQ(move.id, (uint32_t)TN_MOVE_STOP);
    // The answer agrees with the character at rest on its spawn point: no out-of-sync line
    // once the client has read everything the world sent.
    unsigned reports = m_game->Received(GC_GAME_CS_PERFORMANCE);
    m_game->AskPerformance();
    ASSERT_TRUE(m_app->PumpUntil([&] { return m_game->Received(GC_GAME_CS_PERFORMANCE) > reports; }));
    EXPECT_EQ(Unexpected(log), std::vector<std::string>());
}

// A walk that stops away from the entry point: the world's check is of its own record of the
// character, which it never moved, so the client's record of the server's view agrees.
TEST_F(TnWorldsTest, AStopAwayFromTheEntryPointIsInSync) {
    Enter();
    TestLogLines log;
    const float stopX = TN_WORLD_SPAWN_X + 3.25f, stopY = TN_WORLD_SPAWN_Y - 4.5f;
    bool sent = false;
    m_app->Run([&] { sent = CharMsgSend61(TN_WORLD_SPAWN_X, TN_WORLD_SPAWN_Y, 0, 0.6f, -0.8f, 3); });
    ASSERT_TRUE(sent);
    m_app->Run([&] { sent = CharMsgSend71(stopX, stopY, 0); });
    ASSERT_TRUE(sent);
    TnMoveRequest move;
    do
        ASSERT_TRUE(m_app->PumpUntil([&] { return m_game->WaitMoveRequest(&move, 0); }));
    while (move.id != TN_MOVE_STOP);
    EXPECT_EQ(move.x, stopX);
    EXPECT_EQ(move.y, stopY);
    unsigned reports = m_game->Received(GC_GAME_CS_PERFORMANCE);
    m_game->AskPerformance();
    ASSERT_TRUE(m_app->PumpUntil([&] { return m_game->Received(GC_GAME_CS_PERFORMANCE) > reports; }));
    EXPECT_EQ(Unexpected(log), std::vector<std::string>());
}

TEST_F(TnWorldsTest, ADroppedLinkEndsTheClientsGameConnectionBeforeItsAuthenticationLink) {
    Enter();
    m_game->DropLink();
    // The world's own record of the close, which its serving thread makes on its next round.
    ASSERT_TRUE(m_app->PumpUntil([&] { return !m_game->Closed().empty(); }));
    ASSERT_TRUE(m_app->PumpUntil([&] {
        bool connected = true;
        m_app->Run([&] { connected = MissionCliIsConnected(); });
        return !connected;
    }));
    // The client goes: the authentication world sees its link end after the game's.
    m_app->Run([] {
        MissionCliDetach();
        MissionCliStopReconnectSaving();
        AgentDestroyAll(true);
    });
    m_attached = false;
    StopClient();
    ASSERT_TRUE(m_auth->WaitEvent(TnAuthEvent::CLOSED));
    ASSERT_EQ(m_game->Closed().size(), 1u);
    uint64_t authClosed = 0;
    for (const TnAuthEvent& e : m_auth->Events())
        if (e.kind == TnAuthEvent::CLOSED)
            authClosed = e.sequence;
    EXPECT_LT(m_game->Closed()[0].second, authClosed);
}

// A player who leaves is let go by the world: it ends the link itself, as the client
// expects, with no need of the client's own close timer (the application context is not
// run meanwhile, so that timer cannot fire).
TEST_F(TnWorldsTest, ALeavingPlayersLinkIsEndedByTheWorld) {
    Enter();
    m_app->Run([] { NetGameClientDisconnect(false); });
    ASSERT_TRUE(m_game->WaitClosed(0));
    EXPECT_NE(m_game->Server().ClosedOrder(0), 0u);
    ASSERT_TRUE(m_app->PumpUntil([&] { return !m_game->Closed().empty(); }));
    EXPECT_EQ(m_game->Received(GC_GAME_CS_LEAVE), 1u);
    ASSERT_TRUE(m_app->PumpUntil([&] {
        bool connected = true;
        m_app->Run([&] { connected = MissionCliIsConnected(); });
        return !connected;
    }));
}

TEST_F(TnWorldsTest, AfterADroppedLinkATravelEntersTheWorldAgain) {
    Enter();
    m_game->DropLink();
    ASSERT_TRUE(m_app->PumpUntil([&] {
        bool connected = true;
        m_app->Run([&] { connected = MissionCliIsConnected(); });
        return !connected;
    }));
    m_app->Run([] { MissionCliRedirect(TN_GAME_TYPE, TN_WORLD_MAP_ID, GC_REGION_CURRENT, 1, -1); });
    ASSERT_TRUE(m_app->PumpUntil([&] { return m_game->WaitEntered(1, 0); }));
    // The second link's own character is back, and the world still reads all it is sent.
    ASSERT_TRUE(m_app->PumpUntil([&] {
        bool own = false;
        m_app->Run([&] {
            const CharCliAgent* agent = ICharCliGetContext()->playerControlledChar;
            own = agent && agent->m_agent == TnGameWorld::OWN_AGENT && AgentIsValid(TnGameWorld::WALKING_AGENT);
        });
        return own;
    }));
    EXPECT_EQ(m_auth->Count(TnAuthEvent::TRAVEL), 2u);
    EXPECT_FALSE(m_game->Server().Broken(1));
}

}  // namespace
