#include "Engine/Model/ModelBuild.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Chunks = std::vector<std::pair<uint32_t, std::string>>;

std::string Words(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t w : words)
        bytes.append((const char*)&w, 4);
    return bytes;
}
std::string Floats(std::initializer_list<float> values) {
    std::string bytes;
    for (float v : values)
        bytes.append((const char*)&v, 4);
    return bytes;
}

class ModelCollision : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        m_folder = TestMakeTempFolder("ModelCollisionTest");
    }
    void TearDown() override {
        std::filesystem::remove_all(m_folder);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // An opened collision stream of these chunks, of the given container type.
    HFile Open(const Chunks& chunks, unsigned type = 2) {
        const std::string name = "c" + std::to_string(m_files++) + ".col";
        TestWriteFile(m_folder / name, TestModelFile(type, chunks));
        const std::string path = (m_folder / name).string();
        const std::u16string path16(path.begin(), path.end());
        HFile file = ModelLoadCollision(path16.c_str(), nullptr);
        EXPECT_NE(file, nullptr);
        return file;
    }

    PropContext* m_context = nullptr;
    std::filesystem::path m_folder;
    unsigned m_files = 0;
    TestLogLines m_log;
};

}  // namespace

// Each chunk is read only when it is there whole and of its version; records are appended
// to what the arrays hold.
TEST_F(ModelCollision, TheCollisionChunksAreReadOnlyWhenWholeAndOfTheirVersion) {
    const std::string records = Words({1, 2, 3, 4, 5, 6, 7, 8});
    const std::string cylinder = Words({2}) + Floats({36, 72, 0});
    struct Case {
        const char* name;
        unsigned type;
        Chunks chunks;
        uint32_t geometryFlags, skeletonFlags;
        unsigned records, cylinders;
    };
    const Case cases[] = {
        {"all chunks",
         2,
         {{MODEL_CHUNK_COLLISION_HEADER, Words({1, 0x20, 0x40})},
          {MODEL_CHUNK_COLLISION, Words({2, 2}) + records},
          {MODEL_CHUNK_BOUNDING_CYLINDERS, Words({1, 1}) + cylinder}},
         0x20, 0x40, 2, 1},
        {"none", 2, {}, 0, 0, 0, 0},
        {"another container type", 4, {{MODEL_CHUNK_COLLISION_HEADER, Words({1, 0x20, 0x40})}}, 0, 0, 0, 0},
        {"short header", 2, {{MODEL_CHUNK_COLLISION_HEADER, Words({1, 0x20})}}, 0, 0, 0, 0},
        {"header of another version", 2, {{MODEL_CHUNK_COLLISION_HEADER, Words({2, 0x20, 0x40})}}, 0, 0, 0, 0},
        {"records of another version", 2, {{MODEL_CHUNK_COLLISION, Words({1, 2}) + records}}, 0, 0, 0, 0},
        {"records overrunning the chunk", 2, {{MODEL_CHUNK_COLLISION, Words({2, 3}) + records}}, 0, 0, 0, 0},
        {"a huge record count", 2, {{MODEL_CHUNK_COLLISION, Words({2, 0x10000000}) + records}}, 0, 0, 0, 0},
        {"records without their head", 2, {{MODEL_CHUNK_COLLISION, Words({2})}}, 0, 0, 0, 0},
        {"no cylinders", 2, {{MODEL_CHUNK_BOUNDING_CYLINDERS, Words({1, 0})}}, 0, 0, 0, 0},
        {"cylinders overrunning", 2, {{MODEL_CHUNK_BOUNDING_CYLINDERS, Words({1, 2}) + cylinder}}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HFile file = Open(c.chunks, c.type);
        ASSERT_NE(file, nullptr);
        uint32_t skeletonFlags = 99, geometryFlags = 99;
        TArray<ModelCollisionRecord> collision;
        collision.Add(ModelCollisionRecord{{9, 9, 9, 9}});
        TArray<ModelFileCylinder> cylinders;
        ModelFileReadCollision(file, &skeletonFlags, &geometryFlags, &collision, &cylinders);
        // Always set, also when the stream is no collision container.
        EXPECT_EQ(geometryFlags, c.geometryFlags);
        EXPECT_EQ(skeletonFlags, c.skeletonFlags);
        ASSERT_EQ(collision.Count(), 1 + c.records);
        EXPECT_EQ(collision[0].words[0], 9u);
        if (c.records)
            EXPECT_EQ(collision[2].words[3], 8u);
        ASSERT_EQ(cylinders.Count(), c.cylinders);
        if (c.cylinders)
            EXPECT_EQ(cylinders[0].radius, 36.0f);
        // No output given reads nothing and fails nothing.
        ModelFileReadCollision(file, nullptr, nullptr, nullptr, nullptr);
        HandleClose(file);
    }
    ModelFileReadCollision(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

// Groups give their flags byte, count and planes in order; a group of an unknown kind is
// skipped, and a group whose planes run past the chunk ends the reading, adding nothing.
TEST_F(ModelCollision, SightPlaneGroupsAreAppendedInOrder) {
    const std::string plane = Floats({0, 0, 1, 5});
    struct Case {
        const char* name;
        std::string chunk;
        std::vector<uint8_t> flags;
        std::vector<uint32_t> counts;
    };
    const Case cases[] = {
        {"every kind", Words({1, 5, 0, 1}) + plane + Words({1, 0, 2, 2}) + plane + plane + Words({3, 0, 4, 1}) + plane,
         {12, 13, 14, 4, 8}, {1, 0, 2, 0, 1}},
        {"at most the group count", Words({1, 1, 0, 1}) + plane + Words({4, 1}) + plane, {12}, {1}},
        {"an unknown kind skipped", Words({1, 2, 7, 1}) + plane + Words({3, 1}) + plane, {4}, {1}},
        {"planes past the chunk end it", Words({1, 3, 0, 1}) + plane + Words({1, 2}) + plane + Words({2, 0}), {12}, {1}},
        {"a group head past the chunk", Words({1, 2, 0, 1}) + plane + Words({1}), {12}, {1}},
        {"another version", Words({2, 1, 0, 1}) + plane, {}, {}},
        {"too short", Words({1}), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HFile file = Open({{MODEL_CHUNK_SIGHT_PLANES, c.chunk}});
        ASSERT_NE(file, nullptr);
        TArray<uint8_t> flags;
        TArray<uint32_t> counts;
        TArray<ModelSightPlane> planes;
        ModelReadSightPlanes(file, &flags, &counts, &planes);
        HandleClose(file);
        EXPECT_EQ(std::vector<uint8_t>(flags.Ptr(), flags.Ptr() + flags.Count()), c.flags);
        EXPECT_EQ(std::vector<uint32_t>(counts.Ptr(), counts.Ptr() + counts.Count()), c.counts);
        uint32_t total = 0;
        for (uint32_t n : c.counts)
            total += n;
        ASSERT_EQ(planes.Count(), total);
        for (unsigned i = 0; i < planes.Count(); ++i)
            EXPECT_EQ(planes[i].plane[3], 5.0f);
    }
}

TEST_F(ModelCollision, AStreamThatCannotBeOpenedIsLogged) {
    const std::string path = (m_folder / "missing.col").string();
    const std::u16string path16(path.begin(), path.end());
    uint32_t error = 0;
    EXPECT_EQ(ModelLoadCollision(path16.c_str(), &error), nullptr);
    EXPECT_NE(error, 0u);
    const std::vector<std::string> errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Model: collision data for model file '"), std::string::npos);
}

// A model file expanded before its collision stream existed is expanded again, once, when
// the stream is asked for.
TEST_F(ModelCollision, AMissingCollisionStreamIsExpandedFromThePackedFile) {
    TestDataArchive data;
    PropContextSet(nullptr);
    ASSERT_TRUE(data.Create("ModelCollisionRebloat"));
    PropContextSet(m_context);
    std::string geometryHead(48, '\0'), skeletonHead(44, '\0');
    geometryHead[36] = 0x5A;
    skeletonHead[28] = 0x21;
    skeletonHead[24] = 1;  // one sequence, of zeros
    skeletonHead += std::string(22, '\0');
    const std::string packed = TestModelFile(
        2, {{3000, geometryHead}, {3001, skeletonHead}, {3002, Words({2, 1}) + std::string(16, '\x11')}});
    HFile out = FileOpenArchiveId(nullptr, 0x7101, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(FileWrite(out, packed.data(), (uint32_t)packed.size()));
    HandleClose(out);
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, 0x7101);
    HFile file = ModelLoadCollision(path, nullptr);
    ASSERT_NE(file, nullptr);
    uint32_t skeletonFlags = 0, geometryFlags = 0;
    TArray<ModelCollisionRecord> records;
    ModelFileReadCollision(file, &skeletonFlags, &geometryFlags, &records, nullptr);
    HandleClose(file);
    EXPECT_EQ(geometryFlags, 0x5Au);
    EXPECT_EQ(skeletonFlags, 0x21u);
    ASSERT_EQ(records.Count(), 1u);
    EXPECT_EQ(records[0].words[0], 0x11111111u);
    // Neither stream there: logged, null.
    MakeArchiveFilePath(path, 0x7102);
    EXPECT_EQ(ModelLoadCollision(path, nullptr), nullptr);
    EXPECT_EQ(m_log.ReadErrors(),
              std::vector<std::string>{"Model: collision data for model file '0x007102' could not be opened (0)"});
    PropContextSet(nullptr);
    data.Close();
    PropContextSet(m_context);
}
