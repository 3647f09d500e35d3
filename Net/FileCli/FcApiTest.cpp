#include "Net/FileCli/FcApi.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Exe/ExeFile.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Net/FileCli/FcArchive.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::string Words(const std::vector<uint32_t>& words) {
    std::string bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back((char)(w >> (8 * i)));
    return bytes;
}

std::string Content(unsigned seed, size_t n) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    // Half random, half repeated: compressible, and a delta has something to share.
    for (size_t i = 0; i < n; ++i)
        s[i] = i % 2 ? (char)random() : (char)(i / 64);
    return s;
}

template <class Pred>
bool WaitUntil(Pred pred, int ms = 30000) {
    for (int i = 0; i < ms / 5; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

constexpr uint32_t DEP_TABLE = 0x9000;
constexpr uint32_t PROGRAM = 0x9001;
// What the download child is told by its parent.
constexpr const char* CHILD_FOLDER = "FCAPI_CHILD_FOLDER";
constexpr const char* CHILD_PORT = "FCAPI_CHILD_PORT";
constexpr const char* CHILD_TEST = "FcApiChild.DISABLED_DownloadsUntilKilled";

class FcApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_data.MakeFolder("FcApiTest");
        Open();
    }
    void TearDown() override {
        Stop();
        Close();
    }
    void Open() { ASSERT_TRUE(m_data.Open()); }
    void Close() {
        if (!m_data.Get())
            return;
        m_data.Close();
        // The file closes on the worker pool: wait, so that another process can take its lock.
        for (int i = 0; i < 20000 && IoPerfCounterGet(IOPERF_FILE_OBJECTS); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Write(uint32_t id, const std::string& bytes) {
        HFile file = FileOpenId(id, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        FileWrite(file, bytes.data(), (uint32_t)bytes.size());
        HandleClose(file);
    }
    void Start(FileSrvStandIn& srv) {
        Write(1, FileSrvStandIn::Settings(srv.Port(), srv.Port() + 1, {{1, 2}}));
        FileCliStart(FileGetObject(m_data.Get()), nullptr, 0);
        m_started = true;
    }
    void Stop() {
        if (m_started)
            FileCliStop();
        m_started = false;
    }
    std::string Read(uint32_t id) {
        HFile file = FileOpenArchiveId(m_data.Get(), id, 0, FILE_OPEN_READ, nullptr);
        if (!file)
            return "<missing>";
        uint32_t bytes = 0;
        void* data = FileReadAll(file, &bytes);
        std::string out((const char*)data, bytes);
        FileReleaseData(file, data);
        HandleClose(file);
        return out;
    }
    bool Finish(uint32_t sequence) {
        return WaitUntil([&] { return FileCliGetTaskState(sequence) == FILECLI_STATE_DONE; });
    }
    // Three files in a chain: 0x2003 needs 0x2002, which needs 0x2001.
    void Serve(FileSrvStandIn& srv, uint32_t lastVersion = 0x10003) {
        srv.SetIds(PROGRAM, DEP_TABLE);
        srv.SetFile(DEP_TABLE, Words({0, 0x10001, 0x2001, 0, 0x10002, 0x2002, 0x2001, 0, lastVersion, 0x2003, 0x2002, 0}));
        srv.SetFile(0x10001, Content(1, 3000));
        srv.SetFile(0x10002, Content(2, 70000));
        srv.SetFile(0x10003, Content(3, 20000));
        srv.SetFile(0x10004, Content(3, 20000) + "a newer tail");
    }
    std::vector<uint32_t> RequestedIds(FileSrvStandIn& srv) {
        std::vector<uint32_t> ids;
        for (const auto& r : srv.Requests())
            ids.push_back(r.fileId);
        return ids;
    }

    TestDataArchive m_data;
    bool m_started = false;
};

TEST_F(FcApiTest, FilesDownloadInDependencyOrderAndANewVersionComesAsADelta) {
    {
        FileSrvStandIn srv({2});
        Serve(srv);
        Start(srv);
        const uint32_t base = 0x2003;
        uint32_t sequence = FileCliAddTask(&base, 1, 1);
        ASSERT_TRUE(Finish(sequence));
        EXPECT_EQ(RequestedIds(srv), (std::vector<uint32_t>{DEP_TABLE, 0x10001, 0x10002, 0x10003}));
        EXPECT_EQ(Read(0x2001), Content(1, 3000));
        EXPECT_EQ(Read(0x2002), Content(2, 70000));
        EXPECT_EQ(Read(0x10003), Content(3, 20000));
        uint32_t program = 0;
        EXPECT_EQ(FileCliGetState(&program), FILECLI_STATE_DONE);
        EXPECT_EQ(program, PROGRAM);
        FileCliProgress progress = {};
        EXPECT_EQ(FileCliGetProgress(&progress), FILECLI_STATE_DONE);
        EXPECT_EQ(progress.totalFileCount, 4u);
        EXPECT_EQ(progress.bloatIndex, 4u);
        // A task whose files are all present finishes in the call that adds it.
        sequence = FileCliAddTask(&base, 1, 1);
        EXPECT_EQ(FileCliGetTaskState(sequence), FILECLI_STATE_DONE);
        Stop();
    }
    // The next run's table names a newer version: the old one is its delta source.
    FileSrvStandIn srv({2});
    Serve(srv);
    srv.SetIds(PROGRAM, DEP_TABLE + 2);
    srv.SetFile(DEP_TABLE + 2, Words({0, 0x10001, 0x2001, 0, 0x10002, 0x2002, 0x2001, 0, 0x10004, 0x2003, 0x2002, 0}));
    Start(srv);
    const uint32_t base = 0x2003;
    ASSERT_TRUE(Finish(FileCliAddTask(&base, 1, 1)));
    auto requests = srv.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].fileId, DEP_TABLE + 2);
    EXPECT_EQ(requests[0].deltaFileId, DEP_TABLE);
    EXPECT_EQ(requests[1].fileId, 0x10004u);
    EXPECT_EQ(requests[1].deltaFileId, 0x10003u);
    EXPECT_EQ(Read(0x2003), Content(3, 20000) + "a newer tail");
}

TEST_F(FcApiTest, ADependencyOutOfTheIdRangeIsSkippedAndTheRestDownloads) {
    FileSrvStandIn srv({2});
    Serve(srv);
    srv.SetIds(PROGRAM, DEP_TABLE + 2);
    srv.SetFile(DEP_TABLE + 2, Words({0, 0x10001, 0x2001, 0, 0x90000001u, 0x80000002u, 0, 0x10003, 0x2003, 0x2001,
                                      0x80000002u, 0}));
    Start(srv);
    const uint32_t base = 0x2003;
    ASSERT_TRUE(Finish(FileCliAddTask(&base, 1, 1)));
    std::vector<uint32_t> ids = RequestedIds(srv);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x90000001u), 0);
    EXPECT_EQ(Read(0x2003), Content(3, 20000));
}

