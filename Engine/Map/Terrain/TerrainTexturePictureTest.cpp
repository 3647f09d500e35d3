// A 3 x 3-chunk terrain of four tiles, textured by its own texture task and drawn with OpenGL
// ES on Mesa's llvmpipe: at texture quality 0 every chunk draws its composed low-resolution
// texture, at quality 3 the chunks near the camera draw the tile atlas's layers; both in the
// plain shading's material blocks, lit less their light maps' shadow, with bands of shadowed
// cells. Against committed pictures
// (MG_UPDATE_PICTURES=1 writes them).

#include "Engine/Map/Terrain/TerrainChunkMaterial.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTextureTestFiles.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainChunkGeometry.h"
#include "Engine/Map/Terrain/TerrainLight.h"
#include "Engine/Map/Terrain/TerrainMaterials.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/CubeMap/CubeMap.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Tests/Support/TestDdsCube.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTerrainLod.h"

#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 256;
constexpr uint32_t HEIGHT = 192;
constexpr uint32_t BACKGROUND = 0xFF182028;
constexpr float CHUNK = 3072;

std::string Reference(const std::string& name) {
    return std::string(MG_TERRAIN_TEST_DATA) + "/" + name + ".png";
}

uint16_t Rgb565(unsigned r, unsigned g, unsigned b) {
    return (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

// A 256 x 256 DXT3 tile: a checker of two shades of its colour, its alpha falling from the
// middle of each quadrant to its edges so that the layers blend softly.
void** TileImage(unsigned r, unsigned g, unsigned b) {
    void** image = GrImageCreate(GR_FORMAT_DXT3, {256, 256}, 1, nullptr);
    uint8_t* blocks = (uint8_t*)image[0];
    for (unsigned by = 0; by < 64; ++by)
        for (unsigned bx = 0; bx < 64; ++bx) {
            uint8_t* block = blocks + 16 * (by * 64 + bx);
            uint64_t alpha = 0;
            for (unsigned k = 0; k < 16; ++k) {
                int x = (int)(bx * 4 + k % 4) % 128 - 64, y = (int)(by * 4 + k / 4) % 128 - 64;
                int d = (abs(x) > abs(y) ? abs(x) : abs(y)) / 4;  // 0 at a quadrant's middle, 16 at its edge
                alpha |= (uint64_t)(d >= 15 ? 0 : 15 - d) << (4 * k);
            }
            memcpy(block, &alpha, 8);
            bool dark = ((bx / 8) + (by / 8)) % 2;
            uint16_t c = dark ? Rgb565(r * 3 / 4, g * 3 / 4, b * 3 / 4) : Rgb565(r, g, b);
            memcpy(block + 8, &c, 2);
            memcpy(block + 10, &c, 2);
            memset(block + 12, 0, 4);
        }
    return image;
}

class TerrainTexturePictureTest : public TestGrSceneFixture {
protected:
    TerrainTexturePictureTest() : TestGrSceneFixture(WIDTH, HEIGHT) {}
    void SetUp() override {
        TestGrSceneFixture::SetUp();
        IoInit();
        // The sun of the terrain's own light direction, white: the chunks' colours modulate by it.
        const uint8_t white[3] = {255, 255, 255};
        m_light = GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1);
        GrLightSetDirection(m_light, {0.76604444f, 0, 0.64278764f}, 0);
        m_folder = TestMakeTempFolder("TerrainTexturePicture");
        const unsigned colors[4][3] = {{90, 150, 60}, {150, 120, 80}, {120, 120, 130}, {220, 210, 150}};
        for (unsigned i = 0; i < 4; ++i) {
            void** image = TileImage(colors[i][0], colors[i][1], colors[i][2]);
            TArray<uint8_t> file;
            ASSERT_TRUE(GrImageSaveToMemory(&file, u"tile.dds", image, nullptr, GR_FORMAT_DXT3, {256, 256}, 1));
            GrImageFree(image);
            std::filesystem::path path = m_folder / ("tile" + std::to_string(i) + ".dds");
            TestWriteFile(path, std::string((const char*)file.Ptr(), file.Count()));
            m_names.push_back(path.u16string());
        }
    }
    void TearDown() override {
        if (m_terrain)
            TerrainDestroy(m_terrain);
        TerrainTexMgr scratch = TerrainTexMgr();
        TerrainTexSetQuality(&scratch, 0);  // the layer flags are process-wide
        IGrMaterialConstantShutdown();
        std::filesystem::remove_all(m_folder);
        HandleCloseOptional(m_light);
        TestGrSceneFixture::TearDown();
    }

    // Four tiles in patches of types 0 to 3, a band of shadowed cells, textured from a camera
    // above the middle chunk.
    void Build(uint32_t quality, float cameraX = 1.5f, float cameraY = 1.5f,
               TestTerrainShape shape = TEST_SHAPE_NOISE) {
        m_terrain = TestTerrainShaped(shape, 3, 3);
        Terrain* t = m_terrain;
        TerrainTexSetQuality(&t->texMgr, quality);
        if (m_shinyStrength)
            TerrainTexSetShiny(&t->texMgr, nullptr, m_shinyStrength, 0, 1, m_shinyHeight);
        std::vector<const char16_t*> names;
        for (const std::u16string& n : m_names)
            names.push_back(n.c_str());
        TerrainTexLoadTiles(&t->texMgr, 4, names.data());
        t->mapMgr.tileTypes.SetCount(4);
        for (unsigned i = 0; i < 4; ++i)
            t->mapMgr.tileTypes[i] = (uint8_t)i;
        for (uint32_t y = 0; y <= 96; ++y)
            for (uint32_t x = 0; x <= 96; ++x) {
                unsigned id = (x / 12 + y / 16) % 2 + ((x * 7 + y * 3) / 40) % 2 * 2;
                SampleGridAt(t->mapMgr.tileIds, x, y) = (uint8_t)id;
            }
        // Shadowed cells: a diagonal band through every chunk.
        for (unsigned c = 0; c < 9; ++c) {
            uint8_t* mask = t->mapMgr.m_shadowData[c].cellMask;
            for (unsigned y = 0; y < 32; ++y)
                for (unsigned x = 0; x < 32; ++x)
                    if ((x + y) % 32 >= 20 && (x + y) % 32 < 24)
                        mask[y * 4 + x / 8] |= (uint8_t)(0x80 >> (x % 8));
        }
        TerrainSetViewRadius(&t->update, 3 * CHUNK);
        const float camera[3] = {t->bounds.x0 + CHUNK * cameraX, t->bounds.y1 - CHUNK * cameraY, -2000};
        const float vector[3] = {0, 0, 1};
        TerrainUpdate(t, camera, vector, true);
        for (unsigned i = 0; i < 2000 && t->taskMgr.taskCount; ++i)
            TerrainFlush(&t->update, t);
        ASSERT_EQ(t->taskMgr.taskCount, 0u);
        TerrainStepLoop(&t->update, t, 0);
    }

    // From south-west of the map, above it, looking at its middle; up is -z. Close: from south
    // of the south-west chunk, near the ground, looking at its middle.
    void LoadView(bool close) {
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 60000, (float)WIDTH / HEIGHT, GR_PERSPECTIVE_HORIZONTAL);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        const TerrainRect& b = m_terrain->bounds;
        float mx = (b.x0 + b.x1) / 2, my = (b.y0 + b.y1) / 2;
        if (close)
            GrTransformLookAt(GR_TRANSFORM_VIEW, {b.x0 + CHUNK / 2, b.y0 - 600, -1600}, {b.x0 + CHUNK / 2, b.y0 + CHUNK / 2, -100},
                              {0, 0, -1});
        else
            GrTransformLookAt(GR_TRANSFORM_VIEW, {mx - 2000, my - 7000, -5500}, {mx, my, -100}, {0, 0, -1});
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    }

    std::vector<uint32_t> Draw(bool close = false) {
        LoadView(close);
        // As the map update gives them each frame: the terrain's default terms in white light.
        TerrainSetLighting(m_terrain, 0xFFFFFFFF, 0.7f, 0xFFFFFFFF, 0.55f, {0.76604444f, 0, 0.64278764f});
        std::vector<HGrModel> models;
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 3; ++x) {
                const uint32_t coord[2] = {x, y};
                TerrainChunk* chunk = ChunkLookup(&m_terrain->chunkMgr, coord);
                EXPECT_TRUE(chunk && chunk->graphics[CHUNK_MODEL]) << x << "," << y;
                if (chunk && chunk->graphics[CHUNK_MODEL]) {
                    GrModelSetFrustum(chunk->graphics[CHUNK_MODEL]);
                    models.push_back(chunk->graphics[CHUNK_MODEL]);
                }
            }
        DrawModels(models, BACKGROUND);
        return ReadBack();
    }

    bool HighDetail(uint32_t x, uint32_t y) {
        const uint32_t coord[2] = {x, y};
        TerrainChunk* chunk = ChunkLookup(&m_terrain->chunkMgr, coord);
        return chunk && chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL);
    }

    Terrain* m_terrain = nullptr;
    float m_shinyStrength = 0, m_shinyHeight = 0;
    HGrLight m_light = nullptr;
    std::filesystem::path m_folder;
    std::vector<std::u16string> m_names;
};

