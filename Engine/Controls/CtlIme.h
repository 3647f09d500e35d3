#pragma once
// The input-method windows an edit field shows while it composes: the candidate window
// (CtlImeCandProc), one page of the input method's candidates, numbered, with page buttons
// or a scroll bar and a page label, whose clicks go back to the input method as device
// commands or page keys; and the reading window (CtlImeReadingProc), the reading strings
// in a row or a column with the selected one marked. The edit creates both as popups and
// hands them their data as message 85.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// ---- Candidate window

// Child codes.
enum : uint32_t {
    CTL_IME_CAND_CHILD_NEXT_PAGE = 0,
    CTL_IME_CAND_CHILD_PREV_PAGE = 1,
    CHILD_CANDIDATE_FIRST = 2,
    CHILD_CANDIDATE_TERM = 12,  // at most 10 candidates on a page
    CTL_IME_CAND_CHILD_SCROLL = 13,
    CTL_IME_CAND_CHILD_PAGE_LABEL = 14,
};

enum : uint32_t {
    CTL_IME_CAND_MSG_SET_DATA = 85,     // wp: const CtlImeCandData*
    CTL_IME_CAND_MSG_GET_METRICS = 86,  // lp: CtlImeCandMetrics*, pre-filled; sent to itself, a skin answers
};

// The page the input method shows. The strings are read within stringBytes: a page
// running past it ends there, its missing strings shown empty.
struct CtlImeCandData {
    uint32_t vertical;     // 1: one candidate per line; 0: all in one row
    uint32_t count;        // candidates in all
    uint32_t firstNumber;  // the number of the page's first item; 10 is shown as 0
    int32_t selection;     // absolute candidate index, -1 none
    uint32_t pageStart;    // the absolute index of the page's first candidate
    uint32_t pageSize;
    uint32_t curPageSize;  // candidates on this page
    uint32_t stringBytes;  // bytes behind strings
    const char16_t* strings;  // curPageSize terminated strings, one after another
};

struct CtlImeCandMetrics {
    FrameProc nextPageProc;  // child 0
    FrameProc prevPageProc;  // child 1
    FrameProc itemProc;      // children 2 to 11
    FrameProc scrollProc;    // child 13
    FrameProc labelProc;     // child 14
    float prevPageGap;       // left of the previous-page button
    float scrollGap;         // left of the scroll bar
    float labelGap;          // left of the page label
    float numberWidthHorizontal;
    float minWidthVertical;
    float numberWidthVertical;
};

uint32_t CtlImeCandProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// ---- Reading window

constexpr unsigned CTL_IME_READING_STRINGS = 20;  // more are dropped

enum : uint32_t {
    CTL_IME_READING_MSG_SET_DATA = 85,     // wp: const CtlImeReadingData*
    CTL_IME_READING_MSG_RENDER_TEXT = 86,  // wp: TextLayoutRequest*, sent to itself for each string
};

// The strings are read within stringBytes, as the candidates are.
struct CtlImeReadingData {
    uint32_t horizontal;
    uint32_t count;
    int32_t selection;  // index of the marked string, -1 none
    uint32_t stringBytes;  // bytes behind strings
    const char16_t* strings;  // count terminated strings, one after another
};

uint32_t CtlImeReadingProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
