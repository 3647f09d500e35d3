#pragma once
// The model instance behind an HModel: what the model runtime's modules share of it. Its
// file records are shared with every instance of the same file; everything else is its own.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrLightning.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStreak.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Sound/SndMain.h"

#include <stdint.h>

class CModel;
class CModelMtls;
struct ModelSequence;

// The play state of a sequence.
struct ModelSeqPlay {
    uint32_t flags = 0;
    int32_t time = 0;
    const ModelSequence* sequence = nullptr;
};
// An overlay sequence playing over the primary.
struct ModelSeqOverlay {
    ModelSeqPlay play;
    uint32_t bone = 0;  // from 0
    float weight = 0;
};

// The runtime state of one attachment point of the skeleton.
struct ModelActionPoint {
    Vec3 position;
    Vec3 direction = {0, 0, 0};
    uint32_t shown = 1;
    uint32_t key = 0;
    TArray<CModel*>* children = nullptr;
};

struct ModelCloudEntry {
    uint32_t enabled;
    HGrCloud cloud;
};

struct ModelSoundEntry {
    HSound sound;
    Vec3 position;
};

struct ModelSoundVar {
    uint32_t key, value;
};

constexpr uint32_t MODEL_STREAK_EMITTER_WORDS = 7;

class CModel : public CRefObject {
public:
    CModel(ModelSkeleton* skeleton, ModelGeometry* geometry, uint32_t flags, const Vec3& position);
    ~CModel() override;

    ModelGeometry* m_geom = nullptr;
    ModelSkeleton* m_skel = nullptr;
    Vec3 m_position;
    Vec3 m_forward = {0, 1, 0};
    Vec3 m_up = {0, 0, -1};
    float m_scale = 1;
    HGrModel m_grModel = nullptr;
    HGrModel m_grEffectModel = nullptr;
    uint32_t m_impostor = 0;
    float m_impostorDistSq = 0;
    uint32_t m_linkedCount = 0;
    ModelSeqPlay m_seqState;
    ModelSeqPlay m_prevSeqState;
    // One per cloud system, cloth, light, lightning system and streak system of the geometry.
    TArray<ModelCloudEntry> m_clouds;
    TArray<HGrCloth> m_iCloths;
    TArray<HGrLight> m_lights;
    TArray<HGrLightning> m_iLightnings;
    TArray<HGrStreak> m_streaks;
    TArray<uint32_t> m_streakEmitters;  // MODEL_STREAK_EMITTER_WORDS per streak emitter
    CModelMtls* m_iOpaqueMtls = nullptr;
    CModelMtls* m_iTranslucentMtls = nullptr;
    // The material index of each submodel of m_grModel, in its order.
    TArray<uint32_t> m_submodelMtls;
    uint8_t m_effectIds[4] = {};  // descending, 0 = empty
    uint32_t m_materialDebugMode = 0;
    uint32_t m_materialParams[3][4] = {};  // parameters 0 to 2; 3 is the colour and its scale
    uint32_t m_actionPointCount = 0;
    ModelActionPoint* m_actionPoints = nullptr;
    TArray<ModelSeqOverlay> m_activeSeqs{12};
    HGrTexture m_blitTexs[MODEL_NUM_TEX_BLITIDS] = {};
    uint32_t m_debugViewType = 0;
    uint32_t m_visTrackMask = ~0u;
    uint32_t m_alpha = 255;
    uint32_t m_drawAlpha = 255;
    uint32_t m_flags = 0;
    uint32_t m_stateFlags = 0;
    TArray<ModelSoundEntry> m_eventSounds{16};
    TArray<ModelSoundVar> m_soundVars{32};
    TArray<ModelSoundEntry> m_sounds{16};
    float m_colour[3] = {0.4f, 0.4f, 0.5f};
    float m_colourScale = 1;
    // The cross-fade or scripted blend from the secondary play state, in ticks.
    int32_t m_blendElapsed = 0;
    int32_t m_blendDuration = 0;
    int32_t m_blendRampIn = 0;
    int32_t m_blendRampOut = 0;
    float m_blendWeight = 0;
    // The model clock when the model began to fade in (0: none).
    int64_t m_fadeStart = 0;
    // Model time gathered for the particle clouds' next step, in ticks.
    int32_t m_cloudAccumulator = 0;
};

// The instance of a handle; a null or foreign handle stops ("iModel").
CModel* IModelGet(HModel model);

// Action points of the skeleton's attachment points, each unplaced and shown, or null when
// it has none; freed with IModelDestroyActionPoints, whose children are unlinked and released.
ModelActionPoint* IModelMakeActionPoints(const ModelSkeleton* skeleton, uint32_t* count);
void IModelDestroyActionPoints(ModelActionPoint* points, uint32_t count);
