#include "Engine/Map/MapApi.h"

#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Engine/Services/Rect.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/Environment/EnvFireworks.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapWater.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Shore/Shore.h"
#include "Engine/Map/Zones/ZnApi.h"
#include "Engine/Map/Sound/MapSound.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelTex.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndMain.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"

#include <algorithm>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// The terrain's models as the main pass collects them: its built chunks in view.
unsigned TerrainModels(MapObject* map) {
    TArray<HGrModel> models;
    TerrainRender(map->terrain, 0, &models);
    return models.Count();
}

class MapApi : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        map = MapGetCurrent();
        ASSERT_TRUE(map);
    }
    void TearDown() override {
        MapDestroy();
        IMapSetDestroyTrace(nullptr);
        TestGrDeviceFixture::TearDown();
    }
    unsigned Resets() const {
        unsigned n = 0;
        for (const GrDdiRecord& r : m_driver->Records())
            n += r.type == DDI_CMD_RESET;
        return n;
    }

    MapObject* map = nullptr;
};

MapObject* s_slotAtDestroy;
unsigned s_destroyTraces;
void RecordSlot(unsigned) {
    s_slotAtDestroy = MapGetCurrent();
    ++s_destroyTraces;
}

TEST_F(MapApi, AMissingFileGivesTheDefaultMapAndTheOldMapGoesOnlyAfterTheNewOne) {
    EXPECT_TRUE(MapIsCreated());
    EXPECT_EQ(map->params.left, -3072.f);
    EXPECT_EQ(map->params.top, -3072.f);
    EXPECT_EQ(map->params.right, 3072.f);
    EXPECT_EQ(map->params.bottom, 3072.f);
    EXPECT_TRUE(map->environment && map->water && map->occluders && map->cubeMap && map->sound);
    EXPECT_EQ(map->renderFlags, ~0u);
    EXPECT_EQ(map->renderModels.GrowthStep(), 64u);

    TestLogLines log;
    MapObject* old = map;
    s_slotAtDestroy = nullptr;
    s_destroyTraces = 0;
    IMapSetDestroyTrace(RecordSlot);
    ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
    IMapSetDestroyTrace(nullptr);
    std::vector<std::string> errors = log.ReadErrors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Creating default map"), errors.end());
    // Destroyed while still current, after the new map was built.
    EXPECT_GT(s_destroyTraces, 0u);
    EXPECT_EQ(s_slotAtDestroy, old);
    map = MapGetCurrent();
    EXPECT_TRUE(map);

    MapDestroy();
    EXPECT_FALSE(MapIsCreated());
    EXPECT_EQ(MapGetCubeMap(1), nullptr);  // null without a map
    ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
}

TEST_F(MapApi, HighQualityAppliesOnceAndUndoes) {
    int detail = ModelGetFullDetailCount(), impostors = ModelGetImpostorSuppressCount();
    MapSetPref(MAP_PREF_HIGH_QUALITY, 5);
    MapSetPref(MAP_PREF_HIGH_QUALITY, 5);
    EXPECT_EQ(ModelGetFullDetailCount(), detail + 1);
    EXPECT_EQ(ModelGetImpostorSuppressCount(), impostors + 1);
    EXPECT_FLOAT_EQ(EnvGetHazeScale(), 1.55f);
    EXPECT_EQ(PropsGetDetailLevel(), 2u);
    EXPECT_EQ(ZonesGetDetailLevel(), 2u);
    MapSetPref(MAP_PREF_HIGH_QUALITY, 0);
    EXPECT_EQ(PropsGetDetailLevel(), 1u);
    EXPECT_EQ(ZonesGetDetailLevel(), 1u);
    EXPECT_EQ(ModelGetFullDetailCount(), detail);
    EXPECT_EQ(ModelGetImpostorSuppressCount(), impostors);
    EXPECT_FLOAT_EQ(EnvGetHazeScale(), 1.0f);
}

