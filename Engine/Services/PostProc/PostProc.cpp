#include "Engine/Services/PostProc/PostProc.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialData.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrMatrix4.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Services/PostProc/PostProcMaterials.h"

#include <math.h>
#include <string.h>

namespace {

constexpr float POST_THRESHOLD = 1.0f / 512;  // 0.001953125
constexpr float POST_PI = 3.1415927f;
constexpr uint32_t POST_PASS_SLOTS = 16;
constexpr uint32_t POST_GRID = 40;  // vertices a side of the distortion grid

enum : uint32_t {
    C_BLOOM_AMOUNT,
    C_BLOOM_DIMS_INV,
    C_BLUR_PARAMS,
    C_DISTORT_AFT,
    C_MOTION_BLUR,
    C_LEVELS,
    C_SATURATION,
    C_SCREEN_DIMS_INV,
    C_SCREEN_VIEWPORT,
    C_TINT_COLOR,
    C_TINT_COLOR_COMP,
    C_TRANSFER_AMOUNT,
    C_PROJ_INV0,
    C_PROJ_INV1,
    C_PROJ_INV2,
    C_PROJ_INV3,
    C_PROJ_SCALE,
    C_CAMERA_POSITION,
    C_SSAO_PARAMS,
    C_COUNT,
};

const char* const s_constantNames[C_COUNT] = {
    "BloomAmount",   "BloomDimsInv",    "BlurParams",         "DistortAFT",
    "MotionBlur",    "Levels",          "PostProcSaturation", "ScreenDimsInv",
    "ScreenViewport", "PostProcTintColor", "PostProcTintColorComp", "TransferAmount",
    "ProjInv0",      "ProjInv1",        "ProjInv2",           "ProjInv3",
    "ProjScale",     "CameraPosition",  "SsaoParams",
};

struct RenderTargets {
    uint32_t failed;
    uint32_t width, height;
    HGrTexture textures[POST_SURFACES];
    uint32_t resetCount;
    uint32_t surfaceBits;  // bit s: surface s is wanted
    float ssao[3];         // radius, angle bias (degrees), strength

    void GetDims(uint32_t surface, uint32_t dims[2]) const {
        uint32_t shift = surface == 2 || surface == 3 ? 1 : surface == 4 || surface == 5 ? 2 : 0;
        dims[0] = width >> shift;
        dims[1] = height >> shift;
    }
};

struct PassSlot {
    uint32_t material;  // POST_MATERIALS while empty
    HGrModel model;
    bool grid;
    HGrTexture inputs[2];
};

RenderTargets s_renderTargets = {0, 0, 0, {}, 0xFFFFFFFF, 0, {40.0f, 15.0f, 0.9f}};
PassSlot s_passes[POST_PASS_SLOTS];
HGrGeoset s_quadGeoset;
HGrGeoset s_gridGeoset;
HGrModel s_overlay;
uint32_t s_constants[C_COUNT];

bool s_initialized;
uint32_t s_effectMask;
uint32_t s_activeTargets;
bool s_activeRenderTarget;  // a surface other than the window is being drawn
uint32_t s_activeTarget = POST_SURFACE_BACK_BUFFER;
uint32_t s_activeDepth = POST_SURFACE_BACK_BUFFER_DEPTH;

MathSmooth1 s_weight;
MathSmooth1 s_targetLevel;
MathSmooth3 s_distortion;  // amplitude, frequency, speed
MathSmooth2 s_targetParams;
MathSmooth2 s_targetTint;
MathSmooth3 s_targetTintColor;

float s_baseLevel;
bool s_bloomAddSmooth;
float s_baseParams[2];
float s_baseTint[2];
float s_baseTintColor[3];

PostProcState s_state;

void ColorToFloats(uint32_t color, float out[3]) {
    out[0] = (float)(color >> 16 & 255) / 255;
    out[1] = (float)(color >> 8 & 255) / 255;
    out[2] = (float)(color & 255) / 255;
}

void ResetSmoothers() {
    s_weight = {1.0f, 0, 0, 0};
    s_targetLevel = {1.0f, 0, 0, 0};
    s_distortion = {1.0f, {}, {}, {}};
    s_targetParams = {1.0f, {}, {}, {}};
    s_targetTint = {1.0f, {}, {}, {}};
    s_targetTintColor = {1.0f, {}, {}, {}};
}

void CopyBasesToCurrent() {
    s_state.level = s_baseLevel;
    memcpy(s_state.motionBlur, s_baseParams, sizeof(s_baseParams));
    memcpy(s_state.tint, s_baseTint, sizeof(s_baseTint));
    memcpy(s_state.tintColor, s_baseTintColor, sizeof(s_baseTintColor));
}

void ResetEffects() {
    s_baseLevel = 0;
    s_bloomAddSmooth = false;
    s_baseParams[0] = 0;
    s_baseParams[1] = 1;
    s_baseTint[0] = 0;
    s_baseTint[1] = 1;
    for (float& c : s_baseTintColor)
        c = 1;
    s_weight.current = 0;
    s_weight.target = 0;
    s_activeTargets = 0;
}

void ResetAll() {
    ResetSmoothers();
    ResetEffects();
    s_state = PostProcState();
    CopyBasesToCurrent();
}

struct ModuleInit {
    ModuleInit() {
        for (PassSlot& slot : s_passes)
            slot = {POST_MATERIALS, nullptr, false, {}};
        ResetAll();
    }
} s_moduleInit;

void CloseHandle(HandleRec** handle) {
    if (*handle)
        HandleClose(*handle);
    *handle = nullptr;
}

// ---- geometry, pass models and the overlay ----

HGrGeoset MakeQuadGeoset() {
    const float vertices[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    return GrGeosetCreate(4, GR_FVF_POSITION, vertices, 6, indices, 0);
}

HGrGeoset MakeGridGeoset() {
    TArray<float> vertices;
    for (uint32_t row = 0; row < POST_GRID; ++row)
        for (uint32_t column = 0; column < POST_GRID; ++column) {
            vertices.Add((float)column / (POST_GRID - 1));
            vertices.Add((float)row / (POST_GRID - 1));
            vertices.Add(0.0f);
        }
    TArray<uint16_t> indices;
    for (uint32_t row = 0; row + 1 < POST_GRID; ++row)
        for (uint32_t column = 0; column + 1 < POST_GRID; ++column) {
            uint16_t a = (uint16_t)(row * POST_GRID + column);
            const uint16_t cell[6] = {a, (uint16_t)(a + 1), (uint16_t)(a + POST_GRID), (uint16_t)(a + POST_GRID),
                                      (uint16_t)(a + 1), (uint16_t)(a + POST_GRID + 1)};
            indices.Add(cell, 6);
        }
    return GrGeosetCreate(POST_GRID * POST_GRID, GR_FVF_POSITION, vertices.Ptr(), indices.Count(), indices.Ptr(), 0);
}

// The unit square seen orthographically with every other stack at identity, for the frustum
// and part transform of a full-screen model; the pass shaders place the vertices themselves.
void PushUnitView() {
    for (uint32_t t : {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION}) {
        GrTransformPush(t);
        GrTransformLoadIdentity(t);
    }
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 1, 1}, 1.0f);
}

