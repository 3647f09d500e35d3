#include "Engine/Model/MdlBloat.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Model/MdlDecomp.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestRiff.h"
#include "Tests/Support/TestSupport.h"

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Words(const std::vector<uint32_t>& words) {
    std::string bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back((char)(w >> (8 * i)));
    return bytes;
}

using Chunks = TestRiffChunks;

std::string Container(unsigned type, const Chunks& chunks) {
    return TestRiffMake(type, std::vector<std::pair<uint32_t, std::string>>(chunks.begin(), chunks.end()));
}

// A geometry head of 48 bytes with class flags 0x5A, a skeleton head of 44 with 0x21.
std::string Head(size_t bytes, size_t at, char flags) {
    std::string head(bytes, '\0');
    head[at] = flags;
    return head;
}

// A fresh data archive as the default, to take the expanded streams.
class MdlBloat : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_data.Create("MdlBloatTest")); }
    std::string Stream(uint32_t id, unsigned stream) { return m_data.Read(id, stream); }
    Chunks Read(const std::string& file, const std::vector<uint32_t>& ids) {
        return TestRiffRead(file.data(), file.size(), ids);
    }

    TestDataArchive m_data;
};

const std::string BOX = std::string(16, '\x11');
const std::string PLANE = std::string(16, '\x22');

std::string Skeleton() {
    TestPackedSkeleton s;
    s.classFlags = 0x21;
    s.bones.clear();
    return s.Chunk();
}

Chunks SoundModel() {
    return {
        {3000, Head(48, 36, 0x5A)},
        {3001, Skeleton()},
        {3002, Words({2, 1}) + BOX},
        {3003, Words({1}) + "cameras"},
        {3006, Words({1}) + "effects"},
        {3007, Words({1, 2, 7, 1}) + PLANE + Words({9, 0})},
        {3009, Words({1})},
    };
}

const std::vector<uint32_t> EXPANDED = {4005, 4006, 4009, 4013, 4014};
const std::vector<uint32_t> COLLISION = {4004, 4011, 4012};

TEST_F(MdlBloat, TheSimpleChunksExpandIntoStreamsTwoAndEleven) {
    std::string file = Container(2, SoundModel());
    ASSERT_EQ(ModelFileBloat(0x6001, (uint32_t)file.size(), file.data(), nullptr), 1);
    std::string expanded = Stream(0x6001, 2), collision = Stream(0x6001, 11);
    EXPECT_EQ(RiffDataGetType((uint32_t)expanded.size(), expanded.data()), 2u);
    EXPECT_EQ(Read(expanded, EXPANDED), (Chunks{{4005, "cameras"}, {4009, Words({1}) + "effects"}}));
    EXPECT_EQ(Read(collision, COLLISION), (Chunks{
                                              {4004, Words({2, 1}) + BOX},
                                              {4011, Words({1, 2, 7, 1}) + PLANE + Words({9, 0})},
                                              {4012, Words({1, 0x5A, 0x21})},
                                          }));
    // Once more: the same bytes.
    ASSERT_EQ(ModelFileBloat(0x6002, (uint32_t)file.size(), file.data(), nullptr), 1);
    EXPECT_EQ(Stream(0x6002, 2), expanded);
    EXPECT_EQ(Stream(0x6002, 11), collision);
}

// A chunk that does not convert is reported and left empty; the others are still written.
TEST_F(MdlBloat, AChunkThatDoesNotConvertFailsTheFileAndOnlyItself) {
    const struct {
        uint32_t chunk;
        std::string bytes;
        uint32_t emptied;
    } cases[] = {
        {3003, Words({2}) + "cameras", 4005},
        {3006, "abc", 4009},
        {3002, Words({2, 2}) + BOX, 4004},
        {3002, Words({3, 0}), 4004},
        {3007, Words({1, 2, 7, 1}) + PLANE, 4011},
        {3007, Words({1, 0}), 4011},
    };
    uint32_t id = 0x6100;
    for (const auto& c : cases) {
        Chunks chunks = SoundModel();
        chunks[c.chunk] = c.bytes;
        std::string file = Container(2, chunks);
        LogQueue* log = LogQueueCreate(0);
        EXPECT_EQ(ModelFileBloat(++id, (uint32_t)file.size(), file.data(), nullptr), 0) << c.chunk;
        char want[96];
        snprintf(want, sizeof(want), "Model Decomp failed on '%#08x' chunk %u ", id, c.chunk);
        bool reported = false;
        int severity;
        while (const char16_t* text = LogQueueRead(log, &severity)) {
            std::u16string line(text);
            std::string narrow(line.begin(), line.end());
            reported |= severity == LOG_TYPE_ERROR && narrow.rfind(want, 0) == 0;
        }
        LogQueueDestroy(log);
        EXPECT_TRUE(reported) << c.chunk;
        Chunks all = Read(Stream(id, 2), EXPANDED);
        Chunks collision = Read(Stream(id, 11), COLLISION);
        all.insert(collision.begin(), collision.end());
        EXPECT_FALSE(all.count(c.emptied)) << c.chunk;
        EXPECT_TRUE(all.count(4012)) << c.chunk;
        EXPECT_EQ(all.size(), 4u) << c.chunk;
    }
}

