#include "Net/Cli/GcApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsCred.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Engine/Event/EvtApi.h"
#include "Net/Cli/GcAgent.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcCharList.h"
#include "Net/Cli/GcConn.h"
#include "Net/Cli/GcGameCmd.h"
#include "Net/Cli/GcReport.h"
#include "Net/Cli/GcSrv.h"
#include "Net/Cli/GcTrans.h"
#include "Net/Cli/GcWebGate.h"
#include "Net/Msg/MsgConn.h"

#include <algorithm>
#include <string.h>
#include <vector>

constexpr uint32_t GC_KIND_LOGIN = 1;
constexpr uint32_t GC_KIND_RESEND_EMAIL = 3;
constexpr uint32_t GC_KIND_CHARACTER_DELETE = 12;
constexpr uint32_t GC_KIND_DISTRICT_COUNTS = 14;
constexpr uint32_t GC_KIND_TRAVEL = 15;
constexpr uint32_t GC_KIND_GAME_CONNECT = 16;
constexpr uint32_t GC_KIND_CHARACTER_SELECT = 17;

constexpr unsigned GC_FLUSH_MS_DEFAULT = 16;
constexpr unsigned GC_LANGUAGE_MAX = 10;
constexpr unsigned GC_DISTRICTS = 11;
constexpr uint32_t GC_CONNECT_HEADER_VERSION = 0x000c0500;
constexpr uint32_t GC_CHARACTER_DELETED = 3600;

void IGcPutU32(uint8_t* p, uint32_t value) {
    memcpy(p, &value, 4);
}

void IGcPutStr(uint8_t* p, const char16_t* text, unsigned chars) {
    char16_t buffer[GC_TEXT_CHARS] = {};
    ASSERT(chars <= GC_TEXT_CHARS);
    if (text)
        StrCopy(buffer, text, chars);
    memcpy(p, buffer, 2 * chars);
}

static void PutU32(uint8_t* p, uint32_t value) {
    IGcPutU32(p, value);
}

static void PutStr(uint8_t* p, const char16_t* text, unsigned chars) {
    IGcPutStr(p, text, chars);
}

// Session data

static_assert(GC_CHAR_RECORD_BYTES == GC_CHARACTER_SUMMARY_BYTES && GC_CHAR_NAME_CHARS == GC_NAME_CHARS);

struct GcFeature {
    uint16_t id;
    uint16_t count;
};

static EventContext* s_context;
static MsgQueue* s_queue;
static unsigned s_flushMs = GC_FLUSH_MS_DEFAULT;
static bool s_started;
static uint32_t s_lastSeq;
static char16_t s_accountName[GC_ACCOUNT_CHARS];
static char16_t s_character[GC_NAME_CHARS];
static uint8_t s_characterId[16];
static uint8_t s_sessionKey[16];
static unsigned s_loginKind;
static uint32_t s_region;
static uint32_t s_homeRegion;
static uint32_t s_accountType;
static uint32_t s_accountFlags;
static uint32_t s_accountState;
static uint32_t s_renamesUsed;
static uint64_t s_maskA;
static uint64_t s_maskB;
static std::vector<GcFeature> s_features;
static std::vector<GcMessageRecord> s_messageRecords;
static bool s_messageRecordsFullLogged;
static std::vector<uint8_t> s_authData;
static int s_authDataError = -1;
static unsigned s_ping[GC_PING_SAMPLES];
static int s_linkValue = -1;
static int s_linkError = -1;
static int s_serverFileState = -1;
static unsigned s_language;
static char16_t s_savedPassword[GC_ACCOUNT_CHARS * 2];


static void ResetSession() {
    s_character[0] = 0;
    memset(s_characterId, 0, sizeof(s_characterId));
    s_messageRecords.clear();
    s_messageRecordsFullLogged = false;
    s_loginKind = 0;
    s_authDataError = -1;
    s_accountFlags = 0;
    s_features.clear();
}

// Transactions

GcTrans::GcTrans(uint32_t type, unsigned protocol) : m_type(type), m_protocol(protocol) {
    if (++s_lastSeq == 0)
        s_lastSeq = 1;
    m_seq = s_lastSeq;
}

bool GcTrans::OnConnect() {
    if (m_protocol != GC_PROTOCOL_AUTH)
        ASSERT_SWITCH(protocol);
    GcConnOpenAuth(GC_DNS_AUTH, GcAuthGetPreferredAddress());
    return true;
}

// The pending transactions, owned: what is still pending when the process ends goes with it.
struct PendingList : std::vector<GcTrans*> {
    ~PendingList() {
        for (GcTrans* t : *this)
            delete t;
    }
};
static PendingList s_pending;

static GcTrans* FindTrans(uint32_t seq) {
    for (GcTrans* t : s_pending)
        if (t->m_seq == seq)
            return t;
    return nullptr;
}

// A waiting transaction of the kind (0: any kind).
static GcTrans* FindWaiting(uint32_t seq, unsigned kind) {
    GcTrans* t = FindTrans(seq);
    if (!t || t->m_state != GC_STATE_SENT || (kind && t->Kind() != kind))
        return nullptr;
    return t;
}

static void Complete(GcTrans* t, uint32_t error) {
    t->m_state = GC_STATE_DONE;
    t->m_error = error;
}