void PopUnitView() {
    for (uint32_t t : {GR_TRANSFORM_PROJECTION, GR_TRANSFORM_VIEW, GR_TRANSFORM_WORLD})
        GrTransformPop(t, 1);
}

HGrMaterial PassMaterial(uint32_t material, uint32_t inputCount, const HGrTexture* inputs) {
    uint32_t bytes;
    const uint8_t* block = PostProcMaterialGetBlock(material, &bytes);
    // The quad and the grid wind counter-clockwise on screen, which default culling removes.
    return GrMaterialCreateFromData(bytes, block, inputCount, inputs, 0, nullptr, GR_MATERIAL_DISABLE_CULLING);
}

HGrModel PassModel(uint32_t material, bool grid, uint32_t inputCount, const HGrTexture* inputs) {
    PassSlot& slot = s_passes[material];
    HGrTexture wanted[2] = {inputCount > 0 ? inputs[0] : nullptr, inputCount > 1 ? inputs[1] : nullptr};
    if (slot.model && slot.material == material && slot.grid == grid && slot.inputs[0] == wanted[0] &&
        slot.inputs[1] == wanted[1])
        return slot.model;
    HGrGeoset geometry = grid ? s_gridGeoset : s_quadGeoset;
    HGrMaterial mat = PassMaterial(material, inputCount, inputs);
    if (slot.model) {
        if (slot.grid != grid)
            GrModelSetGeometry(slot.model, 0, geometry);
        GrModelSetMaterial(slot.model, 0, mat);
    } else {
        slot.model = GrModelCreate(1, &geometry, &mat, nullptr, nullptr);
        PushUnitView();
        GrModelSetFrustum(slot.model);
        GrModelSetTransform(slot.model, 0);
        PopUnitView();
    }
    HandleClose(mat);
    slot.material = material;
    slot.grid = grid;
    slot.inputs[0] = wanted[0];
    slot.inputs[1] = wanted[1];
    return slot.model;
}

void ReleasePassModels() {
    for (PassSlot& slot : s_passes) {
        CloseHandle(&slot.model);
        slot = {POST_MATERIALS, nullptr, false, {}};
    }
}

