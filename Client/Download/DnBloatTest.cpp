#include "Client/Download/DnBloat.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Gr/Img/ImgMtex.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MapPath.h"
#include "Base/Services/Riff.h"
#include "Net/FileCli/FcApi.h"
#include "Net/FileCli/FcArchive.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestRiff.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Container(uint8_t type, size_t tail = 8) {
    return std::string("ffgm") + (char)type + std::string(tail, '\0');
}

TArray<uint8_t> OneLevelTexture() {
    Coord2u dims = {64, 32};
    void** image = GrImageCreate(GR_FORMAT_DXT1, dims, 1, nullptr);
    uint64_t bytes = ImgCalcFormatLevelSize(GR_FORMAT_DXT1, dims, 0);
    for (uint64_t i = 0; i < bytes; ++i)
        ((uint8_t*)image[0])[i] = (uint8_t)(i * 29 >> 2);
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSaveToMemory(&file, u"t.MTEX", image, nullptr, GR_FORMAT_DXT1, dims, 1));
    GrImageFree(image);
    return file;
}

TEST(DnBloat, TheTypeComesFromTheFirstBytes) {
    const struct {
        std::string data;
        unsigned type;
    } cases[] = {
        {"MTTX", DNBLOAT_TYPE_TERRAIN_TEXTURE},
        {"MTT", DNBLOAT_TYPE_NONE},
        {"MTEXrest", DNBLOAT_TYPE_TEXTURE},
        {"mtex", DNBLOAT_TYPE_NONE},
        {"", DNBLOAT_TYPE_NONE},
        {Container(1), DNBLOAT_TYPE_SERVER_MAP},
        {Container(2), DNBLOAT_TYPE_MODEL},
        {Container(3, 0), DNBLOAT_TYPE_MAP},
        {Container(5), DNBLOAT_TYPE_MODEL_ALT},
        {Container(8), DNBLOAT_TYPE_PLAIN_CONTAINER},
        {Container(4), DNBLOAT_TYPE_INVALID},
        {Container(6), DNBLOAT_TYPE_INVALID},
        {Container(7), DNBLOAT_TYPE_INVALID},
        // Not containers at all: the type byte is outside every container type.
        {Container(0), DNBLOAT_TYPE_NONE},
        {Container(9), DNBLOAT_TYPE_NONE},
        {"ffgm", DNBLOAT_TYPE_NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DnBloatGetType((uint32_t)c.data.size(), c.data.data()), c.type) << c.data;
        uint32_t flags = c.type == DNBLOAT_TYPE_MAP ? FCBLOAT_CLIENT_CONTEXT | FCBLOAT_STEPWISE : 0;
        EXPECT_EQ(DnBloatGetFlags((uint32_t)c.data.size(), c.data.data()), flags) << c.data;
    }
}

TEST(DnBloat, ATextureExpandsToItsFullChain) {
    TArray<uint8_t> file = OneLevelTexture();
    TArray<uint8_t> out;
    bool failed = true;
    void* state = nullptr;
    EXPECT_TRUE(DnBloatFile(0x10001, file.Count(), file.Ptr(), &failed, &out, &state));
    EXPECT_FALSE(failed);
    unsigned format, levels;
    Coord2u dims;
    ASSERT_TRUE(ImgMtexProbe(out.Ptr(), out.Count(), &format, &dims, &levels));
    EXPECT_EQ(levels, 7u);
    EXPECT_EQ(state, nullptr);
}

TEST(DnBloat, FilesThatCannotBeExpandedFailAndTheProgramGoesOn) {
    TArray<uint8_t> texture = OneLevelTexture();
    const struct {
        std::string data;
        const char* why;
    } cases[] = {
        {std::string((const char*)texture.Ptr(), 20), "a texture cut short"},
        {Container(1), "a server map"},
        {Container(6), "a container of no file type"},
        {Container(3), "a map without its header"},
        {Container(2), "a model with no archive to expand into"},
    };
    for (const auto& c : cases) {
        TArray<uint8_t> out;
        bool failed = false;
        EXPECT_TRUE(DnBloatFile(0x10002, (uint32_t)c.data.size(), c.data.data(), &failed, &out, nullptr)) << c.why;
        EXPECT_TRUE(failed) << c.why;
        EXPECT_EQ(out.Count(), 0u) << c.why;
    }
}

TEST(DnBloat, OtherFilesAreStoredAsTheyCame) {
    for (const std::string& data : {std::string("plain bytes"), Container(8),
                                    std::string("MTTX") + std::string(40, '\1')}) {
        TArray<uint8_t> out;
        bool failed = true;
        void* state = nullptr;
        EXPECT_TRUE(DnBloatFile(0x10003, (uint32_t)data.size(), data.data(), &failed, &out, &state)) << data;
        EXPECT_FALSE(failed) << data;
        EXPECT_EQ(out.Count(), 0u) << data;
        EXPECT_EQ(state, nullptr);
    }
}

std::string Words(const std::vector<uint32_t>& words) {
    std::string bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back((char)(w >> (8 * i)));
    return bytes;
}

