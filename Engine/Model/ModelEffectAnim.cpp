#include "Engine/Model/ModelEffectAnim.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTime.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace {

constexpr float MODEL_SECONDS_PER_TICK = 0.00001f;

// Material flags of the colour tracks.
constexpr uint32_t MTL_COLOR_ON_SEQUENCE = 0x4;
constexpr uint32_t MTL_NO_EFFECT_COLOR = 0x1;
// Flags of an animated material constant.
constexpr uint32_t CONST_ON_SEQUENCE = 0x1;
constexpr uint32_t CONST_SCALAR = 0x2;
constexpr uint32_t CONST_COLOR = 0x4;
// Lightning system flags.
constexpr uint32_t LIGHTNING_FOLLOW_POINTS = 0x2;
constexpr uint32_t LIGHTNING_TARGET_HEIGHT = 0x1;
// A streak emitter's colour track runs on the sequence time.
constexpr uint32_t STREAK_COLOR_ON_SEQUENCE = 0x8;

uint32_t ColorWord(const uint8_t c[4]) {
    return (uint32_t)c[0] | (uint32_t)c[1] << 8 | (uint32_t)c[2] << 16 | (uint32_t)c[3] << 24;
}

template <class T>
T Get(const uint8_t* at, uint32_t offset) {
    T v;
    memcpy(&v, at + offset, sizeof(T));
    return v;
}

// A key-list record {key, count, count times, count values}.
struct KeyList {
    uint32_t count;
    const uint8_t* track;  // the first time
};

bool FindList(const ModelRecordList& lists, uint32_t id, KeyList* out) {
    if (!id || id > lists.count)
        return false;
    const uint8_t* r = lists.records[id - 1];
    out->count = Get<uint32_t>(r, 4);
    out->track = r + 8;
    return out->count != 0;
}

// The model clock looped over the list's span.
int32_t LoopedClock(const KeyList& list) {
    const int32_t first = Get<int32_t>(list.track, 0);
    const int32_t last = Get<int32_t>(list.track, 4 * (list.count - 1));
    return last > first ? ModelClockInSpan(last - first) : 0;
}

// Flags and colour track id of a material of the geometry.
void MaterialColorTrack(const ModelGeometry* g, uint32_t index, uint32_t* flags, uint32_t* id) {
    *flags = 0;
    *id = 0;
    const ModelLayeredMtls& layered = g->m_layeredMtls;
    if (index < layered.mtlCount) {
        const ModelLayeredMtl& mtl = layered.mtls[index];
        *flags = mtl.flags;
        // A material with its own pixel program has no colour track.
        *id = mtl.pixelShaderId ? 0 : mtl.keyPosition;
        return;
    }
    index -= layered.mtlCount;
    if (index < g->m_binaryMtls.mtlCount) {
        *flags = g->m_binaryMtls.mtls[index].flags;
        *id = g->m_binaryMtls.mtls[index].keyPosition;
    }
}

struct Groups {
    uint32_t geosets, clouds, cloths, lightnings, streaks;
};

Groups GroupsOf(const CModel* m) {
    return {m->m_geom->m_geoCount, m->m_clouds.Count(), m->m_iCloths.Count(), m->m_iLightnings.Count(),
            m->m_streaks.Count()};
}

void SetVisible(CModel* m, uint32_t submodel, uint32_t shown) {
    if (submodel >= m->m_submodelMtls.Count())
        return;
    GrModelSetSubmodelVisible(m->m_grModel, submodel, shown);
    if ((m->m_flags & MODEL_INSTANCE_FLAG_EFFECT_MODEL) && m->m_grEffectModel)
        GrModelSetSubmodelVisible(m->m_grEffectModel, submodel, shown);
}

