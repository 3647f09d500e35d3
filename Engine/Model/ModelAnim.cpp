#include "Engine/Model/ModelAnim.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelEffectAnim.h"
#include "Engine/Model/ModelEvents.h"
#include "Engine/Model/ModelImpostor.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLink.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelMtl.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTime.h"

#include <string.h>

namespace {

constexpr Vec3 IDENTITY_SCALE = {1, 1, 1};
constexpr float IDENTITY_QUAT[4] = {0, 0, 0, 1};

// The three tracks of a bone's key block: translation, rotation and scale.
struct BoneTracks {
    uint32_t count[3];
    const uint8_t* track[3];
};

BoneTracks ReadTracks(const uint8_t* keys) {
    BoneTracks t;
    uint16_t counts[3];
    memcpy(counts, keys, sizeof(counts));
    const uint8_t* at = keys + sizeof(counts);
    const uint32_t valueBytes[3] = {12, 16, 12};
    for (int k = 0; k < 3; ++k) {
        t.count[k] = counts[k];
        t.track[k] = at;
        at += (4 + valueBytes[k]) * (size_t)counts[k];
    }
    return t;
}

// A bone of a skeleton block, or null when the block lacks it.
const ModelBone* BoneOf(const ModelSkeleton* block, uint32_t i) {
    return block && block->bones && i < block->m_geoAnimCount ? &block->bones[i] : nullptr;
}

// Scale keys come from the file: one that mirrors or collapses an axis (or is not a number)
// leaves the bone unscaled rather than stopping the program.
void ScaleBone(const Vec3& s) {
    if (s.x > 0 && s.y > 0 && s.z > 0)
        GrTransformScale(GR_TRANSFORM_WORLD, s);
}

void MultiplyBillboard(uint32_t boneFlags) {
    const ModelView* view = ModelViewGetTop();
    const GrVec4* rows = (boneFlags & MODEL_BONE_BILLBOARD_VERTICAL) ? view->verticalBillboard : view->billboard;
    IGrTransformMultiply(GR_TRANSFORM_WORLD, rows, GR_MATRIX_ROTATION, nullptr, 0);
}

// One bone at one time: translation and rotation, billboard, scale.
void SingleTransform(const ModelBone& bone, int32_t t) {
    const BoneTracks k = ReadTracks(bone.keys);
    float p[3] = {bone.pivot[0], bone.pivot[1], bone.pivot[2]};
    if (k.count[0]) {
        float v[3];
        ModelEvalVectorTrack(k.track[0], k.count[0], t, v);
        for (int c = 0; c < 3; ++c)
            p[c] += v[c];
    }
    if (k.count[1]) {
        float q[4];
        ModelEvalRotationTrack(k.track[1], k.count[1], t, q);
        GrVec4 rows[3];
        ModelQuatToRows(q, p, rows);
        GrTransformMultiplyRows(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
    } else {
        GrTransformTranslate(GR_TRANSFORM_WORLD, {p[0], p[1], p[2]});
    }
    if (bone.boneFlags & (MODEL_BONE_BILLBOARD | MODEL_BONE_BILLBOARD_VERTICAL))
        MultiplyBillboard(bone.boneFlags);
    if (k.count[2]) {
        Vec3 s;
        ModelEvalVectorTrack(k.track[2], k.count[2], t, &s.x);
        ScaleBone(s);
    }
}

// The base bone at t1 blended with the other bone at t2 by weight x.
void BlendedTransform(const ModelBone& b1, int32_t t1, const ModelBone* b2, int32_t t2, float x) {
    const BoneTracks k1 = ReadTracks(b1.keys);
    const BoneTracks k2 = b2 ? ReadTracks(b2->keys) : BoneTracks{{0, 0, 0}, {}};
    float p[3] = {b1.pivot[0], b1.pivot[1], b1.pivot[2]};
    float v[3];
    if (k1.count[0]) {
        ModelEvalVectorTrack(k1.track[0], k1.count[0], t1, v);
        for (int c = 0; c < 3; ++c)
            p[c] += (1 - x) * v[c];
    }
    if (k2.count[0]) {
        ModelEvalVectorTrack(k2.track[0], k2.count[0], t2, v);
        for (int c = 0; c < 3; ++c)
            p[c] += x * v[c];
    }
    if (k1.count[1] || k2.count[1]) {
        float q1[4], q2[4], q[4];
        memcpy(q1, IDENTITY_QUAT, sizeof(q1));
        memcpy(q2, IDENTITY_QUAT, sizeof(q2));
        if (k1.count[1])
            ModelEvalRotationTrack(k1.track[1], k1.count[1], t1, q1);
        if (k2.count[1])
            ModelEvalRotationTrack(k2.track[1], k2.count[1], t2, q2);
        ModelQuatBlend(q1, q2, x, q);
        GrVec4 rows[3];
        ModelQuatToRows(q, p, rows);
        GrTransformMultiplyRows(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
    } else {
        GrTransformTranslate(GR_TRANSFORM_WORLD, {p[0], p[1], p[2]});
    }
    if (b1.boneFlags & (MODEL_BONE_BILLBOARD | MODEL_BONE_BILLBOARD_VERTICAL))
        MultiplyBillboard(b1.boneFlags);
    if (k1.count[2] || k2.count[2]) {
        Vec3 s1 = IDENTITY_SCALE, s2 = IDENTITY_SCALE;
        if (k1.count[2])
            ModelEvalVectorTrack(k1.track[2], k1.count[2], t1, &s1.x);
        if (k2.count[2])
            ModelEvalVectorTrack(k2.track[2], k2.count[2], t2, &s2.x);
        ScaleBone({x * s2.x + (1 - x) * s1.x, x * s2.y + (1 - x) * s1.y, x * s2.z + (1 - x) * s1.z});
    }
}

uint32_t PartCount(HGrModel model) {
    return model ? IGrModelGet(model)->m_worldToCombined.Count() : 0;
}

void PlaceActionPoints(CModel* m, uint32_t first, uint32_t count) {
    const ModelSkeleton* s = m->m_skel;
    for (uint32_t i = first; i < first + count && i < m->m_actionPointCount; ++i) {
        const ModelFileActionPoint& def = s->actionPoints[i];
        ModelActionPoint& point = m->m_actionPoints[i];
        const Vec3 local = {def.offset[0], def.offset[1], def.offset[2]};
        if (TArray<CModel*>* children = point.children) {
            for (unsigned c = 0; c < children->Count(); ++c) {
                CModel* child = (*children)[c];
                if (child->m_flags & MODEL_INSTANCE_FLAG_LINK_OPTION_8) {
                    Vec3 world = local;
                    Vec3 axes[2] = {{0, 1, 0}, {0, 0, -1}};
                    GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 0, 1, &world);
                    GrTransformApplyToVectors(GR_TRANSFORM_WORLD, 0, 2, axes);
                    child->m_position = world;
                    child->m_forward = axes[0];
                    child->m_up = axes[1];
                    child->m_flags |= MODEL_INSTANCE_FLAG_ORIENTED | MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
                    ImpostorOrient(child->m_impostor, world, axes[0], axes[1]);
                } else if (child->m_grModel) {
                    GrTransformPush(GR_TRANSFORM_WORLD);
                    GrTransformTranslate(GR_TRANSFORM_WORLD, local);
                    GrModelSetTransform(child->m_grModel, 0);
                    GrTransformPop(GR_TRANSFORM_WORLD, 1);
                    child->m_position = local;
                }
            }
        }
        Vec3 world = local;
        GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 0, 1, &world);
        point.position = world;
        point.key = def.key;
        Vec3 direction = {0, 1, 0};
        GrTransformApplyToVectors(GR_TRANSFORM_WORLD, 0, 1, &direction);
        point.direction = direction;
    }
}

void AnimateTextures(CModel* m, float x) {
    const ModelSkeleton* s = m->m_skel;
    for (uint32_t j = 0; j < s->texAnimCount; ++j) {
        const ModelTexAnim& a = s->texAnims[j];
        uint16_t counts[2];
        memcpy(counts, a.keys, sizeof(counts));
        const uint8_t* tTrack = a.keys + sizeof(counts);
        const uint8_t* sTrack = tTrack + 16 * (size_t)counts[0];
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        const bool onClock = (a.flags & MODEL_TEX_ANIM_CLOCK) != 0;
        int32_t time = m->m_seqState.time;
        if (onClock) {
            int32_t last = 0;
            int32_t t;
            if (counts[0])
                memcpy(&last, tTrack + 4 * (size_t)(counts[0] - 1), 4);
            if (counts[1]) {
                memcpy(&t, sTrack + 4 * (size_t)(counts[1] - 1), 4);
                last = t > last ? t : last;
            }
            time = ModelClockInSpan(last);
        }
        Vec3 translation = {a.offset[0], a.offset[1], a.offset[2]};
        float v[3];
        if (x != 0 && !onClock) {
            const int32_t t2 = m->m_prevSeqState.time;
            if (counts[0]) {
                float v2[3];
                ModelEvalVectorTrack(tTrack, counts[0], time, v);
                ModelEvalVectorTrack(tTrack, counts[0], t2, v2);
                translation = {translation.x + x * v2[0] + (1 - x) * v[0], translation.y + x * v2[1] + (1 - x) * v[1],
                               translation.z + x * v2[2] + (1 - x) * v[2]};
            }
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, translation);
            if (counts[1]) {
                float v2[3];
                ModelEvalVectorTrack(sTrack, counts[1], time, v);
                ModelEvalVectorTrack(sTrack, counts[1], t2, v2);
                GrTransformScale(GR_TRANSFORM_TEXTURE,
                                 {x * v2[0] + (1 - x) * v[0], x * v2[1] + (1 - x) * v[1], x * v2[2] + (1 - x) * v[2]});
            }
        } else {
            if (counts[0]) {
                ModelEvalVectorTrack(tTrack, counts[0], time, v);
                translation = {translation.x + v[0], translation.y + v[1], translation.z + v[2]};
            }
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, translation);
            if (counts[1]) {
                ModelEvalVectorTrack(sTrack, counts[1], time, v);
                GrTransformScale(GR_TRANSFORM_TEXTURE, {v[0], v[1], v[2]});
            }
        }
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-0.5f, -0.5f, 0});
        if (a.flags & MODEL_TEX_ANIM_PROJECTED) {
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
            GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
        }
        GrModelSetTextureTransform(m->m_grModel, j);
    }
}

