#include "Tests/Support/TnGameWorld.h"

#include "Tests/Support/TnAuthWorld.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Time.h"
#include "Client/Account/Cli/AcctCliApi.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Comm/CommCli.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Engine/Agent/AgMsg.h"
#include "Engine/Text/TextCoded.h"
#include "Net/Cli/GcConn.h"
#include "Net/Cli/GcGameCmd.h"

#include <chrono>
#include <set>
#include <string.h>

constexpr int POLL_MS = 5;
// The connect transaction follows the client's last request; a few more ids cover requests the
// client made meanwhile (a link result for an id nothing waits on is ignored).
constexpr uint32_t CONNECT_TRANS_TRIES = 4;
constexpr uint32_t MAP_DISTRICT = 1;
constexpr uint32_t MAP_READY_FLAGS = 0;
constexpr uint32_t WORLD_START_MS = 1000;
// The walker's time per leg, and the standing player's place beside the second spawn point.
constexpr uint32_t WALK_LEG_MS = 4000;
constexpr float STANDING_OFFSET_X = 200.0f;
constexpr uint32_t CHAT_CHANNEL = 0;
// The character client's chat messages: a coded text, then who said it.
constexpr uint32_t CHAR_SC_TEXT_FRAGMENT = 93;
constexpr uint32_t CHAR_SC_SENDER_MESSAGE = 96;
constexpr unsigned CHAT_TEXT_CHARS = 122;
// A player joining the game: id, agent, appearance, second profession, flags, a word, name.
constexpr uint32_t CHAR_SC_PLAYER_JOIN = 89;
// The text made of its one literal argument, as the client's key names use it.
constexpr uint32_t TEXT_LITERAL_ONLY = 8;
// The connect header's character id.
constexpr unsigned HEADER_CHARACTER_AT = 40;

