#include "Engine/Frame/FrMessage.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <stddef.h>
#include <string.h>
#include <vector>

#define arrsize(a) (sizeof(a) / sizeof((a)[0]))

struct FrameReceiver {
    uint32_t msgId;
    FrameMessageProc proc;
    void* user;
};

// Only the application context's thread touches the frames.
static std::vector<FrameReceiver> s_receivers;
static uint32_t s_remapTable[FRAME_KEY_REMAP_ENTRIES];
// Every key stands for itself until a table is set.
[[maybe_unused]] static const bool s_remapIdentity = [] {
    for (uint32_t i = 0; i < FRAME_KEY_REMAP_ENTRIES; ++i)
        s_remapTable[i] = i;
    return true;
}();

void FrameRegisterMessage(uint32_t msgId, FrameMessageProc proc, void* user) {
    ASSERT(proc);
    ASSERT(msgId >= FRAME_MSG_EX || msgId == FRAME_MSG_KEY_MAPPING_CHANGED);
    s_receivers.push_back({msgId, proc, user});
}

void FrameUnregisterMessage(uint32_t msgId, FrameMessageProc proc, void* user) {
    for (size_t i = 0; i < s_receivers.size(); ++i) {
        if (s_receivers[i].msgId == msgId && s_receivers[i].proc == proc && s_receivers[i].user == user) {
            s_receivers.erase(s_receivers.begin() + (ptrdiff_t)i);
            return;
        }
    }
}

void IFrameMessageSendReceivers(uint32_t msgId, uintptr_t param1, uintptr_t param2) {
    if (s_receivers.empty())
        return;
    // A copy: a receiver may register or unregister while it runs.
    std::vector<FrameReceiver> receivers = s_receivers;
    for (const FrameReceiver& r : receivers) {
        if (r.msgId == msgId)
            r.proc(r.user, msgId, param1, param2);
    }
}

void FrameSetKeyRemapTable(unsigned count, const uint32_t* table) {
    ASSERT(count == arrsize(s_remapTable));
    ASSERT(table);
    memcpy(s_remapTable, table, sizeof(s_remapTable));
    IFrameBroadcast(FRAME_MSG_KEY_REMAP, 0, 0);
}

const uint32_t* FrameGetKeyRemapTable() {
    return s_remapTable;
}

void FrameGetKeyRemapTable(unsigned count, uint32_t* table) {
    ASSERT(count == arrsize(s_remapTable));
    ASSERT(table);
    memcpy(table, s_remapTable, sizeof(s_remapTable));
}
