// The whole program against the stand-in servers on loopback, as a user meets it: started as
// its own process with its window on a private Xvfb display (input through XTEST, the
// screen's pictures against references made on llvmpipe) and headless on the surfaceless
// device, from the update to the log-in screen and on; and the faults on that road, each a
// case of its own.

#include "Tests/EndToEnd/EtRun.h"

#include "Base/Rtl/Product.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Mission/Cli/MsCliGameReconnect.h"
#include "Net/Cli/GcGameCmd.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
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


// The test hooks on the program's own start headless: fixed ticks and the drive folder are
// taken (a tick length out of range is refused with a logged line and real ticks), the game
// starts on them, a quit request ends the program with 0 and the authentication stand-in
// sees its link closed.
TEST(EndToEndHooksTest, TheProgramStartsAndQuitsOnFixedTicks) {
    struct Case {
        const char* tickMs;
        const char* logged;
    };
    const Case cases[] = {
        {"16", "Fixed ticks of 16 ms"},
        {"101", "TN_TEST_TICK_MS=\"101\" is no tick length from 1 to 100 ms: ticks stay real"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tickMs);
        EtRun run("EtHooks");
        fs::create_directories(run.Root() / "drive");
        ASSERT_TRUE(run.Start(EtDisplay::HEADLESS, {"-windowed"}, false,
                              {std::string("TN_TEST_TICK_MS=") + c.tickMs, "TN_TEST_DRIVE=" + (run.Root() / "drive").string()}))
            << run.Reason();
        ASSERT_TRUE(run.WaitLog("Game started")) << run.Log();
        EXPECT_NE(run.Log().find(c.logged), std::string::npos) << run.Log();
        EXPECT_NE(run.Log().find("Driven from"), std::string::npos) << run.Log();
        ASSERT_TRUE(EtRun::WaitUntil([&] { return run.World().Greeted() > 0; })) << run.Log();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << run.Log();
        EXPECT_TRUE(EtRun::WaitUntil([&] { return !run.World().ClosedLinks().empty(); }));
        std::vector<std::string> closed = run.World().ClosedLinks();
        ASSERT_FALSE(closed.empty());
        EXPECT_EQ(closed.front().rfind("auth", 0), 0u) << closed.front();
    }
}

