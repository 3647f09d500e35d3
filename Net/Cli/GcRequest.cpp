// The account, character, friend, account-blob and shop requests of the client API
// (Net/Cli/GcApi.h): one transaction kind each, sent on the authentication link and ended by
// the plain results (messages 3 and 27) after their own replies have filled them.

#include "Net/Cli/GcApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcConn.h"
#include "Net/Cli/GcTrans.h"
#include "Net/GameLib/GmCredential.h"

#include <string.h>
#include <vector>

constexpr uint32_t GC_KIND_CHANGE_NAME = 2;
constexpr uint32_t GC_KIND_RESET_PASS = 4;
constexpr uint32_t GC_KIND_CHANGE_PASS = 5;
constexpr uint32_t GC_KIND_AUTH_DATA = 7;
constexpr uint32_t GC_KIND_CHARACTER_CREATE = 18;
constexpr uint32_t GC_KIND_CHARACTER_RENAME = 19;
constexpr uint32_t GC_KIND_FRIEND_UPDATE = 22;
constexpr uint32_t GC_KIND_FRIEND_QUERY = 24;
constexpr uint32_t GC_KIND_SHOP_INIT = 28;
constexpr uint32_t GC_KIND_SHOP_CATALOG = 29;
constexpr uint32_t GC_KIND_SHOP_END = 33;

// Account states in which a name change does not take effect at once.
constexpr uint32_t GC_ACCOUNT_STATE_NAME_PENDING_A = 2;
constexpr uint32_t GC_ACCOUNT_STATE_NAME_PENDING_B = 3;

static void Lowered(char16_t* dest, const char16_t* text, unsigned chars) {
    StrCopy(dest, text ? text : u"", chars);
    StrToLower(dest, chars);
}

// An authentication request whose result payload is built at the end; the payload's first
// word is always the error.
class GcTransAuth : public GcTrans {
public:
    GcTransAuth(uint32_t kind, unsigned eventId, unsigned payloadBytes)
        : GcTrans(GC_TRANS_AUTH | kind, GC_PROTOCOL_AUTH), m_eventId(eventId), m_payload(payloadBytes) {}
    void OnPostEvent() override {
        IGcPutU32(m_payload.data(), m_error);
        if (!m_error)
            OnSucceeded();
        IGcApiPost(m_eventId, m_payload.data(), (unsigned)m_payload.size());
    }
    virtual void OnSucceeded() {}

    unsigned m_eventId;
    std::vector<uint8_t> m_payload;
};

class GcTransAccountChangeName : public GcTransAuth {
public:
    GcTransAccountChangeName() : GcTransAuth(GC_KIND_CHANGE_NAME, GC_EVENT_ACCOUNT_CHANGE_NAME, 260) {}
    void OnSendTrans() override {
        GcAuthCmdSendAccountChangeName(m_seq, m_oldDigest, m_newDigest, StrCmp(m_oldName, m_newName) ? m_newName : u"");
    }
    void OnSucceeded() override {
        if (m_updateOnSuccess)
            IGcApiSetAccountName(m_newName);
    }
    char16_t m_oldName[GC_ACCOUNT_CHARS] = {};
    char16_t m_newName[GC_ACCOUNT_CHARS] = {};
    uint8_t m_oldDigest[GC_DIGEST_BYTES] = {};
    uint8_t m_newDigest[GC_DIGEST_BYTES] = {};
    bool m_updateOnSuccess = false;
};

class GcTransAccountChangePass : public GcTransAuth {
public:
    GcTransAccountChangePass() : GcTransAuth(GC_KIND_CHANGE_PASS, GC_EVENT_ACCOUNT_CHANGE_PASS, 132) {}
    void OnSendTrans() override { GcAuthCmdSendAccountChangePass(m_seq, m_oldDigest, m_newDigest); }
    uint8_t m_oldDigest[GC_DIGEST_BYTES] = {};
    uint8_t m_newDigest[GC_DIGEST_BYTES] = {};
};

class GcTransAccountResetPass : public GcTransAuth {
public:
    GcTransAccountResetPass() : GcTransAuth(GC_KIND_RESET_PASS, GC_EVENT_ACCOUNT_RESET_PASS, 132) {}
    void OnSendTrans() override { GcAuthCmdSendAccountResetPass(m_seq, m_name); }
    char16_t m_name[GC_ACCOUNT_CHARS] = {};
};