TEST_F(FcApiTest, ADamagedFileIsFetchedAgainWhole) {
    FileSrvStandIn srv({2});
    Serve(srv);
    srv.DamageFile(0x10002);
    Start(srv);
    const uint32_t base = 0x2002;
    ASSERT_TRUE(Finish(FileCliAddTask(&base, 1, 1)));
    std::vector<uint32_t> ids = RequestedIds(srv);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x10002u), 2);
    EXPECT_EQ(Read(0x2002), Content(2, 70000));
}

// Whole files are expanded, checked and packed ahead on helper threads as they arrive; the
// archive they leave holds the same files, stored in the same forms, as the worker alone
// leaves, with and without an expansion procedure (one that replaces some files too), and
// damaged deliveries are still fetched again.
uint32_t NoExpansionFlags(uint32_t, const void*) {
    return 0;
}
bool StoreAsTheyCame(uint32_t, uint32_t, const void*, bool* failed, TArray<uint8_t>*, void**) {
    *failed = false;
    return true;
}
// An expansion that doubles the files whose first byte is 0 and second is not (the contents
// below, not the dependency table) and keeps the others.
bool StartsWithZero(uint32_t bytes, const void* data) {
    const uint8_t* p = (const uint8_t*)data;
    return bytes >= 2 && !p[0] && p[1];
}
bool KeepsUnlessZero(uint32_t bytes, const void* data) {
    return !StartsWithZero(bytes, data);
}
bool DoubleThoseStartingWithZero(uint32_t, uint32_t bytes, const void* data, bool* failed, TArray<uint8_t>* out,
                                 void**) {
    *failed = false;
    if (StartsWithZero(bytes, data))
        for (int twice = 0; twice < 2; ++twice)
            for (uint32_t i = 0; i < bytes; ++i)
                out->Add(((const uint8_t*)data)[i]);
    return true;
}

