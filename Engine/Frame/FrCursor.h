#pragma once
// Cursors: which image the pointer shows and how. Six standard arts, set by the game from
// image files; any frame may carry its own art; the art in force follows the hovered frame.
// A device with a hardware cursor gets the art as a device command, else a small model is
// drawn at the pointer after the frames. A show counter hides and shows the cursor.
#include "Base/Rtl/MathTypes.h"
#include "Engine/Event/EvtTypes.h"

#include <stdint.h>

struct Frame;
struct HandleRec;
typedef HandleRec* HGrMaterial;
typedef HandleRec* HGrTexture;

constexpr uint32_t FRAME_CURSORS = 6;
// Standard cursor 0 is the arrow of frames without own art.
constexpr uint32_t FRAME_CURSOR_ARROW = 0;
// The capability bit of device metric 19 that says the device has a hardware cursor.
constexpr uint32_t FRAME_CURSOR_CAPS_HARDWARE = 0x40;

// The standard art takes a copy of the file's texture and the hot spot (pixels from the
// image's top-left); the art in force is not switched.
void FrameSetStandardCursorArt(uint32_t cursor, const char16_t* filename, int32_t hotX, int32_t hotY);
// The frame's own art becomes a copy of standard cursor `cursor`.
void FrameSetCursor(uint32_t frameId, uint32_t cursor);
// The texture (or the file's) is copied into the frame's own art.
void FrameSetCursorTexture(uint32_t frameId, HGrTexture texture);
void FrameSetCursorImage(uint32_t frameId, const char16_t* filename);
// The frame's own art takes the file and the hot spot and is in force at once, hovered or not.
void FrameSetCursorArt(uint32_t frameId, const char16_t* filename, int32_t hotX, int32_t hotY);
void FrameClearCursor(uint32_t frameId);
// Shown while the show counter is 0 or more.
bool FrameIsCursorShown();
// The standard cursor in force while no frame is hovered.
void FrameSetDefaultCursor(uint32_t cursor);

// The framework's own side.

// A cursor art, owned by whoever holds it.
struct FrameCursorArt {
    int32_t hotX = 0;  // the hot spot, pixels from the image's top-left corner
    int32_t hotY = 0;
    HGrMaterial material = nullptr;  // made from the texture on first need
    HGrTexture texture = nullptr;    // the art's own 32 x 32 cursor texture
    bool dirty = false;              // the device must be sent the art again
    bool arrow = false;              // a copy of standard cursor 0: the gamepad pointer does not mirror it
};

struct FrameCursor {
    FrameCursorArt* m_art = nullptr;
};

// The root's cursor part (the first) makes the standard arts, the last frees them.
void IFrameCursorInit(Frame* frame);
void IFrameCursorDestroy(Frame* frame);

// Called by the frame system (FrApi).
// Engine event 5: the event system's cursor show state (one data word).
void IFrameCursorOnShowState(const EventHeader* header, const void* data);
// The show counter's step: show or hide once. Returns whether the cursor was shown before.
bool FrameShowCursor(bool show);
// Before drawing: the device cursor takes dirty art. After drawing: the software model.
void IFrameCursorUpdate();
void IFrameCursorDraw();
// The root's size or the device changed: a software model is rebuilt.
void IFrameCursorOnScreenChange();

// Called by the mouse routing: the hovered frame changed (null: none), and the pointer
// moved (fractions of the screen, y up).
void IFrameCursorChoose(Frame* hovered);
void IFrameCursorOnPointer(const Vec2& fraction);
// For tests: whether a software model exists, the art in force and a standard art.
bool IFrameCursorIsSoftware();
const FrameCursorArt* IFrameCursorGetActiveArt();
const FrameCursorArt* IFrameCursorGetStandardArt(uint32_t cursor);
