#include "Client/Char/Cli/CharCliMarker.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Str.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

// Marker numbers come from server messages; the table never grows past this.
constexpr uint32_t CHAR_CLI_MARKER_CAP = 1024;

static TArray<CharCliMarker> s_markers;

static bool InUse(uint32_t markerId) {
    return markerId && markerId < s_markers.Count() && s_markers[markerId].markerId == markerId;
}

bool CharCliMarkerGet(uint32_t markerId, CharCliMarker* out) {
    if (!InUse(markerId)) {
        *out = {};
        return false;
    }
    *out = s_markers[markerId];
    return true;
}

bool CharCliEnumMapMarkers(uint32_t* cookie, CharCliMarker* out) {
    for (uint32_t id = *cookie; id < s_markers.Count(); ++id) {
        if (InUse(id)) {
            *out = s_markers[id];
            *cookie = id + 1;
            return true;
        }
    }
    *cookie = s_markers.Count();
    *out = {};
    return false;
}

void CharCliOnCompassMarker(uint32_t markerId, float x, float y, uint32_t plane, uint32_t kind, uint32_t a,
                            uint32_t b, const char16_t* text) {
    if (!markerId || markerId >= CHAR_CLI_MARKER_CAP) {
        LogWrite(LOG_TYPE_ERROR, "Compass marker %u dropped: numbers run from 1 to %u", markerId,
                 CHAR_CLI_MARKER_CAP - 1);
        return;
    }
    if (markerId >= s_markers.Count())
        s_markers.SetCountZero(markerId + 1);
    CharCliMarker& marker = s_markers[markerId];
    MemFree((void*)marker.text);
    marker = {markerId, x, y, plane, 0, kind, a, b, StrDup(text)};
    FrameBroadcastMessage(UI_MSG_COMPASS_MARKER, markerId, 0);
}

void CharCliOnCompassMarkerRemove(uint32_t markerId) {
    if (!InUse(markerId))
        return;
    MemFree((void*)s_markers[markerId].text);
    s_markers[markerId] = {};
    FrameBroadcastMessage(UI_MSG_COMPASS_MARKER, markerId, 0);
}

void CharCliOnCompassMarkerKind(uint32_t markerId, uint32_t kind) {
    if (!InUse(markerId))
        return;
    s_markers[markerId].kind = kind;
    FrameBroadcastMessage(UI_MSG_COMPASS_MARKER, markerId, 0);
}

void CharCliOnCompassMarkerValue(uint32_t markerId, uint32_t b) {
    if (!InUse(markerId))
        return;
    s_markers[markerId].b = b;
    FrameBroadcastMessage(UI_MSG_COMPASS_MARKER, markerId, 0);
}

void CharCliMarkersClear() {
    for (unsigned i = 0; i < s_markers.Count(); ++i)
        MemFree((void*)s_markers[i].text);
    s_markers.Clear();
}