// The game window's title.
constexpr const char* GAME_TITLE = "Tarnwold Quellane";
// The engine's key codes of the keys the road presses.
constexpr unsigned KEY_ENTER = 20;
constexpr unsigned KEY_TAB = 22;
constexpr unsigned KEY_FORWARD = 87;  // W
// The game menu's buttons on the stand-ins' forms at 1024 x 768 (the menu centred, 170 x
// 160), and the middle of its last button, quit.
constexpr int MENU_BUTTON_LEFT = 438, MENU_BUTTON_TOP = 337, MENU_BUTTON_STEP = 30;
constexpr int MENU_BUTTON_WIDTH = 148, MENU_BUTTON_HEIGHT = 18;
constexpr int MENU_QUIT_X = 512, MENU_QUIT_Y = 436;
constexpr unsigned KEY_GAME_MENU = 43;  // F12, bound to the game menu unless the user binds it otherwise
// The lost link's error box over the character list, and the middle of its OK button.
constexpr int LOST_LEFT = 330, LOST_TOP = 294, LOST_WIDTH = 364, LOST_HEIGHT = 173;
constexpr int LOST_OK_X = 617, LOST_OK_Y = 430;
// The reconnect dialog after the log-in (placed in the corner, at its measured size), and
// the middle of its Yes button.
constexpr int OFFER_LEFT = 0, OFFER_TOP = 604, OFFER_WIDTH = 209, OFFER_HEIGHT = 164;
constexpr int OFFER_YES_X = 61, OFFER_YES_Y = 726;
// The program's tick on its fixed clock.
constexpr unsigned TICK_MS = 16;
// The engine's key that types a character on a US layout: letters and digits by their own
// codes, '@' on the 2, '.' on the period key, anything else on A.
unsigned KeyOf(char c) {
    if (c >= 'a' && c <= 'z')
        return (unsigned)(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return (unsigned)c;
    return c == '@' ? '2' : c == '.' ? 12u : 'A';
}

// A picture as the program showed it.
struct Shown {
    std::vector<uint32_t> argb;
    uint32_t width = 0, height = 0;
};

// The road in the program's window on a private display, or headless; the parameter says
// which. Input: typed through XTEST on the display, through the program's drive folder
// headless; held keys through the drive folder in both, so that a hold lasts a fixed number
// of ticks.
class EndToEndRoadTest : public ::testing::TestWithParam<EtDisplay> {
protected:
    EndToEndRoadTest() : m_run(GetParam() == EtDisplay::X ? "EtRoadX" : "EtRoadHeadless") {}

    bool Headless() const { return GetParam() == EtDisplay::HEADLESS; }
    std::string Mode() const { return Headless() ? "headless" : "x"; }
    std::string Reference(const std::string& what) const {
        return std::string(MG_END_TO_END_TEST_DATA) + "/" + what + "-" + Mode() + ".png";
    }
    fs::path Drive() const { return m_run.Root() / "drive"; }

    // Up to the game's start with its window (on the surfaceless device headless); false
    // (the test skipped) when the window does not come up.
    bool StartGame() {
        fs::create_directories(Drive());
        std::vector<std::string> env = {"TN_TEST_TICK_MS=" + std::to_string(TICK_MS),
                                        "TN_TEST_DRIVE=" + Drive().string()};
        if (!m_run.Start(GetParam(), {"-windowed"}, false, env)) {
            ADD_FAILURE() << m_run.Reason();
            return false;
        }
        // The game's start either ends, or stops at the window's device with the program's
        // "Unable To Start 3D Output" alert up (it waits for the user there).
        bool started = false, stuck = false;
        EtRun::WaitUntil([&] {
            std::string log = m_run.Log();
            started = log.find("Game started") != std::string::npos;
            if (!started && log.find("Game start: user interface root") != std::string::npos) {
                // The alert shows on the display; headless nothing can be seen, and a minute
                // without a step past the device is taken as the same stop.
                TestXWindow alert;
                stuck = Headless() ? !m_deviceWait--
                                   : m_run.X().FindWindow(Title(), &alert, 10) && alert.height < 400;
            }
            return started || stuck || !m_run.Running();
        });
        if (!started) {
            EXPECT_TRUE(stuck) << m_run.Log();
            return false;
        }
        if (!Headless()) {
            EXPECT_TRUE(m_run.FindWindow(GAME_TITLE, &m_window)) << m_run.Log();
        }
        return !HasFailure();
    }

    // Lines for the drive folder, renamed in whole; waits until the program has taken them.
    bool Command(const std::string& lines) {
        fs::path partial = Drive() / "command.partial";
        TestWriteFile(partial, lines);
        fs::rename(partial, Drive() / "command");
        return EtRun::WaitUntil([&] { return !fs::exists(Drive() / "command") || !m_run.Running(); }) &&
               m_run.Running();
    }

    // A left click at the client pixel: through the display, or the drive folder headless.
    bool Click(int x, int y) {
        if (!Headless())
            return m_run.X().Click(m_window.x + x, m_window.y + y);
        return Command("click " + std::to_string(x) + " " + std::to_string(y) + "\n");
    }

    // Typed text: '\t' and '\n' are the Tab and Enter keys.
    bool Type(const std::string& text) {
        if (!Headless()) {
            // A key at a time, a few ticks apart, as a person types: the whole text at once
            // loses characters between the display and the program now and then.
            for (char c : text) {
                const char one[2] = {c, 0};
                if (!m_run.X().TypeText(one))
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(4 * TICK_MS));
            }
            return true;
        }
        // Each character between the press and release of the key that makes it, as typing
        // gives it: the frame system hands a character only to the frame its key went to.
        std::string lines;
        for (char c : text) {
            unsigned key = c == '\t' ? KEY_TAB : c == '\n' ? KEY_ENTER : KeyOf(c);
            lines += "down " + std::to_string(key) + "\n";
            if (c != '\t' && c != '\n')
                lines += std::string("text ") + c + "\n";
            lines += "up " + std::to_string(key) + "\n";
        }
        return Command(lines);
    }

    bool Picture(Shown* shown) {
        if (!TakePicture(shown))
            return false;
        if (m_keepSamples)
            m_samples.push_back({std::chrono::steady_clock::now(), Samples(*shown)});
        return true;
    }

    bool TakePicture(Shown* shown) {
        if (!Headless()) {
            if (!m_run.Shot(m_window, &shown->argb))
                return false;
            shown->width = (uint32_t)m_window.width;
            shown->height = (uint32_t)m_window.height;
            return true;
        }
        fs::path file = Drive() / ("picture-" + std::to_string(++m_pictures) + ".raw");
        if (!Command("picture " + file.string() + "\n") ||
            !EtRun::WaitUntil([&] { return fs::exists(file) || !m_run.Running(); }))
            return false;
        std::string bytes = TestReadFile(file.string());
        fs::remove(file);
        if (bytes.size() < 8)
            return false;
        memcpy(&shown->width, bytes.data(), 4);
        memcpy(&shown->height, bytes.data() + 4, 4);
        if (bytes.size() != 8 + (size_t)shown->width * shown->height * 4)
            return false;
        shown->argb.resize((size_t)shown->width * shown->height);
        // The device's read gives the rows top first, as the display's shot does.
        memcpy(shown->argb.data(), bytes.data() + 8, bytes.size() - 8);
        return true;
    }

    // A picture once two in a row, half a second apart, agree but for a caret's blink, and
    // it is not one colour: the screen has settled.
    bool Settled(Shown* shown, size_t moving = 64) {
        Shown last;
        return EtRun::WaitUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!Picture(shown))
                return !m_run.Running();
            size_t differing = 0;
            if (last.argb.size() == shown->argb.size())
                for (size_t i = 0; i < shown->argb.size(); ++i)
                    differing += last.argb[i] != shown->argb[i];
            bool same = last.argb.size() == shown->argb.size() && differing < moving;
            last = *shown;
            return same && EtCountUnlike(shown->argb) > 1000;
        });
    }

    // The log-in screen's first picture that is not one colour; false when the screen stays
    // blank for half a minute after the game's start.
    bool ScreenDrawn(Shown* shown) {
        unsigned taken = 0;
        bool drawn = EtRun::WaitUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                if (!m_run.Running())
                    return true;
                if (!Picture(shown))
                    return false;
                ++taken;
                return EtCountUnlike(shown->argb) > 1000;
            },
            30000);
        if (drawn)
            Took("start to the drawn log-in screen", m_run.SpawnedAt());
        // Blank or not, the window's pictures must come.
        EXPECT_GT(taken, 0u) << m_run.Log();
        EXPECT_TRUE(m_run.Running()) << m_run.Log();
        return drawn && !HasFailure();
    }

    void ExpectPicture(const std::string& what, const Shown& shown) {
        // A caret blinking and a progress figure moving leave a few hundred pixels apart.
        TestExpectPicture(Reference(what), shown.argb.data(), shown.width, shown.height, 8, 2000);
    }

    // From the game's start through the log-in, the licence and Play into the world, as the
    // road case goes, for the cases that begin in the world; the world's settled picture.
    bool EnterWorld(Shown* world) {
        if (!StartGame())
            return false;
        Shown shown;
        if (!ScreenDrawn(&shown) || !Settled(&shown))
            return false;
#if __has_include("Tests/Support/TnAuthWorld.h") && __has_include("Tests/Support/TnGameWorld.h")
        TnAuthWorld& auth = m_run.World().AuthWorld();
        if (!Type(m_run.World().Account() + "\t" + m_run.World().Password() + "\n") ||
            !auth.WaitEvent(TnAuthEvent::LOGGED_IN))
            return false;
        Shown licence, characters;
        if (!Settled(&licence) || !Type("\n"))
            return false;
        // The list replaces the licence before Play is pressed.
        if (!EtRun::WaitUntil([&] { return !Settled(&characters) || characters.argb != licence.argb; }) ||
            !Settled(&characters))
            return false;
        // Play; from here every picture keeps a few of its pixels and its time, so that once
        // the world has settled its first frame can be found among them.
        auto playAt = std::chrono::steady_clock::now();
        m_samples.clear();
        m_keepSamples = true;
        if (!Type("\n") || !auth.WaitEvent(TnAuthEvent::TRAVEL))
            return false;
        TnGameWorld& game = m_run.World().GameWorld();
        // Pictures as fast as they come while the world loads, then a few seconds more.
        auto end = std::chrono::steady_clock::time_point::max();
        Shown loading;
        EtRun::WaitUntil([&] {
            auto now = std::chrono::steady_clock::now();
            if (end == std::chrono::steady_clock::time_point::max() && game.WaitEntered(0, 0))
                end = now + std::chrono::seconds(5);
            return now > end || !Picture(&loading);
        });
        bool settled = game.WaitEntered() && Settled(world, WORLD_MOVING);
        m_keepSamples = false;
        if (!settled)
            return false;
        std::vector<uint32_t> want = Samples(*world);
        for (const auto& [at, samples] : m_samples)
            if (SamplesAlike(samples, want)) {
                Took("Play to the first world frame", playAt, at);
                break;
            }
        return true;
#else
        return false;
#endif
    }

    // Pixels of a 4 x 4 grid over the picture, away from its edges.
    static std::vector<uint32_t> Samples(const Shown& shown) {
        std::vector<uint32_t> samples;
        for (uint32_t gy = 1; gy <= 4; ++gy)
            for (uint32_t gx = 1; gx <= 4; ++gx)
                samples.push_back(shown.argb.empty() ? 0
                                                     : shown.argb[(size_t)(shown.height * gy / 5) * shown.width +
                                                                  shown.width * gx / 5]);
        return samples;
    }

    // All but a few of the samples within a little of each other (a walker may cross one).
    static bool SamplesAlike(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        if (a.size() != b.size())
            return false;
        size_t alike = 0;
        for (size_t i = 0; i < a.size(); ++i)
            alike += EtCountUnlike({a[i], b[i]}) == 0;
        return alike + 2 >= a.size();
    }

    // A time for the notes: printed and kept as the test's property; never a condition.
    void Took(const char* what, std::chrono::steady_clock::time_point from,
              std::chrono::steady_clock::time_point to = std::chrono::steady_clock::now()) {
        double seconds = std::chrono::duration<double>(to - from).count();
        char text[32];
        snprintf(text, sizeof(text), "%.2f", seconds);
        printf("[ TIME     ] %s (%s): %s s\n", what, Headless() ? "headless" : "window", text);
        std::string key = what;
        std::replace(key.begin(), key.end(), ' ', '_');
        RecordProperty(key, text);
    }

    // Another player walks to and fro: pixels a settled world picture may still change by.
    static constexpr size_t WORLD_MOVING = 1024 * 768 / 50 + 2000;

    struct Rect {
        int left, top, width, height;
    };
    // Parts of the picture, of a dialog over the world, against one reference, the parts
    // stacked top to bottom at the left: what lies around and between them moves.
    void ExpectParts(const std::string& what, const Shown& shown, const std::vector<Rect>& rects) {
        int width = 0, height = 0;
        for (const Rect& r : rects) {
            ASSERT_LE((uint32_t)(r.left + r.width), shown.width);
            ASSERT_LE((uint32_t)(r.top + r.height), shown.height);
            width = std::max(width, r.width);
            height += r.height;
        }
        std::vector<uint32_t> parts((size_t)width * height, 0xFF000000u);
        int at = 0;
        for (const Rect& r : rects)
            for (int y = 0; y < r.height; ++y, ++at)
                memcpy(&parts[(size_t)at * width], &shown.argb[(size_t)(r.top + y) * shown.width + r.left],
                       (size_t)r.width * 4);
        TestExpectPicture(Reference(what), parts.data(), (uint32_t)width, (uint32_t)height, 12,
                          (size_t)width * height / 50);
    }

    // The chat window's rectangle in the picture (left, top, width, height), as the stand-ins'
    // form places it on 1024 x 768, and the near-white pixels of one chat line at the least.
    static constexpr uint32_t CHAT_RECT[4] = {4, 564, 440, 200};
    static constexpr size_t CHAT_LINE_PIXELS = 150;
    // The game server's message of a typed chat line or command.
    static constexpr uint32_t CHAT_COMMAND_MSG = 100;
    // The near-white pixels of the chat window's rectangle; mask, when given, gets them white
    // on black.
    static size_t ChatWords(const Shown& shown, std::vector<uint32_t>* mask) {
        if (mask)
            mask->assign((size_t)CHAT_RECT[2] * CHAT_RECT[3], 0xFF000000);
        if (shown.width < CHAT_RECT[0] + CHAT_RECT[2] || shown.height < CHAT_RECT[1] + CHAT_RECT[3])
            return 0;
        size_t words = 0;
        for (uint32_t y = 0; y < CHAT_RECT[3]; ++y)
            for (uint32_t x = 0; x < CHAT_RECT[2]; ++x) {
                uint32_t argb = shown.argb[(size_t)(CHAT_RECT[1] + y) * shown.width + CHAT_RECT[0] + x];
                bool white = ((argb >> 16) & 0xFF) > 200 && ((argb >> 8) & 0xFF) > 200 && (argb & 0xFF) > 200;
                words += white;
                if (mask && white)
                    (*mask)[(size_t)y * CHAT_RECT[2] + x] = 0xFFFFFFFF;
            }
        return words;
    }

    EtRun m_run;
    TestXWindow m_window;
    unsigned m_pictures = 0;
    bool m_keepSamples = false;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::vector<uint32_t>>> m_samples;
    // The polls (20 ms and a log read each) headless before the start counts as stopped.
    unsigned m_deviceWait = 3000;
};

