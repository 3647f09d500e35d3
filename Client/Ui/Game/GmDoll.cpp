#include "Client/Ui/Game/GmDoll.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/MathRect.h"
#include "Client/Char/CharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Ui/Game/GmItemHelpers.h"
#include "Client/Ui/UiCharModel.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelMtl.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTime.h"

#include <math.h>
#include <string.h>

namespace {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;
constexpr float ORBIT = 110;
constexpr float FAR_PLANE = 250;
constexpr float PORTRAIT_FOV = 0.17453294f;  // 10 degrees
constexpr uint32_t CURSOR_ART = 122693;
constexpr uint32_t PROFESSION_DEFAULT = 1;
// The appearance slot of the body scale.
constexpr unsigned APPEARANCE_BODY_SCALE = 5;

struct PartRow {
    uint32_t key;
    float zOffset, fov, heightOffset;
    bool yaw;
};

const PartRow PARTS[DOLL_PARTS] = {
    {0x8ebf, 8.7f, 0.22f, 0, false},        {0x8ebf, -13.5f, 0.51f, 0, true},
    {0x9a20, -9.5f, 0.53f, 0, false},       {0x9a20, 0.1f, INFINITY, 0, false},
    {0x9a20, 0, 0.09f, 0, false},           {0x9a20, 0.1f, 0.18f, -27.7f, false},
    {0x2483cc, 34.0f, DOLL_DEFAULT_FOV, 0, false}, {0x5f19ea9b, 3.7f, 0.42f, 0, false},
    {0x932b878, 3.7f, 0.42f, 0, false},     {0x8ebf, 0, 0.33f, 0, false},
    {0x8ebf, -20.0f, 0.5f, 0, false},       {0x9a20, 0, 0.22f, 0, false},
    {0x932a411, 12.0f, 0.4f, 0, false},     {0x932b878, 0, 0.25f, 0, false},
};

struct LightRow {
    uint8_t colour[3];
    float intensity;
    uint8_t secondary[3];
    float secondaryIntensity;
    float angle1, angle2;
};

const LightRow LIGHTS[2] = {
    {{134, 164, 209}, 0.347f, {112, 98, 98}, 1.0f, 0.2538660f, 0.5077320f},
    {{255, 205, 125}, 0.3232320f, {0, 0, 0}, 0, 0, 0},
};

struct Backdrop {
    MathSmooth4 colour{0.25f, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    HGrModel model = nullptr;
    float alpha = 1;
    float phase = 0;
};

struct Doll {
    uint32_t frame = 0;
    uint32_t appearance = 0;
    Backdrop* backdrop = nullptr;
    MathSmooth3 lookAt{0.25f, {0, 0, -34}, {0, 0, -34}, {0, 0, 0}};
    HComposite basic = nullptr;
    uint32_t hiddenMask = 0;
    HCompositePlayer player = nullptr;
    MathSmooth1 fov{0.25f, DOLL_DEFAULT_FOV, DOLL_DEFAULT_FOV, 0};
    uint32_t slotItem[DOLL_SLOTS] = {};
    uint32_t slotExtra[DOLL_SLOTS] = {};
    HGrLight lights[2] = {};
    HGrLightZone zone = nullptr;
    HModel model = nullptr;
    bool ready = false;
    bool rotate = true;
    MathSmooth1 zoom{0.5f, 0, 0, 0};
    uint32_t zoomPart = DOLL_PARTS;
    TArray<HGrModel> renderList{64};
    MathSmooth1 yaw{0.25f, PI / 2, PI / 2, 0};
    float holdSeconds = 0;
    bool hasTeamColors = false;
    uint32_t teamColors[7] = {};
    uint32_t teamColorId = 0;
    uint32_t flags = 0;
    float heightOffset = 0;
    uint32_t currentPart = DOLL_PARTS, pendingPart = DOLL_PARTS;
    bool pendingImmediate = false;
    bool portrait = false;
};

// Shared by every doll: emptied before each framing.
TArray<Vec3> s_positions{8}, s_directions{8};
// The live dolls, for the checks.
TArray<Doll*> s_dolls{8};

Doll* Get(const FrameMsgHdr& hdr) {
    return hdr.param ? (Doll*)*hdr.param : nullptr;
}

bool Styled(const Doll& d, uint32_t style) {
    return FrameTestStyles(d.frame, style) != 0;
}

float FitDistance(const Doll& d) {
    return Styled(d, DOLL_STYLE_FIT_HEIGHT) ? 34 : 40.12f;
}

void SetMouseFlags(const Doll& d) {
    uint32_t set = GmDollMouseFlags(d.rotate, d.zoomPart < DOLL_PARTS);
    FrameSetMouseFlags(d.frame, set, ~set);
}

// ---- The backdrop

Backdrop* CreateBackdrop(bool clear) {
    Backdrop* b = new Backdrop;
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, 122669);
    HGrTexture first = GrTextureCreateFromFile(path, 0);
    MakeArchiveFilePath(path, 122670);
    HGrTexture second = GrTextureCreateFromFile(path, 0);
    HGrMaterial material = nullptr;
    // The multi-pass form would need device validation this driver does not offer; the
    // three-layer material draws the same cylinder in either case.
    (void)clear;
    if (first && second) {
        const HGrTexture textures[3] = {first, second, second};
        const uint32_t ops[3] = {0, 4, 4}, flags[3] = {0x600, 0xe1a, 0xe1a};
        const int32_t arrays[3] = {0, 0, 0}, transforms[3] = {-1, 0, 1};
        material = GrMaterialCreate(3, textures, ops, flags, arrays, transforms, 0x20003e0, 1);
    }
    if (first)
        HandleClose(first);
    if (second)
        HandleClose(second);
    if (material) {
        b->model = GrBuildCylinderModel(Vec2{0, 0}, 184.36874f, Vec2{131.26253f, -131.26253f}, 32, material);
        HandleClose(material);
        // A new model's part matrix is all zeros, which folds the cylinder to a point: it
        // stands where it was built.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(b->model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    return b;
}

void DestroyBackdrop(Backdrop* b) {
    if (!b)
        return;
    if (b->model)
        HandleClose(b->model);
    delete b;
}

void StepBackdrop(Backdrop* b, float dt) {
    MathSmoothDamp4(&b->colour, dt);
    b->phase = fmodf(b->phase + dt / 10, 4096);
    if (!b->model)
        return;
    uint8_t bytes[4];
    for (int i = 0; i < 3; ++i) {
        float c = b->colour.current[i];
        bytes[i] = (uint8_t)(c > 255 ? 255 : c > 0 ? floorf(c) : 0);
    }
    float a = floorf(b->alpha * 255);
    bytes[3] = (uint8_t)(a > 255 ? 255 : a > 0 ? a : 0);
    uint32_t colour;
    memcpy(&colour, bytes, 4);
    GrModelSetColor(b->model, colour);
}

// Appends the backdrop drawn from its own view.
void QueueBackdrop(Backdrop* b, TArray<HGrModel>* list) {
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, Vec3{0, 220.22021f, 0}, Vec3{0, 0, 0}, Vec3{0, 0, -1});
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, DOLL_DEFAULT_FOV, 48000, 1, 0);
    GrModelSetFrustum(b->model);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    list->Add(b->model);
}

