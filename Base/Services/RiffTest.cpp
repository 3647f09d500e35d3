#include "Base/Services/Riff.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Tests/Support/TestSupport.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

void PutU32(Bytes* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back((uint8_t)(value >> (8 * i)));
}

Bytes Header(uint8_t type) {
    return Bytes{'f', 'f', 'g', 'm', type};
}

void PutChunk(Bytes* bytes, uint32_t id, const std::string& data) {
    PutU32(bytes, id);
    PutU32(bytes, (uint32_t)data.size());
    bytes->insert(bytes->end(), data.begin(), data.end());
}

Bytes Save(HRiff riff) {
    TArray<uint8_t> out;
    RiffSave(riff, &out);
    return Bytes(out.Ptr(), out.Ptr() + out.Count());
}

std::string Read(HRiff riff, uint32_t id) {
    uint32_t length = 99;
    const void* data = RiffReadChunk(riff, id, &length);
    if (!data) {
        EXPECT_EQ(length, 0u);
        return "<none>";
    }
    std::string text((const char*)data, length);
    RiffReleaseChunk(riff, id);
    return text;
}

void Write(HRiff riff, uint32_t id, const std::string& data) {
    TArray<uint8_t>* buffer = RiffWriteChunkBegin(riff, id);
    EXPECT_EQ(buffer->Count(), 0u);
    buffer->Add((const uint8_t*)data.data(), (unsigned)data.size());
    RiffWriteChunkEnd(riff, id);
}

TEST(Riff, DataGetTypeChecksTheHeader) {
    const struct {
        Bytes bytes;
        unsigned type;
    } cases[] = {
        {Header(1), 1}, {Header(8), 8}, {Header(0), RIFF_TYPE_INVALID}, {Header(9), RIFF_TYPE_INVALID},
        {Bytes{'f', 'f', 'g', 'm'}, RIFF_TYPE_INVALID}, {Bytes{'F', 'f', 'g', 'm', 1}, RIFF_TYPE_INVALID},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RiffDataGetType((uint32_t)c.bytes.size(), c.bytes.data()), c.type);
}

TEST(Riff, CreatedContainerSavesHeaderAndChunks) {
    HRiff riff = RiffCreate(2);
    Write(riff, 4011, "0123456789");
    Bytes expected = Header(2);
    PutChunk(&expected, 4011, "0123456789");
    EXPECT_EQ(expected.size(), 23u);
    EXPECT_EQ(Save(riff), expected);
    HandleClose(riff);
}

TEST(Riff, OpenTakesTheLastOfRepeatedIdsAndDropsEmptyAndCutChunks) {
    Bytes bytes = Header(3);
    PutChunk(&bytes, 7, "first");
    PutChunk(&bytes, 9, "");
    PutChunk(&bytes, 5, "five");
    PutChunk(&bytes, 7, "second!");
    Bytes whole = bytes;
    PutChunk(&bytes, 8, "cut short");
    bytes.pop_back();  // the last chunk ends two bytes short
    bytes.pop_back();

    for (unsigned flags : {0u, (unsigned)RIFF_CREATE_BORROW}) {
        LogQueue* reader = LogQueueCreate(0);
        HRiff riff = RiffOpen(flags, (uint32_t)bytes.size(), bytes.data());
        ASSERT_TRUE(riff);
        int severity = -1;
        const char16_t* line = LogQueueRead(reader, &severity);
        ASSERT_TRUE(line);
        EXPECT_EQ(std::u16string(line), u"Riff: Discarding zero byte chunk 9");
        EXPECT_EQ(severity, LOG_TYPE_PERF);
        LogQueueDestroy(reader);

        EXPECT_EQ(RiffGetType(riff), 3u);
        EXPECT_EQ(Read(riff, 7), "second!");
        EXPECT_EQ(Read(riff, 5), "five");
        EXPECT_EQ(Read(riff, 8), "<none>");
        EXPECT_EQ(Read(riff, 9), "<none>");
        Bytes expected = Header(3);
        PutChunk(&expected, 7, "second!");
        PutChunk(&expected, 5, "five");
        EXPECT_EQ(Save(riff), expected);
        HandleClose(riff);
    }
    // Only a chunk header's worth of bytes left over, or fewer: the walk ends there too.
    for (unsigned extra : {0u, 3u, 8u}) {
        Bytes tail = whole;
        tail.insert(tail.end(), extra, 0xFF);
        HRiff riff = RiffOpen(0, (uint32_t)tail.size(), tail.data());
        EXPECT_EQ(Read(riff, 7), "second!");
        HandleClose(riff);
    }
}

