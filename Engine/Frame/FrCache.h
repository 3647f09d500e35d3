#pragma once
// The render cache: the visible frames in draw order (the draw list, rebuilt only when the
// tree or a frame's visibility changes) and the commands that draw their content layers
// (viewport changes, runs of models, 3-D render requests; rebuilt only when some content
// changed). Every render tick executes the commands. Pointer routing reads the same draw
// list to find the topmost frame under a point.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>

// FRAME_MSG_RENDER_3D, to a frame with FRAME_STYLE_CLIP between its layers 0-3 and 4-8.
struct FrameRender3dMsg {
    float seconds;
    float viewport[4];  // its clip rect as fractions 0..1 of the screen
};

// Draws the frame tree; once per render tick with the tick's seconds.
void FrameRenderFrames(float seconds);
// The frames in draw order, the topmost last.
void FrameGetDrawList(uint32_t* count, const uint32_t** frameIds);
uint32_t FrameGetDrawOrder(uint32_t frameId);
// Counts shows and hides; frames with FRAME_STATE_INTERFACE are drawn while the shows are
// not fewer than the hides.
void FrameShowInterface(bool show);
bool FrameIsInterfaceShown();

struct Frame;

struct FrameCache {
    uint32_t m_drawOrder = 0;  // assigned when the draw list is built
};

enum : uint32_t {
    FRAME_CACHE_DRAW_MODELS = 0,
    FRAME_CACHE_RENDER_3D = 1,
    FRAME_CACHE_CLIENT_VIEWPORT = 2,
    FRAME_CACHE_FRAME_VIEWPORT = 3,
};

struct FrameCacheCommand {
    uint32_t kind;
    uint32_t index;  // first model, or the frame's place in the command frames
    uint32_t count;
};

void IFrameCacheInit(Frame* frame);
// Reacts to a change of the frame's visibility.
void IFrameCacheOnState(Frame* frame, uint32_t state, uint32_t changed);
void IFrameCacheDestroy(Frame* frame);
// The draw order is rebuilt before the next drawing.
void IFrameCacheInvalidateOrder();
// The commands are rebuilt before the next drawing: a content layer changed its models.
void IFrameCacheInvalidateCommands();
// The device the frames are drawn with (null: the default one).
void IFrameCacheSetDevice(HGrDevice device);
// The draw list as frames, rebuilt first when invalid.
const TArray<Frame*>& IFrameCacheGetDrawList();
// The commands, their models and the frames they name, built first when missing.
const TArray<FrameCacheCommand>& IFrameCacheGetCommands();
const TArray<HGrModel>& IFrameCacheGetModels();
const TArray<Frame*>& IFrameCacheGetCommandFrames();
// Builds of the draw list and of the commands so far.
unsigned IFrameCacheGetBuildCount(bool commands);
