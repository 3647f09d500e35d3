#include "Net/DiagLib/Linux/DiagLib.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsShell.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Os/Linux/OsWindow.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/StrConv.h"

#include <string.h>

#include <atomic>
#include <string>

static constexpr unsigned TIMER_MS = 100;  // how often the window looks at the run
static constexpr unsigned PATH_BYTES = 4 * 260;

// Layout in dialog units of the 8-point font: a quarter of the average character's width
// and an eighth of its height, 6 by 13 pixels at 96 DPI.
static int DuX(int du) {
    return du * 6 / 4;
}

static int DuY(int du) {
    return du * 13 / 8;
}

static constexpr int DIALOG_W = 190, DIALOG_H = 100;
static constexpr int BUTTON_X = 70, BUTTON_Y = 80, BUTTON_W = 50, BUTTON_H = 12;
static constexpr int LABEL_X = 10, LABEL_Y = 10, LABEL_STEP = 10, LABEL_W = 130, STATUS_X = 140, TEXT_H = 8;

static constexpr uint8_t INK[3] = {0, 0, 0};
static constexpr uint8_t GREY_INK[3] = {0x6D, 0x6D, 0x6D};
static constexpr uint8_t BUTTON_FACE[3] = {0xE1, 0xE1, 0xE1};
static constexpr uint8_t FOCUS_BORDER[3] = {0xD7, 0x78, 0x00};

enum : unsigned {
    BUTTON_RUNNING,
    BUTTON_CANCELING,
    BUTTON_FINISHED,
};

// No status yet; then DIAG_STATUS_TESTING or DIAG_STATUS_COMPLETE.
static constexpr unsigned STATUS_NONE = ~0u;

class DiagWindow : public OsWindow {
public:
    bool Open() {
        std::string title(64, '\0');
        title.resize(StrUtf16ToUtf8(title.data(), (unsigned)title.size(), ProductGetName()));
        if (!Create(title.c_str(), DuX(DIALOG_W), DuY(DIALOG_H), true))
            return false;
        m_font = AddFont(-11, false, false);
        m_bold = AddFont(-11, true, false);
        for (std::atomic<unsigned>& status : m_status)
            status.store(STATUS_NONE);
        SetTimer(TIMER_MS);
        return m_font >= 0;
    }

    static void OnStatus(uintptr_t param, unsigned test, unsigned status) {
        if (test < DIAG_TESTS)
            ((DiagWindow*)param)->m_status[test].store(status);
    }

    // True when the user asked to view the results.
    bool Loop(DiagRun* run) {
        m_run = run;
        while (!m_ended && GetHandle() && OsWindowPump(true)) {
        }
        if (!GetHandle() && m_button != BUTTON_FINISHED)
            DiagLibCancel(run);  // the close box
        return m_view;
    }

    void Input(const OsInputMsg* msg) override {
        switch (msg->kind) {
            case OS_MSG_TIMER:
                Look();
                break;
            case OS_MSG_KEY_DOWN:
                // Enter and Escape press the only button.
                if (msg->code == 20 || msg->code == 105 || msg->code == 9 || msg->code == 21)
                    Press();
                break;
            case OS_MSG_BUTTON_UP:
                if (msg->code == 0 && msg->x >= DuX(BUTTON_X) && msg->x < DuX(BUTTON_X + BUTTON_W) &&
                    msg->y >= DuY(BUTTON_Y) && msg->y < DuY(BUTTON_Y + BUTTON_H))
                    Press();
                break;
            default:
                break;
        }
    }

