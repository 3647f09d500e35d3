#include "Engine/Model/ModelBuild.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/Riff.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/MdlCombine.h"
#include "Engine/Model/ModelDebug.h"
#include "Engine/Model/ModelEvents.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLink.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelSkelCopy.h"
#include "Engine/Model/ModelTex.h"
#include "Engine/Model/ModelTime.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

constexpr float MODEL_PLACEHOLDER_RADIUS = 36.0f;
constexpr float MODEL_PLACEHOLDER_HEIGHT = 72.0f;
constexpr uint32_t MODEL_PLACEHOLDER_RINGS = 4;
constexpr uint32_t MODEL_PLACEHOLDER_COLOR = 0xFFFFFFFF;

HGrModel ModelBuildPlaceholder() {
    HGrMaterial material = GrBuildColorMaterial(MODEL_PLACEHOLDER_COLOR);
    // The world's up is -z: the cylinder rises from the position.
    HGrModel model = GrBuildCylinderModel({0, 0}, MODEL_PLACEHOLDER_RADIUS, {-MODEL_PLACEHOLDER_HEIGHT, 0},
                                          MODEL_PLACEHOLDER_RINGS, material);
    HandleClose(material);
    return model;
}

// ---- The build

namespace {

constexpr float MODEL_SECONDS_PER_TICK = 0.00001f;
// Elements bound to no bone hang from the model's own transform.
constexpr uint32_t MODEL_ROOT_TRANSFORM_INDEX = 0;
constexpr uint32_t MODEL_LOOPING_SOUND_FLAGS = 0x811;
constexpr uint32_t MODEL_DEBUG_ID_GEOMETRY = 0xF0000000;
constexpr uint32_t MODEL_DEBUG_ID_SKELETON_ONLY = 0xE0000000;
constexpr uint32_t MODEL_COMBINED_CATEGORY = 1;
constexpr uint32_t MODEL_METRIC_CLOTH = 19;
constexpr uint32_t MODEL_METRIC_CLOTH_REDUCED = 0x100;
constexpr uint32_t MODEL_CLOTH_FLAG_OPTION_1 = 0x01;
constexpr uint32_t MODEL_MTL_FLAGS2_TEXTURE_RAMP = 0x1;
constexpr uint32_t MODEL_LAYER_PROJECTED = 0x800;
constexpr uint32_t MODEL_TEX_ANIM_PROJECTED = 0x20000000;
constexpr uint32_t MODEL_STATE_LOD_BITS = 0x7;
// What the emitter kinds of the file are to the particle clouds: 3 and 4 trade places.
constexpr uint32_t EMITTER_KINDS[] = {0, 1, 2, 4, 3};
constexpr uint32_t EMITTER_KIND_LAST = 4;

template <class T>
T Get(const uint8_t* record, uint32_t at) {
    return ModelFileGet<T>(record, at);
}

// File records lie back to back at any byte: the graphics calls get aligned copies.
template <class T>
std::vector<T> Copy(const uint8_t* at, uint64_t count) {
    std::vector<T> out(count);
    if (count)
        memcpy(out.data(), at, count * sizeof(T));
    return out;
}

// The 1-based position of the key among the records of a key list, 0 when absent.
uint32_t KeyPosition(const ModelRecordList& list, uint32_t key) {
    for (uint32_t i = 0; i < list.count; ++i)
        if (Get<uint32_t>(list.records[i], 0) == key)
            return i + 1;
    return 0;
}

uint32_t TexAnimPosition(const ModelSkeleton* skeleton, uint32_t key) {
    for (uint32_t i = 0; i < skeleton->texAnimCount; ++i)
        if (skeleton->texAnims[i].key == key)
            return i;
    return 0;
}

// A key-list record {key, count, count tick times, count values} as seconds and values.
template <class Value>
void ReadRamp(const uint8_t* record, std::vector<float>* times, std::vector<Value>* values) {
    const uint32_t count = Get<uint32_t>(record, 4);
    times->resize(count);
    values->resize(count);
    for (uint32_t k = 0; k < count; ++k) {
        (*times)[k] = (float)Get<int32_t>(record, 8 + 4 * k) * MODEL_SECONDS_PER_TICK;
        (*values)[k] = Get<Value>(record, 8 + 4 * count + 4 * k);
    }
}

// Binds the geometry's animated items to the skeleton's tracks by their keys.
void BindAnimations(ModelGeometry* g, ModelSkeleton* s) {
    const ModelRecordList& colours = s->keyLists[0];
    ModelLayeredMtls& layered = g->m_layeredMtls;
    for (uint32_t i = 0; i < layered.mtlCount; ++i)
        if (layered.mtls[i].mtlKey)
            layered.mtls[i].keyPosition = KeyPosition(colours, layered.mtls[i].mtlKey);
    ModelBinaryMtls& binary = g->m_binaryMtls;
    for (uint32_t i = 0; i < binary.mtlCount; ++i)
        if (binary.mtls[i].mtlKey)
            binary.mtls[i].keyPosition = KeyPosition(colours, binary.mtls[i].mtlKey);
    const uint32_t n = s->texAnimCount;
    const bool identity = g->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM;
    const uint32_t projection = n + (identity ? 1 : 0);
    if (layered.shaders[0]) {
        uint32_t* flags = layered.shaders[1];
        const uint32_t* argument = layered.shaders[2];
        const uint32_t* hash = layered.shaders[3];
        uint32_t* transform = layered.shaders[4];
        for (uint32_t l = 0; l < layered.shaderCount; ++l) {
            if (hash[l])
                transform[l] = TexAnimPosition(s, hash[l]);
            if ((int32_t)argument[l] >= 0)
                continue;
            // Projected texture coordinates.
            if (!(flags[l] & MODEL_LAYER_PROJECTED)) {
                if (!hash[l]) {
                    transform[l] = projection;
                    flags[l] |= MODEL_LAYER_PROJECTED;
                }
            } else if (transform[l] < n) {
                s->texAnims[transform[l]].flags |= MODEL_TEX_ANIM_PROJECTED;
            }
        }
    }
    for (uint32_t i = 0; i < binary.constCount; ++i) {
        ModelBinaryConst& c = binary.consts[i];
        const uint32_t both = c.value & 0x6;
        const ModelRecordList& list = both == 0x6 ? s->keyLists[3] : both == 0x2 ? s->keyLists[1]
                                                                : both == 0x4 ? s->keyLists[0] : s->keyLists[2];
        c.trackPosition = KeyPosition(list, c.key);
    }
    for (uint32_t i = 0; i < binary.uvAnimCount; ++i) {
        ModelBinaryUVAnim& a = binary.uvAnims[i];
        if (a.second)
            a.build = TexAnimPosition(s, a.second);
        else
            a.build = (a.value & 0x1) ? projection : n;
    }
}

bool DropGeosets(ModelGeometry* g) {
    for (uint32_t i = 0; i < 3 * g->m_geoCount; ++i)
        HandleCloseOptional(g->m_grGeosets[i]);
    g->m_grGeosets.reset();
    return false;
}

// The three detail levels of each geoset, shared by the geometry's instances; false when
// the graphics layer refuses one.
bool MakeGeosets(ModelGeometry* g) {
    const uint32_t count = g->m_geoCount;
    g->m_grGeosets.reset(new HGrGeoset[3 * count]());
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = g->m_geoHdrs.records[i];
        ModelFileGeoset h;
        memcpy(&h, record, sizeof(h));
        const uint8_t* at = record + sizeof(h);
        // A level with as many indices as the one before has no list of its own.
        const uint8_t* lists[3] = {at, nullptr, nullptr};
        at += 2ull * h.indexCount;
        if (h.lod1IndexCount != h.indexCount) {
            lists[1] = at;
            at += 2ull * h.lod1IndexCount;
        }
        if (h.lod2IndexCount != h.lod1IndexCount) {
            lists[2] = at;
            at += 2ull * h.lod2IndexCount;
        }
        const uint32_t size = GrFvfGetVertexSize(h.vertexFormat);
        const std::vector<uint32_t> vertices = Copy<uint32_t>(at, (size_t)h.vertexCount * size / 4);
        const uint8_t* groups = at + (size_t)h.vertexCount * size;
        const std::vector<uint32_t> groupCounts = Copy<uint32_t>(groups, h.groupCount);
        const std::vector<uint32_t> bones = Copy<uint32_t>(groups + 4ull * h.groupCount, h.boneIndexCount);
        std::vector<uint16_t> indices = Copy<uint16_t>(lists[0], h.indexCount);
        HGrGeoset full = (h.vertexFormat & GR_FVF_GROUP)
                             ? GrGeosetCreateGrouped(h.vertexCount, h.vertexFormat, vertices.data(), h.indexCount,
                                                     indices.data(), h.groupCount, groupCounts.data(),
                                                     h.boneIndexCount, bones.data(), 0)
                             : GrGeosetCreate(h.vertexCount, h.vertexFormat, vertices.data(), h.indexCount,
                                              indices.data(), 0);
        if (!full)
            return DropGeosets(g);
        g->m_grGeosets[i] = full;
        const uint32_t counts[3] = {h.indexCount, h.lod1IndexCount, h.lod2IndexCount};
        for (unsigned level = 1; level < 3; ++level) {
            HGrGeoset previous = g->m_grGeosets[(level - 1) * count + i];
            HGrGeoset geoset;
            if (!lists[level]) {
                geoset = HandleDuplicate(previous);
            } else {
                indices = Copy<uint16_t>(lists[level], counts[level]);
                geoset = GrGeosetCopyWithIndices(full, indices.data(), counts[level], 0);
            }
            if (!geoset)
                return DropGeosets(g);
            g->m_grGeosets[level * count + i] = geoset;
        }
    }
    return true;
}

