// The game view on a whole screen (TestScreen, llvmpipe), in a process of its own: a map file
// with a terrain of two tiles loaded from disk, the view made on it, its camera held still
// above the map, and the frame it draws against a committed picture (MG_UPDATE_PICTURES=1
// writes it).

#include "Client/Ui/Game/GmView.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Client/Pref/PrApi.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <set>
#include <string>
#include <vector>

namespace {

// The client's context slots, registered before the first property context.
const bool s_registered = (MissionCliRegisterSlot(), CinematicCliRegisterSlot(), CharCliRegisterSlot(), true);

constexpr uint32_t WIDTH = 320;
constexpr uint32_t HEIGHT = 240;

uint16_t Rgb565(unsigned r, unsigned g, unsigned b) { return (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }

// A 256 x 256 DXT3 tile: a checker of two shades of its colour, opaque.
std::string TileFile(unsigned r, unsigned g, unsigned b) {
    void** image = GrImageCreate(GR_FORMAT_DXT3, {256, 256}, 1, nullptr);
    uint8_t* blocks = (uint8_t*)image[0];
    for (unsigned by = 0; by < 64; ++by)
        for (unsigned bx = 0; bx < 64; ++bx) {
            uint8_t* block = blocks + 16 * (by * 64 + bx);
            memset(block, 0xFF, 8);
            bool dark = ((bx / 8) + (by / 8)) % 2;
            uint16_t c = dark ? Rgb565(r * 3 / 4, g * 3 / 4, b * 3 / 4) : Rgb565(r, g, b);
            memcpy(block + 8, &c, 2);
            memcpy(block + 10, &c, 2);
            memset(block + 12, 0, 4);
        }
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSaveToMemory(&file, u"tile.dds", image, nullptr, GR_FORMAT_DXT3, {256, 256}, 1));
    GrImageFree(image);
    return std::string((const char*)file.Ptr(), file.Count());
}

// The 6144 x 6144 map of gentle terrain: grass and earth in bands, its tile files beside it.
std::u16string WriteMap(const std::filesystem::path& folder) {
    std::u16string names;
    const unsigned colors[2][3] = {{90, 150, 60}, {150, 110, 70}};
    for (unsigned i = 0; i < 2; ++i) {
        std::filesystem::path path = folder / ("tile" + std::to_string(i) + ".dds");
        TestWriteFile(path, TileFile(colors[i][0], colors[i][1], colors[i][2]));
        names += path.u16string() + u'\0';
    }
    TestTerrain t = TestTerrainRandom(5, 64, 64, 2, true);
    for (uint32_t i = 0; i < t.tileIds.size(); ++i) {
        uint32_t chunk = i / 1024, x = (chunk % 2) * 32 + i % 32, y = (chunk / 2) * 32 + i % 1024 / 32;
        t.tileIds[i] = (uint8_t)((x / 8 + y / 12) % 2);
    }
    std::vector<uint8_t> intensity(64 * 64, 200);
    std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_BLOATED);
    chunks.push_back({MAP_COMPONENT_TERRAIN, TEST_MAP_DATA, TEST_MAP_BLOATED, TestTerrainBloated(t, intensity)});
    chunks.push_back({MAP_COMPONENT_TERRAIN, TEST_MAP_DEPENDENCIES, TEST_MAP_BLOATED, TestMapDependencies(names)});
    std::filesystem::path map = folder / "Fixture.map";
    TestWriteFile(map, TestMapFileMake(3, chunks));
    return map.u16string();
}

TEST_SCREEN(GmViewScreenTest, TheViewDrawsTheMapsTerrainFromAFixedCamera) {
    std::filesystem::path folder = TestMakeTempFolder("GmViewScreen");
    // The archive belongs to the test's thread, before the screen's context starts.
    TestDataArchive archive;
    archive.MakeFolder("GmViewScreenArchive");
    ASSERT_TRUE(archive.Open());
    TestScreenParams params;
    params.width = WIDTH;
    params.height = HEIGHT;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    PrefInit();
    // The HUD's titles: one string file whose range takes in every id they name.
    CTestTextFileLoader loader;
    const char16_t* const strings[] = {u""};
    // The text module keeps the path: it lives as long as the test.
    const std::u16string textPath = TestArchivePath(1000);
    CtlTestLoadStrings(&loader, textPath, strings, 1, 1u << 17);
    std::u16string path = WriteMap(folder);
    {
        TestLogLines log;
        ASSERT_TRUE(MapCreate(path.c_str(), 0, nullptr, nullptr));
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    }
    ASSERT_TRUE(MapGetCurrent() && MapGetCurrent()->terrain);
    EXPECT_EQ(MapGetCurrent()->terrain->texMgr.tiles.Count(), 2u);

    uint32_t view = FrameCreate(0, GM_VIEW_STYLE | FRAME_STYLE_FILL, CONTROL_GAME_VIEW, GmViewFrameProc, 0, nullptr);
    ASSERT_NE(view, 0u);
    // From south-west of the map, above it (up is -z), looking at its middle.
    GmCamView camera = {{-2500, -4500, -3000}, {0, 0, -100}, 1.0471976f};  // 60 degrees
    GmCamSetView(camera);
    // The terrain builds its chunks over a few frames.
    screen.Advance(1.0f);
    EXPECT_NE(GmViewGetState()->flags & GM_VIEW_FLAG_SCENE_DRAWN, 0u);
    EXPECT_FLOAT_EQ(GmViewGetState()->cameraPosition[1], -4500);
    std::vector<uint32_t> picture = screen.Picture();
    ASSERT_EQ(picture.size(), (size_t)WIDTH * HEIGHT);
    std::set<uint32_t> colours(picture.begin(), picture.end());
    EXPECT_GT(colours.size(), 16u);
    screen.ExpectPicture(std::string(MG_UI_GAME_TEST_DATA) + "/game-view-terrain.png", 3, 64);
    FrameDestroy(view);
    MapDestroy();
    PrefShutdown();
    screen.Quit();
}

}  // namespace
