#include "Client/AgentView/AvShadow.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/RefObject.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvManager.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapEnvironmentColor.h"
#include "Engine/Map/Overlay/MapOverlay.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTime.h"

#include <algorithm>
#include <math.h>

constexpr unsigned MAX_GROUPS = 1;
// Frames without growth before a projected shadow's overlay shrinks to what it showed.
constexpr uint32_t SHRINK_FRAMES = 500;
constexpr float EXTENT_MARGIN = 10;
constexpr float BLOB_SCALE = 0.75f;
// The layers' word: the texture op taken from it, blended over the ground.
constexpr uint32_t OVERLAY_LAYER_FLAGS = MAP_OVERLAY_LAYER_BLEND2 | MAP_OVERLAY_LAYER_TEXOP;
constexpr uint32_t BLOB_TEXTURE_FLAGS = 0x20;
// The light looks from this far along its direction, over twice that depth.
constexpr float LIGHT_DISTANCE = 12500;
constexpr float LIGHT_DEPTH = 25000;
// The silhouette keeps a margin of the target's edge texels clear.
constexpr float TARGET_MARGIN = 0.01015625f;
constexpr float QUAD_HALF = 1.0f / 1024;
// Everything drawn into the target is white: a haze that is whole from the first distance.
constexpr uint32_t SILHOUETTE_HAZE = 0xFFFFFFFF;
constexpr float SILHOUETTE_HAZE_START = 0.0009765625f;
constexpr float SILHOUETTE_HAZE_END = 1.0009765625f;
// The level of detail's bits for the silhouette: no level switch, no extras.
constexpr uint32_t SILHOUETTE_ANIM_FLAGS = 6;

struct CShadow : CRefObject {
    ~CShadow() override;
    TLink link;       // in the ranked list
    TLink transLink;  // in the transition list
    float width = 0, height = 0;          // extents of the projected shadow
    float largestRadius = 0, largestHeight = 0;
    uint32_t frames = 0;                  // without growth
    float alpha = 1, rate = 0;
    HandleRec* overlay = nullptr;
    Vec3 position = {0, 0, 0};
    float key = 0;
    bool reset = false;
    int group = -1, slot = -1, target = -1;
    bool inTransition = false;
    bool controlled = false;
    bool ranked = false;
    uint32_t serial = 0;  // creation order, for the ranking's ties
    float blobRadius = 0;
    uint32_t color = 0;
};

static TList<CShadow> s_ranked{&CShadow::link};
static TList<CShadow> s_transitions{&CShadow::transLink};
static TArray<CShadow*> s_sorted;
static AvShadowGroup s_groups[MAX_GROUPS];
static unsigned s_groupCount;
static TArray<int> s_free[MAX_GROUPS];
static unsigned s_transitioning[MAX_GROUPS];
// The pool's textures, by slot of the one group.
static TArray<HandleRec*> s_texture;
static HandleRec* s_blobTexture;
static HandleRec* s_target;
static HandleRec* s_quad;
static TArray<HGrModel> s_models;
static uint32_t s_quality = 1;
static bool s_initialised;
// -1: ask the device; else the tests' word.
static int s_renderTargetsForced = -1;
static float s_elevation = SHADOW_ELEVATION_MIN, s_sin = 0.64278764f, s_cos = 0.76604444f, s_cot = 1.1917536f;
static uint32_t s_shadowColor;
static float s_darkness;
static uint32_t s_renders;
static uint32_t s_serial;

static CShadow* Get(HShadow shadow) {
    return static_cast<CShadow*>(HandleGetObject(shadow, 0));
}

static bool RenderTargets() {
    if (s_renderTargetsForced >= 0)
        return s_renderTargetsForced != 0;
    // A device without a mode yet reports nothing, and so no support.
    uint32_t device = GrDeviceGetDefaultId(), mode = 0, caps = 0;
    return device != DDI_INVALID_ID && IGrDeviceGetMode(device, &mode) &&
           IGrDeviceGetMetric(device, SHADOW_METRIC_CAPS, &caps) && (caps & SHADOW_CAPS_RENDER_TARGETS);
}

