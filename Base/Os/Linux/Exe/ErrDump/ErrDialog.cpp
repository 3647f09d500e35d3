#include "Base/Os/Linux/Exe/ErrDump/ErrDialog.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrMail.h"
#include "Base/Os/Linux/Exe/ErrDump/ErrSystem.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Os/Linux/OsWindow.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/StrFormat.h"

#include <SDL2/SDL.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

static constexpr unsigned ERR_DIALOG_TEXT_BYTES = 512;
static constexpr unsigned ERR_NOTES_CHARS = 512;
static constexpr unsigned ERR_NOTES_BYTES = 1536;
static constexpr unsigned ERR_RECIPIENTS_BYTES = 256;
static constexpr int ERR_SEND_DEADLINE_MS = 60000;
static constexpr unsigned ERR_SEND_TICK_MS = 50;

// The hand-over: "MGCD", a version, then the fields below, each string as a 32-bit length
// and its bytes (no terminator). The fresh process finds it through this variable.
static const char ERR_DIALOG_FD_VARIABLE[] = "MG_ERR_DIALOG_FD";
static constexpr uint32_t ERR_HANDOVER_MAGIC = 0x4443474D;
static constexpr uint32_t ERR_HANDOVER_VERSION = 1;
static constexpr size_t ERR_HANDOVER_MAX_BYTES = 4 << 20;

static const char* const s_defaults[ERR_DIALOG_TEXT_COUNT] = {
    "&Send report to Mossgate",
    "Don't send",
    ("A serious error has occurred that prevents the program from continuing to run; however, your help can help "
     "prevent this error from occurring in the future by reporting the error to Mossgate. Please press the send "
     "button to report this error."),
    ("Your assistance in tracking this error is greatly appreciated, and your email address will not be used for "
     "any purpose other than in relation to this error report."),
    "&Please enter any notes you think might be helpful to solving this problem.",
    "&Include email reply address",
    "Your error log has been sent to Mossgate. Your help is appreciated!",
    "An error prevented your email from being sent to Mossgate!",
    "Cancel send:%u",
    "Sho&w details >>",
};

static char s_texts[ERR_DIALOG_TEXT_COUNT][ERR_DIALOG_TEXT_BYTES];
static bool s_textSet[ERR_DIALOG_TEXT_COUNT];
static char s_fromAddress[ERR_MAIL_FIELD_BYTES];
static char s_host[ERR_MAIL_FIELD_BYTES];
static uint16_t s_port;
static char s_recipients[ERR_RECIPIENTS_BYTES];
static char s_sender[ERR_MAIL_FIELD_BYTES];
static bool s_mailSet;

void ErrDialogSetText(unsigned index, const char16_t* text) {
    if (index >= ERR_DIALOG_TEXT_COUNT || !text)
        return;
    StrUtf16ToUtf8(s_texts[index], ERR_DIALOG_TEXT_BYTES, text);
    s_textSet[index] = true;
}

const char* ErrDialogGetText(unsigned index) {
    if (index >= ERR_DIALOG_TEXT_COUNT)
        return "";
    return s_textSet[index] ? s_texts[index] : s_defaults[index];
}

void ErrDialogSetFromAddress(const char16_t* address) {
    StrUtf16ToUtf8(s_fromAddress, sizeof(s_fromAddress), address ? address : u"");
}

static bool CopyFits(char* dest, unsigned bytes, const char* text) {
    if (!text || StrLenA(text) >= bytes)
        return false;
    StrCopyA(dest, text, bytes);
    return true;
}

bool ErrDialogSetMailServer(const char* server, const char* recipients, const char* sender) {
    s_mailSet = false;
    if (!server)
        return false;
    if (!ErrMailParseServer(server, s_host, sizeof(s_host), &s_port) ||
        !CopyFits(s_recipients, sizeof(s_recipients), recipients) || !recipients[0] ||
        !CopyFits(s_sender, sizeof(s_sender), sender) || !sender[0])
        return false;
    s_mailSet = true;
    return true;
}