TEST_F(MapApi, PreferencesReadBackAndUnknownOnesStop) {
    EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), 2);
    EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), 0);  // the terrain's, from 0
    MapSetPref(MAP_PREF_REFLECTIONS, 3);
    MapSetPref(MAP_PREF_TEX_QUALITY, 4);
    MapSetPref(MAP_PREF_VIS_DEBUG, 0);
    MapSetPref(9, 1);  // unknown: nothing
    EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), 3);
    EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), 4);
    EXPECT_EQ(MapGetPref(MAP_PREF_VIS_DEBUG), 0);
    // Back as they started: the terrain keeps its values for the process.
    MapSetPref(MAP_PREF_REFLECTIONS, 2);
    TerrainSetPref(MAP_PREF_REFLECTIONS, 0);
    MapSetPref(MAP_PREF_TEX_QUALITY, 0);
    EXPECT_DEATH(MapGetPref(MAP_PREF_HIGH_QUALITY), "No valid case for switch variable 'pref'");
    EXPECT_DEATH(MapSetPref(MAP_PREF_REFLECTIONS, 4), "s_prefs.reflections < MAP_PREF_REFLECTIONS_TERM");
    EXPECT_DEATH(MapSetPref(MAP_PREF_TEX_QUALITY, 5), "s_prefs.texQuality < MAP_PREF_TEX_QUALITY_TERM");
    EXPECT_DEATH(MapCreate(nullptr, 0, nullptr, nullptr), "filename");
}

float Dist(const SndVector* a, const Vec3& b) {
    return sqrtf((a->x - b.x) * (a->x - b.x) + (a->y - b.y) * (a->y - b.y) + (a->z - b.z) * (a->z - b.z));
}

TEST_F(MapApi, TheListenerStands360ShortOfTheTargetOrAtTheEyeWhileSuspended) {
    const Vec3 eye = {0, 0, 1000}, target = {0, 0, 0}, up = {0, 1, 0};
    Vec3 direction;
    MapUpdate(0.1f, eye, target, up, &direction);
    EXPECT_NEAR(direction.z, -1, 5e-3);  // a fast square root
    EXPECT_NEAR(Dist(SndGetListenerPosition(), Vec3{0, 0, 360}), 0, 1);
    EXPECT_EQ(map->sound->listener.z, 0.f);  // the map's sounds hear at the target

    MapSuspendUpdates();
    EXPECT_FALSE(map->sound->groups[MAP_SOUND_GROUP_NEAREST].enabled);
    EXPECT_TRUE(map->sound->groups[MAP_SOUND_GROUP_BLEND].enabled);
    EXPECT_TRUE(map->props->updatesSuspended);
    EXPECT_TRUE(map->zones->zoneMap.occlusionFadeOff);
    MapUpdate(0.1f, eye, target, up, &direction);
    EXPECT_NEAR(Dist(SndGetListenerPosition(), eye), 0, 1);
    MapResumeUpdates();
    EXPECT_TRUE(map->sound->groups[MAP_SOUND_GROUP_NEAREST].enabled);
    EXPECT_TRUE(!map->props->updatesSuspended && !map->zones->zoneMap.occlusionFadeOff);
    EXPECT_EQ(map->suspended, 0);
    EXPECT_EQ(map->shore->map.eye.z, eye.z);  // the shores follow the eye

    // Near the target the listener is at the eye.
    const Vec3 near = {0, 0, 200};
    MapUpdate(0.1f, near, target, up, &direction);
    EXPECT_NEAR(Dist(SndGetListenerPosition(), near), 0, 1);
}

TEST_F(MapApi, AnEyeOnTheTargetKeepsTheLastDirection) {
    const Vec3 up = {0, 0, 1}, p = {10, 20, 30};
    Vec3 direction;
    MapUpdate(0, p, p, up, &direction);
    EXPECT_EQ(direction.x, 0.f);
    EXPECT_EQ(direction.y, 1.f);
    EXPECT_EQ(direction.z, 0.f);
    MapUpdate(0, Vec3{0, 0, 0}, Vec3{-5, 0, 0}, up, &direction);
    MapUpdate(0, p, p, up, &direction);
    EXPECT_NEAR(direction.x, -1, 5e-3);
    EXPECT_FALSE(std::isnan(SndGetListenerForward()->x));
}

TEST_F(MapApi, TheSameCameraMarksTheOverlaysOnceAndTheDeviceIsResetOncePerMap) {
    const Vec3 eye = {0, -500, 500}, target = {0, 0, 0}, up = {0, 0, 1};
    Vec3 direction;
    // The mark is the overlays' lay-out-all flag, which their render clears.
    unsigned marks = 0;
    auto update = [&](const Vec3& u) {
        map->overlays.layOutAll = false;
        MapUpdate(0, eye, target, u, &direction);
        marks += map->overlays.layOutAll;
    };
    update(up);
    update(up);
    EXPECT_EQ(marks, 1u);
    update(Vec3{0, 0, NAN});
    update(Vec3{0, 0, NAN});  // a NaN never equals
    EXPECT_EQ(marks, 3u);
    EXPECT_EQ(map->frameCount, 4u);
    EXPECT_EQ(Resets(), 1u);

    ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
    map = MapGetCurrent();
    MapUpdate(0, eye, target, up, &direction);
    MapUpdate(0, eye, target, up, &direction);
    EXPECT_EQ(Resets(), 2u);
}

