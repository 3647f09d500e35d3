#include "Client/Download/DnCtl.h"

#include "Base/Rtl/Time.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Download/DnDlg.h"
#include "Client/Download/DnTrack.h"

#include <stdio.h>

constexpr unsigned TEXT_CONNECTING = 14;
constexpr uint64_t STATUS_MB = 1024000;
constexpr uint32_t BUTTON_FACE = 0xFFD8D4C8u;
constexpr uint32_t BLACK = 0xFF000000u;
// The pulse bar's highlight crosses the bar in this many milliseconds.
constexpr uint32_t PULSE_MS = 1200;

std::string DnCtlFormatStatus(unsigned kind, uint64_t bytes, uint32_t rate) {
    char line[128];
    unsigned kb = (unsigned)(((uint64_t)rate + 512) / 1024);
    switch (kind) {
        case DNTRACK_KIND_DOWNLOADING:
            if (bytes >= STATUS_MB)
                snprintf(line, sizeof(line), "Downloading %u.%uMB (%uKB/sec)", (unsigned)(bytes / STATUS_MB),
                         (unsigned)(bytes / 102400 % 10), kb);
            else
                snprintf(line, sizeof(line), "Downloading %uKB (%uKB/sec)", (unsigned)(bytes / 1024), kb);
            return line;
        case DNTRACK_KIND_DECOMPRESSING:
            return "Decompressing";
        case DNTRACK_KIND_LOADING:
            return "Loading";
        case DNTRACK_KIND_FAILED:
            return "Download failed!";
        default:
            return ConstTxtEmbGet(TEXT_CONNECTING);
    }
}

std::string DnCtlFormatFiles(uint32_t filesRemaining) {
    if (filesRemaining == UINT32_MAX)
        return std::string();
    char line[64];
    snprintf(line, sizeof(line), filesRemaining == 1 ? "%u file remaining" : "%u files remaining", filesRemaining);
    return line;
}

void DnCtlDecodeBc1Block(const uint8_t block[8], uint8_t* rgba, unsigned stride) {
    unsigned c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    uint8_t colours[4][4];
    for (int i = 0; i < 2; ++i) {
        unsigned c = i ? c1 : c0;
        unsigned r = c >> 11, g = c >> 5 & 63, b = c & 31;
        colours[i][0] = (uint8_t)(r << 3 | r >> 2);
        colours[i][1] = (uint8_t)(g << 2 | g >> 4);
        colours[i][2] = (uint8_t)(b << 3 | b >> 2);
        colours[i][3] = 255;
    }
    bool four = c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        unsigned a = colours[0][ch], b = colours[1][ch];
        colours[2][ch] = (uint8_t)(four ? (2 * a + b + 1) / 3 : (a + b + 1) / 2);
        colours[3][ch] = (uint8_t)(four ? (a + 2 * b + 1) / 3 : 0);
    }
    colours[2][3] = 255;
    colours[3][3] = four ? 255 : 0;
    uint32_t indices = block[4] | block[5] << 8 | block[6] << 16 | (uint32_t)block[7] << 24;
    for (unsigned p = 0; p < 16; ++p, indices >>= 2) {
        unsigned index = indices & 3;
        if (!four && index == 3)
            continue;
        uint8_t* out = rgba + ((p / 4) * stride + p % 4) * 4;
        for (int ch = 0; ch < 4; ++ch)
            out[ch] = colours[index][ch];
    }
}

static uint32_t Shade(uint32_t argb, int delta) {
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        int c = (int)(argb >> shift & 0xFF) + delta;
        c = c < 0 ? 0 : c > 255 ? 255 : c;
        out |= (uint32_t)c << shift;
    }
    return out;
}

