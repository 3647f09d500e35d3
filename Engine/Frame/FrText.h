#pragma once
// Frame texts: the request a control hands a text to another control with, and the text
// part of every frame (its style, taken over from the parent when the frame is made).

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>

constexpr int32_t FRAME_TEXT_STYLE_DEFAULT = -1;

struct TextLayoutParams;

// The record whose address FrameSendTextMessage sends as wparam.
struct TextLayoutRequest {
    const char16_t* text;
    int32_t count;  // -1: up to the terminating 0
    float rect[4];  // left, bottom, right, top
    uint32_t layoutFlags;
    uint32_t fontEffects;
    uint32_t userValue;  // for the receiving control; the layout does not read it
    TextLayoutParams* params;
    TArray<HGrModel>* models;
};

// The framework's own side.

struct Frame;

struct FrameText {
    int32_t m_style = FRAME_TEXT_STYLE_DEFAULT;
};

// parent is null for the root.
void IFrameTextInit(Frame* frame, const Frame* parent);
// Pending decodes of the frame's texts end with it.
void IFrameTextRelease(Frame* frame);
