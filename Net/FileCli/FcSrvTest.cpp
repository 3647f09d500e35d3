#include "Net/FileCli/FcSrv.h"

#include "Base/Compress/CmpApi.h"
#include "Base/Rtl/Crc.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Mem.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = (char)random();
    return s;
}

std::string Packet(uint8_t seq, uint8_t type, const std::string& payload, int length = -1) {
    uint32_t total = length < 0 ? (uint32_t)(4 + payload.size()) : (uint32_t)length;
    std::string p;
    p.push_back((char)seq);
    p.push_back((char)type);
    p.push_back((char)(total & 0xFF));
    p.push_back((char)(total >> 8));
    return p + payload;
}

std::string U32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back((char)(v >> (8 * i)));
    return s;
}

// What the connection told its client.
struct Recorder {
    std::mutex mutex;
    std::vector<uint32_t> servers;  // program file ids; 0 for a lost server
    std::vector<std::pair<uint32_t, std::string>> files;  // id, decompressed bytes
    std::vector<uint32_t> flushes;
    bool badCrc = false;
};
Recorder* s_rec;

void SetServer(uint32_t program, uint32_t, uint32_t) {
    std::lock_guard<std::mutex> lock(s_rec->mutex);
    s_rec->servers.push_back(program);
}

int FileArrived(uint32_t fileId, uint32_t crc, uint32_t output, uint32_t compressed, void* data) {
    std::string out(output, '\0');
    bool ok = CmpDecompress(out.data(), output, data, compressed, nullptr, 0);
    MemFree(data);
    uint8_t id[4];
    MemStore32(id, fileId);
    std::lock_guard<std::mutex> lock(s_rec->mutex);
    if (!ok || CrcCompute(CrcCompute(0, out.data(), out.size()), id, 4) != crc)
        s_rec->badCrc = true;
    s_rec->files.push_back({fileId, out});
    FileSrvSetActive(false);
    return 1;
}

void FlushDone(uint32_t fileId) {
    std::lock_guard<std::mutex> lock(s_rec->mutex);
    s_rec->flushes.push_back(fileId);
}

template <class Pred>
bool WaitUntil(Pred pred, int ms = 20000) {
    for (int i = 0; i < ms / 5; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

class FcSrvTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_rec = &m_rec;
        ASSERT_TRUE(m_data.Create("FcSrvTest"));
    }
    void TearDown() override {
        FileSrvStop();
        m_data.Close();
        s_rec = nullptr;
    }
    void Settings(const std::string& text) {
        HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        FileWrite(file, text.data(), (uint32_t)text.size());
        HandleClose(file);
    }
    void Start() {
        static const FileSrvClient client = {SetServer, FileArrived, FlushDone};
        FileSrvStart(0, &client, nullptr);
    }
    size_t Servers() {
        std::lock_guard<std::mutex> lock(m_rec.mutex);
        return m_rec.servers.size();
    }
    uint32_t LastServer() {
        std::lock_guard<std::mutex> lock(m_rec.mutex);
        return m_rec.servers.empty() ? ~0u : m_rec.servers.back();
    }
    size_t Files() {
        std::lock_guard<std::mutex> lock(m_rec.mutex);
        return m_rec.files.size();
    }
    void Request(uint32_t fileId, uint32_t delta = 0) {
        FileSrvSetActive(true);
        FileSrvRequestEntry entry = {fileId, delta};
        FileSrvRequest(1, &entry);
    }

    Recorder m_rec;
    TestDataArchive m_data;
};

TEST_F(FcSrvTest, TheFastestServerOfTheSettledDataCentresBecomesCurrent) {
    // Host names 1, 2 and 3 lie in data centres 0, 1 and 2. Every answer takes 200 ms or more,
    // so the choice waits until each data centre has a ready server.
    FileSrvStandIn srv({2, 3, 4});
    srv.SetIds(0x111, 0x222);
    srv.SetInfoDelay(0, 300);
    srv.SetInfoDelay(1, 250);
    srv.SetInfoDelay(2, 450);
    srv.SetFile(0x500, "payload");
    Settings(FileSrvStandIn::Settings(srv.Port(), srv.Port() + 1, {{1, 2}, {2, 3}, {3, 4}}));
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Servers() == 1; }));
    EXPECT_EQ(LastServer(), 0x111u);
    EXPECT_EQ(FileSrvGetState(), FILECLI_STATE_CONNECTED);
    Request(0x500);
    ASSERT_TRUE(WaitUntil([&] { return Files() == 1; }));
    auto requests = srv.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].server, 1u);
    EXPECT_EQ(m_rec.files[0].second, "payload");
    // The others were closed once the choice was made.
    EXPECT_EQ(srv.OpenConnections(1), 1u);
}