HGrModel OverlayModel() {
    if (s_overlay)
        return s_overlay;
    HGrTexture white = GrBuildColorTexture(0xFFFFFFFF);
    const uint32_t op = 14, flags = 26;
    HGrMaterial material = GrMaterialCreate(1, &white, &op, &flags, nullptr, nullptr, 0x3E0, 15);
    HandleClose(white);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 1, 1}, 1.0f);
    s_overlay = GrBuildQuad({0, 0, 1, 1}, 0, 1, material);
    HandleClose(material);
    GrModelSetFrustum(s_overlay);
    GrModelSetTransform(s_overlay, 0);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    return s_overlay;
}

// ---- the render-target set ----

void ReleaseTargets() {
    for (HGrTexture& texture : s_renderTargets.textures)
        CloseHandle(&texture);
    s_renderTargets.width = s_renderTargets.height = 0;
    s_renderTargets.surfaceBits = 0;
}

bool TestTargets() {
    bool ok = true;
    for (uint32_t surface : {POST_SURFACE_SCENE, POST_SURFACE_FULL_1, POST_SURFACE_QUARTER_0, POST_SURFACE_QUARTER_1}) {
        HGrTexture texture = s_renderTargets.textures[surface];
        if (!texture)
            continue;
        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, texture, false, nullptr);
        if (!GrDeviceFlush(nullptr)) {
            ok = false;
            break;
        }
    }
    GrDeviceFlush(nullptr);
    GrDeviceSetRenderTarget(nullptr, nullptr, true, nullptr);
    if (ok) {
        GrDeviceReset(nullptr);
        s_renderTargets.resetCount = GrDeviceGetResetCount(nullptr);
        return true;
    }
    s_renderTargets.failed = 1;
    ReleaseTargets();
    return false;
}

bool BuildTargets() {
    ASSERT(!s_activeRenderTarget);
    if (s_renderTargets.failed)
        return false;
    uint32_t width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
    uint32_t height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
    if (width == s_renderTargets.width && height == s_renderTargets.height && width && height) {
        if (GrDeviceGetResetCount(nullptr) == s_renderTargets.resetCount)
            return true;
        return TestTargets();
    }
    s_renderTargets.width = width;
    s_renderTargets.height = height;
    if (!width || !height)
        return false;
    for (uint32_t surface = POST_SURFACE_HALF_0; surface < POST_SURFACES; ++surface) {
        if (!(s_renderTargets.surfaceBits & 1u << surface))
            continue;
        uint32_t dims[2];
        s_renderTargets.GetDims(surface, dims);
        uint32_t format = surface == POST_SURFACE_DEPTH ? GR_FORMAT_INTZ : GR_FORMAT_XRGB_8888;
        Coord2u size = {dims[0] ? dims[0] : 1, dims[1] ? dims[1] : 1};
        if (!s_renderTargets.textures[surface])
            s_renderTargets.textures[surface] = GrTextureCreateRenderTargetFormat(size, format, true);
        else
            GrTextureResizeRenderTarget(s_renderTargets.textures[surface], size, format);
    }
    return TestTargets();
}

// ---- drawing ----

void SetConstant(uint32_t constant, float x, float y, float z, float w) {
    GrDeviceSetConstant(nullptr, s_constants[constant], {x, y, z, w});
}

void SetDimsInv(uint32_t constant, uint32_t surface) {
    uint32_t dims[2];
    s_renderTargets.GetDims(surface, dims);
    SetConstant(constant, 1.0f / (float)dims[0], 1.0f / (float)dims[1], 0, 0);
}

HGrTexture Texture(uint32_t surface) {
    return surface >= POST_SURFACE_HALF_0 ? s_renderTargets.textures[surface] : nullptr;
}

void BeginTarget(uint32_t target, uint32_t depth, uint32_t clearFlags, uint32_t color) {
    if (target != s_activeTarget || depth != s_activeDepth) {
        GrDeviceFlush(nullptr);
        bool window = target == POST_SURFACE_BACK_BUFFER;
        bool useDepth = (clearFlags & GR_CLEAR_DEPTH) || window;
        HGrTexture depthTexture = (clearFlags & GR_CLEAR_DEPTH) ? Texture(depth) : nullptr;
        GrDeviceSetRenderTarget(nullptr, Texture(target), useDepth, depthTexture);
        s_activeTarget = target;
        s_activeDepth = depth;
        s_activeRenderTarget = !window;
    }
    if (clearFlags)
        GrDeviceClear(nullptr, clearFlags, color);
}

void DrawModels(uint32_t target, uint32_t depth, const TArray<HGrModel>& models, uint32_t flags) {
    BeginTarget(target, depth, 0, 0);
    if (models.Count())
        GrDeviceRenderModels(nullptr, models.Count(), models.Ptr(), flags);
}

// The constants of a pass are read when its batch is drawn: each pass is flushed at once.
void DrawPass(uint32_t material, uint32_t dest, uint32_t inputCount, const HGrTexture* inputs, bool grid = false) {
    HGrModel model = PassModel(material, grid, inputCount, inputs);
    uint32_t depth = dest == POST_SURFACE_BACK_BUFFER ? POST_SURFACE_BACK_BUFFER_DEPTH : s_activeDepth;
    if (dest != s_activeTarget)
        BeginTarget(dest, depth, 0, 0);
    GrDeviceRenderModels(nullptr, 1, &model, 0);
    GrDeviceFlush(nullptr);
}

