#include "Net/DiagLib/Linux/DiagLib.h"

#include "Base/Rtl/File.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

bool HasTool(const std::string& name) {
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    path += ":/usr/sbin:/sbin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string file = path.substr(start, end - start) + "/" + name;
        if (!file.empty() && access(file.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

int ListenLoopback(unsigned* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    if (fd < 0 || bind(fd, (sockaddr*)&addr, sizeof(addr)) || listen(fd, 8) ||
        getsockname(fd, (sockaddr*)&addr, &length))
        return -1;
    *port = ntohs(addr.sin_port);
    return fd;
}

// Answers every connection with reply, after the request's blank line; an endless one
// keeps sending until the client goes.
class HttpStandIn {
public:
    HttpStandIn(std::string reply, bool endless) : m_reply(std::move(reply)), m_endless(endless) {
        m_fd = ListenLoopback(&m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~HttpStandIn() {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    unsigned Port() const { return m_port; }
    std::string Request() const { return m_request; }

private:
    void Serve() {
        while (!m_stop) {
            pollfd pfd = {m_fd, POLLIN, 0};
            if (poll(&pfd, 1, 50) <= 0)
                continue;
            int peer = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                continue;
            std::string request;
            char buffer[512];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t got = recv(peer, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                request.append(buffer, (size_t)got);
            }
            m_request = request;
            do {
                if (send(peer, m_reply.data(), m_reply.size(), MSG_NOSIGNAL) <= 0)
                    break;
            } while (m_endless && !m_stop);
            close(peer);
        }
    }

    std::string m_reply;
    bool m_endless;
    int m_fd;
    unsigned m_port = 0;
    std::atomic<bool> m_stop{false};
    std::string m_request;
    std::thread m_thread;
};

class DiagLibTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_data.Create("DiagLibTest"));
        std::string report = (m_data.Folder() / "NetworkDiag.log").string();
        m_report = std::u16string(report.begin(), report.end());
    }
    // The "Diag" section of the settings profile, as the file client's hosts are set.
    void Settings(const std::string& lines) {
        std::string text = "[Diag]\r\n" + lines;
        std::string wide = "\xFF\xFE";
        for (char c : text) {
            wide.push_back(c);
            wide.push_back('\0');
        }
        HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        FileWrite(file, wide.data(), (uint32_t)wide.size());
        HandleClose(file);
    }
    std::string Report() { return TestReadFile((m_data.Folder() / "NetworkDiag.log").string()); }

    TestDataArchive m_data;
    std::u16string m_report;
};

TEST_F(DiagLibTest, AFullRunReportsEveryTestAgainstLoopbackTargets) {
    for (const char* tool : {"ip", "ss", "tracepath"})
        if (!HasTool(tool))
            GTEST_SKIP() << tool << " is not installed (iproute2, iputils-tracepath)";
    HttpStandIn echo("HTTP/1.1 200 OK\r\n\r\n<html><BODY>203.0.113.7</Body></html>", false);
    unsigned openPort;
    int open = ListenLoopback(&openPort);
    ASSERT_GE(open, 0);
    unsigned closedPort;
    close(ListenLoopback(&closedPort));
    Settings("AddressHost=127.0.0.1:" + std::to_string(echo.Port()) +
             "\r\nServerHost=127.0.0.1,nosuch-host.invalid\r\nConnectPorts=" + std::to_string(openPort) + "," +
             std::to_string(closedPort) + "\r\nTraceHost=127.0.0.1\r\n");

    ASSERT_TRUE(DiagLibRun(m_report.c_str()));
    close(open);
    std::string report = Report();
    std::string rule(78, '=');
    for (unsigned test = 0; test < DIAG_TESTS; ++test)
        EXPECT_NE(report.find(rule + "\r\n= " + DiagGetTestLabel(test) + "\r\n" + rule), std::string::npos)
            << DiagGetTestLabel(test);
    const std::string expected[] = {
        "*--> ip address show <--*\r\n",
        "*--> ip route show <--*\r\n",
        "*--> ss -t -a -n <--*\r\n",
        "203.0.113.7\r\n\r\n",
        "127.0.0.1:" + std::to_string(openPort) + " - connect succeeded\r\n",
        "127.0.0.1:" + std::to_string(closedPort) + " - connect failed\r\n",
        "nosuch-host.invalid - address lookup failed\r\n",
        "*--> tracepath -n 127.0.0.1 <--*\r\n",
        "Completed in ",
    };
    for (const std::string& text : expected)
        EXPECT_NE(report.find(text), std::string::npos) << text;
    EXPECT_EQ(echo.Request(), "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::string end = "= Result\r\n" + rule + "\r\nTest complete\r\n<EOF>\r\n";
    ASSERT_GE(report.size(), end.size());
    EXPECT_EQ(report.substr(report.size() - end.size()), end);
    for (size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\n') {
            ASSERT_TRUE(i > 0 && report[i - 1] == '\r') << "bare line end at " << i;
        }
    }
    struct stat info;
    ASSERT_EQ(stat((m_data.Folder() / "NetworkDiag.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DiagLibTest, AnEndlessHttpReplyIsCappedAndJudgedInvalid) {
    // The body never closes and the server never stops.
    HttpStandIn echo("HTTP/1.1 200 OK\r\n\r\n<body>" + std::string(4096, 'a'), true);
    Settings("AddressHost=127.0.0.1:" + std::to_string(echo.Port()) + "\r\n");
    // Keep the command tests away from the system's tools: they fail at once.
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", m_data.Folder().c_str(), 1);
    bool written = DiagLibRun(m_report.c_str());
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(written);
    std::string report = Report();
    EXPECT_NE(report.find("Invalid http response\r\n"), std::string::npos);
    EXPECT_NE(report.find("Test complete\r\n<EOF>\r\n"), std::string::npos);
}

TEST_F(DiagLibTest, CancelDuringACommandEndsTheChildAndTheReportSaysCanceled) {
    // A stand-in "ip" first on PATH that never ends by itself.
    std::string pidFile = (m_data.Folder() / "pid").string();
    TestWriteFile(m_data.Folder() / "ip", "#!/bin/sh\necho $$ > " + pidFile + "\nexec sleep 60\n");
    chmod((m_data.Folder() / "ip").c_str(), 0700);
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (m_data.Folder().string() + ":" + path).c_str(), 1);
    Settings("");

    DiagRun* run = DiagLibStart(m_report.c_str(), nullptr, 0);
    ASSERT_TRUE(run);
    for (int i = 0; i < 2000 && TestReadFile(pidFile).find('\n') == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int child = atoi(TestReadFile(pidFile).c_str());
    DiagLibCancel(run);
    bool canceled = false;
    EXPECT_TRUE(DiagLibFinish(run, &canceled));
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(canceled);
    ASSERT_GT(child, 0);
    EXPECT_NE(kill(child, 0), 0) << "the child still runs";

    std::string report = Report();
    EXPECT_NE(report.find("'ip address show' failed to end\r\n"), std::string::npos);
    EXPECT_EQ(report.find(DiagGetTestLabel(DIAG_TEST_CONNECTIONS)), std::string::npos);
    const std::string end = "Test canceled\r\n<EOF>\r\n";
    ASSERT_GE(report.size(), end.size());
    EXPECT_EQ(report.substr(report.size() - end.size()), end);
}

}  // namespace
