#pragma once
// A private virtual X display for the window and input tests: its own Xvfb on a display
// number the server picks (-displayfd), so tests run side by side, and DISPLAY pointed at
// it. Input is injected through the XTEST extension, as a user's hardware would give it.

#include <stdint.h>
#include <string>
#include <sys/types.h>
#include <vector>

struct TestXWindow {
    unsigned long id = 0;
    int x = 0, y = 0;  // the window's client origin on the screen
    int width = 0, height = 0;
};

class TestXvfb {
public:
    TestXvfb() = default;
    ~TestXvfb();
    TestXvfb(const TestXvfb&) = delete;
    TestXvfb& operator=(const TestXvfb&) = delete;

    // Starts the server and sets DISPLAY (Stop puts it back). False with a reason when Xvfb is not installed
    // or does not start.
    bool Start(int dpi = 96, int width = 1024, int height = 768);
    const std::string& Reason() const { return m_reason; }
    const std::string& Display() const { return m_display; }
    void Stop();

    // The first shown window whose name is title (and whose width is width, when that is
    // not 0), waiting up to timeoutMs for it.
    bool FindWindow(const char* title, TestXWindow* window, int timeoutMs = 10000, int width = 0);
    // Whether a shown window of that name is there now.
    bool HasWindow(const char* title);
    // Screen pixels as rows of blue-green-red bytes, top row first.
    bool Screenshot(int x, int y, int width, int height, std::vector<uint8_t>* bgr);
    // XTEST input; false when the extension or its library is missing.
    bool Click(int x, int y, unsigned button = 1);
    bool MoveTo(int x, int y);
    // Letters, digits, space, tab, return ('\n') and . @ _ - on the US layout.
    bool TypeText(const char* ascii);
    // Runs setxkbmap on this display; false when it is missing or fails.
    bool SetLayout(const char* layout);

private:
    bool OpenX();

    pid_t m_pid = -1;
    std::string m_display;
    std::string m_reason;
    bool m_hadDisplay = false;
    std::string m_oldDisplay;
    void* m_x = nullptr;  // Display*
    void* m_xtst = nullptr;
};
