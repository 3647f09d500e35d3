#include "Engine/Model/ModelImpostor.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrTextureSheet.h"
#include "Base/Rtl/File.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterialData.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelAnim.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelEffect.h"
#include "Engine/Model/ModelImpostorMaterial.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelMtl.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTime.h"

#include <algorithm>

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

namespace {

constexpr float COS_15 = 0.9659258f;
// The cameras look from this height above the model toward a point this far up it.
constexpr float CAMERA_HEIGHT = 205.4f;
constexpr float CAMERA_TARGET_HEIGHT = 76.0f;

// The direction from the model toward a viewer whose view direction has octant k.
constexpr float DIRECTIONS[MODEL_IMPOSTOR_ANGLES][2] = {
    {0.89239901f, -0.36964399f}, {0.36964399f, -0.89239901f}, {-0.36964399f, -0.89239901f},
    {-0.89239901f, -0.36964399f}, {-0.89239901f, 0.36964399f}, {-0.36964399f, 0.89239901f},
    {0.36964399f, 0.89239901f},  {0.89239901f, 0.36964399f}};

struct ImpostorRecord {
    uint32_t index = 0;  // 0 while the record is free
    uint32_t angleCount = 0;
    uint32_t set = 0;
    Vec3 position = {0, 0, 0};
    int64_t lastClock = -1;
    int32_t fade = -1;
    float quats[2][4] = {};
    HGrModel quad = nullptr;
    HGrMaterial quadMtl = nullptr;  // the material on the quad, not owned
    int32_t lastAlpha = -1;
};

// Slot 0 of each array is never handed out: an id of 0 means none.
std::vector<ImpostorRecord> s_impostors(1);
std::vector<uint32_t> s_freeImpostors;
std::vector<std::unique_ptr<ModelImpostorSet>> s_sets = [] {
    std::vector<std::unique_ptr<ModelImpostorSet>> sets;
    sets.emplace_back(new ModelImpostorSet);
    return sets;
}();
std::vector<uint32_t> s_freeSets;
uint32_t s_live, s_liveSets;

// The manager: sheets with room, sheets found full, and the targets holding a region.
constexpr uint32_t CAPS_RENDER_TARGETS = 0x200000;
bool s_configured, s_maintenancePending;
std::vector<HGrTextureSheet> s_freeSheets, s_fullSheets;
uint32_t s_targetsInUse;
HGrMaterial s_dummyMtl;
uint32_t s_renders;
int64_t s_lastMaintenance;
bool s_resetKnown;
uint32_t s_resetCount;
// The temporary model's graphics models while a picture is taken.
TArray<HGrModel> s_modelArray;
// The scheduler's entries, kept between runs so that a steady frame allocates nothing.
struct ScheduleEntry {
    uint32_t key, set, angle;
};
std::vector<ScheduleEntry> s_schedule;

bool DeviceRendersIntoTextures() {
    return GrDeviceExists() && (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CAPS_RENDER_TARGETS);
}

void ReleaseTargets(ModelImpostorSet* set) {
    for (uint32_t k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k)
        if (set->targets[k].renderTarget)
            IImpostorReleaseTarget(set, k);
}

// Full sheets that have room again take pictures once more.
void MoveSheetsWithRoom() {
    for (size_t i = 0; i < s_fullSheets.size();) {
        if (!GrTextureSheetIsFull(s_fullSheets[i])) {
            s_freeSheets.push_back(s_fullSheets[i]);
            s_fullSheets.erase(s_fullSheets.begin() + (long)i);
        } else {
            ++i;
        }
    }
}

// Free sheets that are full wait on the other list.
void MoveFullSheets() {
    for (size_t i = 0; i < s_freeSheets.size();) {
        if (GrTextureSheetIsFull(s_freeSheets[i])) {
            s_fullSheets.push_back(s_freeSheets[i]);
            s_freeSheets.erase(s_freeSheets.begin() + (long)i);
        } else {
            ++i;
        }
    }
}

bool SheetHasRoom(uint32_t width, uint32_t height) {
    for (HGrTextureSheet sheet : s_freeSheets)
        if (GrTextureSheetCanFit(sheet, {width, height}))
            return true;
    return false;
}

Vec3 Facing(const Vec3& forward) {
    const float l = sqrtf(forward.x * forward.x + forward.y * forward.y);
    // A forward straight up or down has no horizontal part: the default facing stands in.
    if (!(l > 0))
        return {0, 1, 0};
    return {forward.x / l, forward.y / l, 0};
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalised(const Vec3& v) {
    const float l = sqrtf(Dot(v, v));
    return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : v;
}

// The box of the skeleton's first cylinder seen from the cameras' distance: the window the
// pictures frame, at the depth of its farthest corner.
void ProjectionWindow(ModelImpostorSet* set) {
    const ModelCylinder& c = set->skeleton->cylinders[0];
    const float l = set->skeleton->impostorDistance;
    const Vec3 eye = {l * COS_15, 0, -CAMERA_HEIGHT}, target = {0, 0, -CAMERA_TARGET_HEIGHT}, up = {0, 0, -1};
    const Vec3 z = Normalised(Sub(target, eye));
    const Vec3 x = Normalised(Cross(up, z));
    const Vec3 y = Cross(z, x);
    Vec3 corners[8];
    uint32_t n = 0;
    for (float cx : {-c.radius, c.radius})
        for (float cy : {-c.radius, c.radius})
            for (float cz : {-c.bottom, -c.top}) {
                const Vec3 d = Sub({cx, cy, cz}, eye);
                corners[n++] = {Dot(d, x), Dot(d, y), Dot(d, z)};
            }
    float depth = corners[0].z;
    for (const Vec3& p : corners)
        depth = p.z > depth ? p.z : depth;
    set->depth = depth;
    set->window[0] = set->window[1] = INFINITY;
    set->window[2] = set->window[3] = -INFINITY;
    for (const Vec3& p : corners) {
        const float k = p.z != 0 ? depth / p.z : 1;
        const float px = p.x * k, py = p.y * k;
        set->window[0] = fminf(set->window[0], px);
        set->window[1] = fminf(set->window[1], py);
        set->window[2] = fmaxf(set->window[2], px);
        set->window[3] = fmaxf(set->window[3], py);
    }
}

uint32_t FindSet(const ModelGeometry* g, const ModelSkeleton* s, uint32_t option, uint32_t octant) {
    for (uint32_t i = 1; i < s_sets.size(); ++i) {
        const ModelImpostorSet& set = *s_sets[i];
        if (set.count && set.geometry == g && set.skeleton == s && set.option == option && set.octant == octant)
            return i;
    }
    return 0;
}

uint32_t AcquireSet(const ModelGeometry* g, const ModelSkeleton* s, uint32_t option, const Vec3& position,
                    const Vec3& facing) {
    const uint32_t octant = ModelImpostorOctant(facing.x, facing.y);
    if (uint32_t existing = FindSet(g, s, option, octant)) {
        ASSERT_MSG(s_sets[existing]->count, "existing->count");
        ASSERT_MSG(s_sets[existing]->skeleton == s, "existing->skel == skel");
        ++s_sets[existing]->count;
        return existing;
    }
    uint32_t index;
    if (!s_freeSets.empty()) {
        index = s_freeSets.back();
        s_freeSets.pop_back();
    } else {
        index = (uint32_t)s_sets.size();
        s_sets.emplace_back(new ModelImpostorSet);
    }
    ModelImpostorSet& set = *s_sets[index];
    set = ModelImpostorSet{};
    set.geometry = g;
    set.skeleton = s;
    set.option = option;
    set.octant = octant;
    set.count = 1;
    set.index = index;
    set.position = position;
    set.facing = facing;
    set.plainMaterials = g && !g->m_layeredMtls.mtlCount;
    ProjectionWindow(&set);
    const ModelCylinder& c = s->cylinders[0];
    uint32_t width, height;
    ModelImpostorTargetSize(c.radius, c.top, c.bottom, &width, &height);
    const float l = s->impostorDistance;
    for (uint32_t k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k) {
        ModelImpostorTarget& t = set.targets[k];
        t.width = width;
        t.height = height;
        t.camera = {position.x + l * DIRECTIONS[k][0], position.y + l * DIRECTIONS[k][1],
                    position.z - CAMERA_TARGET_HEIGHT - 129.4f};
    }
    ++s_liveSets;
    return index;
}

void ReleaseSet(uint32_t index) {
    ModelImpostorSet& set = *s_sets[index];
    ASSERT(set.count);
    if (--set.count)
        return;
    ReleaseTargets(&set);
    MoveSheetsWithRoom();
    set = ModelImpostorSet{};
    s_freeSets.push_back(index);
    --s_liveSets;
}

ImpostorRecord& Record(uint32_t id) {
    ASSERT(id && id < s_impostors.size());
    ASSERT_MSG(s_impostors[id].index == id, "m_impostors[impostorId]->index == impostorId");
    return s_impostors[id];
}

}  // namespace

void ModelImpostorConfigure() {
    const uint32_t device = GrDeviceGetDefaultId();
    uint32_t mode = 0, caps = 0;
    if (device == DDI_INVALID_ID || !IGrDeviceGetMode(device, &mode) || !IGrDeviceGetMetric(device, GR_METRIC_CAPS, &caps) ||
        !(caps & CAPS_RENDER_TARGETS))
        return;
    ASSERT_MSG(s_freeSheets.empty(), "!m_freeSheetCount");
    for (uint32_t i = 0; i < MODEL_IMPOSTOR_SHEETS; ++i)
        if (HGrTextureSheet sheet = GrTextureSheetCreate({MODEL_IMPOSTOR_SHEET_SIZE, MODEL_IMPOSTOR_SHEET_SIZE}))
            s_freeSheets.push_back(sheet);
    s_configured = s_maintenancePending = true;
    // The first tick looks after the new sheets whatever the clock says.
    s_lastMaintenance = INT64_MIN / 2;
    if (!s_dummyMtl)
        s_dummyMtl = GrBuildColorMaterial(0xFFFFFFFF);
}

void ModelImpostorFlush() {
    for (uint32_t i = 1; i < s_sets.size(); ++i)
        ReleaseTargets(s_sets[i].get());
    for (ImpostorRecord& r : s_impostors) {
        HandleCloseOptional(r.quad);
        r.quad = nullptr;
        r.quadMtl = nullptr;
        r.lastAlpha = -1;
    }
    for (HGrTextureSheet sheet : s_freeSheets)
        HandleClose(sheet);
    for (HGrTextureSheet sheet : s_fullSheets)
        HandleClose(sheet);
    s_freeSheets.clear();
    s_fullSheets.clear();
    s_targetsInUse = 0;
    s_renders = 0;
    s_configured = s_maintenancePending = false;
    HandleCloseOptional(s_dummyMtl);
    s_dummyMtl = nullptr;
}

bool ImpostorsConfigured() {
    return s_configured;
}

bool IImpostorAllocateTarget(ModelImpostorSet* set, uint32_t angle) {
    ASSERT(angle < MODEL_IMPOSTOR_ANGLES);
    ModelImpostorTarget& t = set->targets[angle];
    ASSERT(t.status == IMP_STATUS_NOT_AVAILABLE && !t.renderTarget);
    for (HGrTextureSheet sheet : s_freeSheets) {
        uint32_t rect[4];
        HGrTexture texture = GrTextureSheetAlloc(sheet, {t.width, t.height}, rect);
        if (!texture)
            continue;
        t.renderTarget = texture;
        for (int i = 0; i < 4; ++i)
            t.rect[i] = (float)rect[i] / (float)MODEL_IMPOSTOR_SHEET_SIZE;
        t.status = IMP_STATUS_READY;
        ++s_targetsInUse;
        s_maintenancePending = true;
        return true;
    }
    return false;
}

void IImpostorReleaseTarget(ModelImpostorSet* set, uint32_t angle) {
    ModelImpostorTarget& t = set->targets[angle];
    ASSERT(t.renderTarget && s_targetsInUse);
    if (t.material) {
        // Quads showing the picture go blank before it goes.
        for (ImpostorRecord& r : s_impostors)
            if (r.index && r.set == set->index && r.quad && r.quadMtl == t.material) {
                if (s_dummyMtl)
                    GrModelSetMaterialAll(r.quad, s_dummyMtl);
                r.quadMtl = s_dummyMtl;
            }
        HandleClose(t.material);
        t.material = nullptr;
    }
    HandleClose(t.renderTarget);
    t.renderTarget = nullptr;
    t.status = IMP_STATUS_NOT_AVAILABLE;
    t.uses = 0;
    --s_targetsInUse;
}

uint32_t IImpostorGetFreeSheetCount() {
    return (uint32_t)s_freeSheets.size();
}

uint32_t IImpostorGetTargetCount() {
    return s_targetsInUse;
}

uint32_t ModelImpostorOctant(float x, float y) {
    if (fabsf(x) > fabsf(y)) {
        if (y > 0)
            return x >= 0 ? 3 : 0;
        return x >= 0 ? 4 : 7;
    }
    if (y > 0)
        return x >= 0 ? 2 : 1;
    return x >= 0 ? 5 : 6;
}

void ModelImpostorQuaternions(const Vec3& up, const Vec3& forward, float first[4], float second[4]) {
    const float s = up.x * forward.y - up.y * forward.x;
    const float c = up.x * forward.x + up.y * forward.y;
    const float s2 = s * fabsf(s), c2 = c * fabsf(c);
    if (up.z > 0) {
        const float a[4] = {0, -1, 0, s2}, b[4] = {0, -1, 0, c2};
        memcpy(first, a, sizeof(a));
        memcpy(second, b, sizeof(b));
    } else {
        const float a[4] = {0, s2, 0, -1}, b[4] = {0, c2, 0, -1};
        memcpy(first, a, sizeof(a));
        memcpy(second, b, sizeof(b));
    }
    for (float* q : {first, second}) {
        const float l = sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (int i = 0; i < 4; ++i)
            q[i] /= l;
    }
}

void ModelImpostorTargetSize(float radius, float top, float bottom, uint32_t* width, uint32_t* height) {
    const float h = fabsf(top - bottom);
    if (radius <= 45 && h <= 90) {
        *width = *height = 32;
        return;
    }
    *width = *height = 64;
    if (radius > 2 * h)
        *height = 32;
    else if (h > 4 * radius)
        *width = 32;
}

uint32_t ImpostorCreate(const ModelGeometry* geometry, const ModelSkeleton* skeleton, const Vec3& position,
                        const Vec3& forward, const Vec3& up, uint32_t angleCount, uint32_t option) {
    uint32_t id;
    if (!s_freeImpostors.empty()) {
        id = s_freeImpostors.back();
        s_freeImpostors.pop_back();
    } else {
        id = (uint32_t)s_impostors.size();
        s_impostors.emplace_back();
    }
    ASSERT_MSG(id, "newIndex");
    ImpostorRecord& r = s_impostors[id];
    r = ImpostorRecord{};
    r.index = id;
    r.angleCount = angleCount;
    r.position = position;
    ModelImpostorQuaternions(up, forward, r.quats[0], r.quats[1]);
    r.set = AcquireSet(geometry, skeleton, option, position, Facing(forward));
    ++s_live;
    return id;
}

void ImpostorDestroy(uint32_t impostorId) {
    ImpostorRecord& r = Record(impostorId);
    ReleaseSet(r.set);
    HandleCloseOptional(r.quad);
    r = ImpostorRecord{};
    s_freeImpostors.push_back(impostorId);
    --s_live;
}

void ImpostorOrient(uint32_t impostorId, const Vec3& position, const Vec3& forward, const Vec3& up) {
    if (!impostorId)
        return;
    ImpostorRecord& r = Record(impostorId);
    r.position = position;
    const Vec3 facing = Facing(forward);
    const ModelImpostorSet& set = *s_sets[r.set];
    if (ModelImpostorOctant(facing.x, facing.y) == set.octant)
        return;
    const ModelGeometry* g = set.geometry;
    const ModelSkeleton* s = set.skeleton;
    const uint32_t option = set.option;
    // The new set first, so that a set shared with no one else is not made again.
    const uint32_t next = AcquireSet(g, s, option, position, facing);
    ReleaseSet(r.set);
    r.set = next;
    ModelImpostorQuaternions(up, forward, r.quats[0], r.quats[1]);
}

ModelImpostorDecision ImpostorDecide(uint32_t impostorId, const Vec3& viewer, float distanceSq, int64_t clock,
                                     uint32_t animFlags) {
    ImpostorRecord& r = Record(impostorId);
    ModelImpostorSet& set = *s_sets[r.set];
    ModelImpostorDecision d;
    const Vec3 v = Sub(r.position, viewer);
    const float d2 = Dot(v, v);
    const Vec3 h = Facing(v);
    d.angle = ModelImpostorOctant(h.x, h.y);
    ModelImpostorTarget& t = set.targets[d.angle];
    const bool room = SheetHasRoom(t.width, t.height);
    d.beyond = d2 >= distanceSq;
    d.want = d.beyond && (t.status == IMP_STATUS_READY || room);
    if (r.fade < 0) {
        r.lastClock = clock;
        r.fade = d.want ? MODEL_IMPOSTOR_FADE_TICKS : 0;
    }
    if (!(animFlags & 0x2)) {
        const int64_t step = clock - r.lastClock;
        int64_t fade = (int64_t)r.fade + (d.want ? step : -step);
        fade = fade < 0 ? 0 : fade > MODEL_IMPOSTOR_FADE_TICKS ? MODEL_IMPOSTOR_FADE_TICKS : fade;
        r.fade = (int32_t)fade;
        r.lastClock = clock;
        if (d.beyond || r.fade) {
            if (t.lastClock != clock) {
                t.lastClock = clock;
                t.uses = 0;
                t.largestFade = 0;
            }
            ++t.uses;
            t.largestFade = r.fade > t.largestFade ? r.fade : t.largestFade;
        }
    }
    d.fade = r.fade;
    return d;
}

int32_t ImpostorGetFade(uint32_t impostorId) {
    return Record(impostorId).fade;
}

uint32_t IImpostorGetLiveCount() {
    return s_live;
}

uint32_t IImpostorGetSetCount() {
    return s_liveSets;
}

ModelImpostorSet* IImpostorGetSet(uint32_t impostorId) {
    return s_sets[Record(impostorId).set].get();
}

void IImpostorGetQuaternions(uint32_t impostorId, float first[4], float second[4]) {
    const ImpostorRecord& r = Record(impostorId);
    memcpy(first, r.quats[0], sizeof(r.quats[0]));
    memcpy(second, r.quats[1], sizeof(r.quats[1]));
}

namespace {

// The quad of the record's set: a rectangle in its x-z plane framing the picture's window at
// the model's distance, its coordinates mirrored to face the viewer.
HGrModel MakeQuad(const ImpostorRecord& r) {
    const ModelImpostorSet& set = *s_sets[r.set];
    const ModelSkeleton* s = set.skeleton;
    const ModelCylinder& cyl = s->cylinders[0];
    const float a = set.depth != 0 ? s->impostorDistance * COS_15 / set.depth : 0;
    const float x0 = set.window[0] * a, x1 = set.window[2] * a;
    const float c = -(cyl.bottom + cyl.top) / 2;
    const float h = (set.window[3] - set.window[1]) * a / 2;
    const float vertices[4][5] = {
        {x0, 0, c - h, 1, 1}, {x1, 0, c - h, 0, 1}, {x0, 0, c + h, 1, 0}, {x1, 0, c + h, 0, 0}};
    const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), vertices, 6, indices, 0);
    ASSERT_MSG(geoset, "grImpostor");
    // Before the manager is configured there is no blank material: a passing one stands in.
    HGrMaterial material = s_dummyMtl ? s_dummyMtl : GrBuildColorMaterial(0xFFFFFFFF);
    HGrModel quad = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    if (!s_dummyMtl)
        HandleClose(material);
    HandleClose(geoset);
    ASSERT_MSG(quad, "grImpostor");
    GrModelSetCategory(quad, 3);
    unsigned stream = 0;
    const uint32_t fileId = s->name ? ExtractArchiveFileId(s->name, &stream) : 0;
    GrModelSetDebugId(quad, fileId | 0xc0000000);
    return quad;
}

