#pragma once
// Three small controls that show one text each: the text label (CtlTextProc), drawn in the
// frame's text style, optionally as text models it keeps and tints; the text button
// (CtlTextBtnProc), a text that acts as a button, in one colour and another under the
// pointer; and the selectable text (CtlTextSelectableProc), a text with an optional number
// column that can be selected and activated, with the natural-order comparison its lists
// sort by. All three keep a coded or a plain text and decode a coded one again when the
// language changes.

#include "Base/Rtl/Array.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// ---- Text label

enum : uint32_t {
    CTLTEXT_STYLE_CENTER = 0x4000,
    CTLTEXT_STYLE_RIGHT = 0x8000,
    CTLTEXT_STYLE_BOTTOM = 0x10000,
    CTLTEXT_STYLE_MIDDLE = 0x20000,
    CTLTEXT_STYLE_SINGLE_LINE = 0x80000,  // an empty label still measures one font height
    CTLTEXT_STYLE_MODEL = 0x100000,       // the label keeps its text models and tints them
};

// "string array": a TArray<char16_t> that receives a terminated text.
enum : uint32_t {
    CTL_TEXT_MSG_GET_CODED_TEXT = 85,  // lp: string array
    CTL_TEXT_MSG_GET_COLOR = 86,       // lp: out colour
    CTL_TEXT_MSG_GET_TEXT = 87,        // lp: string array; empty while not decoded
    CTL_TEXT_MSG_SET_MODEL_COLOR = 88, // wp: address of the colour; CTLTEXT_STYLE_MODEL only
    CTL_TEXT_MSG_SET_COLOR = 89,       // wp: address of the colour; alpha 0: the style's colour
    CTL_TEXT_MSG_SET_EFFECTS = 90,     // wp: GR_FONT_* effects
    CTL_TEXT_MSG_SET_CODED_TEXT = 91,  // wp: coded text
    CTL_TEXT_MSG_SET_TEXT = 92,        // wp: plain text
};

enum : uint32_t {
    CTL_TEXT_NOTIFY_DECODED = 7,  // data: the decoded message's index
};

uint32_t CtlTextProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
void CtlTextGetCodedText(uint32_t frameId, TArray<char16_t>* codedText);
void CtlTextGetDecodedText(uint32_t frameId, TArray<char16_t>* decodedText);
void CtlTextSetCodedText(uint32_t frameId, const char16_t* codedText);
void CtlTextSetText(uint32_t frameId, const char16_t* text);

// ---- Text button

enum : uint32_t {
    CTL_TEXT_BTN_STYLE_NOTIFY_ON_PRESS = 0x2000,
    CTL_TEXT_BTN_STYLE_MODEL = 0x4000,  // keeps its text models, tinted with the model colour
};

struct CtlTextBtnBuffer {  // wp of CTL_TEXT_BTN_MSG_GET_TEXT
    char16_t* buffer;
    uint32_t charCount;
};

struct CtlTextBtnText {  // wp of CTL_TEXT_BTN_MSG_SET_TEXT
    const char16_t* text;
    uint32_t maxChars;
};

enum : uint32_t {
    CTL_TEXT_BTN_MSG_CLICK = 85,
    CTL_TEXT_BTN_MSG_GET_COLOR = 86,        // wp: out colour
    CTL_TEXT_BTN_MSG_GET_HOVER_COLOR = 87,  // wp: out colour
    CTL_TEXT_BTN_MSG_GET_TEXT = 88,         // wp: CtlTextBtnBuffer*
    CTL_TEXT_BTN_MSG_GET_TEXT_LENGTH = 89,  // wp: out length
    CTL_TEXT_BTN_MSG_SET_COLOR = 90,        // wp: address of the colour
    CTL_TEXT_BTN_MSG_SET_EFFECTS = 91,      // wp: address of the effects
    CTL_TEXT_BTN_MSG_SET_HOVER_COLOR = 92,  // wp: address of the colour
    CTL_TEXT_BTN_MSG_SET_MODEL_COLOR = 93,  // wp: address of the colour
    CTL_TEXT_BTN_MSG_SET_CODED_TEXT = 94,   // wp: address of the coded text's address
    CTL_TEXT_BTN_MSG_SET_TEXT = 95,         // wp: CtlTextBtnText*
};

enum : uint32_t {
    CTL_TEXT_BTN_NOTIFY_CLICKED = 7,  // from a press, param: its double-click or repeat bit
    CTL_TEXT_BTN_NOTIFY_HOVER = 8,    // data: 1 entered, 0 left
    CTL_TEXT_BTN_NOTIFY_DECODED = 9,  // data: the decoded message's index
};

