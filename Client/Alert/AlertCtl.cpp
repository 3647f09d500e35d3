#include "Client/Alert/AlertCtl.h"

static uint32_t Shade(uint32_t argb, int delta) {
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        int c = (int)(argb >> shift & 0xFF) + delta;
        c = c < 0 ? 0 : c > 255 ? 255 : c;
        out |= (uint32_t)c << shift;
    }
    return out;
}

static void Bevel(CAlertWindow* window, const OsRect& r, uint32_t face, bool sunken) {
    uint32_t light = Shade(face, 0x18), dark = Shade(face, -0x60);
    uint32_t topLeft = sunken ? dark : light, bottomRight = sunken ? light : dark;
    window->FillRect(r, face);
    window->FillRect({r.left, r.top, r.right, r.top + 1}, topLeft);
    window->FillRect({r.left, r.top, r.left + 1, r.bottom}, topLeft);
    window->FillRect({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    window->FillRect({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void CAlertCtl::Draw(CAlertWindow* window) const {
    switch (kind) {
        case PANEL:
            window->FillRect(rect, colour);
            break;
        case TEXT: {
            const char* line = text.c_str();
            int font = window->Font(textFlags);
            int step = window->GetFontHeight(font) + window->GetFontSizeClass(font);
            for (int top = rect.top; *line && top < rect.bottom; top += step) {
                const char* next = nullptr;
                window->Text(textFlags, colour, {rect.left, top, rect.right, top + step}, textFlags & 0x1F, line,
                             &next);
                if (!next || next == line)
                    break;
                line = next;
            }
            break;
        }
        case BUTTON: {
            int w = rect.right - rect.left, h = rect.bottom - rect.top;
            if (w < 2 || h < 2)
                break;
            bool pressed = (flags & ALERT_CTL_PRESSED) != 0;
            OsRect face = rect;
            if (flags & ALERT_CTL_DEFAULT) {
                window->FillRect(rect, 0xFF000000u);
                face = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
            }
            Bevel(window, face, colour, pressed);
            OsRect caption = face;
            if (pressed)
                caption = {face.left + 1, face.top + 1, face.right + 1, face.bottom + 1};
            window->Text(textFlags, colour2, caption, OS_TEXT_CENTER | OS_TEXT_VCENTER, text.c_str(), nullptr);
            if ((flags & ALERT_CTL_FOCUSED) && w > 8 && h > 8)
                window->FrameDotted({rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4});
            break;
        }
        case LINK: {
            uint32_t c = flags & ALERT_CTL_HOVERED ? colour2 : colour;
            window->Text(textFlags, c, rect, textFlags & 0x1F, text.c_str(), nullptr);
            if (flags & ALERT_CTL_FOCUSED) {
                int font = window->Font(textFlags);
                int width = window->MeasureText(font, text.c_str());
                window->FrameDotted({rect.left, rect.top, rect.left + width, rect.top + window->GetFontHeight(font)});
            }
            break;
        }
    }
}