void RunVisibilityActions(CModel* m, uint32_t track, uint32_t on) {
    const ModelGeometry* g = m->m_geom;
    if (track >= g->visTables.count)
        return;
    const Groups n = GroupsOf(m);
    const uint8_t* table = g->visTables.records[track];
    const uint32_t count = Get<uint32_t>(table, 0);
    for (uint32_t k = 0; k < count; ++k) {
        const ModelFileVisEntry e = Get<ModelFileVisEntry>(table, 4 + 8 * k);
        switch (e.objectType) {
            case MODEL_VIS_LIGHT:
                if (e.objectIndex < m->m_lights.Count() && m->m_lights[e.objectIndex]) {
                    if (on)
                        GrLightEnable(m->m_lights[e.objectIndex]);
                    else
                        GrLightDisable(m->m_lights[e.objectIndex]);
                }
                break;
            case MODEL_VIS_CLOUD:
                if (e.objectIndex < m->m_clouds.Count())
                    m->m_clouds[e.objectIndex].enabled = on;
                break;
            case MODEL_VIS_ACTION_POINT:
                // The loader checks the geometry's elements; the points are the skeleton's.
                if (e.objectIndex < m->m_actionPointCount)
                    m->m_actionPoints[e.objectIndex].shown = on;
                break;
            case MODEL_VIS_CLOTH:
                SetVisible(m, n.geosets + n.clouds + e.objectIndex, on);
                break;
            case MODEL_VIS_GEOSET:
            case 5:
                SetVisible(m, e.objectIndex, on);
                break;
            default:
                ASSERT_MSG(false, "No valid case for switch variable 'vo->type'");
        }
    }
}

bool PointShown(const CModel* m, uint32_t point) {
    return point >= m->m_actionPointCount || m->m_actionPoints[point].shown;
}

Vec3 PointPosition(const CModel* m, uint32_t point) {
    return point < m->m_actionPointCount ? m->m_actionPoints[point].position : m->m_position;
}

Vec3 ParamPoint(const CModel* m, uint32_t param) {
    Vec3 v;
    memcpy(&v, m->m_materialParams[param], sizeof(v));
    return v;
}

}  // namespace

uint32_t EvalSkelColorTrack(const ModelSkeleton* block, uint32_t id, uint32_t materialFlags, int32_t time,
                            float alphaScale) {
    KeyList list;
    if (!block || !FindList(block->keyLists[0], id, &list)) {
        const uint8_t white[4] = {255, 255, 255, (uint8_t)(alphaScale * 255.0f)};
        return ColorWord(white);
    }
    if (!(materialFlags & MTL_COLOR_ON_SEQUENCE))
        time = LoopedClock(list);
    uint8_t c[4];
    ModelEvalColorTrack(list.track, list.count, time, alphaScale, c);
    return ColorWord(c);
}

void UpdateColors(CModel* m) {
    if (!(m->m_flags & (MODEL_INSTANCE_FLAG_ALPHA_DIRTY | MODEL_INSTANCE_FLAG_COLOR_TRACKS)) || !m->m_grModel)
        return;
    const float a = (float)m->m_drawAlpha * (1.0f / 255.0f);
    const uint8_t tintBytes[4] = {(uint8_t)(m->m_colour[2] * 255.0f), (uint8_t)(m->m_colour[1] * 255.0f),
                                  (uint8_t)(m->m_colour[0] * 255.0f), (uint8_t)m->m_drawAlpha};
    const uint32_t tint = ColorWord(tintBytes);
    const bool tintAll = (m->m_flags & MODEL_INSTANCE_FLAG_ALPHA_DIRTY) != 0;
    m->m_flags &= ~MODEL_INSTANCE_FLAG_ALPHA_DIRTY;
    if (m->m_flags & MODEL_INSTANCE_FLAG_MATERIAL_MODE_2)
        return;
    const ModelSkeleton* block = m->m_seqState.sequence ? IModelSequenceBlock(m, m->m_seqState.sequence) : nullptr;
    const Groups n = GroupsOf(m);
    const uint32_t cloudsEnd = n.geosets + n.clouds, clothsEnd = cloudsEnd + n.cloths,
                   lightningEnd = clothsEnd + n.lightnings;
    const uint32_t end = std::min(lightningEnd, m->m_submodelMtls.Count());
    for (uint32_t sub = 0; sub < end; ++sub) {
        uint32_t flags, id;
        MaterialColorTrack(m->m_geom, m->m_submodelMtls[sub], &flags, &id);
        const bool excluded =
            (flags & MTL_NO_EFFECT_COLOR) && ((sub >= n.geosets && sub < cloudsEnd) || sub >= clothsEnd);
        if (id && !excluded)
            GrModelSetSubmodelColor(m->m_grModel, sub, EvalSkelColorTrack(block, id, flags, m->m_seqState.time, a));
        else if (tintAll)
            GrModelSetSubmodelColor(m->m_grModel, sub, tint);
    }
}