// Set once the program has shown that it takes the hand-over at its start: only then is a
// fresh process of it a crash dialog (any other program would just run again).
static bool s_takesHandOver;

bool ErrDialogCanShow() {
    if (!s_takesHandOver)
        return false;
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && x11[0]) || (wayland && wayland[0]);
}

// The fault path's side: no allocation, no stdio, no locks.

static bool WriteWord(int fd, uint32_t value) {
    uint8_t bytes[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    return ErrSystemWriteAll(fd, (const char*)bytes, 4);
}

static bool WriteField(int fd, const char* text, unsigned bytes) {
    return WriteWord(fd, bytes) && (!bytes || ErrSystemWriteAll(fd, text, bytes));
}

static bool WriteString(int fd, const char* text) {
    return WriteField(fd, text ? text : "", text ? StrLenA(text) : 0);
}

bool ErrDialogWriteHandOver(int fd, const ErrDialogReport* report) {
    bool ok = WriteWord(fd, ERR_HANDOVER_MAGIC) && WriteWord(fd, ERR_HANDOVER_VERSION) &&
              WriteString(fd, report->kind) && WriteString(fd, report->file) && WriteWord(fd, (uint32_t)report->line) &&
              WriteWord(fd, s_mailSet) && WriteString(fd, s_host) && WriteWord(fd, s_port) &&
              WriteString(fd, s_recipients) && WriteString(fd, s_sender) && WriteString(fd, s_fromAddress);
    for (unsigned i = 0; ok && i < ERR_DIALOG_TEXT_COUNT; ++i)
        ok = WriteString(fd, ErrDialogGetText(i));
    return ok && WriteField(fd, report->text, report->bytes);
}

// The environment of the fresh process: this one's and the hand-over's descriptor.
static constexpr unsigned ERR_MAX_ENVIRONMENT = 2048;
static char* s_environment[ERR_MAX_ENVIRONMENT + 2];
static char s_fdVariable[64];

void ErrDialogShow(const ErrDialogReport* report) {
    int fd = memfd_create("crash-report", 0);
    if (fd < 0)
        return;
    if (!ErrDialogWriteHandOver(fd, report)) {
        close(fd);
        return;
    }
    unsigned count = 0;
    for (char** p = environ; p && *p && count < ERR_MAX_ENVIRONMENT; ++p)
        if (strncmp(*p, ERR_DIALOG_FD_VARIABLE, sizeof(ERR_DIALOG_FD_VARIABLE) - 1))
            s_environment[count++] = *p;
    StrPrintfA(s_fdVariable, sizeof(s_fdVariable), "%s=%d", ERR_DIALOG_FD_VARIABLE, fd);
    s_environment[count++] = s_fdVariable;
    s_environment[count] = nullptr;

    pid_t child = _Fork();
    if (child == 0) {
        // Its own session, away from the crashed program's terminal and its output.
        setsid();
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        char* argv[] = {(char*)ErrSystemProgramName(), nullptr};
        execve("/proc/self/exe", argv, s_environment);
        _exit(127);
    }
    close(fd);
}

// The fresh process's side.

struct HandReader {
    const uint8_t* data;
    size_t bytes;
    size_t at;
    bool ok;
    uint32_t Word() {
        if (bytes - at < 4) {
            ok = false;
            return 0;
        }
        uint32_t v = (uint32_t)data[at] | (uint32_t)data[at + 1] << 8 | (uint32_t)data[at + 2] << 16 |
                     (uint32_t)data[at + 3] << 24;
        at += 4;
        return v;
    }
    void String(std::vector<std::string>* strings, unsigned limit) {
        uint32_t length = Word();
        if (!ok || length > bytes - at || length > limit) {
            ok = false;
            return;
        }
        strings->emplace_back((const char*)data + at, length);
        at += length;
    }
};

bool ErrDialogParse(const uint8_t* data, size_t bytes, ErrDialogHanded* handed) {
    // The strings are copied out, each with a terminator of its own; all but the report
    // must hold none inside.
    static std::vector<std::string> s_strings;
    s_strings.clear();
    s_strings.reserve(6 + ERR_DIALOG_TEXT_COUNT + 1);
    HandReader r = {data, bytes, 0, true};
    if (r.Word() != ERR_HANDOVER_MAGIC || r.Word() != ERR_HANDOVER_VERSION || !r.ok)
        return false;
    r.String(&s_strings, 64);
    r.String(&s_strings, 4096);
    handed->report.line = (int)r.Word();
    handed->mailSet = r.Word() != 0;
    r.String(&s_strings, ERR_MAIL_FIELD_BYTES - 1);
    uint32_t port = r.Word();
    r.String(&s_strings, ERR_RECIPIENTS_BYTES - 1);
    r.String(&s_strings, ERR_MAIL_FIELD_BYTES - 1);
    r.String(&s_strings, ERR_MAIL_FIELD_BYTES - 1);
    for (unsigned i = 0; i < ERR_DIALOG_TEXT_COUNT; ++i)
        r.String(&s_strings, ERR_DIALOG_TEXT_BYTES - 1);
    r.String(&s_strings, (unsigned)ERR_HANDOVER_MAX_BYTES);
    if (!r.ok || r.at != bytes || port > 0xFFFF || (handed->mailSet && (!port || s_strings[2].empty())))
        return false;
    for (const std::string& s : s_strings)
        if (s.find('\0') != std::string::npos && &s != &s_strings.back())
            return false;
    handed->report.kind = s_strings[0].c_str();
    handed->report.file = s_strings[1].c_str();
    handed->host = s_strings[2].c_str();
    handed->port = (uint16_t)port;
    handed->recipients = s_strings[3].c_str();
    handed->sender = s_strings[4].c_str();
    handed->fromAddress = s_strings[5].c_str();
    for (unsigned i = 0; i < ERR_DIALOG_TEXT_COUNT; ++i)
        handed->texts[i] = s_strings[6 + i].c_str();
    handed->report.text = s_strings.back().data();
    handed->report.bytes = (unsigned)s_strings.back().size();
    return true;
}

// The dialog's layout in dialog units of its 8-point font (a unit is a quarter of the
// average character's width and an eighth of its height: 6 by 13 pixels at 96 DPI).
static int DuX(int du) {
    return du * 6 / 4;
}

static int DuY(int du) {
    return du * 13 / 8;
}

enum ControlId {
    CONTROL_FIRST_PARAGRAPH = 1000,
    CONTROL_SECOND_PARAGRAPH = 1001,
    CONTROL_NOTES_LABEL = 1002,
    CONTROL_REPORT = 1003,
    CONTROL_NOTES = 1004,
    CONTROL_REPLY = 1005,
    CONTROL_DETAILS = 1006,
    CONTROL_SEND = 1,
    CONTROL_CANCEL = 2,
};

enum ControlKind {
    KIND_STATIC,
    KIND_BUTTON,
    KIND_DEFAULT_BUTTON,
    KIND_CHECK,
    KIND_EDIT,
    KIND_REPORT,
};

struct Control {
    int id;
    ControlKind kind;
    int x, y, w, h;  // dialog units
    std::string text;
    bool visible;
    bool enabled;
    bool checked;
};

static const uint8_t INK[3] = {0x00, 0x00, 0x00};
static const uint8_t GREY_INK[3] = {0x80, 0x80, 0x80};
static const uint8_t BORDER[3] = {0x7A, 0x7A, 0x7A};
static const uint8_t FOCUS_BORDER[3] = {0xD7, 0x78, 0x00};
static const uint8_t BUTTON_FACE[3] = {0xE1, 0xE1, 0xE1};
static const uint8_t WHITE[3] = {0xFF, 0xFF, 0xFF};
static const uint8_t TICK[3] = {0x20, 0x20, 0x20};

// The text of a label without the "&" of its mnemonic.
static std::string Label(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != '&' || p[1] == '&')
            out += *p;
    return out;
}

