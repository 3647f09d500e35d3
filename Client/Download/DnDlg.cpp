#include "Client/Download/DnDlg.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Download/DnTrack.h"

constexpr unsigned TEXT_TITLE = 52;
constexpr unsigned TEXT_REPAIR = 7;
constexpr unsigned TEXT_OK = 13;
constexpr uint32_t BACKGROUND = 0xFF1F2433u;
constexpr uint32_t TEXT_COLOUR = 0xFFE8E4D8u;
constexpr uint32_t BAR = 0xFFC8A040u;
constexpr uint32_t BUTTON_FACE = 0xFFD8D4C8u;
// Key codes of the input records.
constexpr int KEY_ENTER = 20;
constexpr int KEY_SPACE = 21;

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
    return true;
}

void DnDlg::Add(const DnCtl& ctl) {
    m_controls.push_back(ctl);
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

void DnDlg::SetText(unsigned id, const char* text) {
    DnCtl* control = FindMutable(id);
    ASSERT(control);
    control->text = text ? text : "";
    m_dirty = true;
}

void DnDlg::SetValue(unsigned id, uint32_t value) {
    DnCtl* control = FindMutable(id);
    ASSERT(control);
    control->value = value;
    m_dirty = true;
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

void DnDlg::Input(const OsInputMsg* msg) {
    switch (msg->kind) {
        case OS_MSG_KEY_UP:
            // The only button of these screens is their default.
            if (msg->code == KEY_ENTER || msg->code == KEY_SPACE)
                for (const DnCtl& c : m_controls)
                    if (c.kind == DnCtl::BUTTON) {
                        Button(c.id);
                        break;
                    }
            break;
        case OS_MSG_BUTTON_UP:
            for (size_t i = m_controls.size(); i-- > 0;) {
                const DnCtl& c = m_controls[i];
                if (c.kind == DnCtl::BUTTON && msg->x >= c.rect.left && msg->x < c.rect.right &&
                    msg->y >= c.rect.top && msg->y < c.rect.bottom) {
                    Button(c.id);
                    break;
                }
            }
            break;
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

void DnDlg::FillRect(const OsRect& r, uint32_t argb) {
    if (!m_bits)
        return;
    OsWindowBlendRect(m_bits, m_size, r.left * m_size.width / m_width, r.top * m_size.height / m_height,
                      r.right * m_size.width / m_width, r.bottom * m_size.height / m_height, argb);
}

void DnDlg::Text(unsigned textFlags, uint32_t argb, const OsRect& r, const char* text) {
    const uint8_t bgr[3] = {(uint8_t)argb, (uint8_t)(argb >> 8), (uint8_t)(argb >> 16)};
    unsigned size = textFlags >> 8 & 3;
    unsigned style = textFlags & 0x40 ? 2 : textFlags & 0x20 ? 1 : 0;
    int font = m_fonts[3 * size + style];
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

static DnCtl Fill(const OsRect& r, uint32_t colour) {
    DnCtl c;
    c.kind = DnCtl::FILL;
    c.rect = r;
    c.colour = colour;
    return c;
}

static DnCtl Label(unsigned id, const OsRect& r, unsigned flags, const char* text) {
    DnCtl c;
    c.kind = DnCtl::LABEL;
    c.id = id;
    c.rect = r;
    c.colour = TEXT_COLOUR;
    c.textFlags = flags;
    c.text = text;
    return c;
}

static DnCtl Bar(unsigned id, const OsRect& r) {
    DnCtl c;
    c.kind = DnCtl::VALUE_BAR;
    c.id = id;
    c.rect = r;
    c.colour = BAR;
    return c;
}

// SDL is held for the window's life when the caller did not hold it.
struct SdlHold {
    bool acquired = false;
    bool ok = true;
    SdlHold() {
        if (!OsSdlIsHeld())
            ok = acquired = OsSdlAcquire();
    }
    ~SdlHold() {
        if (acquired)
            OsSdlRelease();
    }
};

void DnErrorShow(const char* message) {
    SdlHold sdl;
    if (!sdl.ok)
        return;
    DnDlg dlg(DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT);
    dlg.Add(Fill({0, 0, DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT}, BACKGROUND));
    dlg.Add(Label(0, {28, 60, 484, 290}, OS_TEXT_WRAP, message ? message : ""));
    DnCtl ok;
    ok.kind = DnCtl::BUTTON;
    ok.id = DNDLG_ID_OK;
    ok.rect = {402, 310, 484, 340};
    ok.colour = BUTTON_FACE;
    ok.text = ConstTxtEmbGet(TEXT_OK);
    dlg.Add(ok);
    if (!dlg.Open(false))
        return;
    while (!dlg.IsDone() && OsWindowPump(true)) {
    }
    dlg.Destroy();
}

static DnDlg* s_repair;
static SdlHold* s_repairSdl;

void DnDlgRepairProgress(uint64_t done, uint64_t total) {
    if (done != total && !s_repair) {
        s_repairSdl = new SdlHold;
        s_repair = new DnDlg(DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT);
        s_repair->Add(Fill({0, 0, DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT}, BACKGROUND));
        s_repair->Add(Label(0, {60, 298, 502, 326}, 0, ConstTxtEmbGet(TEXT_REPAIR)));
        s_repair->Add(Fill({80, 330, 404, 334}, 0xFF303848u));
        s_repair->Add(Bar(DNDLG_ID_PROGRESS, {80, 330, 404, 334}));
        if (!s_repairSdl->ok || !s_repair->Open(false)) {
            // The repair goes on without a window to show it.
            delete s_repair;
            s_repair = nullptr;
            delete s_repairSdl;
            s_repairSdl = nullptr;
            return;
        }
    }
    if (!s_repair)
        return;
    s_repair->SetValue(DNDLG_ID_PROGRESS, total ? (uint32_t)(done * DNTRACK_VALUE_MAX / total) : DNTRACK_VALUE_MAX);
    s_repair->Idle();
    OsWindowPump(false);
    if (done == total) {
        s_repair->Destroy();
        delete s_repair;
        s_repair = nullptr;
        delete s_repairSdl;
        s_repairSdl = nullptr;
    }
}

DnDlg* IDnDlgGetRepairWindow() {
    return s_repair;
}
