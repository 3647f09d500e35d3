#pragma once
// The crash dialog and the mailing of a report. The program's own dialog windows are not
// built yet, so the dialog asks on the terminal: it is shown only when a display is
// present and both standard input and standard error are terminals. Nothing is ever
// mailed unless the user picks its send choice, and only when a mail server is set.
// Showing it allocates nothing: it may run in a signal handler.

constexpr unsigned ERR_DIALOG_TEXT_COUNT = 10;

enum : unsigned {
    ERR_TEXT_SEND,
    ERR_TEXT_CANCEL,
    ERR_TEXT_FIRST_PARAGRAPH,
    ERR_TEXT_SECOND_PARAGRAPH,
    ERR_TEXT_NOTES_LABEL,
    ERR_TEXT_REPLY_CHECK,
    ERR_TEXT_SENT,
    ERR_TEXT_FAILED,
    ERR_TEXT_COUNTDOWN,  // "%u": the seconds left
    ERR_TEXT_DETAILS,
};

// Indexes past the last are ignored.
void ErrDialogSetText(unsigned index, const char16_t* text);
const char* ErrDialogGetText(unsigned index);
void ErrDialogSetFromAddress(const char16_t* address);
// False, and mailing stays off, when the server is not "host" or "host:port" or a value
// does not fit; a null server switches mailing off.
bool ErrDialogSetMailServer(const char* server, const char* recipients, const char* sender);

struct ErrDialogReport {
    const char* kind;  // "Assertion", "Exception"
    const char* file;
    int line;
    const char* text;
    unsigned bytes;
};

bool ErrDialogCanShow();
void ErrDialogShow(const ErrDialogReport* report);
