#include "Client/Main/Main.h"

#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/StrConv.h"
#include "Client/Main/MainCli.h"
#include "Client/Main/MainSettings.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrTestContext.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Path/Path.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Sound/SndMain.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TnStandIns.h"
#include "Tests/Support/TnWorld.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs of the program wait this long at most: a bound for waits that would never end, not
// a measure of speed.
constexpr int PROGRAM_PATIENCE_MS = 120000;

// A private home for the program: its own settings, data and runtime folders, no display,
// no input-method daemon and no event recording asked for.
class ProgramHome {
public:
    explicit ProgramHome(const char* name) : m_root(TestMakeTempFolder(name)) {
        fs::create_directories(m_root / "home");
        fs::create_directories(m_root / "run");
        chmod((m_root / "run").c_str(), 0700);
        fs::create_directories(m_root / "game");
        fs::copy_file(MG_TN_PROGRAM, Program());
        chmod(Program().c_str(), 0755);
    }
    ~ProgramHome() { fs::remove_all(m_root); }

    fs::path Root() const { return m_root; }
    fs::path Game() const { return m_root / "game"; }
    fs::path Program() const { return Game() / "Tn"; }
    fs::path UserData() const { return m_root / "home/.local/share/Tarnwold"; }

    // A value of the program's registry key, in the program's own settings folder.
    void SetSetting(const char16_t* name, const std::string& value) const {
        const char* old = getenv("XDG_CONFIG_HOME");
        std::string saved = old ? old : "";
        setenv("XDG_CONFIG_HOME", (m_root / "home/.config").c_str(), 1);
        OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
        ASSERT_NE(key, nullptr);
        char16_t wide[1024];
        StrUtf8ToUtf16(wide, 1024, value.c_str());
        OsRegWriteString(key, name, wide);
        OsRegClose(key);
        if (old)
            setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    std::vector<std::string> Environment() const {
        std::vector<std::string> env = TestChildEnvironment(m_root);
        // In the sanitizer build: OpenSSL keeps the error state of the pool thread that
        // started the web gate's HTTP library until the process ends; that state is the
        // library's, not a leak of the program's.
        TestWriteFile(m_root / "lsan.supp", "leak:libcrypto.so\n");
        env.push_back("LSAN_OPTIONS=suppressions=" + (m_root / "lsan.supp").string());
        return env;
    }

private:
    fs::path m_root;
};

class Program {
public:
    Program(const fs::path& program, const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> argv = {program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argvPtrs, envPtrs;
        for (const std::string& a : argv)
            argvPtrs.push_back(const_cast<char*>(a.c_str()));
        argvPtrs.push_back(nullptr);
        for (const std::string& e : env)
            envPtrs.push_back(const_cast<char*>(e.c_str()));
        envPtrs.push_back(nullptr);
        m_started = posix_spawn(&m_pid, argv[0].c_str(), nullptr, nullptr, argvPtrs.data(), envPtrs.data()) == 0;
    }
    ~Program() {
        if (m_started && !m_ended) {
            kill(m_pid, SIGKILL);
            Wait();
        }
    }
    bool Started() const { return m_started; }
    void Signal(int signal) { kill(m_pid, signal); }
    // The exit code; -1 after a signal or when the program did not end in time.
    int Wait() {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(PROGRAM_PATIENCE_MS);
        while (!m_ended) {
            int status = 0;
            pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_ended = true;
                m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_code;
    }

private:
    pid_t m_pid = 0;
    bool m_started = false;
    bool m_ended = false;
    int m_code = -1;
};

std::string ReadLog(const fs::path& folder) {
    return TestReadFile((folder / "Tn.log").string());
}

// True once the program's log holds text (the program runs on its own; the bound only ends
// a wait that would never finish).
bool WaitForLog(const fs::path& folder, const std::string& text) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(PROGRAM_PATIENCE_MS);
    while (ReadLog(folder).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

template <class Pred>
bool WaitUntil(Pred pred) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(PROGRAM_PATIENCE_MS);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(MainProgramTest, ExitEndsAtOnceWithoutStartingTheDownload) {
    ProgramHome home("MainExit");
    Program program(home.Program(), {"-exit", "-log"}, home.Environment());
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(), MAIN_EXIT_OK);
    EXPECT_NE(ReadLog(home.Game()).find("starting"), std::string::npos) << ReadLog(home.Game());
    EXPECT_FALSE(fs::exists(home.Game() / "Tn.dat"));
}

TEST(MainProgramTest, DiagWritesItsReportInTheUserDataFolder) {
    ProgramHome home("MainDiag");
    Program program(home.Program(), {"-diag"}, home.Environment());
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(), MAIN_EXIT_OK);
    std::string report = TestReadFile((home.UserData() / "NetworkDiag.log").string());
    EXPECT_FALSE(report.empty());
    EXPECT_FALSE(fs::exists(home.Game() / "Tn.dat"));
}

// No host name of the file servers resolves (the settings list another name only): the
// update fails, headless and without a display alike, and the program ends with a failure.
TEST(MainProgramTest, UnreachableFileServersEndTheStartWithAFailure) {
    const std::vector<std::string> cases[] = {{"-nopatchui", "-log"}, {"-log"}};
    for (const std::vector<std::string>& args : cases) {
        ProgramHome home("MainNoServer");
        ASSERT_TRUE(TnStandIns::WriteSettings(home.Game(), FileSrvStandIn::Settings(6112, 6112, {{13, 1}}, 1000)));
        Program program(home.Program(), args, home.Environment());
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.Wait(), MAIN_EXIT_FAILED) << args.size();
        std::string log = ReadLog(home.Game());
        EXPECT_NE(log.find("Download failed, shutting down."), std::string::npos) << log;
        EXPECT_EQ(log.find("Game start"), std::string::npos) << log;
    }
}

// Another copy is installed elsewhere: an uninstall needs the user's confirmation, and with
// no display to ask, nothing is removed and the start fails.
TEST(MainProgramTest, WithoutADisplayAnUnconfirmedUninstallRemovesNothing) {
    ProgramHome home("MainInstalled");
    fs::create_directories(home.Root() / "installed");
    TestWriteFile(home.Root() / "installed/Tn", "an installed program");
    home.SetSetting(u"Path", (home.Root() / "installed/Tn").string());
    Program program(home.Program(), {"-uninstall", "-log"}, home.Environment());
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(), MAIN_EXIT_FAILED);
    std::string log = ReadLog(home.Game());
    EXPECT_NE(log.find("nothing is uninstalled"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(home.Root() / "installed/Tn"));
    EXPECT_FALSE(fs::exists(home.Game() / "Tn.dat"));
}

TEST(MainProgramTest, WithTheStandInsTheGameStartsInOrderAndAQuitSignalEndsIt) {
    for (int signal : {SIGTERM, SIGINT}) {
        ProgramHome home("MainStandIns");
        TnStandIns world(MG_TN_PROGRAM, home.Game());
        // The environment asks for the application context's recording.
        std::vector<std::string> env = home.Environment();
        env.push_back("TN_EVENT_RECORD=" + (home.Root() / "events.rtve").string());
        Program program(world.Program(), {"-nopatchui", "-log", "-authsrv", world.AuthServer()}, env);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitForLog(home.Game(), "Game started")) << ReadLog(home.Game());
        std::string log = ReadLog(home.Game());
        // Each step's whole line, after the one before it.
        size_t at = log.find("Download progress: connecting\n");
        ASSERT_NE(at, std::string::npos) << log;
        for (const char* step : {"Download manifest progress", "Game start: composites\n",
                                 "Game start: network client\n", "Game start: preferences\n",
                                 "Game start: user interface root\n", "Game start: sound\n",
                                 "Game start: user interface\n", "Game started\n"}) {
            size_t next = log.find(step, at + 1);
            ASSERT_NE(next, std::string::npos) << step << "\n" << log;
            at = next;
        }
        std::vector<FileSrvStandInRequest> requests = world.FileServer().Requests();
        for (uint32_t id : world.ServedFiles()) {
            bool asked = false;
            for (const FileSrvStandInRequest& r : requests)
                asked |= r.fileId == id;
            EXPECT_TRUE(asked) << id;
        }
        // The network client has come up on the authentication stand-in.
        EXPECT_TRUE(WaitUntil([&] { return world.Greeted() > 0; }));
        program.Signal(signal);
        EXPECT_EQ(program.Wait(), MAIN_EXIT_OK) << signal;
        log = ReadLog(home.Game());
        EXPECT_NE(log.find("Quit requested by signal " + std::to_string(signal)), std::string::npos) << log;
        EXPECT_NE(log.find("Debug: Quit"), std::string::npos) << log;
        EXPECT_EQ(TestReadFile((home.Root() / "events.rtve").string()).substr(0, 4), "rtve");
    }
}

