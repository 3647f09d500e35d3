// The remembered log-in against a real Secret Service: a private session bus with an unlocked
// gnome-keyring-daemon of the test's own. The log-in screen stores the typed credentials,
// the account-name control takes them back for the same account only (and logs in at once
// with autologin), and a log-in with SavePassword off deletes them. Without the daemon the
// tests are skipped, saying why. The client is not started, so its answers are posted here
// as it would post them; what the credential store holds is the store's own.

#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/Account/ActFrLoginFrame.h"

#include "Base/Os/Linux/Exe/OsCred.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/UiDialogTestFixture.h"

#ifdef MG_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif
#include "Client/Ui/UiTestHome.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char KEYRING_DAEMON[] = "/usr/bin/gnome-keyring-daemon";
const char BUS_DAEMON[] = "/usr/bin/dbus-daemon";
constexpr uint32_t TEXT_FILES = 90000 / 16;
std::vector<const char16_t*> s_paths;
std::vector<uint32_t> s_codes;

uint32_t ParentProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && ((const FrameNotification*)wparam)->code >= FRAME_NOTIFY_EX)
        s_codes.push_back(((const FrameNotification*)wparam)->code);
    return FrameDefProc(hdr, wparam, lparam);
}

struct Remembered {
    bool found = false;
    std::u16string user, secret;
};

Remembered ReadStore() {
    Remembered out;
    OsCredRead(
        [](const OsCredential* credential, void* param) {
            Remembered& r = *(Remembered*)param;
            if (credential) {
                r.found = true;
                r.user = credential->userName;
                r.secret.assign(credential->secret, credential->secretChars);
            }
        },
        &out);
    return out;
}

