// The log-in through the web gate, against the stand-in gate (HTTPS on loopback with a
// certificate authority made at run time) and the stand-in authentication server: the
// password and second-factor log-ins through to GC_EVENT_LOGIN with the character list,
// every error reply, refused certificates, malformed and oversized replies, a cancel, the
// portal switch, and the password kept out of every event and log line.

#include "Net/Cli/GcApi.h"

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Base/Rtl/Guid.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/Base64.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcClientFixture.h"
#include "Net/Cli/GcWebGate.h"
#include "Net/Cli/Linux/GcWebHttp.h"
#include "Tests/Support/GcStandIn.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/WebGateStandIn.h"

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <string.h>
#include <string>
#include <thread>

namespace {

const char* const USER_ID_TEXT = "01020304-0506-0708-090A-0B0C0D0E0F10";
const char* const TOKEN_TEXT = "A0A1A2A3-A4A5-A6A7-A8A9-AAABACADAEAF";
const char* const SESSION = "S-1f2e";
const char16_t* const PASSWORD = u"pa<ss> word&";
constexpr uint32_t LINK_ID = 0x77;

std::string Utf8(const char16_t* text) {
    char buffer[256];
    StrUtf16ToUtf8(buffer, sizeof(buffer), text);
    return buffer;
}

std::string Base64(const std::string& bytes) {
    char text[512];
    Base64Encode(bytes.data(), (unsigned)bytes.size(), text, sizeof(text));
    return text;
}

std::array<uint8_t, 16> GuidBytes(const char* text) {
    Guid guid;
    EXPECT_TRUE(GuidFromString(&guid, text));
    std::array<uint8_t, 16> bytes;
    memcpy(bytes.data(), &guid, 16);
    return bytes;
}

bool Contains(const std::vector<uint8_t>& bytes, const void* needle, size_t size) {
    if (!size || bytes.size() < size)
        return false;
    for (size_t i = 0; i + size <= bytes.size(); ++i)
        if (!memcmp(bytes.data() + i, needle, size))
            return true;
    return false;
}

// The replies of a gate that knows one account, by path; a test replaces what it needs.
struct Portal {
    std::map<std::string, WebGateReply> replies = {
        {"/session/create.xml", {200, WebGateReplyXml({{"Session", SESSION}}), ""}},
        {"/users/login.xml", {200, WebGateReplyXml({{"UserId", USER_ID_TEXT}}), ""}},
        {"/my_account/upgrade_login.xml", {200, WebGateReplyXml({{"UserId", USER_ID_TEXT}}), ""}},
        {"/my_account/game_accounts.xml",
         {200, "<Reply>\n\t<Row>\n\t\t<Alias>main &amp; only</Alias>\n\t</Row>\n</Reply>\n", ""}},
        {"/my_account/token.xml", {200, WebGateReplyXml({{"Token", TOKEN_TEXT}}), ""}},
    };
    std::string prefix;
    int delayMs = 0;
    std::atomic<int> delayed{0};

    WebGateStandIn::Handler Handler() {
        return [this](const WebGateRequest& request) {
            if (delayMs) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                ++delayed;
            }
            std::string path = request.path;
            if (path.compare(0, prefix.size(), prefix) != 0)
                return WebGateReply{404, "", ""};
            auto at = replies.find(path.substr(prefix.size()));
            return at == replies.end() ? WebGateReply{404, "", ""} : at->second;
        };
    }
};

class GcWebGateTest : public GcClientFixture {
protected:
    void SetUp() override {
        GcClientFixture::SetUp();
        m_log = LogQueueCreate(0);
    }
    void TearDown() override {
        GcClientFixture::TearDown();
        LogQueueDestroy(m_log);
    }