// What one build makes, gathered before the instance takes it.
struct Components {
    std::vector<HGrGeoset> providers;
    std::vector<uint32_t> materials;  // material index per provider
};

uint32_t MaterialCount(const ModelGeometry* g) {
    return g->m_layeredMtls.mtlCount + g->m_binaryMtls.mtlCount;
}

// The colour-track record a material's texture ramp comes from, or null.
const uint8_t* TextureRampRecord(const ModelGeometry* g, const ModelSkeleton* s, uint32_t mtlIndex) {
    uint32_t flags2 = 0, position = 0;
    if (mtlIndex < g->m_layeredMtls.mtlCount) {
        flags2 = g->m_layeredMtls.mtls[mtlIndex].flags2;
        position = g->m_layeredMtls.mtls[mtlIndex].keyPosition;
    } else if (mtlIndex - g->m_layeredMtls.mtlCount < g->m_binaryMtls.mtlCount) {
        const ModelBinaryMtl& m = g->m_binaryMtls.mtls[mtlIndex - g->m_layeredMtls.mtlCount];
        flags2 = m.flags2;
        position = m.keyPosition;
    }
    if (!(flags2 & MODEL_MTL_FLAGS2_TEXTURE_RAMP) || !position || position > s->keyLists[0].count)
        return nullptr;
    return s->keyLists[0].records[position - 1];
}