class GcTransLogin : public GcTrans {
public:
    GcTransLogin() : GcTrans(GC_TRANS_AUTH | GC_KIND_LOGIN, GC_PROTOCOL_AUTH) {}
    void OnSendTrans() override {
        PutStr(m_record + GC_LOGIN_OFFSET_ACCOUNT, m_loginName, GC_ACCOUNT_CHARS);
        PutStr(m_record + GC_LOGIN_OFFSET_PROVIDER, m_provider, GC_PROVIDER_CHARS);
        GcAuthCmdSendLogin(m_seq, m_userId, m_token, m_noCharacter ? u"" : m_requested, m_provider);
        ResetSession();
        m_type |= GC_TRANS_POST_SESSION;
    }
    void OnRecvAddress(const NetAddr* addr, uint32_t region) override {
        memcpy(m_record + GC_LOGIN_OFFSET_ADDRESS, addr, sizeof(*addr));
        PutU32(m_record + GC_LOGIN_OFFSET_REGION, region);
    }
    void OnPostEvent() override {
        PutU32(m_record, m_error);
        if (m_error == GC_ERROR_CANCELLED)
            GcConnClose(GC_PROTOCOL_AUTH);
        if (m_error) {
            GcCharListClear();
            s_character[0] = 0;
            memset(s_characterId, 0, sizeof(s_characterId));
        } else {
            s_loginKind = StrCmp(m_provider, u"Portal") ? 2 : 1;
            s_region = s_homeRegion = m_region;
            memcpy(s_sessionKey, m_sessionKey, 16);
            memcpy(s_characterId, m_characterId, 16);
            s_accountType = m_accountType;
            s_accountFlags = m_flags;
            s_maskA = m_maskA;
            s_maskB = m_maskB;
            s_renamesUsed = m_renames;
            s_features = m_features;
            std::sort(s_features.begin(), s_features.end(),
                      [](const GcFeature& a, const GcFeature& b) { return a.id < b.id; });
            StrCopy(s_accountName, m_loginName, GC_ACCOUNT_CHARS);
            if (!m_noCharacter)
                StrCopy(s_character, m_requested, GC_NAME_CHARS);
            if (!s_character[0] && GcCharListCount())
                memcpy(s_character, GcCharListAt(0)->bytes + GC_CHAR_OFFSET_NAME, sizeof(s_character));
            if (m_noCharacter && s_linkValue >= 0 && s_linkError == 0)
                GcAuthCmdSendPlayerStatus(1);
        }
        PutStr(m_record + GC_LOGIN_OFFSET_CHARACTER, s_character, GC_NAME_CHARS);
        IGcApiPost(GC_EVENT_LOGIN, m_record, sizeof(m_record));
    }

    uint8_t m_userId[16] = {};
    uint8_t m_token[16] = {};
    char16_t m_loginName[GC_ACCOUNT_CHARS] = {};
    char16_t m_provider[GC_PROVIDER_CHARS] = {};
    char16_t m_requested[GC_NAME_CHARS] = {};
    bool m_noCharacter = false;
    uint8_t m_record[GC_LOGIN_RECORD_BYTES] = {};
    uint32_t m_region = 0, m_flags = 0, m_accountType = 0, m_renames = 0;
    uint64_t m_maskA = 0, m_maskB = 0;
    uint8_t m_sessionKey[16] = {}, m_characterId[16] = {};
    std::vector<GcFeature> m_features;
};

// Requests that the plain result (3 or 27) completes; the payload is the error and a name.
class GcTransNamed : public GcTrans {
public:
    GcTransNamed(unsigned kind, unsigned msgId, unsigned eventId, const char16_t* name)
        : GcTrans(GC_TRANS_AUTH | kind, GC_PROTOCOL_AUTH), m_msgId(msgId), m_eventId(eventId), m_hasName(name) {
        if (name)
            StrCopy(m_name, name, GC_NAME_CHARS);
    }
    void OnSendTrans() override {
        if (m_hasName)
            GcAuthCmdSendTransName(m_msgId, m_seq, m_name);
        else
            GcAuthCmdSendTransOnly(m_msgId, m_seq);
    }
    void OnPostEvent() override {
        uint8_t payload[4 + 2 * GC_NAME_CHARS] = {};
        PutU32(payload, m_error);
        if (!m_hasName) {
            IGcApiPost(m_eventId, payload, 4);
            return;
        }
        PutStr(payload + 4, m_name, GC_NAME_CHARS);
        if (!m_error && Kind() == GC_KIND_CHARACTER_DELETE)
            if (GcCharacter* c = GcCharListFindOrAdd(m_name))
                PutU32(c->bytes, GC_CHARACTER_DELETED);
        IGcApiPost(m_eventId, payload, sizeof(payload));
    }

    unsigned m_msgId;
    unsigned m_eventId;
    bool m_hasName;
    char16_t m_name[GC_NAME_CHARS] = {};
};

class GcTransDistrictCounts : public GcTrans {
public:
    GcTransDistrictCounts() : GcTrans(GC_TRANS_AUTH | GC_TRANS_GAME | GC_KIND_DISTRICT_COUNTS, GC_PROTOCOL_AUTH) {}
    void OnSendTrans() override { GcAuthCmdSendDistrictCounts(m_seq, m_words[0], m_words[1], m_words[2]); }
    void OnPostEvent() override {
        uint8_t payload[64] = {};
        PutU32(payload, m_error);
        for (unsigned i = 0; i < 3; ++i)
            PutU32(payload + 4 + 4 * i, m_words[i]);
        PutU32(payload + 16, m_total);
        for (unsigned i = 0; i < GC_DISTRICTS; ++i)
            PutU32(payload + 20 + 4 * i, m_counts[i]);
        IGcApiPost(GC_EVENT_DISTRICT_COUNTS, payload, sizeof(payload));
    }
    uint32_t m_words[3] = {};
    uint32_t m_total = 0;
    uint32_t m_counts[GC_DISTRICTS] = {};
};