static uint32_t F(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

static float AsFloat(uint32_t bits) {
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

static uint32_t RecordU32(const MsgStandInRecord& record, unsigned offset) {
    uint32_t value = 0;
    if (offset + 4 <= record.bytes.size())
        memcpy(&value, record.bytes.data() + offset, 4);
    return value;
}

template <class T>
static void Append(std::vector<T>* all, const T* (*getTable)(unsigned*)) {
    unsigned count = 0;
    const T* table = getTable(&count);
    all->insert(all->end(), table, table + count);
}

struct TnGameWorld::ClientState {
    bool linked = false;  // the connect answered
    bool mapSent = false;  // the map file sent
    bool ready = false;    // map ready and the world sent
    bool closed = false;
    uint32_t lastTick = 0;
    uint32_t walkStart = 0;
    bool walkOut = true;
};

TnGameWorld::TnGameWorld(const TnGameWorldOptions& options, std::function<uint32_t()> lastTrans)
    : m_options(options), m_lastTrans(std::move(lastTrans)) {
    IoInit();
    // Every table the client has: the core's, the agent model's and the state modules'.
    Append(&m_send, GcGameGetSendTable);
    Append(&m_recv, GcGameGetRecvTable);
    Append(&m_send, AgentMsgGetSendTable);
    Append(&m_recv, AgentMsgGetRecvTable);
    Append(&m_send, CharMsgGetSendTable);
    Append(&m_recv, CharMsgGetRecvTable);
    Append(&m_send, MissionCliGetSendTable);
    Append(&m_recv, MissionCliGetRecvTable);
    Append(&m_send, CommCliGetSendTable);
    Append(&m_recv, CommCliGetRecvTable);
    Append(&m_send, ItemCliGetSendTable);
    Append(&m_recv, ItemCliGetRecvTable);
    Append(&m_send, PartyCliGetSendTable);
    Append(&m_recv, PartyCliGetRecvTable);
    Append(&m_send, GuildCliGetSendTable);
    Append(&m_recv, GuildCliGetRecvTable);
    Append(&m_recv, AccountCliGetRecvTable);
    MsgStandInOptions msgOptions;
    msgOptions.headerBytes = GC_GAME_CONNECT_HEADER_BYTES;
    msgOptions.address = options.address;
    msgOptions.port = options.port;
    m_server = std::make_unique<MsgStandIn>(GC_PROTOCOL_GAME, m_send.data(), (unsigned)m_send.size(), m_recv.data(),
                                            (unsigned)m_recv.size(), msgOptions);
    m_thread = std::thread([this] { Serve(); });
}

TnGameWorld::~TnGameWorld() {
    m_quit = true;
    m_thread.join();
    m_server.reset();
}

void TnGameWorld::Send(unsigned client, std::initializer_list<MsgWord> words) {
    m_server->SendFields(client, words.begin(), (unsigned)words.size());
}

void TnGameWorld::Serve() {
    std::vector<ClientState> clients;
    while (!m_quit) {
        clients.resize(m_server->Clients());
        uint32_t now = TimeGetSystemMs();
        int drop = m_drop.exchange(-1);
        if (drop >= 0 && (unsigned)drop < clients.size())
            m_server->Close((unsigned)drop);
        std::vector<std::pair<std::u16string, std::u16string>> chat;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            chat.swap(m_chatQueue);
        }
        bool ask = m_askPerformance.exchange(false);
        for (unsigned c = 0; c < clients.size(); ++c) {
            ClientState& state = clients[c];
            if (state.closed)
                continue;
            if (m_server->WaitClosed(c, 0)) {
                state.closed = true;
                // What the client sent before its link ended (a leave) counts as received.
                MsgStandInRecord record;
                std::vector<uint32_t> last;
                while (m_server->WaitRecord(c, &record, 0))
                    last.push_back(record.id);
                {
                    std::lock_guard<std::mutex> hold(m_lock);
                    m_received.insert(m_received.end(), last.begin(), last.end());
                    m_closed.emplace_back(c, TnNextSequence());
                }
                m_changed.notify_all();
                continue;
            }
            if (!m_server->WaitClient(c, 0) || m_server->Key(c).empty())
                continue;
            Step(c, state, now);
            if (state.ready)
                for (const auto& [sender, text] : chat)
                    SendChat(c, sender, text);
            if (state.ready && ask)
                Send(c, {GC_GAME_SC_PERFORMANCE_ASK});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
}

void TnGameWorld::Step(unsigned client, ClientState& state, uint32_t now) {
    if (!state.linked) {
        state.linked = true;
        uint32_t last = m_lastTrans ? m_lastTrans() : 0;
        for (uint32_t i = 1; i <= CONNECT_TRANS_TRIES; ++i)
            Send(client, {GC_GAME_SC_LINK_RESULT, last + i, 0});
        Send(client, {MISSION_SC_MAP_ENTRY, PLAYER_ID, m_options.mapId, (MsgWord)MISSION_MAP_OUTPOST, MAP_DISTRICT, 0, 0});
        state.lastTick = now;
    }
    MsgStandInRecord record;
    while (m_server->WaitRecord(client, &record, 0)) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_received.push_back(record.id);
        }
        // A player who leaves: the server ends the link, as the client expects it to.
        if (record.id == GC_GAME_CS_LEAVE) {
            m_server->Close(client);
            continue;
        }
        if (record.id == MISSION_CS_READY && !state.mapSent) {
            SendMapFile(client);
            state.mapSent = true;
            continue;
        }
        // The world follows once the client has its map (loaded, or refused by every window).
        if ((record.id == MISSION_CS_MAP_FILE_TAKEN || record.id == MISSION_CS_MAP_FILE_UNTAKEN) && state.mapSent &&
            !state.ready) {
            Enter(client);
            state.ready = true;
            state.lastTick = now;
            state.walkStart = now;
            continue;
        }
        Take(client, state, record);
    }
    if (!state.ready)
        return;
    // The clock goes on: a client that hears nothing for a while reports the time stalled.
    uint32_t elapsed = now - state.lastTick;
    if (elapsed >= m_options.tickMs) {
        Send(client, {GAMESRV_MSG_AGENT_TIME_ADVANCE, elapsed});
        state.lastTick = now;
    }
    if (now - state.walkStart >= WALK_LEG_MS) {
        state.walkStart = now;
        state.walkOut = !state.walkOut;
        float x = state.walkOut ? m_options.walkToX : m_options.otherX;
        float y = state.walkOut ? m_options.walkToY : m_options.otherY;
        Send(client, {GAMESRV_MSG_AGENT_MOVE_TO_POINT, WALKING_AGENT, F(x), F(y), 0, 0});
    }
}

void TnGameWorld::SendMapFile(unsigned client) {
    uint64_t serverTime = TimeGet64();
    Send(client, {MISSION_SC_MAP_FILE, m_options.mapFileId, F(m_options.spawnX), F(m_options.spawnY), 0,
                  m_options.spawnFacing, 0, (MsgWord)&serverTime});
}

// Map ready, the clock, the three characters and the chat line.
void TnGameWorld::Enter(unsigned client) {
    Send(client, {MISSION_SC_MAP_READY, MAP_READY_FLAGS});
    Send(client, {398});
    Send(client, {GAMESRV_MSG_AGENT_TIME_SET, WORLD_START_MS});
    struct Placed {
        uint32_t agent, player;
        float x, y;
        std::u16string name;
    };
    const Placed placed[] = {
        {OWN_AGENT, PLAYER_ID, m_options.spawnX, m_options.spawnY, OwnName(client)},
        {STANDING_AGENT, PLAYER_ID + 1, m_options.otherX + STANDING_OFFSET_X, m_options.otherY, m_options.standingName},
        {WALKING_AGENT, PLAYER_ID + 2, m_options.otherX, m_options.otherY, m_options.walkingName},
    };
    for (const Placed& p : placed)
        Send(client, {CHAR_SC_PLAYER_JOIN, p.player, p.agent, TN_WORLD_APPEARANCE, 0, 0, 0, (MsgWord)p.name.c_str()});
    for (const Placed& p : placed) {
        // Standing on plane 0, facing +x, at move speed 1 of WALK_SPEED.
        Send(client, {GAMESRV_MSG_AGENT_CREATE, p.agent, CHAR_CLASS_PLAYER_BASE + p.player, TN_AGENTDEF_CHAR, 1,
                      F(p.x), F(p.y), 0, F(1), F(0), 1, F(WALK_SPEED), F(1), F(10), 0, F(5), 0, 0, 0, 0, F(0), F(0),
                      F(0), F(0), 0, 0, F(0), F(0), 0});
    }
    // The player's own agent: controlled (bit 1) and the camera's (bit 2), which ends the
    // loading screen under the game view.
    Send(client, {GAMESRV_MSG_AGENT_VALUE, OWN_AGENT, OWN_AGENT_CONTROL});
    Send(client, {GAMESRV_MSG_AGENT_MOVE_TO_POINT, WALKING_AGENT, F(m_options.walkToX), F(m_options.walkToY), 0, 0});
    SendChat(client, m_options.chatSender, m_options.chatText);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_entered.push_back(client);
    }
    m_changed.notify_all();
}

