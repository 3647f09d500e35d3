// Input events from a recording: any sequence of engine input events with any payloads
// reaches the frame handlers of a small screen (key registrations, a modal-free pop-up tree,
// an ephemeral menu, a drag source with a drop target and a drag frame, a frame that closes
// itself when released) on a device whose driver accepts every buffer. Nothing may stop or
// read or write out of bounds, and no press may outlive the screen.
// Input: records of {event selector, payload length, payload bytes}; selector 0xFF is a tick,
// 0xF0 to 0xFE drive the touch and gamepad pointers.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtTypes.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Gr/GrDevice.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

void Check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        fprintf(stderr, "check failed at line %d\n", line);
        abort();
    }
}

// Reads nothing and accepts everything, as a driver that records would.
uint32_t AcceptAll(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

PropContext* s_context;
HGrDevice s_device;

// The context's event pump is idle work of the I/O layer: it must end before that layer.
void Finish() {
    HandleClose(s_device);
    s_device = nullptr;
    PropContextSet(nullptr);
    PropContextDestroy(s_context);
}

// Graphics handles belong to the interactive context; the device lives for the run.
void StartOnce() {
    static bool s_started = [] {
        s_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(s_context);
        // The routing reads the context's clock (activity and tick times).
        TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, AcceptAll);
        s_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        Check(s_device != nullptr);
        GrDeviceSetMode(s_device, GR_MODE_WINDOWED);
        atexit(Finish);
        return true;
    }();
    (void)s_started;
}

enum : uint32_t {
    CODE_MENU_BUTTON = 1,
    CODE_SOURCE = 2,
    CODE_TARGET = 3,
    CODE_CLOSER = 4,
    CODE_KEYS = 5,
};

uint32_t s_menu;
uint32_t s_dragCode;

