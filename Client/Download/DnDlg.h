#pragma once
// The download module's own windows, drawn by software before the game's user interface
// exists. Each is a dialog window whose controls are drawn in order into its bitmap; logical
// coordinates scale to the bitmap. Input moves the focus over the focusable controls, Enter
// and clicks press the clickable ones, and the pointer highlights what it is over.

#include "Base/Os/Linux/OsDlgKeys.h"
#include "Client/Download/DnCtl.h"

#include <vector>

constexpr int DNDLG_CLASSIC_WIDTH = 512;
constexpr int DNDLG_CLASSIC_HEIGHT = 360;
// The id of the progress bar and of the OK button on the classic screens.
constexpr unsigned DNDLG_ID_PROGRESS = 5;
constexpr unsigned DNDLG_ID_OK = 4;
// How long the pointer rests on a control before the control takes the focus.
constexpr unsigned DNDLG_HOVER_MS = 500;

class DnDlg : public OsWindow, private COsDlgKeys {
public:
    DnDlg(int width, int height);
    // Made with the logical size, scaled for the display; the title is the product's name.
    bool Open(bool systemMenu);
    bool IsOpen() { return GetHandle() != nullptr; }
    bool IsDone() const { return m_done; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    void Add(DnCtl ctl);
    void RemoveAll();
    const std::vector<DnCtl>& GetControls() const { return m_controls; }
    const DnCtl* Find(unsigned id) const;
    // An id the screen lacks is the caller's mistake. SetControl replaces the payload: the
    // text of labels, links and buttons; a uint32_t value of bars; the colours of a pattern.
    void SetControl(unsigned id, const void* data, size_t bytes);
    void SetText(unsigned id, const char* text);
    void SetValue(unsigned id, uint32_t value);
    void MarkDirty() { m_dirty = true; }

    void Idle() override;
    void Input(const OsInputMsg* msg) override;
    void Paint(uint8_t* bits, const OsSize& size) override;
    // A clicked or activated control's id; the OK of the classic screens closes the window.
    virtual void Button(unsigned id);

    // For the controls, while painting; rectangles in logical coordinates.
    void FillRect(const OsRect& r, uint32_t argb);
    void DottedFrame(const OsRect& r, uint32_t argb);
    void Text(unsigned textFlags, uint32_t argb, const OsRect& r, const char* text);
    int MeasureTextWidth(unsigned textFlags, const char* text);
    // The image scaled to r (bilinear), drawn left of clipRight only.
    void DrawImage(const OsRect& r, const DnImage& image, int clipRight);
    void DrawPicture(const OsRect& r, const DnImage& image);
    void DrawPattern(const OsRect& r, const std::vector<uint32_t>& colours);

protected:
    bool m_done = false;

private:
    DnCtl* FindMutable(unsigned id);
    DnCtl* TopmostAt(int x, int y, uint32_t anyFlags);
    DnCtl* FirstWith(uint32_t flags);
    void MoveFocus(int step);
    void Press(DnCtl* ctl);
    void Activate(DnCtl* pressed);
    int KeyFind(State state) override;
    bool KeyCanPress(int ctl) override;
    void KeyPress(int ctl) override;
    void KeyMoveFocus(int step) override;
    void KeyActivate(int ctl) override;
    void ToPixels(const OsRect& r, int* x0, int* y0, int* x1, int* y1) const;
    int Font(unsigned textFlags) const;

    std::vector<DnCtl> m_controls;
    int m_width, m_height;
    int m_fonts[12];
    bool m_dirty = true;
    uint8_t* m_bits = nullptr;
    OsSize m_size = {};
};

// The archive repair's progress while the archive layer repairs the data archive: made on
// the first report, destroyed on the last (done == total).
void DnDlgRepairProgress(uint64_t done, uint64_t total);
// Tests only: the repair window while it is up, else null.
DnDlg* IDnDlgGetRepairWindow();

// SDL for a window's life, when the caller does not hold it already.
class DnDlgSdl {
public:
    DnDlgSdl();
    ~DnDlgSdl();
    DnDlgSdl(const DnDlgSdl&) = delete;
    DnDlgSdl& operator=(const DnDlgSdl&) = delete;
    bool Ok() const { return m_ok; }
    // The hold stays with the thread when this goes: a window the thread opens before (the
    // game's, which keeps SDL to the program's end) takes it over.
    void HandOver() { m_acquired = false; }

private:
    bool m_acquired = false;
    bool m_ok = true;
};

// The classic screens' look, shared by the download windows.
constexpr uint32_t DNDLG_TEXT_COLOUR = 0xFFE8E4D8u;
constexpr uint32_t DNDLG_BAR_COLOUR = 0xFFC8A040u;
constexpr uint32_t DNDLG_BAR_TRACK = 0xFF303848u;
// The classic window's background pattern and logo, over the whole logical size.
void DnDlgAddClassicBackground(DnDlg* dlg);
