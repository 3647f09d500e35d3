#include "Net/Cli/GcWebGate.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Guid.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/Base64.h"
#include "Net/Cli/Linux/GcWebHttp.h"
#include "Net/Cli/GcWebXml.h"
#include "Net/Sspi/Sspi.h"

#include <mutex>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

// The built-in endpoint: the account portal, over HTTPS on its default port.
constexpr const char* GC_WEB_BUILT_IN_HOST = "gate.tarnwold.net";
constexpr unsigned GC_WEB_HEADER_CHARS = 128;
constexpr unsigned GC_WEB_PROVIDER_BYTES = 64;
constexpr unsigned GC_WEB_LOGIN_NAME_BYTES = 128;
constexpr unsigned GC_WEB_PASSWORD_BYTES = 202;
// Longest text a reply value is copied into before it is parsed.
constexpr unsigned GC_WEB_VALUE_BYTES = 64;
// Room for the longest log-in body: escaped names and the Base64 secret.
constexpr unsigned GC_WEB_BODY_BYTES = 4096;

constexpr uint32_t GC_WEB_FLAG_NO_CREATE = 1;
constexpr uint32_t GC_WEB_FLAG_NO_SYNC = 2;

namespace {

// One operation's request record; a reply whose number is no longer current is dropped.
struct GcWebReq {
    uint32_t number = 0;
    uint32_t flags = 0;
    CSspiContext* ntlm = nullptr;
    char provider[GC_WEB_PROVIDER_BYTES] = {};
    char loginName[GC_WEB_LOGIN_NAME_BYTES] = {};
    std::vector<char> secret;  // Base64 of the password or ticket, terminated
};

}  // namespace

// The web-gate lock guards everything below.
static std::mutex s_lock;
static unsigned s_activeOperation = PORTAL_NOTIFIES;
static uint32_t s_requestNumber;
static bool s_webSession;
static char s_sessionHeader[GC_WEB_HEADER_CHARS + 1];
static GcWebResultHandler s_handler;
static void* s_handlerContext;
static bool s_initialized;
static char s_host[GC_WEB_HOST_BYTES + 1];
static unsigned s_port;
static bool s_secure;
static bool s_spawned;
static std::string s_caFile;
static uint8_t s_userId[16];
static std::vector<std::u16string> s_aliases;

static void WipeBytes(void* data, size_t bytes) {
    volatile uint8_t* p = (volatile uint8_t*)data;
    for (size_t i = 0; i < bytes; ++i)
        p[i] = 0;
}

static void WipeString(std::string* text) {
    WipeBytes(text->data(), text->size());
    text->clear();
}

static void Release(GcWebReq* req) {
    WipeBytes(req->loginName, sizeof(req->loginName));
    WipeBytes(req->secret.data(), req->secret.size());
    if (req->ntlm)
        SspiDestroy(req->ntlm);
    delete req;
}

// Reports once, and only while the request is current; the module is idle before the
// handler hears of it.
static void Report(GcWebReq* req, unsigned code, GcWebResult result) {
    GcWebResultHandler handler = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (req->number == s_requestNumber) {
            s_activeOperation = PORTAL_NOTIFIES;
            handler = s_handler;
            context = s_handlerContext;
        }
    }
    result.request = req->number;
    Release(req);
    if (handler)
        handler(code, result, context);
}

static void ReportError(GcWebReq* req, unsigned code, int16_t error) {
    GcWebResult result = {};
    result.error.code = error;
    Report(req, code, result);
}

// A new operation: the number moves on, so a result still on its way to the handler's
// owner is seen as stale there.
static GcWebReq* StartOperation(unsigned operation, bool* hasSession) {
    GcWebReq* req = new GcWebReq;
    std::lock_guard<std::mutex> hold(s_lock);
    ASSERT(s_activeOperation == PORTAL_NOTIFIES);
    req->number = ++s_requestNumber;
    *hasSession = s_webSession;
    if (*hasSession)
        s_activeOperation = operation;
    return req;
}

// User text inside an XML body: the markup characters become entities.
static std::string XmlEscape(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += *p; break;
        }
    }
    return out;
}

static std::string XmlEscape(const char16_t* text) {
    std::vector<char> utf8(StrUtf8Bytes(text, STR_NO_LIMIT) + 1);
    StrUtf16ToUtf8(utf8.data(), (unsigned)utf8.size(), text);
    std::string out = XmlEscape(utf8.data());
    WipeBytes(utf8.data(), utf8.size());
    return out;
}