bool BuildClouds(CModel* m, Components* c) {
    ModelGeometry* g = m->m_geom;
    ModelSkeleton* s = m->m_skel;
    const uint8_t* records = g->m_sClouds.get();
    const uint8_t* emitters = records + 88ull * g->cloudCount;
    const uint8_t* planes = emitters + 80ull * g->m_emitterCount;
    const uint32_t planeCount = g->obstructionPlaneCount;
    const float* drags = (const float*)(planes + 16ull * planeCount);
    const uint32_t* types = (const uint32_t*)(planes + 20ull * planeCount);
    const std::vector<float> planeFloats = Copy<float>(planes, 4ull * planeCount);
    const std::vector<float> dragFloats = Copy<float>((const uint8_t*)drags, planeCount);
    const std::vector<uint32_t> typeWords = Copy<uint32_t>((const uint8_t*)types, planeCount);
    uint32_t nextPlane = 0;
    std::vector<float> times;
    for (uint32_t i = 0; i < g->cloudCount; ++i) {
        const uint8_t* r = records + 88ull * i;
        const int32_t bone = Get<int32_t>(r, 4);
        const float lifetime[2] = {Get<float>(r, 52), Get<float>(r, 56)};
        HGrCloud cloud = GrCloudCreate(bone < 0 ? MODEL_ROOT_TRANSFORM_INDEX : (uint32_t)bone, Get<float>(r, 16),
                                       {Get<float>(r, 28), Get<float>(r, 32), Get<float>(r, 36)},
                                       {Get<float>(r, 40), Get<float>(r, 44), Get<float>(r, 48)}, Get<float>(r, 24),
                                       lifetime[0], lifetime[1], 0.0f, nullptr, Get<uint32_t>(r, 0));
        if (!cloud)
            return false;
        m->m_clouds.Add({1, cloud});
        c->providers.push_back(cloud);
        c->materials.push_back(Get<uint32_t>(r, 8));
        if (const uint32_t key = Get<uint32_t>(r, 12)) {
            const uint32_t at = KeyPosition(s->keyLists[4], key);
            if (at) {
                std::vector<float> values;
                ReadRamp(s->keyLists[4].records[at - 1], &times, &values);
                GrCloudSetScaleRamp(cloud, (uint32_t)times.size(), times.data(), values.data());
            } else {
                char name[MODEL_PATH_MAX * 3];
                ModelFilePrintName(g->name, name, sizeof(name));
                LogWriteThrottled(LOG_TYPE_ERROR, __FILE__, __LINE__, "%s: missing cloud scale anim", name);
            }
        }
        const uint32_t own = Get<uint32_t>(r, 84);
        if (own && own <= planeCount - nextPlane)
            GrCloudSetObstacles(cloud, own, planeFloats.data() + 4ull * nextPlane, typeWords.data() + nextPlane,
                                dragFloats.data() + nextPlane);
        nextPlane += own;
        if (Get<uint32_t>(r, 60))
            GrCloudSetFlipbook(cloud, Get<uint32_t>(r, 60), Get<uint32_t>(r, 64), Get<uint32_t>(r, 68),
                               Get<uint32_t>(r, 72), Get<float>(r, 76));
        if (const uint8_t* ramp = TextureRampRecord(g, s, Get<uint32_t>(r, 8))) {
            std::vector<uint32_t> colours;
            ReadRamp(ramp, &times, &colours);
            GrCloudSetColorRamp(cloud, (uint32_t)times.size(), times.data(), colours.data());
        }
    }
    for (uint32_t i = 0; i < g->m_emitterCount; ++i) {
        const uint8_t* e = emitters + 80ull * i;
        const uint32_t kind = Get<uint32_t>(e, 20);
        // {radius}, {velocity x, y, z}, {inherit}, {radial speed}, {random speed}, {mass}.
        float groups[13];
        memcpy(groups, e + 28, sizeof(groups));
        const uint32_t owner = g->emitterCloud[i];
        if (owner >= m->m_clouds.Count())
            return false;
        const uint32_t shape = kind <= EMITTER_KIND_LAST ? EMITTER_KINDS[kind] : EMITTER_KIND_LAST;
        if (GrCloudAddEmitter(m->m_clouds[owner].cloud, shape, Get<float>(e, 24), &groups[0],
                              {groups[2], groups[3], groups[4]}, &groups[5], &groups[7], &groups[9],
                              &groups[11]) == (uint32_t)-1)
            return false;
    }
    return true;
}

// Reads consecutive sections of an expanded cloth record.
class CSections {
public:
    explicit CSections(const uint8_t* at) : m_at(at) {}
    template <class T>
    std::vector<T> Take(uint64_t count) {
        std::vector<T> out = Copy<T>(m_at, count);
        m_at += count * sizeof(T);
        return out;
    }

private:
    const uint8_t* m_at;
};

bool BuildCloths(CModel* m, Components* c) {
    ModelGeometry* g = m->m_geom;
    if (!g->m_clothCount)
        return true;
    // The default device's, 0 without one or while it has no mode.
    uint32_t metric = 0;
    const uint32_t device = GrDeviceGetDefaultId();
    uint32_t mode = 0;
    if (device != DDI_INVALID_ID && IGrDeviceGetMode(device, &mode))
        IGrDeviceGetMetric(device, MODEL_METRIC_CLOTH, &metric);
    for (uint32_t i = 0; i < g->m_clothCount; ++i) {
        ModelFileClothHead h;
        memcpy(&h, g->m_clothHdrs.records[i], sizeof(h));
        const bool allGrouped = h.clothFlags & MODEL_CLOTH_FLAG_ALL_GROUPED;
        const bool single = h.clothFlags & MODEL_CLOTH_FLAG_SINGLE_LEVEL;
        CSections d(g->m_clothHdrs.records[i] + sizeof(h));
        const std::vector<uint32_t> groupSizes = d.Take<uint32_t>(h.groupCount);
        const std::vector<uint32_t> bones = d.Take<uint32_t>(h.transCount);
        const std::vector<uint32_t> groups = d.Take<uint32_t>(allGrouped ? h.vertexCount : h.lockCount);
        const std::vector<float> vertices = d.Take<float>((3ull + 2ull * h.uvSetCount) * h.vertexCount);
        const std::vector<uint16_t> indices = d.Take<uint16_t>(h.indexCount);
        const std::vector<uint8_t> colliders = d.Take<uint8_t>(36ull * h.colliderCount);
        const std::vector<float> softLocks = d.Take<float>(h.softLockCount);
        const std::vector<uint16_t> pairs = d.Take<uint16_t>(2ull * h.constraintCount);
        const std::vector<float> lengths = d.Take<float>(h.constraintCount);
        const std::vector<uint16_t> reducedPairs = d.Take<uint16_t>(2ull * h.reducedConstraintCount);
        const std::vector<float> reducedLengths = d.Take<float>(h.reducedConstraintCount);
        const std::vector<uint16_t> reducedIndices = d.Take<uint16_t>(h.reducedIndexCount);
        const uint32_t transitions = single ? 0 : h.vertexCount - h.reducedVertexCount;
        const std::vector<float> weights = d.Take<float>(3ull * transitions);
        const std::vector<uint16_t> parents = d.Take<uint16_t>(3ull * transitions);
        uint32_t options = 0;
        if (h.clothFlags & MODEL_CLOTH_FLAG_OPTION_1)
            options |= 1;
        if (allGrouped)
            options |= 4;
        if (!(metric & MODEL_METRIC_CLOTH_REDUCED))
            options |= 2;
        HGrCloth cloth = GrClothCreate(h.uvSetCount, h.vertexCount, vertices.data(), h.indexCount, indices.data(),
                                       h.lockCount, groups.empty() ? nullptr : groups.data(), h.groupCount,
                                       groupSizes.data(), h.transCount, bones.data(), options);
        if (!cloth)
            return false;
        m->m_iCloths.Add(cloth);
        c->providers.push_back(cloth);
        c->materials.push_back(h.materialIndex);
        GrClothSetConstraints(cloth, 0, h.constraintCount, pairs.data(), lengths.data());
        if (!single) {
            GrClothAddLod(cloth, h.reducedVertexCount, h.reducedIndexCount, reducedIndices.data(), weights.data(),
                          parents.data());
            GrClothSetConstraints(cloth, 1, h.reducedConstraintCount, reducedPairs.data(), reducedLengths.data());
        }
        for (uint32_t k = 0; k < h.colliderCount; ++k) {
            const uint8_t* r = colliders.data() + 36ull * k;
            GrClothAddCollider(cloth, Get<uint32_t>(r, 0), Get<uint32_t>(r, 4),
                               {Get<float>(r, 8), Get<float>(r, 12), Get<float>(r, 16)},
                               {Get<float>(r, 20), Get<float>(r, 24), Get<float>(r, 28)}, Get<float>(r, 32));
        }
        if (h.softLockCount && allGrouped)
            GrClothSetSoftLock(cloth, h.softLockCount, softLocks.data());
    }
    return true;
}