void Place(uint32_t id, float x, float y, float w, float h) {
    FrameSetRectEx(id, {x, y}, {w, h}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
}

uint32_t PlainProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t ScreenProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    // The class-wide messages name no frame.
    uint32_t code = hdr.frameId ? FrameGetChildCode(hdr.frameId) : 0;
    switch (hdr.msgId) {
    case FRAME_MSG_MOUSE_DOWN:
        if (code == CODE_MENU_BUTTON && !FrameIsValid(s_menu)) {
            // An ephemeral menu with an item, itself holding a nested ephemeral frame.
            s_menu = FrameCreate(hdr.frameId, FRAME_STYLE_EPHEMERAL, 10, ScreenProc, 0, nullptr);
            Place(s_menu, 0, -60, 80, 60);
            uint32_t item = FrameCreate(s_menu, 0, 11, ScreenProc, 0, nullptr);
            Place(item, 5, 5, 70, 20);
            uint32_t nested = FrameCreate(item, FRAME_STYLE_EPHEMERAL, 12, ScreenProc, 0, nullptr);
            Place(nested, 70, 0, 40, 40);
        }
        if (code == CODE_SOURCE) {
            static const uint8_t s_payload[5] = {1, 2, 3, 4, 5};
            const FrameMouseMsg* msg = (const FrameMouseMsg*)wparam;
            uint32_t flags = msg->button == 2 ? FRAME_DRAG_DROP_ON_PRESS : 0;
            FrameBeginDrag(hdr.frameId, msg->button, flags, ++s_dragCode, s_payload,
                           msg->flags & FRAME_MOUSE_DOUBLE_CLICK ? 0 : sizeof(s_payload));
            if (msg->button == 1)
                FrameCreateDragFrame(0, PlainProc, 0, {30, 30}, {15, 15});
            FrameLockMouse(msg->button);
        }
        break;
    case FRAME_MSG_MOUSE_UP:
        if (code == CODE_CLOSER)
            FrameDestroy(hdr.frameId);
        break;
    case FRAME_MSG_DRAG_OVER:
    case FRAME_MSG_DROP: {
        const FrameDragMsg* msg = (const FrameDragMsg*)wparam;
        Check(msg->result != 0);
        *(uint32_t*)msg->result = msg->dragCode & 1;
        // The data is the drag's own copy or the source's block: both readable.
        if (msg->data)
            Check(((const uint8_t*)msg->data)[4] == 5);
        break;
    }
    case FRAME_MSG_DRAG_END:
        FrameDestroyDragFrame();
        break;
    case FRAME_MSG_KEY_DOWN:
        if (code == CODE_KEYS && *(const uint32_t*)wparam == 20)
            FrameCancelDrag();
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t Child(uint32_t parent, uint32_t code, float x, float y, float w, float h, uint32_t style = 0) {
    uint32_t id = FrameCreate(parent, style, code, ScreenProc, 0, nullptr);
    Place(id, x, y, w, h);
    return id;
}

void BuildScreen() {
    uint32_t window = Child(0, 0, 20, 20, 600, 440, FRAME_STYLE_POPUP);
    Child(window, CODE_MENU_BUTTON, 10, 380, 100, 40);
    uint32_t source = Child(window, CODE_SOURCE, 10, 10, 150, 150);
    FrameSetMouseFlags(source, FRAME_MOUSE_FLAG_MIDDLE | FRAME_MOUSE_FLAG_RIGHT | FRAME_MOUSE_FLAG_WHEEL, 0);
    uint32_t target = Child(window, CODE_TARGET, 200, 10, 150, 150);
    FrameSetMouseFlags(target, FRAME_MOUSE_FLAG_DROP | FRAME_MOUSE_FLAG_WHEEL | FRAME_MOUSE_FLAG_WHEEL2, 0);
    Child(target, CODE_CLOSER, 20, 20, 50, 50);
    uint32_t keys = Child(window, CODE_KEYS, 400, 10, 150, 150);
    FrameRegisterKey(keys, 20, FRAME_KEY_FLAG_ANY_MODIFIERS);
    FrameRegisterKey(keys, 9, FRAME_KEY_FLAG_PRIORITY);
    FrameRegisterKey(keys, 110, FRAME_KEY_FLAG_ANY_MODIFIERS | FRAME_KEY_FLAG_REPEAT);
    FrameRegisterKey(keys, 34, 0);
    FrameRegisterAnyKey(keys, FRAME_KEY_FLAG_REPEAT);
    // A frame that takes nothing but the wheel, over part of the source.
    uint32_t wheel = Child(window, 6, 100, 100, 100, 100);
    FrameSetMouseFlags(wheel, FRAME_MOUSE_FLAG_WHEEL, FRAME_MOUSE_FLAGS_ALL);
    FrameLayoutPass();
}

void Tick() {
    FrameLayoutPass();
    IFrameMouseUpdate();
    IFrameCursorUpdate();
}

void Dispatch(uint32_t id, const uint8_t* payload, uint32_t bytes) {
    uint32_t handled = 0;
    EventHeader header = {EVENT_HEADER_FLAG_FROM_QUEUE, id, bytes, &handled, nullptr};
    switch (id) {
    case EVENT_CHAR:
        IFrameKeyOnChar(&header, payload);
        break;
    case EVENT_MOUSE_LOCK:
        IFrameCursorOnShowState(&header, payload);
        break;
    case EVENT_IME_STATE:
        IFrameKeyOnImeStatus(&header, payload);
        break;
    case EVENT_KEY_DOWN:
        IFrameKeyOnKeyDown(&header, payload);
        break;
    case EVENT_KEY_UP:
        IFrameKeyOnKeyUp(&header, payload);
        break;
    case EVENT_MOUSE_DELTA:
        IFrameMouseOnLockedDelta(&header, payload);
        break;
    case EVENT_MOUSE_DOWN:
        IFrameMouseOnButtonDown(&header, payload);
        break;
    case EVENT_MOUSE_LEAVE:
        IFrameMouseOnLeave(&header, payload);
        break;
    case EVENT_MOUSE_MOVE:
        IFrameMouseOnMove(&header, payload);
        break;
    case EVENT_MOUSE_UP:
        IFrameMouseOnButtonUp(&header, payload);
        break;
    case EVENT_MOUSE_WHEEL:
        IFrameMouseOnWheel(&header, payload);
        break;
    default:
        if ((id >= EVENT_IME_CANDIDATE_OPEN && id <= EVENT_IME_CHAR) ||
            (id >= EVENT_IME_READING && id <= EVENT_IME_COMPOSITION))
            IFrameKeyOnImeEvent(&header, payload);
        break;
    }
}

// The pointers the gamepad and touch emulate, which no event of their own reaches yet.
void Emulate(unsigned which, const uint8_t* payload, uint32_t bytes) {
    float words[2] = {0, 0};
    memcpy(words, payload, bytes < sizeof(words) ? bytes : sizeof(words));
    const Vec2 point = {words[0], words[1]};
    switch (which) {
    case 0:
        IFrameMouseTouchPress(point, bytes & 1);
        break;
    case 1:
        IFrameMouseTouchMove(point);
        break;
    case 2:
        IFrameMouseTouchDelta(point);
        break;
    case 3:
        IFrameMouseTouchRelease();
        break;
    case 4:
        IFrameMouseTouchCancel();
        break;
    case 5:
        IFrameMouseGamepadMove(point);
        break;
    case 6:
        IFrameMouseGamepadPress(point, bytes & 1);
        break;
    case 7:
        IFrameMouseGamepadRelease();
        break;
    case 8:
        IFrameMouseGamepadScroll(words[0], words[1]);
        break;
    default:
        IFrameMouseSetInputMode(FRAME_INPUT_MOUSE);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14)
        return 0;
    StartOnce();
    IFrameCreateRoot();
    IFrameSetScreenSize(640, 480);
    IFrameSetUnitsPerPixel(1);
    BuildScreen();

    // The payload sits in a buffer of its own so that a read past its length is seen.
    size_t at = 0;
    while (at + 2 <= size) {
        uint8_t selector = data[at];
        uint32_t bytes = data[at + 1];
        at += 2;
        if (bytes > size - at)
            bytes = (uint32_t)(size - at);
        if (selector == 0xFF) {
            Tick();
        } else if (selector >= 0xF0) {
            Emulate(selector - 0xF0, data + at, bytes);
        } else {
            uint8_t* payload = (uint8_t*)malloc(bytes ? bytes : 1);
            Check(payload != nullptr);
            memcpy(payload, data + at, bytes);
            Dispatch(selector % EVENTS, payload, bytes);
            free(payload);
        }
        at += bytes;
    }
    Tick();

    IFrameDestroyRoot();
    IFrameReleaseIds();
    Check(!FrameIsValid(1));
    s_menu = 0;
    return 0;
}