static unsigned CountChars(const std::string& text) {
    unsigned chars = 0;
    for (char c : text)
        chars += ((unsigned char)c & 0xC0) != 0x80;
    return chars;
}

static int64_t NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Drawing shared by the crash dialog and its message box.
class ErrWindow : public OsWindow {
protected:
    void FillRect(int x, int y, int w, int h, const uint8_t bgr[3]) {
        int dpi = GetDpi();
        int left = x * dpi / 96, top = y * dpi / 96, right = (x + w) * dpi / 96, bottom = (y + h) * dpi / 96;
        for (int py = top > 0 ? top : 0; py < bottom && py < m_size.height; ++py)
            for (int px = left > 0 ? left : 0; px < right && px < m_size.width; ++px)
                memcpy(m_bits + ((size_t)py * (size_t)m_size.width + (size_t)px) * 3, bgr, 3);
    }
    void Frame(int x, int y, int w, int h, const uint8_t border[3], const uint8_t face[3]) {
        FillRect(x, y, w, h, border);
        FillRect(x + 1, y + 1, w - 2, h - 2, face);
    }
    // Wrapped lines from top down, while they fit: 13 pixels a line at 96 DPI, as the
    // dialog's layout was made for.
    void Paragraph(int font, const uint8_t ink[3], int x, int y, int w, int h, const char* text) {
        int lineHeight = GetFontHeight(font) + 2;
        int top = y;
        while (*text && top + lineHeight <= y + h + 2) {
            const char* next;
            DrawText(font, ink, OsRect{x, top, x + w, top + lineHeight}, OS_TEXT_WRAP, text, &next);
            if (next == text)
                break;
            text = next;
            top += lineHeight;
        }
    }
    void Begin(uint8_t* bits, const OsSize& size) {
        m_bits = bits;
        m_size = size;
    }