    // The client started against the authentication stand-in and the web gate stand-in.
    void Start(GcAuthStandIn& auth, WebGateStandIn* gate, const NetGameClientOptions& options = {}) {
        // Initialisation fails for some options on purpose; the tests check its effects.
        StartClient(auth, options, [gate] {
            if (gate)
                GcWebSetEndpoint("127.0.0.1", gate->Port(), WebGateStandIn::CaFile().c_str());
        });
        ASSERT_TRUE(auth.Greet(0, LINK_ID, 1));
    }

    // Every log line written since the test began.
    std::vector<std::string> LogLines() {
        int severity;
        while (const char16_t* text = LogQueueRead(m_log, &severity))
            m_lines.push_back(Utf8(text));
        return m_lines;
    }
    bool Logged(const char* part) {
        for (const std::string& line : LogLines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    // The authentication server's side of the log-in after the token: the account data, one
    // character and the result.
    void ServeLogin(GcAuthStandIn& auth, GcTestEvent* login) {
        MsgStandInRecord request;
        ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_LOGIN, &request));
        uint32_t trans = GcTestRecordU32(request, 4);
        EXPECT_EQ(memcmp(request.bytes.data() + 8, GuidBytes(USER_ID_TEXT).data(), 16), 0);
        EXPECT_EQ(memcmp(request.bytes.data() + 24, GuidBytes(TOKEN_TEXT).data(), 16), 0);
        uint64_t mask = 1;
        uint8_t key[16] = {}, id[16] = {7};
        uint8_t features[4] = {1, 0, 1, 0};
        auth.SendFields(0, {GC_AUTH_SC_ACCOUNT_DATA, trans, 2, 0, (MsgWord)&mask, (MsgWord)&mask, (MsgWord)key,
                            (MsgWord)id, 1, sizeof(features), (MsgWord)features, 0, 0});
        uint8_t summary[2] = {5, 6};
        auth.SendFields(0, {GC_AUTH_SC_CHARACTER, trans, (MsgWord)id, 1, (MsgWord)u"Only Hero", 2, (MsgWord)summary});
        auth.SendFields(0, {GC_AUTH_SC_RESULT_WORDS, trans, 0, 0, 0});
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_LOGIN, login));
    }

    // The first GC_EVENT_LOGIN: a failure before any transaction.
    uint32_t LoginError(GcTestEvent* event) {
        EXPECT_TRUE(m_app->WaitEvent(GC_EVENT_LOGIN, event));
        return event->U32(0);
    }

    LogQueue* m_log = nullptr;
    std::vector<std::string> m_lines;
};

