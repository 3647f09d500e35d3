#pragma once
// One run of the whole program against the stand-in servers on loopback, for the end-to-end
// tests: a private home (settings, user data and runtime folders of its own), the stand-ins'
// run folder with a copy of the program, and the program started there as a child process,
// either with its window on a private Xvfb display (input through XTEST, screenshots of the
// screen) or headless on the surfaceless device (SDL's off-screen driver, no display).
// Waits are driven by what the program logs or shows; their bound only ends a wait that
// would never finish, it measures nothing.

#include "Tests/Support/TestXvfb.h"
#include "Tests/Support/TnStandIns.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Long enough for a loaded machine with the sanitizers; a bound, not a measure.
constexpr int ET_PATIENCE_MS = 120000;

enum class EtDisplay {
    X,         // a private Xvfb display, the program's own window on it
    HEADLESS,  // no display: the off-screen video driver, the surfaceless device
};

// For the test names' parameters.
inline void PrintTo(EtDisplay display, std::ostream* out) {
    *out << (display == EtDisplay::X ? "X" : "headless");
}

class EtRun {
public:
    explicit EtRun(const char* name);
    // The program killed when it is still running; the display and folders gone.
    ~EtRun();
    EtRun(const EtRun&) = delete;
    EtRun& operator=(const EtRun&) = delete;

    TnStandIns& World() { return *m_world; }
    const std::filesystem::path& Root() const { return m_root; }
    TestXvfb& X() { return m_x; }

    // Starts the display (X) and then the program, with "-nopatchui" (unless update is
    // set: the update then runs in its window) and the stand-ins' switches, then extra. False with a
    // reason (Reason) when the display or the program could not start.
    bool Start(EtDisplay display, const std::vector<std::string>& extra = {}, bool update = false,
               const std::vector<std::string>& env = {});
    const std::string& Reason() const { return m_reason; }
    // When the program was started (after its display).
    std::chrono::steady_clock::time_point SpawnedAt() const { return m_spawnedAt; }

    // The program's log so far, and waits for a line holding text (false on the bound or
    // when the program ended first; the end's exit code is then Exit()).
    std::string Log() const;
    bool WaitLog(const std::string& text, int timeoutMs = ET_PATIENCE_MS);
    // Waits until pred holds, polling; false at the bound.
    static bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = ET_PATIENCE_MS);

    bool Running();
    // The exit code once the program has ended within the bound; -1 after a signal or at
    // the bound.
    int Wait(int timeoutMs = ET_PATIENCE_MS);
    void Signal(int signal);
    pid_t Pid() const { return m_pid; }

    // The first shown window of that title (X only).
    bool FindWindow(const char* title, TestXWindow* window, int timeoutMs = ET_PATIENCE_MS);
    // A screenshot of the window's client area as ARGB words, top row first.
    bool Shot(const TestXWindow& window, std::vector<uint32_t>* argb);
    // Waits until two screenshots in a row, taken stepMs apart, agree: the screen has
    // settled (a fade or a load has ended).
    bool ShotSettled(const TestXWindow& window, std::vector<uint32_t>* argb, int stepMs = 500,
                     int timeoutMs = ET_PATIENCE_MS);

private:
    std::filesystem::path m_root;
    std::unique_ptr<TnStandIns> m_world;
    TestXvfb m_x;
    std::string m_reason;
    pid_t m_pid = -1;
    std::chrono::steady_clock::time_point m_spawnedAt;
    bool m_ended = false;
    int m_code = -1;
};

// Pixels of a picture that are not (nearly) the colour of its first pixel: a blank or
// one-colour picture has none.
size_t EtCountUnlike(const std::vector<uint32_t>& argb);
