#include "Tests/Support/TnAuthWorld.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Guid.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/Base64.h"
#include "Client/Pref/PrData.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcConn.h"
#include "Tests/Support/TestCharEntry.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <string.h>

// The gate's ids as text, and the same ids as the client reads them.
static const char USER_ID_TEXT[] = "7A110001-0000-4000-8000-00000000A001";
static const char TOKEN_TEXT[] = "7A110002-0000-4000-8000-00000000B002";
static const char GAME_ALIAS[] = "tarn";
constexpr uint32_t LINK_ID = 0x7A11;
constexpr uint32_t REGION = 0;
constexpr unsigned AUTH_HEADER_BYTES = 16;  // the authentication link's connection header
constexpr int POLL_MS = 5;
constexpr unsigned PASSWORD_CHARS = 12;
// Offsets in the canonical records the client sends.
constexpr unsigned LOGIN_TOKEN_AT = 24;
constexpr unsigned SELECT_NAME_AT = 8;
constexpr unsigned TRAVEL_MAP_AT = 12;
constexpr unsigned PREFERENCES_TOTAL_AT = 8;
constexpr unsigned PIECE_COUNT_AT = 8;
constexpr unsigned PIECE_BYTES_AT = 12;

static std::string MakePassword() {
    static const char s_letters[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::random_device random;
    std::string text;
    for (unsigned i = 0; i < PASSWORD_CHARS; ++i)
        text.push_back(s_letters[random() % (sizeof(s_letters) - 1)]);
    return text;
}

static void IdBytes(const char* text, uint8_t out[16]) {
    Guid guid = {};
    GuidFromString(&guid, text);
    memcpy(out, &guid, 16);
}

// The text between <name> and </name> of a request body; empty when there is none.
static std::string Element(const std::string& body, const std::string& name) {
    size_t start = body.find("<" + name + ">");
    if (start == std::string::npos)
        return "";
    start += name.size() + 2;
    size_t end = body.find("</" + name + ">", start);
    return end == std::string::npos ? "" : body.substr(start, end - start);
}

static std::string XmlUnescape(std::string text) {
    static const std::pair<const char*, const char*> s_entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : s_entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, strlen(entity), plain);
    return text;
}

static uint32_t RecordU32(const MsgStandInRecord& record, unsigned offset) {
    uint32_t value = 0;
    if (offset + 4 <= record.bytes.size())
        memcpy(&value, record.bytes.data() + offset, 4);
    return value;
}

static std::u16string RecordName(const MsgStandInRecord& record, unsigned offset) {
    std::u16string name;
    for (unsigned at = offset; at + 1 < record.bytes.size() && name.size() < GC_NAME_CHARS; at += 2) {
        char16_t ch = (char16_t)(record.bytes[at] | record.bytes[at + 1] << 8);
        if (!ch)
            break;
        name.push_back(ch);
    }
    return name;
}

TnAuthWorld::TnAuthWorld(const TnAuthWorldOptions& options)
    : m_account(options.account),
      m_password(options.password.empty() ? MakePassword() : options.password),
      m_mapId(options.mapId),
      m_preferences{(uint8_t)(PREF_ACCT_VERSION & 0xFF), (uint8_t)(PREF_ACCT_VERSION >> 8)} {
    IoInit();
    IdBytes(USER_ID_TEXT, m_userId);
    IdBytes(TOKEN_TEXT, m_token);
    m_gate = std::make_unique<WebGateStandIn>(WebGateCert::PLAIN);
    m_gate->SetHandler([this](const WebGateRequest& request) { return Portal(request); });
    unsigned sendCount = 0, recvCount = 0;
    const MsgSendDef* send = GcAuthGetSendTable(&sendCount);
    const MsgRecvDef* recv = GcAuthGetRecvTable(&recvCount);
    MsgStandInOptions msgOptions;
    msgOptions.headerBytes = AUTH_HEADER_BYTES;
    m_server = std::make_unique<MsgStandIn>(GC_PROTOCOL_AUTH, send, sendCount, recv, recvCount, msgOptions);
    m_thread = std::thread([this] { Serve(); });
}

