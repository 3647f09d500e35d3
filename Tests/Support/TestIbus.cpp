#include "Tests/Support/TestIbus.h"

#include "Base/Os/Linux/Ime/Ime.h"
#include "Base/Os/Linux/OsInput.h"
#include "Tests/Support/TestSupport.h"

#include <SDL2/SDL.h>
#include <ibus.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* DBUS_DAEMON = "/usr/bin/dbus-daemon";
constexpr const char* IBUS_DAEMON = "/usr/bin/ibus-daemon";
constexpr const char* IBUS_MEMCONF = "/usr/libexec/ibus-memconf";

// Up to 20 s for the daemon to make its socket; false at once when it ended.
bool WaitFor(const fs::path& socket, pid_t* daemon) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(socket)) {
        if (*daemon > 0 && waitpid(*daemon, nullptr, WNOHANG) == *daemon)
            *daemon = -1;
        if (*daemon <= 0 || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// SIGTERM, and SIGKILL when it has not ended within 5 s: a daemon stuck in its shutdown must
// not hold the test.
void End(pid_t* pid) {
    if (*pid <= 0)
        return;
    kill(*pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(*pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(*pid, SIGKILL);
            waitpid(*pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    *pid = -1;
}

}  // namespace

std::string TestIbus::Missing(const char* engine) {
    if (access(DBUS_DAEMON, X_OK))
        return "no dbus-daemon";
    if (access(IBUS_DAEMON, X_OK))
        return "no ibus-daemon";
    if (access(IBUS_MEMCONF, X_OK))
        return "no ibus-memconf";
    if (engine && !fs::exists(std::string("/usr/share/ibus/component/") + engine + ".xml"))
        return std::string("no ibus-") + engine;
    return std::string();
}

TestIbus::~TestIbus() {
    Stop();
}

pid_t TestIbus::Spawn(const std::string* args, unsigned count) {
    std::vector<std::string> copies(args, args + count);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (!pid) {
        // The daemons keep none of the test's files: a test process that dies must not
        // leave its pipes held open (a death test's parent waits for them to close).
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        // Nor do they outlive a test process that dies (also one that died before this).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        std::vector<char*> argv;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

bool TestIbus::Start() {
    m_reason = Missing(nullptr);
    if (!m_reason.empty())
        return false;
    m_dir = TestMakeTempFolder("TestIbus");
    const fs::path session = m_dir / "session";
    const std::string dbusArgs[] = {DBUS_DAEMON, "--session", "--nofork", "--address=unix:path=" + session.string()};
    m_dbus = Spawn(dbusArgs, 4);
    if (!WaitFor(session, &m_dbus)) {
        m_reason = "the session bus did not start";
        return false;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + session.string()).c_str(), 1);
    // Settings in memory: no dconf service is needed, and nothing of the user's is read.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_dir / "cache").c_str(), 1);
    // The engine processes the daemon starts find it through the same address.
    const fs::path socket = m_dir / "ibus";
    setenv("IBUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    // No time-out on the daemon's own calls either (an engine that starts slowly, say): the
    // tests wait for what they need.
    const std::string ibusArgs[] = {IBUS_DAEMON,
                                    "--panel=disable",
                                    "--emoji-extension=disable",
                                    std::string("--config=") + IBUS_MEMCONF,
                                    "--cache=none",
                                    "--timeout=" + std::to_string(G_MAXINT),
                                    "--address=unix:path=" + socket.string()};
    m_ibus = Spawn(ibusArgs, 7);
    if (!WaitFor(socket, &m_ibus)) {
        m_reason = "ibus-daemon did not start";
        return false;
    }
    unsetenv("SDL_IM_MODULE");
    // The daemon makes its socket before it takes connections: on a loaded machine the
    // first tries can find it not yet listening.
    bool up = ImeInit();
    for (int i = 0; i < 100 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        up = ImeInit();
    }
    if (!up) {
        m_reason = "the input layer found no daemon";
        return false;
    }
    IBusBus* bus = ibus_bus_new();
    m_bus = bus;
    if (!bus || !ibus_bus_is_connected(bus)) {
        m_reason = "no connection of the test's own to the daemon";
        return false;
    }
    return true;
}

namespace {

struct EngineSet {
    bool done = false;
    bool ok = false;
};

void OnEngineSet(GObject* bus, GAsyncResult* result, gpointer data) {
    EngineSet* set = (EngineSet*)data;
    set->ok = ibus_bus_set_global_engine_async_finish((IBusBus*)bus, result, nullptr);
    set->done = true;
}

}  // namespace

bool TestIbus::SetEngine(const char* name) {
    if (!m_bus)
        return false;
    // The daemon starts the engine as a process of its own before it answers, which takes its
    // time on a loaded machine: the answer is waited for however long it takes (no call
    // time-out), with the daemon's main context running meanwhile.
    EngineSet set;
    ibus_bus_set_global_engine_async((IBusBus*)m_bus, name, G_MAXINT, nullptr, OnEngineSet, &set);
    while (!set.done)
        g_main_context_iteration(nullptr, TRUE);
    return set.ok;
}

void TestIbus::Stop() {
    if (m_dir.empty())
        return;
    ImeShutdown();
    if (m_bus)
        g_object_unref((IBusBus*)m_bus);
    m_bus = nullptr;
    End(&m_ibus);
    End(&m_dbus);
    std::error_code error;
    fs::remove_all(m_dir, error);
    m_dir.clear();
}

void TestIbus::PressKey(unsigned key) {
    // The Hangul and Hanja keys share their codes with the Japanese keyboard's.
    const SDL_Scancode scancode = key == 112   ? SDL_SCANCODE_LANG1
                                  : key == 113 ? SDL_SCANCODE_LANG2
                                               : (SDL_Scancode)OsInputScancodeFromKey((int)key);
    SDL_Window* focus = SDL_GetKeyboardFocus();
    for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event = {};
        event.type = type;
        event.key.windowID = focus ? SDL_GetWindowID(focus) : 0;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        SDL_PushEvent(&event);
    }
}