class GcTransTravel : public GcTrans {
public:
    GcTransTravel() : GcTrans(GC_TRANS_AUTH | GC_TRANS_GAME | GC_KIND_TRAVEL, GC_PROTOCOL_AUTH) {}
    void OnSendTrans() override {
        GcAuthCmdSendTravel(m_seq, m_gameType, m_map, m_c, m_region, m_extraId, m_value);
    }
    void OnRecvAddress(const NetAddr* addr, uint32_t region) override {
        m_region = region;
        m_addr = *addr;
    }
    void OnPostEvent() override {
        uint8_t payload[GC_TRAVEL_RECORD_BYTES] = {};
        PutU32(payload, m_error);
        PutU32(payload + 4, m_gameType);
        PutU32(payload + 8, m_map);
        PutU32(payload + 12, m_c);
        PutU32(payload + 16, m_region);
        PutU32(payload + 20, m_value);
        memcpy(payload + 24, m_characterId, 16);
        memcpy(payload + 40, m_extraId, 16);
        memcpy(payload + 56, &m_addr, 24);
        PutU32(payload + 80, m_replyWord);
        if (!m_error)
            s_region = m_region;
        IGcApiPost(GC_EVENT_TRAVEL, payload, sizeof(payload));
    }
    uint32_t m_gameType = 0, m_map = 0, m_c = 0, m_region = 0, m_value = 0, m_replyWord = 0;
    uint8_t m_characterId[16] = {}, m_extraId[16] = {};
    NetAddr m_addr = {};
};

class GcTransCharacterSelect : public GcTrans {
public:
    GcTransCharacterSelect() : GcTrans(GC_TRANS_AUTH | GC_KIND_CHARACTER_SELECT, GC_PROTOCOL_AUTH) {}
    void OnSendTrans() override { GcAuthCmdSendTransName(GC_AUTH_CS_CHARACTER_SELECT, m_seq, m_name); }
    void OnRecvAddress(const NetAddr* addr, uint32_t region) override {
        m_addr = *addr;
        m_region = region;
    }
    void OnPostEvent() override {
        uint8_t payload[88] = {};
        PutU32(payload, m_error);
        PutStr(payload + 4, m_name, GC_NAME_CHARS);
        memcpy(payload + 44, m_characterId, 16);
        memcpy(payload + 60, &m_addr, 24);
        PutU32(payload + 84, m_region);
        if (!m_error) {
            StrCopy(s_character, m_name, GC_NAME_CHARS);
            memcpy(s_characterId, m_characterId, 16);
        }
        IGcApiPost(GC_EVENT_CHARACTER_SELECT, payload, sizeof(payload));
    }
    char16_t m_name[GC_NAME_CHARS] = {};
    uint8_t m_characterId[16] = {};
    NetAddr m_addr = {};
    uint32_t m_region = 0;
};

class GcTransGameConnect : public GcTrans {
public:
    GcTransGameConnect() : GcTrans(GC_TRANS_GAME | GC_KIND_GAME_CONNECT, GC_PROTOCOL_GAME) {}
    bool OnConnect() override {
        // The link before this one must be gone first.
        if (GcGameIsConnecting() || GcGameGetConnection())
            return false;
        memset(s_ping, 0, sizeof(s_ping));
        uint32_t header[GC_GAME_CONNECT_HEADER_BYTES / 4] = {GC_CONNECT_HEADER_VERSION, RtlGetBuildId(), 1,
                                                             m_words[0], m_words[1], m_words[2]};
        memcpy(header + 6, s_sessionKey, 16);
        memcpy(header + 10, s_characterId, 16);
        header[14] = m_words[3];
        header[15] = m_words[4];
        uint8_t bytes[GC_GAME_CONNECT_HEADER_BYTES];
        for (unsigned i = 0; i < sizeof(bytes); ++i)
            bytes[i] = (uint8_t)(header[i / 4] >> (8 * (i % 4)));
        GcGameConnect(m_seq, &m_addr, sizeof(bytes), bytes);
        return true;
    }
    void OnSendTrans() override {}
    void OnPostEvent() override {
        uint8_t payload[48] = {};
        PutU32(payload, m_error);
        PutU32(payload + 4, m_words[0]);
        PutU32(payload + 8, m_words[1]);
        memcpy(payload + 12, &m_addr, 24);
        PutU32(payload + 36, m_words[2]);
        PutU32(payload + 40, m_words[3]);
        PutU32(payload + 44, m_words[4]);
        IGcApiPost(GC_EVENT_GAME_CONNECT, payload, sizeof(payload));
    }
    uint32_t m_words[5] = {};  // a, b, c, d, e
    NetAddr m_addr = {};
};

static int Query(GcTrans* t, uint32_t* linkId) {
    switch (t->m_protocol) {
        case GC_PROTOCOL_AUTH:
            return GcAuthCmdQueryServerError(linkId);
        case GC_PROTOCOL_GAME:
            *linkId = 0;
            return GcGameGetErrorState();
        default:
            ASSERT_SWITCH(protocol);
    }
}

static void Finish(GcTrans* t) {
    t->OnPostEvent();
    if (t->m_error == GC_ERROR_SESSION || (t->m_type & GC_TRANS_POST_SESSION))
        IGcApiPostSession();
    std::erase(s_pending, t);
    delete t;
}