uint32_t LightningKind(uint32_t kind) {
    return kind <= 2 ? kind : 0;
}

bool BuildLightnings(CModel* m, Components* c) {
    ModelGeometry* g = m->m_geom;
    ModelSkeleton* s = m->m_skel;
    const uint8_t* sources = g->lightningPoints;
    const uint8_t* targets = g->lightningEntries;
    std::vector<float> times;
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < g->m_lightningSystemCount; ++i) {
        const uint8_t* r = g->lightning.get() + 48ull * i;
        const uint32_t flags = Get<uint32_t>(r, 0);
        const float lifetime[2] = {Get<float>(r, 8), Get<float>(r, 12)};
        HGrLightning lightning =
            GrLightningCreate(MODEL_ROOT_TRANSFORM_INDEX, lifetime, Get<float>(r, 16), Get<uint32_t>(r, 20),
                              Get<float>(r, 24), Get<float>(r, 28), Get<float>(r, 32), Get<float>(r, 36), (flags >> 2) & 1);
        if (!lightning)
            return false;
        m->m_iLightnings.Add(lightning);
        c->providers.push_back(lightning);
        c->materials.push_back(Get<uint32_t>(r, 4));
        for (uint32_t k = 0; k < Get<uint32_t>(r, 40); ++k, sources += 24) {
            const float radius[2] = {Get<float>(sources, 12), Get<float>(sources, 16)};
            GrLightningAddSource(lightning, LightningKind(Get<uint32_t>(sources, 4)), Get<float>(sources, 8), radius,
                                 {-100, 0, 0}, Get<uint32_t>(sources, 20));
        }
        for (uint32_t k = 0; k < Get<uint32_t>(r, 44); ++k, targets += 16) {
            const float radius[2] = {Get<float>(targets, 8), Get<float>(targets, 12)};
            GrLightningAddTarget(lightning, LightningKind(Get<uint32_t>(targets, 4)), radius, {100, 0, 0});
        }
        if (const uint8_t* ramp = TextureRampRecord(g, s, Get<uint32_t>(r, 4))) {
            ReadRamp(ramp, &times, &colours);
            GrLightningSetColorRamp(lightning, (uint32_t)times.size(), times.data(), colours.data());
        }
    }
    return true;
}

bool BuildStreaks(CModel* m, Components* c) {
    ModelGeometry* g = m->m_geom;
    ASSERT(!m->m_streaks.Count());
    for (uint32_t i = 0; i < g->m_streakSystemCount; ++i) {
        const int32_t bone = Get<int32_t>(g->streaks.get() + 16ull * i, 8);
        HGrStreak streak = GrStreakCreate(bone < 0 ? MODEL_ROOT_TRANSFORM_INDEX : (uint32_t)bone);
        if (!streak)
            return false;
        m->m_streaks.Add(streak);
        c->providers.push_back(streak);
        c->materials.push_back(Get<uint32_t>(g->streaks.get() + 16ull * i, 4));
    }
    m->m_streakEmitters.SetCountZero(MODEL_STREAK_EMITTER_WORDS * g->m_streakCount);
    for (uint32_t i = 0; i < g->m_streakCount; ++i) {
        const uint8_t* e = g->streakEmitters + (uint64_t)MODEL_STREAK_EMITTER_BYTES * i;
        const uint32_t system = Get<uint32_t>(e, 4);
        if (system >= m->m_streaks.Count())
            return false;
        if (GrStreakAddEmitter(m->m_streaks[system], Get<float>(e, 68), Get<float>(e, 72), Get<float>(e, 76),
                               Get<uint32_t>(e, 0) & 0x7) == (uint32_t)-1)
            return false;
        const uint32_t key = Get<uint32_t>(e, 80);
        m->m_streakEmitters[MODEL_STREAK_EMITTER_WORDS * i] = key ? KeyPosition(m->m_skel->keyLists[0], key) : 0;
    }
    return true;
}

