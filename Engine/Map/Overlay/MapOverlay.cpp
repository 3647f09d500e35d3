#include "Engine/Map/Overlay/MapOverlay.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Terrain/TerrainOverlay.h"
#include "Engine/Model/ModelQueryCollision.h"

#include <math.h>

constexpr uint32_t OVERLAY_ACCESS_KEY = HandleKey("ovrl");
constexpr uint32_t OVERLAY_TEXOP = 7;
constexpr uint32_t OVERLAY_LAYER_WORD = 0x980, OVERLAY_LAYER_WORD_BLEND2 = 0x99A;
constexpr int32_t OVERLAY_GENERATED_COORDS = -1;  // texture coordinates from the position
constexpr uint32_t OVERLAY_MATERIAL_FLAGS = 64;
constexpr uint32_t OVERLAY_SORT_ORDER = 4;
constexpr float OVERLAY_LIFT = -0.5f;  // above the ground, against depth fighting
constexpr double TWO_PI = 6.283185307179586;
static const float DEFAULT_PARAMS[MAP_OVERLAY_PARAMS] = {0.5f, 0, 0.5f, 0.1f, 0, 2, 0.7853982f};

MapOverlay::~MapOverlay() {
    HandleCloseOptional(model);
    HandleCloseOptional(geoset);
    HandleCloseOptional(material);
    for (unsigned i = 0; i < m_layerArray.Count(); ++i)
        HandleCloseOptional(m_layerArray[i].texture);
    if (list)
        list->m_list.Unlink(this);
}

MapOverlayList::~MapOverlayList() {
    ASSERT_MSG(!m_list.Head(), "!m_list.Head()");
}

void MapOverlayLayOutAll(MapOverlayList* list) {
    list->layOutAll = true;
}

MapOverlay* MapOverlayGet(HMapOverlay overlay) {
    ASSERT(overlay);
    return static_cast<MapOverlay*>(HandleGetObject(overlay, OVERLAY_ACCESS_KEY));
}

static MapOverlayList* CurrentList() {
    MapObject* map = MapGetCurrent();
    ASSERT_MSG(map, "map");
    return &map->overlays;
}

static void BuildMaterial(MapOverlay* o) {
    unsigned n = o->m_layerArray.Count();
    TArray<HGrTexture> textures(n ? n : 1);
    TArray<uint32_t> ops(n ? n : 1), words(n ? n : 1);
    TArray<int32_t> arrays(n ? n : 1), transforms(n ? n : 1);
    for (unsigned i = 0; i < n; ++i) {
        const MapOverlayLayer& layer = o->m_layerArray[i];
        textures.Add(layer.texture);
        ops.Add(OVERLAY_TEXOP | (layer.flags & MAP_OVERLAY_LAYER_TEXOP));
        words.Add(layer.flags & MAP_OVERLAY_LAYER_BLEND2 ? OVERLAY_LAYER_WORD_BLEND2 : OVERLAY_LAYER_WORD);
        arrays.Add(OVERLAY_GENERATED_COORDS);
        transforms.Add((int32_t)i);
    }
    HandleCloseOptional(o->material);
    o->material = GrMaterialCreate(n, textures.Ptr(), ops.Ptr(), words.Ptr(), arrays.Ptr(), transforms.Ptr(),
                                   OVERLAY_MATERIAL_FLAGS, OVERLAY_SORT_ORDER);
}

static void SetLayers(MapOverlay* o, unsigned count, const HGrTexture* textures, const uint32_t* layerFlags) {
    ASSERT(count && textures);
    o->inverseScale = 1;
    o->color = 0xFFFFFFFF;
    for (unsigned i = 0; i < count; ++i) {
        MapOverlayLayer layer;
        layer.texture = HandleDuplicate(textures[i]);
        layer.flags = layerFlags ? layerFlags[i] : 0;
        for (unsigned p = 0; p < MAP_OVERLAY_PARAMS; ++p)
            layer.params[p] = DEFAULT_PARAMS[p];
        o->m_layerArray.Add(layer);
    }
    BuildMaterial(o);
}