#if __has_include("Tests/Support/TnAuthWorld.h")
constexpr bool HAVE_AUTH_WORLD = true;
#else
constexpr bool HAVE_AUTH_WORLD = false;
#endif

TEST_P(EndToEndRoadTest, TheLogInScreenTakesTheAccountAndListsTheCharacters) {
    if (!StartGame())
        GTEST_SKIP() << "the game window's device does not start here: the program shows \"Unable To Start 3D "
                        "Output\" after \"Game start: user interface root\"";
    Shown drawn;
    ASSERT_TRUE(ScreenDrawn(&drawn)) << "the screen stays black after \"Game started\"";
    Shown login;
    ASSERT_TRUE(Settled(&login)) << m_run.Log();
    ExpectPicture("login", login);
    if (!HAVE_AUTH_WORLD)
        GTEST_SKIP() << "the stand-in authentication world (test account, characters) is not built yet";
#if __has_include("Tests/Support/TnAuthWorld.h")
    TnAuthWorld& auth = m_run.World().AuthWorld();
    ASSERT_TRUE(Type(m_run.World().Account() + "\t" + m_run.World().Password() + "\n"));
    ASSERT_TRUE(auth.WaitEvent(TnAuthEvent::LOGGED_IN)) << m_run.Log();
    // The account has not taken this territory's licence agreement yet: it comes first.
    Shown licence;
    ASSERT_TRUE(Settled(&licence)) << m_run.Log();
    EXPECT_EQ(m_run.Log().find("Licence agreement"), std::string::npos) << m_run.Log();
    ExpectPicture("licence", licence);
    ASSERT_TRUE(Type("\n"));
    Shown characters;
    ASSERT_TRUE(EtRun::WaitUntil([&] { return !Settled(&characters) || characters.argb != licence.argb; }));
    ASSERT_TRUE(Settled(&characters)) << m_run.Log();
    // The list over the pre-game scene, the first character standing in it: nothing of the
    // licence dialog stays behind.
    EXPECT_TRUE(m_run.Running());
    ExpectPicture("characters", characters);
#endif
#if __has_include("Tests/Support/TnGameWorld.h")
    // Play the first character: the travel, the loading screen, the world.
    TnGameWorld& game = m_run.World().GameWorld();
    ASSERT_TRUE(Type("\n"));
    ASSERT_TRUE(auth.WaitEvent(TnAuthEvent::TRAVEL)) << m_run.Log();
    ASSERT_TRUE(game.WaitEntered()) << m_run.Log();
    Shown world;
    // Another player walks to and fro: the world is settled when little of it changes.
    ASSERT_TRUE(Settled(&world, world.argb.size() / 50 + 2000)) << m_run.Log();
    TestExpectPicture(Reference("world"), world.argb.data(), world.width, world.height, 12,
                      (size_t)world.width * world.height / 30);

    // Forward held for two seconds of ticks: the requests start the walk and stop it where
    // the walking speed takes the character in that time.
    const TnGameWorldOptions& where = game.Options();
    size_t logBefore = m_run.Log().size();
    ASSERT_TRUE(Command("hold " + std::to_string(KEY_FORWARD) + " " + std::to_string(2000 / TICK_MS) + "\n"));
    TnMoveRequest request;
    std::vector<TnMoveRequest> requests;
    while (game.WaitMoveRequest(&request)) {
        requests.push_back(request);
        if (request.id == TN_MOVE_STOP)
            break;
    }
    ASSERT_FALSE(requests.empty()) << m_run.Log();
    EXPECT_EQ(requests.front().id, (uint32_t)TN_MOVE_DIRECTION);
    ASSERT_EQ(requests.back().id, (uint32_t)TN_MOVE_STOP) << m_run.Log();
    float walked = hypotf(requests.back().x - where.spawnX, requests.back().y - where.spawnY);
    // Two seconds of ticks at the walking speed, give or take a tick's step either way (when
    // the press and the release land in their ticks) and a thirty-second of the time, as the
    // client world's clock runs at 31/32 or 33/32 while it steers toward the server's. The
    // server's clock is real time: on a machine too loaded for the ticks to keep up with it,
    // the client world catches up a second or more at once, which the log tells.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    float caughtUp = 0;
    const std::string during = m_run.Log().substr(logBefore);
    const char* const CAUGHT_UP = "the client world caught up ";
    for (size_t at = during.find(CAUGHT_UP); at != std::string::npos; at = during.find(CAUGHT_UP, at + 1))
        caughtUp += strtof(during.c_str() + at + strlen(CAUGHT_UP), nullptr) / 1000.0f;
    const float step = 3 * TnGameWorld::WALK_SPEED * TICK_MS / 1000.0f;
    // (A catch-up logged after the stop went out adds nothing to the walk: only the most counts it.)
    EXPECT_GE(walked, 2.0f * 31 / 32 * TnGameWorld::WALK_SPEED - step);
    EXPECT_LE(walked, (2.0f * 33 / 32 + caughtUp) * TnGameWorld::WALK_SPEED + step) << caughtUp << " s caught up";

    // The chat window (the stand-ins' form puts it in the bottom-left corner) shows the line
    // the game world said at the entry, and the next one it says. Its words are the only
    // near-white there, over the grass, whatever walks behind them: the near-white pixels of
    // the window's rectangle are the words drawn, and their picture is the same each run.
    Shown before;
    ASSERT_TRUE(Settled(&before, before.argb.size() / 50 + 2000));
    const size_t entryWords = ChatWords(before, nullptr);
    EXPECT_GT(entryWords, CHAT_LINE_PIXELS) << "the entry's chat line is not drawn";
    game.SayChat(where.chatSender, u"The second line of the stand-in world.");
    game.AskPerformance();
    Shown after;
    bool said = EtRun::WaitUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (!Picture(&after))
            return !m_run.Running();
        return ChatWords(after, nullptr) >= entryWords + CHAT_LINE_PIXELS;
    });
    EXPECT_TRUE(said) << "the second chat line is not drawn: " << ChatWords(after, nullptr) << " near-white pixels, "
                      << entryWords << " before it";
    std::vector<uint32_t> words;
    ChatWords(after, &words);
    // A glyph's edge over the light or the dark grass may fall either side of the threshold.
    TestExpectPicture(Reference("chat"), words.data(), CHAT_RECT[2], CHAT_RECT[3], 0, 120);
    // Enter starts a chat line in the window's edit line, the words go in, Enter sends them to
    // the game world. The walking keys among the words are the line's: nobody walks.
    auto moves = [&] {
        unsigned count = 0;
        for (uint32_t id : {TN_MOVE_DIRECTION, TN_MOVE_TO_POINT, TN_MOVE_TURN, TN_MOVE_STOP})
            count += game.Received(id);
        return count;
    };
    const unsigned sentBefore = game.Received(CHAT_COMMAND_MSG), movesBefore = moves();
    ASSERT_TRUE(Type("\nHi wasd\n"));
    EXPECT_TRUE(EtRun::WaitUntil([&] { return game.Received(CHAT_COMMAND_MSG) > sentBefore; }))
        << "the typed chat line did not reach the game world";
    EXPECT_EQ(moves(), movesBefore) << "keys typed into the chat walked the character";
    EXPECT_TRUE(m_run.Running());
