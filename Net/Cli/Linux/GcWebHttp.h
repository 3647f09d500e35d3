#pragma once
// The web gate's HTTP client, over libcurl: one request thread ("GcWeb") serving the
// requests in the order they were made. Certificate and host-name verification stay on;
// the only header added is the caller's. A reply is kept up to GC_WEB_RESPONSE_MAX_BYTES:
// a longer one fails its request.

#include <stdint.h>

enum : unsigned {
    WEB_METHOD_GET = 0,
    WEB_METHOD_POST = 1,
};

// Request results the callback receives.
enum : unsigned {
    WEB_RESULT_OK = 0,
    WEB_RESULT_FAILED = 1,       // no connection, or the send or the receive failed
    WEB_RESULT_CERTIFICATE = 2,  // the server's certificate was refused
    WEB_RESULT_TOO_LARGE = 3,    // the reply passed the cap
    WEB_RESULT_SHUTDOWN = 4,     // the client shut down before the request ended
};

constexpr unsigned GC_WEB_RESPONSE_MAX_BYTES = 64 * 1024;

struct WebHeader {
    const char* name;
    const char* value;  // an empty value adds no header
};

struct WebResponse {
    uint32_t status;
    uint32_t bytes;
    const uint8_t* data;
};

// Runs on the request thread; response is null unless result is WEB_RESULT_OK.
using WebCallback = void (*)(unsigned result, const WebResponse* response, void* context);

// agent: the User-Agent text. caFile: the certificates to trust instead of the system's
// (null or empty: the system's).
void WebInit(const char* agent, const char* caFile);
// host in UTF-8; port 0: the scheme's default. The request copies the body and wipes its
// copy when it ends; the callback is called exactly once.
void WebRequest(const char* host, bool secure, unsigned method, unsigned port, const char* path,
                unsigned headerCount, const WebHeader* headers, unsigned bodyBytes, const char* body,
                WebCallback callback, void* context);
// Ends the request under way, calls back the queued ones with WEB_RESULT_SHUTDOWN and stops
// the thread.
void WebShutdown();
