// Ground overlays and shore strips of an empty map drawn through the device front end by the
// OpenGL ES driver on Mesa's llvmpipe (pinned before EGL loads) into a fixed-size pbuffer,
// against committed pictures (MG_UPDATE_PICTURES=1 writes them). The camera looks straight
// down on the flat ground (z -100) through an orthographic view of 1024 x 1024 world units.

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Overlay/MapOverlay.h"
#include "Engine/Map/Shore/Shore.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SIZE = 128;
constexpr int CHANNEL_TOLERANCE = 3;
constexpr size_t MAX_DIFFERING = 24;
constexpr uint32_t BACKGROUND = 0xFF203040;
constexpr float DEPTH = 2000;
constexpr float HALF_VIEW = 512;

// A texture of side x side texels from a function of the texel's centre in [0, 1)^2.
template <class F>
HGrTexture Pattern(uint32_t side, F color) {
    void** bits = GrImageCreate(GR_FORMAT_ARGB_8888, Coord2u{side, side}, 1, nullptr);
    uint32_t* texels = (uint32_t*)bits[0];
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            texels[y * side + x] = color(((float)x + 0.5f) / (float)side, ((float)y + 0.5f) / (float)side);
    return GrTextureCreate(bits, GR_FORMAT_ARGB_8888, Coord2u{side, side}, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
}

class MapPictureTest : public TestGrSceneFixture {
protected:
    MapPictureTest() : TestGrSceneFixture(SIZE, SIZE) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        map = MapGetCurrent();
        ASSERT_TRUE(map);
        // The terrain's window about the origin: overlays lie on the chunks it holds.
        const float eye[3] = {0, 0, -1000}, target[3] = {0, 100, 0};
        TerrainUpdate(map->terrain, eye, target, true);
        LookDownAt(0, 0);
    }
    void TearDown() override {
        for (HandleRec* h : closeFirst)
            HandleClose(h);
        MapDestroy();
        TestGrSceneFixture::TearDown();
    }
    void LookDownAt(float x, float y) {
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {x - HALF_VIEW, y - HALF_VIEW, x + HALF_VIEW, y + HALF_VIEW}, DEPTH);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformTranslate(GR_TRANSFORM_VIEW, Vec3{0, 0, DEPTH / 2});
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    }
    std::vector<uint32_t> Shot(const std::vector<HGrModel>& models, const std::string& name) {
        for (HGrModel model : models)
            GrModelSetFrustum(model);
        DrawModels(models, BACKGROUND);
        TestExpectDevicePicture(std::string(MG_MAP_TEST_DATA) + "/" + name + ".png", m_device, SIZE, SIZE,
                                CHANNEL_TOLERANCE, MAX_DIFFERING);
        std::vector<uint32_t> shot = ReadBack();
        GrDeviceEndFrame(m_device);
        return shot;
    }
    // The pixel over world point (x, y) of the view about the origin.
    static uint32_t At(const std::vector<uint32_t>& shot, float x, float y) {
        int px = (int)((x + HALF_VIEW) * SIZE / (2 * HALF_VIEW)), py = (int)((y + HALF_VIEW) * SIZE / (2 * HALF_VIEW));
        return shot[(size_t)(SIZE - 1 - py) * SIZE + px];
    }

    MapObject* map = nullptr;
    std::vector<HandleRec*> closeFirst;  // closed before the map goes
};

