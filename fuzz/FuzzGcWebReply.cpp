// The web gate's reply handlers over any reply a portal could send: each reply, whatever its
// status and bytes, reports exactly once to the result handler and leaves the gate idle;
// the game accounts it reads stay within their bound, terminated, and are what it reports.
//
// Input: one byte choosing the handler (and in bit 3 the HTTP client's failure), one byte
// choosing the log-in name (bit 0 a domain name, bit 1 no secret), the status (u16, little
// endian), then the reply's bytes.

#include "Net/Cli/GcWebGate.h"
#include "Net/Cli/Linux/GcWebHttp.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static unsigned s_reports;
static unsigned s_code;
static GcWebResult s_result;

static void OnResult(unsigned code, const GcWebResult& result, void*) {
    ++s_reports;
    s_code = code;
    s_result = result;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > GC_WEB_RESPONSE_MAX_BYTES)
        return 0;
    static const struct {
        unsigned operation;
        bool second;
    } handlers[] = {
        {PORTAL_OP_LOGIN, false},        {PORTAL_OP_LOGIN, true},        {PORTAL_OP_SECOND_FACTOR, false},
        {PORTAL_OP_TOKEN, false},        {PORTAL_OP_GAME_ACCOUNTS, false},
    };
    const auto& handler = handlers[(data[0] & 7) % 5];
    unsigned result = data[0] & 8 ? (unsigned)(data[0] >> 4) % 5 : WEB_RESULT_OK;
    const char16_t* name = data[1] & 1 ? u"DOMAIN\\player" : u"player@example.com";
    const char16_t* secret = data[1] & 2 ? u"" : u"secret";
    // An exact-size copy: a read past the reply's end is caught.
    uint32_t bytes = (uint32_t)(size - 4);
    uint8_t* body = (uint8_t*)malloc(bytes ? bytes : 1);
    memcpy(body, data + 4, bytes);
    WebResponse response = {(uint32_t)(data[2] | data[3] << 8), bytes, body};

    GcWebSetResultHandler(OnResult, nullptr);
    s_reports = 0;
    IGcWebFeedReply(handler.operation, handler.second, name, secret, result,
                    result == WEB_RESULT_OK ? &response : nullptr);
    free(body);
    Check(s_reports == 1);
    Check(s_code == PORTAL_OP_LOGIN || s_code == PORTAL_OP_SECOND_FACTOR || s_code == PORTAL_OP_TOKEN ||
          s_code == PORTAL_OP_GAME_ACCOUNTS);
    if (s_code == PORTAL_OP_GAME_ACCOUNTS && !s_result.error.code) {
        Check(s_result.aliasCount <= GC_WEB_ALIASES_MAX);
        char16_t aliases[GC_WEB_ALIASES_MAX][GC_WEB_ALIAS_CHARS];
        Check(GcWebGetAliases(aliases, GC_WEB_ALIASES_MAX) == s_result.aliasCount);
        for (unsigned i = 0; i < s_result.aliasCount; ++i) {
            unsigned n = 0;
            while (n < GC_WEB_ALIAS_CHARS && aliases[i][n])
                ++n;
            Check(n < GC_WEB_ALIAS_CHARS);
        }
    }
    // The gate is idle again, or the next input's feed stops the program.
    return 0;
}
