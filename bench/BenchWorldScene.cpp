// The world scene at 1,024 x 768 on Mesa's llvmpipe (the OpenGL ES device on SDL's off-screen
// driver, the frame system ticking as the program's does): the game view over the stand-ins'
// generated world (terrain, sky, props, the pond) with the character's body model standing
// at the spawn point, seen as the player's camera sees it, each frame laid
// out, drawn and presented; against the same window only clearing and presenting (no view
// and the frame system left out), the most frames this machine's rasteriser gives. Both wait
// for the rasteriser at each frame's end. The ratio is the world scene's frame rate against
// that limit, and frames_per_second is each run's own.

#include "Base/Rtl/Handle.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmView.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TnStandIns.h"
#include "Tests/Support/TnWorld.h"
#include "Tests/Support/TnWorldFiles.h"
#include "Tests/Support/TestSupport.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <math.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WORLD_WIDTH = 1024;
constexpr uint32_t WORLD_HEIGHT = 768;

// One screen for the process (an interactive context can be made only once), made on first
// use and left to the process's end.
struct WorldScene {
    std::filesystem::path folder;
    TestDataArchive archive;
    std::unique_ptr<TestScreen> screen;
    CTestTextFileLoader loader;
    std::u16string textPath;
    uint32_t view = 0;
    bool ready = false;

    WorldScene() {
        MissionCliRegisterSlot();
        CinematicCliRegisterSlot();
        CharCliRegisterSlot();
        folder = TestMakeTempFolder("BenchWorldScene");
        archive.MakeFolder("BenchWorldSceneArchive");
        if (!archive.Open())
            return;
        TestScreenParams params;
        params.width = WORLD_WIDTH;
        params.height = WORLD_HEIGHT;
        screen = std::make_unique<TestScreen>(params);
        if (!screen->IsOpen())
            return;
        PrefInit();
        const char16_t* const strings[] = {u""};
        textPath = TestArchivePath(1000);
        CtlTestLoadStrings(&loader, textPath, strings, 1, 1u << 17);
        // The stand-ins' generated world, stored as the download leaves it.
        std::vector<TnWorldFile> files;
        std::string error;
        if (!TnWorldFilesRead(TnStandIns::WorldData(), &files, &error))
            return;
        for (const TnWorldFile& file : files)
            if (!TestModelWriteArchive(file.baseId, 0, file.bytes) ||
                ModelFileBloat(file.baseId, (uint32_t)file.bytes.size(), file.bytes.data(), nullptr) != 1)
                return;
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, TN_WORLD_MAP_FILE_ID);
        if (!MapCreate(path, 0, nullptr, nullptr))
            return;
        view = FrameCreate(0, GM_VIEW_STYLE | FRAME_STYLE_FILL, CONTROL_GAME_VIEW, GmViewFrameProc, 0, nullptr);
        if (!view)
            return;
        // West of the spawn point and above it (up is -z), looking east past the crates to
        // the pond, as the player's camera does.
        GmCamSetView(GmCamView{{TN_WORLD_SPAWN_X - 600, TN_WORLD_SPAWN_Y - 200, -500},
                               {TN_WORLD_MAP_HALF - 300, TN_WORLD_SPAWN_Y - 200, 0}, 1.0471976f});
        // The character's body model standing at the spawn point.
        HModel model = ModelCreate(ModelTestPath(TN_WORLD_BODY_FILE_ID).c_str(), {0, 0, 0}, 0, nullptr);
        if (!model)
            return;
        AvGhost* ghost = AvGhostCreateAtPoint(model, 0, INFINITY,
                                              Vec3{TN_WORLD_SPAWN_X, TN_WORLD_SPAWN_Y, TN_WORLD_GROUND_Z}, 0);
        HandleClose(model);
        if (!ghost)
            return;
        // The terrain builds its chunks over the first frames.
        screen->Advance(1.0f);
        // Drawn, and not one colour.
        std::vector<uint32_t> picture = screen->Picture();
        std::set<uint32_t> colours(picture.begin(), picture.end());
        ready = (GmViewGetState()->flags & GM_VIEW_FLAG_SCENE_DRAWN) != 0 && colours.size() > 16;
    }
};

WorldScene* s_scene;

// At the program's end, before the pool's own shutdown (registered later, run earlier): the
// screen's context ends and the archive closes.
void EndScene() {
    WorldScene* scene = s_scene;
    s_scene = nullptr;
    if (scene->screen && scene->screen->IsOpen()) {
        AvGhostShutdown();
        if (scene->view)
            FrameDestroy(scene->view);
        MapDestroy();
        PrefShutdown();
        scene->screen->Quit();
    }
    scene->screen.reset();
    scene->archive.Close();
    std::filesystem::remove_all(scene->folder);
    delete scene;
}

WorldScene& Scene() {
    if (!s_scene) {
        s_scene = new WorldScene;
        atexit(EndScene);
    }
    return *s_scene;
}

// Waits for the rasteriser: a pixel read back needs the whole frame drawn.
void Finish(HGrDevice device) {
    const uint32_t size[2] = {1, 1};
    uint32_t pixel = 0;
    GrDeviceReadPixels(device, GR_FORMAT_ARGB_8888, size, &pixel);
    benchmark::DoNotOptimize(pixel);
}

// Frames as the rate of their pixels' bytes, so that the ratio of two runs is the ratio of
// their frame rates; frames_per_second is the run's own.
void Report(benchmark::State& state, double seconds) {
    state.SetBytesProcessed((int64_t)state.iterations() * WORLD_WIDTH * WORLD_HEIGHT * 4);
    state.counters["frames_per_second"] = seconds > 0 ? (double)state.iterations() / seconds : 0;
}

// A whole program frame: the frame system's tick lays the interface out, the game view draws
// the world, and the frame is presented.
void BenchWorldSceneFrame(benchmark::State& state) {
    WorldScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("the world scene did not come up on llvmpipe");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        scene.screen->Tick();
        Finish(scene.screen->Device());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, seconds);
}

// The same window and device only cleared and presented.
void BenchClearPresentFrame(benchmark::State& state) {
    WorldScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("the world scene did not come up on llvmpipe");
        return;
    }
    HGrDevice device = scene.screen->Device();
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        GrDeviceClear(device, 3, 0xFF204060);
        GrDeviceEndFrame(device);
        Finish(device);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, seconds);
}

}  // namespace

// Real time: the rasteriser's threads do the drawing, so the calling thread's CPU time says
// nothing of the frame rate the ratio compares.
BENCHMARK(BenchWorldSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchClearPresentFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
static const bool s_worldSceneRatio =
    (BenchAddRatio("BenchWorldSceneFrame/real_time", "BenchClearPresentFrame/real_time"), true);