uint32_t CtlTextBtnProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
void CtlTextBtnGetText(uint32_t frameId, char16_t* text, uint32_t charCount);
uint32_t CtlTextBtnGetTextLength(uint32_t frameId);
void CtlTextBtnSetTextStyle(uint32_t frameId, uint32_t effects);
void CtlTextBtnSetCodedText(uint32_t frameId, const char16_t* codedText);
void CtlTextBtnSetText(uint32_t frameId, const char16_t* text, uint32_t maxChars);

// ---- Selectable text

enum : uint32_t {
    CTL_TEXT_SEL_STYLE_ACTIVATE_ON_RELEASE = 0x2000,
    CTL_TEXT_SEL_STYLE_SINGLE_LINE = 0x4000,  // an empty text still measures one font height
    CTL_TEXT_SEL_STYLE_SELECT_ON_MOVE = 0x8000,
};

struct CtlTextSelNumber {  // wp of CTL_TEXT_SEL_MSG_SET_NUMBER, lp of _GET_NUMBER
    int32_t number;        // -1: no number column
    float columnWidth;
};

enum : uint32_t {
    CTL_TEXT_SEL_MSG_DESELECT = 85,
    CTL_TEXT_SEL_MSG_SELECT = 86,
    CTL_TEXT_SEL_MSG_GET_NUMBER = 87,     // lp: CtlTextSelNumber*
    CTL_TEXT_SEL_MSG_IS_SELECTABLE = 88,  // lp: out int
    CTL_TEXT_SEL_MSG_IS_SELECTED = 89,    // lp: out int
    CTL_TEXT_SEL_MSG_GET_TEXT = 90,       // lp: string array
    CTL_TEXT_SEL_MSG_SET_NUMBER = 91,     // wp: CtlTextSelNumber*
    CTL_TEXT_SEL_MSG_SET_SELECTABLE = 92, // wp: bool
    CTL_TEXT_SEL_MSG_SET_CODED_TEXT = 93, // wp: coded text, null clears
    CTL_TEXT_SEL_MSG_SET_TEXT = 94,       // wp: plain text, null clears
    CTL_TEXT_SEL_MSG_RENDER_TEXT = 95,    // wp: TextLayoutRequest*, sent to itself
    CTL_TEXT_SEL_MSG_RENDER_NUMBER = 96,  // wp: TextLayoutRequest*, sent to itself
    CTL_TEXT_SEL_MSG_RENDER_BACK = 97,    // wp: FrameBuildContentMsg*, sent to itself
};

enum : uint32_t {
    CTL_TEXT_SEL_NOTIFY_LOST = 7,      // a selected item became unselectable or disabled
    CTL_TEXT_SEL_NOTIFY_SELECT = 8,    // asks the parent to select it (CTL_TEXT_SEL_MSG_SELECT)
    CTL_TEXT_SEL_NOTIFY_ACTIVATE = 9,  // data: the pointer message
    CTL_TEXT_SEL_NOTIFY_DECODED = 10,  // data: the decoded message's index
};

uint32_t CtlTextSelectableProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
void CtlTextSelectableGetText(uint32_t frameId, TArray<char16_t>* text);
void CtlTextSelectableSetNumber(uint32_t frameId, int32_t number, float columnWidth);
int32_t CtlTextSelectableIsSelectable(uint32_t frameId);
int32_t CtlTextSelectableIsSelected(uint32_t frameId);
// Natural order: runs of digits compare as numbers, everything else by character code;
// -1, 0 or 1.
int CtlTextSelectableCompareText(const char16_t* str1, const char16_t* str2);
// The sort proc of lists of selectable texts: whether A's text sorts after B's.
bool CtlTextSelectableCompareFrames(uint32_t frameIdA, uint32_t frameIdB);

// ---- The controls' own side: the text storage of the texts and the button.

// The coded text with its terminator, and once it is decoded the decoded text with its
// own terminator behind it.
struct CtlTextStore {
    static constexpr unsigned GROWTH_STEP = 128;

    TArray<char16_t> m_text{GROWTH_STEP};
    // -1 while the coded text waits for decoding (or there is none), 0 for a plain text,
    // else where the decoded text begins.
    int32_t m_textResolvedOffset = -1;

    // Null while there is nothing to show.
    const char16_t* Shown() const;
    // Shown and not empty.
    bool HasShown() const;
    // The coded text, null for a plain text or none.
    const char16_t* Coded() const;
    void SetCoded(uint32_t frameId, const char16_t* codedText);
    void SetPlain(const char16_t* text, unsigned count);
    void Clear();
    // Appends a decoded text; false (nothing kept) when no decode was awaited.
    bool Resolve(const char16_t* decoded);
    // The language changed: a decoded coded text is dropped and decoded again; true then.
    bool Redecode(uint32_t frameId);
};

// Replaces a string array's contents with the text (null: empty) and its terminator.
void ICtlTextCopyOut(TArray<char16_t>* out, const char16_t* text);