TnAuthWorld::~TnAuthWorld() {
    m_quit = true;
    m_thread.join();
    m_server.reset();
    m_gate.reset();
}

std::string TnAuthWorld::Address() const {
    return "127.0.0.1:" + std::to_string(m_server->Port());
}

std::string TnAuthWorld::GateAddress() const {
    return "127.0.0.1:" + std::to_string(m_gate->Port());
}

void TnAuthWorld::SetGameServer(const NetAddr& address) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_game = address;
}

// The account portal: a session, the password log-in of the one account, its one game
// account and a token for it.
WebGateReply TnAuthWorld::Portal(const WebGateRequest& request) {
    // A portal given on the command line is the spawned gate, under its own prefix.
    static const std::string s_spawned = "/Spawned/WebGate";
    std::string path = request.path.rfind(s_spawned, 0) == 0 ? request.path.substr(s_spawned.size()) : request.path;
    if (path == "/session/create.xml")
        return {200, WebGateReplyXml({{"Session", "TN-1"}}), ""};
    if (path == "/users/login.xml") {
        std::string name = XmlUnescape(Element(request.body, "LoginName"));
        std::string secret = Element(request.body, "Password");
        std::string expected(4 * m_password.size() / 3 + 4, 0);
        // The count includes the terminator.
        expected.resize(Base64Encode(m_password.data(), (unsigned)m_password.size(), expected.data(),
                                     (unsigned)expected.size()) -
                        1);
        if (name != m_account || secret != expected) {
            ++m_refusedPasswords;
            Note({TnAuthEvent::REFUSED, 0, 0, 0, {}});
            return {401, "<Error code=\"" + std::to_string(TN_ERROR_UNKNOWN_ACCOUNT) + "\"/>", ""};
        }
        return {200, WebGateReplyXml({{"UserId", USER_ID_TEXT}}), ""};
    }
    if (path == "/my_account/game_accounts.xml")
        return {200, std::string("<Reply>\n\t<Row>\n\t\t<Alias>") + GAME_ALIAS + "</Alias>\n\t</Row>\n</Reply>\n", ""};
    if (path == "/my_account/token.xml")
        return {200, WebGateReplyXml({{"Token", TOKEN_TEXT}}), ""};
    return {404, "", ""};
}

uint64_t TnNextSequence() {
    static std::atomic<uint64_t> s_next{0};
    return ++s_next;
}

void TnAuthWorld::Note(TnAuthEvent event) {
    event.sequence = TnNextSequence();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.push_back(std::move(event));
    }
    m_changed.notify_all();
}

std::vector<TnAuthEvent> TnAuthWorld::Events() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_events;
}

unsigned TnAuthWorld::Count(TnAuthEvent::Kind kind) {
    std::lock_guard<std::mutex> hold(m_lock);
    unsigned count = 0;
    for (const TnAuthEvent& e : m_events)
        count += e.kind == kind;
    return count;
}

bool TnAuthWorld::WaitEvent(TnAuthEvent::Kind kind, unsigned index, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        unsigned count = 0;
        for (const TnAuthEvent& e : m_events)
            count += e.kind == kind;
        return count > index;
    });
}

std::vector<uint8_t> TnAuthWorld::AccountPreferences() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_preferences;
}

unsigned TnAuthWorld::PreferenceStores() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_preferenceStores;
}