    uint8_t* m_bits = nullptr;
    OsSize m_size = {0, 0};
};

class ErrMessageBox : public ErrWindow {
public:
    ErrMessageBox(const char* text) : m_text(text) {}
    bool Run(const char* title) {
        if (!Create(title, 360, 110, true))
            return false;
        m_font = AddFont(-11, false, false);
        m_bold = AddFont(-11, true, false);
        while (!m_done && GetHandle() && OsWindowPump(true)) {
        }
        Destroy();
        return true;
    }
    void Input(const OsInputMsg* msg) override {
        switch (msg->kind) {
        case OS_MSG_KEY_DOWN:
            m_done = m_done || msg->code == 20 || msg->code == 105 || msg->code == 9 || msg->code == 21;
            break;
        case OS_MSG_BUTTON_UP:
            m_done = m_done || (msg->code == 0 && msg->x >= 260 && msg->x < 345 && msg->y >= 74 && msg->y < 99);
            break;
        default:
            break;
        }
    }
    void Paint(uint8_t* bits, const OsSize& size) override {
        Begin(bits, size);
        FillRect(0, 0, 360, 66, WHITE);
        Paragraph(m_font, INK, 16, 14, 328, 48, m_text.c_str());
        Frame(259, 74, 86, 25, FOCUS_BORDER, BUTTON_FACE);
        DrawText(m_bold, INK, OsRect{259, 74, 345, 99}, OS_TEXT_CENTER | OS_TEXT_VCENTER, "OK", nullptr);
    }

private:
    std::string m_text;
    int m_font = -1, m_bold = -1;
    bool m_done = false;
};