TEST_F(FcSrvTest, WithEveryServerRefusingTheStateReadsFailureAfterTheSetTime) {
    // Nothing listens on these addresses.
    Settings(FileSrvStandIn::Settings(1, 2, {{1, 250}, {2, 251}}, 1500));
    auto start = std::chrono::steady_clock::now();
    Start();
    ASSERT_TRUE(WaitUntil([&] { return FileSrvGetState() == FILECLI_STATE_CONNECTING; }));
    ASSERT_TRUE(WaitUntil([&] { return FileSrvGetState() == FILECLI_STATE_CONNECT_FAILURE; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
    EXPECT_EQ(Servers(), 0u);
}

TEST_F(FcSrvTest, NamesThatResolveToNothingReadFailureAtOnce) {
    Settings(FileSrvStandIn::Settings(1, 2, {}, 60000) + std::string("F\0o\0=\0x\0", 8));
    Start();
    EXPECT_TRUE(WaitUntil([&] { return FileSrvGetState() == FILECLI_STATE_CONNECT_FAILURE; }, 2000));
}

TEST_F(FcSrvTest, FilesArriveWholeThroughBothPacketPathsAndFlushesAreAnswered) {
    FileSrvStandIn srv({2});
    srv.SetIds(7, 8);
    const std::string big = RandomBytes(200000, 1);
    srv.SetFile(0x600, big);
    srv.SetFile(0x601, std::string(5000, 'a'));
    Settings(FileSrvStandIn::Settings(srv.Port(), srv.Port() + 1, {{1, 2}}));
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Servers() == 1; }));
    // Packets of 1,460 bytes are read in place, longer ones reassembled; the largest is 32,772.
    for (int length : {1460, 1461, 32772})
        srv.SendRaw(0, Packet(0xF1, FILESRV_MSG_NOOP, std::string(length - 4, 'n')));
    for (unsigned chunk : {1000u, 1456u, 1457u, 32768u}) {
        srv.SetChunk(chunk);
        size_t before = Files();
        Request(0x600);
        Request(0x601);
        ASSERT_TRUE(WaitUntil([&] { return Files() == before + 2; })) << chunk;
        EXPECT_EQ(m_rec.files[before].second, big) << chunk;
        EXPECT_EQ(m_rec.files[before + 1].second, std::string(5000, 'a')) << chunk;
    }
    EXPECT_FALSE(m_rec.badCrc);
    EXPECT_EQ(Servers(), 1u);

    srv.Hold(true);
    Request(0x601);
    FileSrvCancelAll();
    ASSERT_TRUE(WaitUntil([&] { return m_rec.flushes.size() == 1; }));
    EXPECT_EQ(m_rec.flushes[0], 0u);
    EXPECT_EQ(srv.Flushes(0), 1u);
    FileCliProgress progress = {};
    FileSrvGetFileProgress(&progress);
    EXPECT_GT(progress.totalBytes, 4 * 200000u);
}