void SetBloomConstants(uint32_t scene, uint32_t bloom) {
    SetDimsInv(C_SCREEN_DIMS_INV, scene);
    SetDimsInv(C_BLOOM_DIMS_INV, bloom);
    float amount = s_state.level * 0.98f + 0.008f;
    SetConstant(C_BLOOM_AMOUNT, amount, amount, amount, amount);
}

void SetSaturationConstants() {
    float saturation = s_state.tint[1] * 0.98f + 0.008f;
    SetConstant(C_SATURATION, saturation, saturation, saturation, saturation);
}

void SetTintConstants() {
    const float* c = s_state.tintColor;
    SetConstant(C_TINT_COLOR, c[0], c[1], c[2], s_state.tint[0]);
    SetConstant(C_TINT_COLOR_COMP, 1 - c[0], 1 - c[1], 1 - c[2], s_state.tint[0]);
}

void Composite(uint32_t material, uint32_t scene, uint32_t bloom, uint32_t dest) {
    SetBloomConstants(scene, bloom);
    if (material != POST_MATERIAL_BLOOM && material != POST_MATERIAL_BLOOM_SMOOTH_ADD)
        SetSaturationConstants();
    if (material == POST_MATERIAL_BLOOM_SATURATION_TINT || material == POST_MATERIAL_DISTORTION)
        SetTintConstants();
    if (material == POST_MATERIAL_DISTORTION)
        SetConstant(C_DISTORT_AFT, s_distortion.current[0] * s_state.weight, s_distortion.current[1] * POST_PI,
                    s_state.distortion[2], 0);
    HGrTexture inputs[2] = {Texture(scene), Texture(bloom)};
    DrawPass(material, dest, 2, inputs, material == POST_MATERIAL_DISTORTION);
}

void Blur(uint32_t material, uint32_t source, uint32_t dest, float amount) {
    uint32_t dims[2];
    s_renderTargets.GetDims(source, dims);
    SetConstant(C_BLUR_PARAMS, 1.0f / (float)dims[0], 1.0f / (float)dims[1], 0, amount);
    HGrTexture input = Texture(source);
    DrawPass(material, dest, 1, &input);
}

void BlurPair(uint32_t source, uint32_t middle, uint32_t dest, float amount) {
    Blur(POST_MATERIAL_BLUR_H, source, middle, amount);
    Blur(POST_MATERIAL_BLUR_V, middle, dest, amount);
}

void SimplePass(uint32_t material, uint32_t source, uint32_t dest) {
    SetDimsInv(C_SCREEN_DIMS_INV, source);
    HGrTexture input = Texture(source);
    DrawPass(material, dest, 1, &input);
}

void Transfer(uint32_t source, uint32_t dest, float amount) {
    SetConstant(C_TRANSFER_AMOUNT, amount, amount, amount, amount);
    SimplePass(POST_MATERIAL_TRANSFER, source, dest);
}

void Copy(uint32_t source, uint32_t dest) {
    ASSERT(source != POST_SURFACE_BACK_BUFFER_DEPTH);
    if (source == POST_SURFACE_BACK_BUFFER) {
        uint32_t a[2], b[2];
        s_renderTargets.GetDims(source, a);
        s_renderTargets.GetDims(dest, b);
        if (a[0] != b[0] || a[1] != b[1])
            AssertFail("s_renderTargets.GetDims(source) == s_renderTargets.GetDims(dest)", ASSERT_FILE, __LINE__);
        GrDeviceFlush(nullptr);
        GrDeviceCopyBackBuffer(nullptr, Texture(dest));
        return;
    }
    SimplePass(POST_MATERIAL_COPY, source, dest);
}

void MotionBlur(uint32_t source, uint32_t dest) {
    float a = s_state.motionBlur[0], b = s_state.motionBlur[1];
    SetConstant(C_MOTION_BLUR, (b - 1) / 2, 2 - b, 0, a);
    HGrTexture input = Texture(source);
    DrawPass(POST_MATERIAL_MOTION_BLUR, dest, 1, &input);
}