void TnGameWorld::SendChat(unsigned client, const std::u16string& sender, const std::u16string& text) {
    // The text as the one literal argument of a coded text, cut to the message's field.
    std::u16string literal;
    for (char16_t ch : text)
        if (ch >= STRING_CHAR_FIRST && literal.size() + 16 < CHAT_TEXT_CHARS)
            literal.push_back(ch);
    // Written word by word (the encoder needs a text context): the string id as its one digit
    // word, the literal slot word, the characters and the argument's end.
    static_assert(TEXT_LITERAL_ONLY < WORD_VALUE_RADIX, "one digit");
    std::u16string coded;
    coded.push_back((char16_t)(WORD_VALUE_BASE + TEXT_LITERAL_ONLY));
    coded.push_back((char16_t)(WORD_VALUE_BASE + TEXT_PARAM_STR1));
    coded += literal;
    coded.push_back(TERM_INTERMEDIATE);
    Send(client, {CHAR_SC_TEXT_FRAGMENT, (MsgWord)coded.c_str()});
    Send(client, {CHAR_SC_SENDER_MESSAGE, CHAT_CHANNEL, (MsgWord)sender.c_str(), (MsgWord)u""});
}

std::u16string TnGameWorld::OwnName(unsigned client) {
    std::vector<uint8_t> header = m_server->Header(client);
    unsigned index = header.size() > HEADER_CHARACTER_AT ? header[HEADER_CHARACTER_AT] - TN_CHARACTER_KEY_FIRST : 0;
    return TN_CHARACTER_NAMES[index < TN_CHARACTERS ? index : 0];
}

void TnGameWorld::Take(unsigned client, ClientState&, const MsgStandInRecord& record) {
    if (record.id != TN_MOVE_DIRECTION && record.id != TN_MOVE_TO_POINT && record.id != TN_MOVE_TURN &&
        record.id != TN_MOVE_STOP)
        return;
    TnMoveRequest move;
    move.client = client;
    move.id = record.id;
    if (record.id == TN_MOVE_TURN) {
        move.dirX = AsFloat(RecordU32(record, 4));
        move.dirY = AsFloat(RecordU32(record, 8));
    } else {
        move.x = AsFloat(RecordU32(record, 4));
        move.y = AsFloat(RecordU32(record, 8));
        move.plane = RecordU32(record, 12);
        if (record.id == TN_MOVE_DIRECTION) {
            move.dirX = AsFloat(RecordU32(record, 16));
            move.dirY = AsFloat(RecordU32(record, 20));
            move.code = RecordU32(record, 24);
        }
    }
    if (record.id == TN_MOVE_STOP) {
        // The check of the server's own record of the character, which the client's record of
        // the server's view must match: this world moves no record of the player's walk, so
        // it is the entry point at rest on plane 0, wherever the walk stopped.
        uint32_t check = F(m_options.spawnX) ^ F(m_options.spawnY) ^ 0u ^ F(0) ^ F(0);
        Send(client, {GAMESRV_MSG_AGENT_POSITION_CHECK, OWN_AGENT, check});
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_moves.push_back(move);
    }
    m_changed.notify_all();
}

bool TnGameWorld::WaitEntered(unsigned client, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (unsigned c : m_entered)
            if (c >= client)
                return true;
        return false;
    });
}

bool TnGameWorld::WaitMoveRequest(TnMoveRequest* request, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_movesTaken < m_moves.size(); }))
        return false;
    *request = m_moves[m_movesTaken++];
    return true;
}

std::vector<TnMoveRequest> TnGameWorld::MoveRequests() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_moves;
}

void TnGameWorld::DropLink() {
    unsigned clients = m_server->Clients();
    if (clients)
        m_drop = (int)(clients - 1);
}

std::vector<std::pair<unsigned, uint64_t>> TnGameWorld::Closed() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_closed;
}

void TnGameWorld::AskPerformance() {
    m_askPerformance = true;
}

void TnGameWorld::SayChat(const std::u16string& sender, const std::u16string& text) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_chatQueue.emplace_back(sender, text);
}

unsigned TnGameWorld::Received(uint32_t id) {
    std::lock_guard<std::mutex> hold(m_lock);
    unsigned count = 0;
    for (uint32_t r : m_received)
        count += r == id;
    return count;
}
