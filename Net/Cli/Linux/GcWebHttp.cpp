#include "Net/Cli/Linux/GcWebHttp.h"

#include "Base/Rtl/Log.h"

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdio.h>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

constexpr long WEB_CONNECT_TIMEOUT_MS = 20000;
// A request that takes longer ends as failed: the gate's replies are a few hundred bytes.
constexpr long WEB_REQUEST_TIMEOUT_MS = 60000;
// Verification results for a certificate of another host name or address: the HTTP
// client's own name check reports 1, the TLS library's 62 and 64.
constexpr long WEB_VERIFY_NAME_CHECK = 1;
constexpr long WEB_VERIFY_HOST_MISMATCH = 62;
constexpr long WEB_VERIFY_IP_MISMATCH = 64;

namespace {

struct WebRequestRec {
    std::string url;
    bool loopback = false;
    bool secure = false;
    unsigned method = WEB_METHOD_GET;
    std::vector<std::string> headers;
    std::vector<char> body;
    WebCallback callback = nullptr;
    void* context = nullptr;
    std::vector<uint8_t> response;
    bool tooLarge = false;
};

}  // namespace

static std::mutex s_lock;
static std::condition_variable s_wake;
static std::deque<WebRequestRec*> s_queue;
static std::thread s_thread;
static bool s_running;
static bool s_stop;
static std::string s_agent;
static std::string s_caFile;

static void Wipe(std::vector<char>* bytes) {
    volatile char* p = bytes->data();
    for (size_t i = 0; i < bytes->size(); ++i)
        p[i] = 0;
    bytes->clear();
}

static void End(WebRequestRec* rec, unsigned result, const WebResponse* response) {
    rec->callback(result, response, rec->context);
    Wipe(&rec->body);
    delete rec;
}

static size_t OnWrite(char* data, size_t size, size_t count, void* param) {
    WebRequestRec* rec = (WebRequestRec*)param;
    size_t bytes = size * count;
    if (bytes > GC_WEB_RESPONSE_MAX_BYTES - rec->response.size()) {
        rec->tooLarge = true;
        return 0;  // ends the transfer
    }
    rec->response.insert(rec->response.end(), (const uint8_t*)data, (const uint8_t*)data + bytes);
    return bytes;
}

static int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_stop ? 1 : 0;
}

// The subject of the server's certificate, when the handshake kept it.
static std::string CertificateSubject(CURL* curl) {
    curl_certinfo* info = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CERTINFO, &info) != CURLE_OK || !info || info->num_of_certs < 1)
        return "";
    for (curl_slist* field = info->certinfo[0]; field; field = field->next)
        if (!strncmp(field->data, "Subject:", 8))
            return field->data + 8;
    return "";
}

static unsigned Perform(WebRequestRec* rec, long* status) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        LogWrite(LOG_TYPE_ERROR, "Web request error: %s", "the HTTP client could not start a request");
        return WEB_RESULT_FAILED;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const std::string& header : rec->headers)
        headers = curl_slist_append(headers, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, rec->url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, rec->secure ? "https" : "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CERTINFO, 1L);
    if (!s_caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, s_caFile.c_str());
    // A loopback gate is never reached through a proxy.
    if (rec->loopback)
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, WEB_CONNECT_TIMEOUT_MS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, WEB_REQUEST_TIMEOUT_MS);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, s_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, rec);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    if (rec->method == WEB_METHOD_POST) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, rec->body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, (long)rec->body.size());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    CURLcode code = curl_easy_perform(curl);
    unsigned result = WEB_RESULT_OK;
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
    } else if (rec->tooLarge) {
        LogWrite(LOG_TYPE_ERROR, "Web reply longer than %u bytes: refused", GC_WEB_RESPONSE_MAX_BYTES);
        result = WEB_RESULT_TOO_LARGE;
    } else if (code == CURLE_PEER_FAILED_VERIFICATION) {
        long verify = 0;
        curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
        // The chain checked out, or its verification named the host: what failed is the name.
        if (verify == 0 || verify == WEB_VERIFY_NAME_CHECK || verify == WEB_VERIFY_HOST_MISMATCH ||
            verify == WEB_VERIFY_IP_MISMATCH)
            LogWrite(LOG_TYPE_ERROR, "Web request invalid certificate (invalid common name: '%s')",
                     CertificateSubject(curl).c_str());
        else
            LogWrite(LOG_TYPE_ERROR, "%s", "Web request invalid certificate");
        LogWrite(LOG_TYPE_ERROR, "Web request error: %s", errorText[0] ? errorText : curl_easy_strerror(code));
        result = WEB_RESULT_CERTIFICATE;
    } else {
        LogWrite(LOG_TYPE_ERROR, "Web request error: %s", errorText[0] ? errorText : curl_easy_strerror(code));
        result = code == CURLE_ABORTED_BY_CALLBACK ? WEB_RESULT_SHUTDOWN : WEB_RESULT_FAILED;
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    return result;
}