// Source sub-rectangle (w, h) of the source surface into the destination's viewport.
void Pyramid(uint32_t material, uint32_t source, uint32_t dest, uint32_t w, uint32_t h, bool up) {
    uint32_t src[2], dst[2];
    s_renderTargets.GetDims(source, src);
    s_renderTargets.GetDims(dest, dst);
    float W = (float)src[0], H = (float)src[1];
    SetConstant(C_SCREEN_VIEWPORT, 0, 1 - (float)h / H, (float)w / W, 1);
    SetConstant(C_SCREEN_DIMS_INV, 1 / W, 1 / H, 0, 0);
    if (dest != s_activeTarget)
        BeginTarget(dest, s_activeDepth, 0, 0);
    float x1 = up ? 2.0f * (float)w / (float)dst[0] : (float)(w >> 1) / (float)dst[0];
    float y1 = up ? 2.0f * (float)h / (float)dst[1] : (float)(h >> 1) / (float)dst[1];
    GrDeviceFlush(nullptr);
    GrDeviceSetViewport(nullptr, {0, 0, x1, y1});
    HGrTexture input = Texture(source);
    DrawPass(material, dest, 1, &input);
    GrDeviceSetViewport(nullptr, {0, 0, 1, 1});
}

void AmbientOcclusion(uint32_t depth, uint32_t dest) {
    const float* s = s_renderTargets.ssao;
    SetConstant(C_SSAO_PARAMS, s[0], s[1] * POST_PI / 180, s[2], 0);
    SetDimsInv(C_SCREEN_DIMS_INV, depth);
    float view[16], projection[16];
    GrTransformGetViewProjection(view, projection);
    float inverse[16];
    memcpy(inverse, projection, sizeof(inverse));
    GrMatrix4Inverse(inverse);
    for (uint32_t row = 0; row < 4; ++row)
        SetConstant(C_PROJ_INV0 + row, inverse[4 * row], inverse[4 * row + 1], inverse[4 * row + 2],
                    inverse[4 * row + 3]);
    SetConstant(C_PROJ_SCALE, projection[0], projection[5], projection[6], projection[10]);
    HGrTexture input = Texture(depth);
    DrawPass(POST_MATERIAL_SSAO, dest, 1, &input);
}

uint32_t BuildBloom(uint32_t passBits) {
    if (passBits & POST_EFFECT_PYRAMID) {
        uint32_t w = s_renderTargets.width, h = s_renderTargets.height;
        float diagonal = (float)w * (float)w + (float)h * (float)h;
        MathFastSqrt(&diagonal);
        // At least one level: a small device would otherwise ask for none or fewer.
        int levels = MathRound(log2f(diagonal * 0.021875f / 3));
        if (levels < 1)
            levels = 1;
        Pyramid(POST_MATERIAL_PYRAMID_DOWN_FIRST, POST_SURFACE_SCENE, POST_SURFACE_HALF_0, w, h, false);
        uint32_t last = POST_SURFACE_HALF_0;
        for (int n = 1; n <= levels - 1; ++n) {
            uint32_t next = last == POST_SURFACE_HALF_0 ? POST_SURFACE_HALF_1 : POST_SURFACE_HALF_0;
            Pyramid(POST_MATERIAL_PYRAMID_DOWN, last, next, w >> n, h >> n, false);
            last = next;
        }
        for (int k = levels; k >= 2; --k) {
            uint32_t next = last == POST_SURFACE_HALF_0 ? POST_SURFACE_HALF_1 : POST_SURFACE_HALF_0;
            Pyramid(POST_MATERIAL_PYRAMID_UP, last, next, w >> k, h >> k, true);
            last = next;
        }
        return last;
    }
    SimplePass(POST_MATERIAL_DOWNSAMPLE, POST_SURFACE_SCENE, POST_SURFACE_QUARTER_0);
    BlurPair(POST_SURFACE_QUARTER_0, POST_SURFACE_QUARTER_1, POST_SURFACE_QUARTER_0, 1.0f);
    BlurPair(POST_SURFACE_QUARTER_0, POST_SURFACE_QUARTER_1, POST_SURFACE_QUARTER_0, 1.0f);
    return POST_SURFACE_QUARTER_0;
}

void Fallback(TArray<HGrModel>* models, uint32_t clearFlags, uint32_t color, bool overlayAllowed) {
    if (s_state.level > 0 && overlayAllowed) {
        float f = s_bloomAddSmooth ? 0.125f : 0.25f;
        int grey = MathRound(s_state.level * f * 255 + 128);
        uint32_t g = grey > 255 ? 255u : grey < 0 ? 0u : (uint32_t)grey;
        HGrModel overlay = OverlayModel();
        GrModelSetColor(overlay, g << 24 | g << 16 | g << 8 | g);
        models->Add(overlay);
    }
    GrDeviceClear(nullptr, clearFlags, color);
    if (models->Count())
        GrDeviceRenderModels(nullptr, models->Count(), models->Ptr(), 0);
    GrDeviceFlush(nullptr);
}

bool IsGles() {
    return GrDeviceExists() && GrDeviceGetInterface(nullptr) == GR_INTERFACE_GLES;
}

}  // namespace

// ---- set-up ----

