#include "Tests/Support/GameMsgScript.h"

#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcGameCmd.h"

#include <gtest/gtest.h>

static const uint8_t SCRIPT_USER_ID[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
static const uint8_t SCRIPT_TOKEN[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                                         0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};
static const uint8_t SCRIPT_SESSION_KEY[16] = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
                                               0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e, 0x5f, 0x50};
static const uint8_t SCRIPT_CHARACTER_ID[16] = {0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
                                                0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf, 0xc0};
constexpr uint32_t SCRIPT_LINK_ID = 0x5151;

GameMsgScript::GameMsgScript(const MsgSendDef* moduleSend, unsigned moduleSendCount, const MsgRecvDef* moduleRecv,
                             unsigned moduleRecvCount, const MsgStandInOptions& options)
    : m_app(&TestAppContext::Get()),
      m_game(std::make_unique<GcGameStandIn>(moduleSend, moduleSendCount, moduleRecv, moduleRecvCount, options)) {
    m_app->Events().clear();
}

GameMsgScript::~GameMsgScript() {
    if (m_started)
        m_app->Run([] { NetGameClientShutdown(); });
    m_app->Events().clear();
}

bool GameMsgScript::LogIn() {
    NetAddr authAddr = m_auth.Address();
    char16_t text[32];
    AddrToString(&authAddr, text, 32, ADDR_FORMAT_HOST_PORT);
    if (!NetGameClientSetAuthServer(text))
        return false;
    NetGameClientOptions options;
    options.port = m_game->Server().Port();
    options.fmod = true;
    bool initialised = false;
    m_app->Run([&] { initialised = NetGameClientInit(options); });
    m_started = true;
    GcTestEvent event;
    if (!initialised || !m_auth.Greet(0, SCRIPT_LINK_ID) || !m_app->WaitEvent(GC_EVENT_AUTH_READY, &event))
        return false;

    // The log-in: account data, one character, the account state and the closing words.
    m_app->Run([] {
        NetGameClientLoginWithToken(SCRIPT_USER_ID, SCRIPT_TOKEN, u"tester", u"Portal", u"Trader One");
    });
    MsgStandInRecord request;
    if (!m_auth.Expect(0, GC_AUTH_CS_LOGIN, &request))
        return false;
    uint32_t trans = GcTestRecordU32(request, 4);
    uint64_t mask = 0;
    uint8_t summary[1] = {};
    m_auth.SendFields(0, {GC_AUTH_SC_ACCOUNT_DATA, trans, 4, 0, (MsgWord)&mask, (MsgWord)&mask,
                          (MsgWord)SCRIPT_SESSION_KEY, (MsgWord)SCRIPT_CHARACTER_ID, 6, 0, (MsgWord)summary, 1, 2});
    m_auth.SendFields(0, {GC_AUTH_SC_CHARACTER, trans, (MsgWord)SCRIPT_CHARACTER_ID, 77, (MsgWord)u"Trader One", 0,
                          (MsgWord)summary});
    m_auth.SendFields(0, {GC_AUTH_SC_ACCOUNT_STATE, trans, 1});
    m_auth.SendFields(0, {GC_AUTH_SC_RESULT_WORDS, trans, 0, 0, 0});
    if (!m_app->WaitEvent(GC_EVENT_LOGIN, &event) || event.U32(0) != 0)
        return false;
    m_loginTrans = trans;
    return true;
}

bool GameMsgScript::Connect() {
    if (!LogIn())
        return false;
    uint32_t trans = m_loginTrans;
    GcTestEvent event;
    // The connect transaction is the one after the log-in.
    NetAddr gameAddr = m_game->Address();
    m_app->Run([&] { NetGameClientConnectGame(1, 2, &gameAddr, 3, 4, 5); });
    if (!m_game->WaitClient(0))
        return false;
    if (m_game->Server().Key(0).empty())
        return true;  // a silent stand-in: the link stays in its handshake
    m_game->SendFields(0, {GC_GAME_SC_LINK_RESULT, trans + 1, 0});
    return m_app->WaitEvent(GC_EVENT_GAME_CONNECT, &event) && event.U32(0) == 0;
}

void GameMsgScript::Send(std::initializer_list<MsgWord> words) {
    m_game->SendFields(0, words);
}

// The link's own messages, which come whenever the link likes.
static bool IsCoreRecord(unsigned id) {
    return id == GC_GAME_CS_LEAVE || id == GC_GAME_CS_PERFORMANCE || id == GC_GAME_CS_HARDWARE_REPORT ||
           id == GC_GAME_CS_PLATFORM_REPORT;
}

// The next record that is not one of the link's own, or the link's own record of wantedId.
bool GameMsgScript::Next(unsigned wantedId, MsgStandInRecord* record) {
    for (;;) {
        if (!m_app->PumpUntil([&] { return m_game->Server().WaitRecord(0, record, 0); }))
            return false;
        if (record->id == wantedId || !IsCoreRecord(record->id))
            return true;
    }
}

bool GameMsgScript::Expect(unsigned id, MsgStandInRecord* record) {
    if (!Next(id, record))
        return false;
    if (record->id == id)
        return true;
    ADD_FAILURE() << "the client sent message " << record->id << " where " << id << " was expected";
    return false;
}

bool GameMsgScript::NothingSent() {
    // The answer to a performance question follows everything the client sent before it.
    Send({GC_GAME_SC_PERFORMANCE_ASK});
    MsgStandInRecord record;
    if (!Next(GC_GAME_CS_PERFORMANCE, &record))
        return false;
    if (record.id == GC_GAME_CS_PERFORMANCE)
        return true;
    ADD_FAILURE() << "the client sent message " << record.id;
    return false;
}

bool GameMsgScript::WaitClosed() {
    return m_game->WaitClosed(0);
}

void GameMsgScript::Run(const std::function<void()>& fn) {
    m_app->Run(fn);
}
