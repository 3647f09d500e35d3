#pragma once
// The web gate: the account portal that authenticates the user before the authentication
// server is contacted, spoken to with XML requests over HTTPS (Net/Cli/Linux/GcWebHttp.h). One
// operation runs at a time: open a web session and log in (password, domain log-in or a
// platform ticket), answer a second-factor challenge, list the game accounts, fetch a
// one-time token. Each ends in exactly one call of the result handler, on the request
// thread, unless a cancel or a newer operation made it stale.

#include <stdint.h>

// Operations, and the result codes they report with.
enum : unsigned {
    PORTAL_OP_LOGIN = 0,
    PORTAL_OP_SECOND_FACTOR = 1,
    PORTAL_OP_TOKEN = 2,
    PORTAL_OP_GAME_ACCOUNTS = 4,
    PORTAL_NOTIFIES = 17,  // idle
};

// Error detail codes made here; a 4xx reply may carry the server's own.
enum : int16_t {
    PORTAL_ERROR_NONE = 0,
    PORTAL_ERROR_NO_SESSION = 1,  // no web session, or the operation was cancelled
    PORTAL_ERROR_SERVER = 48,     // status 5xx, or an unexpected transport result
    PORTAL_ERROR_NOT_FOUND = 52,
    PORTAL_ERROR_TRANSPORT = 58,  // send or receive failed, certificate refused
    PORTAL_ERROR_BAD_REPLY = 243,
};

enum : unsigned {
    PORTAL_FACTOR_NONE = 0,
    PORTAL_FACTOR_SMS = 1,
    PORTAL_FACTOR_SMARTPHONE = 2,
    PORTAL_FACTOR_VASCO = 3,
    PORTAL_FACTOR_EMAIL = 4,
    PORTAL_FACTOR_TOTP = 5,
};

struct GcWebError {
    int16_t code;
    uint16_t server;
    uint16_t module;
    int16_t line;
};
static_assert(sizeof(GcWebError) == 8, "the error detail is 8 bytes");

// What an operation reports: the error detail, and by code the factor type (1), the token
// (2) or the alias count (4; the aliases through GcWebGetAliases). request: the number the
// operation was started with (GcWebIsCurrent).
struct GcWebResult {
    GcWebError error;
    uint32_t factorType;
    uint8_t token[16];
    uint32_t aliasCount;
    uint32_t request;
};

using GcWebResultHandler = void (*)(unsigned code, const GcWebResult& result, void* context);

constexpr unsigned GC_WEB_HOST_BYTES = 128;
constexpr unsigned GC_WEB_DEFAULT_PORT = 6601;
constexpr unsigned GC_WEB_ALIAS_CHARS = 64;
// More game accounts than a portal account can hold are not read.
constexpr unsigned GC_WEB_ALIASES_MAX = 64;

// portal: the portal switch's host; plain HTTP to it is allowed only when it is a loopback
// address (false otherwise, and the gate stays closed). Empty or null: the built-in
// endpoint over HTTPS.
bool GcWebInit(const char16_t* portal, unsigned portalPort);
bool GcWebIsInitialized();
// The HTTPS endpoint to use instead of the built-in one (deployment and tests); caFile:
// the certificates to trust instead of the system's, null for the system's.
void GcWebSetEndpoint(const char* host, unsigned port, const char* caFile);
void GcWebSetResultHandler(GcWebResultHandler handler, void* context);

void GcWebLoginPassword(const char16_t* loginName, const char16_t* password);
void GcWebLoginPlatform(const char16_t* provider, const char16_t* accountIdText, const char16_t* ticket,
                        bool noCreateFlag, const char16_t* loginName);
void NetGameClientPortalLoginSecondary(const char16_t* code, bool allowlistIp);
void GcWebGetGameAccounts(const char16_t* gameCode);
void GcWebGetToken(const char16_t* gameCode, const char16_t* alias);
void GcWebCancel();

bool GcWebIsCurrent(uint32_t request);
void GcWebGetUserId(uint8_t out[16]);
// Copies up to max aliases of GC_WEB_ALIAS_CHARS characters each; returns the count kept.
unsigned GcWebGetAliases(char16_t (*out)[GC_WEB_ALIAS_CHARS], unsigned max);
void GcWebShutdown();

// The fuzz target's: reply, as the HTTP client hands it over (result, then the response or
// null), to the reply handler of a current request of the operation (PORTAL_OP_*; the log-in
// as its session reply with platform false, its log-in reply with it true), made with the
// log-in name and secret given. Only while the gate is idle and not started: what the
// handlers ask next fails at once and is reported.
struct WebResponse;
void IGcWebFeedReply(unsigned operation, bool second, const char16_t* loginName, const char16_t* secret,
                     unsigned result, const WebResponse* response);
