#include "Engine/Event/EvtOs.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Os/Linux/Ime/Ime.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Log.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtQueue.h"
#include "Engine/Event/EvtTypes.h"

#include <math.h>
#include <string.h>

constexpr unsigned KEY_WORDS = (EVENT_KEYS + 31) / 32;
constexpr unsigned TOUCHES = 32;

struct PadSlot {
    bool connected;
    OsGamepadState state;
};

// What the conversion of records keeps: held buttons and contacts, the lock, and the
// pointer's last normalised position.
struct InputState {
    uint32_t keys[KEY_WORDS];
    uint32_t modifiers;
    uint32_t held;
    uint32_t lockMask;
    uint32_t contacts;
    float pointerX, pointerY;
    uint32_t clientSize[2];
    uint32_t dpi[2];
    uint32_t imeState[2];
    PadSlot pads[OS_INPUT_MAX_GAMEPADS];
};

// What the dispatched mouse events said last: the words the queries read.
struct AsyncState {
    uint32_t x, y;
    uint32_t buttonState;
};

static InputState s_state;
static AsyncState s_asyncState;
// The input-method status the focused edit field reported.
static uint32_t s_imeStatus[2];
// The live queue of the last poll: mouse-lock events raised by a handler go there.
static EvtQueue* s_queue;

void EventOsReset() {
    memset(&s_state, 0, sizeof(s_state));
    memset(&s_asyncState, 0, sizeof(s_asyncState));
    memset(s_imeStatus, 0, sizeof(s_imeStatus));
    s_queue = nullptr;
}

static bool KeyIsSet(unsigned key) {
    return (s_state.keys[key / 32] >> (key % 32)) & 1;
}

static void KeySet(unsigned key, bool down) {
    uint32_t bit = 1u << (key % 32);
    if (down)
        s_state.keys[key / 32] |= bit;
    else
        s_state.keys[key / 32] &= ~bit;
    if (key <= 2) {
        if (down)
            s_state.modifiers |= 1u << key;
        else
            s_state.modifiers &= ~(1u << key);
    }
}

static void Push(EvtQueue* queue, unsigned id, unsigned bytes = 0, const void* data = nullptr, unsigned bytes2 = 0,
                 const void* data2 = nullptr) {
    if (!EvtQueuePushMarked(queue, id, bytes, data, bytes2, data2))
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Input event %u of %u bytes was not queued", id, bytes + bytes2);
}

static void PushWords(EvtQueue* queue, unsigned id, const uint32_t* words, unsigned count) {
    Push(queue, id, count * 4, words);
}

static uint32_t FloatBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

static float Normalise(int column, uint32_t size) {
    return size ? (float)column / (float)size : 0.0f;
}

static float NormaliseRow(int row, uint32_t size) {
    return size ? 1.0f - (float)(row + 1) / (float)size : 0.0f;
}

static void PushMouse(EvtQueue* queue, unsigned id, uint32_t button, uint32_t flag, float x, float y) {
    uint32_t words[6] = {button, flag, FloatBits(x), FloatBits(y), s_state.held, s_state.modifiers};
    PushWords(queue, id, words, 6);
}

static void PushDelta(EvtQueue* queue, const OsInputMsg* m) {
    PushMouse(queue, EVENT_MOUSE_DELTA, EVENT_BUTTON_NONE, 0, Normalise(m->x, s_state.clientSize[0]),
              -Normalise(m->y, s_state.clientSize[1]));
}

static void EndLock(EvtQueue* queue) {
    s_state.lockMask = 0;
    OsInputMouseUnlock();
    uint32_t ended = 1;
    PushWords(queue, EVENT_MOUSE_LOCK, &ended, 1);
}

// The input-method payloads: the block's head words, then the data the head counts.
static void PushPayload(EvtQueue* queue, unsigned id, const OsInputMsg* m, unsigned headWords, unsigned sizeWord) {
    const uint32_t* head = (const uint32_t*)m->data;
    unsigned bytes = head[sizeWord];
    Push(queue, id, headWords * 4, head, bytes, head + headWords);
}

static void PushComposition(EvtQueue* queue, const OsInputMsg* m) {
    const uint32_t* block = (const uint32_t*)m->data;
    // The event's head is the block's eight words and the size of the data after them.
    uint32_t head[9];
    memcpy(head, block, 8 * 4);
    uint64_t bytes = (uint64_t)block[6] + block[7];
    if (bytes > 0xFFFF) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Input-method composition of %u bytes dropped", (unsigned)bytes);
        return;
    }
    head[8] = (uint32_t)bytes;
    Push(queue, EVENT_IME_COMPOSITION, sizeof(head), head, head[8], block + 8);
}

