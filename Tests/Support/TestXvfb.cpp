#include "Tests/Support/TestXvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <chrono>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The XTEST calls, looked up in the library at run time: its development header is not
// among the packages the tests need.
typedef int (*FakeMotionProc)(Display*, int, int, int, unsigned long);
typedef int (*FakeButtonProc)(Display*, unsigned, Bool, unsigned long);
typedef int (*FakeKeyProc)(Display*, unsigned, Bool, unsigned long);

static bool OnPath(const char* program) {
    const char* path = getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

TestXvfb::~TestXvfb() {
    Stop();
}

bool TestXvfb::Start(int dpi, int width, int height) {
    if (!OnPath("Xvfb")) {
        m_reason = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC)) {
        m_reason = "no pipe";
        return false;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::string fd = std::to_string(fds[1]);
    std::string dpiText = std::to_string(dpi);
    pid_t pid = fork();
    if (pid == 0) {
        fcntl(fds[1], F_SETFD, 0);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-dpi", dpiText.c_str(),
               "-nolisten", "tcp", "-noreset", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        m_reason = "fork failed";
        return false;
    }
    m_pid = pid;
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        struct pollfd p = {fds[0], POLLIN, 0};
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || poll(&p, 1, left) <= 0)
            break;
        char ch;
        if (read(fds[0], &ch, 1) != 1 || ch == '\n')
            break;
        number += ch;
    }
    close(fds[0]);
    if (number.empty()) {
        m_reason = "Xvfb did not start";
        Stop();
        return false;
    }
    m_display = ":" + number;
    const char* old = getenv("DISPLAY");
    m_hadDisplay = old != nullptr;
    m_oldDisplay = old ? old : "";
    setenv("DISPLAY", m_display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    return true;
}

void TestXvfb::Stop() {
    if (m_x) {
        XCloseDisplay((::Display*)m_x);
        m_x = nullptr;
    }
    if (m_xtst) {
        dlclose(m_xtst);
        m_xtst = nullptr;
    }
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        if (m_hadDisplay)
            setenv("DISPLAY", m_oldDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
}

// Windows of other processes come and go while they are looked at: such errors are
// expected, never fatal.
static int IgnoreXError(::Display*, XErrorEvent*) {
    return 0;
}

bool TestXvfb::OpenX() {
    if (!m_x) {
        XSetErrorHandler(IgnoreXError);
        m_x = XOpenDisplay(m_display.c_str());
    }
    if (m_x && !m_xtst)
        m_xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    return m_x != nullptr;
}

static bool FindIn(Display* display, Window parent, const char* title, int width, Window* found) {
    Window root, up;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return false;
    bool done = false;
    for (unsigned i = 0; i < count && !done; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (!strcmp(name, title)) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
                    (!width || attributes.width == width)) {
                    *found = children[i];
                    done = true;
                }
            }
            XFree(name);
        }
        if (!done)
            done = FindIn(display, children[i], title, width, found);
    }
    if (children)
        XFree(children);
    return done;
}

bool TestXvfb::HasWindow(const char* title) {
    if (!OpenX())
        return false;
    Window found;
    return FindIn((::Display*)m_x, DefaultRootWindow((::Display*)m_x), title, 0, &found);
}

bool TestXvfb::FindWindow(const char* title, TestXWindow* window, int timeoutMs, int width) {
    if (!OpenX())
        return false;
    ::Display* display = (::Display*)m_x;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        Window found;
        if (FindIn(display, DefaultRootWindow(display), title, width, &found)) {
            XWindowAttributes attributes;
            Window child;
            int x, y;
            if (XGetWindowAttributes(display, found, &attributes) &&
                XTranslateCoordinates(display, found, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
                window->id = found;
                window->x = x;
                window->y = y;
                window->width = attributes.width;
                window->height = attributes.height;
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool TestXvfb::Screenshot(int x, int y, int width, int height, std::vector<uint8_t>* bgr) {
    if (!OpenX())
        return false;
    ::Display* display = (::Display*)m_x;
    XSync(display, False);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, (unsigned)width, (unsigned)height, AllPlanes,
                              ZPixmap);
    if (!image)
        return false;
    bgr->resize((size_t)width * (size_t)height * 3);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            unsigned long pixel = XGetPixel(image, col, row);
            uint8_t* out = bgr->data() + ((size_t)row * (size_t)width + (size_t)col) * 3;
            out[0] = (uint8_t)(pixel & 0xFF);
            out[1] = (uint8_t)((pixel >> 8) & 0xFF);
            out[2] = (uint8_t)((pixel >> 16) & 0xFF);
        }
    XDestroyImage(image);
    return true;
}

bool TestXvfb::MoveTo(int x, int y) {
    if (!OpenX() || !m_xtst)
        return false;
    auto motion = (FakeMotionProc)dlsym(m_xtst, "XTestFakeMotionEvent");
    if (!motion)
        return false;
    motion((::Display*)m_x, 0, x, y, 0);
    XSync((::Display*)m_x, False);
    return true;
}

bool TestXvfb::Click(int x, int y, unsigned button) {
    if (!MoveTo(x, y))
        return false;
    auto fake = (FakeButtonProc)dlsym(m_xtst, "XTestFakeButtonEvent");
    if (!fake)
        return false;
    fake((::Display*)m_x, button, True, 0);
    XSync((::Display*)m_x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    fake((::Display*)m_x, button, False, 0);
    XSync((::Display*)m_x, False);
    return true;
}

bool TestXvfb::TypeText(const char* ascii) {
    if (!OpenX() || !m_xtst)
        return false;
    auto fake = (FakeKeyProc)dlsym(m_xtst, "XTestFakeKeyEvent");
    if (!fake)
        return false;
    ::Display* display = (::Display*)m_x;
    KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (const char* p = ascii; *p; ++p) {
        char name[2] = {*p, 0};
        KeySym sym = *p == ' '    ? XK_space
                     : *p == '\n' ? XK_Return
                     : *p == '\t' ? XK_Tab
                     : *p == '.'  ? XK_period
                     : *p == '@'  ? XK_at
                     : *p == '_'  ? XK_underscore
                     : *p == '-'  ? XK_minus
                                  : XStringToKeysym(name);
        KeyCode code = XKeysymToKeycode(display, sym);
        if (!code)
            return false;
        // The US layout's shifted symbols.
        bool upper = (*p >= 'A' && *p <= 'Z') || *p == '@' || *p == '_';
        if (upper)
            fake(display, shift, True, 0);
        fake(display, code, True, 0);
        fake(display, code, False, 0);
        if (upper)
            fake(display, shift, False, 0);
        XSync(display, False);
    }
    return true;
}

bool TestXvfb::SetLayout(const char* layout) {
    if (!OnPath("setxkbmap"))
        return false;
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("setxkbmap", "setxkbmap", "-display", m_display.c_str(), layout, (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The window tests' programs load the desktop's libraries through SDL and fontconfig; what
// those keep for the whole process (the session bus connection, the font configuration)
// is theirs, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}