static void SetRound(MapOverlay* o, float radius) {
    o->radius = radius;
    o->rect[0] = o->rect[1] = -radius;
    o->rect[2] = o->rect[3] = radius;
    o->uFactor = o->vFactor = 0.5f / radius;
}

static void SetRectangle(MapOverlay* o, const float rect[4]) {
    float w = rect[2] - rect[0], h = rect[3] - rect[1];
    o->radius = sqrtf(w * w + h * h) / 2;
    for (unsigned i = 0; i < 4; ++i)
        o->rect[i] = rect[i];
    o->uFactor = 1 / w;
    o->vFactor = -1 / h;
}

static HMapOverlay Wrap(MapOverlay* o) {
    MapOverlayList* list = CurrentList();
    o->list = list;
    list->m_list.Link(o);
    return HandleCreate(o, "HMapOverlay", OVERLAY_ACCESS_KEY);
}

HMapOverlay MapOverlayCreate(float radius, unsigned layerCount, const HGrTexture* textures,
                             const uint32_t* layerFlags) {
    MapOverlay* o = new MapOverlay;
    SetRound(o, radius > 1 ? radius : 1);
    o->flags = MAP_OVERLAY_ROUND;
    SetLayers(o, layerCount, textures, layerFlags);
    return Wrap(o);
}

HMapOverlay MapOverlayCreateRect(const float rect[4], unsigned layerCount, const HGrTexture* textures,
                                 const uint32_t* layerFlags) {
    ASSERT(rect);
    ASSERT_MSG(rect[2] > rect[0] && rect[3] > rect[1], "!MathRectIsEmpty(rect)");
    float r[4] = {rect[0], rect[1], fmaxf(rect[2], rect[0] + 1), fmaxf(rect[3], rect[1] + 1)};
    MapOverlay* o = new MapOverlay;
    SetRectangle(o, r);
    o->flags = 0;
    SetLayers(o, layerCount, textures, layerFlags);
    return Wrap(o);
}

void MapOverlayClose(HMapOverlay overlay) {
    MapOverlayGet(overlay);
    HandleClose(overlay);
}

HGrTexture MapOverlayGetLayerTexture(HMapOverlay overlay, unsigned layerIndex) {
    MapOverlay* o = MapOverlayGet(overlay);
    ASSERT_MSG(layerIndex < o->m_layerArray.Count(), "index < m_count");
    return HandleDuplicate(o->m_layerArray[layerIndex].texture);
}

void MapOverlayHide(HMapOverlay overlay) {
    MapOverlayGet(overlay)->flags |= MAP_OVERLAY_HIDDEN;
}

void MapOverlayShow(HMapOverlay overlay) {
    MapOverlayGet(overlay)->flags &= ~MAP_OVERLAY_HIDDEN;
}

void MapOverlaySetColor(HMapOverlay overlay, uint32_t color) {
    MapOverlay* o = MapOverlayGet(overlay);
    if (color == o->color)
        return;
    o->color = color;
    if (o->model)
        GrModelSetSubmodelColor(o->model, 0, color);
}

void MapOverlaySetOpacity(HMapOverlay overlay, uint8_t opacity) {
    MapOverlay* o = MapOverlayGet(overlay);
    if (opacity == o->color >> 24)
        return;
    o->color = (o->color & 0x00FFFFFF) | (uint32_t)opacity << 24;
    if (o->model)
        GrModelSetSubmodelColor(o->model, 0, o->color);
}

static bool Validated(const MapOverlay* o) {
    const MapOverlayLayer* fade = nullptr;
    for (unsigned i = 0; i < o->m_layerArray.Count(); ++i) {
        const MapOverlayLayer& l = o->m_layerArray[i];
        const float* p = l.params;
        if (l.flags & MAP_OVERLAY_LAYER_FADE) {
            if (!(p[0] > 0 && p[0] <= 1) || !(p[2] >= 0))
                return false;
            // Every fading layer fades with the one submodel colour: they must agree.
            if (fade && (fade->params[0] != p[0] || fade->params[1] != p[1] || fade->params[2] != p[2]))
                return false;
            fade = &l;
        }
        if ((l.flags & MAP_OVERLAY_LAYER_SIZE) && (!(p[3] > 0 && p[3] <= 1) || !(p[5] >= 0)))
            return false;
    }
    return true;
}