bool MaterialsReady(const CModel* m) {
    return IModelMtlsReady(m);
}

void SetDrawAlpha(CModel* m, uint32_t alpha) {
    if (m->m_drawAlpha == alpha)
        return;
    const uint32_t old = m->m_drawAlpha;
    m->m_drawAlpha = alpha;
    IModelMtlsOnAlpha(m, old, alpha);
    if (m->m_grModel)
        GrModelSetAlpha(m->m_grModel, alpha);
}

void QueueOnly(CModel* m, TArray<HGrModel>* queue, bool children) {
    if (m->m_drawAlpha && m->m_grModel)
        queue->Add(m->m_grModel);
    if (m->m_grEffectModel)
        queue->Add(m->m_grEffectModel);
    if (!children || !(m->m_flags & MODEL_INSTANCE_FLAG_BUILT) || !m->m_linkedCount)
        return;
    for (uint32_t p = 0; p < m->m_actionPointCount; ++p) {
        const ModelActionPoint& point = m->m_actionPoints[p];
        if (!point.shown || !point.children)
            continue;
        for (unsigned c = 0; c < point.children->Count(); ++c)
            QueueOnly((*point.children)[c], queue, true);
    }
}

uint32_t Update(CModel* m, int32_t dt, TArray<HGrModel>* queue, uint32_t animFlags);

