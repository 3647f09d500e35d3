#pragma once
// The alert window's self-drawn controls and the window that owns them. Rectangles are in
// 96-DPI units, right and bottom exclusive; colours are ARGB words, blended by their alpha.

#include "Base/Os/Linux/OsDlgKeys.h"
#include "Base/Os/Linux/OsWindow.h"

#include <stdint.h>
#include <string>
#include <vector>

// Control flags.
enum : uint32_t {
    ALERT_CTL_PRESSABLE = 0x01,
    ALERT_CTL_STYLE_2 = 0x02,
    ALERT_CTL_DEFAULT_CANDIDATE = 0x04,  // the default when no focused control can be pressed
    ALERT_CTL_HOVERABLE = 0x08,
    ALERT_CTL_FOCUSABLE = 0x10,
    ALERT_CTL_DEFAULT = 0x20,
    ALERT_CTL_PRESSED = 0x40,
    ALERT_CTL_FOCUSED = 0x80,
    ALERT_CTL_HOVERED = 0x100,
};

// Text flags: alignment and wrapping as OsWindow::DrawText, then size and style.
enum : uint32_t {
    ALERT_TEXT_BOLD = 0x20,
    ALERT_TEXT_UNDERLINE = 0x40,
    ALERT_TEXT_SIZE_1 = 0x80,
    ALERT_TEXT_SIZE_2 = 0x100,
};

// Control ids that run a command.
enum : unsigned {
    ALERT_ID_LINK = 1,
    ALERT_ID_OK = 2,  // Yes in the ask variant
    ALERT_ID_NO = 3,
};

class CAlertWindow;

class CAlertCtl {
public:
    enum Kind { PANEL, TEXT, BUTTON, LINK };
    Kind kind;
    std::string text;
    uint32_t flags = 0;
    unsigned id = 0;
    OsRect rect = {};
    uint32_t colour = 0;   // fill, text or face
    uint32_t colour2 = 0;  // button text, link hover
    uint32_t textFlags = 0;

    bool Contains(int x, int y) const {
        return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    }
    void Draw(CAlertWindow* window) const;
};

class CAlertWindow : public OsWindow, private COsDlgKeys {
public:
    // ask: the variant with Yes, No and a second text.
    CAlertWindow(bool ask, const char* message, const char* second, unsigned urlId);
    // Creates the window and its fonts and sets the initial focus; false when no window can be made.
    bool Open();

    void Idle() override;
    void Input(const OsInputMsg* msg) override;
    void Paint(uint8_t* bits, const OsSize& size) override;
    // The action of a control.
    virtual void Command(unsigned id);

    bool IsDone() const { return m_done; }
    bool GetAnswer() const { return m_answer; }
    // In drawing order.
    const std::vector<CAlertCtl>& GetControls() const { return m_controls; }
    const CAlertCtl* FindById(unsigned id) const;

    // Drawing helpers for the controls, while painting.
    void FillRect(const OsRect& r, uint32_t argb);
    void FrameDotted(const OsRect& r);
    void Text(unsigned textFlags, uint32_t argb, const OsRect& r, unsigned drawFlags, const char* text,
              const char** next);
    int Font(unsigned textFlags) const;

private:
    // move: 0 none, 1 forward, -1 backward; target, when given, takes the focus.
    void MoveFocus(int move, CAlertCtl* target = nullptr);
    CAlertCtl* TopmostAt(int x, int y, uint32_t needFlags);
    CAlertCtl* FirstWith(uint32_t flag);
    void Activate(CAlertCtl* ctl);
    int KeyFind(State state) override;
    bool KeyCanPress(int ctl) override;
    void KeyPress(int ctl) override;
    void KeyMoveFocus(int step) override;
    void KeyActivate(int ctl) override;

    std::vector<CAlertCtl> m_controls;
    int m_fonts[9];
    uint8_t* m_bits = nullptr;
    OsSize m_size = {};
    bool m_redraw = true;
    bool m_done = false;
    bool m_answer = false;
    unsigned m_urlId;
};

// The alert's window size.
constexpr int ALERT_WIDTH = 600;
constexpr int ALERT_HEIGHT = 200;
