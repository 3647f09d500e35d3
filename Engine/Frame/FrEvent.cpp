#include "Engine/Frame/FrEvent.h"

#include "Base/Rtl/Log.h"

bool IFrameEventSizeOk(const EventHeader* header, unsigned bytes) {
    if (header->bytes == bytes)
        return true;
    LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Frame: engine event %u dropped: %u data bytes where %u belong", header->id,
                        header->bytes, bytes);
    return false;
}