static void RequestThread() {
    for (;;) {
        WebRequestRec* rec;
        {
            std::unique_lock<std::mutex> hold(s_lock);
            s_wake.wait(hold, [] { return s_stop || !s_queue.empty(); });
            if (s_queue.empty())
                return;
            rec = s_queue.front();
            s_queue.pop_front();
            if (s_stop) {
                hold.unlock();
                End(rec, WEB_RESULT_SHUTDOWN, nullptr);
                continue;
            }
        }
        long status = 0;
        unsigned result = Perform(rec, &status);
        if (result == WEB_RESULT_OK) {
            WebResponse response = {(uint32_t)status, (uint32_t)rec->response.size(), rec->response.data()};
            End(rec, result, &response);
        } else {
            End(rec, result, nullptr);
        }
    }
}

void WebInit(const char* agent, const char* caFile) {
    static std::once_flag s_global;
    std::call_once(s_global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::lock_guard<std::mutex> hold(s_lock);
    s_agent = agent ? agent : "";
    s_caFile = caFile ? caFile : "";
    if (s_running)
        return;
    s_stop = false;
    s_running = true;
    s_thread = std::thread(RequestThread);
}

static bool IsLoopbackHost(const char* host) {
    return !strcmp(host, "localhost") || !strncmp(host, "127.", 4) || !strcmp(host, "::1") ||
           !strcmp(host, "[::1]");
}

// Characters a host may hold: anything else could change the URL's meaning.
static bool IsHostText(const char* host) {
    if (!*host)
        return false;
    for (const char* p = host; *p; ++p) {
        unsigned char ch = (unsigned char)*p;
        if (ch <= ' ' || ch >= 0x7f || strchr("/?#@\\%\"<>`{}|^", ch))
            return false;
    }
    return true;
}

void WebRequest(const char* host, bool secure, unsigned method, unsigned port, const char* path,
                unsigned headerCount, const WebHeader* headers, unsigned bodyBytes, const char* body,
                WebCallback callback, void* context) {
    WebRequestRec* rec = new WebRequestRec;
    rec->secure = secure;
    rec->method = method;
    rec->callback = callback;
    rec->context = context;
    rec->loopback = IsLoopbackHost(host);
    bool ipv6 = strchr(host, ':') && host[0] != '[';
    rec->url = std::string(secure ? "https://" : "http://") + (ipv6 ? "[" : "") + host + (ipv6 ? "]" : "");
    if (port) {
        rec->url += ':';
        rec->url += std::to_string(port);
    }
    rec->url += path;
    for (unsigned i = 0; i < headerCount; ++i)
        if (headers[i].value && headers[i].value[0])
            rec->headers.push_back(std::string(headers[i].name) + ": " + headers[i].value);
    // Only the caller's header: none of the client's defaults for a body.
    rec->headers.push_back("Accept:");
    rec->headers.push_back("Content-Type:");
    rec->headers.push_back("Expect:");
    rec->body.assign(body, body + bodyBytes);
    if (method != WEB_METHOD_GET && method != WEB_METHOD_POST) {
        LogWrite(LOG_TYPE_ERROR, "Web request error: method %u", method);
        End(rec, WEB_RESULT_FAILED, nullptr);
        return;
    }
    if (!IsHostText(host)) {
        LogWrite(LOG_TYPE_ERROR, "Web request error: host \"%s\" is not a host name", host);
        End(rec, WEB_RESULT_FAILED, nullptr);
        return;
    }
    std::unique_lock<std::mutex> hold(s_lock);
    if (!s_running || s_stop) {
        hold.unlock();
        End(rec, WEB_RESULT_SHUTDOWN, nullptr);
        return;
    }
    s_queue.push_back(rec);
    s_wake.notify_one();
}

void WebShutdown() {
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (!s_running)
            return;
        s_stop = true;
        s_wake.notify_one();
    }
    s_thread.join();
    std::lock_guard<std::mutex> hold(s_lock);
    s_running = false;
}
