// The client API's log-in through the web gate: session and user log-in, an optional
// second factor, the game accounts and the token, then the log-in transaction. The gate
// reports on its request thread; each report is posted to the application context and
// acted on there, where the pending list and the session data live. The password goes
// straight to the gate, which keeps it only until the log-in body is built.

#include "Net/Cli/GcApi.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Event/EvtApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcWebGate.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include <atomic>
#include <string.h>

// A web-gate report moved onto the context (an EVENT_MESSAGE id of the client's own).
constexpr uint32_t GC_EVENT_WEB_RESULT = 3;
constexpr uint32_t GC_CANCEL_ALL_BUT_GAME = 0xdfffffff;

namespace {

struct GcWebResultEvent {
    uint32_t code;
    GcWebResult result;
};

}  // namespace

static std::atomic<EventContext*> s_context;
static char16_t s_loginName[GC_ACCOUNT_CHARS];
static char16_t s_provider[GC_PROVIDER_CHARS];
static char16_t s_requested[GC_NAME_CHARS];
static bool s_noCharacter;
static char16_t s_alias[GC_WEB_ALIAS_CHARS];

static void PutRecordU32(uint8_t* p, uint32_t value) {
    memcpy(p, &value, 4);
}

// A log-in that failed before any transaction existed: the error, and the gate's detail.
static void PostLoginFailure(uint32_t error, const GcWebError* detail, bool withAccount = false) {
    uint8_t record[GC_LOGIN_RECORD_BYTES] = {};
    PutRecordU32(record, error);
    if (detail)
        memcpy(record + GC_LOGIN_OFFSET_DETAIL, detail, sizeof(*detail));
    if (withAccount) {
        char16_t name[GC_ACCOUNT_CHARS] = {};
        StrCopy(name, s_loginName, GC_ACCOUNT_CHARS);
        memcpy(record + GC_LOGIN_OFFSET_ACCOUNT, name, sizeof(name));
    }
    IGcApiPost(GC_EVENT_LOGIN, record, sizeof(record));
}

// On the gate's request thread: nothing here but the post.
static void OnWebResult(unsigned code, const GcWebResult& result, void*) {
    GcWebResultEvent event = {code, result};
    if (EventContext* context = s_context.load())
        EventPost(context, 0, GC_EVENT_WEB_RESULT, &event, sizeof(event));
}

static void OnWebReport(unsigned code, const GcWebResult& result) {
    uint32_t error = (uint32_t)(int32_t)result.error.code;
    switch (code) {
        case PORTAL_OP_LOGIN:
            if (error)
                PostLoginFailure(error == 42 ? (uint32_t)GC_ERROR_WEB_42 : error, &result.error);
            else
                GcWebGetGameAccounts(ProductGetCode());
            break;
        case PORTAL_OP_SECOND_FACTOR:
            if (error)
                PostLoginFailure(error, &result.error);
            else
                IGcApiPost(GC_EVENT_LOGIN_SECOND_FACTOR, &result.factorType, sizeof(result.factorType));
            break;
        case PORTAL_OP_GAME_ACCOUNTS:
            if (result.aliasCount == 0) {
                LogWrite(LOG_TYPE_ERROR, "%s", "No Zo1 account associated with this portal account");
                PostLoginFailure(error ? GC_ERROR_GAME_ACCOUNTS_FAILED : GC_ERROR_NO_GAME_ACCOUNT, &result.error, true);
            } else if (result.aliasCount > 1) {
                LogWrite(LOG_TYPE_ERROR, "Too many Zo1 accounts associated with this portal account (n=%u)",
                         result.aliasCount);
                PostLoginFailure(GC_ERROR_GAME_ACCOUNTS, &result.error, true);
            } else {
                char16_t alias[1][GC_WEB_ALIAS_CHARS] = {};
                GcWebGetAliases(alias, 1);
                StrCopy(s_alias, alias[0], GC_WEB_ALIAS_CHARS);
                GcWebGetToken(ProductGetCode(), s_alias);
            }
            break;
        case PORTAL_OP_TOKEN:
            if (error) {
                LogWrite(LOG_TYPE_PERF, "%s", "Portal login failure");
                PostLoginFailure(error, &result.error);
            } else {
                uint8_t userId[16];
                GcWebGetUserId(userId);
                NetGameClientLoginWithToken(userId, result.token, s_loginName, s_provider,
                                            s_noCharacter ? nullptr : s_requested);
            }
            break;
        default:
            LogWrite(LOG_TYPE_ERROR, "Unknown PortalNotify code = %u", code);
            PostLoginFailure(GC_ERROR_WEB_BAD_REPLY, nullptr);
            break;
    }
}