// Children of the action points, after the parent's pose; whether any still needs work.
bool UpdateChildren(CModel* m, int32_t dt, TArray<HGrModel>* queue, uint32_t animFlags) {
    uint32_t collected = 0;
    for (uint32_t p = 0; p < m->m_actionPointCount; ++p) {
        ModelActionPoint& point = m->m_actionPoints[p];
        if (!point.children)
            continue;
        for (unsigned c = 0; c < point.children->Count();) {
            CModel* child = (*point.children)[c];
            const uint32_t attach = child->m_skel->classFlags;
            const bool hidden = !point.shown && !(child->m_flags & MODEL_INSTANCE_FLAG_LINK_OPTION_4) &&
                                !(attach & MODEL_ATTACH_SHOWN_ALWAYS);
            if (hidden || (child->m_flags & MODEL_INSTANCE_FLAG_LINK_OPTION_8) || !child->m_grModel) {
                ++c;
                continue;
            }
            const bool hideExtras =
                (animFlags & MODEL_ANIM_HIDE_EXTRAS) && (attach & MODEL_ATTACH_NO_QUEUE_WITH_EXTRAS);
            const uint32_t extra = hideExtras ? (uint32_t)MODEL_ANIM_NO_QUEUE : 0u;
            GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
            GrModelApplyCombinedTransform(child->m_grModel, 0);
            const float one = 1.0f;
            if (memcmp(&child->m_scale, &one, sizeof(one)) != 0)
                GrTransformScaleUniform(GR_TRANSFORM_WORLD, child->m_scale);
            child->m_position = m->m_position;
            // A child that follows only the parent's position, or its placement, is carried
            // there instead of at its point.
            if (attach & MODEL_ATTACH_POSITION_ONLY) {
                GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
                GrTransformTranslate(GR_TRANSFORM_WORLD, m->m_position);
                GrModelSetTransform(child->m_grModel, 0);
            } else if (attach & MODEL_ATTACH_PLACEMENT) {
                GrVec4 rows[3];
                ModelMakeTransform(&m->m_position.x, &m->m_forward.x, &m->m_up.x, 1, &rows[0].x, &rows[1].x,
                                   &rows[2].x);
                GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
                GrTransformMultiplyRows(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
                GrModelSetTransform(child->m_grModel, 0);
            }
            UpdateLod(child, animFlags);
            const unsigned queued = queue ? queue->Count() : 0;
            const uint32_t result = Update(child, dt, queue, animFlags | extra);
            if ((child->m_flags & MODEL_INSTANCE_FLAG_LINK_OPTION_1) && !(result & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY)) {
                ASSERT_MSG(!queue || queued == queue->Count(), "oldQueueCount==grModels->Count()");
                // The unlink takes the child out of this list.
                const unsigned before = point.children->Count();
                IModelUnlink(m, point.key, child);
                if (point.children && point.children->Count() == before)
                    ++c;
                if (!point.children)
                    break;
                continue;
            }
            collected |= result;
            ++c;
        }
    }
    return (collected & MODEL_UPDATE_FLAGS) != 0;
}

uint32_t Update(CModel* m, int32_t dt, TArray<HGrModel>* queue, uint32_t animFlags) {
    if (m->m_flags & MODEL_INSTANCE_FLAG_HAS_SOUNDS)
        UpdateSounds(m);
    const bool built = (m->m_flags & MODEL_INSTANCE_FLAG_BUILT) != 0;
    if (!built || !(m->m_flags & (MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY | MODEL_INSTANCE_FLAG_ANIMATED))) {
        if (queue && m->m_grModel) {
            GrModelSetTransform(m->m_grModel, 0);
            QueueOnly(m, queue, false);
        }
        return m->m_flags;
    }
    if (queue)
        m->m_flags &= ~MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    const float x = AdvanceSequences(m, dt);
    if ((m->m_flags & MODEL_INSTANCE_FLAG_LINK_OPTION_1) && !(m->m_flags & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY)) {
        // A transient model that has finished waits only for its particles.
        if (IModelGetEmitterTimeLeft(m, true) == 0)
            return m->m_flags;
        m->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    }
    if (!queue)
        return m->m_flags;
    if (!(m->m_stateFlags & MODEL_STATE_FLAG_SHOWN)) {
        m->m_flags |= MODEL_INSTANCE_FLAG_NO_FADE_IN;
        if (MaterialsReady(m)) {
            m->m_fadeStart = ModelGetClock();
            m->m_stateFlags |= MODEL_STATE_FLAG_SHOWN;
        } else {
            m->m_stateFlags |= MODEL_STATE_FLAG_FADE_PENDING;
        }
    }
    if (m->m_fadeStart && (m->m_stateFlags & MODEL_STATE_FLAG_FADE_PENDING)) {
        float a = (float)m->m_alpha / 255.0f;
        const int64_t since = ModelGetClock() - m->m_fadeStart;
        if (since < MODEL_FADE_IN_TICKS)
            a *= (float)since / (float)MODEL_FADE_IN_TICKS;
        else
            m->m_stateFlags &= ~MODEL_STATE_FLAG_FADE_PENDING;
        SetDrawAlpha(m, (uint32_t)(a * 255.0f));
    } else if (!m->m_impostor && m->m_drawAlpha != m->m_alpha) {
        SetDrawAlpha(m, m->m_alpha);
    }
    if (!(animFlags & MODEL_ANIM_NO_QUEUE) && (m->m_stateFlags & MODEL_STATE_FLAG_SHOWN)) {
        if (m->m_drawAlpha)
            queue->Add(m->m_grModel);
        if (m->m_grEffectModel)
            queue->Add(m->m_grEffectModel);
    }
    BuildPose(m, x);
    m->m_flags |= MODEL_INSTANCE_FLAG_POSED;
    UpdateColors(m);
    UpdateMaterialConstants(m);
    UpdateVisibility(m);
    if (UpdateClouds(m, dt))
        m->m_flags |= MODEL_INSTANCE_FLAG_PARTICLES_ALIVE;
    else
        m->m_flags &= ~MODEL_INSTANCE_FLAG_PARTICLES_ALIVE;
    UpdateCloth(m, dt, !(animFlags & MODEL_ANIM_NO_LOD));
    UpdateLightning(m, dt);
    UpdateStreaks(m, dt);
    UpdateLights(m, m->m_seqState.time);
    if (m->m_linkedCount && UpdateChildren(m, dt, queue, animFlags))
        m->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    return m->m_flags;
}

}  // namespace

