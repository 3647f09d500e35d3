#include "Client/AgentView/AvCharStatusBar.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/avmap.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"

#include <math.h>
#include <string.h>

// Position and two texture coordinate pairs.
constexpr uint32_t STATUS_BAR_FVF = 0x301;
constexpr float ROW_HEIGHT = 0.21875f;
constexpr float HEAD_CLEARANCE = 16;
constexpr uint32_t LOOKED_AT = AV_FLAG_HOVER | AV_FLAG_SELECTED | AV_FLAG_SECONDARY;

// The bar's material, and the pointer's material and square, shared by every view.
static HandleRec* s_material;
static HandleRec* s_pointerMaterial;
static HandleRec* s_pointerGeometry;
static float s_bobbingPhase;
constexpr float BOBBING_RATE = 8;
constexpr float TWO_PI = 6.2831853f;
constexpr float POINTER_CLEARANCE = 29;
constexpr float POINTER_BOB = 2.5f;

static void Quad(StatusBarVertex* v, float x0, float u0, float w, unsigned row, unsigned highlightRow) {
    const float half = STATUS_BAR_LENGTH / 2, top = -STATUS_BAR_HEIGHT / 2, bottom = STATUS_BAR_HEIGHT / 2;
    float y0 = STATUS_BAR_LENGTH * x0 - half, y1 = STATUS_BAR_LENGTH * (x0 + w) - half;
    float a0 = (252 * u0 + 2) / 256, a1 = a0 + 252 * w / 256;
    float b0 = (252 * x0 + 2) / 256, b1 = b0 + 252 * w / 256;
    float r0 = (32.0f * (float)row + 2) / 128, h0 = (32.0f * (float)highlightRow + 2) / 128;
    v[0] = {{0, y0, top}, a0, r0, b0, h0};
    v[1] = {{0, y1, top}, a1, r0, b1, h0};
    v[2] = {{0, y1, bottom}, a1, r0 + ROW_HEIGHT, b1, h0 + ROW_HEIGHT};
    v[3] = {{0, y0, bottom}, a0, r0 + ROW_HEIGHT, b0, h0 + ROW_HEIGHT};
}

void StatusBarFill(float fill, bool highlighted, StatusBarVertex out[STATUS_BAR_VERTICES]) {
    float a = fill < 0 ? 0 : fill > 1 ? 1 : fill;
    float r = a >= 2.0f / 63 ? 1.0f / 63 : a / 2;
    unsigned mode = highlighted ? 1 : 0;
    Quad(out + 0, 0, 0, r, 2, mode);
    Quad(out + 4, r, r, a - 2 * r, 2, mode);
    Quad(out + 8, a - r, 1 - r, r, 2, mode);
    Quad(out + 12, a, a, 1 - a, 3, mode);
}

bool StatusBarShown(CCharView* view) {
    if (view->m_viewFlags & (CHAR_VIEW_DEAD | CHAR_VIEW_OWN))
        return false;
    if (AvMapGetKind() == AV_MAP_OUTPOST || !AvIsDrawEnabled())
        return false;
    float distance = AvCameraDistance(view->m_position);
    if (distance < STATUS_BAR_NEAR || distance > STATUS_BAR_FAR)
        return false;
    return (view->m_flags & LOOKED_AT) || view->m_statusBar.fill < 1;
}

// The layers of one texture: the fill's row (uv set 0) tinted by the model colour (the
// constant argument), and for the bar the frame's row (uv set 1) laid over it; drawn over the
// scene by the texture's alpha.
static HandleRec* BarMaterial(uint32_t fileId, uint32_t layers) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HGrTexture texture = GrTextureCreateFromFile(path, 0);
    const HGrTexture textures[2] = {texture, texture};
    const uint32_t ops[2] = {GR_TEXOP_BLEND, GR_TEXOP_BLEND};
    const uint32_t flags[2] = {GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_CONSTANT | GR_TEXFLAG_CLAMP_U |
                                   GR_TEXFLAG_CLAMP_V,
                               GR_TEXFLAG_CLAMP_U | GR_TEXFLAG_CLAMP_V};
    const int32_t uvSets[2] = {0, 1};
    // A billboard: never culled, whichever way the rows turn it.
    HandleRec* material = GrMaterialCreate(layers, textures, ops, flags, uvSets, nullptr, GR_MATERIAL_DISABLE_CULLING, 0);
    HandleClose(texture);
    return material;
}