TEST_F(MapApi, TheMainPassCapturesAndClearsOnlyWithWaterInView) {
    const Vec3 eye = {0, -500, 500}, target = {0, 0, 0}, up = {0, 0, 1};
    Vec3 direction;
    MapUpdate(0, eye, target, up, &direction);
    EXPECT_FALSE(map->renderFlags & MAP_RENDER_WATER_IN_VIEW);
    TArray<HGrModel> models;
    int clear = 7;
    uint32_t color = 0;
    MapRender(0, &models, nullptr, &clear, &color);
    EXPECT_EQ(clear, 0);
    // The default map's terrain, then the default environment's sky.
    const unsigned terrain = TerrainModels(map);
    EXPECT_GT(terrain, 0u);
    ASSERT_EQ(models.Count(), terrain + 1);
    // Lit by the environment's second sun, and the device's default zone back in place.
    EXPECT_EQ(IGrModelGet(models[terrain])->m_lightZone, IGrLightZoneGet(map->environment->lights.zoneB));
    EXPECT_NE(IGrLightGetDefaultZone(), IGrLightZoneGet(map->environment->lights.zoneB));

    // Water in view (as the grid reports it): the environment's clear colour, opaque.
    map->renderFlags |= MAP_RENDER_WATER_IN_VIEW;
    MapRender(0, &models, nullptr, &clear, &color);
    EXPECT_EQ(clear, 1);
    EXPECT_EQ(color >> 24, 255u);
    EXPECT_EQ(color & 0xFFFFFF, EnvGetClearColor(map->environment) & 0xFFFFFF);
    EXPECT_DEATH(MapRender(0, nullptr, nullptr, nullptr, nullptr), "models");
    EXPECT_DEATH(MapRender(0, &models, nullptr, &clear, nullptr), "!clear \\|\\| clearColor");
}

// The facade starts the show once and the map's main pass draws it after the sky until the
// stop. (The show's update is the environment's, tested with it: this fixture's default
// context has no random generator.)
TEST_F(MapApi, FireworksStartOnceAndDrawUntilTheStop) {
    const Vec3 eye = {0, -500, 500}, target = {0, 0, 0}, up = {0, 0, 1};
    Vec3 direction;
    MapUpdate(0.1f, eye, target, up, &direction);
    EXPECT_EQ(MapStartFireworks(u"a.dds", u"b.dds", u"c.dds", u"d.dds", u"night.dds", nullptr, 1), 1u);
    EXPECT_EQ(MapStartFireworks(u"a.dds", u"b.dds", u"c.dds", u"d.dds", u"night.dds", nullptr, 0), 0u);
    ASSERT_TRUE(map->environment->fireworks);
    EXPECT_EQ(map->environment->fireworks->palette, 1u);
    EXPECT_FLOAT_EQ(map->environment->envGlobal.post.level, 0.6f);
    TArray<HGrModel> models;
    int clear = 0;
    uint32_t color = 0;
    MapRender(0, &models, nullptr, &clear, &color);
    const unsigned terrain = TerrainModels(map);
    ASSERT_EQ(models.Count(), terrain + 2);
    EXPECT_EQ(models[terrain + 1], map->environment->fireworks->model);
    MapStopFireworks();
    EXPECT_FALSE(map->environment->fireworks);
    models.Trim(0);
    MapRender(0, &models, nullptr, &clear, &color);
    EXPECT_EQ(models.Count(), terrain + 1);
}

