#include "Engine/Controls/CtlLayout.h"

#include "Base/Rtl/Pool.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"

#include <new>

using Ui::CLayout;

namespace {

typedef FrameMargins M;

constexpr uint32_t STACK_BITS = M::CONSUME_H | M::CONSUME_V;
constexpr unsigned NODE_GROWTH_STEP = 64;
constexpr const char* NODE_LABEL = "Ui::CLayout::SizeNode";

// One pool for every builder of the program.
struct NodePool {
    NodePool() { PoolInit(&pool); }
    ~NodePool() { PoolFreeAll(&pool); }
    Pool pool;
};

NodePool s_nodePool;

CLayout::SizeNode* NewNode() {
    return new (PoolAlloc(&s_nodePool.pool, sizeof(CLayout::SizeNode), NODE_LABEL)) CLayout::SizeNode;
}

void FreeNode(CLayout::SizeNode* node) {
    node->~SizeNode();
    PoolFree(&s_nodePool.pool, node);
}

float MinF(float a, float b) {
    return a < b ? a : b;
}

float MaxF(float a, float b) {
    return a > b ? a : b;
}

bool IsValid(const FrameBox& r) {
    return r.x0 <= r.x1 && r.y0 <= r.y1;
}

Vec2 SizeOf(const FrameBox& r) {
    return {r.x1 - r.x0, r.y1 - r.y0};
}

void TakeEdge(float distance, uint32_t edge, FrameBox* rect) {
    FrameMarginsApplyEdge(distance, edge, rect);
}

// The node's dims, as fractions of the room when it has the fraction bit.
Vec2 NodeDims(const CLayout::SizeNode& node, const Vec2& avail) {
    Vec2 d = node.m_dims;
    if (node.m_dimsType & CLayout::DIMS_BIT_FRACTION)
        d = {d.x * avail.x, d.y * avail.y};
    CTL_CHECK(d.x >= 0.0f && d.y >= 0.0f, "dims.x >= 0.0f && dims.y >= 0.0f");
    return d;
}

// Of the node's two stacking bits only that of the parent's axis.
uint32_t KeepAxis(uint32_t flags, uint32_t axis) {
    return (flags & ~STACK_BITS) | (flags & axis);
}

// CENTER names an axis only where no other placement bit of that axis is set.
bool CentresH(uint32_t f) {
    return (f & M::FILL_H) || ((f & M::CENTER) && !(f & (M::LEFT | M::RIGHT)));
}

bool CentresV(uint32_t f) {
    return (f & M::FILL_V) || ((f & M::CENTER) && !(f & (M::BOTTOM | M::TOP)));
}

void CheckFlags(uint32_t marginFlags) {
    CTL_CHECK(marginFlags & M::HORIZONTAL_MASK, "marginFlags & HORIZONTAL_MASK");
    CTL_CHECK(marginFlags & M::VERTICAL_MASK, "marginFlags & VERTICAL_MASK");
    CTL_CHECK(!((marginFlags & M::LEFT) && (marginFlags & M::RIGHT)),
              "!(((marginFlags) & (LEFT)) && ((marginFlags) & (RIGHT)))");
    CTL_CHECK(!((marginFlags & M::BOTTOM) && (marginFlags & M::TOP)),
              "!(((marginFlags) & (BOTTOM)) && ((marginFlags) & (TOP)))");
    CTL_CHECK(!((marginFlags & M::FILL_H) && (marginFlags & (M::LEFT | M::RIGHT))),
              "!(((marginFlags) & (FILL_H)) && ((marginFlags) & (LEFT | RIGHT)))");
    CTL_CHECK(!((marginFlags & M::FILL_V) && (marginFlags & (M::BOTTOM | M::TOP))),
              "!(((marginFlags) & (FILL_V)) && ((marginFlags) & (BOTTOM | TOP)))");
}

}  // namespace

uint32_t CtlLayoutPlaceFlags(uint32_t hPlace, uint32_t vPlace, bool stack) {
    static const uint32_t H_FLAGS[4] = {M::LEFT, M::CENTER, M::RIGHT, M::FILL_H};
    static const uint32_t V_FLAGS[4] = {M::TOP, M::CENTER, M::BOTTOM, M::FILL_V};
    if (hPlace > CLayout::PLACE_FILL)
        AssertFail("No valid case for switch variable 'hPlace'", ASSERT_FILE, __LINE__);
    if (vPlace > CLayout::PLACE_FILL)
        AssertFail("No valid case for switch variable 'vPlace'", ASSERT_FILE, __LINE__);
    uint32_t flags = H_FLAGS[hPlace] | V_FLAGS[vPlace];
    if (stack) {
        if (hPlace != CLayout::PLACE_CENTER)
            flags |= M::CONSUME_H;
        if (vPlace != CLayout::PLACE_CENTER)
            flags |= M::CONSUME_V;
    }
    return flags;
}