TEST_F(TerrainTexturePictureTest, LowResolutionChunksAtQualityZero) {
    ASSERT_NO_FATAL_FAILURE(Build(0, 0.5f, 2.5f));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_FALSE(HighDetail(x, y));
    std::vector<uint32_t> picture = Draw();
    TestExpectPicture(Reference("TexturedLow"), picture.data(), WIDTH, HEIGHT, 3, 60);
    picture = Draw(true);
    TestExpectPicture(Reference("TexturedLowNear"), picture.data(), WIDTH, HEIGHT, 3, 60);
}

TEST_F(TerrainTexturePictureTest, TheNearChunkDrawsTheAtlasAtQualityThree) {
    ASSERT_NO_FATAL_FAILURE(Build(3, 0.5f, 2.5f));  // above the south-west chunk
    EXPECT_TRUE(HighDetail(0, 2));
    EXPECT_FALSE(HighDetail(2, 0));
    std::vector<uint32_t> picture = Draw();
    TestExpectPicture(Reference("TexturedHigh"), picture.data(), WIDTH, HEIGHT, 3, 60);
    picture = Draw(true);
    TestExpectPicture(Reference("TexturedHighNear"), picture.data(), WIDTH, HEIGHT, 3, 60);
}

// Mode 3 lays the black texture as a wire-frame layer over the unlit colours; OpenGL ES draws
// no wire frames, so the colours show alone, without the light maps' shadows.
TEST_F(TerrainTexturePictureTest, DisplayModeThreeDrawsTheColoursWithoutTheLightMaps) {
    ASSERT_NO_FATAL_FAILURE(Build(3));
    TerrainSetDisplayMode(m_terrain, 3);
    std::vector<uint32_t> picture = Draw();
    TestExpectPicture(Reference("TexturedMode3"), picture.data(), WIDTH, HEIGHT, 3, 60);
}

