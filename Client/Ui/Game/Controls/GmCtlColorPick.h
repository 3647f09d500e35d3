#pragma once
// The colour picker: a grid of swatches, one per colour of its list, with the picked one
// ringed. A press on a swatch picks it and tells the parent its index; the parent may also
// select an index itself. Swatches are drawn from the dye's colour over a neutral base.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The create record.
struct GmCtlColorPickParam {
    const uint32_t* colors;  // dye values (0 to 13); copied
    uint32_t reserved0, reserved1;
    uint32_t count;
    uint32_t rows;    // the swatches are laid out in this many rows; 0 counts as 1
    int32_t initial;  // -1: none picked
};

constexpr uint32_t GM_CTL_COLOR_PICK_MAX = 32;

enum : uint32_t {
    GM_CTL_COLOR_PICK_MSG_GET = 85,     // answers the picked index, -1 none
    GM_CTL_COLOR_PICK_MSG_SELECT = 86,  // wp: index below the count, or -1 for none
};
// Raised with the pressed swatch's index as its data.
constexpr uint32_t GM_CTL_COLOR_PICK_NOTIFY_PICKED = 7;

// The rect {x0, y0, x1, y1} of swatch index in a client of width x height, the first row at
// the top, the swatches square-ish with a gap between them.
void GmCtlColorPickSwatchRect(uint32_t index, uint32_t count, uint32_t rows, float width, float height,
                              float rect[4]);
// The swatch index at a client point, -1 for none.
int32_t GmCtlColorPickHit(uint32_t count, uint32_t rows, float width, float height, float x, float y);
// The swatch colour (0xAARRGGBB) of a dye.
uint32_t GmCtlColorPickSwatchColor(uint32_t dye);

uint32_t GmCtlColorPickProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
