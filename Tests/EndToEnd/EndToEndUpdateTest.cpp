// The program's start as a user meets it once the program is installed: the stand-ins leave
// the run folder's copy registered as an installation does, so the start takes the update
// road with its window (the download's progress) and hands over to the game window with the
// log-in screen, on a private Xvfb display.

#include "Tests/EndToEnd/EtRun.h"

#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The update window's title; the game window has its own.
const char* UpdateTitle() {
    return ConstTxtEmbGet(52);
}
constexpr const char* GAME_TITLE = "Tarnwold Quellane";

std::string Reference(const char* name) {
    return std::string(MG_END_TO_END_TEST_DATA) + "/" + name;
}

// Lines of the log that would say the hand-over from the update window went wrong.
const char* const HAND_OVER_FAULTS[] = {
    "eglMakeCurrent failed",  // a context of the update window's left current on the thread
    "The user interface did not start",
    "Download failed",
    "Executable patched",
};

// The update window shows the download under way (the stand-in holds its deliveries for as
// long as the test looks), and once they flow the download completes, the game starts and
// its window shows the log-in screen, the update window gone; quitting ends with 0.
TEST(EndToEndUpdateTest, TheInstalledProgramShowsTheUpdateWindowThenTheLogInScreen) {
    EtRun run("EtUpdate");
    // The settings folder the harness gives the program.
    ASSERT_TRUE(run.World().RegisterInstall(run.Root() / "home/.config"));
    run.World().FileServer().Hold(true);
    if (!run.Start(EtDisplay::X, {"-windowed"}, true, {"TN_TEST_TICK_MS=16"}))
        GTEST_SKIP() << run.Reason();

    TestXWindow update;
    ASSERT_TRUE(run.FindWindow(UpdateTitle(), &update)) << run.Log();
    // The large window, every coordinate halved on the display's 1024 x 768 (not the
    // installation's 512 x 360 one).
    EXPECT_EQ(update.width, 640);
    EXPECT_EQ(update.height, 400);
    // The server has answered and the start-up files are asked for: the download is under
    // way, and nothing arrives while the deliveries are held.
    ASSERT_TRUE(EtRun::WaitUntil([&] { return !run.World().FileServer().Requests().empty(); })) << run.Log();
    std::vector<uint32_t> shot;
    ASSERT_TRUE(run.ShotSettled(update, &shot)) << run.Log();
    EXPECT_GT(EtCountUnlike(shot), 1000u) << "the update window is one colour";
    TestExpectPicture(Reference("update-x.png"), shot.data(), (uint32_t)update.width, (uint32_t)update.height, 8,
                      200);
    EXPECT_EQ(run.Log().find("Game start"), std::string::npos) << run.Log();
    EXPECT_TRUE(run.Running());

    run.World().FileServer().Hold(false);
    ASSERT_TRUE(run.WaitLog("Game started")) << run.Log();
    TestXWindow game;
    ASSERT_TRUE(run.FindWindow(GAME_TITLE, &game)) << run.Log();
    EXPECT_TRUE(EtRun::WaitUntil([&] { return !run.X().HasWindow(UpdateTitle()); }))
        << "the update window stays after the game's start";
    // The log-in screen, as the road without the update window draws it.
    std::vector<uint32_t> login;
    ASSERT_TRUE(EtRun::WaitUntil([&] {
        return !run.Running() || (run.ShotSettled(game, &login) && EtCountUnlike(login) > 1000);
    })) << run.Log();
    ASSERT_TRUE(run.Running()) << run.Log();
    // A caret blinking leaves a few hundred pixels apart.
    TestExpectPicture(Reference("login-x.png"), login.data(), (uint32_t)game.width, (uint32_t)game.height, 8, 2000);

    std::string log = run.Log();
    for (const char* fault : HAND_OVER_FAULTS)
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

// Headless, on SDL's off-screen driver (a video driver asked for by name), the update still
// runs in its window, unseen, and hands over to the game window on the surfaceless device.
TEST(EndToEndUpdateTest, OnTheOffScreenDriverTheUpdateWindowHandsOverToTheGame) {
    EtRun run("EtUpdateHeadless");
    ASSERT_TRUE(run.World().RegisterInstall(run.Root() / "home/.config"));
    ASSERT_TRUE(run.Start(EtDisplay::HEADLESS, {"-windowed"}, true)) << run.Reason();
    ASSERT_TRUE(run.WaitLog("Game started")) << run.Log();
    std::string log = run.Log();
    // The lines of the update without its window.
    EXPECT_EQ(log.find("No display for the update window"), std::string::npos) << log;
    EXPECT_EQ(log.find("Download progress: connecting"), std::string::npos) << log;
    for (const char* fault : HAND_OVER_FAULTS)
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    EXPECT_TRUE(run.Running());
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

}  // namespace
