#pragma once
// The path chunk (component 8) in its Bloated stage: the header, the start points, the
// planes' records, the prop list, the obstacle grid, the checksum record and the end.
// The load checks every count and index against the bytes and arrays it names; data that
// fails is logged and not loaded.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Path/PathData.h"

#include <stdint.h>

class MsProgress;

constexpr uint32_t PATH_CHUNK_MAGIC = 0xEEFE704C;
constexpr uint32_t PATH_CHUNK_VERSION = 12;
constexpr uint32_t PATH_SEQUENCE_FAST_SAVE = 0xFFFFFFFF;

enum : unsigned {
    PATH_TAG_COUNTS = 0,
    PATH_TAG_VERTICES = 1,
    PATH_TAG_TRAPEZOIDS = 2,
    PATH_TAG_ROOT_TYPE = 3,
    PATH_TAG_X_NODES = 4,
    PATH_TAG_Y_NODES = 5,
    PATH_TAG_SINK_NODES = 6,
    PATH_TAG_START_POINTS = 7,
    PATH_TAG_MAPS = 8,
    PATH_TAG_PORTALS = 9,
    PATH_TAG_PORTAL_TRAPEZOIDS = 10,
    PATH_TAG_SEED_POINTS = 11,
    PATH_TAG_PROPS = 12,
    PATH_TAG_OBSTACLES = 13,
    PATH_TAG_CHECKSUM = 14,
};

// Node indices of the file: a range per node kind, 0xFFFFFFFF for no child.
constexpr uint32_t PATH_FIRST_X_NODE_INDEX = 0;
constexpr uint32_t PATH_FIRST_Y_NODE_INDEX = 0x40000000;
constexpr uint32_t PATH_FIRST_SINK_NODE_INDEX = 0x80000000;
constexpr uint32_t PATH_INDEX_NONE = 0xFFFFFFFF;

// Element sizes of the plane records.
constexpr uint32_t PATH_TRAPEZOID_BYTES = 44;
constexpr uint32_t PATH_X_NODE_BYTES = 16;
constexpr uint32_t PATH_Y_NODE_BYTES = 12;
constexpr uint32_t PATH_PORTAL_BYTES = 9;

// Fills the new component's data from the chunk; false, logged, at the first fault.
bool PathImport(PathState* path, uint32_t bytes, const void* data, MsProgress* progress);

// CRC-32 of record 8's body exclusive-or CRC-32 of record 13's body.
uint32_t PathChunkChecksum(const void* maps, uint32_t mapBytes, const void* obstacles, uint32_t obstacleBytes);