// Drawing needs a device; the pool's logic runs without one.
static bool CanDraw() {
    return GrDeviceExists() && PropIsInteractive();
}

static HandleRec* SlotTexture(const CShadow* s) {
    if (s->group < 0)
        return s_blobTexture;
    return (unsigned)s->slot < s_texture.Count() ? s_texture[(unsigned)s->slot] : nullptr;
}

// The overlay's layer shows the shadow's kind of texture.
static void ShowTexture(CShadow* s) {
    HandleRec* texture = SlotTexture(s);
    if (s->overlay && texture)
        MapOverlaySetLayer(s->overlay, 0, texture);
}

static void ReturnSlot(CShadow* s) {
    if (s->group >= 0) {
        ASSERT(s->group < (int)s_groupCount && s->slot >= 0);
        s_free[s->group].Add(s->slot);
    }
    s->group = s->slot = -1;
}

static bool TakeSlot(CShadow* s, int group) {
    if (group < 0 || !s_free[group].Count())
        return false;
    s->group = group;
    s->slot = s_free[group][s_free[group].Count() - 1];
    s_free[group].SetCount(s_free[group].Count() - 1);
    return true;
}

static void CancelTransitions() {
    while (CShadow* s = s_transitions.Head()) {
        s->transLink.Unlink();
        if (s->target >= 0)
            --s_transitioning[s->target];
        s->target = -1;
        s->alpha = 1;
        s->rate = 0;
        s->inTransition = false;
    }
}

CShadow::~CShadow() {
    if (target >= 0 && transLink.IsLinked())
        --s_transitioning[target];
    link.Unlink();
    transLink.Unlink();
    ReturnSlot(this);
    HandleCloseOptional(overlay);
}

static void FreePool() {
    for (unsigned g = 0; g < MAX_GROUPS; ++g) {
        s_free[g].Clear();
        s_transitioning[g] = 0;
    }
    s_groupCount = 0;
    for (unsigned i = 0; i < s_texture.Count(); ++i)
        HandleCloseOptional(s_texture[i]);
    s_texture.Clear();
}

static void BuildPool() {
    FreePool();
    if (!RenderTargets() || s_quality < 2)
        return;
    s_groups[0] = s_quality == 2 ? AvShadowGroup{1, 128, 128}
                  : s_quality == 3 ? AvShadowGroup{9, 128, 128}
                                   : AvShadowGroup{32, 256, 256};
    s_groupCount = 1;
    for (uint32_t i = 0; i < s_groups[0].count; ++i)
        s_free[0].Add((int)i);
    if (CanDraw()) {
        for (uint32_t i = 0; i < s_groups[0].count; ++i)
            s_texture.Add(GrTextureCreateRenderTarget({s_groups[0].width, s_groups[0].height}, false));
        GrDevicePreloadTextures(nullptr, s_texture.Count(), s_texture.Ptr());
    }
}

// Every shadow with a slot becomes a blob, before the pool changes.
static void AllToBlobs() {
    CancelTransitions();
    for (CShadow* s = s_ranked.Head(); s; s = s_ranked.Next(s)) {
        if (s->group >= 0) {
            ReturnSlot(s);
            s->reset = true;
            ShowTexture(s);
        }
    }
}

// The target the silhouettes are drawn into and the quad that copies it into a pool texture
// (a quad filling the view it is given, drawn with the identity transform).
static void MakeTarget() {
    if (s_target || !CanDraw())
        return;
    s_target = GrTextureCreateRenderTarget({SHADOW_TARGET_SIZE, SHADOW_TARGET_SIZE}, false);
    const uint32_t op = GR_TEXOP_LOAD;
    HandleRec* material = GrMaterialCreate(1, &s_target, &op, nullptr, nullptr, nullptr, 0, 0);
    s_quad = GrBuildQuad({-QUAD_HALF, -QUAD_HALF, QUAD_HALF, QUAD_HALF}, QUAD_HALF, 1, material);
    HandleClose(material);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-QUAD_HALF, -QUAD_HALF, QUAD_HALF, QUAD_HALF}, 1);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(s_quad, 0);
    GrModelSetFrustum(s_quad);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