// ---- Composites and slots

void ApplyColors(Doll* d) {
    ASSERT_MSG(d->player, "m_compositePlayer");
    if (d->flags & 1)
        CompositeClearEmblem(d->player);
    else if (d->hasTeamColors)
        CompositeSetTabard(d->player, d->teamColors, d->teamColorId);
    else if (d->teamColorId)
        CompositeSetTeamColor(d->player, d->teamColorId);
    else
        CompositeClearEmblem(d->player);
}

void ApplyHidden(Doll* d) {
    CompositeSetPartMasks(d->player, ~d->hiddenMask, ~d->hiddenMask);
}

void ApplySlot(Doll* d, uint32_t slot, bool final) {
    if (!d->basic)
        return;
    ASSERT_MSG(d->model, "m_model");
    uint32_t flags = final ? 2 : 0;
    if (d->flags & 2)
        flags |= 1;
    if (d->flags & 4)
        flags |= 4;
    if (d->flags & 8)
        flags |= 8;
    uint32_t items[DOLL_SLOTS];
    memcpy(items, d->slotItem, sizeof(items));
    // A composite that is not a player's wears only its weapons.
    if (!d->player)
        for (uint32_t s = 0; s < DOLL_SLOTS; ++s)
            if (!GmItemEquipMaskHasWeapon(1u << s))
                items[s] = 0;
    UiCharModelEquipSlot(d->basic, d->model, items, d->slotExtra, slot, flags);
}