// Mode 4 draws the plain shading's block and over it a pass of constant grey.
TEST_F(TerrainTexturePictureTest, DisplayModeFourDrawsGreyOverThePlainShading) {
    ASSERT_NO_FATAL_FAILURE(Build(3, 0.5f, 2.5f));
    TerrainSetDisplayMode(m_terrain, 4);
    std::vector<uint32_t> picture = Draw(true);
    TestExpectPicture(Reference("TexturedMode4"), picture.data(), WIDTH, HEIGHT, 3, 60);
}

// The shiny look over a ramp: the map's cube map of six coloured faces, reflected about the
// ground's normal towards the eye, added by the shiny strength below the shiny band. At
// texture quality 0 every chunk draws the reflection block, at quality 3 the near chunk the
// bump-reflection block over the flat normal map.
class TerrainShinyPictureTest : public TerrainTexturePictureTest {
protected:
    static constexpr float STRENGTH = 0.4f, HEIGHT_AT = 700;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TerrainTexturePictureTest::SetUp());
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        MapObject* map = MapGetCurrent();
        ASSERT_TRUE(map);
        static const uint32_t faces[6] = {0xFFC00000, 0xFF600000, 0xFF00C000, 0xFF006000, 0xFF0000C0, 0xFF000060};
        std::string chunk = TestMapCubeMaps({{0, 0, 0, 1, TestDdsCube(4, faces)}});
        CubeMapDestroy(map->cubeMap);
        map->cubeMap = CubeMapLoad((uint32_t)chunk.size(), chunk.data(), nullptr);
        ASSERT_TRUE(map->cubeMap);
        memcpy(m_faces, faces, sizeof faces);
        m_shinyStrength = STRENGTH;
        m_shinyHeight = HEIGHT_AT;
    }
    void TearDown() override {
        if (m_terrain)
            TerrainDestroy(m_terrain);
        m_terrain = nullptr;
        MapDestroy();
        TerrainTexturePictureTest::TearDown();
    }
    // The drawn picture without the shiny look.
    std::vector<uint32_t> DrawPlain() {
        TerrainTexSetShiny(&m_terrain->texMgr, nullptr, 0, 0, 1, 0);
        TerrainTexRequestRebuild(m_terrain, TERRAIN_REFRESH_GEOMETRY);
        for (unsigned i = 0; i < 2000 && m_terrain->taskMgr.taskCount; ++i)
            TerrainFlush(&m_terrain->update, m_terrain);
        TerrainStepLoop(&m_terrain->update, m_terrain, 0);
        return Draw();
    }
    uint32_t m_faces[6];
};

