#include "Engine/Map/Overlay/MapOverlay.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Tests/Support/TestGrDevice.h"

#include <gtest/gtest.h>
#include <math.h>

#include <utility>
#include <vector>

namespace {

// Overlays on the empty default map: flat ground, 6144 x 6144 about the origin.
class MapOverlays : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        map = MapGetCurrent();
        // The terrain's window about the origin: overlays lie on the chunks it holds.
        const float eye[3] = {0, 0, -1000}, target[3] = {0, 100, 0};
        TerrainUpdate(map->terrain, eye, target, true);
        textures[0] = GrBuildColorTexture(0xFFFF0000);
        textures[1] = GrBuildColorTexture(0xFF00FF00);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    }
    void TearDown() override {
        for (HMapOverlay o : overlays)
            MapOverlayClose(o);
        HandleClose(textures[0]);
        HandleClose(textures[1]);
        MapDestroy();
        TestGrDeviceFixture::TearDown();
    }
    HMapOverlay Round(float radius, unsigned layers = 1, const uint32_t* flags = nullptr) {
        overlays.push_back(MapOverlayCreate(radius, layers, textures, flags));
        return overlays.back();
    }
    HMapOverlay Rect(float x0, float y0, float x1, float y1, unsigned layers = 1, const uint32_t* flags = nullptr) {
        const float r[4] = {x0, y0, x1, y1};
        overlays.push_back(MapOverlayCreateRect(r, layers, textures, flags));
        return overlays.back();
    }
    // One main pass of the overlays; the models it added.
    std::vector<HandleRec*> Render(float elapsed) {
        TArray<HandleRec*> models;
        MapOverlaysRender(&map->overlays, map, elapsed, &models);
        return std::vector<HandleRec*>(models.Ptr(), models.Ptr() + models.Count());
    }
    static PathPosition At(float x, float y, uint32_t plane = 0, const void* trapezoid = nullptr) {
        return PathPosition{{x, y}, plane, trapezoid};
    }
    // The layer's texture transform applied to a point of the ground.
    static Vec2 TexCoord(HandleRec* model, unsigned layer, float x, float y) {
        unsigned count;
        const GrMatrix* m;
        IGrModelGetTextureTransforms(IGrModelGet(model), &count, &m);
        EXPECT_LT(layer, count);
        const GrMatrix& t = m[layer];
        return {t.m[0][0] * x + t.m[0][1] * y + t.m[0][3], t.m[1][0] * x + t.m[1][1] * y + t.m[1][3]};
    }
    // The same by the overlay's formula: relative to the rectangle's centre, turned by (c, s),
    // scaled by (u, v) about (0.5, 0.5).
    static Vec2 Expected(const MapOverlay* o, float c, float s, float u, float v, float x, float y) {
        float rx = x - o->position.position.x - (o->rect[0] + o->rect[2]) / 2;
        float ry = y - o->position.position.y - (o->rect[1] + o->rect[3]) / 2;
        float a = s * rx - c * ry, b = c * rx + s * ry;
        return {u * a + 0.5f - 0.5f * u, v * b + 0.5f - 0.5f * v};
    }

    // The smallest and largest x of a ground geoset's positions.
    static std::pair<float, float> XRange(const CIGrGeoset* geoset) {
        const Vec3* p = (const Vec3*)geoset->m_data->m_vertices.Ptr();
        std::pair<float, float> range = {p[0].x, p[0].x};
        for (unsigned i = 1; i < geoset->m_data->m_vertexCount; ++i) {
            range.first = fminf(range.first, p[i].x);
            range.second = fmaxf(range.second, p[i].x);
        }
        return range;
    }

    MapObject* map = nullptr;
    HGrTexture textures[2] = {};
    std::vector<HMapOverlay> overlays;
};