// The stand-ins' generated world comes with the start-up download: every file of it is asked
// for, the start logs none of the files the game start reads as missing, and the archive holds
// the map and the models expanded as the game loads them.
TEST(MainProgramTest, WithTheStandInsTheGeneratedWorldComesWithTheStartUpDownload) {
    ProgramHome home("MainWorld");
    TnStandIns world(MG_TN_PROGRAM, home.Game());
    ASSERT_FALSE(world.WorldFiles().empty());
    Program program(world.Program(), {"-nopatchui", "-log", "-authsrv", world.AuthServer()}, home.Environment());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForLog(home.Game(), "Game started")) << ReadLog(home.Game());
    std::string log = ReadLog(home.Game());
    for (const char* missing : {"Failed to open composite data file", "Failed to load category init file",
                                "Failed to load eax init file", "Failed to parse composite data file"})
        EXPECT_EQ(log.find(missing), std::string::npos) << missing << "\n" << log;
    std::vector<FileSrvStandInRequest> requests = world.FileServer().Requests();
    for (uint32_t id : world.WorldFiles()) {
        bool asked = false;
        for (const FileSrvStandInRequest& r : requests)
            asked |= r.fileId == id + TN_WORLD_SERVED_VERSION;
        EXPECT_TRUE(asked) << std::hex << id;
    }
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), MAIN_EXIT_OK);
    std::string name = (home.Game() / "Tn.dat").string();
    std::u16string path(name.begin(), name.end());
    HArchive archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ, nullptr, nullptr);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(FileArchiveHasFile(archive, TN_WORLD_COMPOSITE_FILE_ID, 0));
    EXPECT_TRUE(FileArchiveHasFile(archive, TN_WORLD_MAP_FILE_ID, 1));
    for (uint32_t model : {TN_WORLD_SKELETON_FILE_ID, TN_WORLD_BODY_FILE_ID, TN_WORLD_PROP_FILE_ID})
        EXPECT_TRUE(FileArchiveHasFile(archive, model, 2)) << std::hex << model;
    // The map file the game server names loads by its archive path, as the game's map does,
    // without being expanded again.
    FileSetDefaultArchive(archive);
    char16_t mapPath[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(mapPath, TN_WORLD_MAP_FILE_ID);
    TestLogLines lines;
    MsProgress progress(nullptr, nullptr);
    MapObject* map = MapLoad(mapPath, MAP_TYPE_CLIENT, 0, nullptr, &progress);
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->terrain);
    EXPECT_TRUE(map->path && PathIsDataValid(map->path));
    MapDataDestroy(map);
    EXPECT_EQ(lines.Read(), std::vector<std::string>{});
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

