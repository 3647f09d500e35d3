#include "Base/Compress/CmpApi.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Exe/ExeFile.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Mem.h"
#include "Net/FileCli/FcApi.h"
#include "Net/FileCli/FcSrv.h"
#include "Tests/Support/FileSrvStandIn.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <netinet/in.h>
#include <mutex>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Loopback download: the file client fetches a set of files from the stand-in file server,
// checks and commits them into a fresh archive; the reference copies the same compressed
// bytes over a bare TCP connection into memory. Both report the compressed bytes, so the
// ratio is the share of the wire's speed the whole download keeps.
constexpr unsigned BENCH_FILES = 16;
constexpr size_t BENCH_FILE_BYTES = 512 << 10;
constexpr uint32_t BENCH_DEP_TABLE = 0x9000;
constexpr uint32_t BENCH_FIRST_FILE = 0x20001;
constexpr uint32_t BENCH_FIRST_BASE = 0x3001;
constexpr size_t BENCH_COPY_CHUNK = 64 << 10;

static std::string BenchFileContent(unsigned seed) {
    std::mt19937 random(seed);
    std::string s(BENCH_FILE_BYTES, '\0');
    // Half random, half runs: about as compressible as game data.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = i % 2 ? (char)random() : (char)(i / 64);
    return s;
}

static std::string BenchWords(const std::vector<uint32_t>& words) {
    std::string bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back((char)(w >> (8 * i)));
    return bytes;
}

struct BenchFileSet {
    std::vector<std::string> files;
    std::string packed;  // every file's block, as the server sends them
    size_t packedBytes = 0;
};

static const BenchFileSet& BenchGetFileSet() {
    static BenchFileSet set = [] {
        BenchFileSet s;
        for (unsigned i = 0; i < BENCH_FILES; ++i) {
            s.files.push_back(BenchFileContent(i + 1));
            std::string packed(BENCH_FILE_BYTES, '\0');
            size_t bytes = packed.size();
            CmpCompress(packed.data(), &bytes, s.files[i].data(), s.files[i].size(), nullptr, 0, 0);
            s.packed.append(packed, 0, bytes);
            s.packedBytes += bytes;
        }
        return s;
    }();
    return set;
}

// A fresh archive as the default one, holding the file client's settings for srv.
struct BenchArchiveFolder {
    std::filesystem::path folder;
    HArchive archive = nullptr;

