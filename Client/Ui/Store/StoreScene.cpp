#include "Client/Ui/Store/StoreScene.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreFile.h"
#include "Client/Ui/Store/StoreFrame.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Sound/SndMain.h"

#include <algorithm>
#include <math.h>

namespace {

const uint32_t SCENE_FILES[STORE_SCENES] = {STORE_SCENE_FILE_0, STORE_SCENE_FILE_1, STORE_SCENE_FILE_2,
                                            STORE_SCENE_FILE_3, STORE_SCENE_FILE_4};
constexpr float FIELD_OF_VIEW = 1.3089970f, FAR_PLANE = 1000;
// The first layer drawn after the frame's 3-D render: one of the frame's own group would be
// drawn before it and cleared away with the background.
constexpr uint32_t LAYER_OVERLAY = 4, LAYER_BIT_OVERLAY = 1u << LAYER_OVERLAY;

struct StateScene {
    uint32_t scene;
    Vec3 colour;
};
const StateScene STATE_SCENES[STORE_STATES] = {
    {0, {4, 16, 97}},  {4, {95, 66, 22}}, {0, {42, 41, 71}}, {0, {4, 16, 97}},   {0, {0, 51, 153}}, {0, {37, 75, 43}},
    {0, {0, 51, 153}}, {2, {60, 25, 39}}, {0, {77, 37, 26}}, {1, {95, 66, 22}}, {4, {37, 75, 43}},
};

// Rows with a scene of their own; 0xff: none.
struct RowScene {
    uint32_t first, last;
    StoreSceneChoice choice;
};
const RowScene ROW_SCENES[] = {
    {0, 6, {0, {4, 16, 97}, 0xa916deda}},      {27, 27, {0, {4, 16, 97}, 0xa916deda}},
    {31, 36, {0, {4, 16, 97}, 0xa916deda}},    {43, 48, {0, {4, 16, 97}, 0xa916deda}},
    {7, 13, {1, {95, 66, 22}, 0x41bdbc26}},    {28, 28, {1, {95, 66, 22}, 0x41bdbc26}},
    {14, 15, {3, {113, 63, 106}, 0x6838b489}}, {29, 29, {3, {113, 63, 106}, 0x6838b489}},
    {16, 17, {2, {60, 25, 39}, STORE_MUSIC_DEFAULT}},
};

uint32_t ToByte(float value) {
    return (uint32_t)std::clamp((int)value, 0, 255);
}

}  // namespace

StoreSceneChoice StoreSceneChoose(uint32_t state, uint32_t detailRow) {
    const StateScene& own = STATE_SCENES[state < STORE_STATES ? state : STORE_STATE_GET_CATALOG];
    StoreSceneChoice choice = {own.scene, own.colour, 0};
    if (state == STORE_STATE_DISPLAY)
        return choice;
    for (const RowScene& row : ROW_SCENES)
        if (detailRow >= row.first && detailRow <= row.last)
            return row.choice;
    return choice;
}

float StoreSceneOverlayCut(uint32_t state) {
    if (state == STORE_STATE_STORE_CAMPAIGN || state == STORE_STATE_STORE_UPGRADE)
        return STORE_SCENE_CUT_CATEGORY;
    if (state < STORE_STATE_PROMO)
        return 0;
    return -1;
}

void StoreSceneCreate(StoreScene* scene) {
    for (unsigned i = 0; i < STORE_SCENES; ++i) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, SCENE_FILES[i]);
        scene->models[i] = ModelCreate(path, {0, 0, 0}, STORE_SCENE_MODEL_FLAGS, nullptr);
    }
}

void StoreSceneRelease(StoreScene* scene) {
    for (HandleRec*& model : scene->models) {
        HandleCloseOptional(model);
        model = nullptr;
    }
}