static void Step(GcTrans* t) {
    for (;;) {
        if (t->m_error || t->m_state == GC_STATE_DONE) {
            Finish(t);
            return;
        }
        unsigned oldState = t->m_state;
        switch (t->m_state) {
            case GC_STATE_NEW:
                if (!t->OnConnect())
                    return;
                t->m_state = GC_STATE_CONNECTING;
                break;
            case GC_STATE_CONNECTING: {
                int result = Query(t, &t->m_linkId);
                if (result == 0) {
                    t->OnSendTrans();
                    t->m_state = GC_STATE_SENT;
                } else if (result == -1) {
                    return;
                } else {
                    t->m_error = (uint32_t)result;
                }
                break;
            }
            case GC_STATE_SENT: {
                uint32_t linkId;
                int result = Query(t, &linkId);
                if (result == 0 && linkId == t->m_linkId)
                    return;
                // The link the request went out on is gone, whatever the connection does now.
                t->m_error = GC_ERROR_LINK_LOST;
                break;
            }
        }
        if (!(t->m_error || t->m_state != oldState))
            AssertFail("m_error || (m_state != oldState)", ASSERT_FILE, __LINE__);
    }
}

static void FlushIfDue() {
    if (s_queue && MsgQueueTimeToFlush(s_queue) <= 0.0f)
        MsgQueueFlush(s_queue);
}

void GcTransPump() {
    while (!s_pending.empty()) {
        GcTrans* head = s_pending.front();
        Step(head);
        if (!s_pending.empty() && s_pending.front() == head)
            break;
    }
    FlushIfDue();
}

static void Start(GcTrans* t) {
    s_pending.push_back(t);
    GcTransPump();
}

void IGcTransStart(GcTrans* t) {
    Start(t);
}

GcTrans* IGcTransFind(uint32_t seq) {
    return FindTrans(seq);
}

GcTrans* IGcTransFindWaiting(uint32_t seq, unsigned kind) {
    return FindWaiting(seq, kind);
}

void IGcTransComplete(GcTrans* t, uint32_t error) {
    Complete(t, error);
}

static void CancelByMask(uint32_t mask) {
    for (GcTrans* t : s_pending)
        if ((mask & 0xffff0000 & t->m_type) || (mask & 0xffff) == (t->m_type & 0xffff))
            t->m_error = GC_ERROR_CANCELLED;
    if (mask & GC_TRANS_LEAVE_GAME)
        NetGameClientDisconnect(false);
}

void IGcApiCancelByMask(uint32_t mask) {
    CancelByMask(mask);
}

// Start-up and shutdown

static void OnFlushTimer(const EventHeader*, const void*) {
    FlushIfDue();
    if (s_started)
        EventSetTimer(GC_FLUSH_MS_DEFAULT / 1000.0f, OnFlushTimer, 0);
}

bool NetGameClientInit(const NetGameClientOptions& options) {
    s_context = EventContextGetActive();
    s_queue = MsgQueueCreate(s_flushMs);
    s_started = true;
    bool fatal = !IGcApiPlatformInit(options);
    GcAuthRegisterProtocol();
    GcGameRegisterProtocol();
    GcConnInit(s_context, options.port, options.fqdn);
    GcSrvInit();
    IGcApiLoginInit(options.portal, options.portalPort);
    EventSetTimer(GC_FLUSH_MS_DEFAULT / 1000.0f, OnFlushTimer, 0);
    GcConnOpenAuth(GC_DNS_AUTH, GcAuthGetPreferredAddress());
    return !fatal;
}

void NetGameClientGetCharacterId(uint8_t out[16]) {
    memcpy(out, s_characterId, sizeof(s_characterId));
}

bool NetGameClientIsStarted() {
    return s_started;
}

void NetGameClientShutdown() {
    while (!s_pending.empty()) {
        delete s_pending.back();
        s_pending.pop_back();
    }
    s_started = false;
    IGcApiLoginShutdown();
    EventKillTimer(OnFlushTimer, 0);
    MsgQueueFlush(s_queue);
    GcConnShutdown();
    GcConnWaitIdle();
    GcSrvReleaseAll();
    GcSrvShutdown();
    GcAuthUnregisterProtocol();
    IGcApiPlatformShutdown();
    MsgQueueDestroy(s_queue);
    s_queue = nullptr;
    ResetSession();
    GcCharListClear();
    s_accountName[0] = 0;
    s_linkValue = s_linkError = s_serverFileState = -1;
    s_language = 0;
    s_context = nullptr;
}

bool NetGameClientSetAuthServer(const char16_t* text) {
    NetAddr addr;
    if (!AddrFromString(&addr, text, GC_CONN_DEFAULT_PORT)) {
        GcConnSetAuthAddress(nullptr);
        return false;
    }
    LogWrite(LOG_TYPE_PERF, "AuthSrv (%S)", text);
    GcConnSetAuthAddress(&addr);
    return true;
}

void NetGameClientSetFlushMs(unsigned ms) {
    // The interface sets this every tick, also before the client has started or after it
    // stopped: the interval is kept for the next queue.
    s_flushMs = ms;
    if (!s_queue)
        return;
    MsgQueueSetInterval(s_queue, ms);
    if (MsgQueueTimeToFlush(s_queue) <= 0.0f)
        MsgQueueFlush(s_queue);
}

// Log-in and session

void NetGameClientLoginWithToken(const uint8_t userId[16], const uint8_t token[16], const char16_t* loginName,
                                 const char16_t* provider, const char16_t* characterName) {
    CancelByMask(0xdfffffff);
    GcTransLogin* t = new GcTransLogin;
    memcpy(t->m_userId, userId, 16);
    memcpy(t->m_token, token, 16);
    StrCopy(t->m_loginName, loginName ? loginName : u"", GC_ACCOUNT_CHARS);
    StrCopy(t->m_provider, provider ? provider : u"Portal", GC_PROVIDER_CHARS);
    t->m_noCharacter = !characterName;
    StrCopy(t->m_requested, characterName ? characterName : u"", GC_NAME_CHARS);
    Start(t);
}

void NetGameClientLogout() {
    CancelByMask(0xffffffff);
    GcTransPump();
    GcAuthCmdSendLogout(0);
    ResetSession();
    IGcApiPostSession();
    GcCharListClear();
    s_maskA = s_maskB = 0;
}

