#pragma once
// The compass markers the game server places: one record per marker number, in use while its
// first word holds its own number. The compass, the map windows and the camera read them.

#include <stdint.h>

struct CharCliMarker {
    uint32_t markerId;
    float x, y;
    uint32_t plane;
    uint32_t fourth;
    uint32_t kind;
    uint32_t a, b;
    const char16_t* text;  // the table's own copy; valid until the marker changes
};

// False, with the record zeroed, for a number beyond the table or a slot not in use.
bool CharCliMarkerGet(uint32_t markerId, CharCliMarker* out);

// The next marker in use at or after *cookie (which moves past it); false at the end.
bool CharCliEnumMapMarkers(uint32_t* cookie, CharCliMarker* out);

// The server's marker messages. A number of 0 or past the table's cap is logged and dropped.
void CharCliOnCompassMarker(uint32_t markerId, float x, float y, uint32_t plane, uint32_t kind, uint32_t a,
                            uint32_t b, const char16_t* text);
// Nothing for a marker not in use.
void CharCliOnCompassMarkerRemove(uint32_t markerId);
// A new kind or value b for a marker in use; nothing for one not in use.
void CharCliOnCompassMarkerKind(uint32_t markerId, uint32_t kind);
void CharCliOnCompassMarkerValue(uint32_t markerId, uint32_t b);
// Every marker forgotten (the character context's reset).
void CharCliMarkersClear();