void EquipSlot(Doll* d, uint32_t item, uint32_t slot, uint32_t extra) {
    if (Styled(*d, DOLL_STYLE_FIXED_EQUIPMENT))
        return;
    d->slotItem[slot] = item;
    d->slotExtra[slot] = extra;
    ApplySlot(d, slot, false);
}

void RefreshSlots(Doll* d) {
    if (Styled(*d, DOLL_STYLE_FIXED_EQUIPMENT))
        return;
    for (uint32_t s = 0; s < DOLL_SLOTS; ++s) {
        if (d->slotItem[s] && !ItemCliValidate(d->slotItem[s]))
            d->slotItem[s] = 0;
        ApplySlot(d, s, false);
    }
    if (Styled(*d, DOLL_STYLE_FIT_HEIGHT) && d->model) {
        float radius, top, bottom;
        ModelGetBounds(d->model, d->portrait ? 1 : 0, &radius, &top, &bottom);
        float height = top - bottom;
        if (height != 0)
            ModelSetScale(d->model, 72 / height);
    }
    ApplySlot(d, 0, true);
}

void CloseComposites(Doll* d) {
    if (d->basic)
        HandleClose(d->basic);
    if (d->player)
        HandleClose(d->player);
    if (d->model)
        HandleClose(d->model);
    d->basic = d->player = nullptr;
    d->model = nullptr;
    d->ready = false;
}

void CreatePlayer(Doll* d) {
    ASSERT_MSG(!d->basic, "!m_compositeBasic");
    ASSERT_MSG(!d->player, "!m_compositePlayer");
    ASSERT_MSG(!d->model, "!m_model");
    uint32_t appearance = d->appearance ? d->appearance
                                        : CharCliAppearanceMake(CHAR_APPEARANCE_PRIMARY, PROFESSION_DEFAULT);
    uint32_t kind = Styled(*d, DOLL_STYLE_COMPOSITE_KIND) ? 7 : 6;
    uint32_t second = Styled(*d, DOLL_STYLE_COMPOSITE_FLAG) ? 1 : 0;
    d->player = CompositeCreatePlayer(kind, second, appearance, Vec3{0, 0, 0}, &d->model, nullptr);
    if (!d->player)
        return;
    ApplyColors(d);
    if (d->hiddenMask)
        ApplyHidden(d);
    d->basic = HandleDuplicate(d->player);
    RefreshSlots(d);
}

// ---- Framing

struct Framing {
    Vec3 point;
    float fov;
    bool yaw;
    float yawPair[2];
};

bool FramePart(Doll* d, uint32_t part, Framing* out) {
    if (!d->model || !ModelIsBuilt(d->model))
        return false;
    const PartRow& row = PARTS[part];
    // Posing the skeleton puts the points where the model stands now.
    ModelAnimate(d->model, 0, &d->renderList, 0);
    d->renderList.SetCount(0);
    out->fov = row.fov;
    out->yaw = row.yaw;
    float radius = 0;
    bool found = ModelGetAnchorPoint(d->model, 2, &out->point, &radius);
    if (!found || row.yaw) {
        s_positions.SetCount(0);
        s_directions.SetCount(0);
        ModelFindActionPoints(d->model, row.key, &s_positions, &s_directions);
        if (!s_positions.Count())
            s_positions.Add(Vec3{0, 0, 0});
        if (!s_directions.Count())
            s_directions.Add(Vec3{0, 1, 0});
        if (!found) {
            out->point = s_positions[0];
            out->point.z -= row.zOffset;
        }
    }
    if (row.yaw)
        GmDollYawPair(d->yaw.current, s_directions[0], out->yawPair);
    if (isinf(out->fov)) {
        float scale = ModelGetScale(d->model);
        float h;
        if (found) {
            h = radius * scale;
        } else {
            float r, top, bottom;
            ModelGetBounds(d->model, 1, &r, &top, &bottom);
            h = 0.7f * fabsf(-top * scale - s_positions[0].z);
        }
        float fit = 2 * atan2f(h, ORBIT);
        out->fov = fit > PORTRAIT_FOV ? fit : PORTRAIT_FOV;
    }
    d->heightOffset = row.heightOffset;
    return true;
}

