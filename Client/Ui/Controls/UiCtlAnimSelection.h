#pragma once
// The animated selection frame: a dotted ring along the edge of the frame whose texture runs
// round it at a steady speed, driven by a 60 Hz frame timer; the offset grows with the
// elapsed time the timer reports, so the speed does not depend on the frame rate.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t UI_CTL_ANIM_SELECTION_STYLE_SMALL = 0x1000;  // slower, thinner ring

// Round-trips of the texture a second, and the ring's width in units of the frame's size.
float UiCtlAnimSelectionSpeed(uint32_t style);
float UiCtlAnimSelectionRingWidth(uint32_t style);
// The next offset, in [0, 1).
float UiCtlAnimSelectionStep(float offset, float speed, float elapsed);
// The ring over the unit square: 10 vertices (outer then inner at the corners, u 0, 0.25, 0.5,
// 0.75, 1 round them, shifted by -offset), v from v0 (outer) to v1 (inner); 24 indices.
struct UiCtlAnimSelectionVertex {
    float x, y, z, u, v;
};
void UiCtlAnimSelectionRing(float ringWidth, float offset, float v0, float v1, UiCtlAnimSelectionVertex out[10],
                            uint16_t indices[24]);

uint32_t UiCtlAnimSelectionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Tests: the frame's current offset.
float IUiCtlAnimSelectionOffset(uint32_t frameId);