void BuildLights(CModel* m) {
    const ModelGeometry* g = m->m_geom;
    for (uint32_t i = 0; i < g->m_lightCount; ++i) {
        const ModelFileLight& r = g->lights[i];
        const uint32_t type = r.lightType == 1 ? GR_LIGHT_DIRECTIONAL : GR_LIGHT_OMNI;
        const uint8_t colour[3] = {r.red, r.green, r.blue};
        HGrLight light = GrLightCreate(type, colour, r.intensity);
        // A directional light has no range, whatever the record holds.
        if (light && r.farRange != 0 && type == GR_LIGHT_OMNI)
            GrLightSetRange(light, r.nearRange, r.farRange);
        m->m_lights.Add(light);
    }
}

// The events that belong to no sequence, counted back from the end of the list.
uint32_t LoopingSoundCount(const ModelSkeleton* s) {
    uint32_t n = 0;
    const uint8_t* sequences = s->soundEffects.get();
    while (n < s->soundEffectCount && Get<uint32_t>(sequences, 4 * (s->soundEffectCount - 1 - n)) >= s->m_seqCount)
        ++n;
    return n;
}

void BuildSounds(CModel* m) {
    const ModelSkeleton* s = m->m_skel;
    const uint32_t n = LoopingSoundCount(s);
    if (!n)
        return;
    m->m_flags |= MODEL_INSTANCE_FLAG_HAS_SOUNDS;
    const uint8_t* effects = s->soundEffects.get() + 4ull * s->soundEffectCount;
    for (uint32_t k = 0; k < n; ++k) {
        ModelFileSoundEffect e;
        memcpy(&e, effects + sizeof(e) * (s->soundEffectCount - n + k), sizeof(e));
        m->m_sounds.Add(IModelStartSound(m, e, MODEL_LOOPING_SOUND_FLAGS));
    }
}

// What pairs the geometry with its skeleton: the bones its parts hang from, the action
// points its emitters follow, and the bone blocks of the animation files.
bool FitsSkeleton(const ModelGeometry* g, const ModelSkeleton* s) {
    if (g->boneCountNeeded > s->m_geoAnimCount)
        return false;
    for (uint32_t i = 0; i < g->m_emitterCount; ++i)
        if ((Get<uint32_t>(g->m_sClouds.get() + 88ull * g->cloudCount + 80ull * i, 16) & 0xFF) >= s->actionPointCount)
            return false;
    for (uint32_t i = 0; i < s->lineageCount; ++i)
        if (s->m_lineage[i] && s->m_lineage[i]->m_geoAnimCount != s->m_geoAnimCount)
            return false;
    return true;
}

void Placeholder(CModel* m) {
    m->m_flags &= ~MODEL_INSTANCE_FLAG_BUILT;
    m->m_grModel = ModelBuildPlaceholder();
}

}  // namespace

bool IModelMakeGeosets(ModelGeometry* geometry) {
    return geometry->m_grGeosets || MakeGeosets(geometry);
}

void ModelBuildRelease(CModel* m) {
    if (m->m_iOpaqueMtls)
        ModelMtlsRelease(m->m_iOpaqueMtls);
    if (m->m_iTranslucentMtls)
        ModelMtlsRelease(m->m_iTranslucentMtls);
    m->m_iOpaqueMtls = m->m_iTranslucentMtls = nullptr;
    m->m_submodelMtls.SetCount(0);
    memset(m->m_effectIds, 0, sizeof(m->m_effectIds));
    for (unsigned i = 0; i < m->m_lights.Count(); ++i)
        HandleCloseOptional(m->m_lights[i]);
    m->m_lights.Clear();
    for (unsigned i = 0; i < m->m_sounds.Count(); ++i)
        HandleCloseOptional(m->m_sounds[i].sound);
    m->m_sounds.Clear();
    for (unsigned i = 0; i < m->m_iCloths.Count(); ++i)
        HandleClose(m->m_iCloths[i]);
    m->m_iCloths.Clear();
    for (unsigned i = m->m_clouds.Count(); i-- > 0;)
        HandleCloseOptional(m->m_clouds[i].cloud);
    m->m_clouds.Clear();
    for (unsigned i = 0; i < m->m_iLightnings.Count(); ++i)
        HandleClose(m->m_iLightnings[i]);
    m->m_iLightnings.Clear();
    for (unsigned i = 0; i < m->m_streaks.Count(); ++i)
        HandleClose(m->m_streaks[i]);
    m->m_streaks.Clear();
    m->m_streakEmitters.Clear();
}