#endif
}

#if __has_include("Tests/Support/TnGameWorld.h")
// The game server drops the link while the character walks: the world goes, and with it the
// walk; the character list comes back with the lost link's error box over it, and the program
// runs on. (A lost link offers to join the game again only on maps whose type allows it;
// the map table's rows are not supplied yet, so no map does.) OK closes the box.
TEST_P(EndToEndRoadTest, TheGameServerDroppingTheLinkMidWalkEndsTheWorldAndTheProgramRunsOn) {
    Shown world;
    ASSERT_TRUE(EnterWorld(&world)) << m_run.Log();
    TnGameWorld& game = m_run.World().GameWorld();
    // Forward held far longer than the walk lasts here: the link drops between the walk's
    // first request and its stop.
    ASSERT_TRUE(Command("hold " + std::to_string(KEY_FORWARD) + " " + std::to_string(20000 / TICK_MS) + "\n"));
    TnMoveRequest request;
    ASSERT_TRUE(game.WaitMoveRequest(&request)) << m_run.Log();
    EXPECT_EQ(request.id, (uint32_t)TN_MOVE_DIRECTION);
    unsigned clients = game.Clients();
    game.DropLink();
    ASSERT_TRUE(game.WaitClosed(clients - 1)) << m_run.Log();
    ASSERT_TRUE(m_run.WaitLog("Game link closed: reason 7")) << m_run.Log();
    Shown lost;
    ASSERT_TRUE(EtRun::WaitUntil([&] { return !Settled(&lost) || lost.argb != world.argb; }));
    ASSERT_TRUE(Settled(&lost)) << m_run.Log();
    ExpectParts("link-lost", lost, {{LOST_LEFT, LOST_TOP, LOST_WIDTH, LOST_HEIGHT}});
    EXPECT_TRUE(m_run.Running());
    // Only the game link ended; the account's stays.
    EXPECT_EQ(m_run.World().ClosedLinks(), (std::vector<std::string>{"game " + std::to_string(clients - 1)}));

    ASSERT_TRUE(Click(LOST_OK_X, LOST_OK_Y));
    Shown list;
    ASSERT_TRUE(EtRun::WaitUntil([&] {
        if (!Settled(&list))
            return true;
        size_t changed = 0;
        for (int y = LOST_TOP; y < LOST_TOP + LOST_HEIGHT; ++y)
            for (int x = LOST_LEFT; x < LOST_LEFT + LOST_WIDTH; ++x)
                changed += list.argb[(size_t)y * list.width + x] != lost.argb[(size_t)y * lost.width + x];
        return changed > (size_t)LOST_WIDTH * LOST_HEIGHT / 4;
    })) << m_run.Log();
    EXPECT_TRUE(m_run.Running());
    EXPECT_EQ(m_run.World().ClosedLinks().size(), 1u);
}
#endif