// A short box or plane chunk is no chunk; a file that is no model writes nothing.
TEST_F(MdlBloat, WhatIsNoModelOrTooShortToMatterIsLeftAlone) {
    Chunks chunks = {{3002, Words({2})}, {3007, Words({1})}};
    std::string file = Container(2, chunks);
    ASSERT_EQ(ModelFileBloat(0x6201, (uint32_t)file.size(), file.data(), nullptr), 1);
    EXPECT_EQ(Read(Stream(0x6201, 11), COLLISION), (Chunks{{4012, Words({1, 0, 0})}}));
    for (const std::string& other : {Container(3, chunks), std::string("plain bytes")}) {
        EXPECT_EQ(ModelFileBloat(0x6202, (uint32_t)other.size(), other.data(), nullptr), 1);
        EXPECT_FALSE(FileArchiveHasFile(nullptr, 0x6202, 2));
    }
}

// With a state kept by the caller a type-5 file takes two calls: the expanded streams,
// then its pictures.
TEST_F(MdlBloat, ATypeFiveFileWritesItsPicturesOnTheSecondCall) {
    Chunks chunks = SoundModel();
    chunks[4003] = "picture";
    chunks[4010] = "second picture";
    std::string file = Container(5, chunks);
    void* state = nullptr;
    EXPECT_EQ(ModelFileBloat(0x6301, (uint32_t)file.size(), file.data(), &state), 1);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(Read(Stream(0x6301, 2), {4005}), (Chunks{{4005, "cameras"}}));
    EXPECT_EQ(Stream(0x6301, 1), "");
    EXPECT_EQ(ModelFileBloat(0x6301, (uint32_t)file.size(), file.data(), &state), 1);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(Stream(0x6301, 1), "picture");
    EXPECT_EQ(Stream(0x6301, 12), "second picture");
    // In one call without a state.
    ASSERT_EQ(ModelFileBloat(0x6302, (uint32_t)file.size(), file.data(), nullptr), 1);
    EXPECT_EQ(Stream(0x6302, 1), "picture");
}

}  // namespace

// Sequence records compare byte for byte (found by the comparisons of std and gtest).
static bool operator==(const ModelFileSequence& a, const ModelFileSequence& b) {
    return !memcmp(&a, &b, sizeof(a));
}