    BenchArchiveFolder(const char* name, FileSrvStandIn& srv) {
        IoInit();
        folder = std::filesystem::temp_directory_path() / (std::string(name) + "." + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::u16string path;
        for (char c : (folder / "Tn.dat").string())
            path.push_back((char16_t)c);
        archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        if (!archive)
            return;
        FileSetDefaultArchive(archive);
        std::string settings = FileSrvStandIn::Settings(srv.Port(), srv.Port() + 1, {{1, 2}});
        HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
        FileWrite(file, settings.data(), (uint32_t)settings.size());
        HandleClose(file);
    }
    ~BenchArchiveFolder() {
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(archive);
        std::filesystem::remove_all(folder);
    }
};

static void BenchServeFileSet(FileSrvStandIn& srv, std::vector<uint32_t>* bases) {
    const BenchFileSet& set = BenchGetFileSet();
    std::vector<uint32_t> table = {0};
    for (unsigned i = 0; i < BENCH_FILES; ++i) {
        table.insert(table.end(), {BENCH_FIRST_FILE + i, BENCH_FIRST_BASE + i, 0});
        if (bases)
            bases->push_back(BENCH_FIRST_BASE + i);
        srv.SetFile(BENCH_FIRST_FILE + i, set.files[i]);
    }
    srv.SetIds(0x9001, BENCH_DEP_TABLE);
    srv.SetFile(BENCH_DEP_TABLE, BenchWords(table));
    srv.SetChunk(32768);
}

static void BenchFileCliDownload(benchmark::State& state) {
    const BenchFileSet& set = BenchGetFileSet();
    {
        FileSrvStandIn srv({2});
        BenchArchiveFolder at("BenchFileCli", srv);
        if (!at.archive) {
            state.SkipWithError("no archive");
            return;
        }
        HArchive archive = at.archive;
        std::vector<uint32_t> bases;
        BenchServeFileSet(srv, &bases);
        FileCliStart(FileGetObject(archive), nullptr, 0);
        auto download = [&] {
            uint32_t sequence = FileCliAddTask(bases.data(), (unsigned)bases.size(), 2);
            while (FileCliGetTaskState(sequence) != FILECLI_STATE_DONE) {
                if (FileCliGetTaskState(sequence) == FILECLI_STATE_CONNECT_FAILURE)
                    return false;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            return true;
        };
        auto forget = [&] {
            for (unsigned i = 0; i < BENCH_FILES; ++i) {
                FileArchiveDelete(archive, BENCH_FIRST_FILE + i);
                FileArchiveDelete(archive, BENCH_FIRST_BASE + i);
            }
            FileArchiveWaitCommitted(archive);
        };
        // Untimed: the connection, the dependency table and the server's compression.
        bool ok = download();
        for (auto _ : state) {
            state.PauseTiming();
            forget();
            state.ResumeTiming();
            if (!ok || !(ok = download()))
                break;
        }
        if (!ok)
            state.SkipWithError("the download failed");
        FileCliStop();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)set.packedBytes);
}

// The connection alone: the same files over the file-server protocol, each dropped as it
// arrives. What it keeps of the wire's speed is the bound the protocol's flow control sets;
// the download above can only add the checks and the archive's commits.
static struct {
    std::mutex lock;
    std::condition_variable changed;
    bool ready = false;
    unsigned arrived = 0;
} s_benchSrv;

static void BenchSrvSetServer(uint32_t programFileId, uint32_t, uint32_t) {
    std::lock_guard<std::mutex> guard(s_benchSrv.lock);
    s_benchSrv.ready = programFileId != 0;
    s_benchSrv.changed.notify_all();
}

static int BenchSrvFileArrived(uint32_t, uint32_t, uint32_t, uint32_t, void* data) {
    MemFree(data);
    std::lock_guard<std::mutex> guard(s_benchSrv.lock);
    ++s_benchSrv.arrived;
    s_benchSrv.changed.notify_all();
    return 1;
}

static void BenchFileSrvReceive(benchmark::State& state) {
    const BenchFileSet& set = BenchGetFileSet();
    {
        FileSrvStandIn srv({2});
        BenchArchiveFolder at("BenchFileSrv", srv);
        if (!at.archive) {
            state.SkipWithError("no archive");
            return;
        }
        BenchServeFileSet(srv, nullptr);
        s_benchSrv.ready = false;
        static const FileSrvClient client = {BenchSrvSetServer, BenchSrvFileArrived, nullptr};
        FileSrvStart(0, &client, nullptr);
        auto receive = [&] {
            std::vector<FileSrvRequestEntry> entries;
            for (unsigned i = 0; i < BENCH_FILES; ++i)
                entries.push_back({BENCH_FIRST_FILE + i, 0});
            std::unique_lock<std::mutex> lock(s_benchSrv.lock);
            if (!s_benchSrv.changed.wait_for(lock, std::chrono::seconds(30), [] { return s_benchSrv.ready; }))
                return false;
            s_benchSrv.arrived = 0;
            lock.unlock();
            FileSrvSetActive(true);
            FileSrvRequest(BENCH_FILES, entries.data());
            lock.lock();
            bool done = s_benchSrv.changed.wait_for(lock, std::chrono::seconds(30),
                                                    [] { return s_benchSrv.arrived == BENCH_FILES; });
            lock.unlock();
            FileSrvSetActive(false);
            return done;
        };
        // Untimed: the connection and the server's compression.
        bool ok = receive();
        for (auto _ : state)
            if (!ok || !(ok = receive()))
                break;
        if (!ok)
            state.SkipWithError("the transfer failed");
        FileSrvStop();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)set.packedBytes);
}

// A blocking sender thread and this thread receiving into memory.
static void BenchRawTcpCopy(benchmark::State& state) {
    const BenchFileSet& set = BenchGetFileSet();
    int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    if (bind(listenFd, (sockaddr*)&addr, sizeof(addr)) || listen(listenFd, 1) ||
        getsockname(listenFd, (sockaddr*)&addr, &length)) {
        close(listenFd);
        state.SkipWithError("no loopback socket");
        return;
    }
    const std::string& bytes = set.packed;
    std::vector<uint8_t> into(set.packedBytes);
    int sender = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(sender, (sockaddr*)&addr, sizeof(addr));
    int receiver = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    close(listenFd);
    for (auto _ : state) {
        std::thread send_([&] {
            for (size_t at = 0; at < bytes.size();) {
                size_t take = bytes.size() - at < BENCH_COPY_CHUNK ? bytes.size() - at : BENCH_COPY_CHUNK;
                ssize_t n = send(sender, bytes.data() + at, take, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                at += (size_t)n;
            }
        });
        for (size_t at = 0; at < into.size();) {
            ssize_t n = recv(receiver, into.data() + at, into.size() - at, 0);
            if (n <= 0)
                break;
            at += (size_t)n;
        }
        send_.join();
    }
    close(sender);
    close(receiver);
    state.SetBytesProcessed(state.iterations() * (int64_t)set.packedBytes);
}

BENCHMARK(BenchFileCliDownload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchFileSrvReceive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchRawTcpCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

static const bool s_fileCliRatios =
    (BenchAddRatio("BenchFileCliDownload/real_time", "BenchRawTcpCopy/real_time"),
     BenchAddRatio("BenchFileSrvReceive/real_time", "BenchRawTcpCopy/real_time"), true);
