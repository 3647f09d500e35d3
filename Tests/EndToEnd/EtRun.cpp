#include "Tests/EndToEnd/EtRun.h"

#include "Tests/Support/TestSupport.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <thread>


namespace fs = std::filesystem;

EtRun::EtRun(const char* name) : m_root(TestMakeTempFolder(name)) {
    for (const char* folder : {"home/.config", "home/.local/share", "etc/xdg", "run"})
        fs::create_directories(m_root / folder);
    chmod((m_root / "run").c_str(), 0700);
    m_world = std::make_unique<TnStandIns>(MG_TN_PROGRAM, m_root / "game");
}

EtRun::~EtRun() {
    if (m_pid > 0 && !m_ended) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    m_world.reset();
    m_x.Stop();
    fs::remove_all(m_root);
}

bool EtRun::Start(EtDisplay display, const std::vector<std::string>& extra, bool update,
                  const std::vector<std::string>& env) {
    if (display == EtDisplay::X && !m_x.Start()) {
        m_reason = m_x.Reason();
        return false;
    }
    std::vector<std::string> args = {m_world->Program().string()};
    if (!update)
        args.push_back("-nopatchui");
    std::vector<std::string> switches = m_world->ProgramSwitches();
    args.insert(args.end(), switches.begin(), switches.end());
    args.insert(args.end(), extra.begin(), extra.end());

    std::vector<std::string> vars = TestChildEnvironment(m_root);
    if (display == EtDisplay::X)
        vars.push_back("DISPLAY=" + m_x.Display());
    else
        vars.push_back("SDL_VIDEODRIVER=offscreen");
    // In the sanitizer build: OpenSSL keeps a pool thread's error state to the process's end,
    // and SDL with the D-Bus and fontconfig libraries it starts for the window keep what they
    // made until the process ends (the game window is SDL's to the end).
    TestWriteFile(m_root / "lsan.supp",
                  "leak:libcrypto.so\nleak:libSDL2-2.0.so\nleak:libdbus-1.so\nleak:libfontconfig.so\n");
    vars.push_back("LSAN_OPTIONS=suppressions=" + (m_root / "lsan.supp").string());
    vars.insert(vars.end(), env.begin(), env.end());

    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    fs::remove(m_world->LogFile());
    m_spawnedAt = std::chrono::steady_clock::now();
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        m_pid = -1;
        m_reason = "the program did not start";
        return false;
    }
    return true;
}

std::string EtRun::Log() const {
    return TestReadFile(m_world->LogFile().string());
}

bool EtRun::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool EtRun::WaitLog(const std::string& text, int timeoutMs) {
    bool seen = false;
    WaitUntil(
        [&] {
            seen = Log().find(text) != std::string::npos;
            return seen || !Running();
        },
        timeoutMs);
    return seen || Log().find(text) != std::string::npos;
}

bool EtRun::Running() {
    if (m_pid <= 0 || m_ended)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_ended = true;
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

int EtRun::Wait(int timeoutMs) {
    WaitUntil([&] { return !Running(); }, timeoutMs);
    return m_ended ? m_code : -1;
}

void EtRun::Signal(int signal) {
    if (m_pid > 0 && !m_ended)
        kill(m_pid, signal);
}

bool EtRun::FindWindow(const char* title, TestXWindow* window, int timeoutMs) {
    bool found = false;
    WaitUntil(
        [&] {
            found = m_x.FindWindow(title, window, 200);
            return found || !Running();
        },
        timeoutMs);
    return found;
}

bool EtRun::Shot(const TestXWindow& window, std::vector<uint32_t>* argb) {
    std::vector<uint8_t> bgr;
    if (!m_x.Screenshot(window.x, window.y, window.width, window.height, &bgr))
        return false;
    argb->resize((size_t)window.width * window.height);
    for (size_t i = 0; i < argb->size(); ++i)
        (*argb)[i] = 0xFF000000u | (uint32_t)bgr[i * 3 + 2] << 16 | (uint32_t)bgr[i * 3 + 1] << 8 | bgr[i * 3];
    return true;
}

bool EtRun::ShotSettled(const TestXWindow& window, std::vector<uint32_t>* argb, int stepMs, int timeoutMs) {
    std::vector<uint32_t> last;
    return WaitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
            if (!Shot(window, argb))
                return false;
            bool same = *argb == last;
            last = *argb;
            return same;
        },
        timeoutMs);
}

size_t EtCountUnlike(const std::vector<uint32_t>& argb) {
    if (argb.empty())
        return 0;
    size_t unlike = 0;
    uint32_t first = argb[0];
    for (uint32_t p : argb) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int d = abs((int)((p >> shift) & 0xFF) - (int)((first >> shift) & 0xFF));
            worst = d > worst ? d : worst;
        }
        unlike += worst > 16;
    }
    return unlike;
}
