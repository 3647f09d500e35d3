#include "Base/Os/Linux/Exe/ExeWatchdog.h"

#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

static std::atomic<bool> s_chordHeld;

static bool ChordProc() {
    return s_chordHeld.load();
}

// The watchdog looks every 5 s, so this test takes that long.
TEST(ExeWatchdog, ReportsWhileTheChordIsHeld) {
    std::string errorLog = TestUseErrorLogFolder();
    WatchdogSetChordProc(ChordProc);
    s_chordHeld = true;
    WatchdogStart(WATCHDOG_FLAG_KEY_CHORD, 0);
    bool reported = false;
    for (auto start = std::chrono::steady_clock::now();
         !reported && std::chrono::steady_clock::now() - start < std::chrono::seconds(30);) {
        reported = TestReadFile(errorLog).find("*--> Crash <--*\r\nCheck Deadlock\r\n") == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reported);
    s_chordHeld = false;
    WatchdogStop();
}