void SetLookAt(MathSmooth3* v, const Vec3& p, bool current) {
    const float c[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        v->target[i] = c[i];
        if (current)
            v->current[i] = c[i];
    }
}

Vec3 LookAtOf(const MathSmooth3& v, bool current) {
    const float* c = current ? v.current : v.target;
    return Vec3{c[0], c[1], c[2]};
}

void FocusPart(Doll* d, uint32_t part, bool immediate) {
    Framing f;
    if (!FramePart(d, part, &f)) {
        d->pendingPart = part;
        d->pendingImmediate = immediate;
        return;
    }
    if (d->portrait)
        f.fov = PORTRAIT_FOV;
    d->currentPart = part;
    float z;
    bool turn = false;
    if (part == d->zoomPart) {
        d->zoom.target = 1;
        d->fov.target = f.fov;
        SetLookAt(&d->lookAt, f.point, false);
        z = 1;
        turn = true;
    } else if (part == 6 && d->zoomPart < DOLL_PARTS) {
        // The whole figure while zooming: the camera stays, a near-full zoom lets go.
        z = d->zoom.target;
        if (d->zoom.target > 0.9f) {
            d->zoom.target = 0;
            z = 0;
        }
    } else {
        d->zoom.target = 0;
        d->fov.target = f.fov;
        SetLookAt(&d->lookAt, f.point, false);
        z = 0;
        turn = true;
    }
    if (turn && f.yaw) {
        d->yaw.current = f.yawPair[0];
        d->yaw.target = f.yawPair[1];
    }
    if (immediate) {
        d->fov.current = d->fov.target;
        d->yaw.current = d->yaw.target;
        d->zoom.current = z;
        SetLookAt(&d->lookAt, LookAtOf(d->lookAt, false), true);
    }
    d->pendingPart = DOLL_PARTS;
}

// Zoom z onto the zoom part: the field of view and the look-at between the whole figure and
// the part's framing.
void ApplyZoom(Doll* d, bool current) {
    Framing f;
    Vec3 point;
    float fov;
    if (FramePart(d, d->zoomPart, &f)) {
        point = f.point;
        fov = f.fov;
    } else if (current) {
        point = LookAtOf(d->lookAt, true);
        fov = d->fov.current;
    } else {
        return;
    }
    float z = d->zoom.current;
    float dist = FitDistance(*d);
    d->fov.current = d->fov.target = z * (fov - DOLL_DEFAULT_FOV) + DOLL_DEFAULT_FOV;
    Vec3 whole{0, 0, -dist};
    Vec3 at{whole.x + (point.x - whole.x) * z, whole.y + (point.y - whole.y) * z, whole.z + (point.z - whole.z) * z};
    SetLookAt(&d->lookAt, at, true);
}

void ZoomBy(Doll* d, float x) {
    if (d->zoomPart >= DOLL_PARTS)
        return;
    float z = d->zoom.current + 2 * x;
    z = z < 0 ? 0 : z > 1 ? 1 : z;
    d->zoom.current = d->zoom.target = z;
    ApplyZoom(d, false);
}

// ---- Drawing