TEST_F(MapOverlays, CreationEnlargesTinyCirclesAndRectangles) {
    MapOverlay* round = MapOverlayGet(Round(0.5f));
    EXPECT_EQ(round->radius, 1);
    EXPECT_EQ(round->flags, MAP_OVERLAY_ROUND);
    EXPECT_EQ(round->rect[0], -1);
    EXPECT_EQ(round->rect[3], 1);
    EXPECT_EQ(round->uFactor, 0.5f);
    EXPECT_EQ(round->color, 0xFFFFFFFFu);
    EXPECT_EQ(round->m_layerArray[0].params[6], 0.7853982f);

    MapOverlay* rect = MapOverlayGet(Rect(0, 0, 0.2f, 5));
    EXPECT_EQ(rect->flags, 0u);
    EXPECT_EQ(rect->rect[2], 1);
    EXPECT_EQ(rect->rect[3], 5);
    EXPECT_FLOAT_EQ(rect->radius, sqrtf(26) / 2);
    EXPECT_EQ(rect->uFactor, 1);
    EXPECT_FLOAT_EQ(rect->vFactor, -0.2f);
    const float empty[4] = {0, 0, 0, 5};
    EXPECT_DEATH(MapOverlayCreateRect(empty, 1, textures, nullptr), "!MathRectIsEmpty\\(rect\\)");

    // Radius and rectangle setters switch the shape and ask for a lay-out.
    MapOverlaySetRect(overlays[0], rect->rect);
    EXPECT_EQ(round->flags, MAP_OVERLAY_LAY_OUT);
    MapOverlaySetRadius(overlays[1], 4);
    EXPECT_EQ(rect->flags, MAP_OVERLAY_ROUND | MAP_OVERLAY_LAY_OUT);
    EXPECT_EQ(rect->uFactor, 0.125f);
    EXPECT_DEATH(MapOverlaySetScale(overlays[1], 1.5f), "scale <= 1.0f");
    MapOverlaySetScale(overlays[1], 0.5f);
    EXPECT_EQ(rect->inverseScale, 2);
}

TEST_F(MapOverlays, ParametersAreCheckedAndFadingLayersMustAgree) {
    const uint32_t fades[2] = {MAP_OVERLAY_LAYER_FADE, MAP_OVERLAY_LAYER_FADE | MAP_OVERLAY_LAYER_SIZE};
    HMapOverlay o = Round(50, 2, fades);
    MapOverlayParam same[2] = {{0, MAP_OVERLAY_FADE_FREQUENCY, 3}, {1, MAP_OVERLAY_FADE_FREQUENCY, 3}};
    MapOverlaySetParam(o, 2, same);
    EXPECT_EQ(MapOverlayGet(o)->m_layerArray[1].params[2], 3);
    MapOverlayParam seven = {0, 7, 1};
    EXPECT_DEATH(MapOverlaySetParam(o, 1, &seven), "ptr->param < MAP_OVERLAY_PARAMS");
    MapOverlayParam layer2 = {2, 0, 1};
    EXPECT_DEATH(MapOverlaySetParam(o, 1, &layer2), "ptr->layerIndex < m_layerArray.Count\\(\\)");
    struct Case {
        const char* what;
        MapOverlayParam entry;
    } cases[] = {
        {"two fade frequencies", {1, MAP_OVERLAY_FADE_FREQUENCY, 2}},
        {"two fade phases", {0, MAP_OVERLAY_FADE_PHASE, 0.25f}},
        {"a fade depth of 0", {0, MAP_OVERLAY_FADE_DEPTH, 0}},
        {"a fade depth above 1", {0, MAP_OVERLAY_FADE_DEPTH, 1.5f}},
        {"a size depth of 0", {1, MAP_OVERLAY_SIZE_DEPTH, 0}},
        {"a negative size frequency", {1, MAP_OVERLAY_SIZE_FREQUENCY, -1}},
    };
    for (const Case& c : cases)
        EXPECT_DEATH(MapOverlaySetParam(o, 1, &c.entry), "validated") << c.what;
    // Layers without the flag take any value.
    HMapOverlay plain = Round(50, 2);
    MapOverlayParam free[2] = {{0, MAP_OVERLAY_FADE_DEPTH, 7}, {1, MAP_OVERLAY_SIZE_DEPTH, -3}};
    MapOverlaySetParam(plain, 2, free);
}

