#include "Client/Download/DnDlg.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Download/DnPicture.h"
#include "Client/Download/DnTrack.h"

#include <string.h>

constexpr unsigned TEXT_TITLE = 52;
constexpr unsigned TEXT_REPAIR = 7;

// The classic background: a dark weave of four shades.
static const uint32_t CLASSIC_PATTERN[] = {0xFF1F2433u, 0xFF222739u, 0xFF252B3Eu, 0xFF222739u};
// Where the logo sits on the classic screens.
constexpr OsRect CLASSIC_LOGO = {28, 50, 488, 186};

DnDlg::DnDlg(int width, int height) : m_width(width), m_height(height) {
    for (int& f : m_fonts)
        f = -1;
}

bool DnDlg::Open(bool systemMenu) {
    if (!Create(ConstTxtEmbGet(TEXT_TITLE), m_width, m_height, systemMenu))
        return false;
    static const int heights[4] = {15, 18, 22, 36};
    for (int size = 0; size < 4; ++size)
        for (int style = 0; style < 3; ++style)
            m_fonts[3 * size + style] = AddFont(-heights[size], style == 1, style == 2);
    m_dirty = true;
    return true;
}

void DnDlg::Add(DnCtl ctl) {
    m_controls.push_back(std::move(ctl));
    m_dirty = true;
}

void DnDlg::RemoveAll() {
    m_controls.clear();
    KillTimer();
    m_dirty = true;
}

