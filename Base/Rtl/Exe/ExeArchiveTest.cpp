#include "Base/Rtl/Exe/ExeFile.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/Nt/NtFile.h"
#include "Base/Rtl/Crc.h"
#include "Base/Rtl/Exe/ExeTestRead.h"
#include "Tests/Support/ArchiveImage.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The child of the crash tests: runs the step sequence below from where the archive stands
// and reports, through a pipe, the last step each completed commit covers.
static const char* const CHILD_PATH = "EXE_ARCHIVE_CHILD_PATH";
static const char* const CHILD_PIPE = "EXE_ARCHIVE_CHILD_PIPE";
static const char* const CHILD_LIMIT = "EXE_ARCHIVE_CHILD_LIMIT";
static constexpr uint32_t FILE_IDS = 40;
// Holds the number of the last step, written with every step, so that a committed state
// names the step it follows.
static constexpr uint32_t COUNTER_ID = 1000;
static constexpr unsigned CRASH_STREAMS[] = {0, 3, 255};

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Contents of write number n: they name their own number and check themselves; a few are
// empty.
std::string Contents(uint32_t n) {
    if (n % 19 == 7)
        return "";
    std::mt19937 random(n);
    std::string data(16 + random() % 6000, 0);
    memcpy(&data[0], &n, 4);
    for (size_t i = 8; i < data.size(); ++i)
        data[i] = (n & 1) ? (char)random() : (char)('a' + (i / 13 + n) % 7);
    uint32_t crc = CrcCompute(0, data.data() + 8, data.size() - 8);
    memcpy(&data[4], &crc, 4);
    return data;
}

// Step n of the crash sequence: a function of n alone, so that any process can replay it.
enum class StepKind { WRITE, DELETE, LINK };
struct Step {
    StepKind kind;
    uint32_t id;
    unsigned stream;
    uint32_t other;  // the existing id of a link
};

Step StepOf(uint32_t n) {
    std::mt19937 random(n ^ 0x9E3779B9u);
    unsigned roll = random() % 10;
    Step step;
    step.id = random() % FILE_IDS + 1;
    step.stream = CRASH_STREAMS[random() % 4 % 3];
    step.other = random() % FILE_IDS + 1;
    step.kind = roll < 7 ? StepKind::WRITE : roll < 8 ? StepKind::DELETE : StepKind::LINK;
    return step;
}

// What the archive must hold after a step: ids name files, files hold streams, each the
// contents of the write step that stored it.
struct CrashModel {
    std::map<uint32_t, uint32_t> fileOf;
    std::map<uint32_t, std::map<unsigned, uint32_t>> files;
    uint32_t nextFile = 1;

    void Drop(uint32_t id) {
        auto found = fileOf.find(id);
        if (found == fileOf.end())
            return;
        uint32_t file = found->second;
        fileOf.erase(found);
        for (const auto& item : fileOf)
            if (item.second == file)
                return;
        files.erase(file);
    }

    void Apply(uint32_t n) {
        Step step = StepOf(n);
        if (step.kind == StepKind::WRITE) {
            if (!fileOf.count(step.id))
                fileOf[step.id] = nextFile++;
            files[fileOf[step.id]][step.stream] = n;
        } else if (step.kind == StepKind::DELETE) {
            Drop(step.id);
        } else if (fileOf.count(step.other) && step.id != step.other) {
            uint32_t file = fileOf[step.other];
            Drop(step.id);
            fileOf[step.id] = file;
        }
    }
};

CrashModel ModelAfter(int64_t last) {
    CrashModel model;
    for (int64_t n = 0; n <= last; ++n)
        model.Apply((uint32_t)n);
    return model;
}

// One step and its counter; false when the archive takes no more changes.
bool RunStep(ExeFile* archive, uint32_t n) {
    Step step = StepOf(n);
    if (step.kind == StepKind::WRITE) {
        std::string data = Contents(n);
        if (!ExeFileArchiveWriteFile(archive, step.id, step.stream, data.data(), (uint32_t)data.size(), 0, nullptr))
            return false;
    } else if (step.kind == StepKind::DELETE) {
        ExeFileArchiveDelete(archive, step.id);
    } else {
        ExeFileArchiveLink(archive, step.id, step.other);
    }
    return ExeFileArchiveWriteFile(archive, COUNTER_ID, 0, &n, 4, FILE_STORE_AS_IS, nullptr);
}