static void ReleaseTarget() {
    HandleCloseOptional(s_quad);
    HandleCloseOptional(s_target);
    s_quad = s_target = nullptr;
}

static void ReadLight() {
    EnvLightColors light;
    if (!MapGetEnvironmentColor(0, &light)) {
        s_shadowColor = 0;
        s_darkness = 0;
        return;
    }
    const uint8_t rgb[3] = {(uint8_t)(light.color >> 16), (uint8_t)(light.color >> 8), (uint8_t)light.color};
    s_shadowColor = light.secondaryColor;
    s_darkness = AvShadowDarkness(light.secondaryIntensity, rgb, light.intensity);
}

void AvShadowStartup() {
    EnvLightColors global;
    s_elevation = AvShadowClampElevation(MapGetEnvironmentColor(1, &global) ? global.angle : 0);
    s_sin = sinf(s_elevation);
    s_cos = cosf(s_elevation);
    s_cot = s_cos / s_sin;
    ReadLight();
    if (!s_blobTexture) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, SHADOW_BLOB_TEXTURE);
        s_blobTexture = GrTextureCreateFromFile(path, BLOB_TEXTURE_FLAGS);
    }
    if (s_quality >= 2)
        MakeTarget();
    // Shadows left from before (none in play) become blobs first.
    AllToBlobs();
    BuildPool();
    s_initialised = true;
}

void AvShadowShutdown() {
    // Shadows still held become blobs, so none points into the pool that goes.
    AllToBlobs();
    FreePool();
    HandleCloseOptional(s_blobTexture);
    s_blobTexture = nullptr;
    ReleaseTarget();
    s_sorted.Clear();
    s_models.Clear();
    s_initialised = false;
}

static void RebuildPool() {
    AllToBlobs();
    BuildPool();
}

void AvShadowSetRenderTargets(bool supported) {
    s_renderTargetsForced = supported ? 1 : 0;
    RebuildPool();
}

void AvShadowUseDeviceRenderTargets() {
    s_renderTargetsForced = -1;
    RebuildPool();
}

uint32_t AvShadowGetQuality() {
    return s_quality;
}

void AvShadowSetQuality(uint32_t quality) {
    if (quality > 4) {
        LogWrite(LOG_TYPE_ERROR, "Shadow quality %u refused: 0 to 4", quality);
        return;
    }
    if (quality == s_quality)
        return;
    s_quality = quality;
    if (quality < 2)
        ReleaseTarget();
    else if (s_initialised)
        MakeTarget();
    RebuildPool();
}

unsigned AvShadowGetGroups(const AvShadowGroup** groups) {
    *groups = s_groups;
    return s_groupCount;
}

float AvShadowGetElevation() {
    return s_elevation;
}

float AvShadowDistanceMax() {
    return s_quality == 4 ? 2500.0f : 1500.0f;
}

static void Sort(const Vec3& point) {
    s_sorted.SetCount(0);
    for (CShadow* s = s_ranked.Head(); s; s = s_ranked.Next(s)) {
        float dx = s->position.x - point.x, dy = s->position.y - point.y, dz = s->position.z - point.z;
        s->key = s->controlled ? 0 : dx * dx + dy * dy + dz * dz + 0.0001f;
        s_sorted.Add(s);
    }
    // Ties keep the creation order; std::sort, unlike a stable sort, needs no buffer each frame.
    std::sort(s_sorted.Ptr(), s_sorted.Ptr() + s_sorted.Count(), [](const CShadow* a, const CShadow* b) {
        return a->key < b->key || (a->key == b->key && a->serial < b->serial);
    });
}

// The group each sorted shadow belongs to: the next count shadows to each group in order.
static int GroupAt(unsigned index) {
    for (unsigned g = 0; g < s_groupCount; ++g) {
        if (index < s_groups[g].count)
            return (int)g;
        index -= s_groups[g].count;
    }
    return -1;
}

static void StartTransition(CShadow* s, int target) {
    s->target = target;
    s->alpha = 1;
    s->rate = SHADOW_TRANSITION_RATE;
    s->inTransition = true;
    if (target >= 0)
        ++s_transitioning[target];
    s_transitions.Link(s);
}