// stdinFd becomes the child's input; closeFd (the pipe's other end) is closed in the child,
// so that the input ends when the parent closes its copy.
pid_t Spawn(const std::vector<std::string>& args, int stdinFd = -1, int closeFd = -1) {
    pid_t pid = fork();
    if (!pid) {
        if (closeFd >= 0)
            close(closeFd);
        if (stdinFd >= 0) {
            dup2(stdinFd, 0);
            close(stdinFd);
        }
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back((char*)arg.c_str());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

class ActSavedLoginTest : public UiDialogFixture {
protected:
    void SetUp() override {
        if (access(KEYRING_DAEMON, X_OK) || access(BUS_DAEMON, X_OK))
            GTEST_SKIP() << "gnome-keyring-daemon and dbus-daemon are needed (package gnome-keyring)";
        m_dir = TestMakeTempFolder("ActSavedLogin");
        fs::create_directories(m_dir / "run");
        fs::permissions(m_dir / "run", fs::perms::owner_all);
        setenv("HOME", m_dir.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        unsetenv("DISPLAY");
        fs::path socket = m_dir / "run" / "bus";
        std::string address = "unix:path=" + socket.string();
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        m_bus = Spawn({BUS_DAEMON, "--session", "--nofork", "--address=" + address});
        for (int i = 0; i < 500 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(socket));
        // The login keyring created and unlocked with a password read from its input (an empty
        // one creates none), made the default collection (the daemon reads its name here).
        fs::create_directories(m_dir / "data" / "keyrings");
        std::ofstream(m_dir / "data" / "keyrings" / "default") << "login";
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        m_keyring = Spawn({KEYRING_DAEMON, "--foreground", "--unlock", "--components=secrets"}, pipeFds[0],
                          pipeFds[1]);
        close(pipeFds[0]);
        ASSERT_EQ(write(pipeFds[1], "keyring-test", 12), 12);
        close(pipeFds[1]);
        // Up once a write goes through: the name is taken before the collection is ready.
        bool up = false;
        for (int i = 0; i < 250 && !(up = OsCredIsAvailable() && OsCredWrite(u"probe", u"probe", nullptr, nullptr));
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (up)
            OsCredDelete(nullptr, nullptr);
        if (!up)
            GTEST_SKIP() << "the keyring daemon did not come up on the private bus";

        UiDialogFixture::SetUp();
        m_fixtureUp = true;
        s_paths.assign(TEXT_FILES, m_path.c_str());
        TextSetLanguageFiles(2, TEXT_FILES, s_paths.data());
        TextSetLanguage(2);
        TimeSetRealTime(1, 0);
        s_codes.clear();
        m_host = FrameCreate(m_parent, 0, 0, ParentProc, 0, nullptr);
    }
    void TearDown() override {
        if (m_fixtureUp) {
            TextSetLanguage(0);
            UiDialogFixture::TearDown();
        }
        for (pid_t pid : {m_keyring, m_bus})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    void Post(uint32_t id, const void* data, uint32_t bytes) {
        FramePostedMsg msg = {id, 0, bytes, data};
        IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&msg, 0);
    }
    void PostWord(uint32_t id, uint32_t word) { Post(id, &word, sizeof(word)); }
    // What the client posts after a read: the error and the account name, never the password.
    void PostRead(const char16_t* account) {
        uint8_t payload[GC_SAVED_LOGIN_RECORD_BYTES] = {};
        memcpy(payload + 4, account, 2 * (StrLen(account) + 1));
        Post(GC_EVENT_SAVED_LOGIN_READ, payload, sizeof(payload));
    }
    uint32_t Screen() { return m_screen; }
    uint32_t Login() { return FrameGetChild(m_screen, (uint32_t)ACT_FR_LOGIN_CHILD_DIALOG_FIRST + DLG_LOGIN); }
    uint32_t Ctl() { return FrameGetChild(FrameGetChild(Login(), ACT_DLG_LOGIN_CHILD_CTL), 0); }
    void Open() { m_screen = FrameCreate(m_host, 0, 0, ActFrLoginProc, 0, u"ActFrLogin"); }
    void Type(uint32_t code, const char16_t* text) {
        uint32_t edit = FrameGetChild(Ctl(), code);
        CtlEditSetText(edit, text);
        FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    }
    LoginCredentials Credentials() {
        LoginCredentials out;
        FrameSendMessage(Login(), ACT_DLG_LOGIN_MSG_GET_CREDENTIALS, (uintptr_t)&out, 0);
        return out;
    }
    void LoggedIn() {
        uint8_t record[GC_LOGIN_RECORD_BYTES] = {};
        ActLoginDone done = {record, 0, 0};
        FrameNotify(Login(), ACT_DLG_LOGIN_NOTIFY_DONE, (uintptr_t)&done, 0);
    }

    fs::path m_dir;
    pid_t m_bus = -1, m_keyring = -1;
    bool m_fixtureUp = false;
    uint32_t m_host = 0, m_screen = 0;
};

TEST_F(ActSavedLoginTest, StoreReadAutologinMismatchAndDelete) {
#ifdef MG_SANITIZE
    // GLib's type system keeps its first allocations for the life of the process, out of
    // reach; the leak check looks past what the Secret Service library makes of them.
    __lsan::ScopedDisabler glibTypes;
#endif
    UiTestHome home("ActSavedLoginHome");
    IGcApiSetHomeRegion(0xFFFFFFFF);
    ASSERT_TRUE(NetGameClientCanSavePassword());

    // Store: remembering the password ticks the name box too; the road waits for the store.
    Open();
    uint32_t rememberPass = FrameGetChild(Ctl(), ACT_CTL_LOGIN_CHILD_REMEMBER_PASS);
    ASSERT_TRUE(rememberPass);
    FrameSendMessage(rememberPass, CTL_BTN_MSG_SET_CHECKED, 1, 0);
    FrameNotify(rememberPass, CTL_BTN_NOTIFY_CHECKED, 0, 0);
    EXPECT_TRUE(PrefGetFlag(PREF_FLAG_SAVE_PASSWORD));
    EXPECT_TRUE(PrefGetFlag(PREF_FLAG_EMAIL_ADDRESS));
    Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann@example.com");
    Type(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD, u"s3cret-pass");
    TestLogLines log;
    LoggedIn();
    Remembered stored = ReadStore();
    ASSERT_TRUE(stored.found) << ::testing::PrintToString(log.Read());
    EXPECT_EQ(stored.user, u"ann@example.com");
    EXPECT_EQ(stored.secret, u"s3cret-pass");
    EXPECT_TRUE(s_codes.empty());
    PostWord(GC_EVENT_SAVED_LOGIN_WRITE, 0);
    EXPECT_EQ(s_codes, std::vector<uint32_t>{ACT_FR_LOGIN_NOTIFY_DONE});
    FrameDestroy(m_screen);

    // Read for the same account: the password is taken, shown masked, and logs in.
    PrefSetString(PREF_STRING_EMAIL, u"ann@example.com");
    Open();
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Ctl(), ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD)));  // reading
    PostRead(u"ann@example.com");
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(Ctl(), ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD)));
    LoginCredentials typed = Credentials();
    EXPECT_EQ(std::u16string(typed.password), u"s3cret-pass");
    ActCredentialsWipe(&typed);
    char16_t shown[16] = {};
    CtlEditGetText(FrameGetChild(Ctl(), ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD), 16, shown);
    EXPECT_EQ(std::u16string(shown), u"********");
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(Login(), ACT_DLG_LOGIN_CHILD_BTN_LOGIN)));
    // Typing over the mask forgets the taken password and empties the field for a new one.
    Type(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD, u"********x");
    EXPECT_EQ(std::u16string(Credentials().password), u"");
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Login(), ACT_DLG_LOGIN_CHILD_BTN_LOGIN)));
    FrameDestroy(m_screen);

    // Autologin: a matching saved password logs in without a click.
    ParamSetFlag(PARAM_AUTOLOGIN, 1);
    Open();
    PostRead(u"ann@example.com");
    EXPECT_TRUE(FrameGetChild(Login(), ACT_DLG_LOGIN_CHILD_WAIT));
    FrameDestroy(m_screen);

    // Another account's credential is ignored, even with autologin.
    PrefSetString(PREF_STRING_EMAIL, u"bob@example.com");
    Open();
    PostRead(u"ann@example.com");
    EXPECT_FALSE(FrameGetChild(Login(), ACT_DLG_LOGIN_CHILD_WAIT));
    EXPECT_EQ(std::u16string(Credentials().password), u"");
    ParamSetFlag(PARAM_AUTOLOGIN, 0);
    FrameDestroy(m_screen);

    // SavePassword off: the log-in deletes the credential and the road waits for that.
    PrefSetFlag(PREF_FLAG_SAVE_PASSWORD, false);
    s_codes.clear();
    Open();
    Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann@example.com");
    Type(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD, u"s3cret-pass");
    LoggedIn();
    EXPECT_FALSE(ReadStore().found);
    EXPECT_TRUE(s_codes.empty());
    PostWord(GC_EVENT_SAVED_LOGIN_DELETE, 0);
    EXPECT_EQ(s_codes, std::vector<uint32_t>{ACT_FR_LOGIN_NOTIFY_DONE});
}

}  // namespace
