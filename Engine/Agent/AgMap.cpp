#include "Engine/Agent/AgMap.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

void CAgMap::SetDims(const AgentCellRect& dims) {
    ASSERT(dims.x1 >= dims.x0 && dims.y1 >= dims.y0);
    m_dims = dims;
    unsigned count = (unsigned)((dims.x1 - dims.x0) * (dims.y1 - dims.y0));
    // Cells keep no meaning across a new rectangle: every one starts empty.
    for (TArray<AgentBitSet>& cells : m_cells) {
        cells.Clear();
        cells.SetCount(count);
    }
}

void CAgMap::CheckRect(unsigned link, const AgentCellRect& rect) const {
    ASSERT(link < LINKS);
    ASSERT(rect.x1 >= rect.x0);
    ASSERT(rect.y1 >= rect.y0);
    ASSERT(rect.x0 >= m_dims.x0);
    ASSERT(rect.y0 >= m_dims.y0);
    ASSERT(rect.x1 <= m_dims.x1);
    ASSERT(rect.y1 <= m_dims.y1);
}

void CAgMap::Link(unsigned link, uint32_t id, const AgentCellRect& rect) {
    Mark(link, id, rect, true);
}

void CAgMap::Unlink(unsigned link, uint32_t id, const AgentCellRect& rect) {
    Mark(link, id, rect, false);
}

void CAgMap::Mark(unsigned link, uint32_t id, const AgentCellRect& rect, bool set) {
    CheckRect(link, rect);
    unsigned word = id / 32;
    uint32_t bit = 1u << (id % 32);
    for (int cy = rect.y0; cy < rect.y1; ++cy)
        for (int cx = rect.x0; cx < rect.x1; ++cx) {
            AgentBitSet& cell = Cell(link, cx, cy);
            if (set) {
                if (word >= cell.Count())
                    cell.SetCountZero(word + 1);
                cell[word] |= bit;
                continue;
            }
            if (word >= cell.Count())
                continue;
            cell[word] &= ~bit;
            if (word + 1 != cell.Count() || cell[word])
                continue;
            // The storage stays, so a cell that agents cross keeps its words.
            unsigned count = word;
            while (count && !cell[count - 1])
                --count;
            cell.Trim(count);
        }
}

static int8_t ClampBound(int8_t value, int8_t low, int8_t high) {
    return value < low ? low : value > high ? high : value;
}

void CAgMap::Clamp(AgentCellRect* rect) const {
    ASSERT(rect->x1 >= rect->x0);
    ASSERT(rect->y1 >= rect->y0);
    rect->x0 = ClampBound(rect->x0, m_dims.x0, m_dims.x1);
    rect->x1 = ClampBound(rect->x1, m_dims.x0, m_dims.x1);
    rect->y0 = ClampBound(rect->y0, m_dims.y0, m_dims.y1);
    rect->y1 = ClampBound(rect->y1, m_dims.y0, m_dims.y1);
    ASSERT(rect->x1 >= rect->x0);
    ASSERT(rect->y1 >= rect->y0);
}

bool CAgMap::Move(unsigned link, uint32_t id, AgentCellRect* stored, AgentCellRect rect) {
    Clamp(&rect);
    if (rect == *stored)
        return false;
    Unlink(link, id, *stored);
    Link(link, id, rect);
    *stored = rect;
    return true;
}

void CAgMap::Query(AgentBitSet* out, unsigned link, AgentCellRect rect) const {
    ASSERT(link < LINKS);
    Clamp(&rect);
    out->Trim(0);
    CAgMap* self = const_cast<CAgMap*>(this);
    for (int cy = rect.y0; cy < rect.y1; ++cy)
        for (int cx = rect.x0; cx < rect.x1; ++cx) {
            const AgentBitSet& cell = self->Cell(link, cx, cy);
            if (cell.Count() > out->Count())
                out->SetCountZero(cell.Count());
            for (unsigned i = 0; i < cell.Count(); ++i)
                (*out)[i] |= cell[i];
        }
}

void CAgMap::CheckPoint(const PathPosition& point) const {
    ASSERT_MSG(point.position.x >= m_dims.x0 * CELL_SIZE, "point.position.x >= m_dims.x0 * CELL_SIZE");
    ASSERT_MSG(point.position.x <= m_dims.x1 * CELL_SIZE, "point.position.x <= m_dims.x1 * CELL_SIZE");
    ASSERT_MSG(point.position.y >= m_dims.y0 * CELL_SIZE, "point.position.y >= m_dims.y0 * CELL_SIZE");
    ASSERT_MSG(point.position.y <= m_dims.y1 * CELL_SIZE, "point.position.y <= m_dims.y1 * CELL_SIZE");
}