// The switches choose the sound device, the first in their order winning.
TEST(MainTest, TheFirstSoundSwitchInOrderChoosesTheDevice) {
    struct Case {
        std::vector<uint32_t> flags;
        int option;
        uint32_t var;  // the global sound variable set to 1, 0 for none
    };
    const Case cases[] = {
        {{}, SND_DEVICE_AUTO, 0},
        {{PARAM_NOSOUND, PARAM_MUTE, PARAM_FMOD}, SND_DEVICE_NONE, 0},
        {{PARAM_MUTE, PARAM_DSOUND}, SND_DEVICE_MUTE, 0},
        {{PARAM_DSOUND, PARAM_SNDASIO}, SND_DEVICE_DSOUND, 0},
        {{PARAM_SNDASIO, PARAM_SNDWINMM}, SND_DEVICE_FMOD, 0x30027BEA},
        {{PARAM_SNDWINMM, PARAM_FMOD}, SND_DEVICE_FMOD, 0x30311CD0},
        {{PARAM_SNDFASTBUF}, SND_DEVICE_AUTO, 0x636FFF0F},
        {{PARAM_SNDFASTBUF, PARAM_FMOD}, SND_DEVICE_AUTO, 0x636FFF0F},
        {{PARAM_FMOD}, SND_DEVICE_FMOD, 0},
    };
    for (const Case& c : cases) {
        ParamReset();
        SndResetState();
        SndSetDeviceOption(SND_DEVICE_AUTO);
        for (uint32_t flag : c.flags)
            ParamSetFlag(flag, 1);
        IMainChooseSoundDevice();
        EXPECT_EQ(SndGetDeviceOption(), c.option) << c.flags.size();
        for (uint32_t var : {0x30027BEAu, 0x30311CD0u, 0x636FFF0Fu})
            EXPECT_EQ(SndGetGlobalVar(var), var == c.var ? 1 : 0) << c.flags.size() << " " << var;
    }
    ParamReset();
    SndResetState();
    SndSetDeviceOption(SND_DEVICE_AUTO);
}