// Transform 0 of the quad: the top view's billboard at the impostor's position, rolled by the
// orientation blended on how much the viewer looks along y, and the model's scale.
void PlaceQuad(const ImpostorRecord& r, const CModel* m, const Vec3& v) {
    const ModelView* view = ModelViewGetTop();
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrVec4 rows[3] = {view->billboard[0], view->billboard[1], view->billboard[2]};
    rows[0].w = r.position.x;
    rows[1].w = r.position.y;
    rows[2].w = r.position.z;
    GrTransformMultiplyRows(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
    float first[4];
    memcpy(first, r.quats[0], sizeof(first));
    if (v.y > 0)
        first[1] = -first[1];
    GrVec4 roll[3];
    ModelQuatBlendToRows(r.quats[1], first, v.y * v.y, roll);
    GrTransformMultiplyRows(GR_TRANSFORM_WORLD, roll[0], roll[1], roll[2]);
    const float one = 1.0f;
    if (memcmp(&m->m_scale, &one, sizeof(one)) != 0)
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, m->m_scale);
    GrModelSetTransform(r.quad, 0);
}

// The picture's rectangle of its sheet, a little inside so that filtering stays within it.
void SetQuadMaterial(ImpostorRecord& r, const ModelImpostorTarget& t) {
    ASSERT_MSG(t.material, "mtl");
    if (r.quadMtl == t.material)
        return;
    r.quadMtl = t.material;
    GrModelSetMaterialAll(r.quad, t.material);
    constexpr float INSET = 0.006f;
    const float u0 = t.rect[0] + INSET, v0 = t.rect[1] + INSET, u1 = t.rect[2] - INSET, v1 = t.rect[3] - INSET;
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {u0, 1 - v0, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE, {u1 - u0, -(v1 - v0), 1});
    GrModelSetTextureTransform(r.quad, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
}

void Schedule(int64_t clock) {
    s_schedule.clear();
    for (uint32_t i = 1; i < s_sets.size(); ++i) {
        const ModelImpostorSet& set = *s_sets[i];
        ASSERT_MSG(set.angleCount == MODEL_IMPOSTOR_ANGLES, "(*imp)->numAngles == MODEL_IMPOSTOR_ANGLES");
        if (!set.count)
            continue;
        for (uint32_t k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k) {
            const ModelImpostorTarget& t = set.targets[k];
            s_schedule.push_back({t.lastClock == clock ? t.uses : 0, i, k});
        }
    }
    auto target = [](const ScheduleEntry& e) -> ModelImpostorTarget& { return s_sets[e.set]->targets[e.angle]; };
    // Most used first. Among equals, the targets holding pictures go last: the unused ones
    // are then those the tail gives back, rather than targets that have nothing to give.
    std::stable_sort(s_schedule.begin(), s_schedule.end(), [&](const ScheduleEntry& a, const ScheduleEntry& b) {
        if (a.key != b.key)
            return a.key > b.key;
        return !target(a).renderTarget && target(b).renderTarget;
    });
    const int64_t kept = (int64_t)s_targetsInUse - 1;
    int64_t i = (int64_t)s_schedule.size() - 1;
    // Targets not used now give their regions back first.
    for (; i > kept && s_schedule[(size_t)i].key == 0; --i)
        if (target(s_schedule[(size_t)i]).renderTarget)
            IImpostorReleaseTarget(s_sets[s_schedule[(size_t)i].set].get(), s_schedule[(size_t)i].angle);
    MoveSheetsWithRoom();
    if (i <= kept)
        return;
    // Then the least used make room, one at a time, for the most used that have no picture.
    for (int64_t head = 0; head < kept && head < (int64_t)s_schedule.size(); ++head) {
        const ScheduleEntry& e = s_schedule[(size_t)head];
        if (target(e).status != IMP_STATUS_NOT_AVAILABLE)
            continue;
        bool allocated = false;
        for (; i > kept && !allocated; --i) {
            const ScheduleEntry& victim = s_schedule[(size_t)i];
            if (!target(victim).renderTarget)
                continue;
            IImpostorReleaseTarget(s_sets[victim.set].get(), victim.angle);
            MoveSheetsWithRoom();
            allocated = IImpostorAllocateTarget(s_sets[e.set].get(), e.angle);
        }
        if (!allocated)
            return;
        IImpostorRenderTarget(s_sets[e.set].get(), e.angle);
        MoveFullSheets();
    }
}

}  // namespace

