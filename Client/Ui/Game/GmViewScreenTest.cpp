// The game view on a whole screen (TestScreen, llvmpipe), in a process of its own: a map file
// with a terrain of two tiles loaded from disk, the view made on it, its camera held still
// above the map, and the frame it draws against a committed picture (MG_UPDATE_PICTURES=1
// writes it).

#include "Client/Ui/Game/GmView.h"
#include "Client/AgentView/AvGhost.h"
#include "Engine/Model/ModelTestFixture.h"

#include "Base/Rtl/Handle.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Client/Pref/PrApi.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestTerrainMap.h"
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

// The 6144 x 6144 map of gentle terrain: grass and earth in bands.
constexpr TestBandedTerrain VIEW_TERRAIN = {{{90, 150, 60}, {150, 110, 70}}, 8, 3, 4, 200, "Fixture.map"};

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
    std::u16string path = TestWriteBandedTerrainMap(folder, VIEW_TERRAIN);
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

    // What the agent views hold is drawn with the world: an effect model standing in the
    // middle of the map changes the middle of the picture.
    const TestModelGeometry boxes = ModelTestBoxes(1);
    TestModelSkeleton skeleton;
    ASSERT_TRUE(TestModelWriteArchive(0x6760, 2, TestModelExpanded(&boxes, &skeleton)));
    HModel model = ModelCreate(ModelTestPath(0x6760).c_str(), {0, 0, 0}, 0, nullptr);
    ASSERT_TRUE(model);
    AvGhost* ghost = AvGhostCreateAtPoint(model, 0, INFINITY, Vec3{0, 0, -100}, 0);
    HandleClose(model);
    ASSERT_TRUE(ghost);
    AvGhostSetScale(ghost, 200);
    screen.Advance(0.1f);
    std::vector<uint32_t> withGhost = screen.Picture();
    ASSERT_EQ(withGhost.size(), picture.size());
    unsigned changed = 0;
    for (uint32_t y = HEIGHT / 4; y < HEIGHT * 3 / 4; ++y)
        for (uint32_t x = WIDTH / 4; x < WIDTH * 3 / 4; ++x)
            changed += withGhost[y * WIDTH + x] != picture[y * WIDTH + x];
    EXPECT_GT(changed, 100u) << "the effect model reaches the game view's frame";
    // The views hand each frame references of their own: the view closes them once the
    // frame is drawn, so frames that draw the same leave as many handles as they found.
    unsigned live = HandleGetLiveCount();
    screen.Advance(0.1f);
    EXPECT_EQ(HandleGetLiveCount(), live) << "the agent views' models of a frame are closed after it";
    AvGhostShutdown();
    FrameDestroy(view);
    MapDestroy();
    PrefShutdown();
    screen.Quit();
}

}  // namespace
