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
#include "Engine/Map/Terrain/TerrainLight.h"
#include "Engine/Map/Terrain/TerrainMaterials.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTerrainLod.h"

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
        TerrainTexMgr scratch{};
        TerrainTexSetQuality(&scratch, 0);  // the layer flags are process-wide
        IGrMaterialConstantShutdown();
        std::filesystem::remove_all(m_folder);
        HandleCloseOptional(m_light);
        TestGrSceneFixture::TearDown();
    }

    // Four tiles in patches of types 0 to 3, a band of shadowed cells, textured from a camera
    // above the middle chunk.
    void Build(uint32_t quality, float cameraX = 1.5f, float cameraY = 1.5f) {
        m_terrain = TestTerrainShaped(TEST_SHAPE_NOISE, 3, 3);
        Terrain* t = m_terrain;
        TerrainTexSetQuality(&t->texMgr, quality);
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
    for (uint32_t program = 0; program < TERRAIN_PROGRAMS; ++program) {
        uint32_t bytes = 0;
        const uint8_t* data = TerrainProgramGet(program, &bytes);
        std::vector<uint32_t> tokens(bytes / 4);
        memcpy(tokens.data(), data, bytes);
        GlTranslateInput input = {tokens.data(), (uint32_t)tokens.size(), 15, names, words, 0, 0, 0};
        GLuint shader = TranslateShader(input);
        EXPECT_NE(shader, 0u) << program;
        if (shader)
            GL_CALL(glDeleteShader)(shader);
    }
}

}  // namespace