void UpdateMaterialConstants(CModel* m) {
    const ModelBinaryMtls& binary = m->m_geom->m_binaryMtls;
    if (!binary.constCount || !m->m_grModel)
        return;
    const ModelSkeleton* s = m->m_skel;
    // Scratch kept between frames: a steady frame allocates nothing.
    static std::vector<float> values;
    values.assign(4ull * binary.constCount, 0.0f);
    for (uint32_t k = 0; k < binary.constCount; ++k) {
        const ModelBinaryConst& c = binary.consts[k];
        float* v = &values[4ull * k];
        const bool scalar = c.value & CONST_SCALAR, colour = c.value & CONST_COLOR;
        const ModelRecordList& lists = scalar && colour ? s->keyLists[3]
                                       : scalar         ? s->keyLists[1]
                                       : colour         ? s->keyLists[0]
                                                        : s->keyLists[2];
        KeyList list;
        if (!FindList(lists, c.trackPosition, &list))
            continue;
        const int32_t t = (c.value & CONST_ON_SEQUENCE) ? m->m_seqState.time : LoopedClock(list);
        if (scalar && colour) {
            uint32_t i;
            const float f = list.count >= 2 ? ModelFindKeyFraction(list.track, list.count, t, &i) : (i = 0, 0.0f);
            const uint8_t* bytes = list.track + 4ull * list.count;
            const float b = list.count >= 2 ? bytes[i] + f * ((float)bytes[i + 1] - bytes[i]) : bytes[0];
            v[0] = v[1] = v[2] = v[3] = b / 255.0f;
        } else if (scalar) {
            float x;
            ModelEvalFloatTrack(list.track, list.count, 1, t, &x);
            v[0] = v[1] = v[2] = v[3] = x;
        } else if (colour) {
            uint8_t b[4];
            ModelEvalColorTrack(list.track, list.count, t, 1.0f, b);
            v[0] = b[2] / 255.0f;
            v[1] = b[1] / 255.0f;
            v[2] = b[0] / 255.0f;
            v[3] = b[3] / 255.0f;
        } else {
            ModelEvalFloatTrack(list.track, list.count, 4, t, v);
        }
    }
    const CModelMtls* set = m->m_drawAlpha < 255 && !(m->m_flags & MODEL_INSTANCE_FLAG_MATERIAL_MODE_2)
                                ? m->m_iTranslucentMtls
                                : m->m_iOpaqueMtls;
    if (!set)
        return;
    for (uint32_t sub = 0; sub < m->m_submodelMtls.Count(); ++sub) {
        const uint32_t mtl = m->m_submodelMtls[sub];
        if (mtl >= set->mtlCount)
            continue;
        for (uint32_t a = set->animStart[mtl]; a < set->animEnd[mtl] && a < set->animIndices.size(); ++a) {
            const uint32_t k = set->animIndices[a];
            if (k < binary.constCount)
                GrModelSetSubmodelConstant(m->m_grModel, sub, binary.consts[k].constantId, &values[4ull * k]);
        }
    }
}