class ErrDialogWindow : public ErrWindow {
public:
    explicit ErrDialogWindow(const ErrDialogHanded& handed) : m_handed(handed) {
        const char* const* t = handed.texts;
        m_controls = {
            {CONTROL_FIRST_PARAGRAPH, KIND_STATIC, 10, 3, 399, 24, t[ERR_TEXT_FIRST_PARAGRAPH], true, true, false},
            {CONTROL_SECOND_PARAGRAPH, KIND_STATIC, 10, 30, 399, 16, t[ERR_TEXT_SECOND_PARAGRAPH], true, true, false},
            {CONTROL_DETAILS, KIND_BUTTON, 10, 49, 66, 14, Label(t[ERR_TEXT_DETAILS]), true, true, false},
            {CONTROL_SEND, KIND_DEFAULT_BUTTON, 212, 49, 120, 14, Label(t[ERR_TEXT_SEND]), true, true, false},
            {CONTROL_CANCEL, KIND_BUTTON, 339, 49, 70, 14, Label(t[ERR_TEXT_CANCEL]), true, true, false},
            {CONTROL_REPLY, KIND_CHECK, 212, 64, 185, 10, Label(t[ERR_TEXT_REPLY_CHECK]), true, true, true},
            {CONTROL_NOTES_LABEL, KIND_STATIC, 10, 73, 399, 8, Label(t[ERR_TEXT_NOTES_LABEL]), true, true, false},
            {CONTROL_NOTES, KIND_EDIT, 10, 84, 399, 33, "", true, true, false},
            {CONTROL_REPORT, KIND_REPORT, 10, 121, 399, 126, "", false, true, false},
        };
        // The report's lines, for its read-only view.
        const char* text = handed.report.text;
        unsigned bytes = handed.report.bytes;
        unsigned start = 0;
        for (unsigned i = 0; i <= bytes; ++i)
            if (i == bytes || text[i] == '\n') {
                unsigned end = i > start && text[i - 1] == '\r' ? i - 1 : i;
                m_reportLines.emplace_back(text + start, end - start);
                start = i + 1;
            }
    }

    bool Open() {
        if (!Create(ErrSystemProgramName(), DuX(420), DuY(122), true))
            return false;
        m_font = AddFont(-11, false, false);
        m_bold = AddFont(-11, true, false);
        m_fixed = AddFont(-11, false, false, "Courier New");
        SDL_Window* window = GetHandle();
        SDL_SetWindowAlwaysOnTop(window, SDL_TRUE);
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        SDL_ShowCursor(SDL_ENABLE);
        return m_font >= 0;
    }

    void RunLoop() {
        while (!m_closed && GetHandle() && OsWindowPump(true)) {
        }
        StopSender();
        Destroy();
    }

    void Input(const OsInputMsg* msg) override {
        switch (msg->kind) {
        case OS_MSG_BUTTON_DOWN:
            if (msg->code == 0)
                m_pressed = HitTest(msg->x, msg->y);
            break;
        case OS_MSG_BUTTON_UP:
            if (msg->code == 0) {
                int hit = HitTest(msg->x, msg->y);
                if (hit && hit == m_pressed)
                    Activate(hit);
                m_pressed = 0;
            }
            break;
        case OS_MSG_WHEEL:
            if (Find(CONTROL_REPORT)->visible) {
                m_reportTop -= msg->code / 40;
                if (m_reportTop < 0)
                    m_reportTop = 0;
                if (m_reportTop >= (int)m_reportLines.size())
                    m_reportTop = (int)m_reportLines.size() - 1;
                Redraw();
            }
            break;
        case OS_MSG_CHAR:
            Type((char32_t)msg->code);
            break;
        case OS_MSG_KEY_DOWN:
            if (msg->code == 9)  // Esc: the cancel button
                Activate(CONTROL_CANCEL);
            else if (msg->code == 18)
                Backspace();
            else if (msg->code == 20 || msg->code == 105)
                Type('\n');
            break;
        case OS_MSG_TIMER:
            Tick();
            break;
        case OS_MSG_FOCUS_GAINED:
        case OS_MSG_FOCUS_LOST:
            m_focused = msg->kind == OS_MSG_FOCUS_GAINED;
            Redraw();
            break;
        default:
            break;
        }
    }

