#pragma once
// Frame messages. A frame's behaviour is its stack of frame procedures (classes): a message
// goes to the top class that may take it, and each class passes what it does not handle
// down with FrameDefProc. Around that sit notifications (a child tells itself, then its
// parent) and broadcasts (every frame registered for a message id gets it, in the order
// in which they registered).

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Engine/Frame/FrText.h"

#include <stdint.h>

struct FrameMsgHdr {
    uint32_t frameId;   // 0 for the class-wide messages 4, 5 and 6
    uint32_t msgId;
    uintptr_t* param;   // the class's own word in the frame's class stack; null for 4, 5 and 6
    uint32_t style;     // a copy of the frame's style word
    uint32_t flags;     // a copy of the class's flags
    uint32_t reserved;  // the class's index in the stack
};

typedef uint32_t (*FrameProc)(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// Class flag bit 31 belongs to the framework; bits 0-30 to the class.
constexpr uint32_t CLASS_FLAG_DISPATCHABLE = 0x80000000;

// Messages below FRAME_MSG_EX are the framework's; each class numbers its own from there.
enum : uint32_t {
    FRAME_MSG_RENDER_CONTENT = 1,
    FRAME_MSG_ACTIVATE = 2,
    FRAME_MSG_CHAR = 3,
    FRAME_MSG_CLASS_CREATE = 4,
    FRAME_MSG_CLASS_REGISTER = 5,
    FRAME_MSG_CLASS_UNREGISTER = 6,
    FRAME_MSG_CLOSE_QUERY = 7,
    FRAME_MSG_BUILD_CONTENT = 8,
    FRAME_MSG_CREATE = 9,
    FRAME_MSG_CREATED = 10,
    FRAME_MSG_DESTROY = 11,
    FRAME_MSG_ENABLE = 12,
    FRAME_MSG_GAMEPAD_ADDED = 13,
    FRAME_MSG_GAMEPAD_REMOVED = 14,
    FRAME_MSG_GAMEPAD_ACTION = 15,
    FRAME_MSG_GAMEPAD_AXIS = 16,
    FRAME_MSG_GAMEPAD_BUTTON_DOWN = 17,
    FRAME_MSG_GAMEPAD_BUTTON_UP = 18,
    FRAME_MSG_GAMEPAD_QUERY = 19,
    FRAME_MSG_GAMEPAD_FLICK = 20,
    FRAME_MSG_GET_BORDERS = 21,
    FRAME_MSG_HIT_TEST_CLIENT = 22,
    FRAME_MSG_HIT_TEST = 23,
    FRAME_MSG_IME_CANDIDATES = 24,
    FRAME_MSG_IME_CANDIDATES_CLOSE = 25,
    FRAME_MSG_IME_CANDIDATES_OPEN = 26,
    FRAME_MSG_IME_MODE = 27,
    FRAME_MSG_IME_READING_CLOSE = 28,
    FRAME_MSG_IME_READING = 29,
    FRAME_MSG_IME_SELECTION = 30,
    FRAME_MSG_IME_COMPOSITION = 31,
    FRAME_MSG_KEY_DOWN = 32,
    FRAME_MSG_FOCUS = 33,
    FRAME_MSG_KEY_UP = 34,
    FRAME_MSG_OPACITY = 35,
    FRAME_MSG_MOUSE_DOWN = 36,
    FRAME_MSG_MOUSE_HOVER = 37,
    FRAME_MSG_DRAG_END = 38,
    FRAME_MSG_DRAG_MOVE = 39,
    FRAME_MSG_DROP = 40,
    FRAME_MSG_DRAG_TARGET = 41,
    FRAME_MSG_DRAG_OVER = 42,
    FRAME_MSG_NONCLIENT_STATE = 43,
    FRAME_MSG_MOUSE_MOVE = 44,
    FRAME_MSG_MOUSE_DELTA = 45,
    FRAME_MSG_MOUSE_UP = 46,
    FRAME_MSG_MOUSE_WHEEL = 47,
    FRAME_MSG_MOUSE_WHEEL2 = 48,
    FRAME_MSG_CHILD_NOTIFY = 49,
    FRAME_MSG_NOTIFY = 50,
    FRAME_MSG_PLACE_TOGGLE = 51,
    FRAME_MSG_RECT_CHANGED = 52,
    FRAME_MSG_RENDER_3D = 53,
    FRAME_MSG_SHOW = 54,
    FRAME_MSG_LAYOUT = 55,
    FRAME_MSG_MEASURE = 56,
    FRAME_MSG_TEXT_STYLE = 57,
    FRAME_MSG_TEXT_DECODED = 58,
    FRAME_MSG_TIMER = 59,
    FRAME_MSG_TOUCH_CANCEL = 60,
    FRAME_MSG_TOUCH_DOWN = 61,
    FRAME_MSG_TOUCH_MOVE = 62,
    FRAME_MSG_TOUCH_UP = 63,
    FRAME_MSG_MOVE_BEGIN = 64,
    FRAME_MSG_MOVE_END = 65,
    FRAME_MSG_SIZE_BEGIN = 66,
    FRAME_MSG_SIZE_END = 67,
    // The framework's broadcasts.
    FRAME_MSG_UPDATE = 68,
    FRAME_MSG_FRAME_TIME = 69,
    FRAME_MSG_GAMEPAD_MODE = 70,
    FRAME_MSG_GAMEPAD_POINTER = 71,
    FRAME_MSG_GAMEPAD_BINDINGS = 72,
    FRAME_MSG_GAMEPAD_MODIFIER = 73,
    FRAME_MSG_IME_STATUS = 74,
    FRAME_MSG_KEY_REMAP = 75,
    FRAME_MSG_LANGUAGE = 76,
    FRAME_MSG_CURSOR_SHOW = 77,
    FRAME_MSG_HOVER_CHANGED = 78,
    FRAME_MSG_POSTED = 79,
    FRAME_MSG_ENGINE_EVENT_37 = 80,
    FRAME_MSG_PREPARE = 81,
    FRAME_MSG_RENDER_DONE = 82,
    FRAME_MSG_ROOT_RESIZED = 83,
    FRAME_MSG_TOOLTIP = 84,
    FRAME_MSG_EX = 85,
};

// Notify codes below FRAME_NOTIFY_EX are raised only by the framework.
enum : uint32_t {
    FRAME_NOTIFY_CLOSE = 1,
    FRAME_NOTIFY_CREATED = 2,
    FRAME_NOTIFY_DESTROYED = 3,
    FRAME_NOTIFY_LAYOUT = 4,
    FRAME_NOTIFY_MOUSE_DOWN = 5,
    FRAME_NOTIFY_TOUCH_DOWN = 6,
    FRAME_NOTIFY_EX = 7,
};

// wparam of FRAME_MSG_CLASS_CREATE: the class names its base through the out words.
struct FrameClassCreate {
    uint32_t parentId;  // the root's id for a top-level frame
    uint32_t* style;    // the new frame's style word; the class may add bits
    uintptr_t createParam;
    FrameProc* baseProc;
    uint32_t* baseFlags;
    uintptr_t* baseParam;
};

// wparam of FRAME_MSG_NOTIFY and FRAME_MSG_CHILD_NOTIFY.
struct FrameNotification {
    uint32_t frameId;  // the notifying frame
    uint32_t childCode;
    uint32_t code;
    uintptr_t data;
    uintptr_t param;
};

// msgId FRAME_MSG_EX and up; the top dispatchable class answers.
uint32_t FrameSendMessage(uint32_t frameId, uint32_t msgId, uintptr_t wparam, uintptr_t lparam);
// Sends msgId with the address of a TextLayoutRequest built from the arguments.
uint32_t FrameSendTextMessage(uint32_t frameId, uint32_t msgId, const char16_t* text, int32_t count,
                              const float rect[4], uint32_t layoutFlags, uint32_t fontEffects, uint32_t userValue,
                              TextLayoutParams* params, TArray<HGrModel>* models);
// Passes a message to the next class down that has a procedure; 0 at the bottom.
uint32_t FrameDefProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// Pushes a class on top of the stack and sends it FRAME_MSG_CREATE; returns its index.
unsigned FrameSubclass(uint32_t frameId, FrameProc proc, uint32_t flags);
// The slot's param must be 0; the old class gets FRAME_MSG_DESTROY, the new one FRAME_MSG_CREATE.
void FrameReplaceClass(uint32_t frameId, unsigned index, FrameProc proc, uint32_t flags);
// Removes the top class (index must be the top) without a message.
void FrameUnsubclass(uint32_t frameId, unsigned index);
// For every slot holding proc: flags = set | (flags & ~clear).
void FrameSetClassFlags(uint32_t frameId, FrameProc proc, uint32_t set, uint32_t clear);
bool FrameHasClass(uint32_t frameId, FrameProc proc);

// notifyId FRAME_NOTIFY_EX and up.
void FrameNotify(uint32_t childId, uint32_t notifyId, uintptr_t data, uintptr_t param);

// A frame is registered at most once per id; any id may be registered.
void FrameRegisterMessage(uint32_t frameId, uint32_t msgId);
void FrameUnregisterMessage(uint32_t frameId, uint32_t msgId);
// msgId FRAME_MSG_EX and up; every registered frame in registration order, then the
// receivers of FrMessage.
void FrameBroadcastMessage(uint32_t msgId, uintptr_t wparam, uintptr_t lparam);

// The framework's own side.

struct Frame;
struct FrameBroadcastNode;

struct FrameClass {
    FrameProc proc;
    uintptr_t param;  // 0 until the class's create handler fills it, 0 again after its destroy
    uint32_t flags;
};

// The msg part of a frame. Each class slot is a block of its own, so the address of its
// param word in a message header stays good while the stack grows under the handler; the
// first slot a frame takes lives in the record itself.
struct FrameMsg {
    FrameMsg();
    ~FrameMsg();
    FrameMsg(const FrameMsg&) = delete;
    FrameMsg& operator=(const FrameMsg&) = delete;

    // What a delivery to the top class reads comes first and, with the frame's style word
    // just before the part, shares the record's first cache line: the top slot, its index,
    // the id and the record's own slot. A frame with one class is reached in one line.
    FrameClass* m_top = nullptr;  // the last slot of m_classes; null without classes
    uint32_t m_frameId = 0;
    uint32_t m_topIndex = 0;
    FrameClass m_ownSlot = {nullptr, 0, 0};
    uint32_t m_childCode = 0;
    bool m_ownSlotUsed = false;
    // Changed through the msg part only, which keeps m_top and m_topIndex with it.
    TArray<FrameClass*> m_classes;  // index 0 the deepest base, the last the top class
    TList<FrameBroadcastNode> m_registrations;
};

// Stores the child code and gives the frame its id.
void IFrameMsgInit(Frame* frame, uint32_t childCode);
// Builds the class stack from the classes' answers to FRAME_MSG_CLASS_CREATE; each class's
// create param is appended to createParams, index by index.
void IFrameMsgBuildClasses(Frame* frame, uint32_t parentId, FrameProc proc, uintptr_t createParam,
                           TArray<uintptr_t>* createParams);
// FRAME_MSG_CREATE to every class, base first, each dispatchable from just before its message.
void IFrameMsgCreateClasses(Frame* frame, const TArray<uintptr_t>& createParams);
// FRAME_MSG_DESTROY to every class, top first, then the stack goes.
void IFrameMsgDestroyClasses(Frame* frame);
// Frees the broadcast registrations and releases the id; after the program's last frame
// every class ever used gets FRAME_MSG_CLASS_UNREGISTER.
void IFrameMsgDestroy(Frame* frame);

// Delivery to the top dispatchable class, for any message but 9 and 11.
uint32_t IFrameSendMessage(Frame* frame, uint32_t msgId, uintptr_t wparam, uintptr_t lparam);
// The same found by walking the class stack from its top, as deliveries did before the top
// slot was kept beside the id: the reference the delivery is tested against.
uint32_t IFrameSendMessageWalkingTheStack(Frame* frame, uint32_t msgId, uintptr_t wparam, uintptr_t lparam);
// Notification with any code, framework codes included.
void IFrameNotify(Frame* frame, uint32_t code, uintptr_t data, uintptr_t param);
// Broadcast of any id, the framework's 13, 14 and 68-84 included.
void IFrameBroadcast(uint32_t msgId, uintptr_t wparam, uintptr_t lparam);