// The program starts in the background; only a change of state reaches sound and pacing.
TEST(MainTest, TheForegroundChangesOnlyWhenItDiffers) {
    SndSetForeground(true);
    MainSetForeground(false);
    EXPECT_TRUE(SndGetForeground());
    MainSetForeground(true);
    EXPECT_TRUE(SndGetForeground());
    MainSetForeground(false);
    EXPECT_FALSE(SndGetForeground());
    SndSetForeground(true);
    MainSetForeground(false);
    EXPECT_TRUE(SndGetForeground());
}

TEST(MainTest, AnEmptyBlockHashesToTheSeed) {
    EXPECT_EQ(HashComputeBytes(nullptr, 0), 0x325D1EAEu);
    const uint8_t a[4] = {1, 2, 3, 4};
    const uint8_t b[4] = {1, 2, 3, 5};
    EXPECT_NE(HashComputeBytes(a, 4), HashComputeBytes(b, 4));
}

std::u16string Hex(const uint8_t* bytes, unsigned count) {
    static const char digits[] = "0123456789abcdef";
    std::u16string hex;
    for (unsigned i = 0; i < count; ++i) {
        hex += (char16_t)digits[bytes[i] >> 4];
        hex += (char16_t)digits[bytes[i] & 15];
    }
    return hex;
}