// One thread serves every client: greets each once its two set-up messages have come, then
// answers what it asks.
void TnAuthWorld::Serve() {
    struct ClientState {
        bool user = false, machine = false, greeted = false, closed = false;
    };
    std::vector<ClientState> clients;
    while (!m_quit) {
        bool idle = true;
        clients.resize(m_server->Clients());
        for (unsigned c = 0; c < clients.size(); ++c) {
            ClientState& state = clients[c];
            if (state.closed)
                continue;
            MsgStandInRecord record;
            while (m_server->WaitRecord(c, &record, 0)) {
                idle = false;
                if (!state.greeted) {
                    state.user |= record.id == GC_AUTH_CS_USER;
                    state.machine |= record.id == GC_AUTH_CS_MACHINE;
                    if (state.user && state.machine) {
                        const MsgWord words[] = {GC_AUTH_SC_LINK_READY, LINK_ID + c, 0};
                        m_server->SendFields(c, words, 3);
                        state.greeted = true;
                        Note({TnAuthEvent::GREETED, c, 0, 0, {}});
                    }
                    continue;
                }
                Answer(c, record);
            }
            if (m_server->WaitClosed(c, 0)) {
                state.closed = true;
                Note({TnAuthEvent::CLOSED, c, 0, 0, {}});
            }
        }
        if (idle)
            std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
}

// Messages that are no transaction's request: nothing answers them.
static bool IsPlainMessage(unsigned id) {
    switch (id) {
        case GC_AUTH_CS_KEEP_ALIVE:
        case GC_AUTH_CS_USER:
        case GC_AUTH_CS_MACHINE:
        case GC_AUTH_CS_LOGOUT:
        case GC_AUTH_CS_PLAYER_STATUS:
        case GC_AUTH_CS_TEXT:
        case GC_AUTH_CS_LANGUAGE:
        case GC_AUTH_CS_SERVER_FILE_CRC:
        case GC_AUTH_CS_ACKNOWLEDGE:
            return true;
        default:
            return false;
    }
}

void TnAuthWorld::Answer(unsigned client, const MsgStandInRecord& record) {
    if (record.id == GC_AUTH_CS_AUTH_DATA_CHUNK) {
        TakePreferencePiece(client, record);
        return;
    }
    if (IsPlainMessage(record.id))
        return;
    uint32_t trans = RecordU32(record, 4);
    for (uint32_t last = m_lastTrans.load(); trans > last && !m_lastTrans.compare_exchange_weak(last, trans);) {
    }
    NetAddr game;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        game = m_game;
    }
    switch (record.id) {
        case GC_AUTH_CS_LOGIN:
            AnswerLogin(client, trans, record);
            return;
        case GC_AUTH_CS_CHARACTER_SELECT: {
            Note({TnAuthEvent::SELECTED, client, trans, 0, RecordName(record, SELECT_NAME_AT)});
            const MsgWord words[] = {GC_AUTH_SC_ADDRESS, trans, REGION, (MsgWord)&game, 0};
            m_server->SendFields(client, words, 5);
            return;
        }
        case GC_AUTH_CS_AUTH_DATA:
            StartPreferences(client, trans, record);
            return;
        case GC_AUTH_CS_TRAVEL: {
            // Every travel reaches the one map the game world serves.
            Note({TnAuthEvent::TRAVEL, client, trans, RecordU32(record, TRAVEL_MAP_AT), {}});
            const MsgWord words[] = {GC_AUTH_SC_TRAVEL,       trans, TN_GAME_TYPE, m_mapId, (MsgWord)&game,
                                     TN_TRAVEL_REPLY_VALUE};
            m_server->SendFields(client, words, 6);
            return;
        }
        default: {
            // Anything else the account may ask is simply done.
            const MsgWord words[] = {GC_AUTH_SC_RESULT, trans, 0};
            m_server->SendFields(client, words, 3);
            return;
        }
    }
}