void PostProcSetEffectMask(uint32_t requested) {
    uint32_t caps = GrDeviceGetMetric(nullptr, POST_METRIC_CAPABILITIES);
    uint32_t memory = GrDeviceGetMetric(nullptr, POST_METRIC_VIDEO_MEMORY);
    uint32_t allowed = 0;
    if ((caps & 0x104200) == 0x104000 && memory >= 0x2000000) {
        allowed = 0x1D;
        if (caps & 0x40000)
            allowed |= 0x62;
    }
    if (!(caps & 0x400000))
        allowed &= ~POST_EFFECT_SSAO;
    // Without a back-buffer copy the previous frame never reaches surface 6.
    if (IsGles())
        allowed &= ~POST_EFFECT_MOTION_BLUR;
    s_effectMask = allowed & requested;
    s_state.effectMask = s_effectMask;

    uint32_t surfaces = 0x70;
    if (s_effectMask & POST_EFFECT_PYRAMID)
        surfaces |= 0x0C;
    if (s_effectMask & POST_EFFECT_FINAL)
        surfaces |= 0x80;
    if (s_effectMask & POST_EFFECT_SSAO)
        surfaces |= 0x18C;
    if (s_effectMask) {
        if (!s_quadGeoset)
            s_quadGeoset = MakeQuadGeoset();
        if (!s_gridGeoset)
            s_gridGeoset = MakeGridGeoset();
        s_renderTargets.surfaceBits |= surfaces;
        s_renderTargets.failed = 0;
        // A new surface must be made even while the size is unchanged.
        s_renderTargets.width = s_renderTargets.height = 0;
        BuildTargets();
        for (uint32_t c = 0; c < C_COUNT; ++c)
            s_constants[c] = GrMaterialConstantGet(s_constantNames[c]);
    }
    s_initialized = true;
}

bool PostProcIsInitialized() {
    return s_initialized;
}

void PostProcShutdown() {
    ReleasePassModels();
    CloseHandle(&s_quadGeoset);
    CloseHandle(&s_gridGeoset);
    ReleaseTargets();
    s_renderTargets.failed = 0;
    s_renderTargets.resetCount = 0xFFFFFFFF;
    CloseHandle(&s_overlay);
    ResetAll();
    s_effectMask = 0;
    s_initialized = false;
    s_activeTarget = POST_SURFACE_BACK_BUFFER;
    s_activeDepth = POST_SURFACE_BACK_BUFFER_DEPTH;
    s_activeRenderTarget = false;
}

void PostProcResetEffects() {
    ResetEffects();
}

// ---- setters ----

void PostProcSetBaseLevel(float level, bool smooth) {
    s_baseLevel = level;
    s_bloomAddSmooth = smooth;
}

void PostProcSetBaseTint(float amount, uint32_t color, float saturation) {
    s_baseTint[0] = amount;
    s_baseTint[1] = saturation;
    ColorToFloats(color, s_baseTintColor);
}

void PostProcBeginTransition(float time) {
    s_weight.target = 1;
    s_weight.smoothTime = time;
}

void PostProcEndTransition(float time) {
    if (time == 0) {
        s_weight.current = 0;
        s_weight.target = 0;
        return;
    }
    s_weight.target = 0;
    s_weight.smoothTime = time;
}

void PostProcSetTargetLevel(float level) {
    s_targetLevel.target = level;
    if (!(s_activeTargets & POST_TARGET_LEVEL))
        s_targetLevel.current = s_baseLevel;
    s_activeTargets |= POST_TARGET_LEVEL;
}

void PostProcSetDistortion(float amplitude, float frequency, float speed) {
    s_distortion.target[0] = amplitude;
    s_distortion.target[1] = frequency;
    s_distortion.target[2] = speed;
    if (!(s_activeTargets & POST_TARGET_DISTORTION)) {
        s_distortion.current[0] = 0;
        s_distortion.current[1] = frequency;
        s_distortion.current[2] = speed;
        s_state.distortion[2] = 0;
    }
    s_activeTargets |= POST_TARGET_DISTORTION;
}

void PostProcSetTargetParams(float amount, float second) {
    s_targetParams.target[0] = amount;
    s_targetParams.target[1] = second;
    if (!(s_activeTargets & POST_TARGET_PARAMS)) {
        s_targetParams.current[0] = amount;
        s_targetParams.current[1] = second;
    }
    s_activeTargets |= POST_TARGET_PARAMS;
}

void PostProcSetTargetTint(float amount, uint32_t color, float saturation) {
    s_targetTint.target[0] = amount;
    s_targetTint.target[1] = saturation;
    ColorToFloats(color, s_targetTintColor.target);
    if (!(s_activeTargets & POST_TARGET_TINT)) {
        memcpy(s_targetTint.current, s_targetTint.target, sizeof(s_targetTint.current));
        memcpy(s_targetTintColor.current, s_targetTintColor.target, sizeof(s_targetTintColor.current));
    }
    s_activeTargets |= POST_TARGET_TINT;
}