TEST_F(MapOverlays, ATransparentOverlayIsNeitherLaidOutNorDrawnUntilItShows) {
    HMapOverlay o = Round(100);
    MapOverlay* obj = MapOverlayGet(o);
    MapOverlayUpdate(o, At(200, 300), 1, 0);
    MapOverlaySetOpacity(o, 0);
    EXPECT_TRUE(Render(0.1f).empty());
    EXPECT_TRUE(obj->flags & MAP_OVERLAY_LAY_OUT);
    EXPECT_FALSE(obj->model);
    MapOverlaySetOpacity(o, 200);
    std::vector<HandleRec*> drawn = Render(0.1f);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FALSE(obj->flags & MAP_OVERLAY_LAY_OUT);
    EXPECT_EQ(IGrModelGet(obj->model)->m_submodel[0].m_color, 0xC8FFFFFFu);
    // A radius of 100 about (200, 300) reaches the 3 x 3 cells from x 96 and y 192 (the map's
    // vertices are 96 apart from -3072); the chunk by the camera is drawn at full detail, two
    // triangles a cell, and the four triangles at the square's corners miss the disc: 14
    // whole triangles of three vertices.
    CIGrGeoset* geoset = static_cast<CIGrGeoset*>(HandleGetObject(obj->geoset, GR_GEOSET_ACCESS_KEY));
    EXPECT_EQ(IGrGeosetGetVertexCount(geoset), 14u * 3);
    MapOverlayHide(o);
    EXPECT_TRUE(Render(0.1f).empty());
    MapOverlayShow(o);
    EXPECT_EQ(Render(0.1f).size(), 1u);
    MapOverlaySetColor(o, 0x80102030);
    EXPECT_EQ(IGrModelGet(obj->model)->m_submodel[0].m_color, 0x80102030u);
}

TEST_F(MapOverlays, OnlyAMoveLaysAnOverlayOutAgain) {
    HMapOverlay o = Round(100);
    MapOverlay* obj = MapOverlayGet(o);
    MapOverlayUpdate(o, At(200, 300), 1, 0);
    Render(0);
    HandleRec* model = obj->model;
    ASSERT_TRUE(model);
    int cache;
    MapOverlayUpdate(o, At(200, 300, 0, &cache), 1, 0);
    EXPECT_FALSE(obj->flags & MAP_OVERLAY_LAY_OUT);
    struct Case {
        PathPosition at;
        float c, s;
    } moves[] = {{At(201, 300), 1, 0}, {At(201, 301), 1, 0}, {At(201, 301, 2), 1, 0}, {At(201, 301, 2), 0, 1},
                 {At(201, 301, 2), 0, 0.5f}};
    for (const Case& m : moves) {
        MapOverlayUpdate(o, m.at, m.c, m.s);
        EXPECT_TRUE(obj->flags & MAP_OVERLAY_LAY_OUT);
        obj->flags &= ~MAP_OVERLAY_LAY_OUT;
    }
    // Back on the same ground: the checksum keeps the model.
    MapOverlayUpdate(o, At(200, 300), 1, 0);
    Render(0);
    EXPECT_EQ(obj->model, model);
    // The camera moved: all are laid out, once.
    MapOverlayLayOutAll(&map->overlays);
    Render(0);
    EXPECT_FALSE(map->overlays.layOutAll);
    // Off the map there is no ground: no model, nothing drawn.
    MapOverlayUpdate(o, At(50000, 300), 1, 0);
    EXPECT_TRUE(Render(0).empty());
    EXPECT_FALSE(obj->model);
    // A prop plane that no prop stands on keeps what it had.
    MapOverlayUpdate(o, At(200, 300), 1, 0);
    Render(0);
    model = obj->model;
    MapOverlayUpdate(o, At(200, 300, 4), 1, 0);
    Render(0);
    EXPECT_EQ(obj->model, model);
}