void ModelBuild(CModel* m) {
    ASSERT(!m->m_grModel);
    ModelGeometry* g = m->m_geom;
    ModelSkeleton* s = m->m_skel;
    const uint32_t content = g->cloudCount + g->m_clothCount + g->m_lightningSystemCount + g->m_streakSystemCount +
                             g->m_geoCount;
    if (!content || !s->IsValid()) {
        Placeholder(m);
        return;
    }
    if (!FitsSkeleton(g, s)) {
        char name[MODEL_PATH_MAX * 3];
        ModelFilePrintName(g->name, name, sizeof(name));
        LogWrite(LOG_TYPE_ERROR, "Model %s: the geometry does not fit its skeleton; the instance shows the placeholder",
                 name);
        Placeholder(m);
        return;
    }
    m->m_flags |= MODEL_INSTANCE_FLAG_BUILT;
    if ((s->m_skeletonFlags & MODEL_SKELETON_FLAG_ANIMATED) || (g->m_geometryFlags & MODEL_GEOMETRY_FLAG_EFFECTS) ||
        g->m_lightCount || g->lightAnims.count || g->m_clothCount || s->texAnimCount || g->m_streakCount)
        m->m_flags |= MODEL_INSTANCE_FLAG_ANIMATED;
    if (s->keyLists[0].count)
        m->m_flags |= MODEL_INSTANCE_FLAG_COLOR_TRACKS | MODEL_INSTANCE_FLAG_ANIMATED;
    if (g->m_binaryMtls.mtlCount)
        m->m_flags |= MODEL_INSTANCE_FLAG_MATERIAL_ANIMS | MODEL_INSTANCE_FLAG_ANIMATED;
    if (!g->m_layerView) {
        g->m_layerView = true;
        ASSERT(!g->m_baseTexs);
        if (g->texturePaths.count)
            g->m_baseTexs.reset(new HGrTexture[g->texturePaths.count]());
        BindAnimations(g, s);
    }
    Components c;
    c.providers.reserve(content);
    c.materials.reserve(content);
    bool made = g->m_grGeosets || MakeGeosets(g);
    if (made)
        for (uint32_t i = 0; i < g->m_geoCount; ++i) {
            c.providers.push_back(g->m_grGeosets[i]);
            c.materials.push_back(ModelFileGet<uint16_t>(g->m_geoHdrs.records[i], 0));
        }
    made = made && (!g->cloudCount || BuildClouds(m, &c)) && BuildCloths(m, &c) && BuildLightnings(m, &c) &&
           BuildStreaks(m, &c);
    const uint32_t mtlCount = MaterialCount(g);
    for (uint32_t index : c.materials)
        made = made && index < mtlCount;
    if (made) {
        ModelTexturesAcquire(g, (m->m_flags & MODEL_INSTANCE_FLAG_BLIT_MATERIALS) != 0, m->m_blitTexs, m->m_flags);
        ModelMtlsGet(g, 0, m->m_blitTexs, s->texAnimCount, &m->m_flags, &m->m_iOpaqueMtls);
        uint32_t thrown = m->m_flags;
        ModelMtlsGet(g, 1, m->m_blitTexs, s->texAnimCount, &thrown, &m->m_iTranslucentMtls);
        std::vector<HGrMaterial> materials;
        materials.reserve(c.materials.size());
        for (uint32_t index : c.materials)
            materials.push_back(m->m_iOpaqueMtls->mtls[index]);
        ASSERT(materials.size() == c.providers.size());
        const uint32_t colour = (m->m_drawAlpha << 24) | ((uint32_t)(255 * m->m_colour[0]) << 16) |
                                ((uint32_t)(255 * m->m_colour[1]) << 8) | (uint32_t)(255 * m->m_colour[2]);
        const std::vector<uint32_t> colours(c.providers.size(), colour);
        m->m_grModel = GrModelCreate((uint32_t)c.providers.size(), c.providers.data(), materials.data(), nullptr,
                                     colours.data());
        made = m->m_grModel != nullptr;
        for (uint32_t index : c.materials)
            m->m_submodelMtls.Add(index);
    }
    if (!made) {
        char name[MODEL_PATH_MAX * 3];
        ModelFilePrintName(g->name, name, sizeof(name));
        LogWrite(LOG_TYPE_ERROR, "Model %s: the graphics objects cannot be made; the instance shows the placeholder", name);
        ModelBuildRelease(m);
        m->m_flags &= ~(MODEL_INSTANCE_FLAG_ANIMATED | MODEL_INSTANCE_FLAG_COLOR_TRACKS | MODEL_INSTANCE_FLAG_MATERIAL_ANIMS);
        Placeholder(m);
        return;
    }
    if (m->m_drawAlpha != 255) {
        const uint32_t solid = g->m_geoCount;
        const uint32_t cloths = solid + g->cloudCount;
        for (uint32_t i = 0; i < c.providers.size(); ++i)
            if (i < solid || (i >= cloths && i < cloths + g->m_clothCount))
                GrModelSetMaterial(m->m_grModel, i, m->m_iTranslucentMtls->mtls[c.materials[i]]);
    }
    m->m_stateFlags = (m->m_stateFlags & ~MODEL_STATE_LOD_BITS) | MODEL_STATE_FLAG_LOD_1;
    if (m->m_flags & MODEL_INSTANCE_FLAG_NO_FADE_IN)
        m->m_stateFlags |= MODEL_STATE_FLAG_SHOWN;
    unsigned stream = 0;
    const uint32_t debugId = ExtractArchiveFileId(s->name, &stream) |
                             (g->name[0] ? MODEL_DEBUG_ID_GEOMETRY : MODEL_DEBUG_ID_SKELETON_ONLY);
    GrModelSetDebugId(m->m_grModel, debugId);
    // The texture transforms after the skeleton's animated ones; the stack is left as found.
    uint32_t slot = s->texAnimCount;
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    if (g->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM) {
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrModelSetTextureTransform(m->m_grModel, slot++);
    }
    if (g->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM) {
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
        GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
        GrModelSetTextureTransform(m->m_grModel, slot);
    }
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    if (g->m_geometryFlags & MODEL_GEOMETRY_FLAG_UNBOUND) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(m->m_grModel, MODEL_ROOT_TRANSFORM_INDEX);
        GrModelSetTransform(m->m_grModel, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    BuildLights(m);
    if (!(m->m_flags & MODEL_INSTANCE_FLAG_NO_SOUNDS))
        BuildSounds(m);
    if (m->m_debugViewType)
        IModelSetDebugView(m, m->m_debugViewType);
    if (m->m_linkedCount)
        for (uint32_t p = 0; p < m->m_actionPointCount; ++p)
            if (TArray<CModel*>* children = m->m_actionPoints[p].children)
                for (unsigned k = 0; k < children->Count(); ++k)
                    IModelAttachEmissionSources(m, (*children)[k]);
    if (s->attachEventCount && s->attachTimes[s->attachEventCount - 1] == MODEL_BUILD_EVENT_TIME)
        SpawnAttachEvent(m, MODEL_BUILD_EVENT_TIME, s->attachPairs[s->attachEventCount - 1]);
}

// ---- Rebuilds with new geometry files

constexpr uint32_t MODEL_REBUILD_CLEARED_FLAGS = 0x10000000 | MODEL_INSTANCE_FLAG_ALPHA_DIRTY | MODEL_INSTANCE_FLAG_COLOR_TRACKS;

static bool HasContent(const ModelGeometry* g) {
    return g->m_geoCount || g->cloudCount || g->m_clothCount || g->m_lightningSystemCount || g->m_streakSystemCount;
}

void ModelSetGeometryFiles(HModel model, uint32_t geomCount, const char16_t* const* geomFileNames, uint32_t* work) {
    ASSERT(geomCount);
    ASSERT(geomFileNames);
    CModel* m = IModelGet(model);
    ModelSkeleton* s = m->m_skel;
    ModelGeometry* g = m->m_geom;
    ASSERT((s->m_skeletonFlags & MODEL_SKELETON_FLAG_COMPOSITED) || !s->IsValid());
    // Everything the previous build made goes, not only the graphics model and the cloths.
    ModelBuildRelease(m);
    HandleClose(m->m_grModel);
    m->m_grModel = nullptr;
    std::vector<uint32_t> keys(m->m_actionPointCount);
    for (uint32_t i = 0; i < m->m_actionPointCount; ++i)
        keys[i] = s->actionPoints[i].key;
    std::vector<ModelSeqOverlay> overlays(m->m_activeSeqs.Ptr(), m->m_activeSeqs.Ptr() + m->m_activeSeqs.Count());
    m->m_activeSeqs.Clear();
    if (s->m_parent)
        ModelSkeletonReset(s);
    g->Unload();
    if (m->m_stateFlags & MODEL_STATE_FLAG_FADE_PENDING)
        m->m_flags &= ~MODEL_INSTANCE_FLAG_NO_FADE_IN;
    m->m_stateFlags = (m->m_stateFlags & ~MODEL_STATE_LOD_BITS) | MODEL_STATE_FLAG_LOD_1;
    m->m_flags &= ~MODEL_REBUILD_CLEARED_FLAGS;
    if (m->m_flags & MODEL_INSTANCE_FLAG_COMBINE_MARK)
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_COMBINE_MARK;

    std::vector<ModelGeometry*> parts(geomCount);
    bool combine = s->IsValid();
    for (uint32_t i = 0; i < geomCount; ++i) {
        ModelFileLoad(geomFileNames[i], &parts[i], nullptr, nullptr);
        ModelFileDataAddRef(parts[i]);
        combine = combine && HasContent(parts[i]);
    }
    for (uint32_t i = 0; i < s->lineageCount; ++i)
        combine = combine && s->m_lineage[i] && s->m_lineage[i]->IsValid();
    std::vector<uint32_t> scratch;
    if (!work) {
        scratch.resize(geomCount);
        work = scratch.data();
    }
    for (uint32_t i = 0; i < geomCount; ++i)
        work[i] = 0;
    if (combine)
        ModelCombineParts(g, geomCount, parts.data(), s, m->m_blitTexs, work);
    for (ModelGeometry* part : parts)
        ModelFileDataRelease(part, false);

    ModelBuild(m);
    GrModelSetCategory(m->m_grModel, MODEL_COMBINED_CATEGORY);
    if (m->m_grEffectModel)
        GrModelSetCategory(m->m_grEffectModel, MODEL_COMBINED_CATEGORY);

    // Children stay at the points whose keys the new skeleton still has.
    uint32_t count = 0;
    ModelActionPoint* points = IModelMakeActionPoints(s, &count);
    for (uint32_t i = 0; i < m->m_actionPointCount; ++i) {
        ModelActionPoint& old = m->m_actionPoints[i];
        uint32_t j = 0;
        while (j < count && s->actionPoints[j].key != keys[i])
            ++j;
        if (j == count)
            continue;
        ModelActionPoint& kept = points[j];
        kept.position = old.position;
        kept.direction = old.direction;
        kept.key = old.key;
        kept.shown = 1;
        if (old.children) {
            if (!kept.children) {
                kept.children = old.children;
            } else {
                kept.children->Add(old.children->Ptr(), old.children->Count());
                delete old.children;
            }
            old.children = nullptr;
        }
    }
    for (uint32_t i = 0; i < m->m_actionPointCount; ++i)
        if (m->m_actionPoints[i].children)
            m->m_linkedCount -= m->m_actionPoints[i].children->Count();
    IModelDestroyActionPoints(m->m_actionPoints, m->m_actionPointCount);
    m->m_actionPoints = points;
    m->m_actionPointCount = count;

    for (const ModelSeqOverlay& overlay : overlays)
        m->m_activeSeqs.Add(overlay);
    m->m_visTrackMask = ~0u;
    m->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    if (m->m_drawAlpha != 255)
        m->m_flags |= MODEL_INSTANCE_FLAG_ALPHA_DIRTY;
}

void ModelSetGeometryFileIds(HModel model, uint32_t geomCount, const uint32_t* fileIds, uint32_t* work) {
    ASSERT(geomCount);
    ASSERT(fileIds);
    std::vector<std::u16string> paths(geomCount);
    std::vector<const char16_t*> names(geomCount);
    for (uint32_t i = 0; i < geomCount; ++i) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, fileIds[i]);
        paths[i] = path;
        names[i] = paths[i].c_str();
    }
    ModelSetGeometryFiles(model, geomCount, names.data(), work);
}