void IImpostorRenderTarget(ModelImpostorSet* set, uint32_t angle) {
    ModelImpostorTarget& t = set->targets[angle];
    ASSERT_MSG(t.renderTarget, "tex");
    ASSERT(!t.material);
    const uint32_t flags = MODEL_INSTANCE_FLAG_NO_IMPOSTOR | MODEL_INSTANCE_FLAG_NO_SOUNDS |
                           MODEL_INSTANCE_FLAG_INHERITED | MODEL_INSTANCE_FLAG_NO_FADE_IN |
                           (set->option ? MODEL_INSTANCE_FLAG_IMPOSTOR_OPTION : 0u);
    CModel* instance = new CModel(const_cast<ModelSkeleton*>(set->skeleton), const_cast<ModelGeometry*>(set->geometry),
                                  flags, set->position);
    ModelBuild(instance);
    HModel model = HandleCreate(instance, "HModel", MODEL_ACCESS_KEY);
    ModelSetPosition(model, set->position, set->facing);
    if (FindSequence(instance, MODEL_IMPOSTOR_SEQUENCE))
        ModelPlaySequence(model, MODEL_IMPOSTOR_SEQUENCE, MODEL_SEQ_NO_CROSSFADE);

    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {set->window[0], set->window[1], set->window[2], set->window[3]},
                       set->depth);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    const Vec3 p = set->position;
    GrTransformLookAt(GR_TRANSFORM_VIEW, t.camera, {p.x, p.y, p.z - CAMERA_TARGET_HEIGHT}, {0, 0, -1});

    s_modelArray.SetCount(0);
    ModelAnimate(model, 0, &s_modelArray, 0);
    ASSERT_MSG(s_modelArray.Count() > 0, "s_modelArray.Count() > 0");
    GrModelSetFrustums(s_modelArray.Count(), s_modelArray.Ptr());

    GrDeviceSetRenderTarget(nullptr, t.renderTarget, true, nullptr);
    GrDevicePushHaze(nullptr);
    GrDeviceSetHaze(nullptr, 0, 0, 0);
    GrDeviceSetHazeHeight(nullptr, 0, 0);
    const uint32_t debugMode = GrDeviceGetDebugMode(nullptr);
    if (debugMode != 1 && debugMode != 0)
        GrDeviceSetDebugMode(nullptr, 0);
    GrDeviceSetViewport(nullptr, {t.rect[0], t.rect[1], t.rect[2], t.rect[3]});
    GrDeviceClear(nullptr, GR_CLEAR_COLOR_AND_DEPTH, 0);
    // The impostor variants of the materials: drawn twice where the device has them beside
    // the ordinary ones, at once where the geometry has only binary materials.
    const bool variants = (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & 0x8000) != 0;
    if (set->plainMaterials)
        IModelAddEffect(instance, 2);
    GrDeviceRenderModels(nullptr, s_modelArray.Count(), s_modelArray.Ptr(), 0);
    if (variants && !set->plainMaterials) {
        // The drawn models are the device's until the sub-frame ends.
        GrDeviceFlush(nullptr);
        IModelAddEffect(instance, 2);
        GrDeviceRenderModels(nullptr, s_modelArray.Count(), s_modelArray.Ptr(), 0);
    }
    // The target changes only between sub-frames.
    GrDeviceFlush(nullptr);
    GrDeviceSetRenderTarget(nullptr, nullptr, true, nullptr);
    GrDeviceSetViewport(nullptr, {0, 0, 1, 1});
    GrDevicePopHaze(nullptr);
    if (debugMode != 1 && debugMode != 0)
        GrDeviceSetDebugMode(nullptr, debugMode);
    ++s_renders;

    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    s_modelArray.SetCount(0);
    HandleClose(model);
    uint32_t bytes = 0;
    const uint8_t* block = ModelImpostorMaterialGetBlock(&bytes);
    // The picture's rectangle comes in through texture transform 0.
    const uint32_t transform = 0;
    t.material = GrMaterialCreateFromData(bytes, block, 1, &t.renderTarget, 1, &transform, 0);
}