TEST_F(GcWebGateTest, PasswordLoginReachesTheCharacterList) {
    GcAuthStandIn auth;
    WebGateStandIn gate;
    Portal portal;
    gate.SetHandler(portal.Handler());
    Start(auth, &gate);
    m_app->Run([] { NetGameClientLogin(u"a<b>&\"c'", PASSWORD, nullptr); });
    // The gate's reports wait for the context: while it is not pumped, the session and the
    // user log-in go out (the gate chains them itself), the game-accounts request does not.
    for (int i = 0; i < 500 && gate.Requests().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(gate.Requests().size(), 2u);
    GcTestEvent login;
    ServeLogin(auth, &login);
    ASSERT_EQ(login.bytes.size(), GC_LOGIN_RECORD_BYTES);
    EXPECT_EQ(login.U32(0), 0u);
    EXPECT_EQ(GcTestRecordString(login.bytes.data() + GC_LOGIN_OFFSET_ACCOUNT, GC_ACCOUNT_CHARS), u"a<b>&\"c'");
    EXPECT_EQ(GcTestRecordString(login.bytes.data() + GC_LOGIN_OFFSET_PROVIDER, GC_PROVIDER_CHARS), u"Portal");
    EXPECT_EQ(GcTestRecordString(login.bytes.data() + GC_LOGIN_OFFSET_CHARACTER, GC_NAME_CHARS), u"Only Hero");
    m_app->Run([] {
        EXPECT_EQ(NetGameClientGetCharacterCount(), 1u);
        EXPECT_EQ(NetGameClientGetLoginKind(), 1u);
        char16_t aliases[2][64];
        ASSERT_EQ(NetGameClientGetAccountAliases(aliases, 2), 1u);
        EXPECT_EQ(std::u16string(aliases[0]), u"main & only");
    });

    std::vector<WebGateRequest> requests = gate.Requests();
    ASSERT_EQ(requests.size(), 4u);
    const char* paths[] = {"/session/create.xml", "/users/login.xml", "/my_account/game_accounts.xml",
                           "/my_account/token.xml"};
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(requests[i].path, paths[i]);
        EXPECT_EQ(requests[i].method, i ? "POST" : "GET");
        EXPECT_EQ(requests[i].authorization, i ? std::string("Mossa ") + SESSION : "Mossa 0");
        for (const std::string& name : requests[i].headerNames)
            EXPECT_TRUE(name == "host" || name == "user-agent" || name == "authorization" || name == "content-length")
                << name;
    }
    EXPECT_EQ(requests[1].body, "<Request>\n\t<GameCode>zo1</GameCode>\n\t<LoginName>a&lt;b&gt;&amp;&quot;c&apos;"
                                "</LoginName>\n\t<Provider>Portal</Provider>\n\t<Password>" +
                                    Base64(Utf8(PASSWORD)) + "</Password>\n</Request>\n");
    EXPECT_EQ(requests[2].body, "<Request>\n\t<GameCode>zo1</GameCode>\n</Request>\n");
    // The alias goes back as it came.
    EXPECT_EQ(requests[3].body,
              "<Request>\n\t<GameCode>zo1</GameCode>\n\t<AccountAlias>main &amp; only</AccountAlias>\n</Request>\n");

    // The password in any form: in no event and in no log line.
    const std::string utf8 = Utf8(PASSWORD), base64 = Base64(utf8);
    for (const GcTestEvent& event : m_app->Events()) {
        EXPECT_FALSE(Contains(event.bytes, PASSWORD, 2 * std::char_traits<char16_t>::length(PASSWORD))) << event.id;
        EXPECT_FALSE(Contains(event.bytes, utf8.data(), utf8.size())) << event.id;
        EXPECT_FALSE(Contains(event.bytes, base64.data(), base64.size())) << event.id;
    }
    for (const std::string& line : LogLines()) {
        EXPECT_EQ(line.find("pa<ss"), std::string::npos) << line;
        EXPECT_EQ(line.find(base64), std::string::npos) << line;
    }
}

// The factor type names the gate's AuthType, compared without case over its own length;
// the code goes back escaped, and its success continues the log-in.
TEST_F(GcWebGateTest, SecondFactorLogin) {
    struct Case {
        const char* authType;
        uint32_t factor;
        bool allowlist;
    };
    const Case cases[] = {{"sms", 1, true}, {"", 0, false}, {"TOTP", 5, false}, {"Smart", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.authType);
        GcAuthStandIn auth;
        WebGateStandIn gate;
        Portal portal;
        portal.replies["/users/login.xml"].body =
            WebGateReplyXml({{"UserId", USER_ID_TEXT}, {"AuthType", c.authType}});
        gate.SetHandler(portal.Handler());
        Start(auth, &gate);
        m_app->Run([] { NetGameClientLogin(u"tester", u"secret", u"Only Hero"); });
        GcTestEvent factor;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_LOGIN_SECOND_FACTOR, &factor));
        ASSERT_EQ(factor.bytes.size(), 4u);
        EXPECT_EQ(factor.U32(0), c.factor);
        m_app->Run([&] { NetGameClientPortalLoginSecondary(u"12<34", c.allowlist); });
        GcTestEvent login;
        ServeLogin(auth, &login);
        EXPECT_EQ(login.U32(0), 0u);
        std::vector<WebGateRequest> requests = gate.Requests();
        ASSERT_EQ(requests.size(), 5u);
        EXPECT_EQ(requests[2].path, "/my_account/upgrade_login.xml");
        EXPECT_EQ(requests[2].authorization, std::string("Mossa ") + SESSION);
        EXPECT_EQ(requests[2].body, std::string("<Request>\n\t<Otp>12&lt;34</Otp>\n\t") +
                                        (c.allowlist ? "<AllowlistIp/>" : "") + "\n</Request>\n");
        EXPECT_EQ(requests[4].path, "/my_account/token.xml");
        StopClient();
    }
}