void CLayout::SizeNode::SetDims(const Vec2& dims, uint32_t dimsType) {
    m_dims = dims;
    m_dimsType &= DIMS_BIT_INCLUDE_HIDDEN;
    switch (dimsType) {
    case DIMS_MAX:
        m_dimsType |= DIMS_BIT_MAX;
        if (m_dims.x == 0)
            m_dims.x = FRAME_MEASURE_UNBOUNDED;
        if (m_dims.y == 0)
            m_dims.y = FRAME_MEASURE_UNBOUNDED;
        break;
    case DIMS_MIN:
        m_dimsType |= DIMS_BIT_MIN;
        break;
    case DIMS_EXACT:
        m_dimsType |= DIMS_BIT_EXACT;
        break;
    case DIMS_FRACTION:
        m_dimsType |= DIMS_BIT_EXACT | DIMS_BIT_FRACTION;
        break;
    default:
        AssertFail("No valid case for switch variable 'dimsType'", ASSERT_FILE, __LINE__);
    }
}

void CLayout::SizeNode::SetMargins(const FrameBorders& margins) {
    m_margins = margins;
}

void CLayout::SizeNode::SetIncludeHidden(bool flag) {
    if (flag)
        m_dimsType |= DIMS_BIT_INCLUDE_HIDDEN;
    else
        m_dimsType &= (uint8_t)~DIMS_BIT_INCLUDE_HIDDEN;
}

CLayout::CLayout() : m_nodes(NODE_GROWTH_STEP) {}

CLayout::~CLayout() {
    Reset();
}

void CLayout::SetFrame(uint32_t frameId) {
    m_frameId = frameId;
}

CLayout::SizeNode* CLayout::AddNode(uint32_t nodeType, uint32_t flags) {
    SizeNode* node = NewNode();
    node->m_nodeType = nodeType;
    node->m_marginFlags = flags;
    m_nodes.Add(node);
    return node;
}

CLayout::SizeNode* CLayout::BeginRow(uint32_t hPlace, uint32_t vPlace, bool stack) {
    const uint32_t flags = CtlLayoutPlaceFlags(hPlace, vPlace, stack);
    CheckFlags(flags);
    SizeNode* node = AddNode(CODE_ROW, flags);
    node->SetDims({0, 0}, DIMS_MAX);
    return node;
}

CLayout::SizeNode* CLayout::BeginColumn(uint32_t hPlace, uint32_t vPlace, bool stack) {
    const uint32_t flags = CtlLayoutPlaceFlags(hPlace, vPlace, stack);
    CheckFlags(flags);
    return AddNode(CODE_COLUMN, flags);
}

CLayout::SizeNode* CLayout::AddFrame(uint32_t childCode, uint32_t hPlace, uint32_t vPlace, bool stack) {
    CTL_CHECK(m_nodes.Count() != 0, "m_nodes.Count() != 0");
    const uint32_t flags = CtlLayoutPlaceFlags(hPlace, vPlace, stack);
    CheckFlags(flags);
    SizeNode* node = AddNode(CODE_FRAME, flags);
    node->m_childCode = childCode;
    node->SetDims({0, 0}, DIMS_MAX);
    return node;
}

CLayout::SizeNode* CLayout::AddSpace(float size, uint32_t hPlace, uint32_t vPlace) {
    const uint32_t marginFlags = CtlLayoutPlaceFlags(hPlace, vPlace, true);
    CTL_CHECK(marginFlags, "marginFlags");
    CTL_CHECK(!(marginFlags & (M::FILL_H | M::FILL_V)), "!IS_TRUE(marginFlags & (FILL_H | FILL_V))");
    SizeNode* node = AddNode(CODE_SPACE, marginFlags);
    node->m_spaceSize = size;
    return node;
}

void CLayout::End() {
    CTL_CHECK(m_nodes.Count(), "m_nodes.Count()");
    m_nodes.Add(nullptr);
}