bool ImpostorDecideAndDraw(CModel* m, TArray<HGrModel>* queue, uint32_t animFlags) {
    ImpostorRecord& r = Record(m->m_impostor);
    const ModelView* view = ModelViewGetTop();
    const ModelImpostorDecision d = ImpostorDecide(m->m_impostor, view->position, m->m_impostorDistSq,
                                                   ModelGetClock(), animFlags);
    if ((animFlags & 0x1) && !d.beyond)
        return false;
    ModelImpostorSet& set = *s_sets[r.set];
    ModelImpostorTarget& t = set.targets[d.angle];
    auto drawnNormally = [&] {
        if (m->m_drawAlpha != m->m_alpha)
            ModelAnimSetDrawAlpha(m, m->m_alpha);
        return false;
    };
    // Near and faded out: no picture is taken for a model that shows in full.
    if (!d.beyond && d.fade == 0)
        return drawnNormally();
    if (t.status == IMP_STATUS_NOT_AVAILABLE && !SheetHasRoom(t.width, t.height))
        return drawnNormally();
    if (!r.quad)
        r.quad = MakeQuad(r);
    if (t.status == IMP_STATUS_NOT_AVAILABLE || !t.material) {
        if (!t.renderTarget && !IImpostorAllocateTarget(&set, d.angle))
            return drawnNormally();
        IImpostorRenderTarget(&set, d.angle);
    }
    SetQuadMaterial(r, t);
    if (d.fade == 0)
        return drawnNormally();
    if (!(m->m_stateFlags & MODEL_STATE_FLAG_SHOWN) && !IModelMtlsReady(m))
        return false;
    if (!queue)
        return true;
    queue->Add(r.quad);
    const Vec3 toModel = Facing({r.position.x - view->position.x, r.position.y - view->position.y, 0});
    PlaceQuad(r, m, toModel);
    if (animFlags & 0x1)
        return true;
    const int32_t e = (int32_t)(((float)d.fade / (float)MODEL_IMPOSTOR_FADE_TICKS) * (float)m->m_alpha) & 0xFF;
    if (e != r.lastAlpha) {
        r.lastAlpha = e;
        GrModelSetSubmodelColor(r.quad, 0, 0x00FFFFFFu | (uint32_t)e << 24);
    }
    if (d.fade < MODEL_IMPOSTOR_FADE_TICKS) {
        ModelAnimSetDrawAlpha(m, m->m_alpha - (uint32_t)e);
        return false;
    }
    return true;
}

