#include "Client/Alert/Alert.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Services/Url.h"
#include "Client/Alert/AlertCtl.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Engine/Gr/GrDevice.h"

#include <string.h>

// Embedded texts.
constexpr unsigned ALERT_TEXT_TITLE = 52;
constexpr unsigned ALERT_TEXT_YES = 53;
constexpr unsigned ALERT_TEXT_NO = 54;
constexpr unsigned ALERT_TEXT_OK = 55;

constexpr unsigned ALERT_URL_CHARS = 260;
constexpr unsigned ALERT_HOVER_MS = 500;

constexpr uint32_t FACE = 0xFFECE9D8u;
constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t LINK = 0xFF003399u;
constexpr uint32_t LINK_HOVER = 0xFFFF3300u;

static CAlertCtl Panel(const OsRect& r) {
    CAlertCtl c;
    c.kind = CAlertCtl::PANEL;
    c.rect = r;
    c.colour = FACE;
    return c;
}

static CAlertCtl TextCtl(const OsRect& r, const char* text) {
    CAlertCtl c;
    c.kind = CAlertCtl::TEXT;
    c.rect = r;
    c.colour = BLACK;
    c.textFlags = OS_TEXT_WRAP;
    c.text = text ? text : "";
    return c;
}

static CAlertCtl Button(unsigned id, uint32_t style, const OsRect& r, const char* text) {
    CAlertCtl c;
    c.kind = CAlertCtl::BUTTON;
    c.id = id;
    c.flags = style | ALERT_CTL_PRESSABLE | ALERT_CTL_HOVERABLE | ALERT_CTL_FOCUSABLE;
    c.rect = r;
    c.colour = FACE;
    c.colour2 = BLACK;
    c.text = text;
    return c;
}

static CAlertCtl Link(const OsRect& r, const char* text) {
    CAlertCtl c;
    c.kind = CAlertCtl::LINK;
    c.id = ALERT_ID_LINK;
    c.flags = ALERT_CTL_PRESSABLE | ALERT_CTL_HOVERABLE | ALERT_CTL_FOCUSABLE;
    c.rect = r;
    c.colour = LINK;
    c.colour2 = LINK_HOVER;
    c.textFlags = ALERT_TEXT_UNDERLINE;
    c.text = text;
    return c;
}

CAlertWindow::CAlertWindow(bool ask, const char* message, const char* second, unsigned urlId) : m_urlId(urlId) {
    for (int& f : m_fonts)
        f = -1;
    char url[ALERT_URL_CHARS + 1] = {};
    UrlGet(urlId, sizeof(url), url);
    m_controls.push_back(Panel({0, 0, ALERT_WIDTH, ALERT_HEIGHT}));
    if (!ask) {
        m_controls.push_back(TextCtl({16, 16, 584, 128}, message));
        m_controls.push_back(Button(ALERT_ID_OK, ALERT_CTL_DEFAULT_CANDIDATE, {262, 167, 338, 190},
                                    ConstTxtEmbGet(ALERT_TEXT_OK)));
        m_controls.push_back(Link({16, 128, 584, 144}, url));
    } else {
        m_controls.push_back(TextCtl({16, 16, 584, 96}, message));
        m_controls.push_back(TextCtl({16, 128, 584, 144}, second));
        m_controls.push_back(Button(ALERT_ID_OK, ALERT_CTL_DEFAULT_CANDIDATE, {220, 167, 296, 190},
                                    ConstTxtEmbGet(ALERT_TEXT_YES)));
        m_controls.push_back(Button(ALERT_ID_NO, ALERT_CTL_STYLE_2, {304, 167, 380, 190}, ConstTxtEmbGet(ALERT_TEXT_NO)));
        m_controls.push_back(Link({16, 96, 584, 128}, url));
    }
}

bool CAlertWindow::Open() {
    if (!Create(ConstTxtEmbGet(ALERT_TEXT_TITLE), ALERT_WIDTH, ALERT_HEIGHT, false))
        return false;
    static const int heights[3] = {15, 18, 22};
    for (int size = 0; size < 3; ++size)
        for (int style = 0; style < 3; ++style)
            m_fonts[3 * size + style] = AddFont(-heights[size], style == 1, style == 2);
    MoveFocus(0);
    return true;
}

