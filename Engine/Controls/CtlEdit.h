#pragma once
// The edit control: the engine's text entry field. One line that scrolls sideways, or with
// CTL_EDIT_STYLE_MULTILINE several wrapped lines with a vertical scroll bar. It keeps the
// text, a caret and a selection anchor, a character filter driven by its style bits, a
// length limit, a read-only switch, a hint shown while the field is empty, password masking
// with a caps-lock warning, marks painted behind characters, the clipboard keys, and the
// connection to the input method (composition, candidate and reading windows as children)
// and to the on-screen keyboard.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    CTL_EDIT_STYLE_ALPHA = 0x2000,            // with the filter's class step: name letters pass
    CTL_EDIT_STYLE_LOWERCASE = 0x4000,        // A-Z become a-z
    CTL_EDIT_STYLE_UPPERCASE = 0x8000,        // a-z become A-Z; with LOWERCASE: words capitalised
    CTL_EDIT_STYLE_NO_PASTE = 0x10000,
    CTL_EDIT_STYLE_ENABLE_IME = 0x20000,      // talks to the input method while focused
    CTL_EDIT_STYLE_NO_SCROLLBAR = 0x40000,    // multi-line: the scroll bar is created hidden
    CTL_EDIT_STYLE_MULTILINE = 0x80000,       // wrapped lines; character 10 is a line break
    CTL_EDIT_STYLE_MULTIWORD = 0x100000,      // words separated by single spaces
    CTL_EDIT_STYLE_NO_NEWLINE = 0x200000,     // character 10 is refused
    CTL_EDIT_STYLE_NO_WHITESPACE = 0x400000,  // characters 9-13 and 32 are refused
    CTL_EDIT_STYLE_NUMERIC = 0x800000,        // with the filter's class step: digits pass
    CTL_EDIT_STYLE_PASSWORD = 0x1000000,      // shown as '*'; no copy or cut; caps-lock warning
    CTL_EDIT_STYLE_KEEP_SELECTION = 0x2000000,  // focus changes leave the selection alone
};

// Child codes of the field's children.
enum : uint32_t {
    CTL_EDIT_CHILD_SCROLL = 0,      // multi-line: the scroll bar
    CTL_EDIT_CHILD_IME_CAND = 1,    // the input method's candidate window
    CTL_EDIT_CHILD_IME_READING = 2, // the input method's reading window
    CTL_EDIT_CHILD_CAPS_WARNING = 3,  // a password field's caps-lock warning label
};

// lp of CTL_EDIT_MSG_GET_CAPS_WARNING, zeroed before: a skin's answer.
struct CtlEditCapsWarning {
    const char16_t* codedText;  // the warning label's coded text; null: no warning
    FrameProc proc;             // subclassed onto the label, may be null
};

// lp of CTL_EDIT_MSG_GET_CHILD_PROCS, pre-filled with the engine's own procs.
struct CtlEditChildProcs {
    FrameProc candidateProc;
    FrameProc readingProc;
    FrameProc scrollProc;
};

enum : uint32_t {
    CTL_EDIT_MSG_GET_READ_ONLY = 85,    // lp: out int32_t
    CTL_EDIT_MSG_GET_TEXT = 86,         // wp: charCount of the buffer, lp: char16_t buffer
    CTL_EDIT_MSG_GET_TEXT_LENGTH = 87,  // lp: out uint32_t
    CTL_EDIT_MSG_SET_MARKS = 88,        // wp: count (0 clears), lp: const uint32_t values[count]
    CTL_EDIT_MSG_SET_MAX_CHARS = 89,    // wp: entries including the terminator, at least 1
    CTL_EDIT_MSG_SET_READ_ONLY = 90,    // wp: bool
    CTL_EDIT_MSG_SET_HINT = 91,         // wp: coded text, null or empty clears
    CTL_EDIT_MSG_SET_SELECTION = 92,    // wp: cursorIndex, lp: selectionTermIndex
    CTL_EDIT_MSG_SET_TEXT = 93,         // wp: text
    CTL_EDIT_MSG_RENDER_TEXT = 94,      // wp: TextLayoutRequest*, sent to itself
    CTL_EDIT_MSG_GET_CAPS_WARNING = 95, // lp: CtlEditCapsWarning*, sent to itself
    CTL_EDIT_MSG_GET_CHILD_PROCS = 96,  // lp: CtlEditChildProcs*, sent to itself
};

// Notifies carry data 0.
enum : uint32_t {
    CTL_EDIT_NOTIFY_CHANGED = 7,
    CTL_EDIT_NOTIFY_FOCUS_GAINED = 8,
    CTL_EDIT_NOTIFY_FOCUS_LOST = 9,
    CTL_EDIT_NOTIFY_ENTER = 10,
    CTL_EDIT_NOTIFY_ESC = 11,
    CTL_EDIT_NOTIFY_TAB = 12,
};

uint32_t CtlEditProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// Copies at most charCount - 1 characters and a terminator.
void CtlEditGetText(uint32_t frameId, uint32_t charCount, char16_t* text);
uint32_t CtlEditGetTextLength(uint32_t frameId);
// Also the sender of other controls' message 88 when it takes these two words.
void CtlEditSetMarks(uint32_t frameId, uint32_t count, const uint32_t* values);
void CtlEditSetMaxChars(uint32_t frameId, uint32_t charCount);
void CtlEditSetSelection(uint32_t frameId, uint32_t cursorIndex, uint32_t selectionTermIndex);
void CtlEditSetText(uint32_t frameId, const char16_t* text);
// The on-screen keyboard switch of all edit fields; off at start.
void CtlEditEnableOsk(bool on);
