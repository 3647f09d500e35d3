#include "Engine/Model/ModelImpostor.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrTextureSheet.h"
#include "Engine/Model/ModelLoad.h"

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
}

void ModelImpostorFlush() {
    for (uint32_t i = 1; i < s_sets.size(); ++i)
        ReleaseTargets(s_sets[i].get());
    for (HGrTextureSheet sheet : s_freeSheets)
        HandleClose(sheet);
    for (HGrTextureSheet sheet : s_fullSheets)
        HandleClose(sheet);
    s_freeSheets.clear();
    s_fullSheets.clear();
    s_targetsInUse = 0;
    s_configured = s_maintenancePending = false;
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
    bool room = false;
    for (HGrTextureSheet sheet : s_freeSheets)
        if (GrTextureSheetCanFit(sheet, {t.width, t.height})) {
            room = true;
            break;
        }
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