void ImpostorTick(int64_t clock) {
    if (GrDeviceExists()) {
        const uint32_t resets = GrDeviceGetResetCount(nullptr);
        if (s_resetKnown && resets != s_resetCount) {
            if (!DeviceRendersIntoTextures()) {
                ModelImpostorFlush();
            } else {
                if (s_configured && s_freeSheets.empty() && s_fullSheets.empty()) {
                    s_configured = false;
                    ModelImpostorConfigure();
                }
                // The sheets lost their contents with the device: every picture is taken again.
                for (uint32_t i = 1; i < s_sets.size(); ++i)
                    for (uint32_t k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k) {
                        ModelImpostorTarget& t = s_sets[i]->targets[k];
                        if (t.status != IMP_STATUS_READY || !t.material)
                            continue;
                        for (ImpostorRecord& r : s_impostors)
                            if (r.quadMtl == t.material)
                                r.quadMtl = nullptr;
                        HandleClose(t.material);
                        t.material = nullptr;
                        IImpostorRenderTarget(s_sets[i].get(), k);
                    }
            }
        }
        s_resetKnown = true;
        s_resetCount = resets;
    }
    if (!(s_lastMaintenance + MODEL_IMPOSTOR_MAINTENANCE_TICKS < clock))
        return;
    s_lastMaintenance = clock;
    s_renders = 0;
    if (!s_maintenancePending)
        return;
    MoveFullSheets();
    MoveSheetsWithRoom();
    if (!SheetHasRoom(32, 32))
        Schedule(clock);
    s_maintenancePending = false;
}

int32_t IImpostorGetQuadAlpha(uint32_t impostorId) {
    return Record(impostorId).lastAlpha;
}

HGrModel IImpostorGetQuad(uint32_t impostorId) {
    return Record(impostorId).quad;
}

uint32_t IImpostorGetRenderCount() {
    return s_renders;
}