    void Paint(uint8_t* bits, const OsSize& size) override {
        Begin(bits, size);
        for (const Control& c : m_controls)
            if (c.visible)
                DrawControl(c);
    }

    bool Closed() const { return m_closed; }

private:
    Control* Find(int id) {
        for (Control& c : m_controls)
            if (c.id == id)
                return &c;
        return nullptr;
    }

    int HitTest(int x, int y) {
        for (const Control& c : m_controls)
            if (c.visible && c.enabled && c.kind != KIND_STATIC && x >= DuX(c.x) && x < DuX(c.x + c.w) &&
                y >= DuY(c.y) && y < DuY(c.y + c.h))
                return c.id;
        return 0;
    }

    void DrawControl(const Control& c) {
        int x = DuX(c.x), y = DuY(c.y), w = DuX(c.x + c.w) - x, h = DuY(c.y + c.h) - y;
        const uint8_t* ink = c.enabled ? INK : GREY_INK;
        switch (c.kind) {
        case KIND_STATIC:
            Paragraph(m_font, ink, x, y, w, h, c.text.c_str());
            break;
        case KIND_BUTTON:
        case KIND_DEFAULT_BUTTON:
            Frame(x, y, w, h, c.kind == KIND_DEFAULT_BUTTON ? FOCUS_BORDER : BORDER, BUTTON_FACE);
            DrawText(c.kind == KIND_DEFAULT_BUTTON ? m_bold : m_font, ink, OsRect{x, y, x + w, y + h},
                     OS_TEXT_CENTER | OS_TEXT_VCENTER, c.text.c_str(), nullptr);
            break;
        case KIND_CHECK: {
            int box = h < 13 ? h : 13;
            Frame(x, y + (h - box) / 2, box, box, BORDER, WHITE);
            if (c.checked)
                FillRect(x + 3, y + (h - box) / 2 + 3, box - 6, box - 6, c.enabled ? TICK : GREY_INK);
            DrawText(m_font, ink, OsRect{x + box + 5, y - 2, x + w, y + h + 2}, OS_TEXT_VCENTER, c.text.c_str(),
                     nullptr);
            break;
        }
        case KIND_EDIT: {
            Frame(x, y, w, h, c.enabled ? FOCUS_BORDER : BORDER, c.enabled ? WHITE : BUTTON_FACE);
            // The last lines that fit, with the caret after the text while keys reach it.
            std::string text = m_notes + (c.enabled && m_focused ? "|" : "");
            std::vector<std::string> lines;
            const char* p = text.c_str();
            while (*p) {
                const char* next = WrapLine(m_font, w - 6, p);
                if (next == p)
                    break;
                lines.emplace_back(p, next);
                p = next;
            }
            int lineHeight = GetFontHeight(m_font) + 2;
            int fit = (h - 4) / lineHeight;
            size_t first = lines.size() > (size_t)fit ? lines.size() - (size_t)fit : 0;
            for (size_t i = first; i < lines.size(); ++i) {
                int top = y + 2 + (int)(i - first) * lineHeight;
                DrawText(m_font, ink, OsRect{x + 3, top, x + w - 3, top + lineHeight}, 0, lines[i].c_str(), nullptr);
            }
            break;
        }
        case KIND_REPORT: {
            Frame(x, y, w, h, BORDER, WHITE);
            int lineHeight = GetFontHeight(m_fixed) + 2;
            for (int row = 0; (row + 1) * lineHeight <= h - 4; ++row) {
                size_t line = (size_t)(m_reportTop + row);
                if (line >= m_reportLines.size())
                    break;
                int top = y + 2 + row * lineHeight;
                DrawText(m_fixed, INK, OsRect{x + 3, top, x + w - 3, top + lineHeight}, 0,
                         m_reportLines[line].c_str(), nullptr);
            }
            break;
        }
        }
    }

