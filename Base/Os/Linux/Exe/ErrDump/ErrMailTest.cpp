#include "Base/Os/Linux/Exe/ErrDump/ErrMail.h"

#include "Tests/Support/SmtpStandIn.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <sys/socket.h>
#include <unistd.h>

static ErrMailMessage Message(const std::string& report, const char* subject = "Error:Assertion Tn (a.cpp:3)",
                              const char* notes = "") {
    static std::string s_report;
    s_report = report;
    return {"client@mossgate.example", "crash@mossgate.example; dev@mossgate.example ;", subject, s_report.data(),
            (unsigned)s_report.size(), "player@example.com", notes};
}

TEST(ErrMail, TheConversationDeliversADotStuffedMessage) {
    SmtpStandIn server;
    ASSERT_NE(server.Port(), 0);
    std::string report = "*--> Crash <--*\r\n.leading dot\r\n..two\r\n.\r\nbare\nline\rend";
    ErrMailMessage message = Message(report, "Error:Assertion Tn (a.cpp:3) (notes)", "User notes:\r\n.note\r\n");
    ASSERT_TRUE(ErrMailSend("127.0.0.1", server.Port(), &message));

    SmtpMessage got;
    ASSERT_TRUE(server.WaitMessage(&got));
    EXPECT_TRUE(got.relayByte);
    EXPECT_EQ(got.helo, "mossgate.example");
    EXPECT_EQ(got.mailFrom, "client@mossgate.example");
    EXPECT_EQ(got.recipients, std::vector<std::string>({"crash@mossgate.example", "dev@mossgate.example"}));
    EXPECT_EQ(got.quits, 1u);

    const std::string headers =
        "From: client@mossgate.example <client@mossgate.example>\r\n"
        "To: crash@mossgate.example; dev@mossgate.example ;\r\n"
        "Subject: Error:Assertion Tn (a.cpp:3) (notes)\r\n"
        "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n";
    const std::string body =
        "*--> Crash <--*\r\n.leading dot\r\n..two\r\n.\r\nbare\r\nline\r\nend\r\n"
        "*--> Email from <--*\r\nplayer@example.com\r\n\r\nUser notes:\r\n.note\r\n\r\n";
    EXPECT_EQ(got.data, headers + body);
    // On the wire every line that starts with "." carries one more.
    EXPECT_NE(got.wireData.find("\r\n..leading dot\r\n...two\r\n..\r\n"), std::string::npos) << got.wireData;
    EXPECT_NE(got.wireData.find("\r\n..note\r\n"), std::string::npos);
}

// Once the server has accepted the message the send has succeeded, whatever the quit meets:
// a server that answers "250" to it and keeps the link open gets one "quit" and the
// conversation ends at its reply; one that never answers it ends it after the wait.
TEST(ErrMail, TheConversationEndsAfterOneQuit) {
    for (SmtpBehaviour behaviour : {SmtpBehaviour::QUIT_KEPT_OPEN, SmtpBehaviour::QUIT_STALLS}) {
        SmtpStandIn server(behaviour);
        ErrMailMessage message = Message("report");
        EXPECT_TRUE(ErrMailSend("127.0.0.1", server.Port(), &message));
        SmtpMessage got;
        ASSERT_TRUE(server.WaitMessage(&got));
        EXPECT_EQ(got.quits, 1u);
        EXPECT_EQ(got.recipients.size(), 2u);
    }
}

// A reply line longer than the reply buffer is dropped whole: its tail is no reply of its
// own, even when it reads like the one awaited. The server's replies, written before the
// client reads, fill the buffer so that the long line's tail starts with "354 ".
TEST(ErrMail, TheTailOfAnOverlongLineIsNoReply) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    std::string script = "220 ready\r\n250 hi\r\n250 ok\r\n250 ok\r\n250 ok\r\n";
    const size_t buffer = 1460;
    script += "554-" + std::string(buffer - 4, 'x') + "354 go\r\n250 queued\r\n221 bye\r\n";
    ASSERT_EQ(write(fds[1], script.data(), script.size()), (ssize_t)script.size());
    shutdown(fds[1], SHUT_WR);
    ErrMailMessage message = Message("report");
    EXPECT_FALSE(ErrMailConverse(fds[0], ERR_MAIL_DEFAULT_PORT, &message));
    close(fds[0]);
    close(fds[1]);
}

TEST(ErrMail, HeaderValuesCannotAddHeaders) {
    SmtpStandIn server;
    ErrMailMessage message = Message("report", "Error:Assertion Tn (evil\r\nBcc: all@example.com:1)");
    message.sender = "client@mossgate.example\r\nrcpt to:<other@example.com>";
    ASSERT_TRUE(ErrMailSend("127.0.0.1", server.Port(), &message));
    SmtpMessage got;
    ASSERT_TRUE(server.WaitMessage(&got));
    EXPECT_EQ(got.recipients.size(), 2u);
    EXPECT_EQ(got.data.find("\r\nBcc:"), std::string::npos) << got.data;
    EXPECT_NE(got.data.find("Subject: Error:Assertion Tn (evilBcc: all@example.com:1)\r\n"), std::string::npos);
}

TEST(ErrMail, ARejectedOrCutConversationFails) {
    for (SmtpBehaviour behaviour : {SmtpBehaviour::REJECT_DATA, SmtpBehaviour::CLOSE_ON_DATA}) {
        SmtpStandIn server(behaviour);
        ErrMailMessage message = Message("report");
        EXPECT_FALSE(ErrMailSend("127.0.0.1", server.Port(), &message));
        EXPECT_EQ(server.Connections(), 1u);
    }
    // Nobody listens on a closed port.
    uint16_t closedPort;
    {
        SmtpStandIn server;
        closedPort = server.Port();
    }
    ErrMailMessage message = Message("report");
    EXPECT_FALSE(ErrMailSend("127.0.0.1", closedPort, &message));
}

TEST(ErrMail, ServerSettingsParse) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    const Case cases[] = {
        {"mail.mossgate.example", true, "mail.mossgate.example", 25},
        {"mail.mossgate.example:6112", true, "mail.mossgate.example", 6112},
        {"127.0.0.1:2525", true, "127.0.0.1", 2525},
        {"host:", false, "", 0},
        {":25", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:25x", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        char host[ERR_MAIL_FIELD_BYTES] = "";
        uint16_t port = 0;
        EXPECT_EQ(ErrMailParseServer(c.text, host, sizeof(host), &port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_STREQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}