class GcTransAuthData : public GcTransAuth {
public:
    GcTransAuthData() : GcTransAuth(GC_KIND_AUTH_DATA, GC_EVENT_AUTH_DATA, 4) {}
    void OnSendTrans() override { GcAuthCmdSendAuthData(m_seq, (unsigned)m_data.size(), m_data.data()); }
    void OnPostEvent() override {
        IGcApiSetAuthDataState((int)m_error);
        GcTransAuth::OnPostEvent();
    }
    std::vector<uint8_t> m_data;
};

class GcTransCharacterCreate : public GcTransAuth {
public:
    GcTransCharacterCreate() : GcTransAuth(GC_KIND_CHARACTER_CREATE, GC_EVENT_CHARACTER_CREATE, 112) {}
    void OnSendTrans() override { GcAuthCmdSendCharacterCreate(m_seq, m_name, m_bytes, m_summary); }
    void OnSucceeded() override { IGcApiCharacterCreated(m_name, m_id, m_bytes, m_summary); }
    char16_t m_name[GC_NAME_CHARS] = {};
    uint8_t m_id[16] = {};
    unsigned m_bytes = 0;
    uint8_t m_summary[GC_SUMMARY_BYTES] = {};
};

class GcTransCharacterRename : public GcTransAuth {
public:
    GcTransCharacterRename(bool paid)
        : GcTransAuth(GC_KIND_CHARACTER_RENAME, paid ? GC_EVENT_CHARACTER_PAID_RENAME : GC_EVENT_CHARACTER_RENAME, 84),
          m_msgId(paid ? GC_AUTH_CS_CHARACTER_PAID_RENAME : GC_AUTH_CS_CHARACTER_RENAME) {}
    void OnSendTrans() override { GcAuthCmdSendCharacterRename(m_msgId, m_seq, m_oldName, m_newName); }
    void OnSucceeded() override { IGcApiCharacterRenamed(m_oldName, m_newName); }
    unsigned m_msgId;
    char16_t m_oldName[GC_NAME_CHARS] = {};
    char16_t m_newName[GC_NAME_CHARS] = {};
};

// The server's text reply names the friend as it spells it.
class GcTransFriendUpdate : public GcTransAuth {
public:
    GcTransFriendUpdate() : GcTransAuth(GC_KIND_FRIEND_UPDATE, GC_EVENT_FRIEND_UPDATE, 104) {}
    void OnSendTrans() override {
        if (m_byName)
            GcAuthCmdSendFriendUpdateByName(m_seq, m_state, m_name, m_friendName);
        else
            GcAuthCmdSendFriendUpdate(m_seq, m_state, m_playerId);
    }
    void OnRecvText(const char16_t* text) override { StrCopy(m_friendName, text, GC_NAME_CHARS); }
    void OnPostEvent() override {
        uint8_t* p = m_payload.data();
        IGcPutU32(p + 4, m_state);
        memcpy(p + 8, m_playerId, 16);
        IGcPutStr(p + 24, m_name, GC_NAME_CHARS);
        IGcPutStr(p + 64, m_friendName, GC_NAME_CHARS);
        GcTransAuth::OnPostEvent();
    }
    bool m_byName = false;
    uint32_t m_state = 0;
    uint8_t m_playerId[16] = {};
    char16_t m_name[GC_NAME_CHARS] = {};
    char16_t m_friendName[GC_NAME_CHARS] = {};
};

class GcTransFriendQuery : public GcTransAuth {
public:
    GcTransFriendQuery() : GcTransAuth(GC_KIND_FRIEND_QUERY, GC_EVENT_FRIEND_QUERY, 60) {}
    void OnSendTrans() override { GcAuthCmdSendFriendQuery(m_seq, m_playerId, m_name); }
    void OnRecvText(const char16_t* text) override { StrCopy(m_name, text, GC_NAME_CHARS); }
    void OnPostEvent() override {
        memcpy(m_payload.data() + 4, m_playerId, 16);
        IGcPutStr(m_payload.data() + 20, m_name, GC_NAME_CHARS);
        GcTransAuth::OnPostEvent();
    }
    uint8_t m_playerId[16] = {};
    char16_t m_name[GC_NAME_CHARS] = {};
};

