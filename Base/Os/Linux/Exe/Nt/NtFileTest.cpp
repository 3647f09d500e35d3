#include "Base/Os/Linux/Exe/Nt/NtFile.h"

#include "Base/Os/Linux/Exe/Nt/IoFile.h"
#include "Base/Os/Linux/Exe/Nt/NtPool.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Log.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <errno.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

constexpr auto TEST_PATIENCE = std::chrono::seconds(20);
// Death tests re-run the test in a child, which works in its parent's folder.
static const char* const DIR_VARIABLE = "NT_FILE_TEST_DIR";

template <class Done>
static bool WaitFor(Done done) {
    for (auto start = std::chrono::steady_clock::now(); !done();) {
        if (std::chrono::steady_clock::now() - start > TEST_PATIENCE)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Notice {
    unsigned code;
    uintptr_t param;
    uint32_t ioId;
    uint32_t error;
    uint64_t offset;
    void* buffer;
    uint32_t bytes;
    bool onWorker;
};

// The owner: every notification in the order it arrived.
struct Recorder {
    std::mutex lock;
    std::vector<Notice> notices;
    std::function<void(NtFile*, const Notice&)> onNotice;

    size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return notices.size();
    }
    bool WaitCount(size_t count) {
        return WaitFor([&] { return Count() >= count; });
    }
    std::vector<Notice> Copy() {
        std::lock_guard<std::mutex> guard(lock);
        return notices;
    }
};

static void RecordNotify(NtFile* file, unsigned code, void* result, uintptr_t* userWord) {
    Recorder* recorder = (Recorder*)*userWord;
    Notice notice = {};
    notice.code = code;
    notice.onWorker = NtPoolIsWorker();
    if (code == IO_FILE_NOTIFY_READ || code == IO_FILE_NOTIFY_WRITE) {
        IoFileRwResult* rw = (IoFileRwResult*)result;
        notice.param = rw->param;
        notice.ioId = rw->ioId;
        notice.error = rw->error;
        notice.offset = rw->offset;
        notice.buffer = rw->buffer;
        notice.bytes = rw->bytes;
    } else if (code == IO_FILE_NOTIFY_FLUSH) {
        IoFileFlushResult* flush = (IoFileFlushResult*)result;
        notice.param = flush->param;
        notice.ioId = flush->ioId;
        notice.error = flush->error;
    } else {
        IoFileBarrierResult* barrier = (IoFileBarrierResult*)result;
        notice.param = barrier->param;
        notice.ioId = barrier->ioId;
    }
    if (recorder->onNotice)
        recorder->onNotice(file, notice);
    std::lock_guard<std::mutex> guard(recorder->lock);
    recorder->notices.push_back(notice);
}

enum SysKind { SYS_NONE, SYS_READ, SYS_WRITE, SYS_SYNC, SYS_READ_NOW };

// Stands between the file layer and the system: logs each call, holds one kind of call at
// a gate until it opens, and fails chosen calls.
struct SysScript {
    std::mutex lock;
    std::condition_variable opened;
    std::vector<std::string> calls;
    SysKind gateKind = SYS_NONE;
    uint64_t gateOffset = 0;
    bool gateOpen = false;
    struct Failure {
        uint64_t offset;
        int error;
        int count;  // −1: every time
    };
    Failure failures[5] = {};

    static bool Matches(SysKind kind, uint64_t offset, SysKind wanted, uint64_t wantedOffset) {
        return kind == wanted && (kind == SYS_SYNC || offset == wantedOffset);
    }
    int Enter(SysKind kind, uint64_t offset) {
        static const char* const names[] = {"", "read", "write", "sync", "read now"};
        std::unique_lock<std::mutex> guard(lock);
        calls.push_back(kind == SYS_SYNC ? "sync" : std::string(names[kind]) + " " + std::to_string(offset));
        if (Matches(kind, offset, gateKind, gateOffset))
            opened.wait(guard, [&] { return gateOpen; });
        Failure& failure = failures[kind];
        if (failure.count && (kind == SYS_SYNC || offset == failure.offset)) {
            if (failure.count > 0)
                --failure.count;
            return failure.error;
        }
        return 0;
    }
    void Gate(SysKind kind, uint64_t offset) {
        std::lock_guard<std::mutex> guard(lock);
        gateKind = kind;
        gateOffset = offset;
        gateOpen = false;
    }
    void Open() {
        std::lock_guard<std::mutex> guard(lock);
        gateOpen = true;
        opened.notify_all();
    }
    void Fail(SysKind kind, uint64_t offset, int error, int count) {
        std::lock_guard<std::mutex> guard(lock);
        failures[kind] = {offset, error, count};
    }
    bool Reached(const std::string& call) {
        return WaitFor([&] {
            std::lock_guard<std::mutex> guard(lock);
            for (const std::string& made : calls)
                if (made == call)
                    return true;
            return false;
        });
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
};

static SysScript* s_script;

static int64_t ScriptRead(int fd, void* buffer, size_t bytes, uint64_t offset) {
    if (int error = s_script->Enter(SYS_READ, offset)) {
        errno = error;
        return -1;
    }
    return pread(fd, buffer, bytes, (off_t)offset);
}

static int64_t ScriptWrite(int fd, const void* buffer, size_t bytes, uint64_t offset) {
    if (int error = s_script->Enter(SYS_WRITE, offset)) {
        errno = error;
        return -1;
    }
    return pwrite(fd, buffer, bytes, (off_t)offset);
}

static int ScriptSync(int fd) {
    if (int error = s_script->Enter(SYS_SYNC, 0)) {
        errno = error;
        return -1;
    }
    return fdatasync(fd);
}

static int64_t ScriptReadNow(int fd, void* buffer, size_t bytes, uint64_t offset) {
    if (int error = s_script->Enter(SYS_READ_NOW, offset)) {
        errno = error;
        return -1;
    }
    return pread(fd, buffer, bytes, (off_t)offset);
}

static const NtFileSysCalls s_scriptCalls = {ScriptRead, ScriptWrite, ScriptSync, nullptr};
// The same with reads that refuse to wait, which the plain script leaves out.
static const NtFileSysCalls s_scriptNowCalls = {ScriptRead, ScriptWrite, ScriptSync, ScriptReadNow};

static std::vector<uint32_t> OpTypes(NtFile* file) {
    std::vector<uint32_t> types;
    std::lock_guard<std::mutex> guard(file->lock);
    for (NtOp* op = file->opList.Head(); op; op = file->opList.Next(op))
        types.push_back(op->opType);
    return types;
}

static std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

constexpr uint32_t BLOCK = 4096;

class NtFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* shared = getenv(DIR_VARIABLE)) {
            m_dir = shared;
        } else {
            char16_t temp[MAX_PATH];
            PathGetTempDir(temp, MAX_PATH);
            char sys[4096];
            ASSERT_TRUE(OsPathToSystem(sys, sizeof(sys), temp));
            std::string pattern = std::string(sys) + "NtFileTest.XXXXXX";
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            m_dir = pattern;
            setenv(DIR_VARIABLE, m_dir.c_str(), 1);
            m_ownsDir = true;
        }
        IoInit();
        m_objects = IoPerfCounterGet(IOPERF_FILE_OBJECTS);
    }

    void TearDown() override {
        // Let anything still held by the script finish before the script goes away.
        m_script.Open();
        EXPECT_TRUE(WaitFor([] {
            return !IoPerfCounterGet(IOPERF_FILE_BYTES_READING) && !IoPerfCounterGet(IOPERF_FILE_BYTES_WRITING);
        }));
        // A file may outlive its close until its last operation has been retired.
        EXPECT_TRUE(ObjectsBack());
        NtFileSetSysCalls(nullptr);
        s_script = nullptr;
        if (m_ownsDir) {
            std::filesystem::remove_all(m_dir);
            unsetenv(DIR_VARIABLE);
        }
    }

    void UseScript(bool readNow = false) {
        s_script = &m_script;
        NtFileSetSysCalls(readNow ? &s_scriptNowCalls : &s_scriptCalls);
    }

    std::string Sys(const char* name) { return m_dir + "/" + name; }
    std::u16string Path(const char* name) {
        char16_t path[MAX_PATH];
        EXPECT_TRUE(OsPathFromSystem(path, MAX_PATH, Sys(name).c_str()));
        return path;
    }

    NtFile* Open(const char* name, unsigned flags, uint32_t* error = nullptr, Recorder* recorder = nullptr,
                 uint64_t* size = nullptr, uint64_t* time = nullptr) {
        uint32_t ignored;
        return IoFileOpen(Path(name).c_str(), RecordNotify, error ? error : &ignored, flags,
                          (uintptr_t)(recorder ? recorder : &m_recorder), size, time);
    }

    void Make(const char* name, const std::string& contents) {
        int fd = open(Sys(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, contents.data(), contents.size()), (ssize_t)contents.size());
        close(fd);
    }

    std::string Contents(const char* name) {
        std::string contents;
        int fd = open(Sys(name).c_str(), O_RDONLY);
        if (fd < 0)
            return "<none>";
        char buffer[BLOCK];
        for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;)
            contents.append(buffer, (size_t)got);
        close(fd);
        return contents;
    }

    uint64_t SizeOf(const char* name) {
        struct stat info;
        return stat(Sys(name).c_str(), &info) ? ~0ull : (uint64_t)info.st_size;
    }

    bool ObjectsBack() {
        return WaitFor([&] { return IoPerfCounterGet(IOPERF_FILE_OBJECTS) == m_objects; });
    }

    std::string m_dir;
    bool m_ownsDir = false;
    uint32_t m_objects = 0;
    Recorder m_recorder;
    SysScript m_script;
};