    void Paint(uint8_t* bits, const OsSize& size) override {
        m_bits = bits;
        m_size = size;
        for (unsigned test = 0; test < DIAG_TESTS; ++test) {
            int top = DuY(LABEL_Y + LABEL_STEP * (int)test);
            DrawText(m_font, INK, OsRect{DuX(LABEL_X), top, DuX(LABEL_X + LABEL_W), top + DuY(TEXT_H)}, 0,
                     DiagGetTestLabel(test), nullptr);
            unsigned status = m_shown[test];
            if (status != STATUS_NONE)
                DrawText(m_font, INK, OsRect{DuX(STATUS_X), top, DuX(DIALOG_W), top + DuY(TEXT_H)}, 0,
                         status == DIAG_STATUS_TESTING ? "Testing..." : "Complete", nullptr);
        }
        int x = DuX(BUTTON_X), y = DuY(BUTTON_Y), w = DuX(BUTTON_W), h = DuY(BUTTON_H);
        FillRect(x, y, w, h, FOCUS_BORDER);
        FillRect(x + 1, y + 1, w - 2, h - 2, BUTTON_FACE);
        static const char* const labels[] = {"Cancel", "Canceling", "View results"};
        DrawText(m_button == BUTTON_RUNNING ? m_font : m_bold, m_button == BUTTON_CANCELING ? GREY_INK : INK,
                 OsRect{x, y, x + w, y + h}, OS_TEXT_CENTER | OS_TEXT_VCENTER, labels[m_button], nullptr);
    }

private:
    // Status texts and the end of the run reach the window on its timer.
    void Look() {
        bool changed = false;
        for (unsigned test = 0; test < DIAG_TESTS; ++test) {
            unsigned status = m_status[test].load();
            changed |= status != m_shown[test];
            m_shown[test] = status;
        }
        if (m_run && m_button != BUTTON_FINISHED && DiagLibIsDone(m_run)) {
            if (m_button == BUTTON_CANCELING) {
                m_ended = true;
                return;
            }
            m_button = BUTTON_FINISHED;
            changed = true;
        }
        if (changed)
            Redraw();
    }

    void Press() {
        switch (m_button) {
            case BUTTON_RUNNING:
                DiagLibCancel(m_run);
                m_button = BUTTON_CANCELING;
                Redraw();
                break;
            case BUTTON_FINISHED:
                m_view = true;
                m_ended = true;
                break;
            default:
                break;
        }
    }

    void FillRect(int x, int y, int w, int h, const uint8_t bgr[3]) {
        int dpi = GetDpi();
        int left = x * dpi / 96, top = y * dpi / 96, right = (x + w) * dpi / 96, bottom = (y + h) * dpi / 96;
        for (int py = top > 0 ? top : 0; py < bottom && py < m_size.height; ++py)
            for (int px = left > 0 ? left : 0; px < right && px < m_size.width; ++px)
                memcpy(m_bits + ((size_t)py * (size_t)m_size.width + (size_t)px) * 3, bgr, 3);
    }

    DiagRun* m_run = nullptr;
    int m_font = -1, m_bold = -1;
    std::atomic<unsigned> m_status[DIAG_TESTS];
    unsigned m_shown[DIAG_TESTS] = {STATUS_NONE, STATUS_NONE, STATUS_NONE, STATUS_NONE, STATUS_NONE};
    unsigned m_button = BUTTON_RUNNING;
    bool m_ended = false;
    bool m_view = false;
    uint8_t* m_bits = nullptr;
    OsSize m_size = {0, 0};
};

bool DiagLibRunDialog(const char16_t* reportPath) {
    if (!OsSdlAcquire())
        return false;
    bool view = false;
    bool shown = false;
    {
        DiagWindow window;
        if (window.Open()) {
            shown = true;
            if (DiagRun* run = DiagLibStart(reportPath, DiagWindow::OnStatus, (uintptr_t)&window)) {
                view = window.Loop(run);
                window.KillTimer();
                DiagLibFinish(run, nullptr);
            }
            window.Destroy();
        }
    }
    OsSdlRelease();
    if (view) {
        char path[PATH_BYTES];
        if (!OsPathToSystem(path, sizeof(path), reportPath) || !OsShellOpen(path))
            LogWrite(LOG_TYPE_ERROR, "Network report not opened");
    }
    return shown;
}