// The five entities XmlEscape writes, read back.
static std::string XmlUnescape(const GcXmlSpan& span) {
    static const struct {
        const char* entity;
        char ch;
    } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (const char* p = span.begin; p < span.end;) {
        bool replaced = false;
        for (const auto& e : entities) {
            size_t length = strlen(e.entity);
            if ((size_t)(span.end - p) >= length && !memcmp(p, e.entity, length)) {
                out += e.ch;
                p += length;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += *p++;
    }
    return out;
}

static void BeginRequest(const char* path, std::string* body, WebCallback reply, GcWebReq* req, bool useSession,
                         unsigned method) {
    char header[GC_WEB_HEADER_CHARS + 1];
    char host[GC_WEB_HOST_BYTES + 1];
    unsigned port;
    bool secure, spawned;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        StrCopyA(header, useSession ? s_sessionHeader : "Mossa 0", sizeof(header));
        StrCopyA(host, s_host, sizeof(host));
        port = s_port;
        secure = s_secure;
        spawned = s_spawned;
    }
    std::string target = spawned ? std::string("/Spawned/WebGate") + path : std::string(path);
    LogWrite(LOG_TYPE_PERF, "%s host %s target %s", "BeginRequest", host, target.c_str());
    WebHeader authorization = {"Authorization", header};
    WebRequest(host, secure, method, port, target.c_str(), 1, &authorization, (unsigned)body->size(), body->data(),
               reply, req);
    WipeString(body);
}

// The HTTP outcome as an error detail; true for a 2xx reply, whose values are read next.
static bool ReadOutcome(unsigned result, const WebResponse* response, GcWebError* error) {
    *error = {};
    if (result == WEB_RESULT_FAILED || result == WEB_RESULT_CERTIFICATE) {
        error->code = PORTAL_ERROR_TRANSPORT;
        return false;
    }
    if (result != WEB_RESULT_OK || !response) {
        error->code = PORTAL_ERROR_SERVER;
        return false;
    }
    uint32_t status = response->status;
    if (status >= 200 && status < 300)
        return true;
    if (status == 404) {
        error->code = PORTAL_ERROR_NOT_FOUND;
    } else if (status >= 500 && status < 600) {
        error->code = PORTAL_ERROR_SERVER;
    } else {
        error->code = PORTAL_ERROR_BAD_REPLY;
        GcXmlElement element;
        if (status >= 400 && status < 500 &&
            GcXmlFirstElement((const char*)response->data, response->bytes, &element) &&
            element.name.EqualsI("Error")) {
            GcXmlSpan value;
            int64_t number;
            if (GcXmlGetAttribute(element.attributes, "code", &value) &&
                GcXmlParseNumber(value, INT16_MIN, INT16_MAX, &number))
                error->code = (int16_t)number;
            if (GcXmlGetAttribute(element.attributes, "server", &value) &&
                GcXmlParseNumber(value, 0, UINT16_MAX, &number))
                error->server = (uint16_t)number;
            if (GcXmlGetAttribute(element.attributes, "module", &value) &&
                GcXmlParseNumber(value, 0, UINT16_MAX, &number))
                error->module = (uint16_t)number;
            if (GcXmlGetAttribute(element.attributes, "line", &value) &&
                GcXmlParseNumber(value, INT16_MIN, INT16_MAX, &number))
                error->line = (int16_t)number;
        }
    }
    LogWrite(LOG_TYPE_ERROR, "Web gate replied with status %u (error %d)", (unsigned)status, (int)error->code);
    return false;
}

static bool ReadReply(const WebResponse* response, const char* const* names, unsigned count, GcXmlSpan* values,
                      bool* found) {
    if (GcXmlReadReply((const char*)response->data, response->bytes, names, count, values, found))
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s", "Web reply is not a Reply document");
    return false;
}

// A GUID value (the user id, the token).
static bool ReadGuid(const GcXmlSpan& value, uint8_t out[16]) {
    char text[GC_WEB_VALUE_BYTES];
    Guid guid;
    if (value.Bytes() >= sizeof(text)) {
        LogWrite(LOG_TYPE_ERROR, "Web reply value of %u bytes is not an id", (unsigned)value.Bytes());
        return false;
    }
    memcpy(text, value.begin, value.Bytes());
    text[value.Bytes()] = 0;
    if (!value.Bytes() || !GuidFromString(&guid, text)) {
        LogWrite(LOG_TYPE_ERROR, "%s", "Web reply value is not an id");
        return false;
    }
    memcpy(out, &guid, 16);
    return true;
}

// The session text goes into a request header: printable characters only, and it must fit.
static bool IsSessionText(const GcXmlSpan& value) {
    if (!value.Bytes() || value.Bytes() > GC_WEB_HEADER_CHARS - 6)
        return false;
    for (const char* p = value.begin; p < value.end; ++p)
        if (*p <= ' ' || *p > '~')
            return false;
    return true;
}

static int16_t SspiError(unsigned result) {
    if (result == SSPI_SUCCESS)
        return PORTAL_ERROR_NONE;
    return result == SSPI_ERROR_LOGON_DENIED ? (int16_t)SSPI_ERROR_LOGON_DENIED : (int16_t)SSPI_ERROR_FAILED;
}

static std::string Base64Text(const uint8_t* data, unsigned bytes) {
    std::vector<char> text(bytes * 4 / 3 + 4);
    Base64Encode(data, bytes, text.data(), (unsigned)text.size());
    return text.data();
}

static void OnLoginReply(unsigned result, const WebResponse* response, void* context);

// The domain log-in's first token, into the KeyData block; false (reported) when the
// security context cannot make one.
static bool AppendNtlmBlock(GcWebReq* req, std::string* body) {
    const char* slash = strchr(req->loginName, '\\');
    std::u16string domain, user;
    for (const char* p = req->loginName; p < slash; ++p)
        domain += (char16_t)(uint8_t)*p;
    for (const char* p = slash + 1; *p && *p != ';'; ++p)
        user += (char16_t)(uint8_t)*p;
    req->ntlm = SspiCreate("NTLM", SSPI_ROLE_CLIENT);
    unsigned status = req->ntlm->AcquireCredentials(user.c_str(), (unsigned)user.size(), domain.c_str(),
                                                    (unsigned)domain.size(), nullptr, 0);
    TArray<uint8_t> token;
    bool done = false;
    if (status == SSPI_SUCCESS)
        status = req->ntlm->Step(nullptr, 0, &token, &done);
    if (status != SSPI_SUCCESS || !token.Count()) {
        LogWrite(LOG_TYPE_ERROR, "Domain log-in unavailable (%u)", status);
        ReportError(req, PORTAL_OP_LOGIN, status == SSPI_SUCCESS ? (int16_t)PORTAL_ERROR_SERVER : SspiError(status));
        return false;
    }
    *body += "\t<Provider>Ad</Provider>\n\t<KeyData>" + Base64Text(token.Ptr(), token.Count()) + "</KeyData>\n";
    return true;
}

static void OnSessionReply(unsigned result, const WebResponse* response, void* context) {
    GcWebReq* req = (GcWebReq*)context;
    GcWebError error;
    if (!ReadOutcome(result, response, &error)) {
        GcWebResult failed = {};
        failed.error = error;
        Report(req, PORTAL_OP_LOGIN, failed);
        return;
    }
    const char* names[] = {"Session"};
    GcXmlSpan session;
    bool found;
    if (!ReadReply(response, names, 1, &session, &found) || !found || !IsSessionText(session)) {
        if (found)
            LogWrite(LOG_TYPE_ERROR, "%s", "Web reply session text refused");
        ReportError(req, PORTAL_OP_LOGIN, PORTAL_ERROR_BAD_REPLY);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (req->number != s_requestNumber) {
            Release(req);
            return;
        }
        snprintf(s_sessionHeader, sizeof(s_sessionHeader), "Mossa %.*s", (int)session.Bytes(), session.begin);
        s_webSession = true;
    }
    // Built in place in room reserved first: no copy of the secret is left behind unwiped.
    std::string body;
    body.reserve(GC_WEB_BODY_BYTES);
    body.append("<Request>\n\t<GameCode>").append(XmlEscape(ProductGetCodeA())).append("</GameCode>\n\t<LoginName>");
    body.append(XmlEscape(req->loginName)).append("</LoginName>\n");
    const char* secret = req->secret.empty() ? "" : req->secret.data();
    if (req->provider[0]) {
        body.append("\t<Provider>").append(XmlEscape(req->provider)).append("</Provider>\n\t<Password>");
        body.append(secret).append("</Password>\n");
    } else if (!secret[0] && strchr(req->loginName, '\\')) {
        if (!AppendNtlmBlock(req, &body)) {
            WipeString(&body);
            return;
        }
    } else {
        body.append("\t<Provider>Portal</Provider>\n\t<Password>").append(secret).append("</Password>\n");
    }
    WipeBytes(req->secret.data(), req->secret.size());
    req->secret.clear();
    if (req->flags & GC_WEB_FLAG_NO_CREATE)
        body += "\t<NoCreate />\n";
    if (req->flags & GC_WEB_FLAG_NO_SYNC)
        body += "\t<NoSync />\n";
    body += "</Request>\n";
    BeginRequest("/users/login.xml", &body, OnLoginReply, req, true, WEB_METHOD_POST);
}

static const char* const s_factorNames[] = {"None", "SMS", "Smartphone", "Vasco", "Email", "Totp"};

static void OnNtlmReply(GcWebReq* req, const WebResponse* response) {
    const char* names[] = {"Session", "KeyData"};
    GcXmlSpan values[2];
    bool found[2];
    if (!ReadReply(response, names, 2, values, found) || !found[1]) {
        ReportError(req, PORTAL_OP_LOGIN, PORTAL_ERROR_BAD_REPLY);
        return;
    }
    std::vector<uint8_t> input(values[1].Bytes() * 3 / 4 + 3);
    unsigned bytes = Base64Decode(values[1].begin, (unsigned)values[1].Bytes(), input.data(), (unsigned)input.size());
    TArray<uint8_t> token;
    bool done = false;
    unsigned status = req->ntlm->Step(input.data(), bytes, &token, &done);
    if (status != SSPI_SUCCESS || !done) {
        ReportError(req, PORTAL_OP_LOGIN, SspiError(status));
        return;
    }
    SspiDestroy(req->ntlm);
    req->ntlm = nullptr;
    std::string session = XmlEscape(std::string(values[0].begin, values[0].end).c_str());
    std::string body = "<Request>\n\t<Session>" + session + "</Session>\n\t<KeyData>" +
                       Base64Text(token.Ptr(), token.Count()) + "</KeyData>\n</Request>\n";
    BeginRequest("/my_account/upgrade_login.xml", &body, OnLoginReply, req, true, WEB_METHOD_POST);
}

static void OnLoginReply(unsigned result, const WebResponse* response, void* context) {
    GcWebReq* req = (GcWebReq*)context;
    GcWebResult reply = {};
    if (!ReadOutcome(result, response, &reply.error)) {
        Report(req, PORTAL_OP_LOGIN, reply);
        return;
    }
    if (req->ntlm) {
        OnNtlmReply(req, response);
        return;
    }
    const char* names[] = {"UserId", "AuthType"};
    GcXmlSpan values[2];
    bool found[2];
    if (!ReadReply(response, names, 2, values, found)) {
        ReportError(req, PORTAL_OP_LOGIN, PORTAL_ERROR_BAD_REPLY);
        return;
    }
    if (found[1]) {
        // Over the type's own length: an empty type is the first name's.
        const GcXmlSpan& type = values[1];
        for (unsigned i = 0; i < sizeof(s_factorNames) / sizeof(s_factorNames[0]); ++i) {
            std::string name = s_factorNames[i];
            if (type.Bytes() <= name.size() && type.EqualsI(name.substr(0, type.Bytes()).c_str())) {
                reply.factorType = i;
                Report(req, PORTAL_OP_SECOND_FACTOR, reply);
                return;
            }
        }
        LogWrite(LOG_TYPE_ERROR, "%s", "Web reply second-factor type unknown");
        ReportError(req, PORTAL_OP_LOGIN, PORTAL_ERROR_BAD_REPLY);
        return;
    }
    uint8_t userId[16];
    if (!found[0] || !ReadGuid(values[0], userId)) {
        ReportError(req, PORTAL_OP_LOGIN, PORTAL_ERROR_BAD_REPLY);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (req->number == s_requestNumber)
            memcpy(s_userId, userId, 16);
    }
    Report(req, PORTAL_OP_LOGIN, reply);
}

static void StartLogin(GcWebReq* req) {
    {
        std::lock_guard<std::mutex> hold(s_lock);
        ASSERT(s_activeOperation == PORTAL_NOTIFIES);
        req->number = ++s_requestNumber;
        s_activeOperation = PORTAL_OP_LOGIN;
    }
    std::string body;
    BeginRequest("/session/create.xml", &body, OnSessionReply, req, false, WEB_METHOD_GET);
}

static void SetSecret(GcWebReq* req, const char16_t* text) {
    char utf8[GC_WEB_PASSWORD_BYTES + 1];
    unsigned bytes = StrUtf16ToUtf8(utf8, sizeof(utf8), text ? text : u"");
    req->secret.assign(4 * bytes / 3 + 4, 0);
    Base64Encode(utf8, bytes, req->secret.data(), (unsigned)req->secret.size());
    WipeBytes(utf8, sizeof(utf8));
}

void GcWebLoginPassword(const char16_t* loginName, const char16_t* password) {
    GcWebReq* req = new GcWebReq;
    StrUtf16ToUtf8(req->loginName, sizeof(req->loginName), loginName ? loginName : u"");
    SetSecret(req, password);
    StartLogin(req);
}

void GcWebLoginPlatform(const char16_t* provider, const char16_t* accountIdText, const char16_t* ticket,
                        bool noCreateFlag, const char16_t* loginName) {
    GcWebReq* req = new GcWebReq;
    StrUtf16ToUtf8(req->provider, sizeof(req->provider), provider ? provider : u"");
    StrUtf16ToUtf8(req->loginName, sizeof(req->loginName), loginName ? loginName : accountIdText);
    SetSecret(req, ticket);
    req->flags = GC_WEB_FLAG_NO_SYNC | (noCreateFlag ? 0 : GC_WEB_FLAG_NO_CREATE);
    StartLogin(req);
}

static void OnSecondFactorReply(unsigned result, const WebResponse* response, void* context) {
    GcWebReq* req = (GcWebReq*)context;
    GcWebResult reply = {};
    if (!ReadOutcome(result, response, &reply.error)) {
        Report(req, PORTAL_OP_SECOND_FACTOR, reply);
        return;
    }
    const char* names[] = {"UserId"};
    GcXmlSpan value;
    bool found;
    uint8_t userId[16];
    if (!ReadReply(response, names, 1, &value, &found) || !found || !ReadGuid(value, userId)) {
        ReportError(req, PORTAL_OP_SECOND_FACTOR, PORTAL_ERROR_BAD_REPLY);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (req->number == s_requestNumber)
            memcpy(s_userId, userId, 16);
    }
    Report(req, PORTAL_OP_LOGIN, reply);
}

void NetGameClientPortalLoginSecondary(const char16_t* code, bool allowlistIp) {
    LogWrite(LOG_TYPE_PERF, "%s", "NetGameClientPortalLoginSecondary");
    bool hasSession;
    GcWebReq* req = StartOperation(PORTAL_OP_SECOND_FACTOR, &hasSession);
    if (!hasSession) {
        ReportError(req, PORTAL_OP_SECOND_FACTOR, PORTAL_ERROR_NO_SESSION);
        return;
    }
    std::string body = "<Request>\n\t<Otp>" + XmlEscape(code ? code : u"") + "</Otp>\n\t" +
                       (allowlistIp ? "<AllowlistIp/>" : "") + "\n</Request>\n";
    BeginRequest("/my_account/upgrade_login.xml", &body, OnSecondFactorReply, req, true, WEB_METHOD_POST);
}

static void OnGameAccountsReply(unsigned result, const WebResponse* response, void* context) {
    GcWebReq* req = (GcWebReq*)context;
    GcWebResult reply = {};
    if (!ReadOutcome(result, response, &reply.error)) {
        Report(req, PORTAL_OP_GAME_ACCOUNTS, reply);
        return;
    }
    GcXmlElement root;
    if (!GcXmlFirstElement((const char*)response->data, response->bytes, &root) || root.name.Bytes() < 5 ||
        !GcXmlSpan{root.name.begin, root.name.begin + 5}.EqualsI("Reply")) {
        LogWrite(LOG_TYPE_ERROR, "%s", "Web reply is not a Reply document");
        ReportError(req, PORTAL_OP_GAME_ACCOUNTS, PORTAL_ERROR_BAD_REPLY);
        return;
    }
    std::vector<std::u16string> aliases;
    const char* cursor = root.content.begin;
    GcXmlElement row;
    while (GcXmlReadElement(&cursor, root.content.end, &row)) {
        if (!row.name.Equals("Row"))
            continue;
        const char* inner = row.content.begin;
        GcXmlElement field;
        GcXmlSpan alias;
        bool found = false;
        while (GcXmlReadElement(&inner, row.content.end, &field)) {
            if (field.name.Equals("Alias")) {
                alias = field.content;
                found = true;
            }
        }
        if (!found)
            continue;
        if (aliases.size() == GC_WEB_ALIASES_MAX) {
            LogWrite(LOG_TYPE_ERROR, "Web reply has more than %u game accounts: the rest are not read",
                     GC_WEB_ALIASES_MAX);
            break;
        }
        std::string text = XmlUnescape(alias);
        char16_t wide[GC_WEB_ALIAS_CHARS];
        StrUtf8ToUtf16N(wide, GC_WEB_ALIAS_CHARS, text.data(), (unsigned)text.size());
        aliases.push_back(wide);
    }
    reply.aliasCount = (uint32_t)aliases.size();
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (req->number == s_requestNumber)
            s_aliases.swap(aliases);
    }
    Report(req, PORTAL_OP_GAME_ACCOUNTS, reply);
}

