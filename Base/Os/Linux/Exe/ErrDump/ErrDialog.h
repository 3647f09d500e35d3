#pragma once
// The crash dialog and the mailing of a report. A crashed process draws nothing: once the
// report is written, ErrDialogShow hands it (with the dialog's texts and the mail
// settings) to a fresh process of the program through an anonymous memory file, and that
// process shows the dialog window. Nothing is ever mailed unless the user presses its send
// button, and only when a mail server is set. ErrDialogShow allocates nothing: it runs in
// the fatal-signal handler.

#include <stddef.h>
#include <stdint.h>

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

// Whether a display is there to show the dialog on, and the program takes the hand-over
// (it has called ErrDialogRunIfAsked at its start).
bool ErrDialogCanShow();
// Starts the fresh process that shows the dialog; returns at once.
void ErrDialogShow(const ErrDialogReport* report);

// At the very start of a program that the fault path started as its crash dialog: shows
// the dialog and ends the process (exit code 0, or 1 when the report it was handed is
// malformed or no window can be shown). In any other process it returns at once.
void ErrDialogRunIfAsked();

// What the fresh process is handed, read back. The texts stay valid until the next parse.
struct ErrDialogHanded {
    ErrDialogReport report;
    const char* texts[ERR_DIALOG_TEXT_COUNT];
    const char* host;
    uint16_t port;
    bool mailSet;
    const char* recipients;
    const char* sender;
    const char* fromAddress;
};
// False for bytes that are not a whole, well-formed hand-over.
bool ErrDialogParse(const uint8_t* data, size_t bytes, ErrDialogHanded* handed);
// The hand-over of a report in the calling process's settings, as the fault path writes it.
bool ErrDialogWriteHandOver(int fd, const ErrDialogReport* report);
