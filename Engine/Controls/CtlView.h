#pragma once
// The scroll view: shows one page frame through a clipping frame, adds a vertical and a
// horizontal scroll bar while the page does not fit, and keeps an optional header above the
// scrolled area. Bar notifies, the mouse wheel and touch drags become the bars' smooth
// scrolling, and the page moves by the bars' positions. The page's own control notifies
// reach the view's parent as the view's.

#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"

#include <stdint.h>

enum : uint32_t {
    CTL_VIEW_STYLE_ALIGN_BOTTOM = 0x2000,     // a page lower than the view sits at the bottom
    CTL_VIEW_STYLE_ALIGN_RIGHT = 0x4000,      // a page narrower than the view sits at the right
    CTL_VIEW_STYLE_SCROLL_ON_BOTTOM = 0x8000, // horizontal scrolling, the bar at the bottom
    CTL_VIEW_STYLE_SCROLL_ON_LEFT = 0x10000,  // vertical scrolling, the bar at the left
    CTL_VIEW_STYLE_SCROLL_ON_RIGHT = 0x20000, // vertical scrolling, the bar at the right
    CTL_VIEW_STYLE_SCROLL_ON_TOP = 0x40000,   // horizontal scrolling, the bar at the top
    CTL_VIEW_STYLE_SCROLL_ALWAYS = 0x80000,   // an allowed bar shows even when the page fits
};

// The view's messages count down from the top of the range.
enum : uint32_t {
    CTL_VIEW_MSG_GET_HEADER = 0x7fffffff,        // lp: out frame id
    CTL_VIEW_MSG_GET_HSCROLL = 0x7ffffffe,       // lp: out CtlViewScrollData
    CTL_VIEW_MSG_GET_SCROLL_PROC = 0x7ffffffd,   // lp: out FrameProc; sent to itself, answered by a skin
    CTL_VIEW_MSG_GET_PAGE = 0x7ffffffc,          // lp: out frame id
    CTL_VIEW_MSG_GET_VSCROLL = 0x7ffffffb,       // lp: out CtlViewScrollData
    CTL_VIEW_MSG_SHOW_SCROLL_BARS = 0x7ffffffa,  // wp: flag
    CTL_VIEW_MSG_ENSURE_VISIBLE = 0x7ffffff9,    // wp: const FrameBox* in page coordinates
    CTL_VIEW_MSG_SET_HEADER = 0x7ffffff8,        // wp: const CtlViewFrameDesc*
    CTL_VIEW_MSG_SET_HSCROLL_POS = 0x7ffffff7,   // wp: int32_t
    CTL_VIEW_MSG_SET_WHEEL_STEP = 0x7ffffff6,    // wp: pixels
    CTL_VIEW_MSG_SET_PAGE = 0x7ffffff5,          // wp: const CtlViewFrameDesc*
    CTL_VIEW_MSG_SET_VSCROLL_POS = 0x7ffffff4,   // wp: int32_t
    CTL_VIEW_MSG_SHOW_HEADER = 0x7ffffff3,       // wp: flag
};

// data: const CtlViewPageChanged*, after a layout that changed the page's size.
constexpr uint32_t CTL_VIEW_NOTIFY_PAGE_CHANGED = 0x7fffffff;

// How the page or the header is made; also the view's create param (null: no page yet).
struct CtlViewFrameDesc {
    uint32_t styles;  // FRAME_STYLE_SIZE_PARENT and FRAME_STYLE_SIZE_ANCESTOR are added
    FrameProc proc;
    uintptr_t createParam;
};

// A bar's state; all 0 when the bar does not exist.
struct CtlViewScrollData {
    uint32_t size;
    int32_t min;
    int32_t max;
    int32_t pos;
};

struct CtlViewPageChanged {
    float width, height;
    CtlViewScrollData hscroll;
    CtlViewScrollData vscroll;
};

// Child codes of the view's frames.
enum : uint32_t {
    CTL_VIEW_CHILD_CLIP = 0,  // the page is its child 0
    CTL_VIEW_CHILD_HEADER = 1,
    CTL_VIEW_CHILD_HSCROLL = 2,
    CTL_VIEW_CHILD_VSCROLL = 3,
};

uint32_t CtlViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

uint32_t CtlViewGetHeaderId(uint32_t frameId);
uint32_t CtlViewGetPageId(uint32_t frameId);
CtlViewScrollData CtlViewGetHScrollData(uint32_t frameId);
CtlViewScrollData CtlViewGetVScrollData(uint32_t frameId);
void CtlViewShowScrollBars(uint32_t frameId, bool show);
void CtlViewEnsureVisible(uint32_t frameId, const FrameBox& rect);
void CtlViewSetHeader(uint32_t frameId, const CtlViewFrameDesc& header);
void CtlViewSetHScrollPos(uint32_t frameId, int32_t pos);
void CtlViewSetWheelStep(uint32_t frameId, int32_t pixels);
void CtlViewSetPage(uint32_t frameId, const CtlViewFrameDesc& page);
void CtlViewSetVScrollPos(uint32_t frameId, int32_t pos);
void CtlViewShowHeader(uint32_t frameId, bool show);