#if __has_include("Tests/Support/TnGameWorld.h")
// In the world the game menu's key (F12 unless bound otherwise) opens the menu; its last
// button, quit, ends the program with 0. The game server hears the leave and sees its link
// end before the authentication server sees its own.
TEST_P(EndToEndRoadTest, QuittingThroughTheGameMenuClosesTheLinksInOrder) {
    Shown world;
    ASSERT_TRUE(EnterWorld(&world)) << m_run.Log();
    ASSERT_TRUE(Command("down " + std::to_string(KEY_GAME_MENU) + "\nup " + std::to_string(KEY_GAME_MENU) + "\n"));
    Shown menu;
    ASSERT_TRUE(EtRun::WaitUntil([&] { return !Settled(&menu, WORLD_MOVING) || menu.argb != world.argb; }));
    ASSERT_TRUE(Settled(&menu, WORLD_MOVING)) << m_run.Log();
    // The menu's four buttons (its back lets the world through); their words are beyond the
    // stand-ins' string files, so they show blank.
    std::vector<Rect> buttons;
    for (int i = 0; i < 4; ++i)
        buttons.push_back({MENU_BUTTON_LEFT, MENU_BUTTON_TOP + i * MENU_BUTTON_STEP, MENU_BUTTON_WIDTH, MENU_BUTTON_HEIGHT});
    ExpectParts("game-menu", menu, buttons);
    EXPECT_TRUE(m_run.World().ClosedLinks().empty());
    ASSERT_TRUE(Click(MENU_QUIT_X, MENU_QUIT_Y));
    EXPECT_EQ(m_run.Wait(), 0) << m_run.Log();
    EXPECT_NE(m_run.Log().find("Quit"), std::string::npos);
    std::vector<std::string> closed;
    EXPECT_TRUE(EtRun::WaitUntil([&] {
        closed = m_run.World().ClosedLinks();
        return closed.size() >= 2;
    }));
    EXPECT_EQ(closed, (std::vector<std::string>{"game 0", "auth 0"}));
    EXPECT_EQ(m_run.World().GameWorld().Received(GC_GAME_CS_LEAVE), 1u);
}
#endif