void NetGameClientCancel(uint32_t code) {
    LogWrite(LOG_TYPE_PERF, "%s", "NetGameClientCancel");
    if (code == 1)
        GcWebCancel();
    CancelByMask(code & 0xffff);
    GcTransPump();
}

bool NetGameClientIsCharacterSelected() {
    return s_character[0] && GcAuthIsLoggedIn();
}

// Requests

void NetGameClientResendEmail() {
    Start(new GcTransNamed(GC_KIND_RESEND_EMAIL, GC_AUTH_CS_RESEND_EMAIL, GC_EVENT_ACCOUNT_RESEND_EMAIL, nullptr));
}

void NetGameClientDeleteCharacter(const char16_t* name) {
    Start(new GcTransNamed(GC_KIND_CHARACTER_DELETE, GC_AUTH_CS_CHARACTER_DELETE, GC_EVENT_CHARACTER_DELETE, name));
}

void NetGameClientSelectCharacter(const char16_t* name) {
    s_character[0] = 0;
    GcTransCharacterSelect* t = new GcTransCharacterSelect;
    StrCopy(t->m_name, name, GC_NAME_CHARS);
    Start(t);
}

void NetGameClientGetDistrictCounts(uint32_t a, uint32_t b, uint32_t c) {
    GcTransDistrictCounts* t = new GcTransDistrictCounts;
    t->m_words[0] = a;
    t->m_words[1] = b;
    t->m_words[2] = c;
    Start(t);
}

void NetGameClientTravel(uint32_t gameType, uint32_t map, uint32_t c, int32_t region, const char16_t* characterName,
                         const uint8_t characterId[16], const uint8_t extraId[16], uint32_t value) {
    CancelByMask(GC_TRANS_GAME);
    if (characterName)
        StrCopy(s_character, characterName, GC_NAME_CHARS);
    if (characterId)
        memcpy(s_characterId, characterId, 16);
    GcTransTravel* t = new GcTransTravel;
    t->m_gameType = gameType;
    t->m_map = map;
    t->m_c = c;
    t->m_region = region == GC_REGION_CURRENT ? s_region : (uint32_t)region;
    t->m_value = value;
    if (characterId)
        memcpy(t->m_characterId, characterId, 16);
    if (extraId)
        memcpy(t->m_extraId, extraId, 16);
    Start(t);
}

void NetGameClientTravelDefault() {
    CancelByMask(GC_TRANS_GAME);
    GcTransTravel* t = new GcTransTravel;
    t->m_gameType = 11;
    t->m_region = s_region;
    Start(t);
}

void NetGameClientEnterGame() {
    NetGameClientTravelDefault();
}

void NetGameClientConnectGame(uint32_t a, uint32_t b, const NetAddr* serverAddress, uint32_t c, uint32_t d,
                              uint32_t e) {
    CancelByMask(GC_TRANS_GAME | GC_TRANS_LEAVE_GAME);
    GcTransGameConnect* t = new GcTransGameConnect;
    uint32_t words[5] = {a, b, c, d, e};
    memcpy(t->m_words, words, sizeof(words));
    t->m_addr = *serverAddress;
    Start(t);
}

int NetGameClientSendAuthText(const char16_t* text) {
    uint32_t linkId;
    int error = GcAuthCmdQueryServerError(&linkId);
    if (error)
        return error;
    GcAuthCmdSendText(text);
    return 0;
}

void NetGameClientSetLanguage(unsigned index) {
    if (index > GC_LANGUAGE_MAX || index == s_language)
        return;
    s_language = index;
    GcAuthCmdSendLanguage(index);
}

void NetGameClientSetPlayerStatus(uint32_t status) {
    uint32_t linkId;
    if (GcAuthCmdQueryServerError(&linkId) == 0)
        GcAuthCmdSendPlayerStatus(status);
}

// Getters

bool NetGameClientGetCharacter(unsigned index, uint8_t out[GC_CHARACTER_SUMMARY_BYTES]) {
    const GcCharacter* c = GcCharListAt(index);
    if (!c) {
        memset(out, 0, GC_CHARACTER_SUMMARY_BYTES);
        return false;
    }
    memcpy(out, c->bytes, GC_CHARACTER_SUMMARY_BYTES);
    return true;
}

void NetGameClientFindCharacter(const char16_t* name, uint8_t out[GC_CHARACTER_SUMMARY_BYTES]) {
    const GcCharacter* c = GcCharListFind(name ? name : s_character);
    if (c)
        memcpy(out, c->bytes, GC_CHARACTER_SUMMARY_BYTES);
    else
        memset(out, 0, GC_CHARACTER_SUMMARY_BYTES);
}

unsigned NetGameClientGetCharacterCount() {
    return GcCharListCount();
}

void NetGameClientGetAccountName(char16_t* buffer, unsigned chars) {
    ASSERT(buffer);
    StrCopy(buffer, s_accountName, chars);
}

void NetGameClientGetCurrentCharacter(char16_t* buffer, unsigned chars) {
    ASSERT(buffer);
    StrCopy(buffer, s_character, chars);
}

void NetGameClientGetMachineId(uint8_t out[16]) {
    ASSERT_MSG(out, "guid");
    memcpy(out, GcAuthGetMachineId(), 16);
}

bool NetGameClientGetMessageRecord(const uint8_t key[16], GcMessageRecord* info) {
    ASSERT(info);
    for (const GcMessageRecord& record : s_messageRecords) {
        if (!memcmp(record.key, key, sizeof(record.key))) {
            *info = record;
            return true;
        }
    }
    *info = {};
    return false;
}

