#pragma once
// Chunk containers: the header "ffgm" and a type byte, then chunks of {u32 id, u32 length,
// data} back to back (little-endian). A container opened from bytes gives out its chunks by
// id; a writable one replaces or adds chunks and serialises the result.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"

#include <stdint.h>

typedef HandleRec* HRiff;

constexpr char RIFF_SIGNATURE[] = "ffgm";
constexpr unsigned RIFF_HEADER_BYTES = 5;
constexpr unsigned RIFF_CHUNK_HEADER_BYTES = 8;

enum : unsigned {
    RIFF_TYPE_INVALID = 0,
    RIFF_TYPES = 9,  // types 1 to 8 are valid
};

enum : unsigned {
    RIFF_CREATE_BORROW = 1,  // keep the caller's bytes, which must outlive the container
    RIFF_CREATE_WRITE = 2,   // chunks may be written
    RIFF_CREATE_APPEND = 4,  // chunks may only be added
};

enum : unsigned {
    CHUNK_FLAG_WRITE_LOCK = 1,
};

constexpr unsigned RIFF_WRITE_GROWTH_STEP = 256;

// The container's type, or RIFF_TYPE_INVALID for bytes that are not a container.
unsigned RiffDataGetType(uint32_t length, const void* data);
// Null, with a log line, for bytes that are not a container. Chunks of length 0 are dropped;
// a later chunk replaces an earlier one with its id; a chunk passing the end ends the walk.
HRiff RiffOpen(unsigned flags, uint32_t length, const void* data);
// Empty, writable.
HRiff RiffCreate(unsigned type);
unsigned RiffGetType(HRiff riff);

// Null (length 0) when the chunk is missing or empty; otherwise the data, read-locked until
// RiffReleaseChunk. Valid until the chunk is rewritten or the container closed.
const void* RiffReadChunk(HRiff riff, uint32_t id, uint32_t* length);
void RiffReleaseChunk(HRiff riff, uint32_t id);
// The chunk's emptied write buffer, for the caller to fill before RiffWriteChunkEnd.
TArray<uint8_t>* RiffWriteChunkBegin(HRiff riff, uint32_t id);
void RiffWriteChunkEnd(HRiff riff, uint32_t id);

// Appends the container's bytes: the header and every non-empty chunk in first-seen order.
void RiffSave(HRiff riff, TArray<uint8_t>* bytes);
