#include "Base/Rtl/Exe/ExeFile.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Crc.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <fcntl.h>
#include <map>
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

// The child of the crash tests: writes and commits in a loop and reports, through a pipe,
// each write sequence number that a completed commit covers.
static const char* const CHILD_PATH = "EXE_ARCHIVE_CHILD_PATH";
static const char* const CHILD_PIPE = "EXE_ARCHIVE_CHILD_PIPE";
static const char* const CHILD_LIMIT = "EXE_ARCHIVE_CHILD_LIMIT";
static constexpr uint32_t FILE_IDS = 40;

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Contents of write number n: they name their own number and check themselves.
std::string Contents(uint32_t n) {
    std::mt19937 random(n);
    std::string data(16 + random() % 6000, 0);
    memcpy(&data[0], &n, 4);
    for (size_t i = 8; i < data.size(); ++i)
        data[i] = (n & 1) ? (char)random() : (char)('a' + (i / 13 + n) % 7);
    uint32_t crc = CrcCompute(0, data.data() + 8, data.size() - 8);
    memcpy(&data[4], &crc, 4);
    return data;
}

uint32_t IdOf(uint32_t n) {
    return n % FILE_IDS + 1;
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
    uint32_t n = 0;
    // The sequence goes on from what the archive holds.
    for (uint32_t id = 1; id <= FILE_IDS; ++id) {
        uintptr_t opened = 0;
        if (!ExeFileArchiveOpenFile(archive, id, 0, FILE_OPEN_READ, &opened))
            continue;
        uint32_t bytes;
        void* data = ExeFileArchiveReadStream(opened, &bytes);
        uint32_t m;
        if (bytes >= 4) {
            memcpy(&m, data, 4);
            n = std::max(n, m + 1);
        }
        ExeFileFreeData(data);
        ExeFileArchiveCloseFile(archive, id, 0, &opened);
    }
    std::mt19937 random(n);
    // Under a size limit the run ends after a bounded number of writes.
    uint32_t end = getenv(CHILD_LIMIT) ? n + 600 : UINT32_MAX;
    for (; n < end; ++n) {
        bool batch = random() % 3 == 0;
        if (batch)
            ExeFileArchiveSetAutoFlush(archive, false);
        std::string data = Contents(n);
        if (!ExeFileArchiveWriteFile(archive, IdOf(n), 0, data.data(), (uint32_t)data.size(), 0, nullptr))
            break;
        if (random() % 11 == 0)
            ExeFileArchiveDelete(archive, IdOf(n + 7));
        if (batch)
            ExeFileArchiveSetAutoFlush(archive, true);
        if (!ExeFileArchiveWaitCommitted(archive))
            break;
        if (write(pipe, &n, 4) != 4)
            break;
    }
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

// The last committed write number the child reported, or -1; whether it ended itself.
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

// Every id holds a self-consistent version no older than its last committed write.
void CheckArchive(const std::string& path, int64_t committed) {
    ExeFile* archive = ExeFileArchiveOpen(Wide(path).c_str(), FILE_OPEN_READ, nullptr, nullptr);
    // Killed before its first commit, the child may have left no archive at all.
    if (!archive && committed < 0)
        return;
    ASSERT_TRUE(archive);
    std::map<uint32_t, int64_t> latest;
    for (int64_t n = 0; n <= committed; ++n)
        latest[IdOf((uint32_t)n)] = n;
    for (uint32_t id = 1; id <= FILE_IDS; ++id) {
        uintptr_t opened = 0;
        if (!ExeFileArchiveOpenFile(archive, id, 0, FILE_OPEN_READ, &opened))
            continue;
        uint32_t bytes;
        void* data = ExeFileArchiveReadStream(opened, &bytes);
        ASSERT_GE(bytes, 8u) << "id " << id;
        uint32_t n;
        memcpy(&n, data, 4);
        EXPECT_EQ(std::string((const char*)data, bytes), Contents(n)) << "id " << id;
        EXPECT_EQ(IdOf(n), id);
        ExeFileFreeData(data);
        ExeFileArchiveCloseFile(archive, id, 0, &opened);
        if (latest.count(id)) {
            EXPECT_GE((int64_t)n, latest[id]) << "id " << id;
        }
    }
    // The newest committed write is there exactly (later deletes may have dropped others).
    if (committed >= 0) {
        uintptr_t opened = 0;
        uint32_t id = IdOf((uint32_t)committed);
        if (ExeFileArchiveOpenFile(archive, id, 0, FILE_OPEN_READ, &opened)) {
            uint32_t bytes, n = 0;
            void* data = ExeFileArchiveReadStream(opened, &bytes);
            if (bytes >= 4)
                memcpy(&n, data, 4);
            EXPECT_GE((int64_t)n, committed);
            ExeFileFreeData(data);
            ExeFileArchiveCloseFile(archive, id, 0, &opened);
        } else {
            ADD_FAILURE() << "the last committed file " << id << " is missing";
        }
    }
    ExeFileArchiveRelease(archive);
    for (int i = 0; i < 20000 && IoPerfCounterGet(IOPERF_FILE_OBJECTS); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

}  // namespace
