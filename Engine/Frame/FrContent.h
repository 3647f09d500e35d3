#pragma once
// Content layers: a frame draws what its procedures put into its numbered layers of
// graphics models, built in its client coordinates. Layers are built lazily: an invalid
// layer is filled during the next render tick, when the frame answers
// FRAME_MSG_BUILD_CONTENT (and the background FRAME_MSG_RENDER_CONTENT) with the
// FrameSetContent operations below, which may only be called for a layer being built.
// Also the frame's opacity (at once or faded), the blinking caret layer and the veil that
// fades in under a modal frame.
//
// Layers 0-3 and 9 are projected over the parent clip and may cover the frame's borders;
// 4-8 over the frame's own clip rect. 0 background, 6 text, 7 caret.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>

constexpr unsigned FRAME_CONTENT_LAYERS = 10;
constexpr uint32_t FRAME_CONTENT_ALL_LAYERS = (1u << FRAME_CONTENT_LAYERS) - 1;
constexpr unsigned FRAME_CONTENT_CARET_LAYER = 7;

// What changed of a frame, as the layout pass and the operations below tell the content.
enum : uint32_t {
    FRAME_CONTENT_CLIENT_RESIZED = 0,  // every layer rebuilt
    FRAME_CONTENT_CLIENT_MOVED = 1,    // every built layer re-placed, nothing rebuilt
    FRAME_CONTENT_FRAME_RESIZED = 2,
    FRAME_CONTENT_FRAME_MOVED = 3,
    FRAME_CONTENT_LAYERS_CHANGED = 4,  // the layers of a non-zero mask rebuilt
};

enum : uint32_t {
    FRAME_FADE_DESTROY = 0x1,      // destroy the frame on the tick after the fade ends
    FRAME_FADE_FOCUS = 0x2,        // give it the keyboard focus when the fade ends
    FRAME_FADE_FROM_SOURCE = 0x4,  // jump to the source opacity first
};

// FRAME_MSG_RENDER_CONTENT: draw an element into a layer being built.
struct FrameRenderContentMsg {
    uint32_t element;  // 0 from the frame system: the background
    uint32_t param;
    float rect[4];     // client coordinates
    uint32_t layer;
    HGrModel* model;   // optional out model
};

// FRAME_MSG_BUILD_CONTENT: fill the layers of the mask.
struct FrameBuildContentMsg {
    uint32_t layers;
    float width, height;  // of the client rect
    float clientRect[4];  // 0, 0, width, height
    float frameRect[4];   // in client coordinates
    uint32_t nonclient[2];
};

// FRAME_MSG_OPACITY, to a frame with FRAME_STATE_OWN_OPACITY.
struct FrameOpacityMsg {
    float opacity;  // effective
};

// The builders. rect: x0, y0, x1, y1 in client coordinates, each snapped up to a whole
// pixel. With an out model the caller gets the model and the layer keeps a reference of its
// own; without one the layer keeps the only reference.
void FrameSetContentImage(uint32_t frameId, const float rect[4], HFrameImageList list, uint32_t index,
                          uint32_t layer, HGrModel* model);
// Texture coordinates from texPos to texPos + texSize.
void FrameSetContentTexture(uint32_t frameId, const float rect[4], HGrMaterial material, Vec2 texSize,
                            Vec2 texPos, uint32_t layer, HGrModel* model);
void FrameSetContentOutline(uint32_t frameId, const float rect[4], uint32_t color, uint32_t dashMask,
                            uint32_t layer, HGrModel* model);
// An empty rect builds nothing and gives no model.
void FrameSetContentArt(uint32_t frameId, const float rect[4], const char16_t* artFilename, Coord2u artSize,
                        Coord2u artPos, Coord2u regionSize, uint32_t texOp, uint32_t materialFlags,
                        uint32_t layer, HGrModel* model);
// margins: left, bottom, right, top.
void FrameSetContentArtGridEx(uint32_t frameId, const float rect[4], const float margins[4],
                              const char16_t* artFilename, Coord2u artSize, uint32_t texOp,
                              uint32_t materialFlags, uint32_t layer, HGrModel* model);
// Each margin a third of the art on its axis.
void FrameSetContentArtGrid(uint32_t frameId, const float rect[4], const char16_t* artFilename, Coord2u artSize,
                            uint32_t texOp, uint32_t materialFlags, uint32_t layer, HGrModel* model);
// Each model gets a reference of the layer's own.
void FrameSetContentModels(uint32_t frameId, uint32_t count, const HGrModel* models, uint32_t layer);
// FrameBuildTextModels into the layer. With a model list the caller keeps the models it
// received (the layer adds its own references); without one the layer keeps them.
void FrameSetContentText(uint32_t frameId, const char16_t* text, int32_t count, const float rect[4], uint32_t flags,
                         int32_t style, uint32_t effects, uint32_t color, TextLayoutParams* params,
                         TArray<HGrModel>* models, uint32_t layer);
constexpr unsigned FRAME_CONTENT_TEXT_LAYER = 6;
// A text layout request (FrameSendTextMessage) laid out as FrameSetContentText does, in the
// frame's own text style and colour, into the text layer.
void FrameSetContentTextParams(uint32_t frameId, const TextLayoutRequest* request);
// Has the frame's procedures draw an element into a layer being built.
void FrameRenderContent(uint32_t frameId, uint32_t element, uint32_t param, const float rect[4], uint32_t layer,
                        HGrModel* model);

void FrameInvalidate(uint32_t frameId);
void FrameInvalidateLayers(uint32_t frameId, uint32_t layers);

// The frame's own opacity, 0..1; descendants up to the next popup or overlay multiply it.
void FrameSetOpacity(uint32_t frameId, float opacity);
float FrameGetOpacity(uint32_t frameId);
// From source to target over seconds; a frame at another opacity joins the fade where that
// opacity lies on it. FRAME_FADE_* flags.
void FrameFade(uint32_t frameId, float seconds, float sourceOpacity, float targetOpacity, uint32_t flags);

// Once per render tick after the layout pass: rebuilds the invalid layers, destroys the
// frames whose fade ended on the last tick, blinks the caret, advances fades and veils.
void FrameContentTick(float seconds);

struct Frame;
struct FrameVeil;

struct FrameContent {
    Frame* m_frame = nullptr;
    float m_fadeSeconds = 0;
    float m_fadeElapsed = 0;
    uint32_t m_fadeFlags = 0;
    float m_fadeSource = 0;
    float m_fadeTarget = 0;
    uint32_t m_invalidLayers = FRAME_CONTENT_ALL_LAYERS;
    FrameVeil* m_veil = nullptr;  // a modal frame's fade-in veil
    TArray<HGrModel> m_layers[FRAME_CONTENT_LAYERS];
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
// One of the FRAME_CONTENT_* elements; layers only for FRAME_CONTENT_LAYERS_CHANGED.
void IFrameContentInvalidate(Frame* frame, uint32_t element, uint32_t layers);

// For drawing: a layer's models, and the veil's model (null when none).
const TArray<HGrModel>& IFrameContentGetLayer(const Frame* frame, unsigned layer);
HGrModel IFrameContentGetVeilModel(const Frame* frame);
// The frame's opacity multiplied up to the nearest popup or overlay, clamped to 0..1.
float IFrameContentGetEffectiveOpacity(const Frame* frame);
// Frames still waiting for a rebuild, fading, and veiled; for the tests' clean-up checks.
unsigned IFrameContentPendingCount();
// The focus frame whose caret blinks, and whether it is shown now.
Frame* IFrameContentGetCaret(bool* shown);