TEST_F(MapApi, WaterInViewFromTheGridClearsOpaqueAndEveryModelGetsTheFrustum) {
    // Looking down on the whole default map and the ground off it, where descending rays end
    // as on water.
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, RectF{-20000, -20000, 20000, 20000}, 50000);
    const Vec3 eye = {0, 0, -5000}, target = {0, 0, 0}, up = {0, 1, 0};
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
    Vec3 direction;
    MapUpdate(0, eye, target, up, &direction);
    EXPECT_TRUE(map->renderFlags & MAP_RENDER_WATER_IN_VIEW);
    const uint32_t* end;
    const uint32_t* seen = MapVisGetLevel(0, 0, &end);
    unsigned seenWords = 0;
    for (const uint32_t* w = seen; w < end; ++w)
        seenWords += *w != 0;
    EXPECT_GT(seenWords, 0u);

    HGrMaterial material = GrBuildColorMaterial(0xFFFFFFFF);
    HGrModel a = GrBuildQuad(RectF{0, 0, 1, 1}, 0, 1, material), b = GrBuildQuad(RectF{0, 0, 1, 1}, 0, 1, material);
    TArray<HGrModel> models, extra;
    models.Add(a);
    extra.Add(b);
    int clear = 0;
    uint32_t color = 0;
    MapRender(0, &models, &extra, &clear, &color);
    // The default map adds its terrain, its sky and its water.
    EXPECT_EQ(models.Count(), 3u + TerrainModels(map));
    EXPECT_EQ(clear, 1);
    EXPECT_EQ(color >> 24, 255u);
    ASSERT_TRUE(IGrModelGet(a)->m_frustum && IGrModelGet(b)->m_frustum);
    EXPECT_EQ(IGrModelGet(a)->m_frustum, IGrModelGet(b)->m_frustum);
    HandleClose(a);
    HandleClose(b);
    HandleClose(material);
}

TEST_F(MapApi, AFrameIntoATextureReturnsTheMapToItsCamera) {
    const Vec3 eye = {0, -500, 500}, target = {0, 0, 0}, up = {0, 0, 1};
    Vec3 direction;
    MapUpdate(0, eye, target, up, &direction);
    HGrTexture texture = GrTextureCreateRenderTarget(Coord2u{64, 64}, false);
    ASSERT_TRUE(texture);
    int impostors = ModelGetImpostorSuppressCount(), textures = ModelGetFullTexturesCount();
    m_driver->Clear();
    MapDrawFrame(Vec3{100, 100, 100}, Vec3{0, 0, 0}, up, texture);
    EXPECT_EQ(map->eye.x, eye.x);
    EXPECT_EQ(map->eye.y, eye.y);
    EXPECT_EQ(map->target.z, target.z);
    EXPECT_EQ(map->renderModels.Count(), 0u);
    EXPECT_TRUE(map->updateState & MAP_UPDATE_CAMERA_CURRENT);
    EXPECT_TRUE(map->renderFlags & MAP_RENDER_OVERLAYS);
    EXPECT_EQ(ModelGetImpostorSuppressCount(), impostors);
    EXPECT_EQ(ModelGetFullTexturesCount(), textures);
    EXPECT_NEAR(SndGetListenerForward()->y, direction.y, 1e-3);
    // Into the target and back to the window, with a scene begun (the clear) between.
    std::vector<uint32_t> types = m_driver->Types();
    auto first = std::find(types.begin(), types.end(), (uint32_t)DDI_CMD_SET_RENDER_TARGET);
    ASSERT_NE(first, types.end());
    auto scene = std::find(first, types.end(), (uint32_t)DDI_CMD_BEGIN_SCENE);
    EXPECT_NE(scene, types.end());
    EXPECT_NE(std::find(scene, types.end(), (uint32_t)DDI_CMD_SET_RENDER_TARGET), types.end());
    HandleClose(texture);
}

TEST(MapResampleTileMap, ThreeByFiveIntoEightByEightStaysInRange) {
    const uint8_t src[15] = {1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1};
    std::vector<uint16_t> dst(64, 0xFFFF);
    MapResampleTileMap(Coord2u{3, 5}, src, Coord2u{8, 8}, dst.data());
    bool someFull = false, someEmpty = false;
    for (uint16_t t : dst) {
        EXPECT_LE(t, 0x7800);
        EXPECT_EQ(t & 0x87FF, 0);  // a 4-bit level in bits 11 to 14
        someFull |= t == 0x7800;
        someEmpty |= t == 0;
    }
    EXPECT_TRUE(someFull && someEmpty);

    const uint8_t ones[15] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    MapResampleTileMap(Coord2u{3, 5}, ones, Coord2u{8, 8}, dst.data());
    for (uint16_t t : dst)
        EXPECT_EQ(t, 0x7800);

    const uint8_t same[4] = {0, 3, 1, 0};
    uint16_t out[4];
    MapResampleTileMap(Coord2u{2, 2}, same, Coord2u{2, 2}, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0x7800);
    EXPECT_EQ(out[2], 0x7800);
    EXPECT_EQ(out[3], 0);
    EXPECT_DEATH(MapResampleTileMap(Coord2u{3, 5}, src, Coord2u{6, 8}, dst.data()), "MathIsPow2");
    EXPECT_DEATH(MapResampleTileMap(Coord2u{3, 5}, src, Coord2u{2, 8}, dst.data()), "dstDims.x >= srcDims.x");
}

}  // namespace

