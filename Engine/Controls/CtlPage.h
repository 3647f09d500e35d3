#pragma once
// Tab pages: several pages (child frames the caller's procs make) and one tab button per
// page; clicking a tab shows its page and hides the others. The tabs sit in a row along the
// top, shrinking to fit the width or wrapping into further rows, and a skin subclassed on
// the control gives pages and tabs their look by answering CTL_PAGE_MSG_GET_METRICS.
//
// A page's child code is its page code (0 or more); its tab's is the complement of it, so
// every tab code is negative as an int32_t.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    // While there is at most one tab it is hidden, the page takes the whole height and the
    // skin is asked for its single-tab procs.
    CTL_PAGE_STYLE_HIDE_SINGLE_TAB = 0x2000,
    CTL_PAGE_STYLE_FIT_PAGE_HEIGHT = 0x8000,  // measured height: the current page's, not the tallest
    CTL_PAGE_STYLE_FIT_PAGE_WIDTH = 0x10000,  // measured width: the current page's, not the widest
    CTL_PAGE_STYLE_WRAP_TABS = 0x20000,       // tabs go on in rows below instead of shrinking
};

enum : uint32_t {
    CTL_PAGE_MSG_ADD_PAGE = 85,          // wp: const CtlPageItem*; lp: out uint32_t page frame, may be null
    CTL_PAGE_MSG_DISABLE_PAGE = 86,      // wp: page code; disables its tab
    CTL_PAGE_MSG_ENABLE_PAGE = 87,       // wp: page code
    CTL_PAGE_MSG_GET_CURRENT = 88,       // lp: out int32_t, -1 for none
    CTL_PAGE_MSG_GET_PAGE_FRAME = 89,    // wp: page code; lp: out uint32_t
    CTL_PAGE_MSG_GET_PAGE_CODE = 90,     // wp: tab button code; lp: out int32_t
    CTL_PAGE_MSG_IS_PAGE_ENABLED = 91,   // wp: page code; lp: out int32_t
    CTL_PAGE_MSG_SELECT = 92,            // wp: page code; no notify
    CTL_PAGE_MSG_GET_METRICS = 93,       // wp: the single-tab flag; lp: CtlPageMetrics*
};

enum : uint32_t {
    CTL_PAGE_NOTIFY_SELECT = 7,  // the user picked a page; data: its page code
    CTL_PAGE_NOTIFY_PAGE = 8,    // a page raised a notify; data: const CtlPageNotify*
};

struct CtlPageItem {
    uintptr_t tabParam;  // the tab button's create param (its coded label, or 0)
    uint32_t pageStyles;
    int32_t pageCode;
    FrameProc pageProc;
    uintptr_t pageParam;
};

// The skin's procs (null: none) are pushed onto every page and tab; lengths in frame units.
struct CtlPageMetrics {
    FrameProc pageProc;
    FrameProc tabProc;
    float leftInset;
    float tabGap;
    float pageGap;  // between the tab rows and the page
    float rowHeight;
    float minTabWidth;
};

struct CtlPageNotify {
    int32_t pageCode;
    uint32_t code;
    uintptr_t data;
};

uint32_t CtlPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

constexpr bool CtlPageIsBtnCode(int32_t code) {
    return code < 0;
}

// The new page's frame.
uint32_t CtlPageAddPage(uint32_t frameId, uintptr_t tabParam, uint32_t pageStyles, int32_t pageCode,
                        FrameProc pageProc, uintptr_t pageParam);
uint32_t CtlPageGetPageFrame(uint32_t frameId, int32_t pageCode);
int32_t CtlPageGetPageCode(uint32_t frameId, int32_t btnCode);
bool CtlPageIsPageEnabled(uint32_t frameId, int32_t pageCode);