void UpdateVisibility(CModel* m) {
    const ModelSkeleton* block = m->m_seqState.sequence ? IModelSequenceBlock(m, m->m_seqState.sequence) : nullptr;
    if (!block)
        return;
    const uint32_t tracks = std::min<uint32_t>(block->visTracks.count, 32);
    for (uint32_t i = 0; i < tracks; ++i) {
        const uint8_t* r = block->visTracks.records[i];
        const uint32_t gate = Get<uint32_t>(r, 0), keys = Get<uint32_t>(r, 4), parity = Get<uint32_t>(r, 8);
        bool on = false;
        if (((m->m_visTrackMask >> (gate & 31)) & 1) && keys) {
            // The keys passed by the time: each key toggles the track, so two keys show it
            // between them only.
            const int32_t t = m->m_seqState.time;
            const uint32_t passed = t < Get<int32_t>(r, 12) ? 0 : (keys >= 2 ? ModelFindKey(r + 12, keys, t) : 0) + 1;
            on = (passed & 1) != (parity & 1);
        }
        const uint32_t bit = 1u << i;
        if (on && !(m->m_visTrackMask & bit)) {
            m->m_visTrackMask |= bit;
            RunVisibilityActions(m, i, 1);
        } else if (!on && (m->m_visTrackMask & bit)) {
            m->m_visTrackMask &= ~bit;
            RunVisibilityActions(m, i, 0);
        }
    }
}

bool UpdateClouds(CModel* m, int32_t dt) {
    const bool aliveBefore = (m->m_flags & MODEL_INSTANCE_FLAG_PARTICLES_ALIVE) != 0;
    if (!m->m_clouds.Count())
        return false;
    m->m_cloudAccumulator += dt;
    if (m->m_cloudAccumulator < MODEL_CLOUD_STEP_TICKS)
        return aliveBefore;
    const ModelGeometry* g = m->m_geom;
    const uint8_t* emitters = g->m_sClouds.get() + 88ull * g->cloudCount;
    const bool stopped = (m->m_flags & MODEL_INSTANCE_FLAG_EMISSION_STOPPED) != 0;
    const Vec3 wind = ModelGetWind();
    const float seconds = (float)m->m_cloudAccumulator * MODEL_SECONDS_PER_TICK;
    bool alive = false;
    uint32_t e = 0;
    uint32_t on[256];
    for (uint32_t c = 0; c < m->m_clouds.Count(); ++c) {
        uint32_t n = 0;
        for (; e < g->m_emitterCount && g->emitterCloud[e] == c; ++e) {
            const uint32_t point = Get<uint32_t>(emitters + 80ull * e, 16);
            const uint32_t enabled = !stopped && m->m_clouds[c].enabled && PointShown(m, point);
            alive = alive || enabled;
            if (n < 256)
                on[n++] = enabled;
        }
        if (m->m_clouds[c].cloud && GrCloudUpdate(m->m_clouds[c].cloud, seconds, wind, n, on))
            alive = true;
    }
    m->m_cloudAccumulator = 0;
    return alive;
}

void UpdateCloth(CModel* m, int32_t dt, bool resetAllowed) {
    if (!m->m_iCloths.Count())
        return;
    const uint32_t level = m->m_stateFlags & MODEL_LOD_BITS;
    const bool reduced = level == MODEL_LOD_MEDIUM || level == MODEL_LOD_LOW;
    const bool change = resetAllowed && (((m->m_stateFlags & MODEL_STATE_FLAG_CLOTH_REDUCED) != 0) != reduced);
    const Groups n = GroupsOf(m);
    const Vec3 wind = ModelGetWind();
    for (uint32_t i = 0; i < m->m_iCloths.Count() && i < m->m_geom->m_clothCount; ++i) {
        ModelFileClothHead h;
        memcpy(&h, m->m_geom->m_clothHdrs.records[i], sizeof(h));
        ASSERT_MSG(h.rigidness > 0 && h.rigidness < 32, "pCloth->rigidness > 0 && pCloth->rigidness < 32");
        if (change)
            GrClothSetLod(m->m_iCloths[i], reduced ? 1 : 0);
        const float w = h.weight;
        // A weightless cloth has no force to follow; the graphics layer refuses it too.
        if (!(w > 0))
            continue;
        const Vec3 force = {wind.x / w, wind.y / w, wind.z / w + w * 980.0f};
        GrClothUpdate(m->m_iCloths[i], (float)dt * MODEL_SECONDS_PER_TICK, h.rigidness, m->m_grModel,
                      n.geosets + n.clouds + i, force, w);
    }
    if (change) {
        if (reduced)
            m->m_stateFlags |= MODEL_STATE_FLAG_CLOTH_REDUCED;
        else
            m->m_stateFlags &= ~MODEL_STATE_FLAG_CLOTH_REDUCED;
    }
}