void ModelAnimSetDrawAlpha(CModel* m, uint32_t alpha) {
    SetDrawAlpha(m, alpha);
}

void BuildPose(CModel* m, float x) {
    const ModelSkeleton* s = m->m_skel;
    // A composite's skeleton names its bones' parents instead of pop counts until the combine
    // has reduced it; it has no pose of its own.
    const uint32_t unreduced = MODEL_SKELETON_FLAG_COMPOSITED | MODEL_SKELETON_FLAG_COMBINED;
    if (!m->m_seqState.sequence || !s->bones || (s->m_skeletonFlags & unreduced) == MODEL_SKELETON_FLAG_COMPOSITED)
        return;
    const ModelSkeleton* block1 = IModelSequenceBlock(m, m->m_seqState.sequence);
    const ModelSkeleton* block2 = x != 0 ? IModelSequenceBlock(m, m->m_prevSeqState.sequence) : block1;
    // A sequence whose animation file is missing poses nothing: the slots keep their matrices.
    if (!block1 || !block2)
        return;
    const int32_t t1 = m->m_seqState.time, t2 = m->m_prevSeqState.time;
    const bool effect = (m->m_flags & MODEL_INSTANCE_FLAG_EFFECT_MODEL) && m->m_grEffectModel;
    const ModelSeqOverlay* overlay = m->m_activeSeqs.Ptr();
    const ModelSeqOverlay* overlayEnd = m->m_activeSeqs.Term();
    uint32_t slot = 0, actionPoint = 0, light = 0;
    int depth = 0;
    // A skeleton with more slots than the geometry binds leaves the rest unused.
    const uint32_t parts = PartCount(m->m_grModel);
    const uint32_t effectParts = effect ? PartCount(m->m_grEffectModel) : 0;
    for (uint32_t i = 0; i < s->m_geoAnimCount; ++i) {
        const ModelBone& own = s->bones[i];
        const int pop = (int)(own.boneFlags & MODEL_BONE_POP_MASK);
        GrTransformPopRestore(GR_TRANSFORM_WORLD, pop);
        depth += 1 - pop;
        const ModelBone* b1 = BoneOf(block1, i);
        const ModelBone& base = b1 ? *b1 : own;
        while (overlay != overlayEnd && overlay->bone < i)
            ++overlay;
        if (overlay != overlayEnd && overlay->bone == i) {
            for (; overlay != overlayEnd && overlay->bone == i; ++overlay)
                BlendedTransform(base, t1, BoneOf(IModelSequenceBlock(m, overlay->play.sequence), i),
                                 overlay->play.time, overlay->weight);
        } else if (x != 0) {
            BlendedTransform(base, t1, BoneOf(block2, i), t2, x);
        } else {
            SingleTransform(base, t1);
        }
        if ((own.boneFlags & MODEL_BONE_LIGHT) && light < m->m_lights.Count()) {
            const ModelFileLight& record = m->m_geom->lights[light];
            const Vec3 v = {record.vector[0], record.vector[1], record.vector[2]};
            if (HGrLight handle = m->m_lights[light]) {
                if (record.lightType == 1)
                    GrLightSetDirection(handle, v, 1);
                else
                    GrLightSetPosition(handle, v, 1);
            }
            ++light;
        }
        const uint32_t points = (own.boneFlags & MODEL_BONE_ACTION_POINT_MASK) >> MODEL_BONE_ACTION_POINT_SHIFT;
        if (points) {
            PlaceActionPoints(m, actionPoint, points);
            actionPoint += points;
        }
        GrTransformTranslate(GR_TRANSFORM_WORLD, {-own.pivot[0], -own.pivot[1], -own.pivot[2]});
        if (!(own.boneFlags & MODEL_BONE_SLOTLESS)) {
            if (slot < parts)
                GrModelSetTransform(m->m_grModel, slot);
            if (slot < effectParts)
                GrModelSetTransform(m->m_grEffectModel, slot);
            ++slot;
        }
    }
    // The final pop count of a well-formed file leaves the stack as the pose found it; one that
    // falls short would leave levels behind for every later model.
    if (depth)
        GrTransformPop(GR_TRANSFORM_WORLD, depth);
    AnimateTextures(m, x);
}