void SetLights(Doll* d, const Vec3& forward) {
    float m = ModelGetMaterialMode() ? 0.5f : 1.0f;
    const float f[3] = {forward.x, forward.y, forward.z}, down[3] = {0, 0, -1};
    for (int i = 0; i < 2; ++i) {
        const LightRow& row = LIGHTS[i];
        GrLightSetColor(d->lights[i], row.colour, row.intensity * 1.5f * m);
        GrLightSetSecondaryColor(d->lights[i], row.secondary, row.secondaryIntensity * m);
        float d1[3];
        MathVecRotateAxis3(d1, f, down, row.angle1);
        float axis[3] = {d1[1] * down[2] - d1[2] * down[1], d1[2] * down[0] - d1[0] * down[2],
                         d1[0] * down[1] - d1[1] * down[0]};
        float len = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
        if (len > 0) {
            MathFastRecipSqrt(&len);
            for (float& a : axis)
                a *= len;
        }
        float dir[3];
        MathVecRotateAxis3(dir, d1, axis, row.angle2);
        GrLightSetDirection(d->lights[i], Vec3{dir[0], dir[1], dir[2]}, 0);
    }
}

void Render(Doll* d, float dt) {
    if (!d->model)
        return;
    MathSmoothDamp1(&d->fov, dt);
    MathSmoothDamp1(&d->yaw, dt);
    MathSmoothDamp1(&d->zoom, dt);
    MathSmoothDamp3(&d->lookAt, dt);
    if (d->backdrop)
        StepBackdrop(d->backdrop, dt);
    if (!d->ready && ModelIsBuilt(d->model)) {
        d->ready = true;
        if (d->pendingPart < DOLL_PARTS)
            FocusPart(d, d->pendingPart, d->pendingImmediate);
    }
    if (d->zoomPart < DOLL_PARTS) {
        ApplyZoom(d, true);
    } else if (d->currentPart == 3) {
        Framing f;
        if (FramePart(d, 3, &f))
            SetLookAt(&d->lookAt, f.point, true);
    }
    const float yaw = d->yaw.current;
    const Vec3 f{-cosf(yaw), -sinf(yaw), 0};
    const Vec3 lookAt = LookAtOf(d->lookAt, true);
    const Vec3 eye = GmDollEye(lookAt, yaw, d->zoom.current, d->heightOffset);
    SetLights(d, f);

    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, lookAt, Vec3{0, 0, -1});
    FrameSetProjection(d->frame, d->fov.current, FAR_PLANE, 0);

    ModelViewPush();
    Vec3 centre, direction;
    GrTransformUnprojectPoint(&centre, 0, 0, 0);
    GrTransformUnprojectDirection(&direction, 0, 0);
    ModelViewSet(centre, direction);
    d->renderList.SetCount(0);
    // Every component hidden: the clock stops and the last pose stays.
    if (d->hiddenMask != 0xFFFFFFFF) {
        float step = dt;
        if (d->holdSeconds > 0) {
            step = 0;
            d->holdSeconds -= dt;
        }
        ModelAnimate(d->model, step, &d->renderList, 0);
    }
    ModelViewPop();

    const uint32_t count = d->renderList.Count();
    if (count) {
        GrModelSetFrustums(count, d->renderList.Ptr());
        GrModelSetLightZone(count, d->renderList.Ptr(), d->zone);
    }
    GrDevicePushHaze(nullptr);
    GrDeviceSetHaze(nullptr, 0, 0, 0);
    GrDeviceSetHazeHeight(nullptr, 0, 0);
    const bool backdrop = Styled(*d, DOLL_STYLE_BACKGROUND) && d->backdrop && d->backdrop->model &&
                          !GrDeviceGetDebugMode(nullptr);
    if (Styled(*d, DOLL_STYLE_CLEAR)) {
        GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0xff000000);
        if (backdrop) {
            TArray<HGrModel> own{1};
            QueueBackdrop(d->backdrop, &own);
            GrDeviceRenderModels(nullptr, own.Count(), own.Ptr(), 0);
        }
        if (count)
            GrDeviceRenderModels(nullptr, count, d->renderList.Ptr(), 0);
    } else {
        if (backdrop)
            QueueBackdrop(d->backdrop, &d->renderList);
        GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0xff000000);
        if (d->renderList.Count())
            GrDeviceRenderModels(nullptr, d->renderList.Count(), d->renderList.Ptr(), 0);
    }
    GrDevicePopHaze(nullptr);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

// ---- Messages

