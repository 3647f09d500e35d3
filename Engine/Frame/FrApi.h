#pragma once
// Frames: every element of the user interface is a frame of one tree under the root frame,
// named everywhere by a 32-bit frame id. A frame's behaviour is its class stack (FrMsg.h).
// A destroyed frame's id stays unusable until the next time step, then comes back, the
// most recently released first.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HGrDevice;

enum : uint32_t {
    FRAME_STATE_OFFSET = 0x1,          // an offset was set; children are clipped
    FRAME_STATE_CLIPPED = 0x2,         // the frame rect lies wholly outside its visible area
    FRAME_STATE_CREATED = 0x4,         // every class has had its create message
    FRAME_STATE_DESTROYING = 0x8,      // destruction has begun (never cleared)
    FRAME_STATE_DISABLED = 0x10,
    FRAME_STATE_FOCUS = 0x20,
    FRAME_STATE_MOUSE_OVER = 0x40,
    FRAME_STATE_DRAG_TARGET = 0x80,
    FRAME_STATE_HIDDEN = 0x200,
    FRAME_STATE_OWN_OPACITY = 0x400,   // gets FRAME_MSG_OPACITY instead of faded models
    FRAME_STATE_LAID_OUT = 0x800,
    FRAME_STATE_NO_RENDER_3D = 0x1000,
    FRAME_STATE_LAYOUT_DIRTY = 0x2000,
    FRAME_STATE_INTERFACE = 0x4000,    // hidden with the interface; set in every new frame
    FRAME_STATE_NC_MOVE = 0x8000,
    FRAME_STATE_NC_SIZE = 0x10000,
    FRAME_STATE_TRANSPARENT = 0x20000, // the opacity rounds to 0 of 255
};

// A frame is visible when neither it nor an ancestor has one of these.
constexpr uint32_t FRAME_STATE_VISIBILITY_MASK = FRAME_STATE_TRANSPARENT | FRAME_STATE_HIDDEN | FRAME_STATE_CLIPPED;

// Bits below 0x1000 are the framework's; from 0x1000 up they belong to the frame's classes.
enum : uint32_t {
    FRAME_STYLE_HIDDEN = 0x1,
    FRAME_STYLE_DISABLED = 0x2,
    FRAME_STYLE_EPHEMERAL = 0x8,
    FRAME_STYLE_MODAL = 0x10,
    FRAME_STYLE_POPUP = 0x20,
    FRAME_STYLE_CLIP = 0x40,
    FRAME_STYLE_FILL = 0x80,
    FRAME_STYLE_SIZE_PARENT = 0x100,
    FRAME_STYLE_SIZE_ANCESTOR = 0x200,
    FRAME_STYLE_OVERLAY = 0x400,  // never together with FRAME_STYLE_POPUP
};

// parentId 0: the root. A null proc makes a frame without classes. createParam goes to the
// top class; name (may be null) is what form files bind the frame by.
uint32_t FrameCreate(uint32_t parentId, uint32_t style, uint32_t childCode, FrameProc proc, uintptr_t createParam,
                     const char16_t* name);
// Destroys the frame and its subtree; an id that is no longer valid is ignored.
void FrameDestroy(uint32_t frameId);
// Destroys every child, the last first, and keeps the frame.
void FrameDestroyChildren(uint32_t frameId);
// Asks the frame (FRAME_MSG_CLOSE_QUERY), then its parent (FRAME_NOTIFY_CLOSE), and
// destroys the frame unless one of them keeps it.
void FrameClose(uint32_t frameId);

// Never stops: callers that may hold the id of a frame destroyed since test with it.
bool FrameIsValid(uint32_t frameId);
// Neither the frame nor an ancestor has a bit of FRAME_STATE_VISIBILITY_MASK.
bool FrameIsVisible(uint32_t frameId);
// No FRAME_STATE_DISABLED on the frame or its ancestors up to the nearest popup or overlay.
bool FrameIsEnabledInTree(uint32_t frameId);
// 1 when the frame's state word holds FRAME_STATE_FOCUS (0x20), else 0.
uint32_t FrameTestState32(uint32_t frameId);

// The frame system. FrameSystemInit binds the device to the event system, registers the
// frame handlers of the engine events on the current event context and builds the root
// frame; from then on the context's time steps and render ticks drive the interface.
// Nothing is drawn until the window has a size. Played back on a context whose current
// folder holds a "Capture" folder, every drawn tick is saved there as "%08u.bmp".
void FrameSystemInit(HGrDevice device);
void FrameSystemShutdown();  // no effect when not initialised
bool FrameSystemIsInitialized();

// Interface size settings; each that changes the root size queues the whole tree for layout.
// DPI scaling is off until turned on; forcedDpi 0 takes the window's DPI.
void FrameSetDpiScaling(bool enabled, uint32_t forcedDpi);
void FrameSetInterfaceSize(int32_t sizeClass);
int32_t FrameGetInterfaceSize();
bool FrameIsInterfaceSizeAuto();
void FrameSetLanguage(uint32_t language, uint32_t flags);
void FrameSetSizeOffset(int32_t offset);

// The interface-hiding counter: shown while it is 0 or more.
void FrameShowInterface(bool show);
bool FrameIsInterfaceShown();

// The event system's input state: buttons below EVENT_BUTTONS, keys below EVENT_KEYS.
bool FrameIsMouseButtonDown(uint32_t button);
bool FrameIsKeyDown(uint32_t key);
bool FrameIsKeyToggled(uint32_t key);

// Each coordinate rounded up to a whole pixel of the root.
void FrameRoundRectToPixel(const float rect[4], float out[4]);

// The smoothed and the raw frame time of the last time step, in seconds.
float FrameGetFrameTime();
float FrameGetRawFrameTime();

// What the frame system's broadcasts point to, valid during the message.
struct FrameTimeMsg {  // FRAME_MSG_FRAME_TIME
    float smoothed;    // seconds
    float raw;
};
struct FrameUpdateMsg {  // FRAME_MSG_UPDATE
    float smoothed;
    float raw;
    void* param;  // the render event's frame report
};
struct FrameGamepadModeMsg {  // FRAME_MSG_GAMEPAD_MODE
    int32_t gamepadIndex;     // -1 when the mode is off
    uint32_t mode;
};
struct FrameImeStatusMsg {  // FRAME_MSG_IME_STATUS
    uint32_t oldStatus;
    uint32_t newStatus;
};
struct FrameLanguageMsg {  // FRAME_MSG_LANGUAGE
    uint32_t language;
    uint32_t flag;  // bit 1 of FrameSetLanguage's flags
};
struct FramePostedMsg {  // FRAME_MSG_POSTED: a posted event (EVENT_MESSAGE)
    uint32_t messageId;
    uintptr_t target;
    uint32_t bytes;
    const void* data;
};