void UpdateLightning(CModel* m, int32_t dt) {
    const ModelGeometry* g = m->m_geom;
    const uint8_t* sources = g->lightningPoints;
    const uint8_t* targets = g->lightningEntries;
    for (uint32_t i = 0; i < g->m_lightningSystemCount; ++i) {
        const uint8_t* r = g->lightning.get() + 48ull * i;
        const uint32_t sourceCount = Get<uint32_t>(r, 40), targetCount = Get<uint32_t>(r, 44);
        if (i >= m->m_iLightnings.Count()) {
            sources += 24ull * sourceCount;
            targets += 16ull * targetCount;
            continue;
        }
        HGrLightning system = m->m_iLightnings[i];
        ASSERT_MSG(system, "m_iLightnings[i]");
        const uint32_t flags = r[0];
        uint32_t sourceMask = 0, targetMask = 0;
        for (uint32_t k = 0; k < sourceCount; ++k, sources += 24) {
            const uint32_t point = Get<uint32_t>(sources, 0);
            Vec3 p = PointPosition(m, point);
            if (flags & LIGHTNING_FOLLOW_POINTS) {
                p = ParamPoint(m, 1);
                GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 1, 1, &p);
            }
            if (PointShown(m, point) && k < 32)
                sourceMask |= 1u << k;
            const uint32_t mode = Get<uint32_t>(sources, 4);
            const float radius[2] = {Get<float>(sources, 12), Get<float>(sources, 16)};
            GrLightningSetSource(system, k, p, mode < 3 ? mode : 0, radius, Get<float>(sources, 8),
                                 Get<uint32_t>(sources, 20));
        }
        for (uint32_t k = 0; k < targetCount; ++k, targets += 16) {
            const uint32_t point = Get<uint32_t>(targets, 0);
            Vec3 p = PointPosition(m, point);
            if (flags & (LIGHTNING_FOLLOW_POINTS | LIGHTNING_TARGET_HEIGHT)) {
                Vec3 q = ParamPoint(m, 2);
                GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 1, 1, &q);
                if (flags & LIGHTNING_FOLLOW_POINTS)
                    p = q;
                else
                    p.z = q.z;
            }
            if (PointShown(m, point) && k < 32)
                targetMask |= 1u << k;
            const uint32_t mode = Get<uint32_t>(targets, 4);
            const float radius[2] = {Get<float>(targets, 8), Get<float>(targets, 12)};
            GrLightningSetTarget(system, k, p, mode < 3 ? mode : 0, radius);
        }
        GrLightningUpdate(system, (float)dt * MODEL_SECONDS_PER_TICK, sourceMask, targetMask);
    }
}