void MapOverlaySetParam(HMapOverlay overlay, unsigned count, const MapOverlayParam* entries) {
    MapOverlay* o = MapOverlayGet(overlay);
    ASSERT(!count || entries);
    for (const MapOverlayParam* ptr = entries; ptr < entries + count; ++ptr) {
        ASSERT_MSG(ptr->layerIndex < o->m_layerArray.Count(), "ptr->layerIndex < m_layerArray.Count()");
        ASSERT_MSG(ptr->param < MAP_OVERLAY_PARAMS, "ptr->param < MAP_OVERLAY_PARAMS");
        o->m_layerArray[ptr->layerIndex].params[ptr->param] = ptr->value;
    }
    ASSERT_MSG(Validated(o), "validated");
}

void MapOverlayUpdate(HMapOverlay overlay, const PathPosition& position, float cosine, float sine) {
    MapOverlay* o = MapOverlayGet(overlay);
    // The cached trapezoid is the path maps' and moves nothing.
    bool moved = position.position.x != o->position.position.x || position.position.y != o->position.position.y ||
                 position.plane != o->position.plane || cosine != o->direction[0] || sine != o->direction[1];
    o->position = position;
    o->direction[0] = cosine;
    o->direction[1] = sine;
    if (moved)
        o->flags |= MAP_OVERLAY_LAY_OUT;
}

void MapOverlaySetScale(HMapOverlay overlay, float scale) {
    ASSERT_MSG(scale <= 1.0f, "scale <= 1.0f");
    MapOverlay* o = MapOverlayGet(overlay);
    o->inverseScale = 1 / scale;
    o->flags |= MAP_OVERLAY_LAY_OUT;
}

void MapOverlaySetRect(HMapOverlay overlay, const float rect[4]) {
    ASSERT(rect);
    MapOverlay* o = MapOverlayGet(overlay);
    SetRectangle(o, rect);
    o->flags = (o->flags & ~MAP_OVERLAY_ROUND) | MAP_OVERLAY_LAY_OUT;
}

void MapOverlaySetRadius(HMapOverlay overlay, float radius) {
    MapOverlay* o = MapOverlayGet(overlay);
    SetRound(o, radius);
    o->flags |= MAP_OVERLAY_ROUND | MAP_OVERLAY_LAY_OUT;
}

void MapOverlaySetLayer(HMapOverlay overlay, unsigned layerIndex, HGrTexture texture) {
    MapOverlay* o = MapOverlayGet(overlay);
    ASSERT_MSG(layerIndex < o->m_layerArray.Count(), "layerIndex < m_layerArray.Count()");
    HGrTexture fresh = HandleDuplicate(texture);
    HandleCloseOptional(o->m_layerArray[layerIndex].texture);
    o->m_layerArray[layerIndex].texture = fresh;
    BuildMaterial(o);
    if (o->model)
        GrModelSetMaterialAll(o->model, o->material);
    o->flags |= MAP_OVERLAY_LAY_OUT;
}