void GcWebGetGameAccounts(const char16_t* gameCode) {
    bool hasSession;
    GcWebReq* req = StartOperation(PORTAL_OP_GAME_ACCOUNTS, &hasSession);
    if (!hasSession) {
        ReportError(req, PORTAL_OP_GAME_ACCOUNTS, PORTAL_ERROR_NO_SESSION);
        return;
    }
    std::string body = "<Request>\n\t<GameCode>" + XmlEscape(gameCode) + "</GameCode>\n</Request>\n";
    BeginRequest("/my_account/game_accounts.xml", &body, OnGameAccountsReply, req, true, WEB_METHOD_POST);
}

static void OnTokenReply(unsigned result, const WebResponse* response, void* context) {
    GcWebReq* req = (GcWebReq*)context;
    GcWebResult reply = {};
    if (!ReadOutcome(result, response, &reply.error)) {
        Report(req, PORTAL_OP_TOKEN, reply);
        return;
    }
    const char* names[] = {"Token"};
    GcXmlSpan value;
    bool found;
    if (!ReadReply(response, names, 1, &value, &found) || !found || !ReadGuid(value, reply.token)) {
        ReportError(req, PORTAL_OP_TOKEN, PORTAL_ERROR_BAD_REPLY);
        return;
    }
    Report(req, PORTAL_OP_TOKEN, reply);
}