void ModelAnimate(HModel handle, float seconds, TArray<HGrModel>* queue, uint32_t animFlags) {
    CModel* m = IModelGet(handle);
    // A step that is not a forward time leaves the animation where it stands.
    int32_t dt = ModelSecondsToTicks(seconds);
    if (dt < 0)
        dt = 0;
    if (m->m_impostor && ImpostorsConfigured()) {
        if (!ModelGetImpostorSuppressCount()) {
            if (ImpostorDecideAndDraw(m, queue, animFlags))
                return;
        } else if (m->m_drawAlpha != m->m_alpha) {
            SetDrawAlpha(m, m->m_alpha);
        }
    }
    UpdateLod(m, animFlags);
    if (!(m->m_flags & MODEL_UPDATE_FLAGS)) {
        // A still model's sounds follow it all the same.
        if (m->m_flags & MODEL_INSTANCE_FLAG_HAS_SOUNDS)
            UpdateSounds(m);
        if (queue)
            QueueOnly(m, queue, true);
        return;
    }
    if (queue && m->m_grModel) {
        IModelLoadWorldTransform(m);
        GrModelSetTransform(m->m_grModel, 0);
        if (m->m_grEffectModel)
            GrModelSetTransform(m->m_grEffectModel, 0);
    }
    Update(m, dt, queue, animFlags);
}