// ---- Collision data

namespace {

constexpr unsigned STREAM_PACKED = 0;
constexpr unsigned STREAM_COLLISION = 11;
constexpr unsigned COLLISION_FILE_TYPE = 2;
constexpr uint32_t COLLISION_HEADER_VERSION = 1;
constexpr uint32_t COLLISION_RECORDS_VERSION = 2;
constexpr uint32_t CYLINDERS_VERSION = 1;
constexpr uint32_t SIGHT_PLANES_VERSION = 1;
// The flags byte of each sight-plane group kind.
constexpr uint8_t SIGHT_PLANE_FLAGS[] = {12, 13, 14, 4, 8};

uint32_t Word(const uint8_t* at) {
    return ModelFileGet<uint32_t>(at, 0);
}

// The collision container of an open stream, over its bytes, which the caller gives back.
class CCollisionReader {
public:
    explicit CCollisionReader(HFile file) : m_file(file) {
        if (!file)
            return;
        uint32_t bytes = 0;
        m_data = FileReadAll(file, &bytes);
        if (m_data && RiffDataGetType(bytes, m_data) == COLLISION_FILE_TYPE)
            m_riff = RiffOpen(RIFF_CREATE_BORROW, bytes, m_data);
    }
    ~CCollisionReader() {
        if (m_riff)
            HandleClose(m_riff);
        if (m_data)
            FileReleaseData(m_file, m_data);
    }
    CCollisionReader(const CCollisionReader&) = delete;
    CCollisionReader& operator=(const CCollisionReader&) = delete;