namespace {

void WriteStream(uint32_t fileId, unsigned stream, const std::string& bytes) {
    HFile file = FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(FileWrite(file, bytes.data(), (uint32_t)bytes.size()));
    HandleClose(file);
}

std::string ArchiveName(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return std::string((const char*)path, 6);  // two units and the terminator
}

std::u16string ArchivePath(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return path;
}

// An animation file as the combination reads it: its expanded skeleton in stream 2 and,
// in stream 0, a packed file that may list further files.
TestModelSkeleton Anim(std::vector<ModelFileSequence> sequences, std::vector<std::pair<int32_t, uint8_t>> markers) {
    TestModelSkeleton s;
    s.modelSignature = 7;
    s.visSignature = 8;
    s.sequences = sequences;
    s.markers = markers;
    return s;
}

void PutAnim(uint32_t fileId, const TestModelSkeleton& s, const std::vector<std::u16string>& lists = {}) {
    WriteStream(fileId, 2, TestModelFile(2, {{MODEL_CHUNK_SKELETON, s.Chunk()}}));
    WriteStream(fileId, 0, TestModelFile(2, {{3005, TestModelAnimFileList(lists)}}));
}

TestPackedSkeleton Root() {
    TestPackedSkeleton s;
    s.modelSignature = 7;
    s.visSignature = 8;
    s.markers = {{100, 1}, {200, 2}};
    s.sequences = {{1, 0, 1000, 0, 1}, {3, 1000, 2000, 1, 2}};
    return s;
}

struct Combined {
    std::vector<ModelFileSequence> sequences;
    std::vector<std::pair<int32_t, uint8_t>> markers;
    std::string animFiles;  // chunk 4008
};

Combined ReadCombined(const std::string& expanded) {
    Chunks chunks = TestRiffRead(expanded.data(), expanded.size(), {4001, 4008});
    const std::string& s = chunks[4001];
    Combined c;
    ModelFileSkeletonHeader h;
    memcpy(&h, s.data(), sizeof(h));
    size_t at = sizeof(h) + 16 * h.boneCount + 6 * h.boneCount;  // bones without keys
    for (uint32_t m = 0; m < h.markerCount; ++m) {
        int32_t t;
        memcpy(&t, s.data() + at + 4 * m, 4);
        c.markers.push_back({t, (uint8_t)s[at + 4 * h.markerCount + m]});
    }
    at += 5 * h.markerCount;
    c.sequences.resize(h.sequenceCount);
    memcpy(c.sequences.data(), s.data() + at, sizeof(ModelFileSequence) * h.sequenceCount);
    c.animFiles = chunks.count(4008) ? chunks[4008] : "";
    return c;
}

std::vector<std::string> Errors(LogQueue* log) {
    std::vector<std::string> lines;
    int severity;
    while (const char16_t* text = LogQueueRead(log, &severity)) {
        std::u16string line(text);
        if (severity == LOG_TYPE_ERROR)
            lines.emplace_back(line.begin(), line.end());
    }
    return lines;
}

// Sequences of the earliest file win their id; the others join with their file's place
// and their markers renumbered; 4008 lists the files combined.
TEST_F(MdlBloat, AnimationFilesAddTheSequencesTheSkeletonLacks) {
    PutAnim(0x6501, Anim({{0, 1, 0, 500, 0, 0, 0, 0}, {0, 2, 0, 700, 0, 2, 9, 0.5f}, {0, 3, 5, 6, 0, 0, 0, 0}},
                         {{10, 7}, {20, 8}}));
    PutAnim(0x6502, Anim({{0, 2, 0, 1, 0, 0, 0, 0}, {0, 4, 0, 900, 0, 1, 0, 0}, {1, 5, 0, 1, 0, 0, 0, 0}},
                         {{30, 9}}));
    TestPackedSkeleton root = Root();
    std::string file = Container(2, {{3001, root.Chunk()},
                                     {3005, TestModelAnimFileList({ArchivePath(0x6501), ArchivePath(0x6502)})}});
    LogQueue* log = LogQueueCreate(0);
    ASSERT_EQ(ModelFileBloat(0x6500, (uint32_t)file.size(), file.data(), nullptr), 1);
    EXPECT_EQ(Errors(log), std::vector<std::string>{});
    LogQueueDestroy(log);
    Combined c = ReadCombined(Stream(0x6500, 2));
    EXPECT_EQ(c.sequences, (std::vector<ModelFileSequence>{
                               {0, 1, 0, 1000, 0, 1, 0, 0},   // the skeleton's own
                               {1, 2, 0, 700, 1, 3, 9, 0.5f},  // the first file's, its two markers
                               {0, 3, 1000, 2000, 3, 4, 0, 0},
                               {2, 4, 0, 900, 4, 5, 0, 0},  // sequence 5 is another file's: left
                           }));
    EXPECT_EQ(c.markers, (std::vector<std::pair<int32_t, uint8_t>>{{100, 1}, {10, 7}, {20, 8}, {200, 2}, {30, 9}}));
    EXPECT_EQ(c.animFiles, Words({2}) + ArchiveName(0x6501) + ArchiveName(0x6502));
}

// A file that fails a check stays out with its line; the skeleton keeps its own sequences.
TEST_F(MdlBloat, AnAnimationFileThatDoesNotMatchIsLeftOut) {
    TestModelSkeleton good = Anim({{0, 2, 0, 1, 0, 0, 0, 0}}, {});
    TestModelSkeleton model = good, bones = good, vis = good;
    model.modelSignature = 1;
    bones.bones.push_back(TestModelBone{});
    vis.visSignature = 1;
    const std::string failed = "failed to combine skeleton 0x006601";
    const struct {
        const char* what;
        std::string stream2;
        std::vector<std::string> log;
    } cases[] = {
        {"model signature", TestModelFile(2, {{4001, model.Chunk()}}), {"MdlBloat: Model signatures differ", failed}},
        {"bone count", TestModelFile(2, {{4001, bones.Chunk()}}), {"MdlBloat: Animation counts differ", failed}},
        {"vis signature", TestModelFile(2, {{4001, vis.Chunk()}}), {"MdlBloat: Vis signatures differ", failed}},
        {"no stream 2", "", {"MdlBloat: unable to find anim file 0x6601", failed}},
        {"no container", "not a container", {"failed to create riff", failed}},
        {"a skeleton that does not end", TestModelFile(2, {{4001, good.Chunk() + "x"}}),
         {"MdlBloat: Parse error", failed}},
    };
    TestPackedSkeleton root = Root();
    std::string file = Container(
        2, {{3001, root.Chunk()}, {3005, TestModelAnimFileList({ArchivePath(0x6601)})}});
    uint32_t id = 0x6610;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileArchiveDelete(nullptr, 0x6601);
        if (!c.stream2.empty())
            WriteStream(0x6601, 2, c.stream2);
        LogQueue* log = LogQueueCreate(0);
        EXPECT_EQ(ModelFileBloat(++id, (uint32_t)file.size(), file.data(), nullptr), 1);
        EXPECT_EQ(Errors(log), c.log);
        LogQueueDestroy(log);
        Combined combined = ReadCombined(Stream(id, 2));
        EXPECT_EQ(combined.animFiles, "");
        ASSERT_EQ(combined.sequences.size(), 2u);
        EXPECT_EQ(combined.sequences[1], (ModelFileSequence{0, 3, 1000, 2000, 1, 2, 0, 0}));
    }
}

