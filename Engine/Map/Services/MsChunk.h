#pragma once
// Tagged records inside a map component's chunk: a tag byte and, in the Raw and Bloated
// stages, the 32-bit length of the body; the Stripped stage (as shipped) leaves the length
// out and the reader knows the body's size from the tag. Readers never pass end: a record
// that does not fit gives false.

#include "Base/Rtl/Array.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

constexpr unsigned MS_CHUNK_TAG_END = 255;

// Reads the header at *cursor, which must carry tag; length (null in the Stripped stage)
// receives the body's length. True when the tag matches and, outside Stripped, the body
// fits before end; with fewer header bytes left than needed the cursor stays.
bool MsChunkReadTag(unsigned stage, const uint8_t** cursor, const uint8_t* end, unsigned tag, uint32_t* length);
// The same, storing the tag (and outside Stripped the length) found.
bool MsChunkReadAnyTag(unsigned stage, const uint8_t** cursor, const uint8_t* end, unsigned* tag, uint32_t* length);
// Skips a whole record; not in the Stripped stage.
bool MsChunkSkipRecord(unsigned stage, const uint8_t** cursor, const uint8_t* end);
// Appends a record header; lengthPos (optional) receives the offset of its length field.
void MsChunkWriteTag(unsigned stage, unsigned tag, uint32_t length, unsigned* lengthPos, TArray<uint8_t>* buffer);
// Writes into the header written at lengthPos the number of bytes after its length field.
void MsChunkPatchLength(unsigned stage, unsigned lengthPos, TArray<uint8_t>* buffer);

// Little-endian fields of chunk data, read and written by the map's components. A read
// checks the bytes left before it moves the cursor.
struct MsReader {
    const uint8_t* cursor;
    const uint8_t* end;

    size_t Left() const { return (size_t)(end - cursor); }
    bool Has(size_t bytes) const { return bytes <= Left(); }
    bool Skip(size_t bytes);
    bool U8(uint8_t* out);
    bool U16(uint16_t* out);
    bool U32(uint32_t* out);
    bool I32(int32_t* out);
    bool F32(float* out);
};

MsReader MsReaderMake(uint32_t bytes, const void* data);

// Inline: the components' converters read every field through them.
inline uint16_t MsGetU16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}
inline uint32_t MsGetU32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}
inline float MsGetF32(const uint8_t* p) {
    uint32_t bits = MsGetU32(p);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

void MsPutU8(TArray<uint8_t>* buffer, uint8_t value);
void MsPutU16(TArray<uint8_t>* buffer, uint16_t value);
void MsPutU32(TArray<uint8_t>* buffer, uint32_t value);
void MsPutF32(TArray<uint8_t>* buffer, float value);