void AvShadowRankAround(const Vec3& point) {
    // Once a frame: the environment light of this frame's blend.
    ReadLight();
    if (s_transitions.Head())
        return;
    Sort(point);
    for (unsigned i = 0; i < s_sorted.Count(); ++i) {
        CShadow* s = s_sorted[i];
        int group = GroupAt(i);
        if (s->group != group)
            StartTransition(s, group);
    }
}

void AvShadowRankByAgent(uint32_t cameraAgent) {
    CAgentView* view = cameraAgent ? ManagerFindAgent(cameraAgent) : nullptr;
    AvShadowRankAround(view ? view->m_position : Vec3{0, 0, 0});
}

void AvShadowFinishTransitions() {
    CShadow* first = s_transitions.Head();
    if (!first || first->inTransition)
        return;
    for (CShadow* s = first; s; s = s_transitions.Next(s)) {
        ReturnSlot(s);
        s->reset = true;
    }
    while (CShadow* s = s_transitions.Head()) {
        s->transLink.Unlink();
        if (s->target >= 0) {
            --s_transitioning[s->target];
            TakeSlot(s, s->target);
        }
        s->target = -1;
        s->alpha = 0;
        s->rate = -SHADOW_TRANSITION_RATE;
        ShowTexture(s);
    }
}

// A new controlled shadow: the groups are refilled around it at once, without fading.
static void ReassignAround(const Vec3& point) {
    CancelTransitions();
    Sort(point);
    // A moved shadow changes kind: its overlay is reshaped at its next update.
    for (unsigned i = 0; i < s_sorted.Count(); ++i) {
        CShadow* s = s_sorted[i];
        if (GroupAt(i) != s->group) {
            s->reset = true;
            ReturnSlot(s);
        }
    }
    for (unsigned i = 0; i < s_sorted.Count(); ++i) {
        CShadow* s = s_sorted[i];
        int group = GroupAt(i);
        if (group >= 0 && s->group != group)
            TakeSlot(s, group);
        if (s->reset)
            ShowTexture(s);
    }
}

static PathPosition Ground(const CShadow* s, uint32_t plane) {
    return PathPosition{{s->position.x, s->position.y}, plane, nullptr};
}

// The round overlay of a blob, its radius from the model's size.
static void BlobOverlay(CShadow* s) {
    float radius = std::min(s->blobRadius, SHADOW_OVERSIZE_RADIUS);
    if (s->overlay) {
        MapOverlaySetRadius(s->overlay, radius);
        return;
    }
    if (!s_blobTexture || !MapIsCreated())
        return;
    const uint32_t flags = OVERLAY_LAYER_FLAGS;
    s->overlay = MapOverlayCreate(radius, 1, &s_blobTexture, &flags);
    MapOverlaySetColor(s->overlay, s->color);
}

// The projected shadow's extents from the collected models' bounds: grown at once, shrunk
// after SHRINK_FRAMES frames without growth; the overlay's rectangle follows.
static void UpdateExtents(CShadow* s) {
    float radius = 0, heights[2];
    GrBoundFromModels(s_models.Count(), s_models.Ptr(), s->position.x, s->position.y, &radius, heights);
    float r = std::min(radius, SHADOW_OVERSIZE_RADIUS);
    float h = std::min(s->position.z - heights[0], SHADOW_OVERSIZE_HEIGHT);
    if (s->reset) {
        s->width = s->height = 0;
        s->reset = false;
    }
    bool changed = false;
    if (r > s->width) {
        s->width = r + EXTENT_MARGIN;
        changed = true;
    }
    if (h > s->height) {
        s->height = h + EXTENT_MARGIN;
        changed = true;
    }
    if (!changed) {
        s->largestRadius = std::max(s->largestRadius, r);
        s->largestHeight = std::max(s->largestHeight, h);
        if (++s->frames < SHRINK_FRAMES)
            return;
        s->width = s->largestRadius;
        s->height = s->largestHeight;
    }
    s->largestRadius = s->largestHeight = 0;
    s->frames = 0;
    const float rect[4] = {-s->width, -s->width, s->height * s_cot + s->width, s->width};
    if (s->overlay) {
        MapOverlaySetRect(s->overlay, rect);
        return;
    }
    HandleRec* texture = SlotTexture(s);
    if (!(rect[2] > rect[0] && rect[3] > rect[1]) || !texture || !MapIsCreated())
        return;
    const uint32_t flags = OVERLAY_LAYER_FLAGS;
    s->overlay = MapOverlayCreateRect(rect, 1, &texture, &flags);
    MapOverlaySetColor(s->overlay, s->color);
}