#if __has_include("Tests/Support/TnGameWorld.h")
// A game lost a minute ago on a map that keeps a reconnect record: the record is beside the
// program, as the lost link left it. After the log-in the reconnect dialog asks whether to
// join that game again; Yes connects straight to the game server the record names (no
// travel) and enters the world.
TEST_P(EndToEndRoadTest, ALostGameOffersAtTheLogInToJoinItAgain) {
    TnGameWorld& game = m_run.World().GameWorld();
    MissionReconnectRecord lost = {};
    lost.build = RtlGetBuildId();
    lost.gameType = TN_GAME_TYPE;
    lost.mapId = TN_WORLD_MAP_ID;
    lost.regionFlag = 1;
    lost.address = game.Address();
    lost.replyValue = TN_TRAVEL_REPLY_VALUE;
    // The account's first character, the current one: the authentication world's key.
    lost.gameKey[0] = TN_CHARACTER_KEY_FIRST;
    lost.gameKey[15] = 0x7A;
    lost.minutes = TimeGetMinutes() - 1;
    uint8_t bytes[MISSION_RECONNECT_BYTES];
    MissionReconnectEncode(lost, bytes);
    ASSERT_TRUE(TnStandIns::WriteArchiveFile(m_run.World().Folder(), MISSION_RECONNECT_FILE_ID,
                                             std::string((const char*)bytes, sizeof(bytes))));
    ASSERT_TRUE(StartGame());
    Shown login;
    ASSERT_TRUE(ScreenDrawn(&login) && Settled(&login)) << m_run.Log();
    TnAuthWorld& auth = m_run.World().AuthWorld();
    ASSERT_TRUE(Type(m_run.World().Account() + "\t" + m_run.World().Password() + "\n"));
    ASSERT_TRUE(auth.WaitEvent(TnAuthEvent::LOGGED_IN)) << m_run.Log();
    // The licence comes first (the account has not taken it yet); Enter accepts it.
    Shown licence;
    ASSERT_TRUE(Settled(&licence)) << m_run.Log();
    ASSERT_TRUE(Type("\n"));
    Shown offer;
    ASSERT_TRUE(EtRun::WaitUntil([&] { return !Settled(&offer) || offer.argb != licence.argb; }));
    ASSERT_TRUE(Settled(&offer)) << m_run.Log();
    // The dialog's message is beyond the stand-ins' string files and its icon's art is not
    // served, so it shows its chrome and the Yes and No buttons.
    ExpectParts("reconnect-offer", offer, {{OFFER_LEFT, OFFER_TOP, OFFER_WIDTH, OFFER_HEIGHT}});
    ASSERT_TRUE(Click(OFFER_YES_X, OFFER_YES_Y));
    ASSERT_TRUE(game.WaitEntered()) << m_run.Log();
    Shown world;
    ASSERT_TRUE(Settled(&world, WORLD_MOVING)) << m_run.Log();
    EXPECT_EQ(auth.Count(TnAuthEvent::TRAVEL), 0u);
    EXPECT_TRUE(m_run.Running());
}
#endif