void Create(const FrameMsgHdr& hdr) {
    Doll* d = new Doll;
    d->frame = hdr.frameId;
    *hdr.param = (uintptr_t)d;
    s_dolls.Add(d);
    d->zone = GrLightZoneCreate(1);
    static const uint8_t none[3] = {0, 0, 0};
    for (HGrLight& light : d->lights)
        light = GrLightCreateInZone(d->zone, GR_LIGHT_DIRECTIONAL, none, 0);
    if (hdr.style & DOLL_STYLE_BACKGROUND)
        d->backdrop = CreateBackdrop((hdr.style & DOLL_STYLE_CLEAR) != 0);
    SetMouseFlags(*d);
}

void Destroy(const FrameMsgHdr& hdr) {
    Doll* d = Get(hdr);
    if (!d)
        return;
    CloseComposites(d);
    for (HGrLight light : d->lights)
        if (light)
            HandleClose(light);
    if (d->zone)
        HandleClose(d->zone);
    DestroyBackdrop(d->backdrop);
    for (unsigned i = 0; i < s_dolls.Count(); ++i)
        if (s_dolls[i] == d) {
            s_dolls.DeleteUnordered(i);
            break;
        }
    delete d;
    *hdr.param = 0;
}

void SetAppearance(Doll* d, uint32_t value) {
    uint32_t old = d->appearance;
    d->appearance = value;
    if (d->basic && !d->player)
        return;
    if (!d->player) {
        CreatePlayer(d);
        return;
    }
    if (!CompositeSetAppearance(d->player, value, nullptr)) {
        CloseComposites(d);
        CreatePlayer(d);
        return;
    }
    const bool sameProfession = CharCliAppearanceGet(CHAR_APPEARANCE_PRIMARY, old) ==
                                CharCliAppearanceGet(CHAR_APPEARANCE_PRIMARY, value);
    const bool newScale = CharCliAppearanceGet(APPEARANCE_BODY_SCALE, old) !=
                          CharCliAppearanceGet(APPEARANCE_BODY_SCALE, value);
    if (sameProfession && newScale && d->model && ModelIsBuilt(d->model)) {
        ModelAnimate(d->model, 0, &d->renderList, 4);
        d->renderList.SetCount(0);
        ApplyZoom(d, true);
        d->fov.current = d->fov.target;
        SetLookAt(&d->lookAt, LookAtOf(d->lookAt, false), true);
    }
}

void SetComposite(Doll* d, const HComposite* composite) {
    const bool otherShown = d->basic && !d->player;
    CloseComposites(d);
    if (composite && *composite) {
        d->basic = HandleDuplicate(*composite);
        d->model = CompositeGetModel(*composite);
        RefreshSlots(d);
    } else if (otherShown) {
        CreatePlayer(d);
    }
}

void SetFlags(Doll* d, const GmDollFlags& change) {
    uint32_t flags = (d->flags & ~change.clear) | change.set;
    uint32_t changed = flags ^ d->flags;
    if (!changed)
        return;
    d->flags = flags;
    if (d->player && (changed & 1))
        ApplyColors(d);
    if (d->basic) {
        if (changed & 2)
            ApplySlot(d, 4, false);
        if (changed & 4)
            ApplySlot(d, 7, false);
        if (changed & 8)
            ApplySlot(d, 8, false);
    }
}

}  // namespace

uint32_t GmDollMouseFlags(bool rotate, bool zoomPart) {
    return 0x51 | (rotate ? 0x04 : 0) | (zoomPart ? 0x22 : 0);
}

void GmDollYawPair(float yaw, const Vec3& direction, float out[2]) {
    float a = fmodf(yaw, TWO_PI);
    float t = atan2f(-direction.y, -direction.x);
    float b;
    if (fabsf(a - t) < PI)
        b = t;
    else if (fabsf(a - (t + TWO_PI)) <= fabsf(a - (t - TWO_PI)))
        b = t + TWO_PI;
    else
        b = t - TWO_PI;
    out[0] = a;
    out[1] = b;
}

