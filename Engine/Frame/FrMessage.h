#pragma once
// Receivers: plain callbacks that get broadcasts without being frames, for code that
// listens where no frame exists (as the preferences' tests do), and the key remap table.
// Every FrameBroadcastMessage reaches the frames registered for the id first, then the
// receivers of the id in the order they were added.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The remap table's broadcast under the name its first users know it by.
constexpr uint32_t FRAME_MSG_KEY_MAPPING_CHANGED = FRAME_MSG_KEY_REMAP;
constexpr unsigned FRAME_KEY_REMAP_ENTRIES = 117;

typedef void (*FrameMessageProc)(void* user, uint32_t msgId, uintptr_t param1, uintptr_t param2);

// msgId FRAME_MSG_KEY_MAPPING_CHANGED or FRAME_MSG_EX and up.
void FrameRegisterMessage(uint32_t msgId, FrameMessageProc proc, void* user);
void FrameUnregisterMessage(uint32_t msgId, FrameMessageProc proc, void* user);

// count must be FRAME_KEY_REMAP_ENTRIES; copies the key codes and tells every frame.
void FrameSetKeyRemapTable(unsigned count, const uint32_t* table);
const uint32_t* FrameGetKeyRemapTable();
// count must be FRAME_KEY_REMAP_ENTRIES; copies the table out.
void FrameGetKeyRemapTable(unsigned count, uint32_t* table);

// A frame's position: its flags and four edges, in the order the frame layout keeps them.
struct FramePosition {
    uint32_t flags;
    float coords[4];
};

// The broadcast's last step: the receivers of msgId.
void IFrameMessageSendReceivers(uint32_t msgId, uintptr_t param1, uintptr_t param2);
