#pragma once
// The content part of every frame: its opacity and fade, and which of its content layers
// must be rebuilt.

#include "Base/Rtl/List.h"

#include <stdint.h>

constexpr unsigned FRAME_CONTENT_LAYERS = 10;

struct Frame;
struct FrameVeil;

struct FrameContent {
    float m_fadeSeconds = 0;
    float m_fadeElapsed = 0;
    uint32_t m_fadeFlags = 0;
    float m_fadeSource = 0;
    float m_fadeTarget = 0;
    uint32_t m_invalidLayers = (1u << FRAME_CONTENT_LAYERS) - 1;  // every layer at first
    FrameVeil* m_veil = nullptr;  // a modal frame's fade-in veil
    float m_opacity = 1.0f;
    TLink m_fadeLink;
    TLink m_contentLink;
};

void IFrameContentInit(Frame* frame);
// A modal frame gets its veil.
void IFrameContentApplyStyle(Frame* frame);
// Reacts to changes of visibility and of FRAME_STATE_FOCUS.
void IFrameContentOnState(Frame* frame, uint32_t state, uint32_t changed);
void IFrameContentDestroy(Frame* frame);