TEST_F(FcApiTest, FilesExpandedAheadAreStoredAsTheWorkerAloneStoresThem) {
    ASSERT_TRUE(StartsWithZero(70000, Content(2, 70000).data()));
    struct Stored {
        uint32_t lowestId, highestId;
        unsigned stream;
        uint32_t weight;
        bool operator==(const Stored&) const = default;
    };
    // 0: no expansion; 1: one that keeps every file; 2: one that says which files it keeps,
    // and doubles the others.
    auto run = [&](bool ahead, unsigned expansion) {
        IFcArchiveSetPrepare(ahead);
        static const FcBloatProcs keeping = {NoExpansionFlags, StoreAsTheyCame, nullptr};
        static const FcBloatProcs doubling = {NoExpansionFlags, DoubleThoseStartingWithZero, KeepsUnlessZero};
        FcArchiveSetBloatProcs(expansion == 1 ? &keeping : expansion == 2 ? &doubling : nullptr);
        Close();
        std::filesystem::remove(m_data.Folder() / "Tn.dat");
        Open();
        FileSrvStandIn srv({2});
        Serve(srv);
        // One more that does not compress, and one delivered damaged once.
        srv.SetFile(DEP_TABLE, Words({0, 0x10001, 0x2001, 0, 0x10002, 0x2002, 0x2001, 0, 0x10003, 0x2003, 0x2002, 0,
                                      0x10005, 0x2005, 0}));
        std::string noise(50000, '\0');
        std::mt19937 random(77);
        for (char& c : noise)
            c = (char)random();
        srv.SetFile(0x10005, noise);
        srv.DamageFile(0x10002);
        Start(srv);
        const uint32_t bases[] = {0x2003, 0x2005};
        EXPECT_TRUE(Finish(FileCliAddTask(bases, 2, 1)));
        std::vector<uint32_t> ids = RequestedIds(srv);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x10002u), 2) << ahead;
        auto expanded = [&](const std::string& data) {
            return expansion == 2 && StartsWithZero((uint32_t)data.size(), data.data()) ? data + data : data;
        };
        EXPECT_EQ(Read(0x2001), expanded(Content(1, 3000)));
        EXPECT_EQ(Read(0x2002), expanded(Content(2, 70000)));
        EXPECT_EQ(Read(0x2003), expanded(Content(3, 20000)));
        EXPECT_EQ(Read(0x2005), expanded(noise));
        Stop();
        ExeArchiveListing* listing = nullptr;
        unsigned count = 0;
        ExeFileArchiveListFiles(FileGetObject(m_data.Get()), &listing, &count);
        std::vector<Stored> stored;
        for (unsigned i = 0; i < count; ++i)
            if (listing[i].lowestId != 1)
                stored.push_back({listing[i].lowestId, listing[i].highestId, listing[i].stream, listing[i].weight});
        MemFree(listing);
        std::sort(stored.begin(), stored.end(), [](const Stored& a, const Stored& b) {
            return a.lowestId != b.lowestId ? a.lowestId < b.lowestId : a.stream < b.stream;
        });
        return stored;
    };
    for (unsigned expansion : {0, 1, 2}) {
        std::vector<Stored> alone = run(false, expansion);
        std::vector<Stored> ahead = run(true, expansion);
        EXPECT_EQ(alone.size(), 5u);
        EXPECT_TRUE(alone == ahead) << expansion;
    }
    IFcArchiveSetPrepare(true);
    FcArchiveSetBloatProcs(nullptr);
}

