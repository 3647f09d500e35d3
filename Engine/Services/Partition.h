#pragma once
// A uniform grid over a world rectangle that records which objects overlap which cells.
// Each managed object embeds a PartitionEntry; the grid's rows count from the top.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Pool.h"
#include "Engine/Services/Rect.h"

#include <stddef.h>
#include <stdint.h>

// The map's visibility grid: 2 tiles per bit, 5 mip levels, so chunks of 2 to 32 tiles.
constexpr unsigned MAP_VIS_TILES_PER_BIT_XY = 2;
constexpr unsigned MAP_VIS_TILES_PER_BIT_XY_LOG2 = 1;
constexpr unsigned MAP_VIS_MIP_LEVELS = 5;
// World units per map tile.
constexpr float PARTITION_TILE_UNITS = 96;

namespace IPartition {
// One object in one cell.
struct Tag {
    void* m_object;
    uint8_t m_cellX;
    uint8_t m_cellY;
    TLink m_objectLink;
    TLink m_cellLink;
};
}  // namespace IPartition

// Cell rectangles packed into bytes x0, y0, x1, y1 (x0 lowest); 0 covers no cell.
inline uint32_t PartitionPackRect(const RectI& r) {
    return (uint32_t)r.x0 | (uint32_t)r.y0 << 8 | (uint32_t)r.x1 << 16 | (uint32_t)r.y1 << 24;
}
inline RectI PartitionUnpackRect(uint32_t packed) {
    return {(int)(packed & 0xFF), (int)(packed >> 8 & 0xFF), (int)(packed >> 16 & 0xFF), (int)(packed >> 24)};
}

struct PartitionEntry {
    TList<IPartition::Tag> m_tags{&IPartition::Tag::m_objectLink};
    uint32_t m_cellRect = 0;
    // Callers' query bookkeeping; -1 whenever the object leaves the partition.
    int32_t m_queryWords[2] = {-1, -1};
};

struct PartitionCell {
    TList<IPartition::Tag> m_tags;  // at each tag's cell link
    RectF m_rect;
};

struct Partition {
    bool m_created = false;
    struct {
        unsigned x, y;
    } m_dims = {0, 0};
    float m_cellScale = 0;  // 1 / cell size
    RectI m_queryRange = {0, 0, 0, 0};
    RectF m_world = {0, 0, 0, 0};
    TArray<PartitionCell> m_cells;  // row-major, row 0 at the top
    Pool m_tagPool = {};
    ptrdiff_t m_entryOffset = 0;  // of the PartitionEntry in each managed object
    TArray<PartitionCell*> m_results{ARRAY_GROWTH_STEP};

    Partition() = default;
    Partition(const Partition&) = delete;
    Partition& operator=(const Partition&) = delete;
    // Objects still in the partition must be alive: they are removed.
    ~Partition();
    void AssertCreated() const;
    void AssertDims() const;
};

void PartitionInit(Partition* partition, ptrdiff_t entryOffset);
template <class T>
void PartitionInit(Partition* partition, PartitionEntry T::*entry) {
    PartitionInit(partition, ListMemberOffset<T, PartitionEntry>(entry));
}
// Cells of chunkTilesXy × 96 world units; a created partition is cleared first.
void PartitionCreate(Partition* partition, const RectF& world, unsigned chunkTilesXy);
// Removes every object and frees the grid.
void PartitionClear(Partition* partition);

// The cells a world rectangle touches; zeros when it misses the grid.
RectI PartitionGetCellRect(const Partition* partition, const RectF& rect);
// Fills m_results with the occupied cells of a cell rectangle, top row first; returns their count.
unsigned PartitionCollectCells(Partition* partition, const RectI& cellRect);

// Moves an object to the cells of a world rectangle; returns its packed cell rectangle,
// 0 when it ends outside the grid (and is then removed).
uint32_t PartitionUpdate(Partition* partition, void* object, const RectF& rect);
uint32_t PartitionUpdateCircle(Partition* partition, void* object, float cx, float cy, float radius);
void PartitionRemove(Partition* partition, void* object);
PartitionEntry* PartitionGetEntry(const Partition* partition, void* object);

// Moves an integer rectangle at mip level 0 to 4 into a window of 12 coarse units around origin.
RectI PartitionRebaseRect(const RectI& rect, int originX, int originY, unsigned level);
