#pragma once
// Objects of the interface that live as long as the program: filled at start-up, before any
// frame exists, and released at exit. The largest is the selection card's body mesh, constant
// data written by tools/gen-card-mesh.py, which the card selector turns into a grouped geoset.
// The other program-lifetime objects are made by their own modules; this one holds the records
// that have no other home (the last travel record).

#include <stdint.h>

// Vertex: position x, y, z; a zero word; the normal; texture u, v (vertex format 0x107).
constexpr uint32_t UI_CARD_MESH_VERTEX_COUNT = 184;
constexpr uint32_t UI_CARD_MESH_VERTEX_FLOATS = 9;
constexpr uint32_t UI_CARD_MESH_INDEX_COUNT = 1014;
constexpr uint32_t UI_CARD_MESH_GROUPS = 4;  // front, back, rim, back plate
constexpr uint32_t UI_CARD_MESH_FVF = 0x107;

extern const float UI_CARD_MESH_VERTICES[UI_CARD_MESH_VERTEX_COUNT][UI_CARD_MESH_VERTEX_FLOATS];
extern const uint16_t UI_CARD_MESH_INDICES[UI_CARD_MESH_INDEX_COUNT];
// Triangles of each index group, in the index list's order.
extern const uint32_t UI_CARD_MESH_GROUP_TRIANGLES[UI_CARD_MESH_GROUPS];

// Where the player last asked to travel; kind 3 with map 880 is none.
struct UiLastTravel {
    uint32_t kind;
    uint32_t map;
    int32_t region;
    int32_t language;
    uint32_t district;
};
constexpr uint32_t UI_LAST_TRAVEL_KIND_NONE = 3;

// Start-up fills the records (idempotent); exit resets them.
void UiStartupDataInit();
void UiStartupDataShutdown();
UiLastTravel* UiStartupDataLastTravel();