TEST_F(MapPictureTest, ARoundTwoLayerOverlayAndARectangleTurnedBy30Degrees) {
    // A soft red disc, and a ring of white spokes that turns by the clock.
    HGrTexture disc = Keep(Pattern(32, [](float u, float v) {
        float d = sqrtf((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
        // Clear at the edge texels, which the clamped coordinates repeat outside the disc.
        uint32_t a = d < 0.9f ? (uint32_t)(255 * (1 - d * d / 0.81f)) : 0;
        return a << 24 | 0xE04020;
    }));
    HGrTexture spokes = Keep(Pattern(64, [](float u, float v) {
        float x = u - 0.5f, y = v - 0.5f, d = sqrtf(x * x + y * y) * 2;
        bool ring = d > 0.7f && d < 0.95f && fmodf(atan2f(y, x) + 6.2831853f, 0.7853982f) < 0.39f;
        return ring ? 0xFFFFFFFFu : 0x00FFFFFFu;
    }));
    // An arrow pointing along the texture's u in a frame, clear at the edge texels.
    HGrTexture arrow = Keep(Pattern(32, [](float u, float v) {
        bool edge = u < 0.04f || u > 0.96f || v < 0.04f || v > 0.96f;
        bool frame = u < 0.1f || u > 0.9f || v < 0.1f || v > 0.9f;
        bool shaft = v > 0.4f && v < 0.6f && u > 0.15f && u < 0.65f;
        bool head = u >= 0.65f && u < 0.88f && fabsf(v - 0.5f) < (0.88f - u) * 1.2f;
        return edge ? 0x00000000u : frame ? 0xFFF0F0F0u : shaft || head ? 0xFF30E060u : 0x40000000u;
    }));
    HGrTexture layers[2] = {disc, spokes};
    const uint32_t flags[2] = {0, MAP_OVERLAY_LAYER_TURN};
    HMapOverlay round = MapOverlayCreate(220, 2, layers, flags);
    closeFirst.push_back(round);
    MapOverlayUpdate(round, PathPosition{{-200, 180}, 0, nullptr}, 1, 0);
    const float rect[4] = {-90, -200, 90, 200};
    HMapOverlay turned = MapOverlayCreateRect(rect, 1, &arrow, nullptr);
    closeFirst.push_back(turned);
    const float angle = 30 * 3.14159265f / 180;
    MapOverlayUpdate(turned, PathPosition{{220, -200}, 0, nullptr}, cosf(angle), sinf(angle));

    TArray<HGrModel> models;
    MapOverlaysRender(&map->overlays, map, 0.5f, &models);
    ASSERT_EQ(models.Count(), 2u);
    std::vector<uint32_t> shot = Shot({models[0], models[1]}, "overlays");
    EXPECT_NE(At(shot, -200, 180), BACKGROUND);
    EXPECT_NE(At(shot, 220, -200), BACKGROUND);
    EXPECT_EQ(At(shot, 450, 450), BACKGROUND);
    EXPECT_EQ(At(shot, -450, -450), BACKGROUND);
}

// A wave texture of 32 x 128 texels (a strip 110 units wide): foam crests across v, fading
// toward the outer edge, written as a TGA file.
std::u16string WriteWaveTexture() {
    const Coord2u dims = {32, 128};
    void** bits = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    uint32_t* texels = (uint32_t*)bits[0];
    for (uint32_t y = 0; y < dims.y; ++y)
        for (uint32_t x = 0; x < dims.x; ++x) {
            float v = ((float)y + 0.5f) / (float)dims.y;
            bool crest = fmodf(v * 4, 1) < 0.35f;
            uint32_t a = (uint32_t)(255 * (1 - v));
            texels[y * dims.x + x] = a << 24 | (crest ? 0xFFFFFF : 0x60A0E0);
        }
    std::string path = (TestMakeTempFolder("ShorePicture") / "Waves.tga").string();
    std::u16string name(path.begin(), path.end());
    EXPECT_TRUE(GrImageSaveToFile(name.c_str(), bits, nullptr, GR_FORMAT_ARGB_8888, dims, 1));
    GrImageFree(bits);
    return name;
}

TEST_F(MapPictureTest, ShoreStripsAtTwoWavePhases) {
    std::u16string texture = WriteWaveTexture();

    std::u16string names = texture + u'\0';
    names += u'\0';
    // A closed loop of 12 points about (512, 512), counter-clockwise: its strip lies inside.
    std::vector<std::pair<float, float>> loop;
    for (int i = 0; i < 12; ++i) {
        float a = (float)i * 6.2831853f / 12;
        loop.push_back({512 + 360 * cosf(a), 512 + 300 * sinf(a)});
    }
    // An open chain across the bottom, fading in and out at its ends.
    std::string chunk = TestMapShore({TestMapShoreChain{1, -50, 1, 0.5f, loop, 0},
                                      TestMapShoreChain{0, -50, 0.8f, 0.25f, {{100, 60}, {500, 120}, {920, 70}}, 0}});
    const TerrainRect rect = {0, 0, 4 * 3072, 4 * 3072};
    Shore* shore = ShrLoad(rect, (uint32_t)chunk.size(), chunk.data(), names.c_str());
    ASSERT_TRUE(shore);
    // The texture file's read is asynchronous: finish it before the strips take the texture.
    Keep(GrTextureCreateFromFile(texture.c_str(), 0));
    CIGrTextureFile* entry = IGrTextureFileFind(GR_TEXTURE_FILE_2D, texture.c_str(), 1);
    ASSERT_TRUE(entry);
    IGrTextureFileLoad(entry, true, nullptr);
    LookDownAt(512, 512);
    ShrSetLight(shore, Vec3{0, 0, -1}, 0x000000, 0, 0xF0E8E0, 1);
    // Phase 0.2 of the loop's front copy (0.7 of its back copy), then half a wave on.
    const float times[2] = {0.4f, 1.0f};
    const char* pictures[2] = {"shore-phase-a", "shore-phase-b"};
    float clock = 0;
    for (int k = 0; k < 2; ++k) {
        ShrUpdate(shore, times[k] - clock, 0, Vec3{512, 512, -300});
        clock = times[k];
        ShrWaveSet* cell = ShrGetCell(shore, 0, 0);
        ASSERT_TRUE(cell && cell->front);
        ASSERT_EQ(cell->count, 2u);
        std::vector<uint32_t> shot = Shot({cell->front, cell->back}, pictures[k]);
        // Inside the loop's strip something is drawn; the middle of the loop is clear.
        EXPECT_EQ(shot[(SIZE / 2) * SIZE + SIZE / 2], BACKGROUND);
    }
    ShrDestroy(shore);
}

}  // namespace