TEST(Riff, WritingReplacesAddsAndDropsEmptyChunks) {
    Bytes bytes = Header(5);
    PutChunk(&bytes, 1, "one");
    PutChunk(&bytes, 2, "two");
    HRiff riff = RiffOpen(RIFF_CREATE_WRITE, (uint32_t)bytes.size(), bytes.data());
    Write(riff, 2, "TWO, longer");
    Write(riff, 3, "three");
    Write(riff, 1, "");
    EXPECT_EQ(Read(riff, 1), "<none>");
    EXPECT_EQ(Read(riff, 2), "TWO, longer");
    Bytes expected = Header(5);
    PutChunk(&expected, 2, "TWO, longer");
    PutChunk(&expected, 3, "three");
    EXPECT_EQ(Save(riff), expected);

    HRiff back = RiffOpen(0, (uint32_t)expected.size(), expected.data());
    EXPECT_EQ(Save(back), expected);
    HandleClose(back);
    HandleClose(riff);
}

TEST(Riff, ContainersRoundTripThroughFiles) {
    std::string path = TestRunPath("RiffTest-file.ffgm");
    std::u16string widePath(path.begin(), path.end());
    HRiff riff = RiffCreate(8);
    Write(riff, 0xFFFFFFFF, std::string(1000, 'x'));
    Write(riff, 0, "zero id");
    TArray<uint8_t> out;
    RiffSave(riff, &out);
    HandleClose(riff);

    HFile file = FileOpenPath(widePath.c_str(), FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    EXPECT_TRUE(FileWrite(file, out.Ptr(), out.Count()));
    HandleClose(file);

    file = FileOpenPath(widePath.c_str(), FILE_OPEN_READ, nullptr);
    ASSERT_TRUE(file);
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    EXPECT_EQ(RiffDataGetType(bytes, data), 8u);
    HRiff back = RiffOpen(0, bytes, data);
    FileReleaseData(file, data);
    HandleClose(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(Read(back, 0xFFFFFFFF), std::string(1000, 'x'));
    EXPECT_EQ(Read(back, 0), "zero id");
    HandleClose(back);
    std::remove(path.c_str());
}

TEST(Riff, BadHeadersFailTheOpen) {
    const Bytes cases[] = {Bytes{}, Bytes{'f', 'f', 'g'}, Header(0), Header(9), Header(255), Bytes{'R', 'I', 'F', 'F', 1}};
    for (const Bytes& bytes : cases) {
        LogQueue* reader = LogQueueCreate(0);
        EXPECT_EQ(RiffOpen(0, (uint32_t)bytes.size(), bytes.data()), nullptr);
        int severity = -1;
        const char16_t* line = LogQueueRead(reader, &severity);
        ASSERT_TRUE(line);
        EXPECT_EQ(std::u16string(line), u"Riff: Invalid container header");
        EXPECT_EQ(severity, LOG_TYPE_ERROR);
        LogQueueDestroy(reader);
    }
}

TEST(RiffDeathTest, LockMisuseStops) {
    Bytes bytes = Header(1);
    PutChunk(&bytes, 1, "one");
    EXPECT_ASSERT(
        {
            HRiff riff = RiffCreate(1);
            RiffWriteChunkBegin(riff, 4);
            uint32_t length;
            RiffReadChunk(riff, 4, &length);
        },
        "!(chunk->m_flags & CHUNK_FLAG_WRITE_LOCK)");
    EXPECT_ASSERT(RiffReleaseChunk(RiffOpen(0, (uint32_t)bytes.size(), bytes.data()), 1), "chunk->readLock");
    EXPECT_ASSERT(RiffWriteChunkEnd(RiffCreate(1), 1), "chunk");
    EXPECT_ASSERT(RiffWriteChunkBegin(RiffOpen(0, (uint32_t)bytes.size(), bytes.data()), 1),
                  "ptr->m_flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND)");
    EXPECT_ASSERT(RiffWriteChunkBegin(RiffOpen(RIFF_CREATE_APPEND, (uint32_t)bytes.size(), bytes.data()), 1),
                  "!(ptr->m_flags & RIFF_CREATE_APPEND)");
    EXPECT_ASSERT(
        {
            HRiff riff = RiffOpen(RIFF_CREATE_WRITE, (uint32_t)bytes.size(), bytes.data());
            uint32_t length;
            RiffReadChunk(riff, 1, &length);
            RiffWriteChunkBegin(riff, 1);
        },
        "!chunk->readLock");
    EXPECT_ASSERT(RiffCreate(9), "type != RIFF_TYPE_INVALID && type < RIFF_TYPES");
}

}  // namespace