void CLayout::Reset() {
    for (unsigned i = 0; i < m_nodes.Count(); ++i)
        if (m_nodes[i])
            FreeNode(m_nodes[i]);
    m_nodes.Clear();
}

uint32_t CLayout::FilterFlags(uint32_t flags) const {
    if (!(flags & M::CONSUME_H))
        flags &= ~(uint32_t)M::HORIZONTAL_MASK;
    if (!(flags & M::CONSUME_V))
        flags &= ~(uint32_t)M::VERTICAL_MASK;
    return flags;
}

bool CLayout::TakesPart(const SizeNode& node) const {
    if (node.m_nodeType != CODE_FRAME)
        return true;
    const uint32_t child = FrameGetChild(m_frameId, node.m_childCode);
    return child && ((node.m_dimsType & DIMS_BIT_INCLUDE_HIDDEN) || FrameIsShown(child));
}

Vec2 CLayout::MeasureNode(unsigned* index, Vec2 avail, uint32_t axis) {
    CTL_CHECK(*index < m_nodes.Count(), "index");
    SizeNode* node = m_nodes[*index];
    CTL_CHECK(node, "node == NULL");
    const Vec2 d = NodeDims(*node, avail);
    const float mx = node->m_margins.left + node->m_margins.right;
    const float my = node->m_margins.bottom + node->m_margins.top;

    Vec2 r = avail;
    if (node->m_dimsType & DIMS_BIT_MAX)
        r = {MinF(r.x, d.x), MinF(r.y, d.y)};
    const bool exact = node->m_dimsType & DIMS_BIT_EXACT;
    // Both sides fixed: the node's size is known without asking it.
    const bool fixed = exact && d.x != 0 && d.y != 0;
    if (exact && !fixed) {
        if (d.x != 0)
            r.x = d.x;
        else if (d.y != 0)
            r.y = d.y;
    }
    r = {MaxF(0, r.x - mx), MaxF(0, r.y - my)};

    Vec2 size = {0, 0};
    bool adjust = true;
    switch (node->m_nodeType) {
    case CODE_FRAME:
        if (!TakesPart(*node))
            adjust = false;
        else if (!fixed)
            size = FrameMeasure(FrameGetChild(m_frameId, node->m_childCode), r);
        break;
    case CODE_SPACE: {
        const uint32_t f = FilterFlags(KeepAxis(node->m_marginFlags, axis));
        if (f & (M::LEFT | M::RIGHT))
            size.x = node->m_spaceSize;
        else if (f & (M::BOTTOM | M::TOP))
            size.y = node->m_spaceSize;
        break;
    }
    case CODE_ROW:
    case CODE_COLUMN: {
        const bool row = node->m_nodeType == CODE_ROW;
        Vec2 room = r;
        for (;;) {
            CTL_CHECK(*index + 1 < m_nodes.Count(), "index");
            const SizeNode* child = m_nodes[++*index];
            if (!child)
                break;
            if (row)
                CTL_CHECK(child->m_marginFlags & M::HORIZONTAL_MASK,
                          "node->m_marginFlags.TestBits(HORIZONTAL_MASK)");
            else
                CTL_CHECK(child->m_marginFlags & M::VERTICAL_MASK, "node->m_marginFlags.TestBits(VERTICAL_MASK)");
            Vec2 s = MeasureNode(index, room, row ? M::CONSUME_H : M::CONSUME_V);
            s = {MinF(s.x, room.x), MinF(s.y, room.y)};
            const bool stacks = child->m_marginFlags & STACK_BITS;
            const bool fraction = child->m_dimsType & DIMS_BIT_FRACTION;
            if (row) {
                size.y = MaxF(size.y, s.y);
                if (stacks) {
                    size.x += s.x;
                    if (!fraction)
                        room.x -= s.x;
                }
                CTL_CHECK(room.x >= 0.0f, "localMaxDims.x >= 0.0f");
            } else {
                size.x = MaxF(size.x, s.x);
                if (stacks) {
                    size.y += s.y;
                    if (!fraction)
                        room.y -= s.y;
                }
                CTL_CHECK(room.y >= 0.0f, "localMaxDims.y >= 0.0f");
            }
        }
        break;
    }
    default:
        AssertFail("No valid case for switch variable 'm_nodeType'", ASSERT_FILE, __LINE__);
    }

    if (adjust) {
        if (exact) {
            if (d.x != 0)
                size.x = d.x;
            if (d.y != 0)
                size.y = d.y;
        } else if (node->m_dimsType & DIMS_BIT_MIN) {
            if (d.x != 0)
                size.x = MaxF(size.x, d.x);
            if (d.y != 0)
                size.y = MaxF(size.y, d.y);
        }
        size.x += mx;
        size.y += my;
    }
    if (r.x == 0)
        size.x = avail.x;
    if (r.y == 0)
        size.y = avail.y;
    return size;
}