TEST_F(MapOverlays, LayersFadeTurnAndPulseWithTheClock) {
    const uint32_t flags[2] = {MAP_OVERLAY_LAYER_FADE | MAP_OVERLAY_LAYER_TURN, MAP_OVERLAY_LAYER_SIZE};
    HMapOverlay o = Round(80, 2, flags);
    MapOverlay* obj = MapOverlayGet(o);
    MapOverlayParam params[3] = {{0, MAP_OVERLAY_FADE_PHASE, 0.1f}, {0, MAP_OVERLAY_TURN_SPEED, 1.5f},
                                 {1, MAP_OVERLAY_SIZE_PHASE, 0.2f}};
    MapOverlaySetParam(o, 3, params);
    MapOverlaySetOpacity(o, 240);
    MapOverlaySetScale(o, 0.5f);
    const float c0 = 0.6f, s0 = 0.8f;
    MapOverlayUpdate(o, At(150, -250), c0, s0);
    double clock = 0;
    for (float elapsed : {0.0f, 0.3f, 1.15f}) {
        clock += elapsed;
        ASSERT_EQ(Render(elapsed).size(), 1u);
        double t = clock;
        // Fade: depth 0.5, phase 0.1, frequency 0.5.
        double f = 1 - (cos((t + 0.1) * 0.5 * 6.283185307179586) + 1) * 0.5 / 2;
        EXPECT_EQ(IGrModelGet(obj->model)->m_submodel[0].m_color >> 24, (uint32_t)lround(f * 240)) << t;
        float u = 2 * 0.5f / 80;
        // Layer 0 turns by the clock, layer 1 keeps the direction and pulses: depth 0.1,
        // phase 0.2, frequency 2.
        float g = (float)(2 / (2 - (cos((0.2 + t) * 2 * 6.283185307179586) + 1) * 0.1));
        for (const Vec2& p : {Vec2{150, -250}, Vec2{190, -230}, Vec2{100, -300}}) {
            Vec2 e0 = Expected(obj, (float)cos(t * 1.5), (float)sin(t * 1.5), u, u, p.x, p.y);
            Vec2 a0 = TexCoord(obj->model, 0, p.x, p.y);
            EXPECT_NEAR(a0.x, e0.x, 1e-4) << t;
            EXPECT_NEAR(a0.y, e0.y, 1e-4) << t;
            Vec2 e1 = Expected(obj, c0, s0, u * g, u * g, p.x, p.y);
            Vec2 a1 = TexCoord(obj->model, 1, p.x, p.y);
            EXPECT_NEAR(a1.x, e1.x, 1e-4) << t;
            EXPECT_NEAR(a1.y, e1.y, 1e-4) << t;
        }
    }
    // An empty list restarts the clock.
    MapOverlayClose(o);
    overlays.clear();
    Render(5);
    EXPECT_EQ(map->overlays.clock, 0);
}