// The reflection pass per vertex, as the shading gives it: s = clamp((p.z (-1 / (2 h)) - 0.472)
// 17.857141), colour (1 - s^2 (3 - 2 s)) strength; direction 2 (e . m) m - e.
float PassColour(float z, float h, float strength) {
    float s = (z * (-1 / (2 * h)) - 0.472f) * 17.857141f;
    s = s < 0 ? 0 : s > 1 ? 1 : s;
    return (1 - s * s * (3 - 2 * s)) * strength;
}

Vec3 Normalised(const Vec3& v) {
    float l = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

// The cube face a direction samples (+X, -X, +Y, -Y, +Z, -Z), or -1 within a texel of a
// face's edge, where the 4 x 4 faces' filtering blends in the neighbouring face.
int Face(const Vec3& d) {
    float a[3] = {fabsf(d.x), fabsf(d.y), fabsf(d.z)};
    int k = a[0] > a[1] ? (a[0] > a[2] ? 0 : 2) : (a[1] > a[2] ? 1 : 2);
    for (int j = 0; j < 3; ++j)
        if (j != k && a[j] > 0.7f * a[k])
            return -1;
    float v = k == 0 ? d.x : k == 1 ? d.y : d.z;
    return 2 * k + (v < 0 ? 1 : 0);
}

TEST_F(TerrainShinyPictureTest, ReflectionAddsTheCubeMapBelowTheShinyBand) {
    ASSERT_NO_FATAL_FAILURE(Build(0, 0.5f, 2.5f, TEST_SHAPE_RAMP));
    std::vector<uint32_t> shiny = Draw();
    TestExpectPicture(Reference("ShinyLow"), shiny.data(), WIDTH, HEIGHT, 3, 60);
    std::vector<uint32_t> plain = DrawPlain();

    // The CPU evaluation at pixels over chunks wholly below the band (the reflection at full
    // strength) or wholly above it (nothing added): each pixel's ray meets the ramp's plane at p.
    Terrain* t = m_terrain;
    const float spacing = 96;
    auto vertex = [&](uint32_t x, uint32_t y) {
        return Vec3{t->bounds.x0 + spacing * (float)x, t->bounds.y1 - spacing * (float)y,
                    SampleGridAt(t->mapMgr.heights, x, y)};
    };
    Vec3 p0 = vertex(0, 0), p1 = vertex(96, 0), p2 = vertex(0, 96);
    Vec3 u = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, v = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    Vec3 n = Normalised({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
    if (n.z > 0)
        n = {-n.x, -n.y, -n.z};
    LoadView(false);
    Vec3 eyeRay[2] = {{0, 0, 0}, {0, 0, 1}};
    GrTransformApplyToPoints(GR_TRANSFORM_VIEW, 1, 2, eyeRay);
    const Vec3 eye = eyeRay[0];
    // Per chunk: 1 wholly below the band, 0 wholly above, -1 across it.
    int chunkKind[3][3];
    for (uint32_t cy = 0; cy < 3; ++cy)
        for (uint32_t cx = 0; cx < 3; ++cx) {
            int below = 0, above = 0;
            for (uint32_t k = 0; k < 4; ++k) {
                float c = PassColour(vertex(cx * 32 + k % 2 * 32, cy * 32 + k / 2 * 32).z, HEIGHT_AT, STRENGTH);
                below += c == STRENGTH;
                above += c == 0;
            }
            chunkKind[cy][cx] = below == 4 ? 1 : above == 4 ? 0 : -1;
        }
    unsigned checked[2] = {}, background = 0;
    const float tanX = tanf(0.5f), tanY = tanf(0.5f) * HEIGHT / WIDTH;
    for (uint32_t py = 2; py < HEIGHT; py += 5)
        for (uint32_t px = 2; px < WIDTH; px += 5) {
            Vec3 ray[1] = {{(2 * ((float)px + 0.5f) / WIDTH - 1) * tanX, (1 - 2 * ((float)py + 0.5f) / HEIGHT) * tanY, 1}};
            GrTransformApplyToPoints(GR_TRANSFORM_VIEW, 1, 1, ray);
            Vec3 d = {ray[0].x - eye.x, ray[0].y - eye.y, ray[0].z - eye.z};
            float dn = d.x * n.x + d.y * n.y + d.z * n.z;
            float along = ((p0.x - eye.x) * n.x + (p0.y - eye.y) * n.y + (p0.z - eye.z) * n.z) / dn;
            Vec3 p = {eye.x + d.x * along, eye.y + d.y * along, eye.z + d.z * along};
            float fx = (p.x - t->bounds.x0) / CHUNK, fy = (t->bounds.y1 - p.y) / CHUNK;
            uint32_t at = py * WIDTH + px;
            if (fx < -0.1f || fy < -0.1f || fx > 3.1f || fy > 3.1f) {
                // Off the terrain: the mapping from pixels to rays is checked too.
                EXPECT_EQ(shiny[at], BACKGROUND) << px << "," << py;
                ++background;
                continue;
            }
            int cx = (int)floorf(fx), cy = (int)floorf(fy);
            if (cx < 0 || cy < 0 || cx > 2 || cy > 2 || fx - (float)cx < 0.05f || fx - (float)cx > 0.95f ||
                fy - (float)cy < 0.05f || fy - (float)cy > 0.95f || chunkKind[cy][cx] < 0)
                continue;
            uint32_t want = plain[at];
            if (chunkKind[cy][cx] == 1) {
                Vec3 e = Normalised({eye.x - p.x, eye.y - p.y, eye.z - p.z});
                float em = e.x * n.x + e.y * n.y + e.z * n.z;
                int face = Face({2 * em * n.x - e.x, 2 * em * n.y - e.y, 2 * em * n.z - e.z});
                if (face < 0)
                    continue;
                want = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    float add = (float)(m_faces[face] >> shift & 0xFF) * STRENGTH;
                    float c = (float)(plain[at] >> shift & 0xFF) + add;
                    want |= (uint32_t)(c > 255 ? 255 : c + 0.5f) << shift;
                }
            }
            ++checked[chunkKind[cy][cx]];
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_NEAR((int)(shiny[at] >> shift & 0xFF), (int)(want >> shift & 0xFF), 6)
                    << px << "," << py << " chunk " << cx << "," << cy << " channel " << shift / 8;
        }
    EXPECT_GT(checked[0], 20u);
    EXPECT_GT(checked[1], 20u);
    EXPECT_GT(background, 20u);
}

TEST_F(TerrainShinyPictureTest, TheNearChunkTurnsTheReflectionByTheNormalMap) {
    ASSERT_NO_FATAL_FAILURE(Build(3, 0.5f, 2.5f, TEST_SHAPE_RAMP));
    EXPECT_TRUE(HighDetail(0, 2));
    std::vector<uint32_t> picture = Draw(true);
    TestExpectPicture(Reference("ShinyHighNear"), picture.data(), WIDTH, HEIGHT, 3, 60);
}

// No OpenGL ES device reports programmable materials, and the driver draws no program-built
// ones: with the bit set, its check refuses both program paths once, and the chunks draw their
// fallbacks. The programs themselves translate and compile.
TEST_F(TerrainTexturePictureTest, ProgramsCompileAndARefusingDriverShutsTheirPaths) {
    uint32_t mode = GrDeviceGetMode(m_device);
    uint32_t caps = GrDeviceGetMetric(m_device, GR_METRIC_CAPS);
    GrDeviceSetModeMetric(m_device, mode, GR_METRIC_CAPS, caps | 0x200 | 0x8000 | 0x1000000);
    ASSERT_NO_FATAL_FAILURE(Build(3, 0.5f, 2.5f));
    EXPECT_EQ(m_terrain->texMgr.m_shaderPathState[0], 0u);
    EXPECT_EQ(m_terrain->texMgr.m_shaderPathState[2], 0u);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x) {
            const uint32_t coord[2] = {x, y};
            EXPECT_TRUE(ChunkLookup(&m_terrain->chunkMgr, coord)->graphics[CHUNK_MATERIAL]) << x << "," << y;
        }
    GrDeviceSetModeMetric(m_device, mode, GR_METRIC_CAPS, caps);

    static const char* const names[15] = {
        "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3", "grWorldT0",
        "grWorldT1",         "grWorldT2",         "trnShinyHeight",    "trnShinyStep",      "grZhot",
        "trnShinyStrength",  "grCamera",          "trnShinyScale",     "trnConst0",         "trnNScale"};
    uint32_t words[15];
    for (uint32_t i = 0; i < 15; ++i)
        words[i] = i | 1u << 16;  // one register each
    GLuint shaders[TERRAIN_PROGRAMS] = {};
    for (uint32_t program = 0; program < TERRAIN_PROGRAMS; ++program) {
        uint32_t bytes = 0;
        const uint8_t* data = TerrainProgramGet(program, &bytes);
        std::vector<uint32_t> tokens(bytes / 4);
        memcpy(tokens.data(), data, bytes);
        bool vertex = program == TERRAIN_PROGRAM_REFLECT_VERTEX || program == TERRAIN_PROGRAM_BUMP_VERTEX;
        GlTranslateInput input = {tokens.data(), (uint32_t)tokens.size(), 15, names, words,
                                  vertex ? CHUNK_HIGH_FVF : 0, 0, 0};
        GLuint shader = TranslateShader(input);
        EXPECT_NE(shader, 0u) << program;
        shaders[program] = shader;
    }
    // Each second pass's vertex program links with its pixel program.
    const uint32_t pairs[2][2] = {{TERRAIN_PROGRAM_REFLECT_VERTEX, TERRAIN_PROGRAM_REFLECT},
                                  {TERRAIN_PROGRAM_BUMP_VERTEX, TERRAIN_PROGRAM_BUMP}};
    for (const auto& pair : pairs)
        if (shaders[pair[0]] && shaders[pair[1]]) {
            GLuint linked = LinkProgram(shaders[pair[0]], shaders[pair[1]]);
            EXPECT_NE(linked, 0u) << pair[1];
            if (linked)
                GL_CALL(glDeleteProgram)(linked);
        }
    for (GLuint shader : shaders)
        if (shader)
            GL_CALL(glDeleteShader)(shader);
}

}  // namespace
