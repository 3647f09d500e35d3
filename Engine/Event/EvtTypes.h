#pragma once
// Engine events as handlers see them: the ids, the header each handler receives, and
// readers for payloads. Payloads may lie at any 4-byte boundary inside a queue block, so
// every field is read with a copy, never through a cast.

#include <stdint.h>
#include <string.h>

enum : unsigned {
    EVENT_ACTIVATE_APP = 0,
    EVENT_TICK = 1,
    EVENT_FRAME = 2,
    EVENT_CHAR = 3,
    EVENT_TIME_SET = 4,
    EVENT_MOUSE_LOCK = 5,
    EVENT_QUIT = 6,
    EVENT_FRAME_MISMATCH = 7,
    EVENT_DRIVER_ERROR = 8,
    EVENT_WINDOW_WAKE = 9,
    EVENT_DPI_CHANGED = 10,
    EVENT_PAD_CONNECTED = 11,
    EVENT_PAD_DISCONNECTED = 12,
    EVENT_PAD_AXIS = 13,
    EVENT_PAD_BUTTON_DOWN = 14,
    EVENT_PAD_BUTTON_UP = 15,
    EVENT_IME_CANDIDATE_OPEN = 16,
    EVENT_IME_CANDIDATE_CLOSE = 17,
    EVENT_IME_CANDIDATE_CHANGE = 18,
    EVENT_IME_CHAR = 19,
    EVENT_IME_STATE = 20,
    EVENT_IME_READING = 21,
    EVENT_IME_READING_CLOSE = 22,
    EVENT_IME_SELECTION = 23,
    EVENT_IME_COMPOSITION = 24,
    EVENT_CREATE = 25,
    EVENT_KEY_DOWN = 26,
    EVENT_KEY_UP = 27,
    EVENT_FOCUS_LOST = 28,
    EVENT_MOUSE_DELTA = 29,
    EVENT_MOUSE_DOWN = 30,
    EVENT_MOUSE_LEAVE = 31,
    EVENT_MOUSE_MOVE = 32,
    EVENT_MOUSE_UP = 33,
    EVENT_MOUSE_WHEEL = 34,
    EVENT_WINDOW_MOVED = 35,
    EVENT_MESSAGE = 36,
    EVENT_IME_NOTIFY = 37,
    EVENT_FOCUS_GAINED = 38,
    EVENT_CLIENT_SIZE = 39,
    EVENT_PLAYBACK_END = 40,
    EVENT_TIMER = 41,
    EVENT_TOUCH_RESERVED = 42,
    EVENT_TOUCH_DOWN = 43,
    EVENT_TOUCH_MOVE = 44,
    EVENT_TOUCH_UP = 45,
    EVENTS = 46,  // ids below this can have handlers
    EVENT_SIGNAL = 46,
    EVENT_FRAME_REPORT = 47,
    EVENT_NUM_IDS = 48,
};

enum : uint32_t {
    EVENT_HEADER_FLAG_FROM_QUEUE = 1,
    EVENT_HEADER_FLAG_LIVE = 2,  // raised in this run, not read from a recording
};

struct EventHeader {
    uint32_t flags;  // EVENT_HEADER_FLAG_*
    uint32_t id;
    uint32_t bytes;
    // Set it non-zero to stop the handlers after the current one; null for timers.
    uint32_t* handled;
    // EVENT_FRAME: the context's frame report, two words a handler may fill; else null.
    void* param;
};

typedef void (*EventHandler)(const EventHeader* header, const void* data);

// EVENT_MESSAGE payload: message id (u32), target (pointer-sized), data bytes (u32), data.
constexpr unsigned EVENT_MESSAGE_HEAD_BYTES = 4 + sizeof(uintptr_t) + 4;
// The largest data a message can carry: a queue record counts its payload in 16 bits.
constexpr unsigned EVENT_MESSAGE_MAX_BYTES = 0xFFFF - EVENT_MESSAGE_HEAD_BYTES;
// What a message of dataBytes takes in a queue: record header, message head, data, padding.
constexpr unsigned EventMessageQueuedBytes(unsigned dataBytes) {
    return (4 + EVENT_MESSAGE_HEAD_BYTES + dataBytes + 3) & ~3u;
}

struct EventMessage {
    uint32_t messageId;
    uintptr_t target;
    uint32_t bytes;
    const void* data;
};

// EVENT_TIME_SET payload: time (u64 file time), ms clock (u32), extra bytes (u32), extra data.
constexpr unsigned EVENT_TIME_SET_HEAD_BYTES = 16;

// What a timer handler receives as its data.
struct EventTimerData {
    uintptr_t param;
    float seconds;  // since the timer was set
};

inline uint32_t EventGetU32(const void* data, unsigned index) {
    uint32_t value;
    memcpy(&value, (const uint8_t*)data + 4 * index, sizeof(value));
    return value;
}

inline float EventGetF32(const void* data, unsigned index) {
    float value;
    memcpy(&value, (const uint8_t*)data + 4 * index, sizeof(value));
    return value;
}

// False when the payload is too short for its head or its data.
inline bool EventMessageGet(const void* payload, uint32_t payloadBytes, EventMessage* message) {
    if (payloadBytes < EVENT_MESSAGE_HEAD_BYTES)
        return false;
    const uint8_t* bytes = (const uint8_t*)payload;
    memcpy(&message->messageId, bytes, 4);
    memcpy(&message->target, bytes + 4, sizeof(uintptr_t));
    memcpy(&message->bytes, bytes + 4 + sizeof(uintptr_t), 4);
    message->data = bytes + EVENT_MESSAGE_HEAD_BYTES;
    return message->bytes <= payloadBytes - EVENT_MESSAGE_HEAD_BYTES;
}
