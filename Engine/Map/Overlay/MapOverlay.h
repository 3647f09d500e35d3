#pragma once
// Ground overlays: textured decals laid on the current map's ground, a circle or a turned
// rectangle, with texture layers that can pulse, grow and shrink, and turn. Callers hold them
// through HMapOverlay handles; the map owns the list and, in its main pass, lays out the
// overlays that changed (or all, after the camera moved), animates them and adds their
// models. An overlay draws only while shown, with a nonzero alpha and ground under it, and
// must be closed before its map goes.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/RefObject.h"
#include "Engine/Map/PathPosition.h"

#include <stdint.h>

struct HandleRec;
struct MapObject;
typedef HandleRec* HMapOverlay;
typedef HandleRec* HGrTexture;

constexpr unsigned MAP_OVERLAY_PARAMS = 7;
enum : unsigned {
    MAP_OVERLAY_FADE_DEPTH = 0,
    MAP_OVERLAY_FADE_PHASE = 1,
    MAP_OVERLAY_FADE_FREQUENCY = 2,
    MAP_OVERLAY_SIZE_DEPTH = 3,
    MAP_OVERLAY_SIZE_PHASE = 4,
    MAP_OVERLAY_SIZE_FREQUENCY = 5,
    MAP_OVERLAY_TURN_SPEED = 6,  // radians per second
};
// Overlay flags.
enum : uint32_t {
    MAP_OVERLAY_ROUND = 1,
    MAP_OVERLAY_LAY_OUT = 2,
    MAP_OVERLAY_HIDDEN = 4,
};
// Layer flags.
enum : uint32_t {
    MAP_OVERLAY_LAYER_FADE = 1,
    MAP_OVERLAY_LAYER_BLEND2 = 2,
    MAP_OVERLAY_LAYER_SIZE = 4,
    MAP_OVERLAY_LAYER_TEXOP = 8,  // ORed into the texture op
    MAP_OVERLAY_LAYER_TURN = 0x10,
};

struct MapOverlayLayer {
    HGrTexture texture;  // a reference
    uint32_t flags;
    float params[MAP_OVERLAY_PARAMS];
};

struct MapOverlayParam {
    unsigned layerIndex;
    unsigned param;
    float value;
};

struct MapOverlayList;

class MapOverlay : public CRefObject {
public:
    MapOverlay() = default;
    ~MapOverlay() override;

    uint32_t color = 0xFFFFFFFF;  // ARGB; alpha is the base opacity
    float direction[2] = {};      // cosine, sine of the turn
    uint32_t flags = 0;
    HandleRec* geoset = nullptr;
    uint32_t checksum = 0;
    TArray<MapOverlayLayer> m_layerArray{4};
    HandleRec* material = nullptr;
    HandleRec* model = nullptr;
    PathPosition position = {};
    float radius = 0;
    float rect[4] = {};  // x0, y0, x1, y1 about the position
    float uFactor = 0, vFactor = 0;
    float inverseScale = 1;
    TLink link;
    MapOverlayList* list = nullptr;
};

struct MapOverlayList {
    TList<MapOverlay> m_list{&MapOverlay::link};
    double clock = 0;  // seconds
    bool layOutAll = false;

    MapOverlayList() = default;
    MapOverlayList(const MapOverlayList&) = delete;
    MapOverlayList& operator=(const MapOverlayList&) = delete;
    ~MapOverlayList();
};

// The camera moved: every overlay is laid out again at its next draw.
void MapOverlayLayOutAll(MapOverlayList* list);
// The main pass: advances the overlay clock, lays out and animates the drawn overlays and
// appends their models.
void MapOverlaysRender(MapOverlayList* list, MapObject* map, float elapsed, TArray<HandleRec*>* models);

// Handle operations on the current map's overlays. layerFlags may be null (all 0).
HMapOverlay MapOverlayCreate(float radius, unsigned layerCount, const HGrTexture* textures,
                             const uint32_t* layerFlags);
// rect: x0, y0, x1, y1 about the position; must not be empty.
HMapOverlay MapOverlayCreateRect(const float rect[4], unsigned layerCount, const HGrTexture* textures,
                                 const uint32_t* layerFlags);
void MapOverlayClose(HMapOverlay overlay);
// A new reference.
HGrTexture MapOverlayGetLayerTexture(HMapOverlay overlay, unsigned layerIndex);
void MapOverlayHide(HMapOverlay overlay);
void MapOverlayShow(HMapOverlay overlay);
// color: ARGB.
void MapOverlaySetColor(HMapOverlay overlay, uint32_t color);
void MapOverlaySetOpacity(HMapOverlay overlay, uint8_t opacity);
void MapOverlaySetParam(HMapOverlay overlay, unsigned count, const MapOverlayParam* entries);
void MapOverlayUpdate(HMapOverlay overlay, const PathPosition& position, float cosine, float sine);
// scale at most 1: the texture shrinks by it.
void MapOverlaySetScale(HMapOverlay overlay, float scale);
void MapOverlaySetRect(HMapOverlay overlay, const float rect[4]);
void MapOverlaySetRadius(HMapOverlay overlay, float radius);
void MapOverlaySetLayer(HMapOverlay overlay, unsigned layerIndex, HGrTexture texture);
// The object behind a handle (tests and the map's own walks).
MapOverlay* MapOverlayGet(HMapOverlay overlay);