static void ConvertTouch(EvtQueue* queue, const OsInputMsg* m) {
    unsigned contact = (unsigned)m->code;
    if (contact >= TOUCHES)
        return;
    uint32_t bit = 1u << contact;
    unsigned id;
    uint32_t pressure = 0;
    switch (m->kind) {
    case OS_MSG_TOUCH_DOWN:
        if (s_state.contacts & bit)
            return;
        s_state.contacts |= bit;
        id = EVENT_TOUCH_DOWN;
        pressure = (uint32_t)m->flags;
        break;
    case OS_MSG_TOUCH_MOVE:
        id = EVENT_TOUCH_MOVE;
        break;
    default:
        if (!(s_state.contacts & bit))
            return;
        s_state.contacts &= ~bit;
        id = EVENT_TOUCH_UP;
        break;
    }
    uint32_t words[5] = {contact, FloatBits(Normalise(m->x, s_state.clientSize[0])),
                         FloatBits(NormaliseRow(m->y, s_state.clientSize[1])), pressure, s_state.contacts};
    PushWords(queue, id, words, 5);
}

static void ConvertRecord(EvtQueue* queue, const OsInputMsg* m) {
    switch (m->kind) {
    case OS_MSG_CHAR:
    case OS_MSG_IME_CHAR: {
        // u16 character, two bytes of padding, repeat flag, modifier mask.
        uint32_t words[3] = {(uint32_t)(uint16_t)m->code, (uint32_t)m->flags, s_state.modifiers};
        PushWords(queue, m->kind == OS_MSG_CHAR ? EVENT_CHAR : EVENT_IME_CHAR, words, 3);
        break;
    }
    case OS_MSG_APP_0:
        Push(queue, EVENT_DRIVER_ERROR);
        break;
    case OS_MSG_APP_1:
        Push(queue, EVENT_WINDOW_WAKE);
        break;
    case OS_MSG_DPI: {
        s_state.dpi[0] = (uint32_t)m->x;
        s_state.dpi[1] = (uint32_t)m->y;
        PushWords(queue, EVENT_DPI_CHANGED, s_state.dpi, 2);
        break;
    }
    case OS_MSG_IME_CANDIDATE_OPEN:
    case OS_MSG_IME_CANDIDATE_CHANGE:
        if (m->data)
            PushPayload(queue, m->kind == OS_MSG_IME_CANDIDATE_OPEN ? EVENT_IME_CANDIDATE_OPEN : EVENT_IME_CANDIDATE_CHANGE,
                        m, 8, 7);
        break;
    case OS_MSG_IME_CANDIDATE_CLOSE:
        Push(queue, EVENT_IME_CANDIDATE_CLOSE);
        break;
    case OS_MSG_IME_STATE: {
        s_state.imeState[0] = (uint32_t)m->code;
        s_state.imeState[1] = (uint32_t)m->flags;
        uint32_t words[3] = {(uint32_t)m->x, (uint32_t)m->code, (uint32_t)m->flags};
        PushWords(queue, EVENT_IME_STATE, words, 3);
        break;
    }
    case OS_MSG_IME_READING:
        if (m->data)
            PushPayload(queue, EVENT_IME_READING, m, 4, 3);
        break;
    case OS_MSG_IME_READING_CLOSE:
        Push(queue, EVENT_IME_READING_CLOSE);
        break;
    case OS_MSG_IME_SELECTION: {
        // Caret, selection start and end.
        uint32_t words[3] = {(uint32_t)m->x, (uint32_t)m->code, (uint32_t)m->flags};
        PushWords(queue, EVENT_IME_SELECTION, words, 3);
        break;
    }
    case OS_MSG_IME_COMPOSITION:
        if (m->data)
            PushComposition(queue, m);
        break;
    case OS_MSG_KEY_DOWN:
    case OS_MSG_KEY_UP: {
        unsigned key = (unsigned)m->code;
        if (key >= EVENT_KEYS)
            break;
        if (m->kind == OS_MSG_KEY_DOWN) {
            KeySet(key, true);
        } else {
            if (!KeyIsSet(key)) {
                // Print screen has no down message of its own.
                if (key != 16)
                    break;
                KeySet(key, true);
                uint32_t down[3] = {key, (uint32_t)m->flags, s_state.modifiers};
                PushWords(queue, EVENT_KEY_DOWN, down, 3);
            }
            KeySet(key, false);
        }
        uint32_t words[3] = {key, (uint32_t)m->flags, s_state.modifiers};
        PushWords(queue, m->kind == OS_MSG_KEY_DOWN ? EVENT_KEY_DOWN : EVENT_KEY_UP, words, 3);
        break;
    }
    case OS_MSG_FOCUS_LOST:
        Push(queue, EVENT_FOCUS_LOST);
        break;
    case OS_MSG_MOUSE_DELTA:
        PushDelta(queue, m);
        break;
    case OS_MSG_BUTTON_DOWN: {
        unsigned button = (unsigned)m->code;
        if (button >= EVENT_BUTTONS || (s_state.held & (1u << button)))
            break;
        if (s_state.lockMask) {
            s_state.pointerX = INFINITY;
        } else {
            s_state.pointerX = Normalise(m->x, s_state.clientSize[0]);
            s_state.pointerY = NormaliseRow(m->y, s_state.clientSize[1]);
        }
        s_state.held |= 1u << button;
        PushMouse(queue, EVENT_MOUSE_DOWN, button, (uint32_t)m->flags, s_state.pointerX, s_state.pointerY);
        break;
    }
    case OS_MSG_MOUSE_LEAVE:
        Push(queue, EVENT_MOUSE_LEAVE);
        break;
    case OS_MSG_MOUSE_MOVE: {
        if (s_state.lockMask) {
            PushDelta(queue, m);
            break;
        }
        float x = Normalise(m->x, s_state.clientSize[0]);
        float y = NormaliseRow(m->y, s_state.clientSize[1]);
        if (x == s_state.pointerX && y == s_state.pointerY)
            break;
        s_state.pointerX = x;
        s_state.pointerY = y;
        PushMouse(queue, EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, 0, x, y);
        break;
    }
    case OS_MSG_BUTTON_UP: {
        unsigned button = (unsigned)m->code;
        if (button >= EVENT_BUTTONS || !(s_state.held & (1u << button)))
            break;
        if (s_state.lockMask & (1u << button)) {
            s_state.lockMask &= ~(1u << button);
            if (!s_state.lockMask)
                EndLock(queue);
        } else {
            s_state.pointerX = Normalise(m->x, s_state.clientSize[0]);
            s_state.pointerY = NormaliseRow(m->y, s_state.clientSize[1]);
        }
        s_state.held &= ~(1u << button);
        PushMouse(queue, EVENT_MOUSE_UP, button, 0, s_state.pointerX, s_state.pointerY);
        break;
    }
    case OS_MSG_CAPTURE_LOST:
        if (s_state.lockMask)
            EndLock(queue);
        for (unsigned button = 0; button < EVENT_BUTTONS; ++button)
            if (s_state.held & (1u << button)) {
                s_state.held &= ~(1u << button);
                PushMouse(queue, EVENT_MOUSE_UP, button, 0, s_state.pointerX, s_state.pointerY);
            }
        break;
    case OS_MSG_WHEEL: {
        if (s_state.lockMask)
            break;
        s_state.pointerX = Normalise(m->x, s_state.clientSize[0]);
        s_state.pointerY = NormaliseRow(m->y, s_state.clientSize[1]);
        PushMouse(queue, EVENT_MOUSE_WHEEL, FloatBits((float)m->code), 0, s_state.pointerX, s_state.pointerY);
        break;
    }
    case OS_MSG_MOVE: {
        uint32_t words[2] = {(uint32_t)m->x, (uint32_t)m->y};
        PushWords(queue, EVENT_WINDOW_MOVED, words, 2);
        break;
    }
    case OS_MSG_IME_NOTIFY:
        Push(queue, EVENT_IME_NOTIFY);
        break;
    case OS_MSG_ACTIVATE_APP: {
        uint32_t active = m->code != 0;
        PushWords(queue, EVENT_ACTIVATE_APP, &active, 1);
        break;
    }
    case OS_MSG_ACTIVATE:
        if (m->code)
            break;
        // Keys held while the window goes inactive never see their key-up.
        for (unsigned key = 0; key < EVENT_KEYS; ++key)
            if (KeyIsSet(key)) {
                uint32_t words[3] = {key, 0, 0};
                PushWords(queue, EVENT_KEY_UP, words, 3);
            }
        memset(s_state.keys, 0, sizeof(s_state.keys));
        s_state.modifiers = 0;
        break;
    case OS_MSG_FOCUS_GAINED:
        Push(queue, EVENT_FOCUS_GAINED);
        break;
    case OS_MSG_SIZE:
        s_state.clientSize[0] = (uint32_t)m->x;
        s_state.clientSize[1] = (uint32_t)m->y;
        PushWords(queue, EVENT_CLIENT_SIZE, s_state.clientSize, 2);
        break;
    case OS_MSG_TOUCH_CANCEL:
        for (unsigned contact = 0; contact < TOUCHES; ++contact)
            if (s_state.contacts & (1u << contact)) {
                uint32_t words[5] = {contact, FloatBits(Normalise(m->x, s_state.clientSize[0])),
                                     FloatBits(NormaliseRow(m->y, s_state.clientSize[1])), 0, 0};
                PushWords(queue, EVENT_TOUCH_UP, words, 5);
            }
        s_state.contacts = 0;
        break;
    case OS_MSG_TOUCH_DOWN:
    case OS_MSG_TOUCH_MOVE:
    case OS_MSG_TOUCH_UP:
        ConvertTouch(queue, m);
        break;
    default:
        // Device changes, timers and kinds nobody raises.
        break;
    }
}