static void LayOut(MapOverlay* o, MapObject* map) {
    bool changed = false;
    float x = o->position.position.x, y = o->position.position.y;
    if (o->position.plane) {
        // The ground geoset of the plane's prop model under the circle; a plane without a
        // prop model keeps what it had.
        unsigned propIndex, layer;
        if (!IMapGetPlaneProp(map, o->position.plane, &propIndex, &layer))
            return;
        HModel prop = PropsGetModel(map->props, propIndex);
        if (!prop)
            return;
        float altitude = 0;
        MapQueryAltitude(o->position, o->radius, &altitude, nullptr);
        ModelQueryGeoset(prop, Vec3{x, y, altitude}, layer + 1, o->radius, &o->geoset, &o->checksum, &changed);
        HandleClose(prop);
    } else if (o->flags & MAP_OVERLAY_ROUND) {
        TerrainQueryGeometryCircle(map->terrain, Circle{x, y, o->radius}, &o->geoset, &o->checksum, &changed);
    } else {
        float c = o->direction[0], s = o->direction[1];
        const float* r = o->rect;
        auto corner = [&](float cx, float cy) { return Vec2{x + s * cx - c * cy, y + c * cx + s * cy}; };
        const Vec2 corners[4] = {corner(r[0], r[1]), corner(r[0], r[3]), corner(r[2], r[3]), corner(r[2], r[1])};
        TerrainQueryGeometryOverlay(map->terrain, corners, &o->geoset, &o->checksum, &changed);
    }
    if (!changed)
        return;
    HandleCloseOptional(o->model);
    o->model = nullptr;
    if (!o->geoset)
        return;
    o->model = GrModelCreate(1, &o->geoset, &o->material, nullptr, &o->color);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, Vec3{0, 0, OVERLAY_LIFT});
    GrModelSetTransform(o->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

static void Animate(MapOverlay* o, double t) {
    const float x = o->position.position.x, y = o->position.position.y;
    const float* r = o->rect;
    for (unsigned i = 0; i < o->m_layerArray.Count(); ++i) {
        const MapOverlayLayer& l = o->m_layerArray[i];
        const float* p = l.params;
        if (l.flags & MAP_OVERLAY_LAYER_FADE) {
            double f = 1 - (cos((t + p[0 + 1]) * p[2] * TWO_PI) + 1) * p[0] / 2;
            uint32_t alpha = (uint32_t)lround(f * (double)(o->color >> 24));
            GrModelSetSubmodelColor(o->model, 0, (o->color & 0x00FFFFFF) | (alpha > 255 ? 255 : alpha) << 24);
        }
        float c = o->direction[0], s = o->direction[1];
        if (l.flags & MAP_OVERLAY_LAYER_TURN) {
            double angle = t * p[6];
            c = (float)cos(angle);
            s = (float)sin(angle);
        }
        float u = o->inverseScale * o->uFactor, v = o->inverseScale * o->vFactor;
        if (l.flags & MAP_OVERLAY_LAYER_SIZE) {
            float g = (float)(2 / (2 - (cos((p[4] + t) * p[5] * TWO_PI) + 1) * p[3]));
            u *= g;
            v *= g;
        }
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, Vec3{u, v, 1}, Vec3{0.5f - 0.5f * u, 0.5f - 0.5f * v, 0});
        GrTransformMultiplyRows(GR_TRANSFORM_TEXTURE, GrVec4{s, -c, 0, 0}, GrVec4{c, s, 0, 0}, GrVec4{0, 0, 1, 0});
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, Vec3{-x - r[0] - (r[2] - r[0]) / 2, -y - r[1] - (r[3] - r[1]) / 2, 0});
        GrTransformMultiplyInverseView(GR_TRANSFORM_TEXTURE);
        GrModelSetTextureTransform(o->model, i);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    }
}

void MapOverlaysRender(MapOverlayList* list, MapObject* map, float elapsed, TArray<HandleRec*>* models) {
    ASSERT(list && map && models);
    list->clock += elapsed;
    if (!list->m_list.Head())
        list->clock = 0;
    for (MapOverlay* o = list->m_list.Head(); o; o = list->m_list.Next(o)) {
        if ((o->flags & MAP_OVERLAY_HIDDEN) || !(o->color >> 24))
            continue;
        if ((o->flags & MAP_OVERLAY_LAY_OUT) || list->layOutAll) {
            o->flags &= ~MAP_OVERLAY_LAY_OUT;
            LayOut(o, map);
        }
        if (o->model) {
            Animate(o, list->clock);
            models->Add(o->model);
        }
    }
    list->layOutAll = false;
}