class GcTransShop : public GcTransAuth {
public:
    GcTransShop(uint32_t kind, unsigned msgId, unsigned eventId, unsigned payloadBytes)
        : GcTransAuth(kind, eventId, payloadBytes), m_msgId(msgId) {}
    void OnSendTrans() override {
        if (m_msgId == GC_AUTH_CS_SHOP_END)
            LogWrite(LOG_TYPE_PERF, "%S", u"Gc::GcAuthCmdSendShopEnd");
        GcAuthCmdSendTransOnly(m_msgId, m_seq);
    }
    unsigned m_msgId;
};

// Items arrive one message each; the count word is the server's, so the 129th item ends the
// transaction with the first 128.
class GcTransShopCatalog : public GcTransShop {
public:
    GcTransShopCatalog() : GcTransShop(GC_KIND_SHOP_CATALOG, GC_AUTH_CS_SHOP_CATALOG, GC_EVENT_SHOP_CATALOG,
                                       GC_SHOP_CATALOG_BYTES) {
        LogWrite(LOG_TYPE_PERF, "%S", u"Gc::GcTransShopCatalog::GcTransShopCatalog");
    }
    void AddItem(uint32_t value, const uint8_t record[16]) {
        if (m_count == GC_SHOP_ITEMS_MAX) {
            LogWrite(LOG_TYPE_ERROR, "Shop catalog refused: more than %u items", GC_SHOP_ITEMS_MAX);
            IGcTransComplete(this, GC_ERROR_BAD_REPLY);
            return;
        }
        uint8_t* p = m_payload.data() + 12;
        IGcPutU32(p + 4 * m_count, value);
        for (unsigned word = 0; word < 4; ++word)
            memcpy(p + 4 * GC_SHOP_ITEMS_MAX * (1 + word) + 4 * m_count, record + 4 * word, 4);
        ++m_count;
    }
    void OnPostEvent() override {
        IGcPutU32(m_payload.data() + 4, m_currency);
        IGcPutU32(m_payload.data() + 8, m_count);
        GcTransShop::OnPostEvent();
    }
    uint32_t m_currency = 0;
    unsigned m_count = 0;
};

// Requests

void NetGameClientChangeAccountName(const char16_t* newName, const char16_t* password) {
    GcTransAccountChangeName* t = new GcTransAccountChangeName;
    char16_t account[GC_ACCOUNT_CHARS];
    NetGameClientGetAccountName(account, GC_ACCOUNT_CHARS);
    Lowered(t->m_oldName, account, GC_ACCOUNT_CHARS);
    Lowered(t->m_newName, newName, GC_ACCOUNT_CHARS);
    GmCredentialDigest(t->m_oldName, password, t->m_oldDigest);
    GmCredentialDigest(t->m_newName, password, t->m_newDigest);
    uint32_t state = IGcApiGetAccountState();
    t->m_updateOnSuccess = state != GC_ACCOUNT_STATE_NAME_PENDING_A && state != GC_ACCOUNT_STATE_NAME_PENDING_B;
    IGcPutStr(t->m_payload.data() + 4, t->m_oldName, GC_ACCOUNT_CHARS);
    IGcPutStr(t->m_payload.data() + 4 + 2 * GC_ACCOUNT_CHARS, t->m_newName, GC_ACCOUNT_CHARS);
    IGcTransStart(t);
}

void NetGameClientChangePassword(const char16_t* oldPassword, const char16_t* newPassword) {
    GcTransAccountChangePass* t = new GcTransAccountChangePass;
    char16_t account[GC_ACCOUNT_CHARS];
    NetGameClientGetAccountName(account, GC_ACCOUNT_CHARS);
    GmCredentialDigest(account, oldPassword, t->m_oldDigest);
    GmCredentialDigest(account, newPassword, t->m_newDigest);
    IGcPutStr(t->m_payload.data() + 4, account, GC_ACCOUNT_CHARS);
    IGcTransStart(t);
}

void NetGameClientResetPassword(const char16_t* accountName) {
    GcTransAccountResetPass* t = new GcTransAccountResetPass;
    Lowered(t->m_name, accountName, GC_ACCOUNT_CHARS);
    IGcPutStr(t->m_payload.data() + 4, t->m_name, GC_ACCOUNT_CHARS);
    IGcTransStart(t);
}