static void CollectSilhouette(HModel model, float seconds) {
    s_models.SetCount(0);
    ModelAnimate(model, seconds, &s_models, SILHOUETTE_ANIM_FLAGS);
}

HShadow AvShadowCreateSized(float radius, float height, const Vec3& position, bool controlled) {
    CShadow* s = new CShadow;
    s->serial = ++s_serial;
    s->position = position;
    s->controlled = controlled;
    s->blobRadius = radius * BLOB_SCALE;
    bool oversized = !(radius < SHADOW_OVERSIZE_RADIUS) || !(height < SHADOW_OVERSIZE_HEIGHT);
    if (!oversized) {
        for (unsigned g = 0; g < s_groupCount; ++g) {
            if (s_free[g].Count() > s_transitioning[g]) {
                TakeSlot(s, (int)g);
                break;
            }
        }
        s->ranked = true;
        s_ranked.Link(s);
    }
    if (s->group < 0)
        BlobOverlay(s);
    HShadow handle = HandleCreate(s, "HShadow", 0);
    if (controlled && s->ranked)
        ReassignAround(position);
    return handle;
}

HShadow AvShadowCreate(HModel model, const Vec3& position, bool controlled) {
    float radius = 0, top = 0, bottom = 0, blob = 0, blobTop, blobBottom;
    ModelGetBounds(model, 0, &radius, &top, &bottom);
    ModelGetBounds(model, 1, &blob, &blobTop, &blobBottom);
    float scale = ModelGetScale(model);
    HShadow handle = AvShadowCreateSized(radius * scale, (top - bottom) * scale, position, controlled);
    CShadow* s = Get(handle);
    s->blobRadius = blob * scale * BLOB_SCALE;
    if (s->group < 0) {
        BlobOverlay(s);
    } else {
        CollectSilhouette(model, 0);
        UpdateExtents(s);
    }
    return handle;
}

float AvShadowStep(HShadow shadow, const Vec3& position, float seconds, float cameraDistance) {
    CShadow* s = Get(shadow);
    s->position = position;
    float maxDistance = AvShadowDistanceMax();
    float factor = cameraDistance <= SHADOW_FADE_START
                       ? 1
                       : (maxDistance - cameraDistance) / (maxDistance - SHADOW_FADE_START);
    factor = std::clamp(factor, 0.0f, 1.0f);
    float fade = factor;
    if (s->rate != 0) {
        s->alpha = std::clamp(s->alpha - seconds * s->rate, 0.0f, 1.0f);
        if (s->alpha == 0 || s->alpha == 1)
            s->rate = 0;
        fade = std::min(factor, s->alpha);
    }
    if (s->rate == 0)
        s->inTransition = false;
    return fade;
}