    void Type(char32_t ch) {
        Control* notes = Find(CONTROL_NOTES);
        if (!notes->enabled || CountChars(m_notes) >= ERR_NOTES_CHARS)
            return;
        char bytes[4];
        unsigned n = StrUtf8EncodeChar(ch, bytes);
        if (m_notes.size() + n > ERR_NOTES_BYTES - 1)
            return;
        m_notes.append(bytes, n);
        Redraw();
    }

    void Backspace() {
        if (!Find(CONTROL_NOTES)->enabled || m_notes.empty())
            return;
        size_t end = m_notes.size() - 1;
        while (end && ((unsigned char)m_notes[end] & 0xC0) == 0x80)
            --end;
        m_notes.resize(end);
        Redraw();
    }

    void Activate(int id) {
        switch (id) {
        case CONTROL_DETAILS: {
            Find(CONTROL_DETAILS)->visible = false;
            Find(CONTROL_REPORT)->visible = true;
            int dpi = GetDpi();
            SDL_SetWindowSize(GetHandle(), DuX(420) * dpi / 96, DuY(121 + 126 + 5) * dpi / 96);
            Redraw();
            break;
        }
        case CONTROL_SEND:
            if (m_sending)
                Close();
            else if (!m_sent)
                StartSend();
            break;
        case CONTROL_CANCEL:
            Close();
            break;
        case CONTROL_REPLY: {
            Control* reply = Find(CONTROL_REPLY);
            reply->checked = !reply->checked;
            Redraw();
            break;
        }
        default:
            break;
        }
    }

    void Close() {
        m_closed = true;
        OsWindow::Close();
    }

    void StartSend() {
        m_sent = true;
        Find(CONTROL_REPLY)->visible = false;
        Find(CONTROL_REPLY)->enabled = false;
        Find(CONTROL_CANCEL)->visible = false;
        Find(CONTROL_NOTES)->enabled = false;
        bool reply = Find(CONTROL_REPLY)->checked && m_handed.fromAddress[0];

        const char* file = m_handed.report.file;
        for (const char* p = file; *p; ++p)
            if (*p == '/' || *p == '\\')
                file = p + 1;
        char subject[ERR_MAIL_SUBJECT_BYTES];
        StrPrintfA(subject, sizeof(subject), "Error:%s %s (%s:%u)%s", m_handed.report.kind, ErrSystemProgramName(),
                   file, (unsigned)m_handed.report.line, m_notes.empty() ? "" : " (notes)");
        char notesBlock[ERR_MAIL_NOTES_BYTES];
        notesBlock[0] = 0;
        if (!m_notes.empty()) {
            // The mail's lines end in CR LF.
            std::string notes;
            for (char c : m_notes)
                notes += c == '\n' ? std::string("\r\n") : std::string(1, c);
            StrPrintfA(notesBlock, sizeof(notesBlock), "User notes:\r\n%s\r\n", notes.c_str());
        }
        if (!m_handed.mailSet) {
            Finish(false);
            return;
        }
        ErrMailMessage message = {
            m_handed.sender, m_handed.recipients, subject,   m_handed.report.text, m_handed.report.bytes,
            reply ? m_handed.fromAddress : m_handed.sender, notesBlock,
        };
        // The sender is a child process, so that closing the dialog can end it wherever
        // it is, even in a host lookup.
        pid_t child = fork();
        if (child < 0) {
            Finish(false);
            return;
        }
        if (!child)
            _exit(ErrMailSend(m_handed.host, m_handed.port, &message) ? 0 : 1);
        m_sender = child;
        m_sending = true;
        m_deadline = NowMs() + ERR_SEND_DEADLINE_MS;
        SetTimer(ERR_SEND_TICK_MS);
        Tick();
    }

