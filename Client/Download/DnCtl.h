#pragma once
// The download windows' controls: what they show (the status and file-count lines of the
// update window, BC1 picture blocks) and the control records the windows draw in order.
// Rectangles are logical coordinates, scaled to the drawing buffer when drawn.

#include "Base/Os/Linux/OsWindow.h"

#include <stdint.h>
#include <string>

// The update window's status line for a tracked kind (DNTRACK_KIND_*), bytes received and
// rate in bytes per second; UTF-8.
std::string DnCtlFormatStatus(unsigned kind, uint64_t bytes, uint32_t rate);
// "%u file remaining" / "%u files remaining"; empty when unknown (UINT32_MAX).
std::string DnCtlFormatFiles(uint32_t filesRemaining);

// One 8-byte BC1 (DXT1) block into a 4 x 4 area of RGBA pixels, stride in pixels; a
// transparent texel leaves its pixel as it was.
void DnCtlDecodeBc1Block(const uint8_t block[8], uint8_t* rgba, unsigned stride);

class DnDlg;

class DnCtl {
public:
    enum Kind { FILL, FRAME, VALUE_BAR, LABEL, BUTTON };
    Kind kind;
    unsigned id = 0;  // 0: decoration
    OsRect rect = {};
    uint32_t colour = 0;  // ARGB
    uint32_t value = 0;   // value bar: 0 to 4096
    unsigned textFlags = 0;
    std::string text;

    void Draw(DnDlg* dlg) const;
};