static void DrawButton(DnDlg* dlg, const DnCtl& c) {
    const OsRect& r = c.rect;
    if (r.right - r.left < 2 || r.bottom - r.top < 2)
        return;
    bool pressed = (c.flags & DNCTL_STATE_PRESSED) != 0;
    uint32_t face = c.flags & DNCTL_STATE_HOVERED ? Shade(c.colour, 0x14) : c.colour;
    uint32_t light = Shade(face, 0x30), dark = Shade(face, -0x70);
    dlg->FillRect(r, BLACK);
    OsRect inner = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dlg->FillRect(inner, face);
    uint32_t topLeft = pressed ? dark : light, bottomRight = pressed ? light : dark;
    dlg->FillRect({inner.left, inner.top, inner.right, inner.top + 1}, topLeft);
    dlg->FillRect({inner.left, inner.top, inner.left + 1, inner.bottom}, topLeft);
    dlg->FillRect({inner.left, inner.bottom - 1, inner.right, inner.bottom}, bottomRight);
    dlg->FillRect({inner.right - 1, inner.top, inner.right, inner.bottom}, bottomRight);
    OsRect caption = pressed ? OsRect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1} : r;
    dlg->Text(c.textFlags | OS_TEXT_CENTER | OS_TEXT_VCENTER, c.colour2, caption, c.text.c_str());
    if ((c.flags & DNCTL_STATE_FOCUSED) && r.right - r.left > 8 && r.bottom - r.top > 8)
        dlg->DottedFrame({r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, BLACK);
}

static void DrawFrame(DnDlg* dlg, const OsRect& r, uint32_t argb) {
    dlg->FillRect({r.left, r.top, r.right, r.top + 2}, argb);
    dlg->FillRect({r.left, r.bottom - 2, r.right, r.bottom}, argb);
    dlg->FillRect({r.left, r.top + 2, r.left + 2, r.bottom - 2}, argb);
    dlg->FillRect({r.right - 2, r.top + 2, r.right, r.bottom - 2}, argb);
}

static int Part(const OsRect& r, uint32_t value, uint32_t max) {
    uint32_t v = value > max ? max : value;
    return r.left + (int)((int64_t)(r.right - r.left) * v / max);
}