// An expansion that always fails for one file and stores every other as it came.
constexpr uint32_t UNEXPANDABLE = 0x10006;
uint32_t NoFlags(uint32_t, const void*) {
    return 0;
}
bool FailOneFile(uint32_t fileId, uint32_t, const void*, bool* failed, TArray<uint8_t>*, void**) {
    *failed = fileId == UNEXPANDABLE;
    return true;
}
struct FailingExpansion {
    FailingExpansion() {
        static const FcBloatProcs procs = {NoFlags, FailOneFile, nullptr};
        FcArchiveSetBloatProcs(&procs);
    }
    ~FailingExpansion() { FcArchiveSetBloatProcs(nullptr); }
};

TEST_F(FcApiTest, FilesThatFailEveryDeliveryAreFetchedABoundedNumberOfTimesThenFailTheirTasksWhileOthersComplete) {
    // The server dropped after a second failure comes back once its retry time has passed;
    // both ports of the pair are its own, so that no attempt is lost on the other one.
    FileSrvStandIn srv({2});
    srv.SetIds(PROGRAM, DEP_TABLE);
    srv.SetFile(DEP_TABLE, Words({0, 0x10001, 0x2001, 0, 0x10005, 0x2005, 0, UNEXPANDABLE, 0x2006, 0}));
    srv.SetFile(0x10001, Content(1, 3000));
    srv.SetFile(0x10005, Content(5, 9000));
    srv.SetFile(UNEXPANDABLE, Content(6, 9000));
    srv.DamageFile(0x10005, 1000);
    FailingExpansion expansion;
    std::string settings = FileSrvStandIn::Settings(srv.Port(), srv.Port(), {{1, 2}});
    HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
    FileWrite(file, settings.data(), (uint32_t)settings.size());
    HandleClose(file);
    FileCliStart(FileGetObject(m_data.Get()), nullptr, 0);
    m_started = true;
    const uint32_t good = 0x2001;
    uint32_t goodTask = FileCliAddTask(&good, 1, 1);
    // One after the other, so that no drop of a server cuts a delivery that would be asked for
    // again without having failed.
    const struct {
        uint32_t baseId;
        uint32_t fileId;
        const char* why;
    } cases[] = {
        {0x2005, 0x10005, "damaged on every delivery"},
        {0x2006, UNEXPANDABLE, "fails its expansion every time"},
    };
    for (const auto& c : cases) {
        uint32_t sequence = FileCliAddTask(&c.baseId, 1, 1);
        ASSERT_TRUE(WaitUntil([&] { return FileCliGetTaskState(sequence) == FILECLI_STATE_CONNECT_FAILURE; }, 60000))
            << c.why;
        // Nothing is fetched after the last try.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<uint32_t> ids = RequestedIds(srv);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), c.fileId), (long)FILECLI_FILE_TRIES) << c.why;
        EXPECT_EQ(Read(c.baseId), "<missing>") << c.why;
        FileCliCancel(sequence);
    }
    ASSERT_TRUE(Finish(goodTask));
    EXPECT_EQ(Read(0x2001), Content(1, 3000));
    // The program goes on: a later task for a failed file fetches it afresh.
    srv.DamageFile(0x10005, 0);
    const uint32_t damaged = 0x2005;
    ASSERT_TRUE(Finish(FileCliAddTask(&damaged, 1, 1)));
    EXPECT_EQ(Read(0x2005), Content(5, 9000));
}

TEST_F(FcApiTest, ACorruptDependencyTableIsFetchedAgainThenItsTasksFailWhileTheProgramGoesOn) {
    FileSrvStandIn srv({2});
    Serve(srv);
    // Two files that need each other.
    srv.SetFile(DEP_TABLE, Words({0, 0x10001, 0x2001, 0x2002, 0, 0x10002, 0x2002, 0x2001, 0}));
    Start(srv);
    const uint32_t base = 0x2001;
    uint32_t sequence = FileCliAddTask(&base, 1, 1);
    ASSERT_TRUE(WaitUntil([&] { return FileCliGetTaskState(sequence) == FILECLI_STATE_CONNECT_FAILURE; }));
    std::vector<uint32_t> ids = RequestedIds(srv);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), DEP_TABLE), (long)FILECLI_DEP_TABLE_TRIES);
    EXPECT_EQ(Read(FILECLI_BASE_DEP_TABLE), "<missing>");
    // Later tasks fail at once instead of waiting for ever.
    uint32_t later = FileCliAddTask(&base, 1, 1);
    EXPECT_EQ(FileCliGetTaskState(later), FILECLI_STATE_CONNECT_FAILURE);
    FileCliCancel(later);
    FileCliCancel(sequence);
    EXPECT_EQ(FileCliGetTaskState(sequence), FILECLI_STATE_DONE);
}