TEST(MainSettingsTest, OnlyAWellFormedKeyBlockIsTaken) {
    uint8_t block[MSGCONN_KEY_BLOCK_BYTES];
    std::u16string good = Hex(MSGCONN_KEY_BLOCK_DEFAULT, MSGCONN_KEY_BLOCK_BYTES);
    ASSERT_TRUE(IMainSettingsParseKeyBlock(good.c_str(), block));
    EXPECT_EQ(memcmp(block, MSGCONN_KEY_BLOCK_DEFAULT, MSGCONN_KEY_BLOCK_BYTES), 0);
    struct Case {
        const char* what;
        unsigned offset;  // the byte changed
        uint8_t value;
    };
    // Offsets: version 0, generator 4, modulus 8 (lowest byte first), server value 72.
    const Case cases[] = {
        {"version 2", 0, 2},
        {"generator 1", 4, 1},
        {"even modulus", 8, 0xd6},
        {"server value above the modulus", 135, 0xff},
    };
    for (const Case& c : cases) {
        uint8_t changed[MSGCONN_KEY_BLOCK_BYTES];
        memcpy(changed, MSGCONN_KEY_BLOCK_DEFAULT, sizeof(changed));
        changed[c.offset] = c.value;
        std::u16string hex = Hex(changed, MSGCONN_KEY_BLOCK_BYTES);
        EXPECT_FALSE(IMainSettingsParseKeyBlock(hex.c_str(), block)) << c.what;
    }
    uint8_t zeroValue[MSGCONN_KEY_BLOCK_BYTES];
    memcpy(zeroValue, MSGCONN_KEY_BLOCK_DEFAULT, sizeof(zeroValue));
    memset(zeroValue + 72, 0, 64);
    EXPECT_FALSE(IMainSettingsParseKeyBlock(Hex(zeroValue, MSGCONN_KEY_BLOCK_BYTES).c_str(), block));
    EXPECT_FALSE(IMainSettingsParseKeyBlock(good.substr(2).c_str(), block)) << "short";
    EXPECT_FALSE(IMainSettingsParseKeyBlock((good + u"00").c_str(), block)) << "long";
    std::u16string notHex = good;
    notHex[17] = u'g';
    EXPECT_FALSE(IMainSettingsParseKeyBlock(notHex.c_str(), block)) << "not hexadecimal";
}

// The settings live in the registry file of the user's settings folder.
class MainSettingsFixture : public ::testing::Test {
protected:
    MainSettingsFixture() : m_root(TestMakeTempFolder("MainSettings")) {
        Set("XDG_CONFIG_HOME", (m_root / "config").string());
        Set("XDG_CONFIG_DIRS", (m_root / "etc").string());
    }
    ~MainSettingsFixture() override {
        for (auto& [name, value] : m_saved) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        fs::remove_all(m_root);
    }
    void Write(const char16_t* name, const std::u16string& value) {
        OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
        ASSERT_NE(key, nullptr);
        OsRegWriteString(key, name, value.c_str());
        OsRegClose(key);
    }
    void Set(const char* name, const std::string& value) {
        const char* old = getenv(name);
        m_saved.emplace_back(name, std::make_pair(old != nullptr, old ? std::string(old) : std::string()));
        setenv(name, value.c_str(), 1);
    }
    fs::path m_root;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};

TEST_F(MainSettingsFixture, TheKeyBlockSettingReplacesTheBuiltInBlockOnlyWhenWellFormed) {
    EXPECT_FALSE(MainSettingsApplyKeyBlock());
    EXPECT_EQ(MsgConnGetKeyBlock(), MSGCONN_KEY_BLOCK_DEFAULT);
    Write(u"KeyBlock", u"0102");
    EXPECT_FALSE(MainSettingsApplyKeyBlock());
    EXPECT_EQ(MsgConnGetKeyBlock(), MSGCONN_KEY_BLOCK_DEFAULT);
    uint8_t block[MSGCONN_KEY_BLOCK_BYTES];
    memcpy(block, MSGCONN_KEY_BLOCK_DEFAULT, sizeof(block));
    block[72] ^= 1;  // another server value, still below the modulus
    Write(u"KeyBlock", Hex(block, MSGCONN_KEY_BLOCK_BYTES));
    EXPECT_TRUE(MainSettingsApplyKeyBlock());
    EXPECT_EQ(memcmp(MsgConnGetKeyBlock(), block, sizeof(block)), 0);
    MsgConnSetKeyBlock(MSGCONN_KEY_BLOCK_DEFAULT);
}