TEST_F(NtFileTest, OpenFollowsItsFlags) {
    Make("existing", "0123456789");
    ASSERT_EQ(mkdir(Sys("folder").c_str(), 0755), 0);
    struct Case {
        const char* name;
        unsigned flags;
        bool opened;
        uint32_t error;
        uint64_t size;
    };
    const Case cases[] = {
        {"missing", 0, false, FILE_ERROR_NOT_FOUND, 0},
        {"missing", IO_FILE_OPEN_CREATE | IO_FILE_OPEN_EXISTING, false, FILE_ERROR_NOT_FOUND, 0},
        {"created", IO_FILE_OPEN_CREATE, true, FILE_SUCCESS, 0},
        {"existing", 0, true, FILE_SUCCESS, 10},
        {"existing", IO_FILE_OPEN_EXISTING, true, FILE_SUCCESS, 10},
        {"existing", IO_FILE_OPEN_CREATE, true, FILE_SUCCESS, 10},
        {"existing", IO_FILE_OPEN_READONLY, true, FILE_ERROR_SHARING, 10},
        {"folder", 0, false, FILE_ERROR_NOT_FOUND, 0},
        {"missing\\below", IO_FILE_OPEN_CREATE, false, FILE_ERROR_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        uint32_t error = 0xDEAD;
        uint64_t size = 0xDEAD;
        uint64_t time = 0;
        NtFile* file = Open(c.name, c.flags, &error, nullptr, &size, &time);
        EXPECT_EQ(file != nullptr, c.opened) << c.name << " " << c.flags;
        EXPECT_EQ(error, c.error) << c.name << " " << c.flags;
        if (!file)
            continue;
        EXPECT_EQ(size, c.size) << c.name;
        struct stat info;
        ASSERT_EQ(stat(Sys(c.name).c_str(), &info), 0);
        EXPECT_EQ(time, ((uint64_t)info.st_mtim.tv_sec + 11644473600ull) * 10000000 + info.st_mtim.tv_nsec / 100);
        EXPECT_EQ(IoPerfCounterGet(IOPERF_FILE_OBJECTS), m_objects + 1);
        IoFileClose(file, IO_FILE_DONT_TRUNCATE);
        EXPECT_TRUE(ObjectsBack());
    }
    EXPECT_EQ(SizeOf("created"), 0u);
}

TEST_F(NtFileTest, CreatedFilesAreTheOwnersOnlyWhateverTheUmask) {
    const mode_t masks[] = {022, 002, 0, 077};
    mode_t saved = umask(0);
    for (mode_t mask : masks) {
        umask(mask);
        std::string name = "mode" + std::to_string(mask);
        NtFile* file = Open(name.c_str(), IO_FILE_OPEN_CREATE);
        ASSERT_TRUE(file);
        IoFileClose(file, IO_FILE_DONT_TRUNCATE);
        struct stat info;
        ASSERT_EQ(stat(Sys(name.c_str()).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << mask;
    }
    umask(saved);

    // An existing file keeps the rights its owner gave it.
    Make("given", "data");
    ASSERT_EQ(chmod(Sys("given").c_str(), 0640), 0);
    NtFile* file = Open("given", 0);
    ASSERT_TRUE(file);
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    struct stat info;
    ASSERT_EQ(stat(Sys("given").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(NtFileTest, NoSharingKeepsOtherWritersOut) {
    Make("shared", "data");
    uint32_t error;
    NtFile* writer = Open("shared", 0, &error);
    ASSERT_TRUE(writer);
    EXPECT_EQ(error, FILE_SUCCESS);

    // A second writer gets the file for reading only; one that would create it gets nothing.
    NtFile* reader = Open("shared", 0, &error);
    ASSERT_TRUE(reader);
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    EXPECT_FALSE(Open("shared", IO_FILE_OPEN_CREATE, &error));
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    char buffer[4] = {};
    EXPECT_NE(IoFileRead(reader, buffer, 0, 4, IO_FILE_RW_SYNC, 0), 0u);
    EXPECT_EQ(std::string(buffer, 4), "data");

    // Opens that share take no lock; one that shares nothing meets the writer's.
    NtFile* sharing = IoFileOpenEx(Path("shared").c_str(), RecordNotify, &error,
                                   IO_FILE_ACCESS_READ | IO_FILE_ACCESS_WRITE, IO_FILE_CREATION_OPEN_EXISTING,
                                   IO_FILE_SHARE_READ | IO_FILE_SHARE_WRITE, 0, (uintptr_t)&m_recorder, nullptr, nullptr);
    ASSERT_TRUE(sharing);
    EXPECT_FALSE(IoFileOpenEx(Path("shared").c_str(), RecordNotify, &error, IO_FILE_ACCESS_READ,
                              IO_FILE_CREATION_OPEN_EXISTING, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(error, FILE_ERROR_SHARING);

    IoFileClose(writer, IO_FILE_DONT_TRUNCATE);
    IoFileClose(reader, IO_FILE_DONT_TRUNCATE);
    IoFileClose(sharing, IO_FILE_DONT_TRUNCATE);
    NtFile* again = Open("shared", 0, &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(error, FILE_SUCCESS);
    IoFileClose(again, IO_FILE_DONT_TRUNCATE);
}

TEST_F(NtFileTest, AnotherProcessHoldingTheFileLeavesItReadOnly) {
    Make("held", "data");
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    std::string path = Sys("held");
    pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (!child) {
        // Only calls that are safe after fork in a threaded process.
        int fd = open(path.c_str(), O_RDWR);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        char answer = fd >= 0 && !fcntl(fd, F_OFD_SETLK, &lock) ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1)
            _exit(2);
        if (read(release[0], &answer, 1) != 1)
            _exit(3);
        _exit(0);
    }
    // The child is this test's own: released and reaped however the test leaves.
    struct Reap {
        pid_t pid;
        ~Reap() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reap{child};
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');

    uint32_t error;
    NtFile* file = Open("held", 0, &error);
    EXPECT_TRUE(file);
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    EXPECT_FALSE(Open("held", IO_FILE_OPEN_CREATE, &error));
    EXPECT_EQ(error, FILE_ERROR_SHARING);

    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    reap.pid = -1;
    EXPECT_EQ(status, 0);
    if (file)
        IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

TEST_F(NtFileTest, OpenWithExplicitCreation) {
    struct Case {
        const char* name;
        bool exists;
        unsigned creation;
        uint32_t error;
        uint64_t size;  // after the open
    };
    const Case cases[] = {
        {"new", false, IO_FILE_CREATION_NEW, FILE_SUCCESS, 0},
        {"new-exists", true, IO_FILE_CREATION_NEW, FILE_ERROR_ACCESS, 5},
        {"always", true, IO_FILE_CREATION_ALWAYS, FILE_SUCCESS, 0},
        {"existing", true, IO_FILE_CREATION_OPEN_EXISTING, FILE_SUCCESS, 5},
        {"existing-missing", false, IO_FILE_CREATION_OPEN_EXISTING, FILE_ERROR_NOT_FOUND, ~0ull},
        {"open-always", false, IO_FILE_CREATION_OPEN_ALWAYS, FILE_SUCCESS, 0},
        {"truncate", true, IO_FILE_CREATION_TRUNCATE_EXISTING, FILE_SUCCESS, 0},
    };
    for (const Case& c : cases) {
        if (c.exists)
            Make(c.name, "12345");
        uint32_t error = 0xDEAD;
        uint64_t size = 0xDEAD;
        NtFile* file = IoFileOpenEx(Path(c.name).c_str(), RecordNotify, &error,
                                    IO_FILE_ACCESS_READ | IO_FILE_ACCESS_WRITE, c.creation, 0, 0, 0, &size, nullptr);
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(SizeOf(c.name), c.size) << c.name;
        if (file) {
            EXPECT_EQ(size, c.size) << c.name;
            IoFileClose(file, IO_FILE_DONT_TRUNCATE);
        }
    }
}

TEST_F(NtFileTest, ReadsAndWritesNotifyTheirOwnerOnWorkers) {
    NtFile* file = Open("rw", IO_FILE_OPEN_CREATE);
    ASSERT_TRUE(file);
    std::string first(BLOCK, 'a');
    std::string second(100, 'b');
    uint32_t writeA = IoFileWrite(file, first.data(), 0, BLOCK, IO_FILE_RW_NOTIFY, 11);
    uint32_t writeB = IoFileWrite(file, second.data(), BLOCK, 100, IO_FILE_RW_NOTIFY, 12);
    std::string back(BLOCK + 100, '-');
    uint32_t readBack = IoFileRead(file, back.data(), 0, BLOCK + 100, IO_FILE_RW_NOTIFY, 13);
    uint32_t quiet = IoFileWrite(file, "z", BLOCK + 100, 1, 0, 14);
    EXPECT_EQ(writeA, 1u);
    EXPECT_EQ(writeB, 2u);
    EXPECT_EQ(readBack, 3u);
    EXPECT_EQ(quiet, 4u);
    EXPECT_TRUE(IoFileWait(file, quiet, IO_INFINITE));
    ASSERT_TRUE(m_recorder.WaitCount(3));

    std::vector<Notice> notices = m_recorder.Copy();
    ASSERT_EQ(notices.size(), 3u);
    const Notice expected[] = {
        {IO_FILE_NOTIFY_WRITE, 11, writeA, FILE_SUCCESS, 0, first.data(), BLOCK, true},
        {IO_FILE_NOTIFY_WRITE, 12, writeB, FILE_SUCCESS, BLOCK, second.data(), 100, true},
        {IO_FILE_NOTIFY_READ, 13, readBack, FILE_SUCCESS, 0, back.data(), BLOCK + 100, true},
    };
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(notices[i].code, expected[i].code) << i;
        EXPECT_EQ(notices[i].param, expected[i].param) << i;
        EXPECT_EQ(notices[i].ioId, expected[i].ioId) << i;
        EXPECT_EQ(notices[i].error, expected[i].error) << i;
        EXPECT_EQ(notices[i].offset, expected[i].offset) << i;
        EXPECT_EQ(notices[i].buffer, expected[i].buffer) << i;
        EXPECT_EQ(notices[i].bytes, expected[i].bytes) << i;
        EXPECT_TRUE(notices[i].onWorker) << i;
    }
    EXPECT_EQ(back, first + second);
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_EQ(Contents("rw"), first + second + "z");
    EXPECT_TRUE(ObjectsBack());
}

// Reads of bytes in memory on the caller's thread, in the place of a read that would start
// at once: refused where a queued read would wait or could not be taken whole.
TEST_F(NtFileTest, CachedReadsRunOnlyWhereAQueuedReadWouldStartAtOnce) {
    std::string contents = std::string(BLOCK, 'c') + std::string(BLOCK, 'd');
    Make("cached", contents);
    NtFile* file = Open("cached", IO_FILE_OPEN_EXISTING);
    ASSERT_TRUE(file);
    std::string back(2 * BLOCK, '-');
    ASSERT_TRUE(IoFileReadCached(file, back.data(), 0, 2 * BLOCK));
    EXPECT_EQ(back, contents);
    std::string part(10, '-');
    ASSERT_TRUE(IoFileReadCached(file, part.data(), BLOCK - 5, 10));
    EXPECT_EQ(part, "cccccddddd");
    // Nothing was queued or notified.
    EXPECT_EQ(m_recorder.Count(), 0u);

    std::vector<char> large(IO_FILE_CACHED_READ_MAX + 1);
    struct Refused {
        uint64_t offset;
        uint32_t bytes;
        const char* why;
    };
    const Refused refused[] = {
        {0, 0, "nothing to read"},
        {BLOCK, 2 * BLOCK, "past the end"},
        {0, IO_FILE_CACHED_READ_MAX + 1, "larger than a cached read takes"},
    };
    for (const Refused& r : refused)
        EXPECT_FALSE(IoFileReadCached(file, large.data(), r.offset, r.bytes)) << r.why;

    // A write running, and one waiting behind it: a queued read would wait for both.
    UseScript(true);
    m_script.Gate(SYS_WRITE, 0);
    std::string first(BLOCK, 'x'), second(BLOCK, 'y');
    IoFileWrite(file, first.data(), 0, BLOCK, IO_FILE_RW_NOTIFY, 1);
    ASSERT_TRUE(m_script.Reached("write 0"));
    EXPECT_FALSE(IoFileReadCached(file, back.data(), 0, BLOCK)) << "a write runs";
    uint32_t waiting = IoFileWrite(file, second.data(), BLOCK, BLOCK, IO_FILE_RW_NOTIFY, 2);
    EXPECT_FALSE(IoFileReadCached(file, back.data(), BLOCK, BLOCK)) << "a write waits";
    m_script.Open();
    EXPECT_TRUE(IoFileWait(file, waiting, IO_INFINITE));
    ASSERT_TRUE(IoFileReadCached(file, back.data(), 0, 2 * BLOCK));
    EXPECT_EQ(back, first + second);

    // Reads the system cannot serve from memory at once are refused, and so are all of them
    // while the system calls in use have no such read.
    m_script.Fail(SYS_READ_NOW, 0, EAGAIN, 1);
    EXPECT_FALSE(IoFileReadCached(file, back.data(), 0, BLOCK));
    EXPECT_TRUE(IoFileReadCached(file, back.data(), 0, BLOCK));
    UseScript(false);
    EXPECT_FALSE(IoFileReadCached(file, back.data(), 0, BLOCK));
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_TRUE(ObjectsBack());
}

// A write issued while a cached read runs waits for it, as it waits for any earlier read:
// the read sees the bytes from before the write.
TEST_F(NtFileTest, AWriteWaitsForACachedReadThatRuns) {
    Make("held", std::string(BLOCK, 'o'));
    NtFile* file = Open("held", IO_FILE_OPEN_EXISTING);
    ASSERT_TRUE(file);
    UseScript(true);
    m_script.Gate(SYS_READ_NOW, 0);
    std::string back(BLOCK, '-');
    bool read = false;
    std::thread reader([&] { read = IoFileReadCached(file, back.data(), 0, BLOCK); });
    ASSERT_TRUE(m_script.Reached("read now 0"));
    std::string later(BLOCK, 'n');
    uint32_t write = IoFileWrite(file, later.data(), 0, BLOCK, IO_FILE_RW_NOTIFY, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::string> calls = m_script.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "write 0"), 0) << "the write overtook the read";
    m_script.Open();
    reader.join();
    EXPECT_TRUE(read);
    EXPECT_EQ(back, std::string(BLOCK, 'o'));
    EXPECT_TRUE(IoFileWait(file, write, IO_INFINITE));
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_EQ(Contents("held"), later);
    EXPECT_TRUE(ObjectsBack());
}

// Cached reads on several threads at once, each held inside its read until let go in turn:
// a write issued meanwhile starts only once the last of them has ended, whichever thread
// that is, and none of the reads sees its bytes.
struct HeldReads {
    std::mutex lock;
    std::condition_variable changed;
    unsigned inside = 0;
    unsigned released = 0;  // readers let go, in the order they entered
    std::atomic<unsigned> writes{0};
};

static HeldReads* s_held;

static int64_t HeldReadNow(int fd, void* buffer, size_t bytes, uint64_t offset) {
    {
        std::unique_lock<std::mutex> guard(s_held->lock);
        unsigned turn = s_held->inside++;
        s_held->changed.notify_all();
        s_held->changed.wait(guard, [&] { return s_held->released > turn; });
    }
    return pread(fd, buffer, bytes, (off_t)offset);
}

static int64_t HeldRead(int fd, void* buffer, size_t bytes, uint64_t offset) {
    return pread(fd, buffer, bytes, (off_t)offset);
}

static int64_t HeldWrite(int fd, const void* buffer, size_t bytes, uint64_t offset) {
    s_held->writes.fetch_add(1);
    return pwrite(fd, buffer, bytes, (off_t)offset);
}

static int HeldSync(int fd) {
    return fdatasync(fd);
}

TEST_F(NtFileTest, AWriteWaitsForTheLastOfCachedReadsOnManyThreads) {
    constexpr unsigned READERS = 20;  // more than one thread to some counting slots
    Make("many", std::string(BLOCK, 'o'));
    NtFile* file = Open("many", IO_FILE_OPEN_EXISTING);
    ASSERT_TRUE(file);
    HeldReads held;
    s_held = &held;
    static const NtFileSysCalls calls = {HeldRead, HeldWrite, HeldSync, HeldReadNow};
    NtFileSetSysCalls(&calls);
    std::vector<std::string> backs(READERS, std::string(BLOCK, '-'));
    bool reads[READERS] = {};
    std::vector<std::thread> readers;
    for (unsigned i = 0; i < READERS; ++i)
        readers.emplace_back([&, i] { reads[i] = IoFileReadCached(file, backs[i].data(), 0, BLOCK); });
    auto setReleased = [&](unsigned count) {
        std::lock_guard<std::mutex> guard(held.lock);
        held.released = count;
        held.changed.notify_all();
    };
    {
        std::unique_lock<std::mutex> guard(held.lock);
        EXPECT_TRUE(held.changed.wait_for(guard, TEST_PATIENCE, [&] { return held.inside == READERS; }));
    }
    std::string later(BLOCK, 'n');
    uint32_t write = IoFileWrite(file, later.data(), 0, BLOCK, IO_FILE_RW_NOTIFY, 1);
    // Let go one by one from the first; the write waits while any is left.
    for (unsigned count = 1; count < READERS; ++count) {
        setReleased(count);
        if (count % 5 == 0 || count == READERS - 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(held.writes.load(), 0u) << "the write overtook a read with " << READERS - count << " left";
    }
    setReleased(READERS);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_TRUE(IoFileWait(file, write, IO_INFINITE));
    EXPECT_EQ(held.writes.load(), 1u);
    for (unsigned i = 0; i < READERS; ++i) {
        EXPECT_TRUE(reads[i]) << i;
        EXPECT_EQ(backs[i], std::string(BLOCK, 'o')) << i;
    }
    NtFileSetSysCalls(nullptr);
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_EQ(Contents("many"), later);
    EXPECT_TRUE(ObjectsBack());
}

// A wait that returns has seen its operation delivered: short reads, whose waits end while
// the waiter still watches, and one held far longer than it watches, whose waiter sleeps.
TEST_F(NtFileTest, AWaitReturnsOnlyOnceItsReadWasDelivered) {
    Make("quick", std::string(2 * BLOCK, 'q'));
    UseScript();
    NtFile* file = Open("quick", 0);
    ASSERT_TRUE(file);
    std::string buffer(BLOCK, '-');
    for (unsigned i = 0; i < 500; ++i) {
        uint32_t id = IoFileRead(file, buffer.data(), (i % 2) * BLOCK, BLOCK, IO_FILE_RW_NOTIFY, i);
        ASSERT_TRUE(IoFileWait(file, id, IO_INFINITE));
        ASSERT_EQ(m_recorder.Count(), i + 1);
    }
    EXPECT_EQ(buffer, std::string(BLOCK, 'q'));

    m_script.Gate(SYS_READ, BLOCK);
    uint32_t held = IoFileRead(file, buffer.data(), BLOCK, BLOCK, IO_FILE_RW_NOTIFY, 999);
    EXPECT_FALSE(IoFileWait(file, held, 0));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        m_script.Open();
    });
    EXPECT_TRUE(IoFileWait(file, held, IO_INFINITE));
    EXPECT_EQ(m_recorder.Count(), 501u);
    opener.join();
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_TRUE(ObjectsBack());
}

TEST_F(NtFileTest, SynchronousRequestsReturnWhenDone) {
    NtFile* file = Open("sync", IO_FILE_OPEN_CREATE);
    ASSERT_TRUE(file);
    EXPECT_EQ(IoFileWrite(file, "hello", 0, 5, IO_FILE_RW_SYNC, 0), 1u);
    EXPECT_EQ(Contents("sync"), "hello");
    char buffer[5] = {};
    EXPECT_EQ(IoFileRead(file, buffer, 0, 5, IO_FILE_RW_SYNC, 0), 2u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_TRUE(IoFileWait(file, 2, IO_INFINITE));
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_EQ(m_recorder.Count(), 0u);
}

// One issuer per file, several files at once: reads and writes of overlapping blocks with
// flushes between them. A read must see the last write issued before it, and a write's
// notification must come after every earlier transfer's and before every later one's.
TEST_F(NtFileTest, TransfersTakeEffectInIssueOrderUnderLoad) {
    constexpr unsigned FILES = 4;
    constexpr unsigned OPS = 400;
    constexpr unsigned SLOTS = 6;
    constexpr unsigned WORDS = BLOCK / 4;
    enum { LOAD_READ, LOAD_WRITE, LOAD_FLUSH };
    struct LoadOp {
        int kind;
        unsigned slot;
        uint32_t stamp;  // written, or expected by a read
        std::vector<uint32_t> data;
        uint32_t id;
    };
    struct LoadFile {
        Recorder recorder;
        std::vector<LoadOp> ops;
        uint32_t latest[SLOTS] = {};
    };
    std::vector<LoadFile> files(FILES);

    auto issue = [&](unsigned index) {
        LoadFile& load = files[index];
        std::string name = "load" + std::to_string(index);
        NtFile* file = Open(name.c_str(), IO_FILE_OPEN_CREATE, nullptr, &load.recorder);
        if (!file)
            return;
        std::vector<uint32_t> zeros(WORDS * SLOTS, 0);
        IoFileWrite(file, zeros.data(), 0, BLOCK * SLOTS, IO_FILE_RW_SYNC, 0);
        std::minstd_rand random(index + 1);
        load.ops.resize(OPS);
        for (unsigned i = 0; i < OPS; ++i) {
            LoadOp& op = load.ops[i];
            unsigned pick = random() % 16;
            op.kind = pick == 0 ? LOAD_FLUSH : pick < 7 ? LOAD_WRITE : LOAD_READ;
            op.slot = random() % SLOTS;
            op.data.assign(WORDS, 0);
            uintptr_t param = i;
            if (op.kind == LOAD_FLUSH) {
                op.id = IoFileFlush(file, true, IO_FILE_DONT_TRUNCATE, param);
            } else if (op.kind == LOAD_WRITE) {
                op.stamp = load.latest[op.slot] = i + 1;
                op.data.assign(WORDS, op.stamp);
                op.id = IoFileWrite(file, op.data.data(), op.slot * BLOCK, BLOCK, IO_FILE_RW_NOTIFY, param);
            } else {
                op.stamp = load.latest[op.slot];
                op.id = IoFileRead(file, op.data.data(), op.slot * BLOCK, BLOCK, IO_FILE_RW_NOTIFY, param);
            }
        }
        load.recorder.WaitCount(OPS);
        IoFileWait(file, load.ops.back().id, IO_INFINITE);
        IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    };
    std::vector<std::thread> issuers;
    for (unsigned i = 0; i < FILES; ++i)
        issuers.emplace_back(issue, i);
    for (std::thread& issuer : issuers)
        issuer.join();

    for (unsigned f = 0; f < FILES; ++f) {
        LoadFile& load = files[f];
        ASSERT_EQ(load.ops.size(), OPS);
        std::vector<Notice> notices = load.recorder.Copy();
        ASSERT_EQ(notices.size(), OPS) << f;
        // Ids count from 2: the sync write that filled the file was 1.
        for (unsigned i = 0; i < OPS; ++i)
            EXPECT_EQ(load.ops[i].id, i + 2) << f;

        std::vector<unsigned> order;
        for (const Notice& notice : notices) {
            ASSERT_LT(notice.param, OPS);
            const LoadOp& op = load.ops[notice.param];
            EXPECT_EQ(notice.error, FILE_SUCCESS);
            EXPECT_EQ(notice.ioId, op.id);
            order.push_back((unsigned)notice.param);
        }
        for (unsigned p = 0; p < OPS; ++p) {
            unsigned i = order[p];
            const LoadOp& op = load.ops[i];
            if (op.kind == LOAD_READ) {
                EXPECT_EQ(op.data, std::vector<uint32_t>(WORDS, op.stamp)) << f << " read " << i;
                continue;
            }
            // A flush comes after everything issued before it. A write comes after every earlier
            // transfer and before every later one; the flushes around it may come either side.
            for (unsigned q = 0; q < OPS; ++q) {
                unsigned j = order[q];
                if (q == p)
                    continue;
                if (op.kind == LOAD_FLUSH) {
                    if (q > p) {
                        EXPECT_GT(j, i) << f << " flush " << i << " notified before " << j;
                    }
                } else if (load.ops[j].kind != LOAD_FLUSH) {
                    if (q < p) {
                        EXPECT_LT(j, i) << f << " write " << i << " notified after " << j;
                    } else {
                        EXPECT_GT(j, i) << f << " write " << i << " notified before " << j;
                    }
                }
            }
        }
        std::string contents = Contents(("load" + std::to_string(f)).c_str());
        ASSERT_EQ(contents.size(), BLOCK * SLOTS);
        for (unsigned slot = 0; slot < SLOTS; ++slot) {
            std::vector<uint32_t> expect(WORDS, load.latest[slot]);
            EXPECT_EQ(memcmp(contents.data() + slot * BLOCK, expect.data(), BLOCK), 0) << f << " slot " << slot;
        }
    }
    EXPECT_TRUE(ObjectsBack());
}

TEST_F(NtFileTest, IdsRetireInIssueOrderWhenALaterReadCompletesFirst) {
    Make("three", std::string(3 * BLOCK, 'r'));
    UseScript();
    m_script.Gate(SYS_READ, 0);
    NtFile* file = Open("three", 0);
    ASSERT_TRUE(file);
    std::vector<char> buffers[3];
    uint32_t ids[3];
    for (unsigned i = 0; i < 3; ++i) {
        buffers[i].assign(BLOCK, 0);
        ids[i] = IoFileRead(file, buffers[i].data(), i * BLOCK, BLOCK, IO_FILE_RW_NOTIFY, i);
    }
    // The later two are notified at once, but neither is done while the first is out.
    ASSERT_TRUE(m_recorder.WaitCount(2));
    std::vector<Notice> early = m_recorder.Copy();
    EXPECT_EQ(early[0].param + early[1].param, 3u);
    EXPECT_FALSE(IoFileWait(file, ids[1], 0));
    EXPECT_FALSE(IoFileWait(file, ids[2], 0));
    EXPECT_FALSE(IoFileWait(file, ids[0], 0));
    {
        std::lock_guard<std::mutex> guard(file->lock);
        EXPECT_EQ(file->completedId, 0u);
    }

    m_script.Open();
    EXPECT_TRUE(IoFileWait(file, ids[1], IO_INFINITE));
    EXPECT_TRUE(IoFileWait(file, ids[2], IO_INFINITE));
    ASSERT_TRUE(m_recorder.WaitCount(3));
    EXPECT_EQ(m_recorder.Copy()[2].param, 0u);
    {
        std::lock_guard<std::mutex> guard(file->lock);
        EXPECT_EQ(file->completedId, 3u);
    }
    // An id that was never handed out counts as done once the wait looks for it.
    EXPECT_FALSE(IoFileWait(file, 4, 0));
    EXPECT_TRUE(IoFileWait(file, 4, IO_INFINITE));
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

TEST_F(NtFileTest, AFlushHoldsBackLaterWritesUntilItHasCompleted) {
    UseScript();
    m_script.Gate(SYS_WRITE, 0);
    NtFile* file = Open("flush", IO_FILE_OPEN_CREATE);
    ASSERT_TRUE(file);
    std::string first(BLOCK, '1');
    std::string second(BLOCK, '2');
    std::string back(BLOCK, '-');
    uint32_t w1 = IoFileWrite(file, first.data(), 0, BLOCK, IO_FILE_RW_NOTIFY, 1);
    ASSERT_TRUE(m_script.Reached("write 0"));
    uint32_t f = IoFileFlush(file, true, IO_FILE_DONT_TRUNCATE, 2);
    uint32_t w2 = IoFileWrite(file, second.data(), BLOCK, BLOCK, IO_FILE_RW_NOTIFY, 3);
    uint32_t r = IoFileRead(file, back.data(), BLOCK, BLOCK, IO_FILE_RW_NOTIFY, 4);
    EXPECT_EQ(OpTypes(file), (std::vector<uint32_t>{OP_FILE_WRITE, OP_FILE_FLUSH, OP_QUEUED_FILE_WRITE, OP_FILE_READ}));
    EXPECT_FALSE(IoFileWait(file, w1, 0));

    m_script.Open();
    EXPECT_TRUE(IoFileWait(file, r, IO_INFINITE));
    ASSERT_TRUE(m_recorder.WaitCount(4));
    EXPECT_EQ(m_script.Calls(), (std::vector<std::string>{"write 0", "sync", "write 4096", "read 4096"}));
    std::vector<Notice> notices = m_recorder.Copy();
    Notice flush = {};
    for (const Notice& notice : notices)
        if (notice.code == IO_FILE_NOTIFY_FLUSH)
            flush = notice;
    EXPECT_EQ(flush.param, 2u);
    EXPECT_EQ(flush.ioId, f);
    EXPECT_EQ(flush.error, FILE_SUCCESS);
    EXPECT_EQ(notices[0].ioId, w1);
    EXPECT_EQ(back, second);
    (void)w2;

    // A flush that truncates, without a notification.
    uint32_t cut = IoFileFlush(file, false, 100, 5);
    EXPECT_TRUE(IoFileWait(file, cut, IO_INFINITE));
    EXPECT_EQ(SizeOf("flush"), 100u);
    EXPECT_EQ(m_recorder.Count(), 4u);
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

TEST_F(NtFileTest, ABarrierNotifiesAfterEveryEarlierOperation) {
    Make("barrier", std::string(4 * BLOCK, 'b'));
    NtFile* file = Open("barrier", 0);
    ASSERT_TRUE(file);
    std::vector<char> buffer(4 * BLOCK);
    for (unsigned i = 0; i < 4; ++i)
        IoFileRead(file, buffer.data() + i * BLOCK, i * BLOCK, BLOCK, IO_FILE_RW_NOTIFY, i);
    uint32_t quiet = IoFileNotify(file, false, 98);
    uint32_t barrier = IoFileNotify(file, true, 99);
    ASSERT_TRUE(m_recorder.WaitCount(5));
    EXPECT_TRUE(IoFileWait(file, quiet, IO_INFINITE));
    EXPECT_TRUE(IoFileWait(file, barrier, IO_INFINITE));
    std::vector<Notice> notices = m_recorder.Copy();
    ASSERT_EQ(notices.size(), 5u);
    EXPECT_EQ(notices[4].code, IO_FILE_NOTIFY_BARRIER);
    EXPECT_EQ(notices[4].param, 99u);
    EXPECT_EQ(notices[4].ioId, barrier);
    EXPECT_TRUE(notices[4].onWorker);
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

TEST_F(NtFileTest, AReadOfAFileCutShortByAnotherReportsItsEnd) {
    std::string data(16 * BLOCK, 'd');
    Make("cut", data);
    LogQueue* log = LogQueueCreate(0);
    NtFile* file = Open("cut", 0);
    ASSERT_TRUE(file);
    ASSERT_EQ(truncate(Sys("cut").c_str(), 1000), 0);

    std::string straddling(BLOCK, '-');
    std::string beyond(BLOCK, '-');
    std::string inside(500, '-');
    IoFileRead(file, straddling.data(), 0, BLOCK, IO_FILE_RW_NOTIFY, 1);
    IoFileRead(file, beyond.data(), 8 * BLOCK, BLOCK, IO_FILE_RW_NOTIFY, 2);
    IoFileRead(file, inside.data(), 0, 500, IO_FILE_RW_NOTIFY, 3);
    ASSERT_TRUE(m_recorder.WaitCount(3));
    std::string syncBuffer(BLOCK, '-');
    EXPECT_EQ(IoFileRead(file, syncBuffer.data(), 0, BLOCK, IO_FILE_RW_SYNC, 4), 0u);

    uint32_t errors[4] = {};
    for (const Notice& notice : m_recorder.Copy())
        errors[notice.param] = notice.error;
    EXPECT_EQ(errors[1], FILE_ERROR_END_OF_FILE);
    EXPECT_EQ(errors[2], FILE_ERROR_END_OF_FILE);
    EXPECT_EQ(errors[3], FILE_SUCCESS);
    std::string cutRead = data.substr(0, 1000) + std::string(BLOCK - 1000, '\0');
    EXPECT_EQ(straddling, cutRead);
    EXPECT_EQ(syncBuffer, cutRead);
    EXPECT_EQ(beyond, std::string(BLOCK, '\0'));
    EXPECT_EQ(inside, data.substr(0, 500));

    // Logged once: the same line again within ten seconds is dropped.
    static bool s_firstRun = true;
    int severity;
    if (const char16_t* line = LogQueueRead(log, &severity)) {
        EXPECT_EQ(std::u16string(line), u"Disk read failed");
        EXPECT_EQ(severity, LOG_TYPE_ERROR);
    } else {
        EXPECT_FALSE(s_firstRun);
    }
    s_firstRun = false;
    LogQueueDestroy(log);
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

// In a child: a file-size limit stands for a full disk.
TEST_F(NtFileTest, AFullDiskReachesTheOwner) {
    auto child = [&]() -> int {
        rlimit limit = {16 * BLOCK, 16 * BLOCK};
        if (setrlimit(RLIMIT_FSIZE, &limit))
            return 2;
        NtFile* file = Open("full", IO_FILE_OPEN_CREATE);
        if (!file)
            return 3;
        std::string big(32 * BLOCK, 'f');
        IoFileWrite(file, big.data(), 0, 32 * BLOCK, IO_FILE_RW_NOTIFY, 1);
        if (!m_recorder.WaitCount(1))
            return 4;
        if (m_recorder.Copy()[0].error != FILE_ERROR_DISK_FULL)
            return 5;
        if (IoFileWrite(file, big.data(), 20 * BLOCK, BLOCK, IO_FILE_RW_SYNC, 2))
            return 6;
        if (!IoFileWrite(file, "ok", 0, 2, IO_FILE_RW_SYNC, 3))
            return 7;
        IoFileFlush(file, true, 64 * BLOCK, 4);
        IoFileFlush(file, true, IO_FILE_DONT_TRUNCATE, 5);
        if (!m_recorder.WaitCount(3))
            return 8;
        std::vector<Notice> notices = m_recorder.Copy();
        if (notices[1].error != FILE_ERROR_DISK_FULL || notices[2].error != FILE_SUCCESS)
            return 9;
        IoFileClose(file, IO_FILE_DONT_TRUNCATE);
        if (Contents("full") != "ok" + big.substr(0, 16 * BLOCK - 2))
            return 10;
        return 0;
    };
    EXPECT_EXIT(exit(child()), ::testing::ExitedWithCode(0), "");
}

TEST_F(NtFileTest, DiskErrorsReachTheOwner) {
    Make("failing", std::string(2 * BLOCK, 'e'));
    UseScript();
    LogQueue* log = LogQueueCreate(0);
    NtFile* file = Open("failing", 0);
    ASSERT_TRUE(file);
    std::string buffer(BLOCK, '-');

    m_script.Fail(SYS_READ, BLOCK, EIO, -1);
    IoFileRead(file, buffer.data(), BLOCK, BLOCK, IO_FILE_RW_NOTIFY, 1);
    EXPECT_EQ(IoFileRead(file, buffer.data(), BLOCK, BLOCK, IO_FILE_RW_SYNC, 0), 0u);
    m_script.Fail(SYS_WRITE, 0, EIO, -1);
    IoFileWrite(file, "w", 0, 1, IO_FILE_RW_NOTIFY, 2);
    m_script.Fail(SYS_SYNC, 0, EIO, -1);
    IoFileFlush(file, true, IO_FILE_DONT_TRUNCATE, 3);
    ASSERT_TRUE(m_recorder.WaitCount(3));

    std::vector<Notice> notices = m_recorder.Copy();
    EXPECT_EQ(notices[0].error, FILE_ERROR_DISK);
    EXPECT_EQ(notices[1].error, FILE_ERROR_DISK);
    EXPECT_EQ(notices[2].code, IO_FILE_NOTIFY_FLUSH);
    EXPECT_EQ(notices[2].error, FILE_ERROR_DISK);
    EXPECT_EQ(buffer, std::string(BLOCK, '\0'));

    // The program goes on: the file still works once the device does.
    m_script.Fail(SYS_READ, 0, 0, 0);
    EXPECT_NE(IoFileRead(file, buffer.data(), 0, BLOCK, IO_FILE_RW_SYNC, 0), 0u);
    EXPECT_EQ(buffer, std::string(BLOCK, 'e'));

    // Logged once: the same line again within ten seconds is dropped.
    static bool s_firstRun = true;
    std::vector<std::u16string> lines;
    int severity;
    while (const char16_t* line = LogQueueRead(log, &severity)) {
        lines.push_back(line);
        EXPECT_EQ(severity, LOG_TYPE_ERROR);
    }
    if (s_firstRun || !lines.empty()) {
        EXPECT_EQ(lines, (std::vector<std::u16string>{u"Disk read failed 5", u"Disk write failed 5", u"Disk flush failed 5"}));
    }
    s_firstRun = false;
    LogQueueDestroy(log);
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

TEST_F(NtFileTest, TransfersTheSystemCannotTakeNowAreRetried) {
    Make("short", std::string(2 * BLOCK, 's'));
    UseScript();
    NtFile* file = Open("short", 0);
    ASSERT_TRUE(file);

    // The file's first operation: the retry timer issues it again.
    std::string first(BLOCK, '-');
    m_script.Fail(SYS_READ, 0, ENOMEM, 2);
    uint32_t id = IoFileRead(file, first.data(), 0, BLOCK, IO_FILE_RW_NOTIFY, 1);
    EXPECT_TRUE(IoFileWait(file, id, IO_INFINITE));
    ASSERT_TRUE(m_recorder.WaitCount(1));
    EXPECT_EQ(m_recorder.Copy()[0].error, FILE_SUCCESS);
    EXPECT_EQ(first, std::string(BLOCK, 's'));

    // The first shortage is met by going on in pieces at once; the second waits for the retry.
    m_script.Fail(SYS_WRITE, 0, EAGAIN, 2);
    EXPECT_NE(IoFileWrite(file, "W", 0, 1, IO_FILE_RW_SYNC, 2), 0u);
    EXPECT_EQ(Contents("short")[0], 'W');

    // Behind an earlier read: the delivery walk issues it when it becomes first.
    m_script.Gate(SYS_READ, 0);
    m_script.Fail(SYS_READ, BLOCK, ENOBUFS, 2);
    std::string gated(BLOCK, '-');
    std::string second(BLOCK, '-');
    IoFileRead(file, gated.data(), 0, BLOCK, IO_FILE_RW_NOTIFY, 3);
    uint32_t last = IoFileRead(file, second.data(), BLOCK, BLOCK, IO_FILE_RW_NOTIFY, 4);
    EXPECT_TRUE(WaitFor([&] { return OpTypes(file).back() == OP_QUEUED_FILE_READ; }));
    m_script.Open();
    EXPECT_TRUE(IoFileWait(file, last, IO_INFINITE));
    ASSERT_TRUE(m_recorder.WaitCount(3));
    std::vector<Notice> notices = m_recorder.Copy();
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[2].param, 4u);
    EXPECT_EQ(notices[2].error, FILE_SUCCESS);
    EXPECT_EQ(second, std::string(BLOCK, 's'));
    {
        std::lock_guard<std::mutex> guard(file->lock);
        EXPECT_FALSE(file->pendLink.IsLinked());
    }
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

// A system whose resources run short for calls above a size, and once for a chosen offset.
struct ShortageCalls {
    std::mutex lock;
    size_t limit = 0;
    int failures = 0;  // calls above the limit that still fail; later ones go through
    uint64_t onceOffset = ~0ull;
    std::vector<std::string> calls;  // "<offset> <bytes>", with " short" for a refused one

    bool Refuse(size_t bytes, uint64_t offset) {
        std::lock_guard<std::mutex> guard(lock);
        bool refuse = (bytes > limit && failures > 0) || offset == onceOffset;
        if (bytes > limit && failures > 0)
            --failures;
        else if (offset == onceOffset)
            onceOffset = ~0ull;
        calls.push_back(std::to_string(offset) + " " + std::to_string(bytes) + (refuse ? " short" : ""));
        return refuse;
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
};

static ShortageCalls* s_shortage;

static int64_t ShortageRead(int fd, void* buffer, size_t bytes, uint64_t offset) {
    if (s_shortage->Refuse(bytes, offset)) {
        errno = ENOMEM;
        return -1;
    }
    return pread(fd, buffer, bytes, (off_t)offset);
}

static int64_t ShortageWrite(int fd, const void* buffer, size_t bytes, uint64_t offset) {
    if (s_shortage->Refuse(bytes, offset)) {
        errno = EAGAIN;
        return -1;
    }
    return pwrite(fd, buffer, bytes, (off_t)offset);
}

static const NtFileSysCalls s_shortageCalls = {ShortageRead, ShortageWrite, fdatasync,
                                               nullptr};

TEST_F(NtFileTest, ARequestTheSystemCannotTakeWholeGoesOnInPiecesOfFourMiB) {
    constexpr uint32_t MIB = 1 << 20;
    constexpr uint32_t BYTES = 10 * MIB;
    std::string data(BYTES, 0);
    for (uint32_t i = 0; i < BYTES; ++i)
        data[i] = (char)(i * 7 + i / 4096);
    Make("pieces", data);
    ShortageCalls shortage;
    shortage.limit = 4 * MIB;
    // Enough for a whole request issued again and again to get through in the end.
    shortage.failures = 20;
    s_shortage = &shortage;
    NtFileSetSysCalls(&s_shortageCalls);
    NtFile* file = Open("pieces", 0);
    ASSERT_TRUE(file);

    std::string read(BYTES, '-');
    std::string after(BLOCK, '-');
    uint32_t whole = IoFileRead(file, read.data(), 0, BYTES, IO_FILE_RW_NOTIFY, 1);
    uint32_t next = IoFileRead(file, after.data(), 0, BLOCK, IO_FILE_RW_NOTIFY, 2);
    EXPECT_TRUE(IoFileWait(file, next, IO_INFINITE));
    ASSERT_TRUE(m_recorder.WaitCount(2));
    // The later read runs beside the pieces.
    std::vector<std::string> calls = shortage.Calls();
    auto later = std::find(calls.begin(), calls.end(), "0 4096");
    ASSERT_NE(later, calls.end());
    calls.erase(later);
    EXPECT_EQ(calls, std::vector<std::string>({"0 10485760 short", "0 4194304", "4194304 4194304", "8388608 2097152"}));
    // One notification for the whole request; the pieces took no ids.
    std::vector<Notice> notices = m_recorder.Copy();
    ASSERT_EQ(notices.size(), 2u);
    if (notices[0].param != 1)
        std::swap(notices[0], notices[1]);
    EXPECT_EQ(notices[0].param, 1u);
    EXPECT_EQ(notices[0].ioId, whole);
    EXPECT_EQ(notices[0].error, FILE_SUCCESS);
    EXPECT_EQ(notices[0].offset, 0u);
    EXPECT_EQ(notices[0].buffer, read.data());
    EXPECT_EQ(notices[0].bytes, BYTES);
    EXPECT_EQ(notices[1].param, 2u);
    EXPECT_EQ(notices[1].ioId, whole + 1);
    EXPECT_TRUE(read == data);

    // A piece that meets a shortage too waits for the retry, which goes on from that piece.
    std::string written(BYTES, 0);
    for (uint32_t i = 0; i < BYTES; ++i)
        written[i] = (char)(i * 13 + i / 1000);
    {
        std::lock_guard<std::mutex> guard(shortage.lock);
        shortage.calls.clear();
        shortage.failures = 20;
        shortage.onceOffset = 4 * MIB;
    }
    EXPECT_NE(IoFileWrite(file, written.data(), 0, BYTES, IO_FILE_RW_SYNC, 3), 0u);
    EXPECT_EQ(shortage.Calls(), std::vector<std::string>({"0 10485760 short", "0 4194304", "4194304 4194304 short",
                                                          "4194304 4194304", "8388608 2097152"}));
    EXPECT_TRUE(Contents("pieces") == written);
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
}

TEST_F(NtFileTest, UnbufferedFilesKeepToSectors) {
    Make("sectors", std::string(700, 'u'));
    NtFile* file = Open("sectors", IO_FILE_OPEN_UNBUFFERED);
    ASSERT_TRUE(file);
    unsigned sector = IoFileGetSectorSize(file);
    EXPECT_GE(sector, 512u);
    EXPECT_EQ(sector & (sector - 1), 0u);

    // A read past the end is not an error here: the rest of the buffer is zeros.
    uint8_t* buffer = (uint8_t*)IoPageAlloc(4 * sector);
    memset(buffer, '-', 4 * sector);
    uint32_t id = IoFileRead(file, buffer, 0, 2 * sector, IO_FILE_RW_NOTIFY, 1);
    EXPECT_TRUE(IoFileWait(file, id, IO_INFINITE));
    ASSERT_TRUE(m_recorder.WaitCount(1));
    EXPECT_EQ(m_recorder.Copy()[0].error, FILE_SUCCESS);
    EXPECT_EQ(std::string((char*)buffer, 700), std::string(700, 'u'));
    EXPECT_EQ(std::string((char*)buffer + 700, 2 * sector - 700), std::string(2 * sector - 700, '\0'));

    memset(buffer, 'v', 2 * sector);
    EXPECT_NE(IoFileWrite(file, buffer, sector, 2 * sector, IO_FILE_RW_SYNC, 2), 0u);
    uint32_t cut = IoFileFlush(file, false, 2 * sector, 3);
    EXPECT_TRUE(IoFileWait(file, cut, IO_INFINITE));
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_EQ(SizeOf("sectors"), 2u * sector);
    IoPageFree(buffer);
}

TEST_F(NtFileTest, ClosingLeavesRunningTransfersToFinish) {
    UseScript();
    m_script.Gate(SYS_WRITE, 0);
    NtFile* file = Open("late", IO_FILE_OPEN_CREATE);
    ASSERT_TRUE(file);
    IoFileWrite(file, "late", 0, 4, 0, 0);
    ASSERT_TRUE(m_script.Reached("write 0"));
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_EQ(IoPerfCounterGet(IOPERF_FILE_OBJECTS), m_objects + 1);
    m_script.Open();
    EXPECT_TRUE(ObjectsBack());
    EXPECT_EQ(Contents("late"), "late");
}

TEST_F(NtFileTest, TheOwnerMayCloseFromItsNotifyProcedure) {
    Make("closing", "abcd");
    m_recorder.onNotice = [](NtFile* file, const Notice&) { IoFileClose(file, 2); };
    NtFile* file = Open("closing", 0);
    ASSERT_TRUE(file);
    char buffer[4];
    IoFileRead(file, buffer, 0, 4, IO_FILE_RW_NOTIFY, 0);
    ASSERT_TRUE(m_recorder.WaitCount(1));
    EXPECT_TRUE(ObjectsBack());
    EXPECT_EQ(Contents("closing"), "ab");
}

// The no-sharing lock ends with the owner's close, though the descriptor outlives it until
// the last delivery: the path can be opened for writing again at once, by this process or
// another (a lock of another open file description stands for the other process).
TEST_F(NtFileTest, AClosedFileCanBeOpenedAgainAtOnce) {
    struct Reopen {
        NtFile* file = nullptr;
        uint32_t error = 99;
    };
    auto reopen = [&](const char* name) {
        Reopen got;
        got.file = Open(name, IO_FILE_OPEN_CREATE, &got.error);
        return got;
    };
    auto othersMayLock = [&](const char* name) {
        int fd = open(Sys(name).c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        bool locked = fd >= 0 && !fcntl(fd, F_OFD_SETLK, &lock);
        if (fd >= 0)
            close(fd);
        return locked;
    };

    // Closed from the notify procedure of its last write, opened again there.
    Reopen inNotify;
    bool lockFree = false;
    std::atomic<bool> closed{false};
    m_recorder.onNotice = [&](NtFile* file, const Notice&) {
        if (closed.exchange(true))
            return;
        IoFileClose(file, IO_FILE_DONT_TRUNCATE);
        lockFree = othersMayLock("notified");
        inNotify = reopen("notified");
    };
    NtFile* file = Open("notified", IO_FILE_OPEN_CREATE);
    ASSERT_TRUE(file);
    IoFileWrite(file, "data", 0, 4, IO_FILE_RW_NOTIFY, 0);
    ASSERT_TRUE(m_recorder.WaitCount(1));
    m_recorder.onNotice = nullptr;
    EXPECT_TRUE(lockFree);
    EXPECT_TRUE(inNotify.file);
    EXPECT_EQ(inNotify.error, FILE_SUCCESS);
    if (inNotify.file)
        IoFileClose(inNotify.file, IO_FILE_DONT_TRUNCATE);

    // Closed while a write it does not wait for is still running.
    UseScript();
    m_script.Gate(SYS_WRITE, 0);
    file = Open("running", IO_FILE_OPEN_CREATE);
    ASSERT_TRUE(file);
    IoFileWrite(file, "late", 0, 4, 0, 0);
    ASSERT_TRUE(m_script.Reached("write 0"));
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_TRUE(othersMayLock("running"));
    Reopen running = reopen("running");
    EXPECT_TRUE(running.file);
    EXPECT_EQ(running.error, FILE_SUCCESS);
    m_script.Open();
    if (running.file)
        IoFileClose(running.file, IO_FILE_DONT_TRUNCATE);
    EXPECT_TRUE(ObjectsBack());
    EXPECT_EQ(Contents("running"), "late");
}

TEST_F(NtFileTest, LastWriteTimeAndTruncationAtClose) {
    NtFile* file = Open("timed", IO_FILE_OPEN_CREATE);
    ASSERT_TRUE(file);
    IoFileWrite(file, "0123456789", 0, 10, IO_FILE_RW_SYNC, 0);
    // 2020-01-01 00:00:00.5 UTC as a file time.
    const uint64_t time = (1577836800ull + 11644473600ull) * 10000000 + 5000000;
    IoFileSetTime(file, time);
    IoFileClose(file, 4);
    EXPECT_EQ(Contents("timed"), "0123");

    file = Open("timed", 0);
    ASSERT_TRUE(file);
    IoFileSetTime(file, time);
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);
    uint64_t size = 0;
    uint64_t reported = 0;
    file = Open("timed", 0, nullptr, nullptr, &size, &reported);
    ASSERT_TRUE(file);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(reported, time);
    IoFileClose(file, IO_FILE_DONT_TRUNCATE);

    EXPECT_TRUE(IoFileDelete(Path("timed").c_str()));
    EXPECT_FALSE(IoFileDelete(Path("timed").c_str()));
}

static void WaitingNotify(NtFile* file, unsigned, void*, uintptr_t*) {
    IoFileWait(file, 1, 0);
}

TEST_F(NtFileTest, CallsAreChecked) {
    Make("checked", std::string(BLOCK, 'c'));
    Make("unbuffered", std::string(BLOCK, 'c'));
    char buffer[BLOCK];
    struct Case {
        const char* expression;
        std::function<void()> statement;
    };
    const Case cases[] = {
        {"file", [&] { IoFileRead(nullptr, buffer, 0, 1, 0, 0); }},
        {"buffer", [&] { IoFileWrite(Open("checked", 0), nullptr, 0, 1, 0, 0); }},
        {"bytes", [&] { IoFileRead(Open("checked", 0), buffer, 0, 0, 0, 0); }},
        {"(flags & (IO_FILE_RW_NOTIFY|IO_FILE_RW_SYNC)) != (IO_FILE_RW_NOTIFY|IO_FILE_RW_SYNC)",
         [&] { IoFileRead(Open("checked", 0), buffer, 0, 1, IO_FILE_RW_NOTIFY | IO_FILE_RW_SYNC, 0); }},
        {"(flags & FLAGS) != FLAGS", [&] { Open("checked", IO_FILE_OPEN_CREATE | IO_FILE_OPEN_READONLY); }},
        {"!StrCmpI(fullPath, temp)",
         [&] {
             uint32_t error;
             IoFileOpen(u"relative\\name", RecordNotify, &error, 0, 0, nullptr, nullptr);
         }},
        {"notifyProc",
         [&] {
             uint32_t error;
             IoFileOpen(Path("checked").c_str(), nullptr, &error, 0, 0, nullptr, nullptr);
         }},
        {"error", [&] { IoFileOpen(Path("checked").c_str(), RecordNotify, nullptr, 0, 0, nullptr, nullptr); }},
        {"file->ioType == NT_FILE",
         [&] {
             NtConn socket;
             NtConnInit(&socket, NT_SOCKET);
             IoFileNotify((NtFile*)&socket, false, 0);
         }},
        {"file->sectorSizeMask", [&] { IoFileGetSectorSize(Open("checked", 0)); }},
        {"! (offset & file->sectorSizeMask)",
         [&] {
             void* page = IoPageAlloc(BLOCK);
             IoFileRead(Open("unbuffered", IO_FILE_OPEN_UNBUFFERED), page, 1, BLOCK, 0, 0);
         }},
        {"! (bytes & file->sectorSizeMask)",
         [&] {
             void* page = IoPageAlloc(BLOCK);
             IoFileRead(Open("unbuffered", IO_FILE_OPEN_UNBUFFERED), page, 0, 1, 0, 0);
         }},
        {"! ((unsigned_ptr) buffer & file->sectorSizeMask)",
         [&] {
             uint8_t* page = (uint8_t*)IoPageAlloc(2 * BLOCK);
             IoFileRead(Open("unbuffered", IO_FILE_OPEN_UNBUFFERED), page + 1, 0, BLOCK, 0, 0);
         }},
        {"(truncateSize == IO_FILE_DONT_TRUNCATE) || !(truncateSize & file->sectorSizeMask)",
         [&] { IoFileFlush(Open("unbuffered", IO_FILE_OPEN_UNBUFFERED), false, 1, 0); }},
        {"ioId", [&] { IoFileWait(Open("checked", 0), 0, 0); }},
        {"AssertCanWait",
         [&] {
             uint32_t error;
             NtFile* file = IoFileOpen(Path("checked").c_str(), WaitingNotify, &error, 0, 0, nullptr, nullptr);
             IoFileRead(file, buffer, 0, 1, IO_FILE_RW_NOTIFY, 0);
             pause();
         }},
        {"file->fileHandle != INVALID_HANDLE_VALUE",
         [&] {
             UseScript();
             m_script.Gate(SYS_READ, 0);
             NtFile* file = Open("checked", 0);
             IoFileRead(file, buffer, 0, 1, 0, 0);
             IoFileClose(file, IO_FILE_DONT_TRUNCATE);
             IoFileRead(file, buffer, 0, 1, 0, 0);
         }},
        {"IoFileClose",
         [&] {
             UseScript();
             m_script.Gate(SYS_READ, 0);
             NtFile* file = Open("checked", 0);
             IoFileRead(file, buffer, 0, 1, IO_FILE_RW_NOTIFY, 0);
             IoFileClose(file, IO_FILE_DONT_TRUNCATE);
         }},
        {"!file->queueWrites || !op->overlapped.hEvent",
         [&] {
             UseScript();
             m_script.Gate(SYS_SYNC, 0);
             NtFile* file = Open("checked", 0);
             IoFileFlush(file, false, IO_FILE_DONT_TRUNCATE, 0);
             IoFileWrite(file, buffer, 0, 1, IO_FILE_RW_SYNC, 0);
         }},
    };
    for (const Case& c : cases)
        EXPECT_ASSERT(c.statement(), c.expression);
}

TEST_F(NtFileTest, ShutdownStopsWhenAFileIsStillOpen) {
    std::string message = "Error: file '" + Narrow(Path("forgotten")) + "' still open";
    EXPECT_ASSERT(
        {
            Open("forgotten", IO_FILE_OPEN_CREATE);
            IoDestroy(IO_INFINITE);
        },
        message.c_str());
}