void GcWebGetToken(const char16_t* gameCode, const char16_t* alias) {
    bool hasSession;
    GcWebReq* req = StartOperation(PORTAL_OP_TOKEN, &hasSession);
    if (!hasSession) {
        ReportError(req, PORTAL_OP_TOKEN, PORTAL_ERROR_NO_SESSION);
        return;
    }
    std::string body = "<Request>\n\t<GameCode>" + XmlEscape(gameCode) + "</GameCode>\n\t<AccountAlias>" +
                       XmlEscape(alias ? alias : u"") + "</AccountAlias>\n</Request>\n";
    BeginRequest("/my_account/token.xml", &body, OnTokenReply, req, true, WEB_METHOD_POST);
}

void GcWebCancel() {
    unsigned operation;
    GcWebResultHandler handler;
    void* context;
    GcWebResult result = {};
    {
        std::lock_guard<std::mutex> hold(s_lock);
        result.request = ++s_requestNumber;
        s_webSession = false;
        operation = s_activeOperation;
        s_activeOperation = PORTAL_NOTIFIES;
        handler = s_handler;
        context = s_handlerContext;
    }
    result.error.code = PORTAL_ERROR_NO_SESSION;
    if (operation != PORTAL_NOTIFIES && handler)
        handler(operation, result, context);
}