Vec3 GmDollEye(const Vec3& lookAt, float yaw, float zoom, float heightOffset) {
    const Vec3 f{-cosf(yaw), -sinf(yaw), 0};
    const float near = ORBIT * 0.99254614f;
    Vec3 a{lookAt.x - near * f.x, lookAt.y - near * f.y, lookAt.z - near * f.z - 13.405627f};
    Vec3 b{lookAt.x - ORBIT * f.x, lookAt.y - ORBIT * f.y, lookAt.z - ORBIT * f.z + heightOffset};
    return Vec3{a.x + zoom * (b.x - a.x), a.y + zoom * (b.y - a.y), a.z + zoom * (b.z - a.z)};
}

uint32_t GmDollProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        // The doll clips to its client area, which is what brings it its 3-D render.
        const FrameClassCreate* create = (const FrameClassCreate*)wparam;
        if (create && create->style)
            *create->style |= FRAME_STYLE_CLIP;
        break;
    }
    case FRAME_MSG_CREATE:
        Create(hdr);
        break;
    case FRAME_MSG_DESTROY:
        Destroy(hdr);
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        Doll* d = Get(hdr);
        if (!d || !wparam)
            break;
        // A drag with a turning button turns the figure by relative motion until it ends.
        const uint32_t button = ((const FrameMouseMsg*)wparam)->button;
        if (d->rotate && button <= 2)
            FrameLockMouse(button);
        FrameNotify(hdr.frameId, DOLL_NOTIFY_CLICK, wparam, 0);
        break;
    }
    case FRAME_MSG_MOUSE_HOVER:
        FrameNotify(hdr.frameId, DOLL_NOTIFY_HOVER, wparam, 0);
        break;
    case FRAME_MSG_MOUSE_DELTA: {
        Doll* d = Get(hdr);
        const FrameMouseMsg* m = (const FrameMouseMsg*)wparam;
        if (!d || !m)
            break;
        if (d->rotate && !(m->modifiers & 0x2))
            d->yaw.current = d->yaw.target = d->yaw.current - m->x * 0.002f;
        ZoomBy(d, m->y * 0.001f);
        break;
    }
    case FRAME_MSG_MOUSE_WHEEL: {
        Doll* d = Get(hdr);
        if (d && wparam)
            ZoomBy(d, ((const FrameMouseMsg*)wparam)->amount * 0.001f);
        break;
    }
    case FRAME_MSG_MOUSE_WHEEL2: {
        Doll* d = Get(hdr);
        if (d && wparam && d->rotate) {
            float v = ((const FrameMouseMsg*)wparam)->amount;
            d->yaw.current = d->yaw.target = d->yaw.current - v * 0.005f;
        }
        break;
    }
    case FRAME_MSG_RENDER_3D: {
        Doll* d = Get(hdr);
        if (d && wparam)
            Render(d, ((const FrameRender3dMsg*)wparam)->seconds);
        break;
    }
    default:
        if (hdr.msgId >= FRAME_MSG_EX && hdr.msgId < DOLL_MSG_EX) {
            Doll* d = Get(hdr);
            ASSERT_MSG(d, "ptr");
            switch (hdr.msgId) {
            case DOLL_MSG_SET_HOLD:
                d->holdSeconds = *(const float*)wparam;
                break;
            case DOLL_MSG_SET_APPEARANCE:
                SetAppearance(d, (uint32_t)wparam);
                break;
            case DOLL_MSG_SET_BACKGROUND_COLOR: {
                ASSERT_MSG(FrameTestStyles(d->frame, DOLL_STYLE_BACKGROUND), "FrameTestStyles(m_frame, DOLL_STYLE_BACKGROUND)");
                const GmDollBackgroundColor* c = (const GmDollBackgroundColor*)wparam;
                if (d->backdrop && c)
                    for (int i = 0; i < 4; ++i) {
                        d->backdrop->colour.target[i] = c->color[i];
                        if (c->immediate)
                            d->backdrop->colour.current[i] = c->color[i];
                    }
                break;
            }
            case DOLL_MSG_SET_HIDDEN_COMPONENTS:
                if ((uint32_t)wparam != d->hiddenMask) {
                    d->hiddenMask = (uint32_t)wparam;
                    if (d->player)
                        ApplyHidden(d);
                }
                break;
            case DOLL_MSG_SET_COMPOSITE_PORTRAIT:
                d->portrait = true;
                SetComposite(d, (const HComposite*)wparam);
                break;
            case DOLL_MSG_SET_COMPOSITE:
                SetComposite(d, (const HComposite*)wparam);
                break;
            case DOLL_MSG_EQUIP_SLOT: {
                const GmDollEquipSlot* e = (const GmDollEquipSlot*)wparam;
                if (e && e->slot < DOLL_SLOTS)
                    EquipSlot(d, e->itemId, e->slot, e->extra);
                break;
            }
            case DOLL_MSG_SET_INTERACTION: {
                const GmDollInteraction* i = (const GmDollInteraction*)wparam;
                d->rotate = i->rotate != 0;
                d->zoomPart = i->zoomPart < DOLL_PARTS ? i->zoomPart : DOLL_PARTS;
                SetMouseFlags(*d);
                if (i->cursorArt) {
                    char16_t path[FILE_ID_MAX_PATH];
                    MakeArchiveFilePath(path, CURSOR_ART);
                    FrameSetCursorArt(d->frame, path, 16, 16);
                } else {
                    FrameSetCursor(d->frame, 0);
                }
                break;
            }
            case DOLL_MSG_SET_ALPHA: {
                float alpha = *(const float*)wparam;
                if (d->model)
                    ModelSetAlpha(d->model, (uint32_t)floorf(alpha * 255));
                if (d->backdrop)
                    d->backdrop->alpha = alpha;
                break;
            }
            case DOLL_MSG_SET_TEAM_COLORS:
                d->hasTeamColors = wparam != 0;
                if (wparam)
                    memcpy(d->teamColors, (const void*)wparam, sizeof(d->teamColors));
                if (d->player && !(d->flags & 1))
                    ApplyColors(d);
                break;
            case DOLL_MSG_SET_TEAM_COLOR_ID:
                if ((uint32_t)wparam != d->teamColorId) {
                    d->teamColorId = (uint32_t)wparam;
                    if (d->player && !(d->flags & 1))
                        ApplyColors(d);
                }
                break;
            case DOLL_MSG_SET_FLAGS:
                SetFlags(d, *(const GmDollFlags*)wparam);
                break;
            case DOLL_MSG_FOCUS_PART: {
                const GmDollFocusPart* p = (const GmDollFocusPart*)wparam;
                if (p->part < DOLL_PARTS)
                    FocusPart(d, p->part, p->immediate != 0);
                break;
            }
            case DOLL_MSG_SET_COMPONENT: {
                const GmDollComponent* c = (const GmDollComponent*)wparam;
                if (c->componentId < DOLL_COMPONENT_LIMIT && d->player)
                    CompositeSetComponent(d->player, c->componentId, c->b, c->a);
                break;
            }
            default:
                break;
            }
        }
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

