#include "Engine/Model/MdlBloat.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestRiff.h"
#include "Tests/Support/TestSupport.h"

#include <stdio.h>

#include <map>
#include <string>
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