bool NetGameClientSetAuthData(unsigned bytes, const void* data) {
    int state = IGcApiGetAuthDataState();
    unsigned storedBytes;
    const uint8_t* stored = IGcApiGetAuthData(&storedBytes);
    if (state == 0 && storedBytes == bytes && (!bytes || !memcmp(stored, data, bytes)))
        return true;
    if (state == -1 || !GcAuthIsLoggedIn())
        return false;
    if (bytes > GC_AUTH_DATA_BYTES)
        AssertFail("bytes <= sizeof(trans->m_authData)", ASSERT_FILE, __LINE__);
    GcTransAuthData* t = new GcTransAuthData;
    t->m_data.assign((const uint8_t*)data, (const uint8_t*)data + bytes);
    IGcApiStoreAuthData(bytes, (const uint8_t*)data);
    IGcTransStart(t);
    return true;
}

unsigned NetGameClientGetAuthData(uint8_t* out) {
    if (!out)
        AssertFail("data", ASSERT_FILE, __LINE__);
    if (IGcApiGetAuthDataState() == -1)
        AssertFail("s_authDataError != NET_PENDING", ASSERT_FILE, __LINE__);
    unsigned bytes;
    const uint8_t* stored = IGcApiGetAuthData(&bytes);
    if (bytes)
        memcpy(out, stored, bytes);
    return bytes;
}

void NetGameClientCreateCharacter(const char16_t* name, const uint8_t characterId[16], unsigned summaryBytes,
                                  const uint8_t* summary) {
    if (summaryBytes > GC_SUMMARY_BYTES)
        AssertFail("charSummaryBytes <= sizeof(trans->m_event.inCharacterData)", ASSERT_FILE, __LINE__);
    GcTransCharacterCreate* t = new GcTransCharacterCreate;
    StrCopy(t->m_name, name, GC_NAME_CHARS);
    if (characterId)
        memcpy(t->m_id, characterId, 16);
    t->m_bytes = summaryBytes;
    if (summaryBytes)
        memcpy(t->m_summary, summary, summaryBytes);
    uint8_t* p = t->m_payload.data();
    IGcPutU32(p + 4, summaryBytes);
    IGcPutStr(p + 8, t->m_name, GC_NAME_CHARS);
    memcpy(p + 48, t->m_summary, GC_SUMMARY_BYTES);
    IGcTransStart(t);
}

static void Rename(bool paid, const char16_t* oldName, const char16_t* newName) {
    GcTransCharacterRename* t = new GcTransCharacterRename(paid);
    StrCopy(t->m_oldName, oldName, GC_NAME_CHARS);
    StrCopy(t->m_newName, newName, GC_NAME_CHARS);
    IGcPutStr(t->m_payload.data() + 4, t->m_newName, GC_NAME_CHARS);
    IGcPutStr(t->m_payload.data() + 44, t->m_oldName, GC_NAME_CHARS);
    IGcTransStart(t);
}

void NetGameClientRenameCharacter(const char16_t* oldName, const char16_t* newName) {
    LogWrite(LOG_TYPE_PERF, "%S", u"NetGameClientRenameCharacter");
    Rename(false, oldName, newName);
}

void NetGameClientPaidRenameCharacter(const char16_t* oldName, const char16_t* newName) {
    LogWrite(LOG_TYPE_PERF, "%S", u"NetGameClientPaidRenameCharacter");
    Rename(true, oldName, newName);
}

void NetGameClientFriendUpdate(const uint8_t playerId[16], const char16_t* friendName, uint32_t state) {
    GcTransFriendUpdate* t = new GcTransFriendUpdate;
    memcpy(t->m_playerId, playerId, 16);
    StrCopy(t->m_friendName, friendName ? friendName : u"", GC_NAME_CHARS);
    t->m_state = state;
    IGcTransStart(t);
}

void NetGameClientFriendUpdateByName(const char16_t* characterName, const char16_t* friendName, uint32_t state) {
    GcTransFriendUpdate* t = new GcTransFriendUpdate;
    t->m_byName = true;
    StrCopy(t->m_name, characterName ? characterName : u"", GC_NAME_CHARS);
    StrCopy(t->m_friendName, friendName ? friendName : u"", GC_NAME_CHARS);
    t->m_state = state;
    IGcTransStart(t);
}

