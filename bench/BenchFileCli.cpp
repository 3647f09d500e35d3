#include "Base/Compress/CmpApi.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Exe/ExeFile.h"
#include "Base/Rtl/File.h"
#include "Net/FileCli/FcApi.h"
#include "Tests/Support/FileSrvStandIn.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <netinet/in.h>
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

static void BenchFileCliDownload(benchmark::State& state) {
    const BenchFileSet& set = BenchGetFileSet();
    IoInit();
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("BenchFileCli." + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::u16string path;
    for (char c : (folder / "Tn.dat").string())
        path.push_back((char16_t)c);
    HArchive archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (!archive) {
        state.SkipWithError("no archive");
        return;
    }
    FileSetDefaultArchive(archive);
    {
        FileSrvStandIn srv({2});
        std::vector<uint32_t> table = {0};
        std::vector<uint32_t> bases;
        for (unsigned i = 0; i < BENCH_FILES; ++i) {
            table.insert(table.end(), {BENCH_FIRST_FILE + i, BENCH_FIRST_BASE + i, 0});
            bases.push_back(BENCH_FIRST_BASE + i);
            srv.SetFile(BENCH_FIRST_FILE + i, set.files[i]);
        }
        srv.SetIds(0x9001, BENCH_DEP_TABLE);
        srv.SetFile(BENCH_DEP_TABLE, BenchWords(table));
        srv.SetChunk(32768);
        std::string settings = FileSrvStandIn::Settings(srv.Port(), srv.Port() + 1, {{1, 2}});
        HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
        FileWrite(file, settings.data(), (uint32_t)settings.size());
        HandleClose(file);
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
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
    std::filesystem::remove_all(folder);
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
BENCHMARK(BenchRawTcpCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

static const bool s_fileCliRatios =
    (BenchAddRatio("BenchFileCliDownload/real_time", "BenchRawTcpCopy/real_time"), true);