// The error lines since the last read, one a line.
std::string ErrorText(TestLogLines* log) {
    std::string text;
    for (const std::string& line : log->ReadErrors())
        text += line + "\n";
    return text;
}

// The settings that choose the servers (1) and the local preferences (3) are the client's:
// a table naming them as a version, a logical file or a need is not followed there, and a
// later table that drops such an entry takes nothing of them away.
TEST_F(FcApiTest, ATableNamingTheClientsOwnFilesLeavesThemAlone) {
    const std::string prefs = "the user's own preferences";
    std::string settings;
    {
        FileSrvStandIn srv({2});
        Serve(srv);
        srv.SetFile(DEP_TABLE, Words({0, 0x10001, 0x2001, 0, 0x10005, 3, 0, 0x10006, 1, 0, 3, 0x2005, 0, 1, 0x2006, 0,
                                      0x10002, 0x2002, 0x2001, 3, 0}));
        srv.SetFile(0x10005, "a redirect");
        srv.SetFile(0x10006, "a redirect");
        srv.SetFile(1, "a redirect");
        srv.SetFile(3, "a redirect");
        Write(3, prefs);
        Start(srv);
        settings = Read(1);
        TestLogLines lines;
        ASSERT_TRUE(Finish(FileCliAddTask(&DEP_TABLE, 0, 1 | FILECLI_TASK_ALL_FILES)));
        std::string log = ErrorText(&lines);
        EXPECT_EQ(RequestedIds(srv), (std::vector<uint32_t>{DEP_TABLE, 0x10001, 0x10002}));
        EXPECT_EQ(Read(0x2002), Content(2, 70000)) << "the rest of the table loads";
        EXPECT_EQ(Read(3), prefs);
        EXPECT_EQ(Read(1), settings);
        for (const char* entry : {"0x10005:0x3 names", "0x10006:0x1 names", "0x3:0x2005 names", "0x1:0x2006 names",
                                  "0x10002:0x2002 needs 0x3"})
            EXPECT_NE(log.find(entry), std::string::npos) << entry << "\n" << log;
        Stop();
    }
    // The next table comes as a delta of that one and lacks those entries.
    FileSrvStandIn srv({2});
    Serve(srv);
    srv.SetIds(PROGRAM, DEP_TABLE + 2);
    srv.SetFile(DEP_TABLE + 2, Words({0, 0x10001, 0x2001, 0, 0x10002, 0x2002, 0x2001, 0}));
    Start(srv);
    settings = Read(1);  // this run's server
    ASSERT_TRUE(Finish(FileCliAddTask(&DEP_TABLE, 0, 1 | FILECLI_TASK_ALL_FILES)));
    ASSERT_EQ(srv.Requests().size(), 1u);
    EXPECT_EQ(srv.Requests()[0].deltaFileId, DEP_TABLE);
    EXPECT_EQ(Read(3), prefs);
    EXPECT_EQ(Read(1), settings);
}