// A wrong password: the gate refuses it, the log-in screen shows its error and the program
// goes on.
TEST_P(EndToEndRoadTest, AWrongPasswordShowsTheLogInError) {
    if (!StartGame())
        GTEST_SKIP() << "the game window's device does not start here: the program shows \"Unable To Start 3D "
                        "Output\" after \"Game start: user interface root\"";
    if (!HAVE_AUTH_WORLD)
        GTEST_SKIP() << "the stand-in authentication world (test account, wrong-password refusal) is not built yet";
    Shown drawn;
    ASSERT_TRUE(ScreenDrawn(&drawn)) << "the screen stays black after \"Game started\"";
#if __has_include("Tests/Support/TnAuthWorld.h")
    Shown login;
    ASSERT_TRUE(Settled(&login)) << m_run.Log();
    ASSERT_TRUE(Type(m_run.World().Account() + "\t" + m_run.World().Password() + "x\n"));
    // The gate must have refused the password itself: an error box for empty fields is not it.
    ASSERT_TRUE(m_run.World().AuthWorld().WaitEvent(TnAuthEvent::REFUSED)) << m_run.Log();
    Shown error;
    ASSERT_TRUE(EtRun::WaitUntil([&] {
        return m_run.World().AuthWorld().Count(TnAuthEvent::LOGGED_IN) > 0 || (Settled(&error) && error.argb != login.argb);
    })) << m_run.Log();
    EXPECT_EQ(m_run.World().AuthWorld().Count(TnAuthEvent::LOGGED_IN), 0u);
    ASSERT_TRUE(Settled(&error));
    ExpectPicture("login-error", error);
    EXPECT_TRUE(m_run.Running());
#endif
}