static bool KindHasPayload(uint32_t kind) {
    return kind == OS_MSG_IME_CANDIDATE_OPEN || kind == OS_MSG_IME_CANDIDATE_CHANGE || kind == OS_MSG_IME_READING ||
           kind == OS_MSG_IME_COMPOSITION;
}

void EventOsConvert(EvtQueue* queue, const OsInputMsg* osMsg) {
    ASSERT(queue);
    ASSERT(osMsg);
    ConvertRecord(queue, osMsg);
    if (KindHasPayload(osMsg->kind) && osMsg->data)
        MemFree(osMsg->data);
}

static void PlatformRecord(void* context, const OsInputMsg* msg) {
    EventOsConvert((EvtQueue*)context, msg);
}

static bool SameStick(float ax, float ay, float bx, float by) {
    return ax == bx && ay == by;
}

static void PollPads(EvtQueue* queue) {
    for (unsigned pad = 0; pad < OS_INPUT_MAX_GAMEPADS; ++pad) {
        PadSlot& slot = s_state.pads[pad];
        OsGamepadState now = {};
        bool connected = OsSdlIsHeld() && OsInputGamepadRead(pad, &now);
        if (!connected)
            now = OsGamepadState();
        if (connected && !slot.connected) {
            slot.state = OsGamepadState();
            uint32_t word = pad;
            PushWords(queue, EVENT_PAD_CONNECTED, &word, 1);
            slot.connected = true;
        }
        const OsGamepadState& was = slot.state;
        if (!SameStick(now.leftX, now.leftY, was.leftX, was.leftY)) {
            uint32_t words[4] = {pad, 0, FloatBits(now.leftX), FloatBits(now.leftY)};
            PushWords(queue, EVENT_PAD_AXIS, words, 4);
        }
        if (!SameStick(now.rightX, now.rightY, was.rightX, was.rightY)) {
            uint32_t words[4] = {pad, 1, FloatBits(now.rightX), FloatBits(now.rightY)};
            PushWords(queue, EVENT_PAD_AXIS, words, 4);
        }
        if (now.leftTrigger != was.leftTrigger) {
            uint32_t words[4] = {pad, 2, FloatBits(now.leftTrigger), 0};
            PushWords(queue, EVENT_PAD_AXIS, words, 4);
        }
        if (now.rightTrigger != was.rightTrigger) {
            uint32_t words[4] = {pad, 3, FloatBits(now.rightTrigger), 0};
            PushWords(queue, EVENT_PAD_AXIS, words, 4);
        }
        uint32_t changed = now.buttons ^ was.buttons;
        for (uint32_t bit = 0; bit < 32; ++bit)
            if (changed & (1u << bit)) {
                uint32_t words[2] = {pad, bit};
                PushWords(queue, (now.buttons & (1u << bit)) ? EVENT_PAD_BUTTON_DOWN : EVENT_PAD_BUTTON_UP, words, 2);
            }
        slot.state = now;
        if (!connected && slot.connected) {
            uint32_t word = pad;
            PushWords(queue, EVENT_PAD_DISCONNECTED, &word, 1);
            slot.connected = false;
        }
    }
}

