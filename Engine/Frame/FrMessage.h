#pragma once
// Broadcast UI messages and the key remap table, as far as the preferences use them. The
// frame tree is not built yet: a frame that wants a broadcast registers a receiver for the
// message id here.

#include <stdint.h>

constexpr uint32_t FRAME_MSG_KEY_MAPPING_CHANGED = 75;
constexpr uint32_t FRAME_MSG_EX = 85;
constexpr unsigned FRAME_KEY_REMAP_ENTRIES = 117;

typedef void (*FrameMessageProc)(void* user, uint32_t msgId, uintptr_t param1, uintptr_t param2);

// msgId FRAME_MSG_KEY_MAPPING_CHANGED or FRAME_MSG_EX and up.
void FrameRegisterMessage(uint32_t msgId, FrameMessageProc proc, void* user);
void FrameUnregisterMessage(uint32_t msgId, FrameMessageProc proc, void* user);

// msgId below FRAME_MSG_EX stops the program.
void FrameBroadcastMessage(uint32_t msgId, uintptr_t param1, uintptr_t param2);

// count must be FRAME_KEY_REMAP_ENTRIES; copies the key codes and tells every frame.
void FrameSetKeyRemapTable(unsigned count, const uint32_t* table);
const uint32_t* FrameGetKeyRemapTable();

// A frame's position: its flags and four edges, in the order the frame layout keeps them.
struct FramePosition {
    uint32_t flags;
    float coords[4];
};
