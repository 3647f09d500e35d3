#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Os/Linux/OsPatchTestHome.h"
#include "Base/Rtl/StrConv.h"
#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestXvfb.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t DEP_TABLE_FILE_ID = 0x7F000001;
constexpr uint32_t COMPANION_FILE_ID = 0x7F000002;
constexpr uint32_t COMPANION_BASE_ID = 4103;

void AddWord(std::string* bytes, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back((char)(w >> (8 * i)));
}

void SetKeySetting(const std::string& hex) {
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
    ASSERT_NE(key, nullptr);
    char16_t wide[128];
    StrUtf8ToUtf16(wide, 128, hex.c_str());
    OsRegWriteString(key, u"PatchKey", wide);
    OsRegClose(key);
}

void RunProgram(const fs::path& program) {
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The stand-in serves a newer program image beside the data files: its image, its
// companion under the companion's base id, and the start-up manifest's files.
class DnSelfUpdate : public ::testing::Test {
protected:
    DnSelfUpdate() : m_home("DnSelfUpdate"), m_srv({2}) {}
    void Serve(const std::string& image, const std::string& companion) {
        m_srv.SetIds(m_newBuild, DEP_TABLE_FILE_ID);
        std::string table;
        AddWord(&table, 0);
        AddWord(&table, COMPANION_FILE_ID);
        AddWord(&table, COMPANION_BASE_ID);
        AddWord(&table, 0);
        unsigned count = 0;
        const uint32_t* ids = ConstManifestGet(0, &count);
        for (unsigned i = 0; i < count; ++i) {
            if (ConstFileIdIsPlaceholder(ids[i]))
                continue;
            m_manifest.push_back(ids[i] + 0x01000000);
            AddWord(&table, m_manifest.back());
            AddWord(&table, ids[i]);
            AddWord(&table, 0);
            m_srv.SetFile(m_manifest.back(), "data");
        }
        m_srv.SetFile(DEP_TABLE_FILE_ID, table);
        m_srv.SetFile(COMPANION_FILE_ID, companion);
        m_srv.SetFile(m_newBuild, image);
        m_srv.SetChunk(32768);
        setenv("MG_DN_TEST_PORT", std::to_string(m_srv.Port()).c_str(), 1);
        TestWriteProgram(m_program, TestPatchImage(1));
    }
    std::vector<uint32_t> Asked() {
        std::vector<uint32_t> ids;
        for (const FileSrvStandInRequest& r : m_srv.Requests())
            ids.push_back(r.fileId);
        return ids;
    }

    TestHome m_home;
    FileSrvStandIn m_srv;
    fs::path m_program = m_home.Root() / "game/Tn";
    // The running program's build is its file id; the server names a newer one.
    uint32_t m_newBuild = ConstManifestGetProgramFileId() + 1;
    std::vector<uint32_t> m_manifest;
};

std::vector<std::string> Lines(const std::string& report) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = report.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(report.substr(at, end - at));
    return lines;
}

// The program's update, headless or in its window (on a private display).
class DnSelfUpdateBoth : public DnSelfUpdate, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (!GetParam())
            return;
        if (!m_x.Start())
            GTEST_SKIP() << m_x.Reason();
        setenv("MG_DN_TEST_WINDOW", "1", 1);
    }
    void TearDown() override { unsetenv("MG_DN_TEST_WINDOW"); }
    // What the program reports once its update let the game start.
    const char* Started() const { return GetParam() ? "window=1" : "state=4"; }
    // ... and once it wrote a new program.
    const char* Written() const { return GetParam() ? "window=0" : "state=3"; }

    TestXvfb m_x;
};

// The new image still takes itself for the build the manifest names, so the server's program
// id differs from its own as well: the start the hand-over made fetches no program again, says
// why, and fetches the data.
TEST_P(DnSelfUpdateBoth, ASignedImageFromTheServerReplacesTheProgramOnceAndTheNewOneGoesOn) {
    TestPatchKey key;
    SetKeySetting(key.Hex());
    std::string image = TestPatchImage(m_newBuild);
    Serve(image, key.Companion(image, m_newBuild));
    RunProgram(m_program);
    std::string build = std::to_string(m_newBuild);
    ASSERT_TRUE(m_home.WaitForReport("name=Tn build=" + build + " continue=1\n" + Started())) << m_home.Report();
    std::vector<std::string> expected = {
        "name=Tn build=1 continue=1",
        Written(),
        "name=Tn.tmp build=" + build + " continue=0",
        "name=Tn build=" + build + " continue=1",
        Started(),
    };
    EXPECT_EQ(Lines(m_home.Report()), expected);
    EXPECT_NE(m_home.Log().find("this start follows a self-update"), std::string::npos) << m_home.Log();
    EXPECT_EQ(TestReadFile(m_program.string()), image);
    std::vector<uint32_t> asked = Asked();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), m_newBuild), 1);
    for (uint32_t id : m_manifest)
        EXPECT_NE(std::find(asked.begin(), asked.end(), id), asked.end()) << id;
}

// A server that names another program id but serves the running build's own signed image:
// an update to it would start every run again. Refused, and the data come all the same.
TEST_P(DnSelfUpdateBoth, TheRunningBuildsOwnImageIsNoUpdate) {
    TestPatchKey key;
    SetKeySetting(key.Hex());
    const uint32_t running = ConstManifestGetProgramFileId();
    std::string image = TestPatchImage(running);
    Serve(image, key.Companion(image, running));
    RunProgram(m_program);
    ASSERT_TRUE(m_home.WaitForReport(Started())) << m_home.Report();
    EXPECT_EQ(Lines(m_home.Report()), (std::vector<std::string>{"name=Tn build=1 continue=1", Started()}));
    EXPECT_NE(m_home.Log().find("refused (same build)"), std::string::npos) << m_home.Log();
    EXPECT_EQ(TestReadFile(m_program.string()), TestPatchImage(1));
    EXPECT_FALSE(fs::exists(m_home.Root() / "game/Tn.tmp"));
    std::vector<uint32_t> asked = Asked();
    for (uint32_t id : m_manifest)
        EXPECT_NE(std::find(asked.begin(), asked.end(), id), asked.end()) << id;
}

INSTANTIATE_TEST_SUITE_P(HeadlessAndWindowed, DnSelfUpdateBoth, ::testing::Bool());

TEST_F(DnSelfUpdate, ABadlySignedImageIsRefusedAndTheManifestIsFetched) {
    TestPatchKey key, stranger;
    SetKeySetting(key.Hex());
    std::string image = TestPatchImage(m_newBuild);
    Serve(image, stranger.Companion(image, m_newBuild));
    RunProgram(m_program);
    ASSERT_TRUE(m_home.WaitForReport("state=")) << m_home.Report();
    EXPECT_NE(m_home.Report().find("state=4"), std::string::npos) << m_home.Report();
    EXPECT_EQ(TestReadFile(m_program.string()), TestPatchImage(1));
    std::vector<uint32_t> asked = Asked();
    for (uint32_t id : m_manifest)
        EXPECT_NE(std::find(asked.begin(), asked.end(), id), asked.end()) << id;
    EXPECT_FALSE(fs::exists(m_home.Root() / "game/Tn.tmp"));
}

}  // namespace