void EventOsPoll(EvtQueue* queue) {
    ASSERT(queue);
    s_queue = queue;
    // What the input method sent on its own (its state after a focus change) joins the queue.
    ImePoll();
    bool quit = false;
    if (OsSdlIsHeld())
        while (!quit && OsInputPumpMessage(&quit)) {
        }
    OsInputMsg record;
    for (;;) {
        memset(&record, 0, sizeof(record));
        if (!OsInputRead(&record))
            break;
        EventOsConvert(queue, &record);
    }
    PollPads(queue);
    OsInputPollPlatforms(PlatformRecord, queue);
    if (quit)
        Push(queue, EVENT_QUIT);
}

void EventOsNote(unsigned id, const void* payload) {
    switch (id) {
    case EVENT_DPI_CHANGED:
        s_state.dpi[0] = EventGetU32(payload, 0);
        s_state.dpi[1] = EventGetU32(payload, 1);
        break;
    case EVENT_KEY_DOWN:
    case EVENT_KEY_UP: {
        // A replayed key code comes from a file.
        unsigned key = EventGetU32(payload, 0);
        if (key < EVENT_KEYS)
            KeySet(key, id == EVENT_KEY_DOWN);
        s_state.modifiers = EventGetU32(payload, 2) & 7;
        break;
    }
    case EVENT_MOUSE_DOWN:
    case EVENT_MOUSE_MOVE:
    case EVENT_MOUSE_UP:
    case EVENT_MOUSE_WHEEL:
        s_asyncState.x = EventGetU32(payload, 2);
        s_asyncState.y = EventGetU32(payload, 3);
        s_asyncState.buttonState = EventGetU32(payload, 4);
        break;
    case EVENT_CLIENT_SIZE:
        s_state.clientSize[0] = EventGetU32(payload, 0);
        s_state.clientSize[1] = EventGetU32(payload, 1);
        break;
    case EVENT_IME_STATE:
        // Needed by the edit control's input method: a field that gains the focus reads
        // the state, replayed ones too.
        s_state.imeState[0] = EventGetU32(payload, 1);
        s_state.imeState[1] = EventGetU32(payload, 2);
        break;
    default:
        break;
    }
}

