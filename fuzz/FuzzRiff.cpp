// Chunk containers from files and servers: any bytes open or fail cleanly, every chunk the
// walk keeps reads back, the saved form reopens to the same bytes, and rewriting a chunk of
// a writable copy keeps the others.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Base/Services/Riff.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static uint32_t ReadU32(const uint8_t* bytes) {
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

// Every chunk of the well-formed saved bytes reads back from riff as stored there.
static void CheckChunks(HRiff riff, const TArray<uint8_t>& saved) {
    for (unsigned offset = RIFF_HEADER_BYTES; offset < saved.Count();) {
        Check(saved.Count() - offset >= RIFF_CHUNK_HEADER_BYTES);
        uint32_t id = ReadU32(saved.Ptr() + offset);
        uint32_t length = ReadU32(saved.Ptr() + offset + 4);
        offset += RIFF_CHUNK_HEADER_BYTES;
        Check(length && length <= saved.Count() - offset);
        uint32_t readLength = 0;
        const void* data = RiffReadChunk(riff, id, &readLength);
        Check(data && readLength == length && !MemCmp(data, saved.Ptr() + offset, length));
        RiffReleaseChunk(riff, id);
        offset += length;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFF)
        return 0;
    uint32_t length = (uint32_t)size;
    unsigned type = RiffDataGetType(length, data);
    HRiff riff = RiffOpen(RIFF_CREATE_BORROW, length, data);
    Check((type != RIFF_TYPE_INVALID) == (riff != nullptr));
    if (!riff)
        return 0;
    Check(RiffGetType(riff) == type);
    TArray<uint8_t> saved;
    RiffSave(riff, &saved);
    Check(saved.Count() <= length);
    CheckChunks(riff, saved);
    HandleClose(riff);

    HRiff copy = RiffOpen(RIFF_CREATE_WRITE, saved.Count(), saved.Ptr());
    Check(copy);
    TArray<uint8_t> again;
    RiffSave(copy, &again);
    Check(again.Count() == saved.Count() && !MemCmp(again.Ptr(), saved.Ptr(), saved.Count()));

    // Rewrite the first chunk (or add one) with the input's last bytes, then empty another.
    uint32_t id = saved.Count() > RIFF_HEADER_BYTES ? ReadU32(saved.Ptr() + RIFF_HEADER_BYTES) : 1;
    TArray<uint8_t>* buffer = RiffWriteChunkBegin(copy, id);
    unsigned tail = length < 300 ? length : 300;
    buffer->Add(data + length - tail, tail);
    RiffWriteChunkEnd(copy, id);
    RiffWriteChunkBegin(copy, id ^ 1);
    RiffWriteChunkEnd(copy, id ^ 1);
    TArray<uint8_t> rewritten;
    RiffSave(copy, &rewritten);
    HRiff back = RiffOpen(0, rewritten.Count(), rewritten.Ptr());
    Check(back);
    CheckChunks(back, rewritten);
    uint32_t readLength = 0;
    const void* chunk = RiffReadChunk(back, id, &readLength);
    Check(chunk && readLength == tail && !MemCmp(chunk, data + length - tail, tail));
    RiffReleaseChunk(back, id);
    Check(!RiffReadChunk(back, id ^ 1, &readLength) && !readLength);
    HandleClose(back);
    HandleClose(copy);
    return 0;
}