unsigned NetGameClientGetLoginKind() {
    return s_loginKind;
}

uint32_t NetGameClientGetRegion() {
    return s_region;
}

uint32_t NetGameClientGetHomeRegion() {
    return s_homeRegion;
}

uint64_t NetGameClientGetAccessMaskA() {
    return s_maskA;
}

uint64_t NetGameClientGetAccessMaskB() {
    return s_maskB;
}

unsigned NetGameClientGetFeatureCount(unsigned featureId) {
    auto at = std::lower_bound(s_features.begin(), s_features.end(), featureId,
                               [](const GcFeature& f, unsigned id) { return f.id < id; });
    return at != s_features.end() && at->id == featureId ? at->count : 0;
}

int NetGameClientGetLastError(int* out) {
    *out = s_linkError ? -1 : s_linkValue;
    return s_linkError;
}

int NetGameClientGetServerFileState() {
    return s_serverFileState;
}

void NetGameClientGetPing(unsigned* outLast, unsigned* outAverage) {
    *outLast = s_ping[0];
    unsigned sum = 0, count = 0;
    while (count < GC_PING_SAMPLES && s_ping[count])
        sum += s_ping[count++];
    *outAverage = count ? sum / count : 0;
}

void NetGameClientRecordPing(unsigned value) {
    if (value <= GC_PING_MAX_MS) {
        memmove(s_ping + 1, s_ping, sizeof(s_ping) - sizeof(s_ping[0]));
        s_ping[0] = value;
    }
    IGcApiPost(GC_EVENT_PING, nullptr, 0);
}

void NetGameClientSetRegion(int32_t region) {
    if (region != GC_REGION_CURRENT)
        s_region = (uint32_t)region;
}

// Saved log-in. The read event carries the account name only: every event is recorded, and
// the password must never reach a recording or a log. The screen takes it with
// NetGameClientTakeSavedPassword, which wipes the API's copy.

static void OnCredRead(const OsCredential* credential, void*) {
    uint8_t payload[GC_SAVED_LOGIN_RECORD_BYTES] = {};
    memset(s_savedPassword, 0, sizeof(s_savedPassword));
    if (!credential) {
        PutU32(payload, GC_ERROR_NO_SAVED_LOGIN);
    } else {
        PutStr(payload + 4, credential->userName, GC_ACCOUNT_CHARS);
        unsigned chars = credential->secretChars < 101 ? credential->secretChars : 100;
        memcpy(s_savedPassword, credential->secret, 2 * chars);
    }
    IGcApiPost(GC_EVENT_SAVED_LOGIN_READ, payload, sizeof(payload));
}

void NetGameClientReadSavedLogin() {
    OsCredRead(OnCredRead, nullptr);
}

void NetGameClientTakeSavedPassword(char16_t* buffer, unsigned chars) {
    ASSERT(buffer);
    StrCopy(buffer, s_savedPassword, chars);
    memset(s_savedPassword, 0, sizeof(s_savedPassword));
}

static void OnCredWritten(bool succeeded, void*) {
    uint32_t result = succeeded ? 0 : (uint32_t)GC_ERROR_SAVE_LOGIN;
    IGcApiPost(GC_EVENT_SAVED_LOGIN_WRITE, &result, sizeof(result));
}

void NetGameClientSaveLogin(const char16_t* accountName, const char16_t* password) {
    OsCredWrite(accountName, password, OnCredWritten, nullptr);
}

static void OnCredDeleted(bool succeeded, void*) {
    uint32_t result = succeeded ? 0 : (uint32_t)GC_ERROR_DELETE_LOGIN;
    IGcApiPost(GC_EVENT_SAVED_LOGIN_DELETE, &result, sizeof(result));
}

void NetGameClientDeleteSavedLogin() {
    OsCredDelete(OnCredDeleted, nullptr);
}

// Only where a Secret Service answers: elsewhere a remembered password could not be kept.
bool NetGameClientCanSavePassword() {
    return OsCredIsAvailable();
}

// Internal interface

EventContext* IGcApiGetContext() {
    return s_context;
}

MsgQueue* IGcApiGetQueue() {
    return s_queue;
}

void IGcApiPost(unsigned id, const void* data, unsigned bytes) {
    if (s_context && EventPost(s_context, 0, id, data, bytes))
        GcSrvNotePost(bytes);
}

void IGcApiPostTextMessage(uint32_t code, uint32_t word, const char16_t* first, const char16_t* second) {
    uint8_t payload[8 + 2 * 2 * GC_TEXT_CHARS];
    PutU32(payload, code);
    PutU32(payload + 4, word);
    unsigned bytes = 8;
    for (const char16_t* text : {first, second}) {
        unsigned chars = 0;
        while (chars < GC_TEXT_CHARS - 1 && text[chars])
            ++chars;
        memcpy(payload + bytes, text, 2 * chars);
        memset(payload + bytes + 2 * chars, 0, 2);
        bytes += 2 * (chars + 1);
    }
    IGcApiPost(GC_EVENT_AUTH_MESSAGE, payload, bytes);
}

void IGcApiPostSession() {
    uint32_t value = s_character[0] && GcAuthIsLoggedIn() ? 1 : 0;
    IGcApiPost(GC_EVENT_SESSION, &value, sizeof(value));
}

void IGcApiLinkReady(uint32_t value) {
    s_linkValue = (int)value;
    s_linkError = 0;
    IGcApiPost(GC_EVENT_AUTH_READY, &value, sizeof(value));
}

void IGcApiServerFileDone() {
    s_serverFileState = 0;
    IGcApiPost(GC_EVENT_SERVER_FILE, nullptr, 0);
}