static void OnLoginEvent(const EventHeader* header, const void* data) {
    EventMessage message;
    if (!EventMessageGet(data, header->bytes, &message) || message.messageId != GC_EVENT_WEB_RESULT)
        return;
    *header->handled = 1;
    GcWebResultEvent event;
    if (message.bytes != sizeof(event))
        return;
    memcpy(&event, message.data, sizeof(event));
    // A cancel or a newer operation came after it.
    if (!GcWebIsCurrent(event.result.request))
        return;
    OnWebReport(event.code, event.result);
    GcTransPump();
}

void IGcApiLoginInit(const char16_t* portal, unsigned portalPort) {
    s_context = IGcApiGetContext();
    EventSetHandler(EVENT_MESSAGE, OnLoginEvent, 0);
    GcWebSetResultHandler(OnWebResult, nullptr);
    GcWebInit(portal, portalPort);
}

void IGcApiLoginShutdown() {
    GcWebShutdown();
    EventRemoveHandler(EVENT_MESSAGE, OnLoginEvent);
    s_context = nullptr;
    s_loginName[0] = s_provider[0] = s_requested[0] = s_alias[0] = 0;
    s_noCharacter = false;
}

void NetGameClientLogin(const char16_t* accountName, const char16_t* password, const char16_t* characterName) {
    IGcApiCancelByMask(GC_CANCEL_ALL_BUT_GAME);
    if (!GcWebIsInitialized()) {
        PostLoginFailure(GC_ERROR_NOT_STARTED, nullptr);
        return;
    }
    s_noCharacter = !characterName;
    if (characterName)
        StrCopy(s_requested, characterName, GC_NAME_CHARS);
    else
        NetGameClientGetCurrentCharacter(s_requested, GC_NAME_CHARS);
    GcWebSetResultHandler(OnWebResult, nullptr);
    if (!accountName || !password) {
        GcWebGetToken(ProductGetCode(), s_alias);
        return;
    }
    StrCopy(s_provider, u"Portal", GC_PROVIDER_CHARS);
    StrCopy(s_loginName, accountName, GC_ACCOUNT_CHARS);
    GcWebLoginPassword(accountName, password);
}

void NetGameClientPlatformLogin(bool noCreateFlag, const char16_t* loginName) {
    IGcApiCancelByMask(GC_CANCEL_ALL_BUT_GAME);
    const char* ticket = GcPlatformGetTicket();
    if (!ticket || !ticket[0]) {
        LogWrite(LOG_TYPE_ERROR, "Platform log-in without a platform ticket");
        PostLoginFailure(GC_ERROR_NO_PLATFORM_TICKET, nullptr);
        return;
    }
    if (!GcWebIsInitialized()) {
        PostLoginFailure(GC_ERROR_NOT_STARTED, nullptr);
        return;
    }
    s_noCharacter = true;
    NetGameClientGetCurrentCharacter(s_requested, GC_NAME_CHARS);
    GcWebSetResultHandler(OnWebResult, nullptr);
    StrCopy(s_provider, GcPlatformGetProviderName(), GC_PROVIDER_CHARS);
    char16_t accountId[GC_ACCOUNT_CHARS] = {};
    StrUtf8ToUtf16(accountId, GC_ACCOUNT_CHARS, GcPlatformGetAccountIdText());
    StrCopy(s_loginName, loginName ? loginName : accountId, GC_ACCOUNT_CHARS);
    // A UTF-8 ticket never needs more units than bytes.
    unsigned chars = (unsigned)strlen(ticket) + 1;
    char16_t* wide = new char16_t[chars];
    StrUtf8ToUtf16(wide, chars, ticket);
    GcWebLoginPlatform(s_provider, accountId, wide, noCreateFlag, loginName);
    explicit_bzero(wide, chars * sizeof(char16_t));
    delete[] wide;
}

void NetGameClientChooseAccount(const char16_t* alias) {
    StrCopy(s_alias, alias ? alias : u"", GC_WEB_ALIAS_CHARS);
    GcWebSetResultHandler(OnWebResult, nullptr);
    GcWebGetToken(ProductGetCode(), s_alias);
}

unsigned NetGameClientGetAccountAliases(char16_t (*out)[64], unsigned max) {
    return GcWebGetAliases(out, max);
}