void StoreSceneUpdate(StoreScene* scene, uint32_t state, uint32_t detailRow) {
    StoreSceneChoice choice = StoreSceneChoose(state, detailRow);
    if (choice.music)
        SndSetMusicMode(STORE_MUSIC_MODE, (int32_t)choice.music);
    scene->colour.target[0] = choice.colour.x;
    scene->colour.target[1] = choice.colour.y;
    scene->colour.target[2] = choice.colour.z;
    for (unsigned i = 0; i < STORE_SCENES; ++i)
        scene->alpha[i].target = i == choice.scene ? 1.0f : 0.0f;
}

void StoreSceneAdvance(StoreScene* scene, float dt) {
    MathSmoothDamp3(&scene->colour, dt);
    for (MathSmooth1& alpha : scene->alpha)
        MathSmoothDamp1(&alpha, dt);
}

uint32_t StoreSceneClearColor(const StoreScene& scene) {
    return 0xff000000u | ToByte(scene.colour.current[0]) << 16 | ToByte(scene.colour.current[1]) << 8 |
           ToByte(scene.colour.current[2]);
}

uint32_t StoreSceneDrawAlpha(const StoreScene& scene, unsigned index) {
    if (index >= STORE_SCENES)
        return 0;
    return ToByte(scene.alpha[index].current * STORE_SCENE_ALPHA_SCALE * 255);
}

void StoreSceneRender(StoreScene* scene, uint32_t frameId, float seconds) {
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    FrameSetProjection(frameId, FIELD_OF_VIEW, FAR_PLANE, 0);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {-60, 0, 0}, {0, 0, 0}, {0, 0, -1});
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrDeviceClear(nullptr, GR_CLEAR_COLOR_AND_DEPTH, StoreSceneClearColor(*scene));
    // Every scene is animated and drawn, a hidden one at alpha 0, so none jumps when shown.
    static TArray<HGrModel> s_models;
    for (unsigned i = 0; i < STORE_SCENES; ++i) {
        if (!scene->models[i])
            continue;
        uint32_t alpha = StoreSceneDrawAlpha(*scene, i);
        // The instance's alpha too, so it draws its see-through materials: the graphics
        // models' alpha alone leaves an opaque material opaque, and a hidden scene would
        // cover the one shown.
        ModelSetAlpha(scene->models[i], alpha);
        s_models.Clear();
        ModelAnimate(scene->models[i], seconds, &s_models, 0);
        if (!s_models.Count())
            continue;
        for (unsigned m = 0; m < s_models.Count(); ++m)
            GrModelSetAlpha(s_models[m], alpha);
        GrModelSetFrustums(s_models.Count(), s_models.Ptr());
        GrDeviceRenderModels(nullptr, s_models.Count(), s_models.Ptr(), 0);
    }
    s_models.Clear();
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void StoreSceneBuildOverlay(uint32_t frameId, uint32_t state, const void* buildContentMsg) {
    const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)buildContentMsg;
    float cut = StoreSceneOverlayCut(state);
    if (!(msg.layers & LAYER_BIT_OVERLAY) || cut < 0)
        return;
    // Stretched over the frame with the cut band left open at the top (y grows upwards).
    float rect[4] = {0, 0, msg.width, std::max(0.0f, msg.height - cut)};
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, STORE_ART_OVERLAY);
    FrameSetContentArt(frameId, rect, path, {256, 256}, {0, 0}, {256, 256}, GR_TEXOP_BLEND, 0, LAYER_OVERLAY, nullptr);
}

void StoreScenePrefetch(uint32_t state) {
    static uint32_t s_logged = UINT32_MAX;
    if (state != s_logged) {
        LogWriteW(LOG_TYPE_PERF, u"CStore::OnFramePrepare currentState = %s", StoreStateName(state));
        s_logged = state;
    }
    if (state == STORE_STATE_STORE_CAMPAIGN || state == STORE_STATE_STORE_UPGRADE) {
        if (state - STORE_STATE_STORE_START < ConstStoreGetCategoryCount())
            StoreFilePrefetch(*ConstStoreGetCategory(state - STORE_STATE_STORE_START));
    } else if (state == STORE_STATE_DISPLAY) {
        for (unsigned category = 0; category < 2 && category < ConstStoreGetCategoryCount(); ++category)
            StoreFilePrefetch(*ConstStoreGetCategory(category));
    }
}