// The file client over a fresh archive with the expansion installed, fed by a stand-in on
// 127.0.0.2 (host name 1).
class DnBloatInstalled : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_data.Create("DnBloatTest")); }
    void TearDown() override {
        if (m_started)
            FileCliStop();
        FcArchiveSetBloatProcs(nullptr);
        m_data.Close();
    }
    // otherPort 0: both ports of the pair are the stand-in's.
    void Start(FileSrvStandIn& srv, uint16_t otherPort = 0) {
        std::string settings =
            FileSrvStandIn::Settings(srv.Port(), otherPort ? otherPort : srv.Port(), {{1, 2}});
        HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
        FileWrite(file, settings.data(), (uint32_t)settings.size());
        HandleClose(file);
        DnBloatInstall();
        FileCliStart(FileGetObject(m_data.Get()), nullptr, 0);
        m_started = true;
    }
    EFileCliState WaitWhileRunning(uint32_t sequence, int ms = 30000) {
        for (int i = 0; i < ms / 5; ++i) {
            EFileCliState state = FileCliGetTaskState(sequence);
            if (state == FILECLI_STATE_DONE || state == FILECLI_STATE_CONNECT_FAILURE)
                return state;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return FileCliGetTaskState(sequence);
    }
    std::string Read(uint32_t id, unsigned stream = 0) { return m_data.Read(id, stream); }

    TestDataArchive m_data;
    bool m_started = false;
};

// Installed, the expansion runs on what the file client downloads: the archive keeps the
// texture's full chain, while a file of no type keeps its bytes.
TEST_F(DnBloatInstalled, ItExpandsWhatTheFileClientDownloads) {
    TArray<uint8_t> texture = OneLevelTexture();
    FileSrvStandIn srv({2});
    srv.SetIds(0x9001, 0x9000);
    srv.SetFile(0x9000, Words({0, 0x10001, 0x2001, 0, 0x10002, 0x2002, 0}));
    srv.SetFile(0x10001, std::string((const char*)texture.Ptr(), texture.Count()));
    srv.SetFile(0x10002, "plain bytes");
    Start(srv, srv.Port() + 1);
    const uint32_t bases[] = {0x2001, 0x2002};
    EXPECT_EQ(WaitWhileRunning(FileCliAddTask(bases, 2, 1)), FILECLI_STATE_DONE);
    std::string stored = Read(0x2001);
    unsigned format, levels = 0;
    Coord2u dims;
    EXPECT_TRUE(ImgMtexProbe(stored.data(), stored.size(), &format, &dims, &levels));
    EXPECT_EQ(levels, 7u);
    EXPECT_EQ(Read(0x2002), "plain bytes");
}

// A model keeps its packed copy and gets its expanded and collision streams.
TEST_F(DnBloatInstalled, ADownloadedModelGetsItsExpandedStreams) {
    std::string model = TestRiffMake(2, {{3003, Words({1}) + "cameras"}});
    FileSrvStandIn srv({2});
    srv.SetIds(0x9001, 0x9000);
    srv.SetFile(0x9000, Words({0, 0x10002, 0x2002, 0}));
    srv.SetFile(0x10002, model);
    Start(srv);
    const uint32_t base = 0x2002;
    EXPECT_EQ(WaitWhileRunning(FileCliAddTask(&base, 1, 1)), FILECLI_STATE_DONE);
    EXPECT_EQ(Read(0x2002), model);
    EXPECT_NE(Read(0x10002, 2).find("cameras"), std::string::npos);
    EXPECT_FALSE(Read(0x10002, 11).empty());
}

// Maps expand on the client's event context, where the archive side hands them over: the
// downloaded copy stays as it came and the bloated one goes to stream 1.
TEST_F(DnBloatInstalled, AMapIsBloatedIntoItsStreamOne) {
    std::string map = TestRiffMake(3, {{MapChunkId(MAP_COMPONENT_HEADER, MAP_CHUNK_TYPE_DATA, MAP_STAGE_STRIP),
                                Words({MAP_HEADER_SIGNATURE, MAP_HEADER_VERSION})}});
    TArray<uint8_t> out;
    bool failed = true;
    void* state = nullptr;
    EXPECT_TRUE(DnBloatFile(0x10001, (uint32_t)map.size(), map.data(), &failed, &out, &state));
    EXPECT_FALSE(failed);
    EXPECT_EQ(out.Count(), 0u);
    std::string bloated = Read(0x10001, 1);
    EXPECT_EQ(RiffDataGetType((uint32_t)bloated.size(), bloated.data()), 3u);
    EXPECT_NE(bloated.find(Words({MapChunkId(MAP_COMPONENT_HEADER, MAP_CHUNK_TYPE_DATA, MAP_STAGE_BLOAT)})),
              std::string::npos);
}

// A file the server keeps sending in a form this client cannot store is fetched a bounded
// number of times; then its task fails, and the files behind it are still committed.
TEST_F(DnBloatInstalled, AFileWhoseExpansionAlwaysFailsFailsItsTaskAfterABoundedNumberOfFetches) {
    // The server dropped after the second failure comes back once its retry time has passed.
    FileSrvStandIn srv({2});
    srv.SetIds(0x9001, 0x9000);
    srv.SetFile(0x9000, Words({0, 0x10001, 0x2001, 0, 0x10002, 0x2002, 0}));
    srv.SetFile(0x10001, Container(6));
    srv.SetFile(0x10002, "plain bytes");
    Start(srv);
    const uint32_t bad = 0x2001, good = 0x2002;
    uint32_t badTask = FileCliAddTask(&bad, 1, 1);
    uint32_t goodTask = FileCliAddTask(&good, 1, 1);
    ASSERT_EQ(WaitWhileRunning(badTask, 60000), FILECLI_STATE_CONNECT_FAILURE);
    EXPECT_EQ(WaitWhileRunning(goodTask), FILECLI_STATE_DONE);
    EXPECT_EQ(Read(0x2002), "plain bytes");
    EXPECT_EQ(Read(0x2001), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    unsigned fetches = 0;
    for (const FileSrvStandInRequest& r : srv.Requests())
        fetches += r.fileId == 0x10001;
    EXPECT_EQ(fetches, FILECLI_FILE_TRIES);
    FileCliCancel(badTask);
}

}  // namespace
