#pragma once
// Engine events reach the frame handlers from the live input and from recorded event files,
// so a payload of the wrong size is outside input: it is dropped with a log line.

#include "Engine/Event/EvtTypes.h"

// True when the payload holds exactly `bytes`; otherwise logs the event and returns false.
bool IFrameEventSizeOk(const EventHeader* header, unsigned bytes);

// The payload as a record of type T, or null (logged) when its size differs.
template <typename T>
const T* IFrameEventData(const EventHeader* header, const void* data) {
    return IFrameEventSizeOk(header, sizeof(T)) ? static_cast<const T*>(data) : nullptr;
}