// One warning line whenever the block in use is the built-in one, whatever brought it there.
TEST_F(MainSettingsFixture, TheBuiltInKeyBlockIsNamedInOneWarningLine) {
    uint8_t other[MSGCONN_KEY_BLOCK_BYTES];
    memcpy(other, MSGCONN_KEY_BLOCK_DEFAULT, sizeof(other));
    other[72] ^= 1;
    struct Case {
        const char* what;
        std::u16string setting;  // empty: none
        unsigned warnings;
    };
    const Case cases[] = {
        {"no setting", u"", 1},
        {"a malformed setting", u"0102", 1},
        {"the built-in block as the setting", Hex(MSGCONN_KEY_BLOCK_DEFAULT, MSGCONN_KEY_BLOCK_BYTES), 1},
        {"a block of the deployment's own", Hex(other, MSGCONN_KEY_BLOCK_BYTES), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(u"KeyBlock", c.setting);
        TestLogLines lines;
        MainSettingsApplyKeyBlock();
        unsigned warnings = 0;
        for (const std::string& line : lines.ReadErrors())
            warnings += line.find("key-agreement block is the built-in one") != std::string::npos;
        EXPECT_EQ(warnings, c.warnings);
        MsgConnSetKeyBlock(MSGCONN_KEY_BLOCK_DEFAULT);
    }
}

TEST_F(MainSettingsFixture, TheMailServerIsSetOnlyWithRecipientsAndASender) {
    EXPECT_FALSE(MainSettingsApplyMailServer());
    Write(u"MailServer", u"mail.example:6112");
    EXPECT_FALSE(MainSettingsApplyMailServer());
    Write(u"MailRecipients", u"crash@mossgate.example");
    EXPECT_FALSE(MainSettingsApplyMailServer());
    Write(u"MailSender", u"client@mossgate.example");
    EXPECT_TRUE(MainSettingsApplyMailServer());
    Write(u"MailServer", u"mail.example:notaport");
    EXPECT_FALSE(MainSettingsApplyMailServer());
}

using prtest::PrefFixture;

TEST_F(PrefFixture, TheLogInRecordTakesItsSwitchesAndPreferencesInOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char16_t* email;
        const char16_t* character;
        const char16_t* password;
        uint32_t software3d;
    };
    const Case cases[] = {
        {"switches", {"-email", "me@example.com", "-character", "Aster", "-password", "pw"}, u"me@example.com", u"Aster", u"pw", 1},
        {"preferences when the switches give none", {}, u"pref@example.com", u"Prefchar", u"", 1},
        {"fmod leaves software 3-D out", {"-fmod"}, u"pref@example.com", u"Prefchar", u"", 0},
    };
    for (const Case& c : cases) {
        ParamReset();
        TestArgs args("Tn", c.args);
        ParamParse();
        MainCliRecord record;
        Run([&] {
            PrefSetString(PREF_STRING_EMAIL, u"pref@example.com");
            PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, u"Prefchar");
            PrefSetFlag(106, true);
            PrefSetFlag(54, true);
            PrefSetFlag(PREF_FLAG_NO_LOD, true);
            PrefSetValue(PREF_VALUE_VOL_MUSIC, 40);
            PrefSetValue(PREF_VALUE_TEXTURE_LOD, 2);
            MainCliGetLoginParams(&record);
        });
        EXPECT_EQ(std::u16string(record.email), c.email) << c.what;
        EXPECT_EQ(std::u16string(record.securityCharacterName), c.character) << c.what;
        EXPECT_EQ(std::u16string(record.password), c.password) << c.what;
        EXPECT_EQ(record.soundSoftware3d, c.software3d) << c.what;
        EXPECT_EQ(record.soundEax, 1u) << c.what;
        EXPECT_EQ(record.flags, 0u) << c.what;
        EXPECT_EQ(record.keysHeld, 0u) << c.what;
        EXPECT_EQ(record.values[0], 2u) << c.what;
        EXPECT_EQ(record.values[1], 1u) << c.what;
        EXPECT_EQ(record.values[3], 40u) << c.what;
    }
    ParamReset();
}

}  // namespace