void CLayout::Measure(Vec2* out, const Vec2& maxDims) {
    CTL_CHECK(out, "out");
    *out = {0, 0};
    if (!m_nodes.Count())
        return;
    CTL_CHECK(m_frameId, "m_frameId");
    const Vec2 avail = {maxDims.x != 0 ? maxDims.x : FRAME_MEASURE_UNBOUNDED,
                        maxDims.y != 0 ? maxDims.y : FRAME_MEASURE_UNBOUNDED};
    unsigned index = 0;
    *out = MeasureNode(&index, avail, M::CONSUME_V);
    CTL_CHECK(index == m_nodes.Count() - 1, "index == m_nodes.Count() - 1");
    CTL_CHECK(m_nodes.Top() == nullptr, "*m_nodes.Top() == NULL");
}

void CLayout::ArrangeNode(unsigned* index, FrameBox* rect, Vec2 avail, uint32_t axis) {
    CTL_CHECK(*index < m_nodes.Count(), "index");
    SizeNode* node = m_nodes[*index];
    CTL_CHECK(node, "node == NULL");
    const Vec2 d = NodeDims(*node, avail);
    const FrameBorders& m = node->m_margins;
    const float mx = m.left + m.right;
    const float my = m.bottom + m.top;
    if (node->m_dimsType & DIMS_BIT_MAX)
        avail = {MinF(avail.x, d.x), MinF(avail.y, d.y)};

    uint32_t f = node->m_marginFlags;
    // Centred on both axes: the node never takes room.
    if ((f & ~STACK_BITS) == M::CENTER)
        f &= ~STACK_BITS;
    else
        f = KeepAxis(f, axis);

    FrameBox local = *rect;
    const bool part = TakesPart(*node);
    if (part) {
        if (f & M::LEFT)
            TakeEdge(m.left, M::LEFT, &local);
        if (f & M::RIGHT)
            TakeEdge(m.right, M::RIGHT, &local);
        if (CentresH(f)) {
            TakeEdge(m.left, M::LEFT, &local);
            TakeEdge(m.right, M::RIGHT, &local);
        }
        if (f & M::BOTTOM)
            TakeEdge(m.bottom, M::BOTTOM, &local);
        if (f & M::TOP)
            TakeEdge(m.top, M::TOP, &local);
        if (CentresV(f)) {
            TakeEdge(m.bottom, M::BOTTOM, &local);
            TakeEdge(m.top, M::TOP, &local);
        }
    }

    const bool exact = node->m_dimsType & DIMS_BIT_EXACT;
    const bool min = node->m_dimsType & DIMS_BIT_MIN;
    switch (node->m_nodeType) {
    case CODE_FRAME: {
        if (!part)
            break;
        FrameMarginsParams limits = {};
        if (d.x != 0) {
            if (exact && !(f & M::FILL_H)) {
                limits.inputMask |= FrameMarginsParams::INPUT_WIDTH;
                limits.width = d.x;
            } else if (min) {
                limits.inputMask |= FrameMarginsParams::INPUT_WIDTH_MAX;
                limits.width = d.x;
            } else {
                limits.inputMask |= FrameMarginsParams::INPUT_WIDTH_MIN;
                limits.width = MaxF(d.x - mx, 0);
            }
        }
        if (d.y != 0) {
            if (exact && !(f & M::FILL_V)) {
                limits.inputMask |= FrameMarginsParams::INPUT_HEIGHT;
                limits.height = d.y;
            } else if (min) {
                limits.inputMask |= FrameMarginsParams::INPUT_HEIGHT_MAX;
                limits.height = d.y;
            } else {
                limits.inputMask |= FrameMarginsParams::INPUT_HEIGHT_MIN;
                limits.height = MaxF(d.y - my, 0);
            }
        }
        FrameSetMargins(FrameGetChild(m_frameId, node->m_childCode), f, &local, &limits);
        break;
    }
    case CODE_SPACE: {
        const uint32_t edges = FilterFlags(f) & M::EDGE_FLAGS;
        if (edges)
            TakeEdge(node->m_spaceSize, edges, &local);
        break;
    }
    case CODE_ROW:
    case CODE_COLUMN: {
        const bool row = node->m_nodeType == CODE_ROW;
        const uint32_t childAxis = row ? M::CONSUME_H : M::CONSUME_V;
        unsigned measured = *index;
        const Vec2 full = MeasureNode(&measured, avail, childAxis);
        const Vec2 s = {MaxF(0, full.x - mx), MaxF(0, full.y - my)};
        FrameBox box = local;
        if (f & M::LEFT) {
            box.x1 = box.x0 + s.x;
        } else if (f & M::RIGHT) {
            box.x0 = box.x1 - s.x;
        } else if ((f & M::CENTER) && !(f & M::FILL_H)) {
            const float middle = (local.x0 + local.x1) / 2;
            box.x0 = middle - s.x / 2;
            box.x1 = middle + s.x / 2;
        }
        if (f & M::BOTTOM) {
            box.y1 = box.y0 + s.y;
        } else if (f & M::TOP) {
            box.y0 = box.y1 - s.y;
        } else if ((f & M::CENTER) && !(f & M::FILL_V)) {
            const float middle = (local.y0 + local.y1) / 2;
            box.y0 = middle - s.y / 2;
            box.y1 = middle + s.y / 2;
        }
        CTL_CHECK(IsValid(box), "MathRectIsValid(fixedRect)");
        Vec2 room = SizeOf(box);
        for (;;) {
            CTL_CHECK(*index + 1 < m_nodes.Count(), "index");
            const SizeNode* child = m_nodes[++*index];
            if (!child)
                break;
            CTL_CHECK(!row || (child->m_marginFlags & M::HORIZONTAL_MASK),
                      "thisNode->m_nodeType != CODE_ROW || IS_TRUE(node->m_marginFlags & HORIZONTAL_MASK)");
            CTL_CHECK(row || (child->m_marginFlags & M::VERTICAL_MASK),
                      "thisNode->m_nodeType != CODE_COLUMN || IS_TRUE(node->m_marginFlags & VERTICAL_MASK)");
            const bool fraction = child->m_dimsType & DIMS_BIT_FRACTION;
            ArrangeNode(index, &box, room, childAxis);
            // Fractions share the room they were given.
            if (!fraction)
                room = SizeOf(box);
        }
        if (f & M::CONSUME_V) {
            if (f & (M::BOTTOM | M::TOP))
                TakeEdge(s.y, f & (M::BOTTOM | M::TOP), &local);
        } else if (f & M::CONSUME_H) {
            if (f & (M::LEFT | M::RIGHT))
                TakeEdge(s.x, f & (M::LEFT | M::RIGHT), &local);
        }
        break;
    }
    default:
        AssertFail("No valid case for switch variable 'm_nodeType'", ASSERT_FILE, __LINE__);
    }

    if (part) {
        // A stacking item leaves its far margin too; one that does not stack leaves the
        // axis as it found it.
        if (f & M::CONSUME_H) {
            if (f & M::LEFT)
                TakeEdge(m.right, M::LEFT, &local);
            else if (f & M::RIGHT)
                TakeEdge(m.left, M::RIGHT, &local);
        } else if (mx != 0) {
            local.x0 = rect->x0;
            local.x1 = rect->x1;
        }
        if (f & M::CONSUME_V) {
            if (f & M::BOTTOM)
                TakeEdge(m.top, M::BOTTOM, &local);
            else if (f & M::TOP)
                TakeEdge(m.bottom, M::TOP, &local);
        } else if (my != 0) {
            local.y0 = rect->y0;
            local.y1 = rect->y1;
        }
    }
    CTL_CHECK(IsValid(local), "MathRectIsValid(localMargins)");
    *rect = local;
}

void CLayout::Arrange(const FrameBox& rect) {
    if (!m_nodes.Count())
        return;
    CTL_CHECK(m_frameId, "m_frameId");
    CTL_CHECK(IsValid(rect), "MathRectIsValid(rect)");
    FrameBox remaining = rect;
    unsigned index = 0;
    ArrangeNode(&index, &remaining, SizeOf(rect), M::CONSUME_V);
    CTL_CHECK(index == m_nodes.Count() - 1, "index == m_nodes.Count() - 1");
    CTL_CHECK(m_nodes.Top() == nullptr, "*m_nodes.Top() == NULL");
}