// The ids a server names for its program file and its table: one of the client's own files
// fails the tasks that need it and is neither fetched nor read as a table.
TEST_F(FcApiTest, AServerNamingTheClientsOwnFileAsItsProgramOrItsTableFailsWithoutTouchingIt) {
    struct Case {
        const char* what;
        uint32_t program, table;
        bool programTask;
    };
    const Case cases[] = {
        {"program file 3", 3, DEP_TABLE, true},
        {"table file 1", PROGRAM, 1, false},
        {"table file 3", PROGRAM, 3, false},
    };
    const std::string prefs = "the user's own preferences";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSrvStandIn srv({2});
        Serve(srv);
        srv.SetIds(c.program, c.table);
        srv.SetFile(1, "a redirect");
        srv.SetFile(3, "a redirect");
        Write(3, prefs);
        Start(srv);
        std::string settings = Read(1);
        uint32_t program = 0;
        ASSERT_TRUE(WaitUntil([&] { return FileCliGetState(&program) == FILECLI_STATE_DONE; }));
        const uint32_t base = 0x2001;
        uint32_t sequence = c.programTask ? FileCliCheckProgramFile() : FileCliAddTask(&base, 1, 1);
        EXPECT_TRUE(WaitUntil([&] { return FileCliGetTaskState(sequence) == FILECLI_STATE_CONNECT_FAILURE; }));
        FileCliCancel(sequence);
        std::vector<uint32_t> ids = RequestedIds(srv);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 1u) + std::count(ids.begin(), ids.end(), 3u), 0);
        EXPECT_EQ(Read(3), prefs);
        EXPECT_EQ(Read(1), settings);
        Stop();
    }
}

