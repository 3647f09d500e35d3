#pragma once
// The layout builder: places the children of one frame by a small tree of rows, columns,
// frames and spaces that window code describes in a few calls, then measures it (for the
// frame's FRAME_MSG_MEASURE answer) or arranges it (in its FRAME_MSG_LAYOUT handler). It is
// no control: window code makes one, usually on the stack, and every frame ends up placed
// by FrameSetMargins with the margins flags, rect and size limits the builder works out.
//
//     Ui::CLayout layout;
//     layout.SetFrame(frameId);
//     layout.BeginColumn(Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
//     layout.AddFrame(TITLE, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)->SetMargins({0, 4, 0, 0});
//     layout.AddSpace(8, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
//     layout.End();
//     layout.Arrange({0, 0, width, height});

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"

#include <stdint.h>

namespace Ui {

class CLayout {
public:
    // hPlace: left, centre, right, fill; vPlace: top, centre, bottom, fill.
    enum : uint32_t {
        PLACE_LEFT = 0,
        PLACE_TOP = 0,
        PLACE_CENTER = 1,
        PLACE_RIGHT = 2,
        PLACE_BOTTOM = 2,
        PLACE_FILL = 3,
    };
    enum : uint32_t {
        CODE_COLUMN = 0,  // children stacked along y
        CODE_FRAME = 1,
        CODE_SPACE = 2,
        CODE_ROW = 3,  // children side by side along x
    };
    // SetDims's kinds.
    enum : uint32_t {
        DIMS_MAX = 0,       // upper limits; 0 is unbounded
        DIMS_MIN = 1,
        DIMS_EXACT = 2,     // 0 leaves the axis to the node
        DIMS_FRACTION = 3,  // exact, as fractions of the room the node is given
    };
    // SizeNode::m_dimsType bits.
    enum : uint8_t {
        DIMS_BIT_MAX = 0x1,
        DIMS_BIT_MIN = 0x2,
        DIMS_BIT_EXACT = 0x4,
        DIMS_BIT_FRACTION = 0x8,
        DIMS_BIT_INCLUDE_HIDDEN = 0x10,  // a hidden frame still takes part
    };

    class SizeNode {
    public:
        virtual ~SizeNode() = default;
        virtual void SetDims(const Vec2& dims, uint32_t dimsType);
        virtual void SetMargins(const FrameBorders& margins);
        virtual void SetIncludeHidden(bool flag);

        uint32_t m_nodeType = CODE_COLUMN;
        uint32_t m_childCode = 0;  // frame nodes
        float m_spaceSize = 0;     // space nodes
        Vec2 m_dims = {0, 0};
        uint8_t m_dimsType = 0;
        FrameBorders m_margins = {0, 0, 0, 0};
        uint32_t m_marginFlags = 0;
    };

    CLayout();
    virtual ~CLayout();
    CLayout(const CLayout&) = delete;
    CLayout& operator=(const CLayout&) = delete;

    void SetFrame(uint32_t frameId);
    // The adding calls return the node for its SetDims, SetMargins and SetIncludeHidden.
    SizeNode* BeginRow(uint32_t hPlace, uint32_t vPlace, bool stack);
    SizeNode* BeginColumn(uint32_t hPlace, uint32_t vPlace, bool stack);
    SizeNode* AddFrame(uint32_t childCode, uint32_t hPlace, uint32_t vPlace, bool stack);
    // A space always stacks and may not fill.
    SizeNode* AddSpace(float size, uint32_t hPlace, uint32_t vPlace);
    // Closes the current row or column.
    void End();
    void Reset();

    // The size the tree needs; zeros in maxDims are unbounded. {0, 0} without nodes.
    void Measure(Vec2* out, const Vec2& maxDims);
    // Places the frames inside rect, the frame's client coordinates.
    void Arrange(const FrameBox& rect);

    // Without CONSUME_H the horizontal bits go, without CONSUME_V the vertical ones.
    virtual uint32_t FilterFlags(uint32_t flags) const;

    uint32_t m_frameId = 0;
    TArray<SizeNode*> m_nodes;

private:
    SizeNode* AddNode(uint32_t nodeType, uint32_t flags);
    bool TakesPart(const SizeNode& node) const;
    Vec2 MeasureNode(unsigned* index, Vec2 avail, uint32_t axis);
    void ArrangeNode(unsigned* index, FrameBox* rect, Vec2 avail, uint32_t axis);
};

}  // namespace Ui

// The margins flags of a placement; any other hPlace or vPlace stops.
uint32_t CtlLayoutPlaceFlags(uint32_t hPlace, uint32_t vPlace, bool stack);
