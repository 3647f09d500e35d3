// The whole program against the stand-in servers on loopback, as a user meets it: started as
// its own process with its window on a private Xvfb display (input through XTEST, the
// screen's pictures against references made on llvmpipe) and headless on the surfaceless
// device, from the update to the log-in screen and on; and the faults on that road, each a
// case of its own.

#include "Tests/EndToEnd/EtRun.h"

#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Tests/Support/TestPicture.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The program's window title, the same for the update window, its error window and the game
// window.
const char* Title() {
    return ConstTxtEmbGet(52);
}

std::string Reference(const char* name) {
    return std::string(MG_END_TO_END_TEST_DATA) + "/" + name;
}

// The file server refuses every connection: the update window shows its error and the
// program ends with a failure, never reaching the game.
TEST(EndToEndXTest, AFileServerRefusingTheDownloadShowsTheUpdateError) {
    EtRun run("EtRefused");
    run.World().FileServer().Refuse(0);
    // The file client gives up on a server that does not answer within two seconds.
    uint16_t port = run.World().FileServer().Port();
    ASSERT_TRUE(TnStandIns::WriteSettings(run.World().Folder(), FileSrvStandIn::Settings(port, port, {{1, 1}}, 2000)));
    if (!run.Start(EtDisplay::X, {}, true))
        GTEST_SKIP() << run.Reason();
    TestXWindow window;
    ASSERT_TRUE(run.FindWindow(Title(), &window)) << run.Log();
    ASSERT_EQ(window.width, 512);
    ASSERT_EQ(window.height, 360);
    // "Connecting" first; then the error with its OK button, whose face is light.
    std::vector<uint32_t> shot;
    ASSERT_TRUE(EtRun::WaitUntil([&] {
        return run.Shot(window, &shot) && (shot[(size_t)328 * window.width + 400] & 0xFF) > 0xA0;
    })) << run.Log();
    ASSERT_TRUE(run.ShotSettled(window, &shot));
    TestExpectPicture(Reference("UpdateRefused.png"), shot.data(), (uint32_t)window.width, (uint32_t)window.height, 8,
                      200);
    EXPECT_TRUE(run.Running());
    ASSERT_TRUE(run.X().Click(window.x + 432, window.y + 328));
    EXPECT_EQ(run.Wait(), 2) << run.Log();
    EXPECT_EQ(run.Log().find("Game start"), std::string::npos) << run.Log();
    EXPECT_FALSE(run.X().HasWindow(Title()));
}

}  // namespace
