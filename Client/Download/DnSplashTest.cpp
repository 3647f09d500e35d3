#include "Client/Download/DnSplash.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Os/Linux/Install/InInstallTestInit.h"
#include "Base/Os/Linux/OsPatchTestHome.h"
#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Client/Download/DnApi.h"
#include "Base/Os/Linux/OsInput.h"
#include "Client/Download/DnDlg.h"
#include "Client/Download/DnTestSupport.h"
#include "Tests/Support/FileSrvStandIn.h"

#include <atomic>
#include <thread>

namespace {

TEST(DnSplash, TheLargeWindowIsHalvedOnAScreenSmallerThanItAtTheDisplaysScale) {
    const struct {
        int width, height;
        float scale;
        bool half;
    } cases[] = {
        {1024, 768, 1.f, true},  {1280, 800, 1.f, false}, {1279, 1024, 1.f, true}, {1920, 1080, 1.5f, true},
        {1920, 1200, 1.5f, false}, {2560, 1600, 2.f, false}, {2560, 1599, 2.f, true}, {0, 0, 1.f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IDnSplashIsHalfSize({c.width, c.height}, c.scale), c.half) << c.width << "x" << c.height;
}

// Host names that resolve to nothing: the file client ends in its connection failure.
class DnSplashX : public DnTestX {
protected:
    void StartFailing() {
        OpenArchive("DnSplashTest");
        WriteSettings(FileSrvStandIn::Settings(1, 1, {}, 300));
        DownloadSetMode(true);
    }
    // The window's side runs here, the user's on a thread of its own: it waits for the
    // screen, looks at it and presses what is at (x, y) of the window's client area.
    std::thread User(unsigned screen, int width, const char* picture, int x, int y) {
        return std::thread([=, this] {
            TestXWindow shown;
            if (!m_x.FindWindow(DnTestTitle(), &shown, 10000, width))
                return GiveUp("window's first");
            m_shown = shown;
            if (!DnTestWaitFor([&] { return IDnSplashGetScreen() == screen; }, 30000))
                return GiveUp("awaited");
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            if (picture)
                CheckPicture(shown, picture);
            m_clicked = m_x.Click(shown.x + x, shown.y + y);
        });
    }
    // When the screen waited for never comes, the window is closed so that the update ends
    // and the test fails rather than hangs.
    void GiveUp(const char* waitedFor) {
        ADD_FAILURE() << "no " << waitedFor << " screen; the screen is " << IDnSplashGetScreen();
        if (DnDlg* window = IDnSplashGetWindow())
            OsInputPostAsync(window->GetId(), OS_WM_CLOSE, 0, 0);
    }
    TestXWindow m_shown;
    std::atomic<bool> m_clicked{false};
};

// On a screen of 1024 x 768 the large window opens at 640 x 400, every coordinate halved;
// its failure screen's OK ends the update with false.
TEST_F(DnSplashX, OnASmallScreenTheLargeWindowOpensHalvedAndOkOnItsFailureEndsIt) {
    StartFailing();
    std::thread user = User(DNSPLASH_SCREEN_CONNECT_FAILED, 640, "LargeFailedHalf.bmp", 1150 / 2, 584 / 2);
    EXPECT_FALSE(DownloadStartUpdate(false, false, true, 0));
    user.join();
    EXPECT_TRUE(m_clicked);
    EXPECT_EQ(m_shown.width, 640);
    EXPECT_EQ(m_shown.height, 400);
    EXPECT_EQ(IDnSplashGetWindow(), nullptr);
    DownloadShutdown();
}

void AddWord(std::string* bytes, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back((char)(w >> (8 * i)));
}

// The start-up manifest from a server that has it: the game may start, and the window stays
// up, showing the download's end, until the game closes it.
TEST_F(DnSplashX, ACompleteUpdateLetsTheGameStartWithTheWindowUpUntilClosed) {
    OpenArchive("DnSplashComplete");
    FileSrvStandIn srv({2});
    const uint32_t depTable = 0x7F000001, offset = 0x01000000;
    srv.SetIds(ConstManifestGetProgramFileId(), depTable);
    std::string table;
    AddWord(&table, 0);
    unsigned count = 0;
    const uint32_t* ids = ConstManifestGet(0, &count);
    for (unsigned i = 0; i < count; ++i) {
        if (ConstFileIdIsPlaceholder(ids[i]))
            continue;
        AddWord(&table, ids[i] + offset);
        AddWord(&table, ids[i]);
        AddWord(&table, 0);
        srv.SetFile(ids[i] + offset, std::string(3000, (char)i));
    }
    srv.SetFile(depTable, table);
    WriteSettings(FileSrvStandIn::Settings(srv.Port(), srv.Port(), {{1, 2}}));
    DownloadSetMode(true);
    // The update takes SDL itself, as at the program's start.
    OsSdlRelease();
    EXPECT_TRUE(DownloadStartUpdate(false, false, true, 0));
    DnDlg* window = IDnSplashGetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsOpen());
    EXPECT_EQ(IDnSplashGetScreen(), DNSPLASH_SCREEN_STATUS);
    EXPECT_EQ(window->Find(2)->value, 100u) << "the bar full";
    EXPECT_EQ(window->Find(3)->text, "Loading");
    DownloadCloseDialog();
    EXPECT_EQ(IDnSplashGetWindow(), nullptr);
    // The game window, made on this thread meanwhile, keeps SDL after the hand-over.
    EXPECT_TRUE(OsSdlIsHeld());
    Settle();
    EXPECT_FALSE(m_x.HasWindow(DnTestTitle()));
    DownloadShutdown();
}

class DnSplashLargeX : public DnSplashX {
protected:
    void Screen(int* width, int* height) override {
        *width = 1600;
        *height = 1000;
    }
};

TEST_F(DnSplashLargeX, OnALargeScreenTheWindowHasItsFullSize) {
    StartFailing();
    std::atomic<bool> checked{false};
    std::thread user([&] {
        if (!DnTestWaitFor([&] { return IDnSplashGetScreen() == DNSPLASH_SCREEN_CONNECT_FAILED; }, 30000))
            return GiveUp("connection failure");
        TestXWindow shown;
        if (!m_x.FindWindow(DnTestTitle(), &shown, 10000, 1280))
            return GiveUp("full-size window's");
        checked = shown.height == 800;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_clicked = m_x.Click(shown.x + 1150, shown.y + 584);
    });
    EXPECT_FALSE(DownloadStartUpdate(false, false, true, 0));
    user.join();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(m_clicked);
    DownloadShutdown();
}

// Installing, the classic window takes the update: its connection failure, then OK.
TEST_F(DnSplashX, InstallingTheClassicWindowShowsTheConnectionFailure) {
    TestHome home("DnSplashInstallFailed");
    StartFailing();
    std::thread user = User(DNSPLASH_SCREEN_CONNECT_FAILED, DNDLG_CLASSIC_WIDTH, "ClassicFailed.bmp", 432, 328);
    EXPECT_FALSE(DownloadStartUpdate(true, false, false, 0));
    user.join();
    EXPECT_TRUE(m_clicked);
    DownloadShutdown();
}

// An installation from a server that answers: the location screen, its OK, the program
// downloaded; no key signed it, so it is not installed and the failure screen says so.
TEST_F(DnSplashX, AnInstallationTakesOnlyASignedProgram) {
    TestHome home("DnSplashInstall");
    TestInstallInit();
    OpenArchive("DnSplashInstall");
    const uint32_t programFileId = ConstManifestGetProgramFileId() + 1;
    FileSrvStandIn srv({2});
    srv.SetIds(programFileId, 0x7F000001);
    srv.SetFile(0x7F000001, std::string(4, '\0'));
    srv.SetFile(programFileId, "an image no key signed");
    WriteSettings(FileSrvStandIn::Settings(srv.Port(), srv.Port(), {{1, 2}}));
    DownloadSetMode(true);
    std::atomic<unsigned> seen{0};
    std::thread user([&] {
        TestXWindow shown;
        if (!m_x.FindWindow(DnTestTitle(), &shown, 10000, DNDLG_CLASSIC_WIDTH))
            return GiveUp("window's first");
        if (!DnTestWaitFor([&] { return IDnSplashGetScreen() == DNSPLASH_SCREEN_LOCATION; }, 30000))
            return GiveUp("location");
        seen = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_x.Click(shown.x + 432, shown.y + 328);
        if (!DnTestWaitFor([&] { return IDnSplashGetScreen() == DNSPLASH_SCREEN_INSTALL_FAILED; }, 30000))
            return GiveUp("installation failure");
        seen = 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_clicked = m_x.Click(shown.x + 432, shown.y + 328);
    });
    EXPECT_FALSE(DownloadStartUpdate(true, false, false, 0));
    user.join();
    EXPECT_EQ(seen, 2u);
    EXPECT_TRUE(m_clicked);
    bool asked = false;
    for (const FileSrvStandInRequest& r : srv.Requests())
        asked |= r.fileId == programFileId;
    EXPECT_TRUE(asked);
    char16_t installed[MAX_PATH];
    EXPECT_FALSE(InGetInstallPath(MAX_PATH, installed) && installed[0]);
    DownloadShutdown();
}

// Inside one event dispatch, where the context's clock stands still (as in the program's
// start), the installation's window still moves on from its connecting screen once the
// server has answered: to the location screen.
TEST_F(DnSplashX, WhileTheContextsClockStandsStillTheInstallationReachesItsLocationScreen) {
    TestHome home("DnSplashInstallFrozen");
    TestInstallInit();
    OpenArchive("DnSplashInstallFrozen");
    FileSrvStandIn srv({2});
    srv.SetIds(ConstManifestGetProgramFileId() + 1, 0x7F000001);
    srv.SetFile(0x7F000001, std::string(4, '\0'));
    WriteSettings(FileSrvStandIn::Settings(srv.Port(), srv.Port(), {{1, 2}}));
    DownloadSetMode(true);
    std::atomic<bool> located{false};
    std::thread user([&] {
        if (!DnTestWaitFor([&] { return IDnSplashGetScreen() == DNSPLASH_SCREEN_LOCATION; }, 30000))
            return GiveUp("location");
        located = true;
        // Closed there: the update ends without installing.
        if (DnDlg* window = IDnSplashGetWindow())
            OsInputPostAsync(window->GetId(), OS_WM_CLOSE, 0, 0);
    });
    {
        DnTestFrozenClock frozen;
        EXPECT_FALSE(DownloadStartUpdate(true, false, false, 0));
    }
    user.join();
    EXPECT_TRUE(located);
    DownloadShutdown();
}

using DnChoiceX = DnTestX;

TEST_F(DnChoiceX, TheChoiceWindowShowsThePathAndItsLinksGiveTheChoices) {
    const struct {
        bool cafe, patch;
        int y;
        unsigned choice;
        const char* picture;
    } cases[] = {
        {false, false, 268, DNSPLASH_CHOICE_REINSTALL, "Choice.bmp"},
        {true, true, 236, DNSPLASH_CHOICE_RUN, "ChoiceCafePatch.bmp"},
        {false, false, 300, DNSPLASH_CHOICE_UNINSTALL, nullptr},
    };
    for (const auto& c : cases) {
        // The last case's window gone first, so that the one found is this case's.
        ASSERT_TRUE(DnTestWaitFor([&] {
            OsWindowPump(false);
            return !m_x.HasWindow(DnTestTitle());
        }));
        std::atomic<bool> clicked{false};
        std::thread user([&] {
            TestXWindow shown;
            if (!m_x.FindWindow(DnTestTitle(), &shown))
                return;
            // The pointer off the links, where the last case's click left it.
            m_x.MoveTo(shown.x + 4, shown.y + 4);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (c.picture)
                CheckPicture(shown, c.picture);
            clicked = m_x.Click(shown.x + 200, shown.y + c.y);
        });
        EXPECT_EQ(DnSplashChoose(u"/opt/Tarnwold/Tn", c.cafe, c.patch), c.choice);
        user.join();
        EXPECT_TRUE(clicked);
    }
}

}  // namespace