// Lists that name each other end: a file met again is skipped with its line.
TEST_F(MdlBloat, AnimationFilesThatListEachOtherEnd) {
    PutAnim(0x6701, Anim({{0, 2, 0, 1, 0, 0, 0, 0}}, {}), {ArchivePath(0x6702)});
    PutAnim(0x6702, Anim({{0, 4, 0, 1, 0, 0, 0, 0}}, {}), {ArchivePath(0x6701), ArchivePath(0x6702)});
    TestPackedSkeleton root = Root();
    std::string file = Container(2, {{3001, root.Chunk()}, {3005, TestModelAnimFileList({ArchivePath(0x6701)})}});
    LogQueue* log = LogQueueCreate(0);
    ASSERT_EQ(ModelFileBloat(0x6700, (uint32_t)file.size(), file.data(), nullptr), 1);
    EXPECT_EQ(Errors(log), (std::vector<std::string>{"MdlBloat: anim file 0x006701 listed again, skipped",
                                                     "MdlBloat: anim file 0x006702 listed again, skipped"}));
    LogQueueDestroy(log);
    Combined c = ReadCombined(Stream(0x6700, 2));
    EXPECT_EQ(c.animFiles, Words({2}) + ArchiveName(0x6701) + ArchiveName(0x6702));
    ASSERT_EQ(c.sequences.size(), 4u);
    EXPECT_EQ(c.sequences[1].fileIndex, 1);
    EXPECT_EQ(c.sequences[3].fileIndex, 2);
}

// Combined sequences whose markers pass 255 fail the skeleton rather than wrap.
TEST_F(MdlBloat, CombinedMarkersBeyondTheirFieldsFailTheSkeleton) {
    std::vector<std::pair<int32_t, uint8_t>> markers(200, {1, 1});
    PutAnim(0x6801, Anim({{0, 2, 0, 1, 0, 200, 0, 0}}, markers));
    TestPackedSkeleton root = Root();
    root.markers.assign(100, {1, 1});
    root.sequences = {{1, 0, 1000, 0, 100}};
    std::string file = Container(2, {{3001, root.Chunk()}, {3005, TestModelAnimFileList({ArchivePath(0x6801)})}});
    EXPECT_EQ(ModelFileBloat(0x6800, (uint32_t)file.size(), file.data(), nullptr), 0);
    EXPECT_EQ(Read(Stream(0x6800, 2), {4001, 4008}), Chunks{});
}

// A stream that cannot be written fails the expansion, logged, so that no caller takes the
// file as expanded.
TEST_F(MdlBloat, AnExpandedStreamThatCannotBeOpenedFails) {
    std::string file = Container(2, SoundModel());
    m_data.Close();  // no archive to write into
    LogQueue* log = LogQueueCreate(0);
    EXPECT_EQ(ModelFileBloat(0x6901, (uint32_t)file.size(), file.data(), nullptr), 0);
    EXPECT_EQ(Errors(log), std::vector<std::string>{"Model 0x006901: unable to open stream 2"});
    LogQueueDestroy(log);
}