// The platform log-in's body: the provider, the ticket in Base64 and both flags.
TEST_F(GcWebGateTest, PlatformLoginBody) {
    GcAuthStandIn auth;
    WebGateStandIn gate;
    Portal portal;
    gate.SetHandler(portal.Handler());
    Start(auth, &gate);
    m_app->Run([] { GcWebLoginPlatform(u"Steam", u"76561", u"tick<et", false, nullptr); });
    GcTestEvent login;
    ServeLogin(auth, &login);
    std::vector<WebGateRequest> requests = gate.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, "<Request>\n\t<GameCode>zo1</GameCode>\n\t<LoginName>76561</LoginName>\n"
                                "\t<Provider>Steam</Provider>\n\t<Password>" +
                                    Base64("tick<et") + "</Password>\n\t<NoCreate />\n\t<NoSync />\n</Request>\n");
}

// Each way a step can fail, and the error GC_EVENT_LOGIN carries.
TEST_F(GcWebGateTest, ErrorReplies) {
    const std::string big = "<Reply><Session>" + std::string(GC_WEB_RESPONSE_MAX_BYTES, 'x') + "</Session></Reply>";
    struct Case {
        const char* name;
        const char* path;
        WebGateReply reply;
        uint32_t error;
        GcWebError detail;
        const char* logged;
    };
    const char* session = "/session/create.xml";
    const char* loginPath = "/users/login.xml";
    const char* accounts = "/my_account/game_accounts.xml";
    const char* token = "/my_account/token.xml";
    const Case cases[] = {
        {"session 404", session, {404, "", ""}, 52, {52, 0, 0, 0}, nullptr},
        {"session 503", session, {503, "", ""}, 48, {48, 0, 0, 0}, nullptr},
        {"session 302", session, {302, "", ""}, 243, {243, 0, 0, 0}, nullptr},
        {"session without Session", session, {200, WebGateReplyXml({{"Token", "x"}}), ""}, 243, {243, 0, 0, 0},
         nullptr},
        {"session text that would break the header", session, {200, WebGateReplyXml({{"Session", "a\r\nX: y"}}), ""},
         243, {243, 0, 0, 0}, "session text refused"},
        {"unclosed reply", session, {200, "<Reply><Session>abc</Session>", ""}, 243, {243, 0, 0, 0},
         "not a Reply document"},
        {"oversized reply", session, {200, big, ""}, 48, {48, 0, 0, 0}, "longer than"},
        {"cut reply", session, {0, "", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<Reply>"}, 58, {58, 0, 0, 0},
         "Web request error"},
        {"not HTTP", session, {0, "", "hello there\r\n\r\n"}, 58, {58, 0, 0, 0}, "Web request error"},
        {"login error element", loginPath,
         {401, "<Error code=\"12\" server=\"3\" module=\"4\" line=\"99\"/>", ""}, 12, {12, 3, 4, 99}, nullptr},
        {"login error code with a letter", loginPath,
         {401, "<Error code=\"12a\" server=\"0x10\" module=\"4\" line=\"-2\"/>", ""}, 243, {243, 16, 4, -2},
         nullptr},
        {"login error 42", loginPath, {403, "<error code=\"42\"/>", ""}, 242, {42, 0, 0, 0}, nullptr},
        {"login without UserId", loginPath, {200, WebGateReplyXml({}), ""}, 243, {243, 0, 0, 0}, nullptr},
        {"login bad UserId", loginPath, {200, WebGateReplyXml({{"UserId", "not-a-guid"}}), ""}, 243, {243, 0, 0, 0},
         "not an id"},
        {"login unknown factor", loginPath,
         {200, WebGateReplyXml({{"UserId", USER_ID_TEXT}, {"AuthType", "Carrier pigeon"}}), ""}, 243,
         {243, 0, 0, 0}, "second-factor type unknown"},
        {"no game account", accounts, {200, WebGateReplyXml({}), ""}, 244, {0, 0, 0, 0}, "No Zo1 account"},
        {"game accounts failed", accounts, {500, "", ""}, 249, {48, 0, 0, 0}, "No Zo1 account"},
        {"two game accounts", accounts,
         {200, "<Reply><Row><Alias>one</Alias></Row><Row><Alias>two</Alias></Row></Reply>", ""}, 245,
         {0, 0, 0, 0}, "Too many Zo1 accounts associated with this portal account (n=2)"},
        {"game accounts not a reply", accounts, {200, "<Html/>", ""}, 249, {243, 0, 0, 0}, nullptr},
        {"bad token", token, {200, WebGateReplyXml({{"Token", "zz"}}), ""}, 243, {243, 0, 0, 0},
         "Portal login failure"},
        {"token 404", token, {404, "", ""}, 52, {52, 0, 0, 0}, "Portal login failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GcAuthStandIn auth;
        WebGateStandIn gate;
        Portal portal;
        portal.replies[c.path] = c.reply;
        gate.SetHandler(portal.Handler());
        Start(auth, &gate);
        m_app->Run([] { NetGameClientLogin(u"tester", u"secret", nullptr); });
        GcTestEvent login;
        ASSERT_EQ(LoginError(&login), c.error);
        ASSERT_EQ(login.bytes.size(), GC_LOGIN_RECORD_BYTES);
        GcWebError detail;
        memcpy(&detail, login.bytes.data() + GC_LOGIN_OFFSET_DETAIL, sizeof(detail));
        EXPECT_EQ(detail.code, c.detail.code);
        EXPECT_EQ(detail.server, c.detail.server);
        EXPECT_EQ(detail.module, c.detail.module);
        EXPECT_EQ(detail.line, c.detail.line);
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged)) << c.logged;
        }
        if (c.error == 244 || c.error == 245) {
            EXPECT_EQ(GcTestRecordString(login.bytes.data() + GC_LOGIN_OFFSET_ACCOUNT, GC_ACCOUNT_CHARS), u"tester");
        }
        if (c.error == 245) {
            // The screen lets the user choose; the choice goes on to the token.
            m_app->Run([] {
                char16_t aliases[3][64];
                ASSERT_EQ(NetGameClientGetAccountAliases(aliases, 3), 2u);
                EXPECT_EQ(std::u16string(aliases[0]), u"one");
                EXPECT_EQ(std::u16string(aliases[1]), u"two");
                NetGameClientChooseAccount(aliases[1]);
            });
            GcTestEvent chosen;
            ServeLogin(auth, &chosen);
            EXPECT_EQ(chosen.U32(0), 0u);
            EXPECT_NE(gate.Requests().back().body.find("<AccountAlias>two</AccountAlias>"), std::string::npos);
        }
        m_app->PumpFor(20);
        for (const GcTestEvent& e : m_app->Events())
            EXPECT_NE(e.id, (unsigned)GC_EVENT_LOGIN) << "a second log-in result";
        StopClient();
    }
}