// Runs steps n to end - 1 in groups of one to three, each committed as a whole (auto flush
// is off inside a group). After every group (waitEach) or some of them it waits for the
// commit and reports the last step covered. Returns the next step.
uint32_t RunSteps(ExeFile* archive, uint32_t n, uint32_t end, bool waitEach,
                  const std::function<void(uint32_t)>& begin, const std::function<bool(uint32_t)>& committed) {
    std::mt19937 random(n);
    while (n < end) {
        unsigned group = 1 + random() % 3;
        bool wait = waitEach || random() % 3 == 0;
        ExeFileArchiveSetAutoFlush(archive, false);
        bool good = true;
        for (unsigned i = 0; i < group && n < end && good; ++i) {
            begin(n);
            good = RunStep(archive, n);
            n += good;
        }
        ExeFileArchiveSetAutoFlush(archive, true);
        if (!good)
            break;
        if (wait) {
            if (!ExeFileArchiveWaitCommitted(archive) || !committed(n - 1))
                break;
        }
    }
    return n;
}

// The archive holds exactly the state after the step its counter names; returns that step
// (-1 when the archive holds no counter, and then nothing else).
int64_t CheckSteps(ExeFile* archive, const std::string& what) {
    std::string counter = ReadArchiveFile(archive, COUNTER_ID);
    int64_t last = -1;
    if (counter != "<missing>") {
        EXPECT_EQ(counter.size(), 4u) << what;
        uint32_t n = 0;
        memcpy(&n, counter.data(), std::min<size_t>(counter.size(), 4));
        last = n;
    }
    CrashModel model = ModelAfter(last);
    for (uint32_t id = 1; id <= FILE_IDS && !::testing::Test::HasFailure(); ++id) {
        auto file = model.fileOf.find(id);
        for (unsigned stream : CRASH_STREAMS) {
            std::string expected = "<missing>";
            if (file != model.fileOf.end() && model.files[file->second].count(stream))
                expected = Contents(model.files[file->second][stream]);
            if (expected == "<missing>")
                EXPECT_FALSE(ExeFileArchiveFindFile(archive, id, stream))
                    << what << ": id " << id << " stream " << stream << " after step " << last;
            else if (std::string got = ReadArchiveFile(archive, id, stream); got != expected)
                ADD_FAILURE() << what << ": id " << id << " stream " << stream << " after step " << last << " holds "
                              << got.size() << " bytes, not the " << expected.size() << " it should";
        }
        if (file == model.fileOf.end())
            continue;
        uint32_t lowest = UINT32_MAX, highest = 0, gotLowest, gotHighest;
        for (const auto& item : model.fileOf)
            if (item.second == file->second) {
                lowest = std::min(lowest, item.first);
                highest = std::max(highest, item.first);
            }
        EXPECT_TRUE(ExeFileArchiveGetIdRange(archive, id, &gotLowest, &gotHighest)) << what;
        EXPECT_EQ(gotLowest, lowest) << what << ": id " << id << " after step " << last;
        EXPECT_EQ(gotHighest, highest) << what << ": id " << id << " after step " << last;
    }
    return last;
}

