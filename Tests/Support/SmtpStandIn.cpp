#include "Tests/Support/SmtpStandIn.h"

#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

SmtpStandIn::SmtpStandIn(SmtpBehaviour behaviour) : m_behaviour(behaviour) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_listen < 0 || bind(m_listen, (sockaddr*)&address, sizeof(address)) || listen(m_listen, 4) ||
        getsockname(m_listen, (sockaddr*)&address, &length) || pipe2(m_stop, O_CLOEXEC))
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

SmtpStandIn::~SmtpStandIn() {
    if (m_thread.joinable()) {
        char stop = 1;
        if (write(m_stop[1], &stop, 1) == 1)
            m_thread.join();
        else
            m_thread.detach();
    }
    for (int fd : {m_listen, m_stop[0], m_stop[1]})
        if (fd >= 0)
            close(fd);
}

bool SmtpStandIn::WaitMessage(SmtpMessage* message, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_messages.empty(); }))
        return false;
    *message = m_messages.front();
    m_messages.pop_front();
    return true;
}

unsigned SmtpStandIn::Connections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

void SmtpStandIn::Run() {
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_connections;
        }
        Serve(fd);
        close(fd);
    }
}

static void Send(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += (size_t)n;
    }
}

static std::string Lower(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = (char)(ch - 'A' + 'a');
    return text;
}

// The argument inside "<...>" of "mail from:" and "rcpt to:".
static std::string Angle(const std::string& line) {
    size_t open = line.find('<');
    size_t close = line.rfind('>');
    return open == std::string::npos || close == std::string::npos || close < open ? std::string()
                                                                                     : line.substr(open + 1, close - open - 1);
}

void SmtpStandIn::Serve(int fd) {
    SmtpMessage message;
    Converse(fd, &message);
    if (!message.quits)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(message);
    m_changed.notify_all();
}

// Until the link ends, or the conversation does.
void SmtpStandIn::Converse(int fd, SmtpMessage* out) {
    SmtpMessage& message = *out;
    // A reply of several lines: the client must wait for the last.
    Send(fd, "220-stand-in mail server\r\n220 ready\r\n");
    std::string pending;
    bool first = true;
    bool inData = false;
    for (;;) {
        size_t end;
        while ((end = inData ? pending.find("\r\n.\r\n") : pending.find("\r\n")) == std::string::npos) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(fds, 2, 30000) <= 0 || (fds[1].revents & POLLIN))
                return;
            char chunk[4096];
            ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
            if (n <= 0)
                return;
            pending.append(chunk, (size_t)n);
            if (first) {
                first = false;
                if (pending[0] == '\x08') {
                    message.relayByte = true;
                    pending.erase(0, 1);
                }
            }
        }
        if (inData) {
            message.wireData = pending.substr(0, end + 2);
            pending.erase(0, end + 5);
            std::string plain;
            size_t at = 0;
            while (at < message.wireData.size()) {
                size_t next = message.wireData.find("\r\n", at);
                std::string line = message.wireData.substr(at, next - at);
                if (!line.empty() && line[0] == '.')
                    line.erase(0, 1);
                plain += line + "\r\n";
                at = next + 2;
            }
            message.data = plain;
            inData = false;
            Send(fd, "250 queued\r\n");
            continue;
        }
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        std::string command = Lower(line.substr(0, 4));
        if (command == "helo") {
            message.helo = line.size() > 5 ? line.substr(5) : std::string();
            Send(fd, "250 hello\r\n");
        } else if (command == "mail") {
            message.mailFrom = Angle(line);
            Send(fd, "250 ok\r\n");
        } else if (command == "rcpt") {
            message.recipients.push_back(Angle(line));
            Send(fd, "250-accepted\r\n250 ok\r\n");
        } else if (command == "data") {
            if (m_behaviour == SmtpBehaviour::CLOSE_ON_DATA)
                return;
            if (m_behaviour == SmtpBehaviour::REJECT_DATA) {
                Send(fd, "554 no\r\n");
                continue;
            }
            Send(fd, "354 go ahead\r\n");
            inData = true;
        } else if (command == "quit") {
            ++message.quits;
            if (m_behaviour == SmtpBehaviour::QUIT_KEPT_OPEN) {
                Send(fd, "250 ok\r\n");
            } else if (m_behaviour != SmtpBehaviour::QUIT_STALLS) {
                Send(fd, "221 bye\r\n");
                return;
            }
        } else {
            Send(fd, "500 what\r\n");
        }
    }
}