// ---- per frame ----

void PostProcManagerUpdate(float elapsed) {
    uint32_t passBits = 0;
    MathSmoothDamp1(&s_weight, elapsed);
    if (s_weight.current <= POST_THRESHOLD && !(s_weight.target > 0)) {
        CopyBasesToCurrent();
        s_activeTargets = 0;
    } else {
        MathSmoothDamp1(&s_weight, elapsed);
        float w = s_weight.current;
        if (s_activeTargets & POST_TARGET_DISTORTION) {
            MathSmoothDamp3(&s_distortion, elapsed);
            s_state.distortion[2] += s_distortion.current[2] * elapsed;
        }
        if (s_activeTargets & POST_TARGET_LEVEL) {
            MathSmoothDamp1(&s_targetLevel, elapsed);
            s_state.level = s_baseLevel + (s_targetLevel.current - s_baseLevel) * w;
        } else {
            s_state.level = s_baseLevel;
        }
        if (s_activeTargets & POST_TARGET_PARAMS) {
            MathSmoothDamp2(&s_targetParams, elapsed);
            for (int i = 0; i < 2; ++i)
                s_state.motionBlur[i] = s_baseParams[i] + (s_targetParams.current[i] - s_baseParams[i]) * w;
        } else {
            memcpy(s_state.motionBlur, s_baseParams, sizeof(s_baseParams));
        }
        if (s_activeTargets & POST_TARGET_TINT) {
            MathSmoothDamp2(&s_targetTint, elapsed);
            MathSmoothDamp3(&s_targetTintColor, elapsed);
            for (int i = 0; i < 2; ++i)
                s_state.tint[i] = s_baseTint[i] + (s_targetTint.current[i] - s_baseTint[i]) * w;
            for (int i = 0; i < 3; ++i)
                s_state.tintColor[i] += (s_targetTintColor.current[i] - s_state.tintColor[i]) * w;
        } else {
            memcpy(s_state.tint, s_baseTint, sizeof(s_baseTint));
            memcpy(s_state.tintColor, s_baseTintColor, sizeof(s_baseTintColor));
        }
    }
    if (s_state.level > POST_THRESHOLD) {
        passBits |= POST_EFFECT_BLOOM;
        if (s_effectMask & POST_EFFECT_PYRAMID)
            passBits |= POST_EFFECT_PYRAMID;
    }
    if (s_state.motionBlur[0] > POST_THRESHOLD)
        passBits |= POST_EFFECT_MOTION_BLUR;
    if (s_state.tint[0] > POST_THRESHOLD || s_state.tint[1] < 0.98f)
        passBits |= POST_EFFECT_SATURATION_TINT;
    passBits |= s_effectMask & (POST_EFFECT_FINAL | POST_EFFECT_SSAO);
    s_state.passBits = passBits;
}