void IGcApiRecvResult(uint32_t trans, uint32_t error) {
    if (GcTrans* t = FindWaiting(trans, 0))
        Complete(t, error);
}

void IGcApiRecvResultWords(uint32_t trans, uint32_t a, uint32_t b, uint32_t error) {
    GcTrans* t = FindWaiting(trans, 0);
    if (!t)
        return;
    if (t->Kind() == GC_KIND_LOGIN) {
        GcTransLogin* login = (GcTransLogin*)t;
        PutU32(login->m_record + GC_LOGIN_OFFSET_WORDS, a);
        PutU32(login->m_record + GC_LOGIN_OFFSET_WORDS + 4, b);
    }
    Complete(t, error);
}

void IGcApiRecvAccountData(const GcAccountData& data) {
    GcTrans* t = FindWaiting(data.trans, 0);
    if (!t)
        return;
    if (t->Kind() == GC_KIND_LOGIN) {
        GcTransLogin* login = (GcTransLogin*)t;
        login->m_region = data.region;
        login->m_flags = data.flags;
        login->m_maskA = data.maskA;
        login->m_maskB = data.maskB;
        memcpy(login->m_sessionKey, data.sessionKey, 16);
        memcpy(login->m_characterId, data.characterId, 16);
        login->m_accountType = data.accountType;
        login->m_renames = data.renamesUsed;
        // The count is the server's: past the field's room or not whole entries, the reply
        // is bad and the log-in fails.
        if (data.featureBytes > GC_FEATURE_BYTES || data.featureBytes % sizeof(GcFeature)) {
            LogWrite(LOG_TYPE_ERROR, "Account data refused: %u feature bytes", data.featureBytes);
            Complete(t, GC_ERROR_BAD_REPLY);
            return;
        }
        login->m_features.resize(data.featureBytes / sizeof(GcFeature));
        if (data.featureBytes)
            memcpy(login->m_features.data(), data.features, data.featureBytes);
        uint8_t* r = login->m_record;
        PutU32(r + GC_LOGIN_OFFSET_REGION, data.region);
        PutU32(r + GC_LOGIN_OFFSET_FLAGS, data.flags);
        PutU32(r + GC_LOGIN_OFFSET_ACCOUNT_TYPE, data.accountType);
        memcpy(r + GC_LOGIN_OFFSET_SESSION_KEY, data.sessionKey, 16);
        memcpy(r + GC_LOGIN_OFFSET_CHARACTER_ID, data.characterId, 16);
        memcpy(r + GC_LOGIN_OFFSET_MASK_A, &data.maskA, 8);
        memcpy(r + GC_LOGIN_OFFSET_MASK_B, &data.maskB, 8);
        r[GC_LOGIN_OFFSET_BYTE] = data.byteValue;
        PutU32(r + GC_LOGIN_OFFSET_RENAMES, data.renamesUsed);
    } else if (t->Kind() == GC_KIND_CHARACTER_SELECT) {
        memcpy(((GcTransCharacterSelect*)t)->m_characterId, data.characterId, 16);
    }
}

void IGcApiRecvAccountState(uint32_t trans, uint32_t value) {
    if (GcTrans* t = FindWaiting(trans, GC_KIND_LOGIN))
        PutU32(((GcTransLogin*)t)->m_record + GC_LOGIN_OFFSET_ACCOUNT_STATE, value);
    s_accountState = value;
    IGcApiPost(GC_EVENT_ACCOUNT_STATE, &value, sizeof(value));
}

void IGcApiRecvAuthData(uint32_t trans, unsigned bytes, const uint8_t* data) {
    GcTrans* t = FindWaiting(trans, GC_KIND_LOGIN);
    if (!t)
        return;
    if (bytes > GC_AUTH_DATA_BYTES) {
        LogWrite(LOG_TYPE_ERROR, "Account blob refused: %u bytes", bytes);
        Complete(t, GC_ERROR_BAD_REPLY);
        return;
    }
    s_authData.assign(data, data + bytes);
    s_authDataError = 0;
}

void IGcApiRecvCharacter(uint32_t trans, const uint8_t id[16], uint32_t serverWord, const char16_t* name,
                         unsigned bytes, const uint8_t* summary) {
    GcTrans* t = FindWaiting(trans, GC_KIND_LOGIN);
    if (!t)
        return;
    if (bytes > GC_SUMMARY_BYTES) {
        LogWrite(LOG_TYPE_ERROR, "Character summary refused: %u bytes", bytes);
        Complete(t, GC_ERROR_BAD_REPLY);
        return;
    }
    GcCharacter* c = GcCharListFindOrAdd(name);
    if (!c)
        return;
    PutU32(c->bytes, 0);
    PutU32(c->bytes + GC_CHAR_OFFSET_COUNT, bytes);
    memcpy(c->bytes + GC_CHAR_OFFSET_ID, id, 16);
    memset(c->bytes + GC_CHAR_OFFSET_SUMMARY, 0, GC_SUMMARY_BYTES);
    memcpy(c->bytes + GC_CHAR_OFFSET_SUMMARY, summary, bytes);
    PutU32(c->bytes + GC_CHAR_OFFSET_SERVER_WORD, serverWord);
}

void IGcApiRecvDistrictCounts(uint32_t trans, unsigned count, const uint32_t* entries) {
    GcTrans* t = FindTrans(trans);
    if (!t || t->Kind() != GC_KIND_DISTRICT_COUNTS)
        return;
    GcTransDistrictCounts* d = (GcTransDistrictCounts*)t;
    if (count > GC_DISTRICTS) {
        LogWrite(LOG_TYPE_ERROR, "District counts refused: %u entries", count);
        Complete(t, GC_ERROR_BAD_REPLY);
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        uint32_t index = entries[2 * i], value = entries[2 * i + 1];
        if (index < GC_DISTRICTS)
            d->m_counts[index] = value;
        d->m_total += value;
    }
    Complete(t, 0);
}