bool EventIsKeyDown(unsigned key) {
    ASSERT(key < EVENT_KEYS);
    return KeyIsSet(key);
}

bool EventIsKeyToggled(unsigned key) {
    ASSERT(key < EVENT_KEYS);
    return key == 5 && OsInputIsCapsLockOn(5);
}

bool EventIsButtonDown(unsigned button) {
    ASSERT(button < EVENT_BUTTONS);
    return (s_asyncState.buttonState >> button) & 1;
}

uint32_t EventOsGetModifiers() {
    return s_state.modifiers;
}

void EventOsGetClientSize(uint32_t size[2]) {
    size[0] = s_state.clientSize[0];
    size[1] = s_state.clientSize[1];
}

void EventOsGetDpi(uint32_t dpi[2]) {
    dpi[0] = s_state.dpi[0];
    dpi[1] = s_state.dpi[1];
}

void EventOsGetImeState(uint32_t state[2]) {
    state[0] = s_state.imeState[0];
    state[1] = s_state.imeState[1];
}

bool EventOsLockMouse(unsigned button) {
    ASSERT(s_asyncState.buttonState);
    ASSERT(button < EVENT_BUTTONS);
    if (EventIsPlayback())
        return true;
    uint32_t bit = 1u << button;
    if (!(s_asyncState.buttonState & bit) || (s_state.lockMask & bit))
        return true;
    if (!OsInputMouseLock())
        return false;
    bool first = !s_state.lockMask;
    s_state.lockMask |= bit;
    if (first && s_queue) {
        uint32_t began = 0;
        PushWords(s_queue, EVENT_MOUSE_LOCK, &began, 1);
    }
    return true;
}

// Needed by the edit control's input method.

void EvtOsSetImeStatus(const uint32_t status[2]) {
    ASSERT(status);
    s_imeStatus[0] = status[0];
    s_imeStatus[1] = status[1];
}

void EvtOsGetImeStatus(uint32_t status[2]) {
    status[0] = s_imeStatus[0];
    status[1] = s_imeStatus[1];
}