void PostProcManagerRender(TArray<HGrModel>* models, const TArray<HGrModel>* second, bool clearColor,
                           uint32_t color) {
    bool hasSecond = second && second->Count();
    uint32_t bits = (s_state.passBits | (hasSecond ? (uint32_t)POST_EFFECT_SECOND_LIST : 0u)) & s_effectMask;
    uint32_t clearFlags = clearColor ? GR_CLEAR_COLOR_AND_DEPTH : GR_CLEAR_DEPTH;
    uint32_t debugMode = GrDeviceGetDebugMode(nullptr);

    // 1. Fall back to the plain frame.
    if (!GrDeviceGetMetric(nullptr, GR_METRIC_SHADER_QUALITY) || debugMode > 1 || !bits || !BuildTargets()) {
        Fallback(models, clearFlags, color, debugMode <= 1);
        return;
    }
    s_state.renderTargetsFailed = false;

    // 2. and 3. The scene, into surface 6 or into the back buffer and copied.
    bool ssao = bits & POST_EFFECT_SSAO;
    uint32_t sceneDepth = ssao ? POST_SURFACE_DEPTH : POST_SURFACE_BACK_BUFFER_DEPTH;
    bool drawsToBackBuffer = GrDeviceGetMetric(nullptr, POST_METRIC_DRAWS_TO_BACK_BUFFER) != 0;
    // The OpenGL ES driver cannot copy the back buffer: its scene always goes into surface 6.
    bool intoScene = IsGles() || (!drawsToBackBuffer && !(bits & POST_EFFECT_MOTION_BLUR));
    if (intoScene) {
        BeginTarget(POST_SURFACE_SCENE, sceneDepth, clearFlags, color);
        if (ssao) {
            DrawModels(POST_SURFACE_SCENE, sceneDepth, *models, GR_RENDER_ONLY_SORTS_1_3);
            AmbientOcclusion(POST_SURFACE_DEPTH, POST_SURFACE_FULL_1);
            BlurPair(POST_SURFACE_FULL_1, POST_SURFACE_HALF_0, POST_SURFACE_HALF_1, 1.0f);
            Transfer(POST_SURFACE_HALF_1, POST_SURFACE_SCENE, 1.0f);
            DrawModels(POST_SURFACE_SCENE, sceneDepth, *models, GR_RENDER_SKIP_SORTS_1_3);
        } else {
            DrawModels(POST_SURFACE_SCENE, sceneDepth, *models, 0);
        }
    } else {
        if (ssao) {
            BeginTarget(POST_SURFACE_FULL_1, POST_SURFACE_DEPTH, GR_CLEAR_DEPTH, color);
            DrawModels(POST_SURFACE_FULL_1, POST_SURFACE_DEPTH, *models, GR_RENDER_ONLY_SORTS_1_3);
            AmbientOcclusion(POST_SURFACE_DEPTH, POST_SURFACE_FULL_1);
            BlurPair(POST_SURFACE_FULL_1, POST_SURFACE_HALF_1, POST_SURFACE_HALF_0, 1.0f);
        }
        BeginTarget(POST_SURFACE_BACK_BUFFER, POST_SURFACE_BACK_BUFFER_DEPTH, clearFlags, color);
        if (ssao) {
            DrawModels(POST_SURFACE_BACK_BUFFER, POST_SURFACE_BACK_BUFFER_DEPTH, *models, GR_RENDER_ONLY_SORTS_1_3);
            Transfer(POST_SURFACE_HALF_0, POST_SURFACE_BACK_BUFFER, 1.0f);
            DrawModels(POST_SURFACE_BACK_BUFFER, POST_SURFACE_BACK_BUFFER_DEPTH, *models, GR_RENDER_SKIP_SORTS_1_3);
        } else {
            DrawModels(POST_SURFACE_BACK_BUFFER, POST_SURFACE_BACK_BUFFER_DEPTH, *models, 0);
        }
        if (bits & POST_EFFECT_MOTION_BLUR)
            MotionBlur(POST_SURFACE_SCENE, POST_SURFACE_BACK_BUFFER);
        GrDeviceFlush(nullptr);
        Copy(POST_SURFACE_BACK_BUFFER, POST_SURFACE_SCENE);
    }

    // 4. to 7. The composites.
    uint32_t output = (bits & POST_EFFECT_FINAL) ? POST_SURFACE_FULL_1 : POST_SURFACE_BACK_BUFFER;
    if (bits & (POST_EFFECT_BLOOM | POST_EFFECT_SATURATION_TINT)) {
        uint32_t bloom = BuildBloom(bits);
        uint32_t material;
        if (s_activeTargets & POST_TARGET_DISTORTION) {
            material = POST_MATERIAL_DISTORTION;
        } else if (bits & POST_EFFECT_SATURATION_TINT) {
            ASSERT(!s_bloomAddSmooth);
            material = s_state.tint[0] > 0 ? POST_MATERIAL_BLOOM_SATURATION_TINT : POST_MATERIAL_BLOOM_SATURATION;
        } else {
            material = s_bloomAddSmooth ? POST_MATERIAL_BLOOM_SMOOTH_ADD : POST_MATERIAL_BLOOM;
        }
        Composite(material, POST_SURFACE_SCENE, bloom, output);
    } else {
        Copy(POST_SURFACE_SCENE, output);
    }
    if (bits & POST_EFFECT_FINAL) {
        SimplePass(POST_MATERIAL_FINAL, POST_SURFACE_FULL_1, POST_SURFACE_BACK_BUFFER);
        output = POST_SURFACE_BACK_BUFFER;
    }

    // 8. and 9.
    if (hasSecond) {
        uint32_t depth = drawsToBackBuffer ? POST_SURFACE_BACK_BUFFER_DEPTH : s_activeDepth;
        DrawModels(output, depth, *second, GR_RENDER_ONLY_SORT_16);
        GrDeviceFlush(nullptr);
    }
    BeginTarget(POST_SURFACE_BACK_BUFFER, POST_SURFACE_BACK_BUFFER_DEPTH, 0, 0);
    GrDeviceFlush(nullptr);
}

HGrTexture PostProcGetTexture(uint32_t surface) {
    ASSERT(surface < POST_SURFACES);
    return Texture(surface);
}

const PostProcState& IPostProcGetState() {
    s_state.weight = s_weight.current;
    s_state.weightTarget = s_weight.target;
    s_state.activeTargets = s_activeTargets;
    s_state.effectMask = s_effectMask;
    s_state.distortion[0] = s_distortion.current[0] * s_weight.current;
    s_state.distortion[1] = s_distortion.current[1];
    s_state.renderTargetsFailed = s_renderTargets.failed != 0;
    return s_state;
}

void IPostProcGetDims(uint32_t surface, uint32_t dims[2]) {
    s_renderTargets.GetDims(surface, dims);
}