// The log-in: the gate's token, or the log-in error; then the account data, the two
// characters (the first current), the account's kept preferences, the account state and the
// closing words.
void TnAuthWorld::AnswerLogin(unsigned client, uint32_t trans, const MsgStandInRecord& record) {
    if (record.bytes.size() < LOGIN_TOKEN_AT + 16 || memcmp(record.bytes.data() + LOGIN_TOKEN_AT, m_token, 16)) {
        Note({TnAuthEvent::REFUSED, client, trans, 0, {}});
        const MsgWord words[] = {GC_AUTH_SC_RESULT, trans, (MsgWord)TN_ERROR_UNKNOWN_ACCOUNT};
        m_server->SendFields(client, words, 3);
        return;
    }
    uint8_t keys[TN_CHARACTERS][16] = {};
    for (unsigned i = 0; i < TN_CHARACTERS; ++i) {
        keys[i][0] = (uint8_t)(TN_CHARACTER_KEY_FIRST + i);
        keys[i][15] = 0x7A;
    }
    uint64_t maskA = 1, maskB = 0;
    uint8_t sessionKey[16];
    memcpy(sessionKey, m_userId, 16);
    sessionKey[0] ^= 0x55;
    uint8_t features[4] = {2, 0, 1, 0};
    const MsgWord account[] = {GC_AUTH_SC_ACCOUNT_DATA, trans,       REGION, 0, (MsgWord)&maskA, (MsgWord)&maskB,
                               (MsgWord)sessionKey,     (MsgWord)keys[0], 6,   sizeof(features), (MsgWord)features, 1,
                               0};
    m_server->SendFields(client, account, sizeof(account) / sizeof(account[0]));
    for (unsigned i = 0; i < TN_CHARACTERS; ++i) {
        // The world's one look, two chapters, both on the world's map.
        std::string summary = TestCharSummary(TN_WORLD_APPEARANCE, 1 + i, false, 20, m_mapId);
        const MsgWord words[] = {GC_AUTH_SC_CHARACTER, trans, (MsgWord)keys[i], 0, (MsgWord)TN_CHARACTER_NAMES[i],
                                 (MsgWord)summary.size(), (MsgWord)summary.data()};
        m_server->SendFields(client, words, 7);
    }
    std::vector<uint8_t> preferences = AccountPreferences();
    const MsgWord kept[] = {GC_AUTH_SC_AUTH_DATA, trans, (MsgWord)preferences.size(), (MsgWord)preferences.data()};
    m_server->SendFields(client, kept, 4);
    const MsgWord state[] = {GC_AUTH_SC_ACCOUNT_STATE, trans, 1};
    m_server->SendFields(client, state, 3);
    const MsgWord done[] = {GC_AUTH_SC_RESULT_WORDS, trans, 0, 0, 0};
    m_server->SendFields(client, done, 5);
    Note({TnAuthEvent::LOGGED_IN, client, trans, 0, {}});
}

// The store's pieces follow its announced size on the same link; the answer waits for the
// last of them. Pieces beyond the announced size are not kept.
void TnAuthWorld::StartPreferences(unsigned client, uint32_t trans, const MsgStandInRecord& record) {
    if (m_uploads.size() <= client)
        m_uploads.resize(client + 1);
    PreferenceUpload& upload = m_uploads[client];
    upload = {true, trans, RecordU32(record, PREFERENCES_TOTAL_AT), {}};
    if (!upload.total)
        TakePreferencePiece(client, {});
}

void TnAuthWorld::TakePreferencePiece(unsigned client, const MsgStandInRecord& record) {
    if (client >= m_uploads.size() || !m_uploads[client].open)
        return;
    PreferenceUpload& upload = m_uploads[client];
    if (record.id == GC_AUTH_CS_AUTH_DATA_CHUNK && RecordU32(record, 4) == upload.trans) {
        size_t count = RecordU32(record, PIECE_COUNT_AT);
        size_t room = record.bytes.size() > PIECE_BYTES_AT ? record.bytes.size() - PIECE_BYTES_AT : 0;
        count = std::min({count, room, (size_t)upload.total - upload.bytes.size()});
        const uint8_t* piece = record.bytes.data() + PIECE_BYTES_AT;
        upload.bytes.insert(upload.bytes.end(), piece, piece + count);
    }
    if (upload.bytes.size() < upload.total)
        return;
    upload.open = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_preferences = upload.bytes;
        ++m_preferenceStores;
    }
    const MsgWord words[] = {GC_AUTH_SC_RESULT, upload.trans, 0};
    m_server->SendFields(client, words, 3);
}
