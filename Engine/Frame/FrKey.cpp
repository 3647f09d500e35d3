#include "Engine/Frame/FrKey.h"

#include "Engine/Frame/FrFrame.h"

void IFrameKeyInit(Frame*) {}

void IFrameKeyApplyStyle(Frame*) {}

void IFrameKeyOnState(Frame*, uint32_t, uint32_t) {}

void IFrameKeyRelease(Frame*) {}

void IFrameKeyDestroy(Frame*) {}

static uint32_t s_imeStatus;

void IFrameKeyOnChar(const EventHeader*, const void*) {}

void IFrameKeyOnImeEvent(const EventHeader*, const void*) {}

void IFrameKeyOnKeyDown(const EventHeader*, const void*) {}

void IFrameKeyOnKeyUp(const EventHeader*, const void*) {}

uint32_t IFrameKeyGetImeStatus() {
    return s_imeStatus;
}

// Event 20's payload: {first word, second word, new status}.
void IFrameKeyOnImeStatus(const EventHeader* header, const void* data) {
    if (header->bytes == 3 * sizeof(uint32_t))
        s_imeStatus = static_cast<const uint32_t*>(data)[2];
}