static bool IsLoopbackAddress(const char* host) {
    if (!strcmp(host, "localhost") || !strcmp(host, "::1") || !strcmp(host, "[::1]"))
        return true;
    // A dotted IPv4 address in 127.0.0.0/8.
    unsigned parts[4];
    char tail;
    if (sscanf(host, "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4)
        return false;
    for (char ch : std::string(host))
        if (ch != '.' && (ch < '0' || ch > '9'))
            return false;
    return parts[0] == 127 && parts[1] < 256 && parts[2] < 256 && parts[3] < 256;
}

static void StartHttp() {
    char agent[128];
    char shortName[32];
    StrUtf16ToUtf8(shortName, sizeof(shortName), ProductGetShortName());
    snprintf(agent, sizeof(agent), "%s/%u.0 (Win32)", shortName, (unsigned)RtlGetBuildId());
    std::string caFile;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        caFile = s_caFile;
    }
    WebInit(agent, caFile.c_str());
}

bool GcWebInit(const char16_t* portal, unsigned portalPort) {
    char host[GC_WEB_HOST_BYTES + 1] = {};
    if (portal && portal[0]) {
        StrUtf16ToUtf8(host, sizeof(host), portal);
        if (!IsLoopbackAddress(host)) {
            LogWrite(LOG_TYPE_ERROR, "Portal \"%s\" is not a loopback address: plain HTTP to it is refused", host);
            std::lock_guard<std::mutex> hold(s_lock);
            s_initialized = false;
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (host[0]) {
            StrCopyA(s_host, host, sizeof(s_host));
            s_port = portalPort ? portalPort : GC_WEB_DEFAULT_PORT;
            s_secure = false;
            s_spawned = true;
        } else {
            StrCopyA(s_host, GC_WEB_BUILT_IN_HOST, sizeof(s_host));
            s_port = 0;
            s_secure = true;
            s_spawned = false;
        }
        s_initialized = true;
    }
    StartHttp();
    return true;
}

bool GcWebIsInitialized() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_initialized;
}

void GcWebSetEndpoint(const char* host, unsigned port, const char* caFile) {
    {
        std::lock_guard<std::mutex> hold(s_lock);
        StrCopyA(s_host, host, sizeof(s_host));
        s_port = port;
        s_secure = true;
        s_spawned = false;
        s_caFile = caFile ? caFile : "";
    }
    StartHttp();
}

void GcWebSetResultHandler(GcWebResultHandler handler, void* context) {
    std::lock_guard<std::mutex> hold(s_lock);
    s_handler = handler;
    s_handlerContext = context;
}

bool GcWebIsCurrent(uint32_t request) {
    std::lock_guard<std::mutex> hold(s_lock);
    return request == s_requestNumber;
}

void GcWebGetUserId(uint8_t out[16]) {
    std::lock_guard<std::mutex> hold(s_lock);
    memcpy(out, s_userId, 16);
}

unsigned GcWebGetAliases(char16_t (*out)[GC_WEB_ALIAS_CHARS], unsigned max) {
    std::lock_guard<std::mutex> hold(s_lock);
    unsigned count = 0;
    for (; count < max && count < s_aliases.size(); ++count)
        StrCopy(out[count], s_aliases[count].c_str(), GC_WEB_ALIAS_CHARS);
    return count;
}

void GcWebShutdown() {
    {
        std::lock_guard<std::mutex> hold(s_lock);
        s_handler = nullptr;
        s_handlerContext = nullptr;
    }
    GcWebCancel();
    // Replies still on their way are stale now: they are released without a report.
    WebShutdown();
    std::lock_guard<std::mutex> hold(s_lock);
    s_aliases.clear();
    memset(s_userId, 0, sizeof(s_userId));
    s_sessionHeader[0] = 0;
    s_initialized = false;
}

void IGcWebFeedReply(unsigned operation, bool second, const char16_t* loginName, const char16_t* secret,
                     unsigned result, const WebResponse* response) {
    GcWebReq* req = new GcWebReq;
    StrUtf16ToUtf8(req->loginName, sizeof(req->loginName), loginName ? loginName : u"");
    SetSecret(req, secret);
    {
        std::lock_guard<std::mutex> hold(s_lock);
        ASSERT(s_activeOperation == PORTAL_NOTIFIES && !s_initialized);
        req->number = ++s_requestNumber;
        s_activeOperation = operation;
    }
    switch (operation) {
        case PORTAL_OP_LOGIN:
            (second ? OnLoginReply : OnSessionReply)(result, response, req);
            break;
        case PORTAL_OP_SECOND_FACTOR:
            OnSecondFactorReply(result, response, req);
            break;
        case PORTAL_OP_TOKEN:
            OnTokenReply(result, response, req);
            break;
        case PORTAL_OP_GAME_ACCOUNTS:
            OnGameAccountsReply(result, response, req);
            break;
        default:
            ASSERT_SWITCH(operation);
    }
}