TEST_F(MapOverlays, ARectangleIsLaidOutUnderItsTurnedCorners) {
    HMapOverlay o = Rect(-50, -200, 50, 200);
    MapOverlay* obj = MapOverlayGet(o);
    // With direction (0, 1) the corners are (x + x0, y + y0) and so on: x 910 to 1010 reaches 2
    // cells (96 apart from -3072), y 760 to 1160 reaches 6; 22 of their 24 triangles touch the
    // rectangle.
    MapOverlayUpdate(o, At(960, 960), 0, 1);
    Render(0);
    ASSERT_TRUE(obj->model);
    CIGrGeoset* turned = static_cast<CIGrGeoset*>(HandleGetObject(obj->geoset, GR_GEOSET_ACCESS_KEY));
    unsigned narrow = IGrGeosetGetVertexCount(turned);
    EXPECT_EQ(XRange(turned), (std::pair<float, float>{864, 1056}));
    // With direction (1, 0) they are (x - y0, y + x0): 400 wide and 100 deep, the other way.
    MapOverlayUpdate(o, At(960, 960), 1, 0);
    Render(0);
    CIGrGeoset* plain = static_cast<CIGrGeoset*>(HandleGetObject(obj->geoset, GR_GEOSET_ACCESS_KEY));
    EXPECT_EQ(IGrGeosetGetVertexCount(plain), narrow);
    EXPECT_EQ(XRange(plain), (std::pair<float, float>{672, 1248}));
    EXPECT_EQ(narrow, 22u * 3);
    // Texture transform: the rectangle's centre at (0.5 - u / 2, 0.5 - v / 2).
    Vec2 centre = TexCoord(obj->model, 0, 960, 960);
    Vec2 e = Expected(obj, 1, 0, obj->uFactor, obj->vFactor, 960, 960);
    EXPECT_NEAR(centre.x, e.x, 1e-5);
    EXPECT_NEAR(centre.y, e.y, 1e-5);
}

TEST_F(MapOverlays, LayerTexturesAreReferencedAndReplaced) {
    HMapOverlay o = Round(30, 2);
    HGrTexture t = MapOverlayGetLayerTexture(o, 1);
    EXPECT_EQ(HandleGetObject(t, GR_TEXTURE_ACCESS_KEY), HandleGetObject(textures[1], GR_TEXTURE_ACCESS_KEY));
    HandleClose(t);
    MapOverlaySetLayer(o, 1, textures[0]);
    t = MapOverlayGetLayerTexture(o, 1);
    EXPECT_EQ(HandleGetObject(t, GR_TEXTURE_ACCESS_KEY), HandleGetObject(textures[0], GR_TEXTURE_ACCESS_KEY));
    HandleClose(t);
    EXPECT_TRUE(MapOverlayGet(o)->flags & MAP_OVERLAY_LAY_OUT);
    EXPECT_DEATH(MapOverlayGetLayerTexture(o, 2), "index < m_count");
    EXPECT_DEATH(MapOverlaySetLayer(o, 2, textures[0]), "layerIndex < m_layerArray.Count\\(\\)");
}

TEST_F(MapOverlays, TheMainPassDrawsThemWhileItsFlagIsSet) {
    HMapOverlay o = Round(100);
    MapOverlayUpdate(o, At(200, 300), 1, 0);
    Vec3 direction;
    MapUpdate(0.1f, Vec3{0, -10, -1000}, Vec3{0, 0, 0}, Vec3{0, 0, -1}, &direction);
    TArray<HGrModel> models;
    MapRender(0.1f, &models, nullptr, nullptr, nullptr);
    HandleRec* model = MapOverlayGet(o)->model;
    ASSERT_TRUE(model);
    bool found = false;
    for (unsigned i = 0; i < models.Count(); ++i)
        found |= models[i] == model;
    EXPECT_TRUE(found);
    map->renderFlags &= ~MAP_RENDER_OVERLAYS;
    models.Trim(0);
    MapRender(0.1f, &models, nullptr, nullptr, nullptr);
    for (unsigned i = 0; i < models.Count(); ++i)
        EXPECT_NE(models[i], model);
    map->renderFlags |= MAP_RENDER_OVERLAYS;
}

TEST_F(MapOverlays, EveryOverlayMustBeClosedBeforeTheMapGoes) {
    EXPECT_DEATH(
        {
            MapOverlayCreate(10, 1, textures, nullptr);
            MapDestroy();
        },
        "!m_list.Head\\(\\)");
}

}  // namespace