// A certificate the client cannot trust, or one for another name, ends the log-in with 58
// before any request reaches the gate.
TEST_F(GcWebGateTest, BadCertificateIsRefused) {
    struct Case {
        const char* name;
        WebGateCert cert;
        const char* logged;
    };
    const Case cases[] = {
        {"unknown authority", WebGateCert::UNTRUSTED, "Web request invalid certificate"},
        {"another name", WebGateCert::WRONG_NAME,
         "invalid common name: 'O = Web gate stand-in, CN = gate.elsewhere.example')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GcAuthStandIn auth;
        WebGateStandIn gate(c.cert);
        Portal portal;
        gate.SetHandler(portal.Handler());
        Start(auth, &gate);
        m_app->Run([] { NetGameClientLogin(u"tester", u"secret", nullptr); });
        GcTestEvent login;
        EXPECT_EQ(LoginError(&login), 58u);
        EXPECT_TRUE(Logged(c.logged)) << ::testing::PrintToString(LogLines());
        EXPECT_TRUE(gate.Requests().empty());
        StopClient();
    }
}

// A cancel while the session opens: the handler hears the cancel once, the late reply
// nothing.
TEST_F(GcWebGateTest, CancelDuringSessionOpening) {
    GcAuthStandIn auth;
    WebGateStandIn gate;
    Portal portal;
    portal.delayMs = 300;
    gate.SetHandler(portal.Handler());
    Start(auth, &gate);
    m_app->Run([] { NetGameClientLogin(u"tester", u"secret", nullptr); });
    ASSERT_TRUE(m_app->PumpUntil([&] { return !gate.Requests().empty(); }));
    m_app->Run([] { NetGameClientCancel(1); });
    GcTestEvent login;
    EXPECT_EQ(LoginError(&login), (uint32_t)GC_ERROR_CANCELLED);
    ASSERT_TRUE(m_app->PumpUntil([&] { return portal.delayed.load() == 1; }));
    m_app->PumpFor(300);
    for (const GcTestEvent& e : m_app->Events())
        EXPECT_NE(e.id, (unsigned)GC_EVENT_LOGIN) << "the late reply was reported";
    EXPECT_EQ(gate.Requests().size(), 1u);
    // The session was closed with it: a log-in continuing it has none.
    m_app->Run([] { NetGameClientLogin(nullptr, nullptr, nullptr); });
    EXPECT_EQ(LoginError(&login), (uint32_t)GC_ERROR_CANCELLED);
}

// The portal switch: plain HTTP with the spawned path prefix, to a loopback address only.
TEST_F(GcWebGateTest, PortalSwitchIsLoopbackOnly) {
    {
        GcAuthStandIn auth;
        WebGateStandIn gate(WebGateCert::PLAIN);
        Portal portal;
        portal.prefix = "/Spawned/WebGate";
        gate.SetHandler(portal.Handler());
        NetGameClientOptions options;
        options.portal = u"127.0.0.1";
        options.portalPort = gate.Port();
        Start(auth, nullptr, options);
        m_app->Run([] { NetGameClientLogin(u"tester", u"secret", nullptr); });
        GcTestEvent login;
        ServeLogin(auth, &login);
        EXPECT_EQ(login.U32(0), 0u);
        ASSERT_FALSE(gate.Requests().empty());
        EXPECT_EQ(gate.Requests()[0].path, "/Spawned/WebGate/session/create.xml");
        StopClient();
    }
    GcAuthStandIn auth;
    NetGameClientOptions options;
    options.portal = u"gate.example.com";
    Start(auth, nullptr, options);
    EXPECT_TRUE(Logged("is not a loopback address"));
    m_app->Run([] { NetGameClientLogin(u"tester", u"secret", nullptr); });
    GcTestEvent login;
    EXPECT_EQ(LoginError(&login), (uint32_t)GC_ERROR_NOT_STARTED);
}

// A domain name with no password goes to the security context, which is absent here.
TEST_F(GcWebGateTest, DomainLoginReportsTheServiceAbsent) {
    GcAuthStandIn auth;
    WebGateStandIn gate;
    Portal portal;
    gate.SetHandler(portal.Handler());
    Start(auth, &gate);
    m_app->Run([] { NetGameClientLogin(u"CORP\\tester;x", u"", nullptr); });
    GcTestEvent login;
    EXPECT_EQ(LoginError(&login), 48u);
    EXPECT_TRUE(Logged("Domain log-in unavailable"));
    ASSERT_EQ(gate.Requests().size(), 1u) << "only the session was opened";
}

}  // namespace
