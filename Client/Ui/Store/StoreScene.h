#pragma once
// The store's backdrop: one of five animated scene models on a coloured background, chosen
// by the state and by the row whose details were opened last, with the music variant some
// rows bring. Colour and each scene's opacity move to their targets on critically damped
// springs, so nothing changes abruptly. Also the textured overlay in front and the
// prefetch of the pictures of the categories in view.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr unsigned STORE_SCENES = 5;
enum : uint32_t {
    STORE_SCENE_FILE_0 = 193159,
    STORE_SCENE_FILE_1 = 193156,
    STORE_SCENE_FILE_2 = 296983,
    STORE_SCENE_FILE_3 = 272066,
    STORE_SCENE_FILE_4 = 200569,
    STORE_ART_OVERLAY = 200556,
};
constexpr uint32_t STORE_SCENE_MODEL_FLAGS = 0x82;
constexpr int32_t STORE_MUSIC_MODE = 4;
constexpr uint32_t STORE_MUSIC_DEFAULT = 0xf1145736;
// A fully shown scene is drawn at this share of full opacity.
constexpr float STORE_SCENE_ALPHA_SCALE = 0.4f;
constexpr float STORE_SCENE_CUT_CATEGORY = 105;

struct StoreSceneChoice {
    uint32_t scene;
    Vec3 colour;     // 0-255 each
    uint32_t music;  // 0: unchanged
};

// What the state shows, or the detail row when the state is not the start page and the row
// has an entry of its own.
StoreSceneChoice StoreSceneChoose(uint32_t state, uint32_t detailRow);
// The overlay's band left open at the top (pixels), or a negative value for no overlay.
float StoreSceneOverlayCut(uint32_t state);

struct StoreScene {
    HandleRec* models[STORE_SCENES] = {};
    MathSmooth3 colour = {1.0f, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    MathSmooth1 alpha[STORE_SCENES] = {{0.25f, 0, 0, 0}, {0.25f, 0, 0, 0}, {0.25f, 0, 0, 0}, {0.25f, 0, 0, 0},
                                       {0.25f, 0, 0, 0}};
};

void StoreSceneCreate(StoreScene* scene);
void StoreSceneRelease(StoreScene* scene);
// New targets (and the row's music variant, set again on every call).
void StoreSceneUpdate(StoreScene* scene, uint32_t state, uint32_t detailRow);
void StoreSceneAdvance(StoreScene* scene, float dt);
// The background colour as the clear colour, alpha 255.
uint32_t StoreSceneClearColor(const StoreScene& scene);
// A scene's drawn alpha, 0-255.
uint32_t StoreSceneDrawAlpha(const StoreScene& scene, unsigned index);
// FRAME_MSG_RENDER_3D of the store frame.
void StoreSceneRender(StoreScene* scene, uint32_t frameId, float seconds);
// The overlay in the store frame's content, over the 3-D render, when the state has one.
void StoreSceneBuildOverlay(uint32_t frameId, uint32_t state, const void* buildContentMsg);
// The pictures of the categories the state shows.
void StoreScenePrefetch(uint32_t state);