INSTANTIATE_TEST_SUITE_P(WindowAndHeadless, EndToEndRoadTest, ::testing::Values(EtDisplay::X, EtDisplay::HEADLESS),
                         [](const ::testing::TestParamInfo<EtDisplay>& info) {
                             return info.param == EtDisplay::X ? "X" : "Headless";
                         });

// The account name and password given as the program's switches (the log-in screen's
// saved-credentials road, no typing): the right password logs in at the gate and the
// authentication server; a wrong one is refused by the gate, the server sees no log-in, and
// the program keeps running. On both displays.
TEST(EndToEndLogInTest, TheAccountOnTheCommandLineLogsInOnlyWithItsPassword) {
    for (EtDisplay display : {EtDisplay::HEADLESS, EtDisplay::X}) {
        for (bool right : {true, false}) {
            SCOPED_TRACE(std::string(display == EtDisplay::X ? "window, " : "headless, ") +
                         (right ? "right password" : "wrong password"));
            EtRun run("EtLogIn");
            std::string password = run.World().Password() + (right ? "" : "x");
            // The switches' road logs in as soon as a character is named too.
            if (!run.Start(display,
                           {"-windowed", "-email", run.World().Account(), "-password", password, "-character",
                            "Wren Tarn"},
                           false,
                           {"TN_TEST_TICK_MS=" + std::to_string(16)}))
                GTEST_SKIP() << run.Reason();
            ASSERT_TRUE(run.WaitLog("Game started")) << run.Log();
            TnAuthWorld& auth = run.World().AuthWorld();
            if (right) {
                EXPECT_TRUE(auth.WaitEvent(TnAuthEvent::LOGGED_IN)) << run.Log();
                EXPECT_EQ(auth.RefusedPasswords(), 0u);
            } else {
                EXPECT_TRUE(EtRun::WaitUntil([&] { return auth.RefusedPasswords() > 0; })) << run.Log();
                EXPECT_EQ(auth.Count(TnAuthEvent::LOGGED_IN), 0u);
            }
            EXPECT_TRUE(run.Running()) << run.Log();
            run.Signal(SIGTERM);
            EXPECT_EQ(run.Wait(), 0) << run.Log();
        }
    }
}

}  // namespace
