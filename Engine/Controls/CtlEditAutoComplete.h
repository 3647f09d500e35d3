#pragma once
// The auto-complete edit (CtlEditAutoCompleteProc): an edit field with a set of candidate
// strings given by its owner. While the field has the focus and holds text, a drop-down
// list below it shows the candidates that begin with the typed text, ignoring case, in
// natural order; typing completes the text inline from the first shown candidate, Up and
// Down walk the list and activating a candidate takes it. The class sits on top of
// CtlEditProc, so the edit's styles, messages and notifies stay as they are; the edit's
// own notify CTL_EDIT_NOTIFY_CHANGED still reaches the parent.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The list is opened on focus gain and kept while the field is empty (then it shows every
// candidate).
constexpr uint32_t CTL_EDIT_AUTO_STYLE_SHOW_ALL = 0x4000000;

// Child code of the drop-down list.
constexpr uint32_t CTL_EDIT_AUTO_CHILD_CANDIDATE_LIST = 0;

// wp of CTL_EDIT_AUTO_MSG_SET_CANDIDATES: coded texts lying one after another, each
// terminated; totalChars counts all their characters with the terminators. Only the block
// within totalChars is read: a string running past it ends the block, empty strings are
// skipped.
struct CtlEditAutoCandidatesMsg {
    const char16_t* strings;
    uint32_t reserved;  // not read
    uint32_t totalChars;
};

// lp of CTL_EDIT_AUTO_MSG_GET_METRICS, pre-filled with the defaults.
struct CtlEditAutoMetrics {
    FrameProc itemProc;  // CtlTextSelectableProc
    FrameProc listProc;  // CtlViewProc, made with a selectable frame list as its page
    float xOffset;       // 0
    float extraWidth;    // 0
    float yOffsetAbove;  // 0, added (y grows upwards) when the list opens above the field
    float yOffsetBelow;  // 0, added when the list opens below the field
    float maxHeight;     // 100
};

enum : uint32_t {
    // Replaces the candidate set: equal ones (ignoring case) keep their items and ids.
    CTL_EDIT_AUTO_MSG_SET_CANDIDATES = 97,  // wp: const CtlEditAutoCandidatesMsg*
    CTL_EDIT_AUTO_MSG_GET_METRICS = 98,     // lp: CtlEditAutoMetrics*; sent to itself, answered by skins
};

uint32_t CtlEditAutoCompleteProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
