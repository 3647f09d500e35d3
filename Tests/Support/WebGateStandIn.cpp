#include "Tests/Support/WebGateStandIn.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

// A request larger than this is not one the client makes.
constexpr size_t WEB_GATE_REQUEST_MAX_BYTES = 1 << 20;
constexpr int WEB_GATE_IO_TIMEOUT_S = 5;

namespace {

struct Authority {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

}  // namespace

static void Require(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "web gate stand-in: %s failed\n", what);
        ERR_print_errors_fp(stderr);
        abort();
    }
}

static void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    Require(ext && X509_add_ext(cert, ext, -1), "certificate extension");
    X509_EXTENSION_free(ext);
}

// A certificate for key; self-signed when issuer is null.
static X509* MakeCertificate(EVP_PKEY* key, const char* commonName, const Authority* issuer, const char* altNames) {
    static long s_serial = 1000;
    X509* cert = X509_new();
    Require(cert != nullptr, "X509_new");
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), s_serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, (const unsigned char*)"Web gate stand-in", -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char*)commonName, -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->cert) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer->cert : cert, cert, nullptr, nullptr, 0);
    if (!issuer) {
        AddExtension(cert, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, &ctx, NID_basic_constraints, "CA:FALSE");
        AddExtension(cert, &ctx, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert, &ctx, NID_ext_key_usage, "serverAuth");
        AddExtension(cert, &ctx, NID_subject_alt_name, altNames);
    }
    AddExtension(cert, &ctx, NID_subject_key_identifier, "hash");
    Require(X509_sign(cert, issuer ? issuer->key : key, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

static Authority MakeAuthority(const char* name) {
    Authority authority;
    authority.key = EVP_EC_gen("P-256");
    Require(authority.key != nullptr, "EVP_EC_gen");
    authority.cert = MakeCertificate(authority.key, name, nullptr, nullptr);
    return authority;
}

static std::filesystem::path s_caFolder;

static void RemoveCaFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(s_caFolder, ignored);
}

static const Authority& TrustedAuthority() {
    static Authority s_authority = MakeAuthority("Web gate stand-in test authority");
    return s_authority;
}

const std::string& WebGateStandIn::CaFile() {
    static std::string s_file = [] {
        // Its own temporary folder: the stand-in also runs outside the test programs.
        std::random_device random;
        s_caFolder = std::filesystem::temp_directory_path() / ("WebGateCa." + std::to_string(random()));
        std::filesystem::create_directories(s_caFolder);
        atexit(RemoveCaFolder);
        std::string path = (s_caFolder / "ca.pem").string();
        FILE* file = fopen(path.c_str(), "wb");
        Require(file && PEM_write_X509(file, TrustedAuthority().cert), "writing the authority's certificate");
        fclose(file);
        return path;
    }();
    return s_file;
}

WebGateStandIn::WebGateStandIn(WebGateCert cert) : m_cert(cert) {
    signal(SIGPIPE, SIG_IGN);
    if (cert != WebGateCert::PLAIN) {
        Authority untrusted;
        const Authority* issuer = &TrustedAuthority();
        if (cert == WebGateCert::UNTRUSTED) {
            untrusted = MakeAuthority("Web gate stand-in unknown authority");
            issuer = &untrusted;
        }
        EVP_PKEY* key = EVP_EC_gen("P-256");
        Require(key != nullptr, "EVP_EC_gen");
        bool wrongName = cert == WebGateCert::WRONG_NAME;
        const char* names = wrongName ? "DNS:gate.elsewhere.example" : "DNS:localhost,IP:127.0.0.1";
        X509* serverCert = MakeCertificate(key, wrongName ? "gate.elsewhere.example" : "localhost", issuer, names);
        SSL_CTX* ssl = SSL_CTX_new(TLS_server_method());
        Require(ssl && SSL_CTX_use_certificate(ssl, serverCert) == 1 && SSL_CTX_use_PrivateKey(ssl, key) == 1,
                "server context");
        X509_free(serverCert);
        EVP_PKEY_free(key);
        if (untrusted.key) {
            X509_free(untrusted.cert);
            EVP_PKEY_free(untrusted.key);
        }
        m_ssl = ssl;
    }
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Require(m_listen >= 0, "socket");
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    Require(bind(m_listen, (sockaddr*)&addr, sizeof(addr)) == 0 && listen(m_listen, 8) == 0 &&
                getsockname(m_listen, (sockaddr*)&addr, &length) == 0,
            "listening socket");
    m_port = ntohs(addr.sin_port);
    Require(pipe2(m_stop, O_CLOEXEC) == 0, "pipe");
    m_thread = std::thread([this] { Serve(); });
}

WebGateStandIn::~WebGateStandIn() {
    char byte = 0;
    (void)!write(m_stop[1], &byte, 1);
    m_thread.join();
    close(m_listen);
    close(m_stop[0]);
    close(m_stop[1]);
    if (m_ssl)
        SSL_CTX_free((SSL_CTX*)m_ssl);
}

void WebGateStandIn::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_handler = std::move(handler);
}