void IGcApiRecvTravel(uint32_t trans, uint32_t gameType, uint32_t map, const NetAddr* addr, uint32_t word) {
    GcTrans* t = FindTrans(trans);
    if (!t || t->Kind() != GC_KIND_TRAVEL)
        return;
    GcTransTravel* travel = (GcTransTravel*)t;
    travel->m_gameType = gameType;
    travel->m_map = map;
    travel->m_addr = *addr;
    travel->m_replyWord = word;
    Complete(t, 0);
}

void IGcApiRecvAddress(uint32_t trans, uint32_t region, const NetAddr* addr, uint32_t error) {
    GcTrans* t = FindWaiting(trans, 0);
    if (!t)
        return;
    t->OnRecvAddress(addr, region);
    Complete(t, error);
}

void IGcApiRecvMessagesEnd(uint32_t code) {
    if (code) {
        IGcApiPostTextMessage(code, 0, u"", u"");
    } else if (!s_messageRecords.empty()) {
        uint32_t count = (uint32_t)s_messageRecords.size();
        IGcApiPost(GC_EVENT_MESSAGES_LOADED, &count, sizeof(count));
    }
}

void IGcApiRecvMessageRecord(const GcMessageRecord& record, bool isNew) {
    if (s_messageRecords.size() >= GC_MESSAGE_RECORDS_MAX) {
        if (!s_messageRecordsFullLogged)
            LogWrite(LOG_TYPE_ERROR, "The server sent more than %u message records: the rest are left out",
                     GC_MESSAGE_RECORDS_MAX);
        s_messageRecordsFullLogged = true;
        return;
    }
    s_messageRecords.push_back(record);
    if (isNew)
        IGcApiPost(GC_EVENT_MESSAGE_NEW, record.key, sizeof(record.key));
}

void IGcApiGameLinkUp(uint32_t trans, uint32_t code) {
    GcTrans* t = FindWaiting(trans, GC_KIND_GAME_CONNECT);
    if (!t)
        return;
    Complete(t, code);
    if (code)
        return;
    MsgConnSetQueue(GcGameGetConnection(), s_queue);
    GcAgentSetConnection(GcGameGetConnection());
    GcGameSetLinkUp();
    GcReportSendOnce(GcGameGetConnection());
}

void IGcApiRecvRights(uint64_t maskA, uint64_t maskB, unsigned bytes, const uint8_t* features) {
    if (bytes > GC_FEATURE_BYTES || bytes % sizeof(GcFeature)) {
        LogWrite(LOG_TYPE_ERROR, "Account rights refused: %u feature bytes", bytes);
        return;
    }
    s_maskA = maskA;
    s_maskB = maskB;
    s_features.resize(bytes / sizeof(GcFeature));
    if (bytes)
        memcpy(s_features.data(), features, bytes);
    std::sort(s_features.begin(), s_features.end(), [](const GcFeature& a, const GcFeature& b) { return a.id < b.id; });
    IGcApiPost(GC_EVENT_ACCOUNT_RIGHTS, nullptr, 0);
}

uint32_t IGcApiGetAccountState() {
    return s_accountState;
}

void IGcApiSetHomeRegion(uint32_t region) {
    s_homeRegion = region;
}

void IGcApiSetAccountKind(uint32_t accountType, unsigned loginKind) {
    s_accountType = accountType;
    s_loginKind = loginKind;
}

void IGcApiSetAccountName(const char16_t* name) {
    StrCopy(s_accountName, name, GC_ACCOUNT_CHARS);
}

void IGcApiCharacterCreated(const char16_t* name, const uint8_t id[16], unsigned bytes, const uint8_t* summary) {
    ASSERT(bytes <= GC_SUMMARY_BYTES);
    GcCharacter* c = GcCharListFindOrAdd(name);
    if (!c)
        return;
    PutU32(c->bytes, 0);
    PutU32(c->bytes + GC_CHAR_OFFSET_COUNT, bytes);
    memcpy(c->bytes + GC_CHAR_OFFSET_ID, id, 16);
    memset(c->bytes + GC_CHAR_OFFSET_SUMMARY, 0, GC_SUMMARY_BYTES);
    memcpy(c->bytes + GC_CHAR_OFFSET_SUMMARY, summary, bytes);
}

void IGcApiCharacterRenamed(const char16_t* oldName, const char16_t* newName) {
    if (GcCharacter* c = GcCharListRename(oldName, newName))
        PutU32(c->bytes + GC_CHAR_OFFSET_SERVER_WORD, 0);
}

int IGcApiGetAuthDataState() {
    return s_authDataError;
}

void IGcApiSetAuthDataState(int error) {
    s_authDataError = error;
}

const uint8_t* IGcApiGetAuthData(unsigned* bytes) {
    *bytes = (unsigned)s_authData.size();
    return s_authData.data();
}

void IGcApiStoreAuthData(unsigned bytes, const uint8_t* data) {
    ASSERT(bytes <= GC_AUTH_DATA_BYTES);
    s_authData.assign(data, data + bytes);
}

uint32_t NetGameClientGetAccountType() {
    return s_accountType;
}

uint32_t NetGameClientGetRenamesUsed() {
    return s_renamesUsed;
}

void NetGameClientAddRenameUsed() {
    ++s_renamesUsed;
}

int NetGameClientSendAcknowledge(uint8_t value) {
    uint32_t linkId;
    int error = GcAuthCmdQueryServerError(&linkId);
    if (error)
        return error;
    GcAuthCmdSendAcknowledge(value);
    return 0;
}
