#pragma once
// The cell map of one agent world: which agents are linked into each cell of 2048 units, so a
// contact check visits only the agents of the cells its rectangle covers. Link 0 holds each
// agent's presence rectangle, link 1 its search rectangle. A cell is a bit set of agent ids
// (id n in bit n % 32 of word n / 32) holding only the words its highest bit needs.

#include "Base/Rtl/Array.h"
#include "Engine/Agent/AgApi.h"

#include <stdint.h>

constexpr float CELL_SIZE = 2048;
constexpr unsigned LINKS = 2;
// Cell coordinates are signed bytes.
constexpr int AG_CELL_MIN = -128;
constexpr int AG_CELL_MAX = 127;

// Cells x0 <= cx < x1, y0 <= cy < y1; {0, 0, 0, 0} is empty.
struct AgentCellRect {
    int8_t x0, y0, x1, y1;

    bool operator==(const AgentCellRect&) const = default;
    bool IsEmpty() const { return x1 <= x0 || y1 <= y0; }
};

typedef TArray<uint32_t> AgentBitSet;

class CAgMap {
public:
    // Resizes both links to the rectangle's cells: new cells empty, surplus ones freed.
    void SetDims(const AgentCellRect& dims);
    const AgentCellRect& GetDims() const { return m_dims; }
    // The rectangle must lie inside the map.
    void Link(unsigned link, uint32_t id, const AgentCellRect& rect);
    void Unlink(unsigned link, uint32_t id, const AgentCellRect& rect);
    // Each bound into the map's; a rectangle outside comes out empty.
    void Clamp(AgentCellRect* rect) const;
    // Relinks the id from *stored to rect (clamped), which becomes *stored: false when equal.
    bool Move(unsigned link, uint32_t id, AgentCellRect* stored, AgentCellRect rect);
    // out := the union of the bit sets of the cells of rect (clamped).
    void Query(AgentBitSet* out, unsigned link, AgentCellRect rect) const;
    // Stops the program for a point outside the map's cells.
    void CheckPoint(const PathPosition& point) const;

private:
    AgentBitSet& Cell(unsigned link, int cx, int cy) {
        return m_cells[link][(unsigned)((cy - m_dims.y0) * (m_dims.x1 - m_dims.x0) + (cx - m_dims.x0))];
    }
    void CheckRect(unsigned link, const AgentCellRect& rect) const;
    // Sets or clears the id's bit in every cell of rect.
    void Mark(unsigned link, uint32_t id, const AgentCellRect& rect, bool set);

    AgentCellRect m_dims = {};
    TArray<AgentBitSet> m_cells[LINKS];
};

// Whether id's bit is set in a bit set.
inline bool AgentBitSetHas(const AgentBitSet& set, uint32_t id) {
    return id / 32 < set.Count() && (set[id / 32] >> (id % 32) & 1);
}