namespace {

// Water in view on a windowed device that draws the perturbed reflection.
class MapReflection : public MapApi {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MapApi::SetUp());
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        const uint32_t metrics[][2] = {{GR_METRIC_WIDTH, 640}, {GR_METRIC_HEIGHT, 480}, {25, 0x10000000},
                                       {19, 0x07B3C1F1}};
        for (const auto& m : metrics)
            GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, m[0], m[1]);
        ASSERT_TRUE(GrDeviceValidate(m_device));
    }
    void TearDown() override {
        // The map's preference passes on to the terrain's, which starts at 0.
        MapSetPref(MAP_PREF_REFLECTIONS, 2);
        TerrainSetPref(MAP_PREF_REFLECTIONS, 0);
        MapApi::TearDown();
        // The water's and the sky's constant names stay registered for the process otherwise.
        IGrMaterialConstantShutdown();
    }
    // A frame's update with the water in view, then the reflection pass with one extra model.
    void Reflect(HGrModel extra) {
        Vec3 direction;
        MapUpdate(0.1f, eye, target, up, &direction);
        map->renderFlags |= MAP_RENDER_WATER_IN_VIEW;
        ASSERT_TRUE(EnvGetReflectionWanted(map->environment));
        m_driver->Clear();
        MapRenderReflection(0.1f, 1, &extra);
        GrDeviceFlush(m_device);
    }
    const Vec3 eye = {100, -500, -400}, target = {100, 0, 0}, up = {0, 0, -1};
};

} // namespace

// At the highest preference the terrain's chunks in the reflection's view are mirrored too.
TEST_F(MapReflection, TheHighestPreferenceMirrorsTheTerrain) {
    MapSetPref(MAP_PREF_REFLECTIONS, 3);
    HGrMaterial material = GrBuildColorMaterial(0xFFFFFFFF);
    HGrModel extra = GrBuildQuad(RectF{0, 0, 1, 1}, 0, 1, material);
    ASSERT_NO_FATAL_FAILURE(Reflect(extra));
    TArray<HGrModel> terrain;
    TerrainRender(map->terrain, 1, &terrain);
    ASSERT_GT(terrain.Count(), 0u);
    for (unsigned i = 0; i < terrain.Count(); ++i)
        EXPECT_TRUE(IGrModelGet(terrain[i])->m_frustum) << i;
    HandleClose(extra);
    HandleClose(material);
}

TEST_F(MapReflection, ThePreferenceAndTheWaterFlagsChooseWhatIsMirrored) {
    HGrMaterial material = GrBuildColorMaterial(0xFFFFFFFF);
    struct Case {
        int pref;
        bool extraDrawn;
    } cases[] = {{1, false}, {3, true}};
    for (const Case& c : cases) {
        MapSetPref(MAP_PREF_REFLECTIONS, c.pref);
        HGrModel extra = GrBuildQuad(RectF{0, 0, 1, 1}, 0, 1, material);
        ASSERT_NO_FATAL_FAILURE(Reflect(extra));
        // The extra model (an agent) is mirrored only where the preference or the flags allow.
        EXPECT_EQ(IGrModelGet(extra)->m_frustum != nullptr, c.extraDrawn) << c.pref;
        HandleClose(extra);

        // Into the water's target and back, one plane keeping what lies above 1 below the
        // surface, then none.
        std::vector<GrDdiRecord> targets = m_driver->OfType(DDI_CMD_SET_RENDER_TARGET);
        ASSERT_EQ(targets.size(), 2u) << c.pref;
        EXPECT_NE(targets[0].As<DdiCmdSetRenderTarget>().colorId, targets[1].As<DdiCmdSetRenderTarget>().colorId);
        std::vector<GrDdiRecord> planes = m_driver->OfType(DDI_CMD_SET_CLIP_PLANES);
        ASSERT_EQ(planes.size(), 2u);
        ASSERT_EQ(planes[0].As<DdiCmdSetClipPlanes>().planeCount, 1u);
        Plane plane;
        memcpy(&plane, planes[0].bytes.data() + sizeof(DdiCmdSetClipPlanes), sizeof plane);
        EXPECT_EQ(plane.c, -1);
        EXPECT_FLOAT_EQ(plane.d, MapWaterGetHeight(map->water) + 1);
        EXPECT_EQ(planes[1].As<DdiCmdSetClipPlanes>().planeCount, 0u);
        EXPECT_EQ(map->renderModels.Count(), 0u);
    }
    HandleClose(material);
}