TEST(ExeArchiveCrashChild, Run) {
    const char* path = getenv(CHILD_PATH);
    if (!path)
        GTEST_SKIP() << "run by the crash tests only";
    int pipe = atoi(getenv(CHILD_PIPE));
    if (const char* limit = getenv(CHILD_LIMIT)) {
        struct rlimit rl = {(rlim_t)atoll(limit), (rlim_t)atoll(limit)};
        setrlimit(RLIMIT_FSIZE, &rl);
    }
    IoInit();
    ExeFile* archive = ExeFileArchiveOpen(Wide(path).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_TRUE(archive);
    // The sequence goes on from the step the archive holds.
    std::string counter = ReadArchiveFile(archive, COUNTER_ID);
    uint32_t n = 0;
    if (counter.size() == 4) {
        memcpy(&n, counter.data(), 4);
        ++n;
    }
    // Under a size limit the run ends after a bounded number of steps.
    uint32_t end = getenv(CHILD_LIMIT) ? n + 600 : UINT32_MAX;
    RunSteps(
        archive, n, end, true, [](uint32_t) {}, [pipe](uint32_t last) { return write(pipe, &last, 4) == 4; });
    uint32_t done = 0xFFFFFFFF;
    (void)!write(pipe, &done, 4);
    ExeFileArchiveRelease(archive);
}

struct Child {
    pid_t pid;
    int readEnd;
    int64_t first;  // a report taken before the kill, or -1
};

Child Start(const std::string& path, const char* limit) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        close(fds[0]);
        close(fds[1]);
        return {-1, -1, -1};
    }
    if (!pid) {
        close(fds[0]);
        setenv(CHILD_PATH, path.c_str(), 1);
        setenv(CHILD_PIPE, std::to_string(fds[1]).c_str(), 1);
        if (limit)
            setenv(CHILD_LIMIT, limit, 1);
        char self[4096];
        ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
        self[length > 0 ? length : 0] = 0;
        execl(self, self, "--gtest_filter=ExeArchiveCrashChild.Run", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0], -1};
}

// Waits for the child's first report, so that its start-up (slow under the sanitizers)
// does not swallow the time before the kill.
void WaitFirstCommit(Child* child) {
    uint32_t n;
    if (read(child->readEnd, &n, 4) == 4 && n != 0xFFFFFFFF)
        child->first = n;
}

// The last committed step the child reported, or -1; whether it ended itself.
int64_t Collect(Child child, bool* finished) {
    int64_t last = child.first;
    *finished = false;
    uint32_t n;
    while (read(child.readEnd, &n, 4) == 4) {
        if (n == 0xFFFFFFFF)
            *finished = true;
        else
            last = n;
    }
    close(child.readEnd);
    int status;
    waitpid(child.pid, &status, 0);
    return last;
}