std::vector<WebGateRequest> WebGateStandIn::Requests() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

void WebGateStandIn::Serve() {
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        timeval timeout = {WEB_GATE_IO_TIMEOUT_S, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        ServeOne(fd);
        close(fd);
    }
}

static std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return (char)tolower(ch); });
    return text;
}

void WebGateStandIn::ServeOne(int fd) {
    SSL* ssl = nullptr;
    if (m_ssl) {
        ssl = SSL_new((SSL_CTX*)m_ssl);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) <= 0) {
            ERR_clear_error();
            SSL_free(ssl);
            return;
        }
    }
    auto readSome = [&](char* buffer, int bytes) -> int {
        return ssl ? SSL_read(ssl, buffer, bytes) : (int)recv(fd, buffer, (size_t)bytes, 0);
    };
    std::string data;
    size_t headEnd;
    char buffer[4096];
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        int got = readSome(buffer, sizeof(buffer));
        if (got <= 0 || data.size() > WEB_GATE_REQUEST_MAX_BYTES) {
            if (ssl)
                SSL_free(ssl);
            return;
        }
        data.append(buffer, (size_t)got);
    }
    WebGateRequest request;
    size_t contentLength = 0;
    size_t lineEnd = data.find("\r\n");
    std::string requestLine = data.substr(0, lineEnd);
    size_t space = requestLine.find(' ');
    request.method = requestLine.substr(0, space);
    request.path = requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1);
    for (size_t at = lineEnd + 2; at < headEnd;) {
        size_t end = data.find("\r\n", at);
        std::string line = data.substr(at, end - at);
        at = end + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = Lower(line.substr(0, colon));
        std::string value = line.substr(std::min(line.size(), colon + 2));
        request.headerNames.push_back(name);
        if (name == "authorization")
            request.authorization = value;
        else if (name == "content-length")
            contentLength = (size_t)strtoul(value.c_str(), nullptr, 10);
    }
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < contentLength && contentLength <= WEB_GATE_REQUEST_MAX_BYTES) {
        int got = readSome(buffer, sizeof(buffer));
        if (got <= 0)
            break;
        request.body.append(buffer, (size_t)got);
    }
    Handler handler;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_requests.push_back(request);
        handler = m_handler;
    }
    WebGateReply reply;
    if (handler)
        reply = handler(request);
    else
        reply.status = 404;
    std::string out = reply.raw;
    if (out.empty())
        out = "HTTP/1.1 " + std::to_string(reply.status) + " Stand-in\r\nContent-Length: " +
              std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
    for (size_t sent = 0; sent < out.size();) {
        int chunk = (int)std::min<size_t>(out.size() - sent, 16384);
        int wrote = ssl ? SSL_write(ssl, out.data() + sent, chunk)
                        : (int)send(fd, out.data() + sent, (size_t)chunk, MSG_NOSIGNAL);
        if (wrote <= 0)
            break;
        sent += (size_t)wrote;
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ERR_clear_error();
}

std::string WebGateReplyXml(const std::vector<std::pair<std::string, std::string>>& children) {
    std::string xml = "<Reply>\n";
    for (const auto& child : children)
        xml += "\t<" + child.first + ">" + child.second + "</" + child.first + ">\n";
    return xml + "</Reply>\n";
}