// The silhouette seen from the light, drawn into the target and copied into the shadow's pool
// texture.
static void Render(CShadow* s, HModel model, uint32_t plane, float seconds) {
    bool draw = CanDraw();
    if (draw) {
        GrDevicePushHaze(nullptr);
        GrDeviceSetHaze(nullptr, SILHOUETTE_HAZE, SILHOUETTE_HAZE_START, SILHOUETTE_HAZE_END);
    }
    CollectSilhouette(model, seconds);
    UpdateExtents(s);
    // After the extents, which make the overlay at the first frame.
    if (s->overlay)
        MapOverlayUpdate(s->overlay, Ground(s, plane), 0, 1);
    HandleRec* texture = SlotTexture(s);
    if (draw && s->overlay && s_target && s_quad && texture && s_models.Count()) {
        const Vec3& p = s->position;
        float half = s->height / 2;
        float m = s->width * s_sin + half * s_cos;
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-m, -s->width, m, s->width}, LIGHT_DEPTH);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        const Vec3 target = {p.x, p.y, p.z - half};
        GrTransformLookAt(GR_TRANSFORM_VIEW, {p.x - s_cos * LIGHT_DISTANCE, p.y, target.z - s_sin * LIGHT_DISTANCE},
                          target, {0, 1, 0});
        GrModelSetFrustums(s_models.Count(), s_models.Ptr());
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrDeviceSetRenderTarget(nullptr, s_target, true, nullptr);
        GrDeviceSetViewport(nullptr, {TARGET_MARGIN, TARGET_MARGIN, 1 - TARGET_MARGIN, 1 - TARGET_MARGIN});
        GrDeviceClear(nullptr, GR_CLEAR_COLOR_AND_DEPTH, 0);
        GrDeviceRenderModels(nullptr, s_models.Count(), s_models.Ptr(), 0);
        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, texture, false, nullptr);
        GrDeviceSetViewport(nullptr, {0, 0, 1, 1});
        GrDeviceRenderModels(nullptr, 1, &s_quad, 0);
        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, nullptr, true, nullptr);
        ++s_renders;
    }
    if (draw)
        GrDevicePopHaze(nullptr);
}

float AvShadowUpdate(HShadow shadow, HModel model, const Vec3& position, uint32_t plane, float seconds, float rate,
                     float cameraDistance, bool* animated) {
    *animated = false;
    CShadow* s = Get(shadow);
    float fade = AvShadowStep(shadow, position, seconds, cameraDistance);
    s->color = AvShadowOverlayColor(s_shadowColor, s_darkness, fade);
    if (s->overlay)
        MapOverlaySetColor(s->overlay, s->color);
    if (fade == 0)
        return fade;
    if (s->group < 0) {
        if (s->reset || !s->overlay) {
            BlobOverlay(s);
            s->reset = false;
        }
        if (s->overlay)
            MapOverlayUpdate(s->overlay, Ground(s, plane), 0, 1);
        return fade;
    }
    if (!model)
        return fade;
    Render(s, model, plane, seconds * rate);
    *animated = true;
    return fade;
}

void AvShadowFadeOut(HShadow shadow, float seconds) {
    CShadow* s = Get(shadow);
    s->alpha = 1;
    s->rate = seconds > 0 ? 1 / seconds : 0;
}

int AvShadowGetGroup(HShadow shadow) {
    return Get(shadow)->group;
}

float AvShadowGetAlpha(HShadow shadow) {
    return Get(shadow)->alpha;
}

float AvShadowGetRate(HShadow shadow) {
    return Get(shadow)->rate;
}

HandleRec* AvShadowGetOverlay(HShadow shadow) {
    return Get(shadow)->overlay;
}

void AvShadowGetExtents(HShadow shadow, float* width, float* height) {
    const CShadow* s = Get(shadow);
    *width = s->group < 0 ? 0 : s->width;
    *height = s->group < 0 ? 0 : s->height;
}

uint32_t AvShadowGetColor(HShadow shadow) {
    return Get(shadow)->color;
}

uint32_t IAvShadowGetRenderCount() {
    return s_renders;
}

float AvShadowClampElevation(float radians) {
    if (!(radians >= SHADOW_ELEVATION_MIN))
        return SHADOW_ELEVATION_MIN;
    return radians > SHADOW_ELEVATION_MAX ? SHADOW_ELEVATION_MAX : radians;
}

float AvShadowDarkness(float base, const uint8_t lightRgb[3], float intensity) {
    float lit = (0.212671f * lightRgb[0] + 0.71516f * lightRgb[1] + 0.072169f * lightRgb[2]) * intensity / 255;
    return std::min(base + 1 - lit, SHADOW_DARKNESS_MAX);
}

uint32_t AvShadowOverlayColor(uint32_t shadowColor, float darkness, float fade) {
    uint32_t out = 0xFF000000;
    for (unsigned shift : {0u, 8u, 16u}) {
        float c = (float)(shadowColor >> shift & 255);
        float v = roundf((255 - c * darkness) * fade);
        out |= (uint32_t)std::clamp(v, 0.0f, 255.0f) << shift;
    }
    return out;
}
