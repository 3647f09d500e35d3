#include "Client/AgentView/AvCharStatusBar.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/avmap.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"

#include <math.h>
#include <string.h>

// Position and two texture coordinate pairs.
constexpr uint32_t STATUS_BAR_FVF = 0x301;
constexpr float ROW_HEIGHT = 0.21875f;
constexpr float HIGHLIGHT_SCALE = 2.25f;
constexpr float HEAD_CLEARANCE = 16;
constexpr uint32_t LOOKED_AT = AV_FLAG_HOVER | AV_FLAG_SELECTED | AV_FLAG_SECONDARY;

static HandleRec* s_material;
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

static HandleRec* Material() {
    if (!s_material) {
        char16_t path[FILE_ID_MAX_PATH];
        HGrTexture textures[2];
        MakeArchiveFilePath(path, STATUS_BAR_TEXTURE);
        textures[0] = GrTextureCreateFromFile(path, 0);
        MakeArchiveFilePath(path, STATUS_BAR_HIGHLIGHT_TEXTURE);
        textures[1] = GrTextureCreateFromFile(path, 0);
        // The bar's texture, the highlight's laid over it; both tinted by the model colour.
        const uint32_t ops[2] = {GR_TEXOP_LOAD, GR_TEXOP_BLEND};
        s_material = GrMaterialCreate(2, textures, ops, nullptr, nullptr, nullptr, 0, 0);
        HandleClose(textures[0]);
        HandleClose(textures[1]);
    }
    return s_material;
}

void StatusBarBuild(CCharView* view) {
    CharStatusBar& bar = view->m_statusBar;
    if (!bar.geometry) {
        bar.geometry = GrDynasetCreate(STATUS_BAR_FVF);
        uint16_t indices[STATUS_BAR_INDICES];
        for (uint16_t q = 0; q < 4; ++q) {
            const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
            for (unsigned i = 0; i < 6; ++i)
                indices[q * 6 + i] = (uint16_t)(q * 4 + quad[i]);
        }
        GrDynasetSetIndices(bar.geometry, indices, STATUS_BAR_INDICES);
        HandleRec* material = Material();
        HGrGeoset geometry = bar.geometry;
        bar.model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    }
    StatusBarVertex vertices[STATUS_BAR_VERTICES];
    StatusBarFill(bar.fill, bar.highlighted, vertices);
    void* out = GrDynasetLockVertices(bar.geometry, STATUS_BAR_VERTICES);
    memcpy(out, vertices, sizeof(vertices));
    const float half = STATUS_BAR_LENGTH / 2, h = STATUS_BAR_HEIGHT / 2;
    GrDynasetUnlockVertices(bar.geometry, {0, -half, -h}, {0, half, h});
}

void StatusBarCollect(CCharView* view, TArray<HGrModel>* models) {
    CharStatusBar& bar = view->m_statusBar;
    bool highlighted = (view->m_flags & LOOKED_AT) != 0;
    if (!bar.geometry || highlighted != bar.highlighted) {
        bar.highlighted = highlighted;
        StatusBarBuild(view);
    }
    Vec2 look = AvManagerGetCameraLook();
    Vec3 head = {view->m_position.x, view->m_position.y, view->m_position.z - view->Height()};
    float k = highlighted ? HIGHLIGHT_SCALE : 1;
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformMultiplyRows(GR_TRANSFORM_WORLD, {-look.x * k, look.y * k, 0, head.x}, {-look.y * k, -look.x * k, 0, head.y},
                            {0, 0, -k, head.z - HEAD_CLEARANCE});
    GrModelSetTransform(bar.model, 0);
    GrModelSetColor(bar.model, view->m_statusBar.colour);
    models->Add(HandleDuplicate(bar.model));
}

void StatusBarFree(CCharView* view) {
    CharStatusBar& bar = view->m_statusBar;
    HandleCloseOptional(bar.model);
    HandleCloseOptional(bar.geometry);
    bar.model = nullptr;
    bar.geometry = nullptr;
}

void StatusBarShutdown() {
    HandleCloseOptional(s_material);
    s_material = nullptr;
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
