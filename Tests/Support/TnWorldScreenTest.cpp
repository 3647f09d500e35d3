// The stand-ins' generated world drawn by the game view on a whole screen (TestScreen,
// llvmpipe), in a process of its own: every file the build generated stored in the archive as
// the download leaves it, the map loaded by the archive path the game server names, the
// camera above the spawn point looking east over the crates to the pond, and the frame
// against a committed picture (MG_UPDATE_PICTURES=1 writes it).

#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmView.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/Gles3/GlFragmentLean.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Model/MdlBloat.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestTextFiles.h"
#include "Tests/Support/TnStandIns.h"
#include "Tests/Support/TnWorld.h"
#include "Tests/Support/TnWorldFiles.h"

#include <set>
#include <string>
#include <vector>

namespace {

// The client's context slots, registered before the first property context.
const bool s_registered = (MissionCliRegisterSlot(), CinematicCliRegisterSlot(), CharCliRegisterSlot(), true);

constexpr uint32_t WIDTH = 320;
constexpr uint32_t HEIGHT = 240;

TEST_SCREEN(TnWorldScreenTest, TheGeneratedWorldDrawsItsGroundSkyCratesAndPond) {
    // The archive belongs to the test's thread, before the screen's context starts.
    TestDataArchive archive;
    archive.MakeFolder("TnWorldScreen");
    ASSERT_TRUE(archive.Open());
    std::vector<TnWorldFile> files;
    std::string error;
    ASSERT_TRUE(TnWorldFilesRead(TnStandIns::WorldData(), &files, &error)) << error;
    for (const TnWorldFile& file : files) {
        ASSERT_TRUE(TestModelWriteArchive(file.baseId, 0, file.bytes));
        ASSERT_EQ(ModelFileBloat(file.baseId, (uint32_t)file.bytes.size(), file.bytes.data(), nullptr), 1);
    }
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
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, TN_WORLD_MAP_FILE_ID);
    ASSERT_TRUE(MapCreate(path, 0, nullptr, nullptr));
    ASSERT_TRUE(MapGetCurrent() && MapGetCurrent()->terrain);
    EXPECT_EQ(MapGetCurrent()->terrain->texMgr.tiles.Count(), TN_WORLD_TILES);

    uint32_t view = FrameCreate(0, GM_VIEW_STYLE | FRAME_STYLE_FILL, CONTROL_GAME_VIEW, GmViewFrameProc, 0, nullptr);
    ASSERT_NE(view, 0u);
    // West of the spawn point and above it (up is -z), looking east past the crates to the pond.
    GmCamView camera = {{TN_WORLD_SPAWN_X - 600, TN_WORLD_SPAWN_Y - 200, -500},
                        {TN_WORLD_MAP_HALF - 300, TN_WORLD_SPAWN_Y - 200, 0},
                        1.0471976f};  // 60 degrees
    GmCamSetView(camera);
    // The terrain builds its chunks over a few frames.
    screen.Advance(1.0f);
    EXPECT_NE(GmViewGetState()->flags & GM_VIEW_FLAG_SCENE_DRAWN, 0u);
    std::vector<uint32_t> picture = screen.Picture();
    ASSERT_EQ(picture.size(), (size_t)WIDTH * HEIGHT);
    std::set<uint32_t> colours(picture.begin(), picture.end());
    EXPECT_GT(colours.size(), 16u);
    screen.ExpectPicture(std::string(MG_TN_WORLD_TEST_DATA) + "/tn-world.png", 3, 64);
    // The draws that cannot discard take the fragment shaders' twins without the discard
    // tests: the world's pixels are those the full shaders give, bit for bit.
    GlFragmentLeanEnable(false);
    screen.Tick();
    const std::vector<uint32_t> full = screen.Picture();
    GlFragmentLeanEnable(true);
    screen.Tick();
    EXPECT_TRUE(screen.Picture() == full) << "the twins drew other pixels";
    FrameDestroy(view);
    MapDestroy();
    PrefShutdown();
    screen.Quit();
}

}  // namespace