void UpdateStreaks(CModel* m, int32_t dt) {
    const ModelGeometry* g = m->m_geom;
    if (!g->m_streakSystemCount || !m->m_streaks.Count())
        return;
    // The header counts streak systems in a byte.
    uint32_t emitterIndex[256] = {};
    for (uint32_t e = 0; e < g->m_streakCount; ++e) {
        const uint8_t* r = g->streakEmitters + (uint64_t)MODEL_STREAK_EMITTER_BYTES * e;
        const uint32_t system = Get<uint32_t>(r, 4);
        if (system >= m->m_streaks.Count() || system >= 256)
            continue;
        const int32_t bone = Get<int32_t>(g->streaks.get() + 16ull * system, 8);
        const uint32_t slot = bone < 0 ? 0 : (uint32_t)bone;
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        if (slot < IGrModelGet(m->m_grModel)->m_worldToCombined.Count())
            GrModelApplyCombinedTransform(m->m_grModel, slot);
        // The emitter's two points are action points; its motion is the record's own.
        Vec3 a = PointPosition(m, Get<uint32_t>(r, 8)), b = PointPosition(m, Get<uint32_t>(r, 12));
        GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 1, 1, &a);
        GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 1, 1, &b);
        Vec3 motion[2] = {{Get<float>(r, 16), Get<float>(r, 20), Get<float>(r, 24)},
                          {Get<float>(r, 28), Get<float>(r, 32), Get<float>(r, 36)}};
        GrTransformApplyToVectors(GR_TRANSFORM_WORLD, 1, 2, motion);
        GrStreakUpdate(m->m_streaks[system], emitterIndex[system], (float)dt * MODEL_SECONDS_PER_TICK, a, motion[0],
                       b, motion[1]);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        if (e * MODEL_STREAK_EMITTER_WORDS < m->m_streakEmitters.Count()) {
            KeyList list;
            const uint32_t id = m->m_streakEmitters[e * MODEL_STREAK_EMITTER_WORDS];
            if (id && FindList(m->m_skel->keyLists[0], id, &list)) {
                const int32_t t = (r[0] & STREAK_COLOR_ON_SEQUENCE) ? m->m_seqState.time : LoopedClock(list);
                uint8_t c[4];
                ModelEvalColorTrack(list.track, list.count, t, (float)m->m_drawAlpha / 255.0f, c);
                GrStreakSetEmitterColor(m->m_streaks[system], emitterIndex[system], ColorWord(c));
            }
        }
        ++emitterIndex[system];
    }
    for (unsigned i = 0; i < m->m_streaks.Count(); ++i)
        GrStreakUpdateBounds(m->m_streaks[i]);
}

void UpdateLights(CModel* m, int32_t t) {
    const ModelGeometry* g = m->m_geom;
    for (uint32_t i = 0; i < g->lightAnims.count; ++i) {
        const uint8_t* r = g->lightAnims.records[i];
        ModelFileLightAnimHead a;
        memcpy(&a, r, sizeof(a));
        ASSERT_MSG(a.lightId, "anim->lightId");
        const uint32_t light = a.lightId - 1;
        ASSERT_MSG(light < g->m_lightCount, "lightIndex<m_geom->m_lightCount");
        const ModelFileLight& rec = g->lights[light];
        uint8_t colour[3] = {rec.red, rec.green, rec.blue};
        float intensity = rec.intensity, nearRange = rec.nearRange, farRange = rec.farRange;
        const uint8_t* at = r + sizeof(a);
        if (a.colourKeys) {
            ModelEvalColor3Track(at, a.colourKeys, t, colour);
            at += 7ull * a.colourKeys;
        }
        float* targets[3] = {&intensity, &nearRange, &farRange};
        const uint32_t counts[3] = {a.keysB, a.keysC, a.keysD};
        for (int k = 0; k < 3; ++k) {
            if (counts[k])
                ModelEvalFloatTrack(at, counts[k], 1, t, targets[k]);
            at += 8ull * counts[k];
        }
        if (light >= m->m_lights.Count() || !m->m_lights[light])
            continue;
        GrLightSetColor(m->m_lights[light], colour, intensity);
        if (farRange != 0)
            GrLightSetRange(m->m_lights[light], nearRange, farRange);
    }
}

float IModelGetEmitterTimeLeft(CModel* m, bool stop) {
    if (stop)
        m->m_flags |= MODEL_INSTANCE_FLAG_EMISSION_STOPPED;
    float longest = 0;
    for (unsigned c = 0; c < m->m_clouds.Count(); ++c)
        if (m->m_clouds[c].cloud)
            longest = std::max(longest, GrCloudGetTimeLeft(m->m_clouds[c].cloud));
    for (uint32_t p = 0; p < m->m_actionPointCount; ++p) {
        const TArray<CModel*>* children = m->m_actionPoints[p].children;
        if (!children)
            continue;
        for (unsigned k = 0; k < children->Count(); ++k)
            longest = std::max(longest, IModelGetEmitterTimeLeft((*children)[k], stop));
    }
    return longest;
}

float ModelGetEmitterTimeLeft(HModel model, bool stop) {
    return IModelGetEmitterTimeLeft(IModelGet(model), stop);
}