    // The chunk's bytes when it holds at least its head and its first word is the version.
    const uint8_t* Chunk(uint32_t id, uint32_t headBytes, uint32_t version, uint32_t* bytes) {
        if (!m_riff)
            return nullptr;
        *bytes = 0;
        const uint8_t* data = (const uint8_t*)RiffReadChunk(m_riff, id, bytes);
        if (!data)
            return nullptr;
        m_read.push_back(id);
        if (*bytes < headBytes || Word(data) != version)
            return nullptr;
        return data;
    }
    void ReleaseChunks() {
        for (uint32_t id : m_read)
            RiffReleaseChunk(m_riff, id);
        m_read.clear();
    }

private:
    HFile m_file;
    void* m_data = nullptr;
    HRiff m_riff = nullptr;
    std::vector<uint32_t> m_read;
};

// Appends the count-prefixed run of 16-byte records of a chunk when all of them are there.
template <class Record>
void AppendRecords(CCollisionReader* reader, uint32_t id, uint32_t version, TArray<Record>* out) {
    uint32_t bytes = 0;
    const uint8_t* data = reader->Chunk(id, 8, version, &bytes);
    if (!data)
        return;
    const uint32_t count = Word(data + 4);
    if (!count || count > (bytes - 8) / sizeof(Record))
        return;
    const unsigned first = out->Count();
    out->SetCount(first + count);
    memcpy(out->Ptr() + first, data + 8, (size_t)count * sizeof(Record));
}

}  // namespace

HFile ModelLoadCollision(const char16_t* fileName, uint32_t* error) {
    ASSERT(fileName);
    uint32_t code = 0;
    HFile file = nullptr;
    unsigned stream = 0;
    const uint32_t fileId = ExtractArchiveFileId(fileName, &stream);
    if (fileId) {
        file = FileOpenArchiveId(nullptr, fileId, STREAM_COLLISION, FILE_OPEN_READ, &code);
        if (!file) {
            // Expanded before the collision stream existed: expand the packed file again.
            HFile packed = FileOpenArchiveId(nullptr, fileId, STREAM_PACKED, FILE_OPEN_READ, nullptr);
            if (packed) {
                uint32_t bytes = 0;
                void* data = FileReadAll(packed, &bytes);
                if (data) {
                    ModelFileBloat(fileId, bytes, data, nullptr);
                    FileReleaseData(packed, data);
                }
                HandleClose(packed);
                file = FileOpenArchiveId(nullptr, fileId, STREAM_COLLISION, FILE_OPEN_READ, &code);
            }
        }
    } else {
        file = FileOpenPath(fileName, FILE_OPEN_READ, &code);
    }
    if (error)
        *error = file ? 0 : code;
    if (!file) {
        char printable[MODEL_PATH_MAX * 3];
        ModelFilePrintName(fileName, printable, sizeof(printable));
        LogWrite(LOG_TYPE_ERROR, "Model: collision data for model file '%s' could not be opened (%u)", printable,
                 error ? code : 0);
    }
    return file;
}

void ModelFileReadCollision(HFile file, uint32_t* skeletonClassFlags, uint32_t* geometryClassFlags,
                            TArray<ModelCollisionRecord>* collisionRecords, TArray<ModelFileCylinder>* cylinders) {
    if (!file)
        return;
    CCollisionReader reader(file);
    if (skeletonClassFlags)
        *skeletonClassFlags = 0;
    if (geometryClassFlags)
        *geometryClassFlags = 0;
    uint32_t bytes = 0;
    if (const uint8_t* header = reader.Chunk(MODEL_CHUNK_COLLISION_HEADER, 12, COLLISION_HEADER_VERSION, &bytes)) {
        if (geometryClassFlags)
            *geometryClassFlags = Word(header + 4);
        if (skeletonClassFlags)
            *skeletonClassFlags = Word(header + 8);
    }
    if (collisionRecords)
        AppendRecords(&reader, MODEL_CHUNK_COLLISION, COLLISION_RECORDS_VERSION, collisionRecords);
    if (cylinders)
        AppendRecords(&reader, MODEL_CHUNK_BOUNDING_CYLINDERS, CYLINDERS_VERSION, cylinders);
    reader.ReleaseChunks();
}

void ModelReadSightPlanes(HFile file, TArray<uint8_t>* flags, TArray<uint32_t>* planeCounts,
                          TArray<ModelSightPlane>* planes) {
    ASSERT(flags);
    ASSERT(planeCounts);
    ASSERT(planes);
    if (!file)
        return;
    CCollisionReader reader(file);
    uint32_t bytes = 0;
    const uint8_t* data = reader.Chunk(MODEL_CHUNK_SIGHT_PLANES, 8, SIGHT_PLANES_VERSION, &bytes);
    if (data) {
        const uint32_t groups = Word(data + 4);
        size_t at = 8;
        for (uint32_t i = 0; i < groups && bytes - at >= 8; ++i) {
            const uint32_t kind = Word(data + at), count = Word(data + at + 4);
            at += 8;
            if (count > (bytes - at) / sizeof(ModelSightPlane))
                break;
            const size_t planeBytes = (size_t)count * sizeof(ModelSightPlane);
            if (kind < sizeof(SIGHT_PLANE_FLAGS)) {
                flags->Add(SIGHT_PLANE_FLAGS[kind]);
                planeCounts->Add(count);
                const unsigned first = planes->Count();
                planes->SetCount(first + count);
                if (planeBytes)
                    memcpy(planes->Ptr() + first, data + at, planeBytes);
            }
            at += planeBytes;
        }
    }
    reader.ReleaseChunks();
}