// The archive links one base id to a version's file id: two base ids on one file id, or a file
// id that is another entry's base id, would leave one never stored while its task reports done.
TEST_F(FcApiTest, ATableThatNamesOneFileForTwoBaseIdsIsRefused) {
    struct Case {
        const char* what;
        std::vector<uint32_t> table;
        const char* logged;
    };
    const Case cases[] = {
        {"one file id, two base ids", {0, 0x10001, 0x2001, 0, 0x10001, 0x2002, 0},
         "file 0x10001 is named for base ids"},
        {"a file id that is another base id", {0, 0x10001, 0x2001, 0, 0x2001, 0x2002, 0},
         "0x2001 is the base id of one entry and the file of 0x2002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSrvStandIn srv({2});
        Serve(srv);
        srv.SetFile(DEP_TABLE, Words(c.table));
        srv.SetFile(0x2001, "data");
        Start(srv);
        TestLogLines lines;
        const uint32_t bases[] = {0x2001, 0x2002};
        uint32_t sequence = FileCliAddTask(bases, 2, 1);
        EXPECT_TRUE(WaitUntil([&] { return FileCliGetTaskState(sequence) == FILECLI_STATE_CONNECT_FAILURE; }));
        std::string log = ErrorText(&lines);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(Read(0x2002), "<missing>");
        FileCliCancel(sequence);
        Stop();
    }
}

TEST_F(FcApiTest, ADroppedServerIsReplacedAndTheDownloadCompletes) {
    FileSrvStandIn srv({2, 3});
    Serve(srv);
    srv.SetFile(0x10002, Content(2, 400000));
    srv.SetInfoDelay(1, 100);
    srv.SetChunk(4096);
    // The first server chosen goes away in the middle of the large file.
    srv.DropAfter(0, 100000);
    std::string settings = FileSrvStandIn::Settings(srv.Port(), srv.Port() + 1, {{1, 2}, {4, 3}});
    HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
    FileWrite(file, settings.data(), (uint32_t)settings.size());
    HandleClose(file);
    FileCliStart(FileGetObject(m_data.Get()), nullptr, 0);
    m_started = true;
    const uint32_t base = 0x2003;
    ASSERT_TRUE(Finish(FileCliAddTask(&base, 1, 1)));
    EXPECT_EQ(Read(0x2002), Content(2, 400000));
    bool second = false;
    for (const auto& r : srv.Requests())
        second = second || r.server == 1;
    EXPECT_TRUE(second);
}

TEST_F(FcApiTest, AFileThatCannotBeCommittedFailsItsTaskAndTheProgramGoesOn) {
    FileSrvStandIn srv({2});
    Serve(srv);
    std::string settings = FileSrvStandIn::Settings(srv.Port(), srv.Port() + 1, {{1, 2}});
    HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
    FileWrite(file, settings.data(), (uint32_t)settings.size());
    HandleClose(file);
    ASSERT_TRUE(FileArchiveWaitCommitted(m_data.Get()));
    Close();
    // As after a full disk: the archive takes no more changes.
    ASSERT_TRUE(m_data.Open(FILE_OPEN_READ | FILE_OPEN_READ_ONLY));
    FileCliStart(FileGetObject(m_data.Get()), nullptr, 0);
    m_started = true;
    const uint32_t base = 0x2001;
    uint32_t sequence = FileCliAddTask(&base, 1, 1);
    EXPECT_TRUE(WaitUntil([&] { return FileCliGetTaskState(sequence) == FILECLI_STATE_CONNECT_FAILURE; }));
    FileCliCancel(sequence);
}

TEST_F(FcApiTest, CancellingTheOnlyTaskFlushesAndTheServersAnswerReleasesWhatFollowsItsFile) {
    FileSrvStandIn srv({2});
    Serve(srv);
    srv.SetFile(0x10002, Content(2, 400000));
    srv.SetChunk(4096);
    srv.PauseFile(0x10002, 50000);
    Start(srv);
    const uint32_t base = 0x2003;
    uint32_t sequence = FileCliAddTask(&base, 1, 1);
    ASSERT_TRUE(WaitUntil([&] { return RequestedIds(srv).size() == 4; }));
    FileCliCancel(sequence);
    EXPECT_EQ(FileCliGetTaskState(sequence), FILECLI_STATE_DONE);
    ASSERT_TRUE(WaitUntil([&] { return srv.Flushes(0) == 1; }));
    // The file under way when the flush came still arrives and is kept; the one after it is not sent.
    srv.PauseFile(0);
    ASSERT_TRUE(WaitUntil([&] { return Read(0x2002) == Content(2, 400000); }));
    FileCliProgress progress = {};
    ASSERT_TRUE(WaitUntil([&] { return FileCliGetProgress(&progress) == FILECLI_STATE_DONE; }));
    EXPECT_EQ(progress.bloatIndex, progress.totalFileCount);
    EXPECT_EQ(Read(0x2003), "<missing>");
    // The released file is asked for again by the next task that needs it, and only it.
    ASSERT_TRUE(Finish(FileCliAddTask(&base, 1, 1)));
    EXPECT_EQ(RequestedIds(srv), (std::vector<uint32_t>{DEP_TABLE, 0x10001, 0x10002, 0x10003, 0x10003}));
    EXPECT_EQ(Read(0x10003), Content(3, 20000));
}

// Requests go in batches of 16 with at most 32 in flight; a new batch waits for 16 places.
TEST_F(FcApiTest, FortyMissingFilesAreRequestedSixteenThenSixteenThenEightOnceSixteenPlacesAreFree) {
    FileSrvStandIn srv({2});
    std::vector<uint32_t> table = {0};
    for (uint32_t i = 1; i <= 40; ++i) {
        table.insert(table.end(), {0x20000 + i, 0x3000 + i, 0});
        srv.SetFile(0x20000 + i, Content(i, 100 + i));
    }
    srv.SetIds(PROGRAM, DEP_TABLE);
    srv.SetFile(DEP_TABLE, Words(table));
    srv.PauseFile(0x20001);
    Start(srv);
    std::vector<uint32_t> bases;
    for (uint32_t i = 1; i <= 40; ++i)
        bases.push_back(0x3000 + i);
    uint32_t sequence = FileCliAddTask(bases.data(), (unsigned)bases.size(), 1);
    auto requested = [&] { return RequestedIds(srv).size() - 1; };
    ASSERT_TRUE(WaitUntil([&] { return requested() == 32; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(requested(), 32u);
    // Fifteen arrive: seventeen still in flight leave fifteen places, too few for a batch.
    srv.PauseFile(0x20010);
    FileCliProgress progress = {};
    ASSERT_TRUE(WaitUntil([&] {
        FileCliGetProgress(&progress);
        return progress.downloadIndex == 1 + 15;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(requested(), 32u);
    srv.PauseFile(0);
    ASSERT_TRUE(Finish(sequence));
    std::vector<uint32_t> ids = RequestedIds(srv);
    ASSERT_EQ(ids.size(), 41u);
    for (uint32_t i = 1; i <= 40; ++i)
        EXPECT_EQ(ids[i], 0x20000 + i);
    EXPECT_EQ(Read(0x3028), Content(40, 140));
}

// Run only by the test below, in a process of its own that it kills.
TEST(FcApiChild, DISABLED_DownloadsUntilKilled) {
    const char* folder = getenv(CHILD_FOLDER);
    const char* port = getenv(CHILD_PORT);
    ASSERT_TRUE(folder && port);
    IoInit();
    std::filesystem::path dir(folder);
    std::u16string path = Wide((dir / "Tn.dat").string());
    HArchive archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_TRUE(archive);
    FileSetDefaultArchive(archive);
    uint16_t p = (uint16_t)atoi(port);
    std::string settings = FileSrvStandIn::Settings(p, p + 1, {{1, 2}});
    HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    FileWrite(file, settings.data(), (uint32_t)settings.size());
    HandleClose(file);
    FileCliStart(FileGetObject(archive), nullptr, 0);
    const uint32_t base = 0x2003;
    FileCliAddTask(&base, 1, 1);
    ASSERT_TRUE(WaitUntil([&] { return ExeFileArchiveFindFile(FileGetObject(archive), 0x2001, 0); }));
    ASSERT_TRUE(FileArchiveWaitCommitted(archive));
    TestWriteFile(dir / "committed", "1");
    // The parent kills this process in the middle of the next file.
    std::this_thread::sleep_for(std::chrono::seconds(60));
    ADD_FAILURE() << "not killed";
}

TEST_F(FcApiTest, ADownloadKilledMidwayResumesAfterARestartFromWhatWasCommitted) {
    FileSrvStandIn srv({2});
    Serve(srv);
    srv.SetFile(0x10002, Content(2, 400000));
    srv.SetChunk(4096);
    srv.PauseFile(0x10002, 100000);
    Close();
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = std::string("--gtest_filter=") + CHILD_TEST;
    std::vector<char*> argv = {self.data(), filter.data(), (char*)"--gtest_also_run_disabled_tests", nullptr};
    std::vector<std::string> env = {std::string(CHILD_FOLDER) + "=" + m_data.Folder().string(),
                                    std::string(CHILD_PORT) + "=" + std::to_string(srv.Port())};
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    bool committed = WaitUntil([&] { return std::filesystem::exists(m_data.Folder() / "committed"); });
    // Killed with the large file half received.
    bool midway = WaitUntil([&] { return srv.BytesSent(0) > 100000; });
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(committed);
    ASSERT_TRUE(midway);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    size_t before = srv.Requests().size();
    EXPECT_EQ(RequestedIds(srv), (std::vector<uint32_t>{DEP_TABLE, 0x10001, 0x10002, 0x10003}));

    srv.PauseFile(0);
    Open();
    Start(srv);
    const uint32_t base = 0x2003;
    ASSERT_TRUE(Finish(FileCliAddTask(&base, 1, 1)));
    // The table and the first file came through the kill; only what was not committed comes again.
    std::vector<uint32_t> again = RequestedIds(srv);
    again.erase(again.begin(), again.begin() + (ptrdiff_t)before);
    EXPECT_EQ(again, (std::vector<uint32_t>{0x10002, 0x10003}));
    EXPECT_EQ(Read(0x2001), Content(1, 3000));
    EXPECT_EQ(Read(0x2002), Content(2, 400000));
    EXPECT_EQ(Read(0x2003), Content(3, 20000));
}

TEST_F(FcApiTest, TheTasksOfADyingPropertyContextGoWithIt) {
    FileSrvStandIn srv({2});
    // The last file is never served: its task cannot finish on its own.
    Serve(srv, 0x10005);
    Start(srv);
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_NO_CONSTRUCT);
    PropContextSet(context);
    const uint32_t base = 0x2003;
    FileCliAddTask(&base, 1, 1);
    PropContextSet(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return RequestedIds(srv).size() == 4; }));
    PropContextDestroy(context);
    // With no task left anywhere, a cancel flushes, and the answer releases the lost request.
    FileCliCancel(0);
    EXPECT_TRUE(WaitUntil([&] { return srv.Flushes(0) == 1; }));
    FileCliProgress progress = {};
    EXPECT_TRUE(WaitUntil([&] { return FileCliGetProgress(&progress) == FILECLI_STATE_DONE; }));
}

}  // namespace
