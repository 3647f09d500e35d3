#pragma once
// A private IBus daemon for the input-method tests: a session bus and a daemon of the test's
// own (settings in memory, nothing of the user's read or written), the input layer's input
// context connected to it (ImeInit), an engine picked as a user would pick it, and keys
// pressed as SDL reports them, so that the input layer offers them to the input method
// while the event pump runs.
//
//     if (std::string missing = TestIbus::Missing("hangul"); !missing.empty())
//         GTEST_SKIP() << missing;
//     TestIbus ibus;
//     ASSERT_TRUE(ibus.Start()) << ibus.Reason();   // before SDL starts
//     ... SDL held (a TestScreen), the window focused ...
//     ASSERT_TRUE(ibus.SetEngine("hangul"));
//     TestIbus::PressKey(key);                      // engine key code; the next pump offers it

#include <filesystem>
#include <string>
#include <sys/types.h>

class TestIbus {
public:
    // Why the daemons or the engine's component are not installed; empty when all are there.
    static std::string Missing(const char* engine);

    TestIbus() = default;
    ~TestIbus();
    TestIbus(const TestIbus&) = delete;
    TestIbus& operator=(const TestIbus&) = delete;

    // Starts both daemons and connects the input layer (ImeInit); call it before SDL starts.
    // False with a reason when something would not start.
    bool Start();
    const std::string& Reason() const { return m_reason; }
    // The daemon's global engine becomes name (as the user's engine switch does).
    bool SetEngine(const char* name);
    // The input layer shut down (ImeShutdown), the daemons ended, their folder removed.
    void Stop();

    // A press and a release of the engine key code (0 to 116) as SDL events, which the
    // input layer takes at the next pump; SDL must be held.
    static void PressKey(unsigned key);

private:
    static pid_t Spawn(const std::string* args, unsigned count);

    std::filesystem::path m_dir;
    pid_t m_dbus = -1;
    pid_t m_ibus = -1;
    void* m_bus = nullptr;  // IBusBus*
    std::string m_reason;
};
