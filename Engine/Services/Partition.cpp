#include "Engine/Services/Partition.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"

#include <new>

using IPartition::Tag;

static PartitionCell* CellAt(Partition* partition, unsigned x, unsigned y) {
    return &partition->m_cells[y * partition->m_dims.x + x];
}

static bool RectIsEmpty(const RectI& r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

static bool RectContains(const RectI& r, int x, int y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

static bool RectsOverlap(const RectI& a, const RectI& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// False when the clipped rectangle is empty.
static bool ClipToWorld(const Partition* partition, const RectF& rect, RectF* clipped) {
    const RectF& world = partition->m_world;
    clipped->x0 = rect.x0 > world.x0 ? rect.x0 : world.x0;
    clipped->y0 = rect.y0 > world.y0 ? rect.y0 : world.y0;
    clipped->x1 = rect.x1 < world.x1 ? rect.x1 : world.x1;
    clipped->y1 = rect.y1 < world.y1 ? rect.y1 : world.y1;
    return clipped->x0 < clipped->x1 && clipped->y0 < clipped->y1;
}

// A rectangle already inside the world. The grid may end short of the world's right or
// bottom side (its size is rounded), so the cells are held to the grid.
static RectI CellRectOfClipped(const Partition* partition, const RectF& r) {
    const RectF& world = partition->m_world;
    float scale = partition->m_cellScale;
    RectI cells;
    cells.x0 = (int)MathFloorUnsigned((r.x0 - world.x0) * scale);
    cells.y0 = (int)MathFloorUnsigned((world.y1 - r.y1) * scale);
    cells.x1 = (int)MathCeilUnsigned((r.x1 - world.x0) * scale);
    cells.y1 = (int)MathCeilUnsigned((world.y1 - r.y0) * scale);
    if (cells.x1 > (int)partition->m_dims.x)
        cells.x1 = (int)partition->m_dims.x;
    if (cells.y1 > (int)partition->m_dims.y)
        cells.y1 = (int)partition->m_dims.y;
    if (RectIsEmpty(cells))
        return {0, 0, 0, 0};
    return cells;
}

static PartitionEntry* EntryOf(const Partition* partition, void* object) {
    return (PartitionEntry*)((uintptr_t)object + partition->m_entryOffset);
}

static void ResetEntry(PartitionEntry* entry) {
    entry->m_cellRect = 0;
    entry->m_queryWords[0] = -1;
    entry->m_queryWords[1] = -1;
}

// Unlinks the tag from its object's and its cell's lists.
static void FreeTag(Partition* partition, Tag* tag) {
    tag->~Tag();
    PoolFree(&partition->m_tagPool, tag);
}

static void LinkCells(Partition* partition, void* object, PartitionEntry* entry, const RectI& cells, const RectI* skip) {
    for (int y = cells.y0; y < cells.y1; ++y) {
        for (int x = cells.x0; x < cells.x1; ++x) {
            if (skip && RectContains(*skip, x, y))
                continue;
            Tag* tag = new (PoolAlloc(&partition->m_tagPool, sizeof(Tag), "IPartition::Tag")) Tag();
            tag->m_object = object;
            tag->m_cellX = (uint8_t)x;
            tag->m_cellY = (uint8_t)y;
            entry->m_tags.Link(tag);
            CellAt(partition, (unsigned)x, (unsigned)y)->m_tags.Link(tag);
        }
    }
}

static void UnlinkAllTags(Partition* partition, PartitionEntry* entry) {
    while (Tag* tag = entry->m_tags.Head())
        FreeTag(partition, tag);
}

Partition::~Partition() {
    PartitionClear(this);
}

void Partition::AssertCreated() const {
    ASSERT(m_created);
}

void Partition::AssertDims() const {
    ASSERT(m_dims.x < 256);
    ASSERT(m_dims.y < 256);
}

void PartitionInit(Partition* partition, ptrdiff_t entryOffset) {
    partition->m_created = false;
    partition->m_dims = {0, 0};
    partition->m_cellScale = 0;
    partition->m_queryRange = {0, 0, 0, 0};
    partition->m_world = {0, 0, 0, 0};
    partition->m_cells.Clear();
    PoolInit(&partition->m_tagPool);
    partition->m_entryOffset = entryOffset;
    partition->m_results.Clear();
}

void PartitionCreate(Partition* partition, const RectF& world, unsigned chunkTilesXy) {
    ASSERT(MathIsPow2(chunkTilesXy));
    ASSERT(chunkTilesXy >= MAP_VIS_TILES_PER_BIT_XY);
    ASSERT(chunkTilesXy < (1 << (MAP_VIS_TILES_PER_BIT_XY_LOG2 + MAP_VIS_MIP_LEVELS)));
    PartitionClear(partition);

    float size = (float)chunkTilesXy * PARTITION_TILE_UNITS;
    partition->m_cellScale = 1.0f / size;
    partition->m_world = world;
    partition->m_dims.x = MathRoundUnsigned((world.x1 - world.x0) * partition->m_cellScale);
    partition->m_dims.y = MathRoundUnsigned((world.y1 - world.y0) * partition->m_cellScale);
    partition->AssertDims();
    partition->m_queryRange = {0, 0, (int)partition->m_dims.x, (int)partition->m_dims.y};

    partition->m_cells.SetCount(partition->m_dims.x * partition->m_dims.y);
    ptrdiff_t cellLink = ListMemberOffset<Tag, TLink>(&Tag::m_cellLink);
    float top = world.y1;
    for (unsigned y = 0; y < partition->m_dims.y; ++y) {
        float bottom = top - size;
        float left = world.x0;
        for (unsigned x = 0; x < partition->m_dims.x; ++x) {
            float right = left + size;
            PartitionCell* cell = CellAt(partition, x, y);
            cell->m_tags.SetLinkOffset(cellLink);
            cell->m_rect = {left, bottom, right, top};
            left = right;
        }
        top = bottom;
    }
    partition->m_created = true;
}

void PartitionClear(Partition* partition) {
    if (!partition->m_created)
        return;
    for (unsigned i = 0; i < partition->m_cells.Count(); ++i) {
        PartitionCell* cell = &partition->m_cells[i];
        while (Tag* tag = cell->m_tags.Head()) {
            ResetEntry(EntryOf(partition, tag->m_object));
            FreeTag(partition, tag);
        }
    }
    partition->m_cells.Clear();
    partition->m_results.Clear();
    PoolFreeAll(&partition->m_tagPool);
    partition->m_dims = {0, 0};
    partition->m_queryRange = {0, 0, 0, 0};
    partition->m_created = false;
}

RectI PartitionGetCellRect(const Partition* partition, const RectF& rect) {
    RectF clipped;
    if (!ClipToWorld(partition, rect, &clipped))
        return {0, 0, 0, 0};
    return CellRectOfClipped(partition, clipped);
}

unsigned PartitionCollectCells(Partition* partition, const RectI& cellRect) {
    partition->AssertCreated();
    const RectI& range = partition->m_queryRange;
    int x0 = cellRect.x0 > range.x0 ? cellRect.x0 : range.x0;
    int y0 = cellRect.y0 > range.y0 ? cellRect.y0 : range.y0;
    int x1 = cellRect.x1 < range.x1 ? cellRect.x1 : range.x1;
    int y1 = cellRect.y1 < range.y1 ? cellRect.y1 : range.y1;
    partition->m_results.Trim(0);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            PartitionCell* cell = CellAt(partition, (unsigned)x, (unsigned)y);
            if (cell->m_tags.Head())
                partition->m_results.Add(cell);
        }
    }
    return partition->m_results.Count();
}

uint32_t PartitionUpdate(Partition* partition, void* object, const RectF& rect) {
    partition->AssertCreated();
    RectF clipped;
    RectI cells = {0, 0, 0, 0};
    if (ClipToWorld(partition, rect, &clipped))
        cells = CellRectOfClipped(partition, clipped);
    if (RectIsEmpty(cells)) {
        PartitionRemove(partition, object);
        return 0;
    }

    PartitionEntry* entry = EntryOf(partition, object);
    uint32_t packed = PartitionPackRect(cells);
    if (packed == entry->m_cellRect)
        return packed;
    RectI old = PartitionUnpackRect(entry->m_cellRect);
    if (RectIsEmpty(old) || !RectsOverlap(old, cells)) {
        UnlinkAllTags(partition, entry);
        LinkCells(partition, object, entry, cells, nullptr);
    } else {
        // Tags of the cells both rectangles share stay where they are in their cells' lists.
        for (Tag* tag = entry->m_tags.Head(); tag;) {
            Tag* next = entry->m_tags.Next(tag);
            if (!RectContains(cells, tag->m_cellX, tag->m_cellY))
                FreeTag(partition, tag);
            tag = next;
        }
        LinkCells(partition, object, entry, cells, &old);
    }
    entry->m_cellRect = packed;
    return packed;
}

uint32_t PartitionUpdateCircle(Partition* partition, void* object, float cx, float cy, float radius) {
    return PartitionUpdate(partition, object, {cx - radius, cy - radius, cx + radius, cy + radius});
}

void PartitionRemove(Partition* partition, void* object) {
    partition->AssertCreated();
    PartitionEntry* entry = EntryOf(partition, object);
    ResetEntry(entry);
    UnlinkAllTags(partition, entry);
}

PartitionEntry* PartitionGetEntry(const Partition* partition, void* object) {
    return EntryOf(partition, object);
}

RectI PartitionRebaseRect(const RectI& rect, int originX, int originY, unsigned level) {
    int shift = 4 - (int)level;
    int mask = (1 << shift) - 1;
    int x0 = (rect.x0 & mask) + (((rect.x0 >> shift) - originX + 12) << shift);
    int y0 = (rect.y0 & mask) + (((rect.y0 >> shift) - originY + 12) << shift);
    if (x0 < 0)
        x0 = 0;
    if (y0 < 0)
        y0 = 0;
    return {x0, y0, rect.x1 + x0 - rect.x0, rect.y1 + y0 - rect.y0};
}