void NetGameClientFriendQuery(const uint8_t playerId[16], const char16_t* name) {
    GcTransFriendQuery* t = new GcTransFriendQuery;
    memcpy(t->m_playerId, playerId, 16);
    StrCopy(t->m_name, name ? name : u"", GC_NAME_CHARS);
    IGcTransStart(t);
}

void NetGameClientShopInit() {
    LogWrite(LOG_TYPE_PERF, "%S", u"NetGameClientShopInit");
    IGcTransStart(new GcTransShop(GC_KIND_SHOP_INIT, GC_AUTH_CS_SHOP_INIT, GC_EVENT_SHOP_INIT, 4));
}

void NetGameClientShopGetCatalog() {
    LogWrite(LOG_TYPE_PERF, "%S", u"NetGameClientShopGetCatalog");
    IGcTransStart(new GcTransShopCatalog);
}

void NetGameClientShopEnd() {
    LogWrite(LOG_TYPE_PERF, "%S", u"NetGameClientShopEnd");
    IGcTransStart(new GcTransShop(GC_KIND_SHOP_END, GC_AUTH_CS_SHOP_END, GC_EVENT_SHOP_END, 4));
}

// Without a platform account there is nothing to check out with: the answer says so.
void NetGameClientShopCheckout(unsigned, const uint32_t*, const uint32_t*, uint32_t) {
    LogWrite(LOG_TYPE_PERF, "%S: No valid platform account for the checkout", u"NetGameClientShopCheckout");
    uint8_t payload[36] = {};
    IGcPutU32(payload, GC_ERROR_NO_PLATFORM_TICKET);
    IGcApiPost(GC_EVENT_SHOP_CHECKOUT, payload, sizeof(payload));
}

void NetGameClientShopGetPromotionBits() {
    LogWrite(LOG_TYPE_PERF, "%S: No valid Steam ID found for promotion bits request - no store for you!",
             u"NetGameClientShopGetPromotionBits");
}

// Replies

void IGcApiRecvText(uint32_t trans, const char16_t* text) {
    if (GcTrans* t = IGcTransFindWaiting(trans, 0))
        t->OnRecvText(text);
}

void IGcApiRecvFriendUpdate(uint32_t trans, uint32_t value, const uint8_t id[16], const char16_t* name) {
    if (!IGcTransFindWaiting(trans, 0))
        return;
    uint8_t payload[104] = {};
    IGcPutU32(payload + 4, value);
    memcpy(payload + 8, id, 16);
    IGcPutStr(payload + 24, name, GC_NAME_CHARS);
    IGcApiPost(GC_EVENT_FRIEND_UPDATE, payload, sizeof(payload));
}

// The checkout and promotion-bits requests need the platform account, so no transaction
// waits for these two: they are only logged.
void IGcApiRecvShopStatus(uint32_t trans, uint32_t status) {
    LogWrite(LOG_TYPE_PERF, "%S trans %u statusNum %u", u"Gc::IGcApiAuth_RecvShopStatus", trans, status);
}

void IGcApiRecvShopPromotionBits(uint32_t, uint32_t bits) {
    LogWrite(LOG_TYPE_PERF, "%S bits = %0x", u"Gc::IGcApiAuth_RecvShopPromotionBits", bits);
}

void IGcApiRecvShopCatalog(uint32_t trans, uint32_t currency) {
    LogWrite(LOG_TYPE_PERF, "%S transId %u currency = %u", u"Gc::IGcApiAuth_RecvShopGenCatalog", trans, currency);
    GcTrans* t = IGcTransFindWaiting(trans, GC_KIND_SHOP_CATALOG);
    if (!t)
        return;
    ((GcTransShopCatalog*)t)->m_currency = currency;
    IGcTransComplete(t, 0);
}

void IGcApiRecvShopItem(uint32_t trans, uint32_t value, const uint8_t record[16]) {
    if (GcTrans* t = IGcTransFindWaiting(trans, GC_KIND_SHOP_CATALOG))
        ((GcTransShopCatalog*)t)->AddItem(value, record);
}