void DnCtl::Draw(DnDlg* dlg) const {
    switch (kind) {
        case BUTTON:
            DrawButton(dlg, *this);
            break;
        case FILL:
            dlg->FillRect(rect, colour);
            break;
        case FRAME:
            DrawFrame(dlg, rect, colour);
            break;
        case PULSE_BAR: {
            // A highlight a quarter of the bar wide sweeps across it, coming in from the left.
            dlg->FillRect(rect, colour);
            int width = rect.right - rect.left, band = width / 4 > 1 ? width / 4 : 1;
            // The system's clock: the windows' loops run inside one event dispatch.
            uint32_t phase = (TimeGetSystemMs() - startMs) % PULSE_MS;
            int x = rect.left - band + (int)((int64_t)(width + band) * phase / PULSE_MS);
            int x0 = x < rect.left ? rect.left : x, x1 = x + band > rect.right ? rect.right : x + band;
            if (x1 > x0)
                dlg->FillRect({x0, rect.top, x1, rect.bottom}, colour2);
            break;
        }
        case PICTURE:
            if (image)
                dlg->DrawPicture(rect, *image);
            break;
        case VALUE_BAR:
            dlg->FillRect({rect.left, rect.top, Part(rect, value, DNTRACK_VALUE_MAX), rect.bottom}, colour);
            break;
        case PERCENT_BAR: {
            DrawFrame(dlg, rect, colour);
            OsRect inner = {rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
            dlg->FillRect({inner.left, inner.top, Part(inner, value, 100), inner.bottom}, colour2);
            char percent[16];
            snprintf(percent, sizeof(percent), "%u%%", value > 100 ? 100u : value);
            dlg->Text(textFlags | OS_TEXT_CENTER | OS_TEXT_VCENTER, colour3, rect, percent);
            break;
        }
        case LABEL:
            dlg->Text(textFlags, colour, rect, text.c_str());
            break;
        case LINK: {
            bool lit = (flags & (DNCTL_STATE_HOVERED | DNCTL_STATE_FOCUSED)) != 0;
            dlg->Text(textFlags, lit ? colour2 : colour, rect, text.c_str());
            break;
        }
        case PATTERN:
            dlg->DrawPattern(rect, pattern);
            break;
        case IMAGE:
            if (image)
                dlg->DrawImage(rect, *image, rect.right);
            break;
        case IMAGE_BAR: {
            int split = Part(rect, value, 100);
            if (image)
                dlg->DrawImage(rect, *image, split);
            dlg->FillRect({split, rect.top, rect.right, rect.bottom}, colour);
            break;
        }
    }
}

static DnCtl Make(DnCtl::Kind kind, unsigned id, const OsRect& r, uint32_t argb) {
    DnCtl c;
    c.kind = kind;
    c.id = id;
    c.rect = r;
    c.colour = argb;
    return c;
}

DnCtl DnCtlFill(const OsRect& r, uint32_t argb) {
    return Make(DnCtl::FILL, 0, r, argb);
}

DnCtl DnCtlFrame(const OsRect& r, uint32_t argb) {
    return Make(DnCtl::FRAME, 0, r, argb);
}

DnCtl DnCtlLabel(unsigned id, const OsRect& r, uint32_t argb, unsigned textFlags, const char* text) {
    DnCtl c = Make(DnCtl::LABEL, id, r, argb);
    c.textFlags = textFlags;
    c.text = text ? text : "";
    return c;
}

DnCtl DnCtlButton(unsigned id, const OsRect& r, const char* text) {
    DnCtl c = Make(DnCtl::BUTTON, id, r, BUTTON_FACE);
    c.colour2 = BLACK;
    c.flags = DNCTL_FLAG_CLICKABLE | DNCTL_FLAG_FOCUSABLE | DNCTL_FLAG_DEFAULT;
    c.text = text ? text : "";
    return c;
}

DnCtl DnCtlLink(unsigned id, const OsRect& r, uint32_t argb, uint32_t highlight, unsigned textFlags,
                const char* text) {
    DnCtl c = Make(DnCtl::LINK, id, r, argb);
    c.colour2 = highlight;
    c.flags = DNCTL_FLAG_CLICKABLE | DNCTL_FLAG_FOCUSABLE;
    c.textFlags = textFlags;
    c.text = text ? text : "";
    return c;
}

DnCtl DnCtlValueBar(unsigned id, const OsRect& r, uint32_t argb) {
    return Make(DnCtl::VALUE_BAR, id, r, argb);
}

DnCtl DnCtlPulseBar(unsigned id, const OsRect& r, uint32_t nowMs) {
    DnCtl c = Make(DnCtl::PULSE_BAR, id, r, DNDLG_BAR_TRACK);
    c.colour2 = DNDLG_BAR_COLOUR;
    c.colour3 = DNDLG_BAR_COLOUR;
    c.startMs = nowMs;
    return c;
}

DnCtl DnCtlPercentBar(unsigned id, const OsRect& r) {
    DnCtl c = Make(DnCtl::PERCENT_BAR, id, r, DNDLG_TEXT_COLOUR);
    c.colour2 = DNDLG_BAR_COLOUR;
    c.colour3 = DNDLG_TEXT_COLOUR;
    return c;
}

DnCtl DnCtlPattern(const OsRect& r, const uint32_t* colours, unsigned count) {
    DnCtl c = Make(DnCtl::PATTERN, 0, r, 0);
    c.pattern.assign(colours, colours + count);
    return c;
}

DnCtl DnCtlPicture(unsigned id, const OsRect& r, std::shared_ptr<const DnImage> image) {
    DnCtl c = Make(DnCtl::PICTURE, id, r, 0);
    c.image = std::move(image);
    return c;
}

DnCtl DnCtlImage(unsigned id, const OsRect& r, std::shared_ptr<const DnImage> image) {
    DnCtl c = Make(DnCtl::IMAGE, id, r, 0);
    c.image = std::move(image);
    return c;
}

DnCtl DnCtlImageBar(unsigned id, const OsRect& r, std::shared_ptr<const DnImage> fill, uint32_t argb) {
    DnCtl c = Make(DnCtl::IMAGE_BAR, id, r, argb);
    c.image = std::move(fill);
    return c;
}