void WaitFilesClosed() {
    for (int i = 0; i < 20000 && IoPerfCounterGet(IOPERF_FILE_OBJECTS); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The archive holds the state of a step no older than the last committed one.
void CheckArchive(const std::string& path, int64_t committed) {
    ExeFile* archive = ExeFileArchiveOpen(Wide(path).c_str(), FILE_OPEN_READ, nullptr, nullptr);
    // Killed before its first commit, the child may have left no archive at all.
    if (!archive && committed < 0)
        return;
    ASSERT_TRUE(archive);
    EXPECT_GE(CheckSteps(archive, path), committed);
    ExeFileArchiveRelease(archive);
    WaitFilesClosed();
}

std::string TempArchive() {
    std::string pattern = ::testing::TempDir() + "ExeArchiveTest.XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

TEST(ExeArchiveCrashTest, KilledAtRandomMomentsKeepsEveryCompletedCommit) {
    IoInit();
    std::string dir = TempArchive();
    std::string path = dir + "/crash.dat";
    std::mt19937 random(20240607);
    int64_t committed = -1;
    for (int round = 0; round < 40; ++round) {
        Child child = Start(path, nullptr);
        ASSERT_GT(child.pid, 0);
        // Odd rounds may kill the child anywhere, even while it opens or repairs the archive.
        if (round % 2 == 0)
            WaitFirstCommit(&child);
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 40000));
        kill(child.pid, SIGKILL);
        bool finished;
        int64_t last = Collect(child, &finished);
        if (last > committed)
            committed = last;
        CheckArchive(path, committed);
        ASSERT_FALSE(HasFailure()) << "round " << round;
        ASSERT_NE(access((path + ".bad").c_str(), F_OK), 0) << "the archive had to be rebuilt";
    }
    EXPECT_GT(committed, 40);
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST(ExeArchiveCrashTest, AFullDiskNeverCostsCommittedData) {
    IoInit();
    std::string dir = TempArchive();
    std::string path = dir + "/full.dat";
    int64_t committed = -1;
    for (const char* limit : {"50000", "70000", "90000"}) {
        Child child = Start(path, limit);
        ASSERT_GT(child.pid, 0);
        bool finished;
        int64_t last = Collect(child, &finished);
        EXPECT_TRUE(finished) << "the child must stop at a failed commit, not crash";
        EXPECT_GT(last, committed) << "a child with room left commits something";
        if (last > committed)
            committed = last;
        CheckArchive(path, committed);
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_GT(committed, 0);
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

// What the archive's file saw, in order: transfers and flushes from the I/O layer, and the
// test's own marks of the steps begun and the commits reported complete.
enum class EventKind { WRITE, FLUSH, BEGIN, COMMITTED };
struct Event {
    EventKind kind;
    uint64_t offset;  // WRITE
    std::string data;  // WRITE
    uint32_t step;  // BEGIN, COMMITTED
};

struct Recording {
    std::mutex lock;
    std::string path;  // the archive's file as the system names it
    std::vector<Event> events;

    bool IsArchive(int fd) {
        char link[4096];
        ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof(link) - 1);
        return length > 0 && std::string(link, (size_t)length) == path;
    }
    void Add(Event event) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(std::move(event));
    }
};

Recording* s_recording;

int64_t RecordRead(int fd, void* buffer, size_t bytes, uint64_t offset) {
    return pread(fd, buffer, bytes, (off_t)offset);
}

int64_t RecordWrite(int fd, const void* buffer, size_t bytes, uint64_t offset) {
    ssize_t done = pwrite(fd, buffer, bytes, (off_t)offset);
    if (done > 0 && s_recording->IsArchive(fd))
        s_recording->Add({EventKind::WRITE, offset, std::string((const char*)buffer, (size_t)done), 0});
    return done;
}

// Nothing is made durable for real: the replay decides what a crash would have kept.
int RecordFlush(int fd) {
    if (s_recording->IsArchive(fd))
        s_recording->Add({EventKind::FLUSH, 0, {}, 0});
    return 0;
}

const NtFileSysCalls RECORD_CALLS = {RecordRead, RecordWrite, RecordFlush, nullptr};

void Apply(std::string* image, uint64_t offset, const char* data, size_t bytes) {
    if (image->size() < offset + bytes)
        image->resize(offset + bytes);
    memcpy(&(*image)[offset], data, bytes);
}

// A crash between two flushes keeps every write before the first. Of the writes between
// them it may keep none, all, or any subset of their sectors (a sector is written whole).
TEST(ExeArchiveCrashTest, EveryCutBetweenFlushesKeepsEveryCompletedCommit) {
    IoInit();
    std::string dir = TempArchive();
    std::string path = dir + "/recorded.dat";
    Recording recording;
    char real[4096];
    ASSERT_TRUE(realpath(dir.c_str(), real));
    recording.path = std::string(real) + "/recorded.dat";
    s_recording = &recording;
    NtFileSetSysCalls(&RECORD_CALLS);
    ExeFile* archive = ExeFileArchiveOpen(Wide(path).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_TRUE(archive);
    uint32_t steps = RunSteps(
        archive, 0, 240, false, [&](uint32_t n) { recording.Add({EventKind::BEGIN, 0, {}, n}); },
        [&](uint32_t n) {
            recording.Add({EventKind::COMMITTED, 0, {}, n});
            return true;
        });
    EXPECT_EQ(steps, 240u);
    EXPECT_TRUE(ExeFileArchiveWaitCommitted(archive));
    recording.Add({EventKind::COMMITTED, 0, {}, steps - 1});
    NtFileSetSysCalls(nullptr);
    ExeFileArchiveRelease(archive);
    WaitFilesClosed();

    const std::vector<Event>& events = recording.events;
    std::vector<size_t> flushes;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == EventKind::FLUSH)
            flushes.push_back(i);
    ASSERT_GT(flushes.size(), 40u);
    std::string replay = dir + "/replay.dat";
    std::mt19937 random(77);
    std::string durable;
    size_t applied = 0;
    // Cut c keeps everything before flush c - 1 (nothing for c = 0) and part of what lies
    // between that flush and the next.
    for (size_t cut = 0; cut <= flushes.size() && !HasFailure(); ++cut) {
        size_t from = cut ? flushes[cut - 1] : 0;
        size_t to = cut < flushes.size() ? flushes[cut] : events.size();
        for (; applied < from; ++applied)
            if (events[applied].kind == EventKind::WRITE)
                Apply(&durable, events[applied].offset, events[applied].data.data(), events[applied].data.size());
        int64_t committed = -1, begun = -1;
        for (size_t i = 0; i < to; ++i) {
            if (events[i].kind == EventKind::COMMITTED)
                committed = events[i].step;
            if (events[i].kind == EventKind::BEGIN)
                begun = events[i].step;
        }
        for (int variant = 0; variant < 3; ++variant) {
            std::string image = durable;
            for (size_t i = from; i < to; ++i) {
                const Event& e = events[i];
                if (e.kind != EventKind::WRITE || variant == 0)
                    continue;
                for (size_t at = 0; at < e.data.size();) {
                    size_t piece = std::min(e.data.size() - at, (size_t)(512 - (e.offset + at) % 512));
                    if (variant == 1 || random() % 2)
                        Apply(&image, e.offset + at, e.data.data() + at, piece);
                    at += piece;
                }
            }
            std::string what = "cut " + std::to_string(cut) + " variant " + std::to_string(variant);
            {
                std::ofstream out(replay, std::ios::binary | std::ios::trunc);
                out.write(image.data(), (std::streamsize)image.size());
            }
            ExeFile* copy =
                ExeFileArchiveOpen(Wide(replay).c_str(), FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr, nullptr);
            if (!copy) {
                EXPECT_LT(committed, 0) << what << ": no archive";
                continue;
            }
            int64_t last = CheckSteps(copy, what);
            EXPECT_GE(last, committed) << what << ": a completed commit is lost";
            EXPECT_LE(last, begun) << what;
            ExeFileArchiveRelease(copy);
        }
    }
    WaitFilesClosed();
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

// Tables that pass their CRCs (anyone can recompute them) but break the format's rules.
// A table that breaks them is damage: the open repairs from an older MFT when one is found,
// refuses (read only) or keeps the file aside and starts anew (writable); it never stops,
// hangs, or lets two files share an entry.
class ExeArchiveDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        IoInit();
        m_dir = TempArchive();
        m_path = m_dir + "/damaged.dat";
    }
    void TearDown() override {
        WaitFilesClosed();
        EXPECT_EQ(system(("rm -rf '" + m_dir + "'").c_str()), 0);
    }

    // File 1 with streams 0 and 3 (entries 16, 17), file 2 (entry 18), free entries 19, 20.
    static TestArchiveImage Base() {
        TestArchiveImage image;
        uint32_t first = image.AddStream(0, 1, 0, std::string(700, 'a'));
        image.AddStream(first, 1, 3, "third stream");
        image.AddStream(0, 2, 0, std::string(300, 'b'));
        image.entries.resize(21);
        return image;
    }

    ExeFile* Open(unsigned flags, uint32_t* error) {
        return ExeFileArchiveOpen(Wide(m_path).c_str(), flags, error, nullptr);
    }

    // Two new files written, committed and read back after a reopen, each with its own data.
    void CheckNewFilesApart(ExeFile* archive, const std::string& what) {
        std::string x = Contents(2), y = Contents(4);
        EXPECT_TRUE(ExeFileArchiveWriteFile(archive, 100, 0, x.data(), (uint32_t)x.size(), 0, nullptr)) << what;
        EXPECT_TRUE(ExeFileArchiveWriteFile(archive, 101, 0, y.data(), (uint32_t)y.size(), 0, nullptr)) << what;
        EXPECT_EQ(ReadArchiveFile(archive, 100), x) << what;
        EXPECT_TRUE(ExeFileArchiveWaitCommitted(archive));
        ExeFileArchiveRelease(archive);
        WaitFilesClosed();
        uint32_t error;
        archive = Open(FILE_OPEN_READ, &error);
        ASSERT_TRUE(archive) << what;
        EXPECT_EQ(ReadArchiveFile(archive, 100), x) << what;
        EXPECT_EQ(ReadArchiveFile(archive, 101), y) << what;
        for (uint32_t id : {1u, 2u, 3u}) {
            std::string data = ReadArchiveFile(archive, id);
            EXPECT_TRUE(data != x && data != y) << what << ": id " << id << " reads a new file's data";
        }
        ExeFileArchiveRelease(archive);
        WaitFilesClosed();
    }

    std::string m_dir;
    std::string m_path;
};

TEST_F(ExeArchiveDamageTest, ABrokenTableIsRepairedFromAnOlderMftOrRefused) {
    struct Case {
        const char* name;
        std::function<void(TestArchiveImage&)> damage;
    } cases[] = {
        {"a first stream that is not used, named by an id",
         [](TestArchiveImage& i) {
             i.entries[19].flags = FLAG_FIRST_STREAM;
             i.dir.push_back({3, 19});
         }},
        // Such an entry went to the free list twice, once as free and once as a file no id names.
        {"a first stream that is not used, named by no id",
         [](TestArchiveImage& i) { i.entries[19].flags = FLAG_FIRST_STREAM; }},
        {"a first stream that is not used, whose chain loops",
         [](TestArchiveImage& i) {
             i.entries[19].flags = FLAG_FIRST_STREAM;
             i.entries[19].nextStream = 19;
             i.dir.push_back({3, 19});
         }},
        {"a first stream that is not used, whose chain leaves the table, to be verified",
         [](TestArchiveImage& i) {
             i.entries[19].flags = FLAG_FIRST_STREAM;
             i.entries[19].nextStream = 5000;
             i.headerFlags |= ARCHIVE_FLAG_REPAIR;
         }},
        {"an unused entry with a stream chain", [](TestArchiveImage& i) { i.entries[19].nextStream = 17; }},
        {"an unused entry with space",
         [](TestArchiveImage& i) {
             i.entries[19].offset = i.AddBlocks("lost");
             i.entries[19].size = 4;
         }},
        {"an unknown flag", [](TestArchiveImage& i) { i.entries[18].flags |= 0x80; }},
        {"an empty stream with an offset",
         [](TestArchiveImage& i) {
             i.AddStream(0, 4, 0, "");
             i.entries.back().offset = 512;
         }},
        {"a chain that loops back to its first entry", [](TestArchiveImage& i) { i.entries[17].nextStream = 16; }},
        {"a chain that leaves the table", [](TestArchiveImage& i) { i.entries[17].nextStream = 5000; }},
        {"a chain through another file's entry", [](TestArchiveImage& i) { i.entries[17].nextStream = 18; }},
        {"a stream number twice in a chain", [](TestArchiveImage& i) { i.entries[17].stream = 0; }},
    };
    for (const Case& c : cases) {
        // Nothing to go back to: refused when read only, kept aside and started anew when writable.
        TestArchiveImage alone = Base();
        c.damage(alone);
        alone.Commit(1);
        ASSERT_TRUE(alone.Save(m_path));
        uint32_t error = 0;
        ExeFile* refused = Open(FILE_OPEN_READ, &error);
        EXPECT_FALSE(refused) << c.name;
        EXPECT_EQ(error, FILE_ERROR_NO_ARCHIVE) << c.name;
        // Even a refused open closes its file on the worker pool: wait, so that its lock is gone.
        if (refused)
            ExeFileArchiveRelease(refused);
        WaitFilesClosed();
        ExeFile* archive = Open(FILE_OPEN_READ | FILE_OPEN_WRITE, &error);
        ASSERT_TRUE(archive) << c.name;
        EXPECT_EQ(access((m_path + ".bad").c_str(), F_OK), 0) << c.name;
        EXPECT_FALSE(ExeFileArchiveFindFile(archive, 1, 0)) << c.name;
        CheckNewFilesApart(archive, c.name);
        ASSERT_EQ(unlink((m_path + ".bad").c_str()), 0);

        // An older good MFT in the file: the archive is repaired from it.
        TestArchiveImage older = Base();
        older.Commit(1);
        c.damage(older);
        older.Commit(2);
        ASSERT_TRUE(older.Save(m_path));
        for (unsigned flags : {(unsigned)FILE_OPEN_READ, FILE_OPEN_READ | FILE_OPEN_WRITE}) {
            archive = Open(flags, &error);
            ASSERT_TRUE(archive) << c.name;
            EXPECT_EQ(ReadArchiveFile(archive, 1, 0), std::string(700, 'a')) << c.name;
            EXPECT_EQ(ReadArchiveFile(archive, 1, 3), "third stream") << c.name;
            EXPECT_EQ(ReadArchiveFile(archive, 2, 0), std::string(300, 'b')) << c.name;
            EXPECT_FALSE(ExeFileArchiveFindFile(archive, 3, 0)) << c.name;
            EXPECT_FALSE(ExeFileArchiveFindFile(archive, 4, 0)) << c.name;
            if (flags & FILE_OPEN_WRITE) {
                CheckNewFilesApart(archive, c.name);
            } else {
                ExeFileArchiveRelease(archive);
                WaitFilesClosed();
            }
        }
        EXPECT_NE(access((m_path + ".bad").c_str(), F_OK), 0) << c.name;
        ASSERT_FALSE(HasFailure()) << c.name;
    }
}

// The archive core over an image in memory, with completions delivered after each call as
// the I/O layer would.
struct MemoryImage {
    std::string bytes;
    unsigned flushes = 0;
    unsigned markers = 0;
};

bool MemoryRead(void* user, uint64_t offset, void* buffer, uint32_t bytes) {
    std::string& image = ((MemoryImage*)user)->bytes;
    if (offset > image.size() || bytes > image.size() - offset)
        return false;
    memcpy(buffer, image.data() + offset, bytes);
    return true;
}

void MemoryReadActive(void* user, uint64_t offset, void* buffer, uint32_t bytes) {
    if (!MemoryRead(user, offset, buffer, bytes))
        memset(buffer, 0, bytes);
}

bool MemoryWriteSync(void* user, uint64_t offset, const void* data, uint32_t bytes) {
    std::string& image = ((MemoryImage*)user)->bytes;
    if (image.size() < offset + bytes)
        image.resize(offset + bytes);
    memcpy(&image[offset], data, bytes);
    return true;
}

void MemoryWrite(void* user, uint64_t offset, const void* data, uint32_t bytes) {
    MemoryWriteSync(user, offset, data, bytes);
}

ExeArchiveCallbacks MemoryCallbacks(MemoryImage* image, bool writable) {
    ExeArchiveCallbacks cb = {};
    cb.user = image;
    cb.read = MemoryRead;
    cb.readActive = MemoryReadActive;
    if (writable) {
        cb.flush = [](void* user) { ++((MemoryImage*)user)->flushes; };
        cb.notify = [](void* user) { ++((MemoryImage*)user)->markers; };
        cb.write = MemoryWrite;
        cb.writeSync = MemoryWriteSync;
    }
    return cb;
}

void Deliver(ExeArchive* archive, MemoryImage* image) {
    while (image->flushes || image->markers) {
        bool flush = image->flushes > 0;
        --(flush ? image->flushes : image->markers);
        ExeArchiveNotify(archive, flush ? 0 : 2, false);
    }
}

struct SeedFile {
    uint32_t fileId;
    unsigned stream;
    std::string data;
};

// Small images made by the writer, each with the files it must hold; they are also the
// seeds of the archive-open fuzzer (MG_WRITE_ARCHIVE_SEEDS=folder writes them there).
struct Seed {
    const char* name;
    MemoryImage image;
    std::vector<SeedFile> files;
};

void Store(ExeArchive* archive, Seed* seed, uint32_t id, unsigned stream, const std::string& data) {
    EXPECT_TRUE(ExeArchiveWriteStream(archive, id, stream, data.data(), (uint32_t)data.size(), 0));
    Deliver(archive, &seed->image);
    for (SeedFile& f : seed->files)
        if (f.fileId == id && f.stream == stream) {
            f.data = data;
            return;
        }
    seed->files.push_back({id, stream, data});
}

std::vector<Seed> MakeSeeds() {
    std::vector<Seed> seeds;
    for (const char* name : {"empty", "streams", "rewritten", "batched"}) {
        Seed seed{name, {}, {}};
        bool rewrite = !strcmp(name, "rewritten") || !strcmp(name, "batched");
        bool batch = !strcmp(name, "batched");
        ExeArchiveCallbacks cb = MemoryCallbacks(&seed.image, true);
        ExeArchive* a = ExeArchiveOpen(0, true, &cb, nullptr, nullptr);
        EXPECT_TRUE(a);
        Deliver(a, &seed.image);
        if (strcmp(name, "empty")) {
            if (batch)
                ExeArchiveSetAutoFlush(a, false);
            Store(a, &seed, 1, 0, "preferences");
            Store(a, &seed, 7, 0, std::string(700, 'x'));
            Store(a, &seed, 7, 3, "second stream");
            Store(a, &seed, 70000, 0, std::string(Contents(5), 0, 200));
            if (rewrite) {
                Store(a, &seed, 1, 0, std::string(1500, 'p'));
                EXPECT_TRUE(ExeArchiveDeleteFile(a, 70000));
                seed.files.erase(seed.files.begin() + 3);
                Store(a, &seed, 9, 0, "");
            }
            EXPECT_TRUE(ExeArchiveLinkFile(a, 8, 7));
            seed.files.push_back({8, 0, std::string(700, 'x')});
            if (batch)
                ExeArchiveSetAutoFlush(a, true);
            Deliver(a, &seed.image);
        }
        EXPECT_TRUE(ExeArchiveIsCommitted(a)) << name;
        ExeArchiveClose(a);
        seeds.push_back(std::move(seed));
    }
    return seeds;
}

TEST(ExeArchiveMemoryTest, ImagesReopenWithEveryFileTheyHold) {
    std::vector<Seed> seeds = MakeSeeds();
    const char* folder = getenv("MG_WRITE_ARCHIVE_SEEDS");
    for (Seed& seed : seeds) {
        if (folder)
            for (char mode : {'r', 'w'}) {
                // The fuzzer's first byte: bit 0 asks for a writable open.
                FILE* out = fopen((std::string(folder) + "/" + seed.name + "-" + mode).c_str(), "wb");
                ASSERT_TRUE(out);
                fputc(mode == 'w' ? 1 : 0, out);
                fwrite(seed.image.bytes.data(), 1, seed.image.bytes.size(), out);
                fclose(out);
            }
        ExeArchiveCallbacks cb = MemoryCallbacks(&seed.image, false);
        ExeArchive* a = ExeArchiveOpen(seed.image.bytes.size(), false, &cb, nullptr, nullptr);
        ASSERT_TRUE(a) << seed.name;
        EXPECT_FALSE(ExeArchiveIsWritable(a));
        for (const SeedFile& f : seed.files) {
            uint32_t index, size, extraBytes;
            ASSERT_TRUE(ExeArchiveOpenStream(a, f.fileId, f.stream, &index, &size, &extraBytes))
                << seed.name << " " << f.fileId;
            std::string data(size, 0);
            uint32_t crc;
            ExeArchiveReadStream(a, index, data.data(), &crc);
            EXPECT_EQ(data, f.data) << seed.name << " " << f.fileId;
            EXPECT_EQ(crc, CrcCompute(0, data.data(), size));
        }
        EXPECT_FALSE(ExeArchiveFindStream(a, 70000, 1));
        ExeArchiveClose(a);
    }
}

// The file layer holds no stream above its cap: an entry claiming one is damage at open,
// and is not left to fail (or to take a gigabyte) when the stream is read. The file is an
// image in memory that reads as zeros past its data, so that its size costs nothing.
TEST(ExeArchiveMemoryTest, AStreamAboveTheCapIsRefusedAtOpen) {
    constexpr uint64_t FAR = 4 << 20;
    TestArchiveImage image;
    uint32_t first = image.AddStream(0, 1, 0, std::string(700, 'a'));
    image.Commit(1);
    image.AddStream(first, 1, 3, "");
    image.entries.back().offset = FAR;
    image.entries.back().size = ARCHIVE_MAX_STREAM_BYTES + 1;
    image.Commit(2);
    ASSERT_LT(image.bytes.size(), FAR);
    MemoryImage memory;
    memory.bytes = image.bytes;
    ExeArchiveCallbacks cb = MemoryCallbacks(&memory, false);
    cb.read = [](void* user, uint64_t offset, void* buffer, uint32_t bytes) {
        const std::string& data = ((MemoryImage*)user)->bytes;
        memset(buffer, 0, bytes);
        if (offset < data.size())
            memcpy(buffer, data.data() + offset, std::min<uint64_t>(bytes, data.size() - offset));
        return true;
    };
    ExeArchive* a = ExeArchiveOpen(FAR + ARCHIVE_MAX_STREAM_BYTES + 1, false, &cb, nullptr, nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(ExeArchiveGetGeneration(a), 1u);
    EXPECT_TRUE(ExeArchiveFindStream(a, 1, 0));
    EXPECT_FALSE(ExeArchiveFindStream(a, 1, 3));
    ExeArchiveClose(a);
}

}  // namespace