// Two expansions at once: of one id they take turns, of two ids they run side by side; each
// gives the bytes of an expansion alone.
TEST_F(MdlBloat, ExpansionsOnTwoThreadsGiveTheBytesOfOne) {
    TestPackedGeometry g;
    TestPackedGeoset grid;
    grid.positions.clear();
    grid.indices.clear();
    for (uint16_t y = 0; y < 8; ++y)
        for (uint16_t x = 0; x < 8; ++x)
            grid.positions.insert(grid.positions.end(), {(float)x, (float)y, (float)((x * y) % 3)});
    for (uint16_t y = 0; y < 7; ++y)
        for (uint16_t x = 0; x < 7; ++x) {
            uint16_t a = y * 8 + x;
            grid.indices.insert(grid.indices.end(), {a, (uint16_t)(a + 1), (uint16_t)(a + 9), a, (uint16_t)(a + 9),
                                                     (uint16_t)(a + 8)});
        }
    grid.groupVertexCounts = {64};
    g.geosets = {grid, grid};
    g.lod1Reduction = 0.5f;
    g.lod2Reduction = 2.0f;
    Chunks chunks = SoundModel();
    chunks[3000] = g.Chunk();
    std::string file = Container(2, chunks);
    ASSERT_EQ(ModelFileBloat(0x6A00, (uint32_t)file.size(), file.data(), nullptr), 1);
    const std::string alone = Stream(0x6A00, 2);
    for (uint32_t second : {0x6A01u, 0x6A02u}) {
        int results[2] = {-1, -1};
        std::thread a([&] { results[0] = ModelFileBloat(0x6A01, (uint32_t)file.size(), file.data(), nullptr); });
        std::thread b([&] { results[1] = ModelFileBloat(second, (uint32_t)file.size(), file.data(), nullptr); });
        a.join();
        b.join();
        EXPECT_EQ(results[0], 1);
        EXPECT_EQ(results[1], 1);
        EXPECT_EQ(Stream(0x6A01, 2), alone);
        EXPECT_EQ(Stream(second, 2), alone);
    }
}

TEST_F(MdlBloat, TheImpostorUnpackWritesThePictureStreams) {
    EXPECT_EQ(IMdlDecompUnpackUiImpostor(0x6B01), 0);  // no stream 0
    WriteStream(0x6B02, 0, "");
    LogQueue* log = LogQueueCreate(0);
    EXPECT_EQ(IMdlDecompUnpackUiImpostor(0x6B02), 0);
    EXPECT_EQ(Errors(log), std::vector<std::string>{"IMdlDecompUnpackUiImpostor: unable to lock file 6b02"});
    LogQueueDestroy(log);
    WriteStream(0x6B03, 0, Container(5, {{4010, "second"}}));
    EXPECT_EQ(IMdlDecompUnpackUiImpostor(0x6B03), 0);
    EXPECT_EQ(Stream(0x6B03, 12), "");
    WriteStream(0x6B04, 0, Container(5, {{4003, "first"}, {4010, "second"}}));
    EXPECT_EQ(IMdlDecompUnpackUiImpostor(0x6B04), 1);
    EXPECT_EQ(Stream(0x6B04, 1), "first");
    EXPECT_EQ(Stream(0x6B04, 12), "second");
}

}  // namespace

namespace {

// Under a model file on disk, a relative name is a file in its folder; 4008 keeps the name
// relative to that folder.
TEST_F(MdlBloat, AnAnimationFileOnDiskIsFoundBesideTheModel) {
    std::filesystem::path folder = TestMakeTempFolder("MdlBloatAnimDisk");
    std::filesystem::create_directories(folder / "anims");
    TestWriteFile(folder / "anims" / "walk.mdl",
                  TestModelFile(2, {{MODEL_CHUNK_SKELETON, Anim({{0, 2, 0, 1, 0, 0, 0, 0}}, {}).Chunk()}}));
    std::string model = (folder / "model.mdl").string();
    std::u16string name(model.begin(), model.end());
    TestPackedSkeleton root = Root();
    std::string file = Container(2, {{3001, root.Chunk()}, {3005, TestModelAnimFileList({u"anims\\walk.mdl"})}});
    HRiff packed = RiffOpen(0, (uint32_t)file.size(), file.data());
    HRiff expanded = RiffCreate(2), collision = RiffCreate(2);
    EXPECT_EQ(ModelFileExpand(name.c_str(), packed, expanded, collision), 1);
    TArray<uint8_t> saved(256);
    RiffSave(expanded, &saved);
    for (HRiff riff : {packed, expanded, collision})
        HandleClose(riff);
    Combined c = ReadCombined(std::string((const char*)saved.Ptr(), saved.Count()));
    std::u16string listed = u"anims\\walk.mdl";
    EXPECT_EQ(c.animFiles, Words({1}) + std::string((const char*)listed.c_str(), 2 * (listed.size() + 1)));
    ASSERT_EQ(c.sequences.size(), 3u);
    EXPECT_EQ(c.sequences[1].fileIndex, 1);
    std::filesystem::remove_all(folder);
}

}  // namespace