static void MakeShared() {
    if (s_material)
        return;
    s_material = BarMaterial(STATUS_BAR_TEXTURE, 2);
    // The pointer in the name colour alone.
    s_pointerMaterial = BarMaterial(STATUS_BAR_POINTER_TEXTURE, 1);
    // The pointer's square in the bar's plane, its texture upright in both uv sets (the
    // billboard turns model z upside down).
    const float h = STATUS_BAR_POINTER_SIZE / 2;
    const StatusBarVertex square[4] = {
        {{0, -h, -h}, 0, 1, 0, 1}, {{0, h, -h}, 1, 1, 1, 1}, {{0, h, h}, 1, 0, 1, 0}, {{0, -h, h}, 0, 0, 0, 0}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    s_pointerGeometry = GrGeosetCreate(4, STATUS_BAR_FVF, square, 6, indices, 0);
}

void StatusBarBuild(CharStatusBar* bar) {
    if (!bar->geometry) {
        MakeShared();
        bar->geometry = GrDynasetCreate(STATUS_BAR_FVF);
        uint16_t indices[STATUS_BAR_INDICES];
        for (uint16_t q = 0; q < 4; ++q) {
            const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
            for (unsigned i = 0; i < 6; ++i)
                indices[q * 6 + i] = (uint16_t)(q * 4 + quad[i]);
        }
        GrDynasetSetIndices(bar->geometry, indices, STATUS_BAR_INDICES);
        HGrGeoset geometry = bar->geometry;
        bar->model = GrModelCreate(1, &geometry, &s_material, nullptr, nullptr);
        bar->pointer = GrModelCreate(1, &s_pointerGeometry, &s_pointerMaterial, nullptr, nullptr);
    }
    StatusBarVertex vertices[STATUS_BAR_VERTICES];
    StatusBarFill(bar->fill, bar->highlighted, vertices);
    void* out = GrDynasetLockVertices(bar->geometry, STATUS_BAR_VERTICES);
    memcpy(out, vertices, sizeof(vertices));
    const float half = STATUS_BAR_LENGTH / 2, h = STATUS_BAR_HEIGHT / 2;
    GrDynasetUnlockVertices(bar->geometry, {0, -half, -h}, {0, half, h});
}

void StatusBarBuild(CCharView* view) {
    StatusBarBuild(&view->m_statusBar);
}

// The billboard's rows at the point, turned to the look and scaled.
static void Billboard(const Vec2& look, const Vec3& at, float scale) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformMultiplyRows(GR_TRANSFORM_WORLD, {-look.x, look.y, 0, at.x}, {-look.y, -look.x, 0, at.y},
                            {0, 0, -1, at.z});
    GrTransformScaleUniform(GR_TRANSFORM_WORLD, scale);
}

void StatusBarPlace(CharStatusBar* bar, const Vec3& head, uint32_t flags, const Vec2& look, bool gamepadMode,
                    TArray<HGrModel>* models) {
    bool highlighted = (flags & LOOKED_AT) != 0;
    if (!bar->geometry || highlighted != bar->highlighted) {
        bar->highlighted = highlighted;
        StatusBarBuild(bar);
    }
    GrTransformPush(GR_TRANSFORM_WORLD);
    Billboard(look, {head.x, head.y, head.z - HEAD_CLEARANCE}, highlighted ? STATUS_BAR_HIGHLIGHT_SCALE : 1);
    GrModelSetTransform(bar->model, 0);
    GrModelSetColor(bar->model, bar->colour);
    models->Add(HandleDuplicate(bar->model));
    if (StatusBarPointerShown(flags, gamepadMode)) {
        Billboard(look, {head.x, head.y, StatusBarPointerZ(head.z)}, STATUS_BAR_POINTER_SCALE);
        GrModelSetTransform(bar->pointer, 0);
        GrModelSetColor(bar->pointer, bar->colour);
        models->Add(HandleDuplicate(bar->pointer));
    }
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void StatusBarCollect(CCharView* view, TArray<HGrModel>* models) {
    Vec3 head = {view->m_position.x, view->m_position.y, view->m_position.z - view->Height()};
    StatusBarPlace(&view->m_statusBar, head, view->m_flags, AvManagerGetCameraLook(), FrameIsGamepadMode(), models);
}

void StatusBarFree(CharStatusBar* bar) {
    HandleCloseOptional(bar->pointer);
    HandleCloseOptional(bar->model);
    HandleCloseOptional(bar->geometry);
    bar->pointer = nullptr;
    bar->model = nullptr;
    bar->geometry = nullptr;
}

void StatusBarFree(CCharView* view) {
    StatusBarFree(&view->m_statusBar);
}

void StatusBarShutdown() {
    HandleCloseOptional(s_material);
    HandleCloseOptional(s_pointerMaterial);
    HandleCloseOptional(s_pointerGeometry);
    s_material = s_pointerMaterial = s_pointerGeometry = nullptr;
}

void CharViewAdvanceBobbing(float elapsed) {
    if (!(elapsed >= 0) || !isfinite(elapsed))
        return;
    s_bobbingPhase = fmodf(s_bobbingPhase + BOBBING_RATE * elapsed, TWO_PI);
}

float CharViewGetBobbingPhase() {
    return s_bobbingPhase;
}

bool StatusBarPointerShown(uint32_t viewFlags, bool gamepadMode) {
    return (viewFlags & AV_FLAG_SELECTED) && !gamepadMode;
}

float StatusBarPointerZ(float headZ) {
    return headZ - POINTER_CLEARANCE + POINTER_BOB * sinf(s_bobbingPhase);
}
