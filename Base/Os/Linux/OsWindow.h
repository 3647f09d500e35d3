#pragma once
// The program's small stand-alone windows (splash, progress, alert, crash dialog), which
// need no graphics device: the owner object draws the whole client area into a 24-bit
// bitmap of our own, scaled for the display's DPI, and gets its input as the same records
// the game window produces, with positions in 96-DPI units. SDL shows the bitmap; text is
// drawn through FreeType with the faces fontconfig finds. Each window lives on the thread
// that holds SDL (OsSdl.h); its messages reach it by window, whoever pumps.

#include "Base/Os/Linux/OsInput.h"

#include <stdint.h>

struct SDL_Window;

struct OsSize {
    int width;
    int height;
};

struct OsRect {
    int left, top, right, bottom;
};

// OsWindow::DrawText flags.
enum : unsigned {
    OS_TEXT_CENTER = 0x1,
    OS_TEXT_RIGHT = 0x2,
    OS_TEXT_VCENTER = 0x4,
    OS_TEXT_BOTTOM = 0x8,
    OS_TEXT_WRAP = 0x10,
};

// The fill behind every paint: the desktop's button face.
constexpr uint8_t OS_WINDOW_FACE_BGR[3] = {0xF0, 0xF0, 0xF0};

class OsWindow {
public:
    OsWindow();
    virtual ~OsWindow();
    OsWindow(const OsWindow&) = delete;
    OsWindow& operator=(const OsWindow&) = delete;

    // Called by OsWindowPump when no message is waiting.
    virtual void Idle() {}
    // Each input record of the window; positional kinds in 96-DPI units.
    virtual void Input(const OsInputMsg*) {}
    // Draws the whole client area: rows of blue-green-red bytes, top row first; width
    // and height are multiples of 4.
    virtual void Paint(uint8_t* /*bits*/, const OsSize& /*size*/) {}

    // width and height in 96-DPI units; the window is centred on the primary screen.
    // False when SDL is not held or the window cannot be made.
    bool Create(const char* title, int width, int height, bool systemMenu);
    void Destroy();
    // Returns the font's index. face null: the dialogs' face; "Courier New" and other
    // fixed-pitch names give the fixed-pitch face. height in 96-DPI units, negative for
    // the character height, positive for the cell height. -1 when no face can be loaded.
    int AddFont(int height, bool bold, bool underline, const char* face = nullptr);
    // One line of UTF-8 text, while painting: it ends at the first line feed or where the
    // wrap flag breaks it; next (when given) receives the start of the following line.
    void DrawText(int font, const uint8_t colourBgr[3], const OsRect& rect, unsigned flags, const char* text,
                  const char** next);
    // Where the next line starts when text is wrapped within width, as DrawText would,
    // drawing nothing; outside painting lines break only at line feeds.
    const char* WrapLine(int font, int width, const char* text);
    // Width in 96-DPI units; 0 outside painting or for a bad font.
    int MeasureText(int font, const char* text);
    int GetFontHeight(int font);
    int GetFontSizeClass(int font);
    void Redraw();
    void SetTimer(unsigned ms);
    void KillTimer();
    // Destroys the window itself; the slot stays until Destroy. 0 when already gone.
    int Close();

    SDL_Window* GetHandle();
    HOsWindow GetId();
    unsigned GetSlot() const { return m_slot; }
    int GetDpi();

private:
    unsigned m_slot;
};

// False when no window is left. Otherwise, with no message waiting, calls every window's
// Idle and returns at once unless wait; then delivers one message.
bool OsWindowPump(bool wait);
HOsWindow OsWindowGetCurrent();
void OsWindowCenter(HOsWindow window);
void OsWindowMinimize(HOsWindow window);
void OsWindowRestore(HOsWindow window);
// Blends argb (alpha in the top byte) over pixels x0..x1, y0..y1 of a window's bitmap
// (size as Paint gets it), clipped to the bitmap.
void OsWindowBlendRect(uint8_t* bits, const OsSize& size, int x0, int y0, int x1, int y1, uint32_t argb);
// The input layer's close: the window is destroyed (a dialog window's slot stays).
void OsWindowDestroyHandle(HOsWindow window);

// One line of UTF-8 text (up to a line feed) in the installed face fontconfig matches for
// the name, with the dialogs' glyph rendering: the cell (ascender to descender) height
// pixels high, its top-left at (x, y), each pixel's coverage blended towards 255 into an
// 8-bit bitmap of width x rows with pitch bytes a row, clipped to it. No window or SDL is
// needed. False when no face can be loaded.
bool OsTextRender(const char* face, int height, const char* text, uint8_t* bits, int width, int rows, int pitch, int x,
                  int y);

// The primary screen in pixels (0 by 0 before SDL starts), and its DPI over 96 (1 when unknown).
void OsGetScreenSize(OsSize* size);
float OsGetDpiScale();
// The primary display's DPI: the smaller of its two, 96 when unknown.
int OsGetDpi();