    void Tick() {
        if (!m_sending)
            return;
        int status;
        pid_t done = waitpid(m_sender, &status, WNOHANG);
        if (done == m_sender) {
            m_sender = -1;
            Finish(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            return;
        }
        int64_t left = m_deadline - NowMs();
        if (left <= 0) {
            StopSender();
            Finish(false);
            return;
        }
        // The countdown text with its "%u" replaced by the seconds left; no other conversion is read.
        std::string shown;
        bool replaced = false;
        for (const char* p = m_handed.texts[ERR_TEXT_COUNTDOWN]; *p; ++p) {
            if (!replaced && p[0] == '%' && p[1] == 'u') {
                shown += std::to_string((left + 999) / 1000);
                ++p;
                replaced = true;
            } else if (*p != '&') {
                shown += *p;
            }
        }
        Control* send = Find(CONTROL_SEND);
        if (send->text != shown) {
            send->text = shown;
            Redraw();
        }
    }

    void StopSender() {
        if (m_sender > 0) {
            kill(m_sender, SIGKILL);
            waitpid(m_sender, nullptr, 0);
            m_sender = -1;
        }
    }

    void Finish(bool sent) {
        m_sending = false;
        KillTimer();
        Find(CONTROL_SEND)->visible = false;
        Redraw();
        ErrMessageBox box(m_handed.texts[sent ? ERR_TEXT_SENT : ERR_TEXT_FAILED]);
        box.Run(ErrSystemProgramName());
        if (sent)
            Close();
    }

    const ErrDialogHanded& m_handed;
    std::vector<Control> m_controls;
    std::vector<std::string> m_reportLines;
    std::string m_notes;
    int m_font = -1, m_bold = -1, m_fixed = -1;
    int m_pressed = 0;
    int m_reportTop = 0;
    bool m_closed = false;
    bool m_focused = false;
    bool m_sent = false;
    bool m_sending = false;
    pid_t m_sender = -1;
    int64_t m_deadline = 0;
};

static void Refuse(const char* why) {
    const char* name = ErrSystemProgramName();
    ErrSystemWriteAll(STDERR_FILENO, name, StrLenA(name));
    ErrSystemWriteAll(STDERR_FILENO, ": ", 2);
    ErrSystemWriteAll(STDERR_FILENO, why, StrLenA(why));
    ErrSystemWriteAll(STDERR_FILENO, "\n", 1);
    _exit(1);
}

void ErrDialogRunIfAsked() {
    s_takesHandOver = true;
    const char* variable = getenv(ERR_DIALOG_FD_VARIABLE);
    if (!variable)
        return;
    ErrSystemPrepare();
    char* end = nullptr;
    long fd = strtol(variable, &end, 10);
    unsetenv(ERR_DIALOG_FD_VARIABLE);
    if (!end || *end || fd < 0 || fd > 65535)
        Refuse("the crash dialog was started without a report");
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    off_t at = 0;
    for (;;) {
        ssize_t n = pread((int)fd, chunk, sizeof(chunk), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Refuse("the crash report cannot be read");
        if (!n)
            break;
        at += n;
        data.insert(data.end(), chunk, chunk + n);
        if (data.size() > ERR_HANDOVER_MAX_BYTES)
            Refuse("the crash report handed to the dialog is too large");
    }
    close((int)fd);
    ErrDialogHanded handed;
    if (!ErrDialogParse(data.data(), data.size(), &handed))
        Refuse("the crash report handed to the dialog is malformed");
    if (!OsSdlAcquire())
        Refuse("no window can be shown for the crash report");
    {
        ErrDialogWindow dialog(handed);
        if (!dialog.Open())
            Refuse("the crash dialog cannot be shown");
        dialog.RunLoop();
    }
    _exit(0);
}
