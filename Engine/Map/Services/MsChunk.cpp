#include "Engine/Map/Services/MsChunk.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Map/MapFile.h"

#include <string.h>

constexpr size_t LONG_HEADER_BYTES = 5;

// The header's length is compared with the bytes left, never added to the cursor first: a
// hostile length must not carry a pointer past the chunk.
static bool ReadHeader(unsigned stage, const uint8_t** cursor, const uint8_t* end, unsigned* tag, uint32_t* length) {
    size_t left = (size_t)(end - *cursor);
    if (stage == MAP_STAGE_STRIP) {
        if (!left)
            return false;
        *tag = *(*cursor)++;
        return true;
    }
    if (left < LONG_HEADER_BYTES)
        return false;
    *tag = (*cursor)[0];
    *length = MsGetU32(*cursor + 1);
    *cursor += LONG_HEADER_BYTES;
    return true;
}

bool MsChunkReadTag(unsigned stage, const uint8_t** cursor, const uint8_t* end, unsigned tag, uint32_t* length) {
    ASSERT(tag < 256);
    unsigned found = 0;
    if (!MsChunkReadAnyTag(stage, cursor, end, &found, length))
        return false;
    return found == tag;
}

bool MsChunkReadAnyTag(unsigned stage, const uint8_t** cursor, const uint8_t* end, unsigned* tag, uint32_t* length) {
    ASSERT(tag);
    if (stage == MAP_STAGE_STRIP) {
        const void* bytes = length;
        ASSERT(bytes == NULL);
    }
    uint32_t bodyLength = 0;
    if (!ReadHeader(stage, cursor, end, tag, &bodyLength))
        return false;
    if (stage == MAP_STAGE_STRIP)
        return true;
    if (length)
        *length = bodyLength;
    return bodyLength <= (size_t)(end - *cursor);
}

bool MsChunkSkipRecord(unsigned stage, const uint8_t** cursor, const uint8_t* end) {
    ASSERT(stage != MAP_STAGE_STRIP);
    const uint8_t* at = *cursor;
    unsigned tag = 0;
    uint32_t length = 0;
    if (!ReadHeader(stage, &at, end, &tag, &length) || length > (size_t)(end - at))
        return false;
    *cursor = at + length;
    return true;
}

void MsChunkWriteTag(unsigned stage, unsigned tag, uint32_t length, unsigned* lengthPos, TArray<uint8_t>* buffer) {
    ASSERT(tag < 256);
    ASSERT(buffer);
    MsPutU8(buffer, (uint8_t)tag);
    if (stage == MAP_STAGE_STRIP)
        return;
    if (lengthPos)
        *lengthPos = buffer->Count();
    MsPutU32(buffer, length);
}

void MsChunkPatchLength(unsigned stage, unsigned lengthPos, TArray<uint8_t>* buffer) {
    ASSERT(stage != MAP_STAGE_STRIP);
    ASSERT(lengthPos + 4 <= buffer->Count());
    uint32_t length = buffer->Count() - lengthPos - 4;
    uint8_t* p = buffer->Ptr() + lengthPos;
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(length >> (8 * i));
}

MsReader MsReaderMake(uint32_t bytes, const void* data) {
    const uint8_t* p = (const uint8_t*)data;
    return {p, p ? p + bytes : p};
}

bool MsReader::Skip(size_t bytes) {
    if (!Has(bytes))
        return false;
    cursor += bytes;
    return true;
}

bool MsReader::U8(uint8_t* out) {
    if (!Has(1))
        return false;
    *out = *cursor++;
    return true;
}

bool MsReader::U16(uint16_t* out) {
    if (!Has(2))
        return false;
    *out = MsGetU16(cursor);
    cursor += 2;
    return true;
}

bool MsReader::U32(uint32_t* out) {
    if (!Has(4))
        return false;
    *out = MsGetU32(cursor);
    cursor += 4;
    return true;
}

bool MsReader::I32(int32_t* out) {
    uint32_t value;
    if (!U32(&value))
        return false;
    *out = (int32_t)value;
    return true;
}

bool MsReader::F32(float* out) {
    if (!Has(4))
        return false;
    *out = MsGetF32(cursor);
    cursor += 4;
    return true;
}

void MsPutU8(TArray<uint8_t>* buffer, uint8_t value) {
    buffer->Add(value);
}

void MsPutU16(TArray<uint8_t>* buffer, uint16_t value) {
    const uint8_t bytes[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
    buffer->Add(bytes, 2);
}

void MsPutU32(TArray<uint8_t>* buffer, uint32_t value) {
    const uint8_t bytes[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    buffer->Add(bytes, 4);
}

void MsPutF32(TArray<uint8_t>* buffer, float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    MsPutU32(buffer, bits);
}