TEST_F(FcSrvTest, ProtocolViolationsCloseTheConnection) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"length 3", Packet(0xF1, FILESRV_MSG_NOOP, "", 3)},
        {"length 32,773", Packet(0xF1, FILESRV_MSG_NOOP, std::string(32769, 'x'))},
        {"a sequence jump of two", Packet(0xF3, FILESRV_MSG_NOOP, "abcd")},
        {"type 16", Packet(0xF1, FILESRV_MSG_WINDOW, U32(4) + U32(512))},
        {"type 4", Packet(0xF1, 4, "abcd")},
        {"a short server information", Packet(0xF1, FILESRV_MSG_SERVER_INFO, "abcd")},
        {"data without a header", Packet(0xF1, FILESRV_MSG_FILE_DATA, "abcd")},
        {"a file of 0 bytes", Packet(0xF1, FILESRV_MSG_FILE_HEADER, U32(9) + U32(0) + U32(0) + U32(0))},
        {"a file over the cap", Packet(0xF1, FILESRV_MSG_FILE_HEADER, U32(9) + U32(0x3F00001) + U32(5) + U32(0))},
        {"a block longer than its file", Packet(0xF1, FILESRV_MSG_FILE_HEADER, U32(9) + U32(4) + U32(5) + U32(0))},
        {"data past the block",
         Packet(0xF1, FILESRV_MSG_FILE_HEADER, U32(9) + U32(8) + U32(2) + U32(0)) +
             Packet(0xF1, FILESRV_MSG_FILE_DATA, "abc")},
        {"a header during a file",
         Packet(0xF1, FILESRV_MSG_FILE_HEADER, U32(9) + U32(8) + U32(8) + U32(0)) +
             Packet(0xF1, FILESRV_MSG_FILE_HEADER, U32(9) + U32(8) + U32(8) + U32(0))},
    };
    for (const Case& c : cases) {
        FileSrvStandIn srv({2});
        srv.SetIds(7, 8);
        Settings(FileSrvStandIn::Settings(srv.Port(), srv.Port() + 1, {{1, 2}}));
        m_rec.servers.clear();
        Start();
        ASSERT_TRUE(WaitUntil([&] { return Servers() == 1; })) << c.what;
        srv.SendRaw(0, c.bytes);
        EXPECT_TRUE(WaitUntil([&] { return Servers() == 2; })) << c.what;
        EXPECT_EQ(LastServer(), 0u) << c.what;
        FileSrvStop();
    }
}

TEST_F(FcSrvTest, FastWindowsDoubleTheWindowUpToItsCeilingAndTheModeSetsItsOwn) {
    FileSrvStandIn srv({2});
    srv.SetIds(7, 8);
    srv.SetFile(0x700, RandomBytes(400000, 2));
    srv.SetChunk(4096);
    Settings(FileSrvStandIn::Settings(srv.Port(), srv.Port() + 1, {{1, 2}}));
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Servers() == 1; }));
    Request(0x700);
    ASSERT_TRUE(WaitUntil([&] { return Files() == 1; }));
    EXPECT_FALSE(m_rec.badCrc);
    // Four fast windows of 16,384 bytes ask for 32,768; more fast windows ask for nothing more.
    EXPECT_EQ(srv.WindowSizes(0), (std::vector<uint32_t>{32768}));
    FileSrvSetMode(1);
    EXPECT_TRUE(WaitUntil([&] { return srv.WindowSizes(0).size() == 2; }, 5000));
    EXPECT_EQ(srv.WindowSizes(0).back(), 512u);
}

TEST_F(FcSrvTest, AFailedConnectTriesTheOtherPortNextAndTheChosenPortIsSaved) {
    FileSrvStandIn srv({2});
    srv.SetIds(7, 8);
    // The remembered port has no server: the pair's other member has.
    Settings(FileSrvStandIn::Settings(srv.Port() + 1, srv.Port(), {{1, 2}}));
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Servers() == 1; }, 25000));
    EXPECT_EQ(FileSrvGetPort(), srv.Port());
    // The port is written back after 17 ticks of 300 ms.
    std::string expected = "ClientPort=" + std::to_string(srv.Port());
    EXPECT_TRUE(WaitUntil(
        [&] {
            HFile file = FileOpenId(1, FILE_OPEN_READ, nullptr);
            uint32_t bytes = 0;
            char16_t* text = file ? FileReadText(file, &bytes) : nullptr;
            std::string narrow;
            for (uint32_t i = 0; text && i < bytes / 2; ++i)
                narrow.push_back((char)text[i]);
            if (file) {
                FileReleaseData(file, text);
                HandleClose(file);
            }
            return narrow.find(expected) != std::string::npos;
        },
        10000));
}

}  // namespace
