#include "Base/Os/Linux/Exe/ErrDump/ErrDialog.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrMail.h"
#include "Base/Os/Linux/Exe/ErrDump/ErrSystem.h"
#include "Base/Rtl/Str.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static constexpr unsigned ERR_DIALOG_TEXT_BYTES = 512;
static constexpr unsigned ERR_NOTES_CHARS = 512;
static constexpr unsigned ERR_NOTES_BYTES = 1536;
static constexpr unsigned ERR_RECIPIENTS_BYTES = 256;
static constexpr int ERR_SEND_DEADLINE_MS = 60000;
static constexpr int ERR_SEND_TICK_MS = 50;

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

bool ErrDialogCanShow() {
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    bool display = (x11 && x11[0]) || (wayland && wayland[0]);
    return display && isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
}

static void Say(const char* text, unsigned bytes) {
    ErrSystemWriteAll(STDERR_FILENO, text, bytes);
}

static void SayText(const char* text) {
    Say(text, StrLenA(text));
}

// A text as a label on the terminal: without the "&" of its mnemonic.
static void SayLabel(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p != '&')
            Say(p, 1);
}

// One line from the terminal, at most bytes - 1 of it kept; false at its end.
static bool ReadLine(char* dest, unsigned bytes) {
    unsigned used = 0;
    for (;;) {
        char ch;
        ssize_t n = read(STDIN_FILENO, &ch, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            dest[used] = 0;
            return used > 0;
        }
        if (ch == '\n') {
            if (used && dest[used - 1] == '\r')
                --used;
            dest[used] = 0;
            return true;
        }
        if (used + 1 < bytes)
            dest[used++] = ch;
    }
}

// The notes, cut to their limit of characters without splitting one.
static void CutNotes(char* notes) {
    unsigned chars = 0;
    for (char* p = notes; *p; ++p) {
        if (((unsigned char)*p & 0xC0) == 0x80)
            continue;
        if (++chars > ERR_NOTES_CHARS) {
            *p = 0;
            return;
        }
    }
}

static int64_t NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The countdown text with its "%u" replaced by the seconds left; no other conversion is read.
static void SayCountdown(unsigned seconds) {
    const char* text = ErrDialogGetText(ERR_TEXT_COUNTDOWN);
    char line[ERR_DIALOG_TEXT_BYTES + 16];
    unsigned used = 0;
    line[used++] = '\r';
    bool done = false;
    for (const char* p = text; *p && used + 12 < sizeof(line); ++p) {
        if (!done && p[0] == '%' && p[1] == 'u') {
            used += StrPrintfA(line + used, sizeof(line) - used, "%u", seconds);
            ++p;
            done = true;
        } else if (*p != '&') {
            line[used++] = *p;
        }
    }
    line[used++] = ' ';
    Say(line, used);
}

enum SendResult {
    SEND_OK,
    SEND_FAILED,
    SEND_CANCELLED,
};

// The sender runs in a child process, the terminal's stand-in for the dialog's sender
// thread: a resolver stuck on a lock the crash left held cannot hold up the report.
static SendResult SendWithCountdown(const ErrMailMessage* message) {
    pid_t child = _Fork();
    if (child < 0)
        return SEND_FAILED;
    if (!child)
        _exit(ErrMailSend(s_host, s_port, message) ? 0 : 1);

    int64_t deadline = NowMs() + ERR_SEND_DEADLINE_MS;
    unsigned shown = 0;
    for (;;) {
        int status;
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            SayText("\r\n");
            return WIFEXITED(status) && !WEXITSTATUS(status) ? SEND_OK : SEND_FAILED;
        }
        int64_t left = deadline - NowMs();
        if (left <= 0)
            break;
        unsigned seconds = (unsigned)((left + 999) / 1000);
        if (seconds != shown) {
            SayCountdown(seconds);
            shown = seconds;
        }
        // Any answer while sending is the send button pressed again: it closes the dialog.
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, ERR_SEND_TICK_MS) > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            SayText("\r\n");
            return SEND_CANCELLED;
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    SayText("\r\n");
    return SEND_FAILED;
}

static const char* FileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

void ErrDialogShow(const ErrDialogReport* report) {
    SayText("\r\n");
    SayText(ErrSystemProgramName());
    SayText(" - ");
    SayText(report->kind);
    SayText("\r\n\r\n");
    SayText(ErrDialogGetText(ERR_TEXT_FIRST_PARAGRAPH));
    SayText("\r\n\r\n");
    SayText(ErrDialogGetText(ERR_TEXT_SECOND_PARAGRAPH));
    SayText("\r\n\r\n");

    char answer[16];
    bool detailsShown = false;
    for (;;) {
        if (s_mailSet) {
            SayText("[s] ");
            SayLabel(ErrDialogGetText(ERR_TEXT_SEND));
            SayText("   ");
        }
        if (!detailsShown) {
            SayText("[w] ");
            SayLabel(ErrDialogGetText(ERR_TEXT_DETAILS));
            SayText("   ");
        }
        SayText("[Enter] ");
        SayLabel(ErrDialogGetText(ERR_TEXT_CANCEL));
        SayText("\r\n> ");
        if (!ReadLine(answer, sizeof(answer)))
            return;
        if (!detailsShown && (answer[0] == 'w' || answer[0] == 'W')) {
            Say(report->text, report->bytes);
            SayText("\r\n");
            detailsShown = true;
            continue;
        }
        if (s_mailSet && (answer[0] == 's' || answer[0] == 'S'))
            break;
        return;
    }

    SayLabel(ErrDialogGetText(ERR_TEXT_NOTES_LABEL));
    SayText("\r\n> ");
    char notes[ERR_NOTES_BYTES];
    ReadLine(notes, sizeof(notes));
    CutNotes(notes);

    bool reply = true;
    if (s_fromAddress[0]) {
        SayLabel(ErrDialogGetText(ERR_TEXT_REPLY_CHECK));
        SayText(" [Y/n]\r\n> ");
        if (ReadLine(answer, sizeof(answer)) && (answer[0] == 'n' || answer[0] == 'N'))
            reply = false;
    }

    char subject[ERR_MAIL_SUBJECT_BYTES];
    StrPrintfA(subject, sizeof(subject), "Error:%s %s (%s:%u)%s", report->kind, ErrSystemProgramName(),
               FileName(report->file), (unsigned)report->line, notes[0] ? " (notes)" : "");
    char notesBlock[ERR_MAIL_NOTES_BYTES];
    notesBlock[0] = 0;
    if (notes[0])
        StrPrintfA(notesBlock, sizeof(notesBlock), "User notes:\r\n%s\r\n", notes);
    ErrMailMessage message = {
        s_sender, s_recipients, subject, report->text, report->bytes,
        reply && s_fromAddress[0] ? s_fromAddress : s_sender, notesBlock,
    };
    switch (SendWithCountdown(&message)) {
    case SEND_OK:
        SayText(ErrDialogGetText(ERR_TEXT_SENT));
        SayText("\r\n");
        break;
    case SEND_FAILED:
        SayText(ErrDialogGetText(ERR_TEXT_FAILED));
        SayText("\r\n");
        break;
    case SEND_CANCELLED:
        break;
    }
}