bool GmDollGetView(uint32_t frameId, GmDollView* view) {
    for (unsigned i = 0; i < s_dolls.Count(); ++i) {
        const Doll* d = s_dolls[i];
        if (d->frame != frameId)
            continue;
        *view = GmDollView{};
        view->currentPart = d->currentPart;
        view->pendingPart = d->pendingPart;
        view->zoomPart = d->zoomPart;
        view->zoom = d->zoom.current;
        view->zoomTarget = d->zoom.target;
        view->fov = d->fov.current;
        view->fovTarget = d->fov.target;
        view->yaw = d->yaw.current;
        view->yawTarget = d->yaw.target;
        view->lookAt = LookAtOf(d->lookAt, true);
        view->lookAtTarget = LookAtOf(d->lookAt, false);
        view->hiddenMask = d->hiddenMask;
        view->flags = d->flags;
        view->ready = d->ready;
        view->hasModel = d->model != nullptr;
        view->playerComposite = d->player != nullptr;
        view->animating = d->hiddenMask != 0xFFFFFFFF && !(d->holdSeconds > 0);
        memcpy(view->slotItem, d->slotItem, sizeof(view->slotItem));
        if (d->backdrop)
            for (int i = 0; i < 4; ++i) {
                view->backgroundTarget[i] = (uint8_t)d->backdrop->colour.target[i];
                view->backgroundCurrent[i] = d->backdrop->colour.current[i];
            }
        return true;
    }
    return false;
}