DnCtl* DnDlg::FindMutable(unsigned id) {
    for (DnCtl& c : m_controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

const DnCtl* DnDlg::Find(unsigned id) const {
    return const_cast<DnDlg*>(this)->FindMutable(id);
}

void DnDlg::SetControl(unsigned id, const void* data, size_t bytes) {
    DnCtl* control = FindMutable(id);
    ASSERT(control);
    switch (control->kind) {
        case DnCtl::LABEL:
        case DnCtl::LINK:
        case DnCtl::BUTTON:
            control->text.assign((const char*)data, bytes);
            break;
        case DnCtl::VALUE_BAR:
        case DnCtl::PERCENT_BAR:
        case DnCtl::IMAGE_BAR:
            ASSERT(bytes == sizeof(uint32_t));
            memcpy(&control->value, data, sizeof(uint32_t));
            break;
        case DnCtl::PATTERN:
            ASSERT(bytes && bytes % sizeof(uint32_t) == 0);
            control->pattern.resize(bytes / sizeof(uint32_t));
            memcpy(control->pattern.data(), data, bytes);
            break;
        default:
            ASSERT_SWITCH(control->kind);
    }
    m_dirty = true;
}

void DnDlg::SetText(unsigned id, const char* text) {
    if (!text)
        text = "";
    SetControl(id, text, strlen(text));
}

void DnDlg::SetValue(unsigned id, uint32_t value) {
    SetControl(id, &value, sizeof(value));
}

void DnDlg::Idle() {
    if (m_dirty) {
        m_dirty = false;
        Redraw();
    }
}

void DnDlg::Button(unsigned id) {
    if (id == DNDLG_ID_OK) {
        m_done = true;
        Close();
    }
}

DnCtl* DnDlg::TopmostAt(int x, int y, uint32_t anyFlags) {
    for (size_t i = m_controls.size(); i-- > 0;)
        if (m_controls[i].Contains(x, y) && (m_controls[i].flags & anyFlags))
            return &m_controls[i];
    return nullptr;
}

DnCtl* DnDlg::FirstWith(uint32_t flags) {
    for (DnCtl& c : m_controls)
        if ((c.flags & flags) == flags)
            return &c;
    return nullptr;
}

void DnDlg::MoveFocus(int step) {
    std::vector<DnCtl*> focusable;
    int at = -1;
    for (DnCtl& c : m_controls) {
        if (!(c.flags & DNCTL_FLAG_FOCUSABLE))
            continue;
        if (c.flags & DNCTL_STATE_FOCUSED)
            at = (int)focusable.size();
        c.flags &= ~DNCTL_STATE_FOCUSED;
        focusable.push_back(&c);
    }
    if (focusable.empty())
        return;
    int count = (int)focusable.size();
    int next = at < 0 ? (step > 0 ? 0 : count - 1) : ((at + step) % count + count) % count;
    focusable[(size_t)next]->flags |= DNCTL_STATE_FOCUSED;
    m_dirty = true;
}

void DnDlg::Press(DnCtl* ctl) {
    if (ctl && (ctl->flags & DNCTL_FLAG_CLICKABLE)) {
        ctl->flags |= DNCTL_STATE_PRESSED;
        m_dirty = true;
    }
}

// A button may change the whole screen: its id is taken before the controls change.
void DnDlg::Activate(DnCtl* pressed) {
    unsigned id = pressed && (pressed->flags & DNCTL_STATE_PRESSED) ? pressed->id : 0;
    for (DnCtl& c : m_controls)
        c.flags &= ~DNCTL_STATE_PRESSED;
    m_dirty = true;
    if (id)
        Button(id);
}

int DnDlg::KeyFind(State state) {
    static const uint32_t flags[] = {DNCTL_STATE_FOCUSED, DNCTL_FLAG_DEFAULT, DNCTL_STATE_PRESSED};
    DnCtl* c = FirstWith(flags[state]);
    return c ? (int)(c - m_controls.data()) : -1;
}

bool DnDlg::KeyCanPress(int ctl) {
    return (m_controls[(size_t)ctl].flags & DNCTL_FLAG_CLICKABLE) != 0;
}

void DnDlg::KeyPress(int ctl) {
    Press(&m_controls[(size_t)ctl]);
}

void DnDlg::KeyMoveFocus(int step) {
    MoveFocus(step);
}

void DnDlg::KeyActivate(int ctl) {
    Activate(&m_controls[(size_t)ctl]);
}

void DnDlg::Input(const OsInputMsg* msg) {
    if (KeyInput(msg))
        return;
    switch (msg->kind) {
        case OS_MSG_BUTTON_DOWN:
            Press(TopmostAt(msg->x, msg->y, DNCTL_FLAG_CLICKABLE));
            break;
        case OS_MSG_BUTTON_UP:
            Activate(TopmostAt(msg->x, msg->y, DNCTL_FLAG_CLICKABLE));
            break;
        case OS_MSG_MOUSE_MOVE: {
            DnCtl* now = TopmostAt(msg->x, msg->y, DNCTL_FLAG_CLICKABLE | DNCTL_FLAG_FOCUSABLE);
            DnCtl* was = FirstWith(DNCTL_STATE_HOVERED);
            if (now == was)
                break;
            if (was)
                was->flags &= ~DNCTL_STATE_HOVERED;
            if (now) {
                now->flags |= DNCTL_STATE_HOVERED;
                SetTimer(DNDLG_HOVER_MS);
            } else {
                KillTimer();
            }
            m_dirty = true;
            break;
        }
        case OS_MSG_TIMER: {
            KillTimer();
            DnCtl* hovered = FirstWith(DNCTL_STATE_HOVERED);
            if (hovered && (hovered->flags & DNCTL_FLAG_FOCUSABLE) && !(hovered->flags & DNCTL_STATE_FOCUSED)) {
                for (DnCtl& c : m_controls)
                    c.flags &= ~DNCTL_STATE_FOCUSED;
                hovered->flags |= DNCTL_STATE_FOCUSED;
                m_dirty = true;
            }
            break;
        }
        default:
            break;
    }
}

void DnDlg::Paint(uint8_t* bits, const OsSize& size) {
    m_bits = bits;
    m_size = size;
    for (const DnCtl& c : m_controls)
        c.Draw(this);
    m_bits = nullptr;
}

void DnDlg::ToPixels(const OsRect& r, int* x0, int* y0, int* x1, int* y1) const {
    *x0 = r.left * m_size.width / m_width;
    *y0 = r.top * m_size.height / m_height;
    *x1 = r.right * m_size.width / m_width;
    *y1 = r.bottom * m_size.height / m_height;
}

void DnDlg::FillRect(const OsRect& r, uint32_t argb) {
    if (!m_bits)
        return;
    int x0, y0, x1, y1;
    ToPixels(r, &x0, &y0, &x1, &y1);
    OsWindowBlendRect(m_bits, m_size, x0, y0, x1, y1, argb);
}

void DnDlg::DottedFrame(const OsRect& r, uint32_t argb) {
    if (!m_bits)
        return;
    int x0, y0, x1, y1;
    ToPixels(r, &x0, &y0, &x1, &y1);
    for (int x = x0; x < x1; x += 2) {
        OsWindowBlendRect(m_bits, m_size, x, y0, x + 1, y0 + 1, argb);
        OsWindowBlendRect(m_bits, m_size, x, y1 - 1, x + 1, y1, argb);
    }
    for (int y = y0; y < y1; y += 2) {
        OsWindowBlendRect(m_bits, m_size, x0, y, x0 + 1, y + 1, argb);
        OsWindowBlendRect(m_bits, m_size, x1 - 1, y, x1, y + 1, argb);
    }
}

int DnDlg::Font(unsigned textFlags) const {
    unsigned size = textFlags >> 8 & 3;
    unsigned style = textFlags & DNCTL_TEXT_UNDERLINE ? 2 : textFlags & DNCTL_TEXT_BOLD ? 1 : 0;
    return m_fonts[3 * size + style];
}

void DnDlg::Text(unsigned textFlags, uint32_t argb, const OsRect& r, const char* text) {
    const uint8_t bgr[3] = {(uint8_t)argb, (uint8_t)(argb >> 8), (uint8_t)(argb >> 16)};
    int font = Font(textFlags);
    // Wrapped text runs on over as many lines as the rectangle holds.
    int step = GetFontHeight(font) + GetFontSizeClass(font);
    if (!(textFlags & OS_TEXT_WRAP) || step <= 0) {
        DrawText(font, bgr, r, textFlags & 0x1F, text, nullptr);
        return;
    }
    for (int top = r.top; *text && top + step <= r.bottom; top += step) {
        const char* next = nullptr;
        DrawText(font, bgr, {r.left, top, r.right, top + step}, textFlags & 0x1F, text, &next);
        if (!next || next == text)
            break;
        text = next;
    }
}

int DnDlg::MeasureTextWidth(unsigned textFlags, const char* text) {
    return MeasureText(Font(textFlags), text);
}

static void BlendPixel(uint8_t* bgr, const uint8_t* rgba) {
    unsigned a = rgba[3];
    if (!a)
        return;
    for (int c = 0; c < 3; ++c)
        bgr[c] = (uint8_t)((bgr[c] * (255 - a) + rgba[2 - c] * a + 127) / 255);
}

void DnDlg::DrawImage(const OsRect& r, const DnImage& image, int clipRight) {
    if (!m_bits || image.width <= 0 || image.height <= 0)
        return;
    int x0, y0, x1, y1;
    ToPixels(r, &x0, &y0, &x1, &y1);
    int clip = clipRight * m_size.width / m_width;
    int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0)
        return;
    // Source positions in 16.16 fixed point, sampled at pixel centres.
    const int64_t stepX = ((int64_t)image.width << 16) / w, stepY = ((int64_t)image.height << 16) / h;
    const int maxX = image.width - 1, maxY = image.height - 1;
    for (int py = y0 < 0 ? 0 : y0; py < y1 && py < m_size.height; ++py) {
        int64_t sy = (py - y0) * stepY + stepY / 2 - 0x8000;
        if (sy < 0)
            sy = 0;
        int ty = (int)(sy >> 16), fy = (int)(sy & 0xFFFF);
        int ty1 = ty < maxY ? ty + 1 : maxY;
        if (ty > maxY)
            ty = ty1 = maxY;
        const uint8_t* row0 = image.rgba.data() + (size_t)ty * image.width * 4;
        const uint8_t* row1 = image.rgba.data() + (size_t)ty1 * image.width * 4;
        uint8_t* out = m_bits + ((size_t)py * m_size.width) * 3;
        for (int px = x0 < 0 ? 0 : x0; px < x1 && px < clip && px < m_size.width; ++px) {
            int64_t sx = (px - x0) * stepX + stepX / 2 - 0x8000;
            if (sx < 0)
                sx = 0;
            int tx = (int)(sx >> 16), fx = (int)(sx & 0xFFFF);
            int tx1 = tx < maxX ? tx + 1 : maxX;
            if (tx > maxX)
                tx = tx1 = maxX;
            uint8_t sample[4];
            for (int c = 0; c < 4; ++c) {
                int64_t top = row0[tx * 4 + c] * (int64_t)(0x10000 - fx) + row0[tx1 * 4 + c] * (int64_t)fx;
                int64_t bottom = row1[tx * 4 + c] * (int64_t)(0x10000 - fx) + row1[tx1 * 4 + c] * (int64_t)fx;
                sample[c] = (uint8_t)((top * (0x10000 - fy) + bottom * fy + ((int64_t)1 << 31)) >> 32);
            }
            BlendPixel(out + (size_t)px * 3, sample);
        }
    }
}

void DnDlg::DrawPicture(const OsRect& r, const DnImage& image) {
    if (!m_bits || image.width <= 0 || image.height <= 0)
        return;
    int x0, y0, x1, y1;
    ToPixels(r, &x0, &y0, &x1, &y1);
    int scale = (x1 - x0) / image.width;
    if ((y1 - y0) / image.height < scale)
        scale = (y1 - y0) / image.height;
    if (scale < 1)
        scale = 1;
    // Centred, on the grid of the picture's own 4-pixel blocks.
    int left = (x0 + (x1 - x0 - image.width * scale) / 2) & ~3;
    int top = (y0 + (y1 - y0 - image.height * scale) / 2) & ~3;
    for (int sy = 0; sy < image.height; ++sy) {
        for (int sx = 0; sx < image.width; ++sx) {
            const uint8_t* p = image.rgba.data() + ((size_t)sy * image.width + sx) * 4;
            if (!p[3])
                continue;
            for (int dy = 0; dy < scale; ++dy) {
                int py = top + sy * scale + dy;
                if (py < 0 || py >= m_size.height)
                    continue;
                for (int dx = 0; dx < scale; ++dx) {
                    int px = left + sx * scale + dx;
                    if (px >= 0 && px < m_size.width)
                        BlendPixel(m_bits + ((size_t)py * m_size.width + px) * 3, p);
                }
            }
        }
    }
}

void DnDlg::DrawPattern(const OsRect& r, const std::vector<uint32_t>& colours) {
    if (!m_bits || colours.empty())
        return;
    int x0, y0, x1, y1;
    ToPixels(r, &x0, &y0, &x1, &y1);
    for (int px = x0 < 0 ? 0 : x0; px < x1 && px < m_size.width; ++px) {
        // Each logical column takes the next colour: the pattern scales with the window.
        int logical = px * m_width / m_size.width;
        OsWindowBlendRect(m_bits, m_size, px, y0, px + 1, y1, colours[(size_t)logical % colours.size()]);
    }
}

DnDlgSdl::DnDlgSdl() {
    if (!OsSdlIsHeld())
        m_ok = m_acquired = OsSdlAcquire();
}

DnDlgSdl::~DnDlgSdl() {
    if (m_acquired)
        OsSdlRelease();
}

void DnDlgAddClassicBackground(DnDlg* dlg) {
    dlg->Add(DnCtlPattern({0, 0, dlg->GetWidth(), dlg->GetHeight()}, CLASSIC_PATTERN,
                          (unsigned)(sizeof(CLASSIC_PATTERN) / sizeof(CLASSIC_PATTERN[0]))));
    dlg->Add(DnCtlPicture(0, CLASSIC_LOGO, DnPictureGetLogo()));
}

static DnDlg* s_repair;
static DnDlgSdl* s_repairSdl;

static void CloseRepair() {
    if (s_repair) {
        s_repair->Destroy();
        delete s_repair;
    }
    delete s_repairSdl;
    s_repair = nullptr;
    s_repairSdl = nullptr;
}

void DnDlgRepairProgress(uint64_t done, uint64_t total) {
    if (done != total && !s_repair) {
        s_repairSdl = new DnDlgSdl;
        s_repair = new DnDlg(DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT);
        DnDlgAddClassicBackground(s_repair);
        s_repair->Add(DnCtlLabel(0, {60, 298, 502, 326}, DNDLG_TEXT_COLOUR, 0, ConstTxtEmbGet(TEXT_REPAIR)));
        s_repair->Add(DnCtlFill({80, 330, 404, 334}, DNDLG_BAR_TRACK));
        s_repair->Add(DnCtlValueBar(DNDLG_ID_PROGRESS, {80, 330, 404, 334}, DNDLG_BAR_COLOUR));
        if (!s_repairSdl->Ok() || !s_repair->Open(false)) {
            // The repair goes on without a window to show it.
            CloseRepair();
            return;
        }
    }
    if (!s_repair)
        return;
    s_repair->SetValue(DNDLG_ID_PROGRESS, total ? (uint32_t)(done * DNTRACK_VALUE_MAX / total) : DNTRACK_VALUE_MAX);
    s_repair->Idle();
    OsWindowPump(false);
    if (done == total)
        CloseRepair();
}

DnDlg* IDnDlgGetRepairWindow() {
    return s_repair;
}
