#pragma once
// A stand-in web gate for the client API's tests: HTTP/1.1 over TLS (OpenSSL) on loopback,
// one connection at a time, each closed after its reply. Its certificates are made at run
// time: a test certificate authority, whose certificate the client is told to trust, and
// the server's certificate for "localhost" and 127.0.0.1 signed by it; or, to be refused,
// one signed by an authority nobody trusts, or one for another name. No key is written
// anywhere.

#include <functional>
#include <mutex>
#include <stdint.h>
#include <string>
#include <thread>
#include <vector>

struct WebGateRequest {
    std::string method;
    std::string path;
    std::string authorization;  // the Authorization header's value
    std::vector<std::string> headerNames;  // lower case, in order
    std::string body;
};

struct WebGateReply {
    unsigned status = 200;
    std::string body;
    std::string raw;  // when not empty: sent as it stands, in place of a status line and body
};

enum class WebGateCert {
    TRUSTED,     // signed by the authority the client trusts, for localhost and 127.0.0.1
    UNTRUSTED,   // signed by another authority
    WRONG_NAME,  // signed by the trusted authority, for another host name
    PLAIN,       // no TLS: plain HTTP
};

class WebGateStandIn {
public:
    using Handler = std::function<WebGateReply(const WebGateRequest&)>;

    explicit WebGateStandIn(WebGateCert cert = WebGateCert::TRUSTED);
    ~WebGateStandIn();
    WebGateStandIn(const WebGateStandIn&) = delete;
    WebGateStandIn& operator=(const WebGateStandIn&) = delete;

    unsigned Port() const { return m_port; }
    // The trusted authority's certificate (PEM), in a file of the process's own.
    static const std::string& CaFile();

    // Answers every request; the default answers 404.
    void SetHandler(Handler handler);
    std::vector<WebGateRequest> Requests();

private:
    void Serve();
    void ServeOne(int fd);

    WebGateCert m_cert;
    void* m_ssl = nullptr;  // SSL_CTX
    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    unsigned m_port = 0;
    std::mutex m_lock;
    Handler m_handler;
    std::vector<WebGateRequest> m_requests;
    std::thread m_thread;
};

// A Reply document: <Reply> with the children given as name, value pairs.
std::string WebGateReplyXml(const std::vector<std::pair<std::string, std::string>>& children);
