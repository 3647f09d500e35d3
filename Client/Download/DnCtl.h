#pragma once
// The download windows' controls: what they show (the status and file-count lines of the
// update window, BC1 picture blocks) and the control records the windows draw in order.
// Rectangles are logical coordinates, scaled to the drawing buffer when drawn.

#include "Base/Os/Linux/OsWindow.h"

#include <stdint.h>
#include <memory>
#include <string>
#include <vector>

// The update window's status line for a tracked kind (DNTRACK_KIND_*), bytes received and
// rate in bytes per second; UTF-8.
std::string DnCtlFormatStatus(unsigned kind, uint64_t bytes, uint32_t rate);
// "%u file remaining" / "%u files remaining"; empty when unknown (UINT32_MAX).
std::string DnCtlFormatFiles(uint32_t filesRemaining);

// One 8-byte BC1 (DXT1) block into a 4 x 4 area of RGBA pixels, stride in pixels; a
// transparent texel leaves its pixel as it was.
void DnCtlDecodeBc1Block(const uint8_t block[8], uint8_t* rgba, unsigned stride);

// Style bits, then the states the window's input sets.
enum : uint32_t {
    DNCTL_FLAG_DEFAULT = 0x04,    // Enter presses it when the focused control is no button
    DNCTL_FLAG_CLICKABLE = 0x40,  // a click calls the window's button operation
    DNCTL_FLAG_FOCUSABLE = 0x80,  // arrows and Tab move the focus over these
    DNCTL_STATE_HOVERED = 0x100,
    DNCTL_STATE_FOCUSED = 0x200,
    DNCTL_STATE_PRESSED = 0x400,
};

// Text flags: alignment and wrapping as OsWindow::DrawText (low five bits), then style and
// size (font heights 15, 18, 22 and 36).
constexpr unsigned DNCTL_TEXT_BOLD = 0x20;
constexpr unsigned DNCTL_TEXT_UNDERLINE = 0x40;
constexpr unsigned DNCTL_TEXT_SIZE_1 = 0x100;
constexpr unsigned DNCTL_TEXT_SIZE_2 = 0x200;
constexpr unsigned DNCTL_TEXT_SIZE_3 = 0x300;

// Decoded pixels: rows of red, green, blue and alpha bytes, top row first.
struct DnImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class DnDlg;

class DnCtl {
public:
    enum Kind {
        BUTTON,       // colour the face, colour2 the text
        FILL,         // colour, blended with its alpha
        FRAME,        // a 2-unit border in colour
        PULSE_BAR,    // track colour, highlight colour, edge colour; moves from startMs
        PICTURE,      // image at the largest integer scale that fits, centred, on 4-pixel blocks
        VALUE_BAR,    // colour up to value / 4096 of the width
        PERCENT_BAR,  // frame colour, fill colour2, text colour3; value 0 to 100
        LABEL,        // text in colour
        LINK,         // text in colour, colour2 while hovered or focused
        PATTERN,      // the pattern's colours repeated across every row
        IMAGE,        // image scaled to the rectangle, blended by its alpha
        IMAGE_BAR,    // image up to value % of the width, the rest in colour
    };
    Kind kind = FILL;
    unsigned id = 0;  // 0: decoration; 1 to 6 are the addressable ones of a screen
    uint32_t flags = 0;
    OsRect rect = {};
    uint32_t colour = 0;  // ARGB
    uint32_t colour2 = 0;
    uint32_t colour3 = 0;
    uint32_t value = 0;
    unsigned textFlags = 0;
    uint32_t startMs = 0;
    std::string text;
    std::vector<uint32_t> pattern;
    std::shared_ptr<const DnImage> image;

    bool Contains(int x, int y) const {
        return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    }
    void Draw(DnDlg* dlg) const;
};

DnCtl DnCtlFill(const OsRect& r, uint32_t argb);
DnCtl DnCtlFrame(const OsRect& r, uint32_t argb);
DnCtl DnCtlLabel(unsigned id, const OsRect& r, uint32_t argb, unsigned textFlags, const char* text);
DnCtl DnCtlButton(unsigned id, const OsRect& r, const char* text);
DnCtl DnCtlLink(unsigned id, const OsRect& r, uint32_t argb, uint32_t highlight, unsigned textFlags,
                const char* text);
DnCtl DnCtlValueBar(unsigned id, const OsRect& r, uint32_t argb);
DnCtl DnCtlPulseBar(unsigned id, const OsRect& r, uint32_t nowMs);
DnCtl DnCtlPercentBar(unsigned id, const OsRect& r);
DnCtl DnCtlPattern(const OsRect& r, const uint32_t* colours, unsigned count);
DnCtl DnCtlPicture(unsigned id, const OsRect& r, std::shared_ptr<const DnImage> image);
DnCtl DnCtlImage(unsigned id, const OsRect& r, std::shared_ptr<const DnImage> image);
DnCtl DnCtlImageBar(unsigned id, const OsRect& r, std::shared_ptr<const DnImage> fill, uint32_t argb);
