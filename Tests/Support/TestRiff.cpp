#include "Tests/Support/TestRiff.h"

#include "Base/Rtl/Handle.h"
#include "Base/Services/Riff.h"

#include <gtest/gtest.h>

std::string TestRiffMake(unsigned type, const std::vector<std::pair<uint32_t, std::string>>& chunks) {
    HRiff riff = RiffCreate(type);
    for (const auto& [id, bytes] : chunks) {
        TArray<uint8_t>* out = RiffWriteChunkBegin(riff, id);
        out->Add((const uint8_t*)bytes.data(), (unsigned)bytes.size());
        RiffWriteChunkEnd(riff, id);
    }
    TArray<uint8_t> file;
    RiffSave(riff, &file);
    HandleClose(riff);
    return std::string((const char*)file.Ptr(), file.Count());
}

TestRiffChunks TestRiffRead(const void* file, size_t bytes, const std::vector<uint32_t>& ids) {
    TestRiffChunks chunks;
    HRiff riff = RiffOpen(0, (uint32_t)bytes, file);
    EXPECT_TRUE(riff);
    if (!riff)
        return chunks;
    for (uint32_t id : ids) {
        uint32_t length = 0;
        if (const void* data = RiffReadChunk(riff, id, &length)) {
            chunks[id] = std::string((const char*)data, length);
            RiffReleaseChunk(riff, id);
        }
    }
    HandleClose(riff);
    return chunks;
}
