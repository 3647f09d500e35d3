#pragma once
// The download module's own windows, drawn by software before the game's user interface
// exists: the archive-repair window and the error window. Each is a dialog window whose
// controls are drawn in order into its bitmap; logical coordinates scale to the bitmap.

#include "Client/Download/DnCtl.h"

#include <vector>

constexpr int DNDLG_CLASSIC_WIDTH = 512;
constexpr int DNDLG_CLASSIC_HEIGHT = 360;
// The id of the progress bar and of the OK button on the classic screens.
constexpr unsigned DNDLG_ID_PROGRESS = 5;
constexpr unsigned DNDLG_ID_OK = 4;

class DnDlg : public OsWindow {
public:
    DnDlg(int width, int height);
    bool Open(bool systemMenu);
    void Add(const DnCtl& ctl);
    // An id the screen lacks is the caller's mistake.
    void SetText(unsigned id, const char* text);
    void SetValue(unsigned id, uint32_t value);
    const DnCtl* Find(unsigned id) const;
    bool IsDone() const { return m_done; }

    void Idle() override;
    void Input(const OsInputMsg* msg) override;
    void Paint(uint8_t* bits, const OsSize& size) override;

    // For the controls, while painting.
    void FillRect(const OsRect& r, uint32_t argb);
    void Text(unsigned textFlags, uint32_t argb, const OsRect& r, const char* text);

protected:
    virtual void Button(unsigned id);
    bool m_done = false;

private:
    DnCtl* FindMutable(unsigned id);
    std::vector<DnCtl> m_controls;
    int m_width, m_height;
    int m_fonts[12];
    bool m_dirty = true;
    uint8_t* m_bits = nullptr;
    OsSize m_size = {};
};

// The error window (embedded texts, UTF-8): returns when OK is pressed or it is closed.
void DnErrorShow(const char* message);

// The archive repair's progress while the archive layer repairs the data archive: made on
// the first report, destroyed on the last (done == total).
void DnDlgRepairProgress(uint64_t done, uint64_t total);
// Tests only: the repair window while it is up, else null.
DnDlg* IDnDlgGetRepairWindow();