const CAlertCtl* CAlertWindow::FindById(unsigned id) const {
    for (const CAlertCtl& c : m_controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

int CAlertWindow::Font(unsigned textFlags) const {
    int size = textFlags & ALERT_TEXT_SIZE_2 ? 2 : textFlags & ALERT_TEXT_SIZE_1 ? 1 : 0;
    int style = textFlags & ALERT_TEXT_UNDERLINE ? 2 : textFlags & ALERT_TEXT_BOLD ? 1 : 0;
    return m_fonts[3 * size + style];
}

void CAlertWindow::MoveFocus(int move, CAlertCtl* target) {
    int count = (int)m_controls.size();
    int focused = -1;
    for (int i = 0; i < count; ++i) {
        if (m_controls[i].flags & ALERT_CTL_FOCUSED)
            focused = i;
        m_controls[i].flags &= ~(ALERT_CTL_FOCUSED | ALERT_CTL_DEFAULT);
    }
    int found = -1;
    if (target) {
        found = (int)(target - m_controls.data());
    } else if (move == 0) {
        found = focused;
    } else if (focused >= 0) {
        for (int i = focused + move; i >= 0 && i < count && found < 0; i += move)
            if (m_controls[i].flags & ALERT_CTL_FOCUSABLE)
                found = i;
    }
    if (found < 0) {
        // Forward (and the first time) wraps to the first focusable control, backward to the last.
        for (int k = 0; k < count && found < 0; ++k) {
            int i = move < 0 ? count - 1 - k : k;
            if (m_controls[i].flags & ALERT_CTL_FOCUSABLE)
                found = i;
        }
    }
    CAlertCtl* def = nullptr;
    if (found >= 0) {
        m_controls[found].flags |= ALERT_CTL_FOCUSED;
        if (m_controls[found].flags & ALERT_CTL_PRESSABLE)
            def = &m_controls[found];
    }
    for (int i = 0; i < count && !def; ++i)
        if (m_controls[i].flags & ALERT_CTL_DEFAULT_CANDIDATE)
            def = &m_controls[i];
    if (def)
        def->flags |= ALERT_CTL_DEFAULT;
    m_redraw = true;
}

CAlertCtl* CAlertWindow::TopmostAt(int x, int y, uint32_t needFlags) {
    for (size_t i = m_controls.size(); i-- > 0;)
        if (m_controls[i].Contains(x, y) && (m_controls[i].flags & needFlags) == needFlags)
            return &m_controls[i];
    return nullptr;
}

void CAlertWindow::Activate(CAlertCtl* ctl) {
    if (ctl && (ctl->flags & ALERT_CTL_PRESSED) && ctl->id)
        Command(ctl->id);
    for (CAlertCtl& c : m_controls)
        c.flags &= ~ALERT_CTL_PRESSED;
    m_redraw = true;
}

void CAlertWindow::Command(unsigned id) {
    switch (id) {
        case ALERT_ID_LINK:
            // The browser comes up in front of the game: its window makes way.
            if (GrDeviceExists())
                if (HOsWindow game = (HOsWindow)(uintptr_t)GrDeviceGetWindow(nullptr))
                    OsWindowMinimize(game);
            UrlOpen(m_urlId);
            break;
        case ALERT_ID_OK:
        case ALERT_ID_NO:
            m_answer = id == ALERT_ID_OK;
            m_done = true;
            Close();
            break;
        default:
            break;
    }
}

void CAlertWindow::Idle() {
    if (m_redraw) {
        m_redraw = false;
        Redraw();
    }
}

CAlertCtl* CAlertWindow::FirstWith(uint32_t flag) {
    for (CAlertCtl& c : m_controls)
        if (c.flags & flag)
            return &c;
    return nullptr;
}

int CAlertWindow::KeyFind(State state) {
    static const uint32_t flags[] = {ALERT_CTL_FOCUSED, ALERT_CTL_DEFAULT, ALERT_CTL_PRESSED};
    CAlertCtl* c = FirstWith(flags[state]);
    return c ? (int)(c - m_controls.data()) : -1;
}

bool CAlertWindow::KeyCanPress(int ctl) {
    return (m_controls[(size_t)ctl].flags & ALERT_CTL_PRESSABLE) != 0;
}

void CAlertWindow::KeyPress(int ctl) {
    m_controls[(size_t)ctl].flags |= ALERT_CTL_PRESSED;
    m_redraw = true;
}

void CAlertWindow::KeyMoveFocus(int step) {
    MoveFocus(step);
}

void CAlertWindow::KeyActivate(int ctl) {
    Activate(&m_controls[(size_t)ctl]);
}

void CAlertWindow::Input(const OsInputMsg* msg) {
    if (KeyInput(msg))
        return;
    switch (msg->kind) {
        case OS_MSG_BUTTON_DOWN:
            KillTimer();
            if (CAlertCtl* c = TopmostAt(msg->x, msg->y, 0)) {
                c->flags |= ALERT_CTL_PRESSED;
                m_redraw = true;
            }
            break;
        case OS_MSG_BUTTON_UP:
            Activate(TopmostAt(msg->x, msg->y, 0));
            break;
        case OS_MSG_MOUSE_MOVE: {
            CAlertCtl* now = TopmostAt(msg->x, msg->y, ALERT_CTL_HOVERABLE);
            CAlertCtl* was = FirstWith(ALERT_CTL_HOVERED);
            if (now == was)
                break;
            if (was)
                was->flags &= ~ALERT_CTL_HOVERED;
            if (now) {
                now->flags |= ALERT_CTL_HOVERED;
                SetTimer(ALERT_HOVER_MS);
            } else {
                KillTimer();
            }
            m_redraw = true;
            break;
        }
        case OS_MSG_TIMER: {
            CAlertCtl* hovered = FirstWith(ALERT_CTL_HOVERED);
            if (hovered && !(hovered->flags & ALERT_CTL_FOCUSED))
                MoveFocus(0, hovered);
            break;
        }
        default:
            break;
    }
}

void CAlertWindow::Paint(uint8_t* bits, const OsSize& size) {
    m_bits = bits;
    m_size = size;
    for (const CAlertCtl& c : m_controls)
        c.Draw(this);
    m_bits = nullptr;
}

void CAlertWindow::FillRect(const OsRect& r, uint32_t argb) {
    if (!m_bits)
        return;
    OsWindowBlendRect(m_bits, m_size, r.left * m_size.width / ALERT_WIDTH, r.top * m_size.height / ALERT_HEIGHT,
                      r.right * m_size.width / ALERT_WIDTH, r.bottom * m_size.height / ALERT_HEIGHT, argb);
}

void CAlertWindow::FrameDotted(const OsRect& r) {
    for (int x = r.left; x < r.right; x += 2) {
        FillRect({x, r.top, x + 1, r.top + 1}, BLACK);
        FillRect({x, r.bottom - 1, x + 1, r.bottom}, BLACK);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        FillRect({r.left, y, r.left + 1, y + 1}, BLACK);
        FillRect({r.right - 1, y, r.right, y + 1}, BLACK);
    }
}

void CAlertWindow::Text(unsigned textFlags, uint32_t argb, const OsRect& r, unsigned drawFlags, const char* text,
                        const char** next) {
    const uint8_t bgr[3] = {(uint8_t)argb, (uint8_t)(argb >> 8), (uint8_t)(argb >> 16)};
    DrawText(Font(textFlags), bgr, r, drawFlags, text, next);
}

static bool Run(bool ask, const char* message, const char* second, unsigned urlId) {
    bool acquired = false;
    if (!OsSdlIsHeld()) {
        if (!OsSdlAcquire())
            return false;
        acquired = true;
    }
    bool answer = false;
    {
        CAlertWindow window(ask, message, second, urlId);
        if (window.Open()) {
            while (!window.IsDone() && OsWindowPump(true)) {
            }
            answer = window.GetAnswer();
            window.Destroy();
        }
    }
    if (acquired)
        OsSdlRelease();
    return answer;
}

void AlertShow(const char* message, unsigned urlId) {
    Run(false, message, nullptr, urlId);
}

bool AlertAsk(const char* message, const char* second, unsigned urlId) {
    return Run(true, message, second, urlId);
}
