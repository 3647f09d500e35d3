#pragma once
// A stand-in mail server on loopback for the crash-report sender. It answers one SMTP
// conversation at a time on its own thread and keeps each message that reached "quit" twice: as it came over
// the wire (still dot-stuffed) and as meant.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdint.h>
#include <string>
#include <thread>
#include <vector>

struct SmtpMessage {
    bool relayByte = false;  // the link began with the game relay's protocol byte
    std::string helo;        // the argument of "helo"
    std::string mailFrom;
    std::vector<std::string> recipients;
    std::string wireData;  // between "data" and the final ".", as sent
    std::string data;      // the same with the dot-stuffing undone
    unsigned quits = 0;  // "quit" commands received
};

enum class SmtpBehaviour {
    ANSWER,        // the whole conversation
    REJECT_DATA,   // a 554 reply to "data"
    CLOSE_ON_DATA, // the link closes when "data" comes
    QUIT_KEPT_OPEN, // "250" to "quit" as to everything, and the link stays open
    QUIT_STALLS,    // no reply to "quit", and the link stays open
};

class SmtpStandIn {
public:
    explicit SmtpStandIn(SmtpBehaviour behaviour = SmtpBehaviour::ANSWER);
    ~SmtpStandIn();
    SmtpStandIn(const SmtpStandIn&) = delete;
    SmtpStandIn& operator=(const SmtpStandIn&) = delete;

    uint16_t Port() const { return m_port; }
    // The next finished conversation; false when none ends within timeoutMs.
    bool WaitMessage(SmtpMessage* message, int timeoutMs = 30000);
    unsigned Connections();

private:
    void Run();
    void Serve(int fd);
    void Converse(int fd, SmtpMessage* message);

    SmtpBehaviour m_behaviour;
    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SmtpMessage> m_messages;
    unsigned m_connections = 0;
};
