#pragma once
// The multi-line mark-up text (CtlTextMlProc): a coded text that, once decoded, is read as a
// small tag language (breaks, paragraphs, indents and bulleted items, bold, underlined and
// struck-out spans, colours, text styles, literal stretches, images and anchors), wrapped
// into the frame's width. Anchors become text-button children that report their anchor id
// to the parent; images become image-control children. The children are rebuilt on every
// layout. The mark-up comes from string files and servers: bad mark-up is logged and skipped.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrMaterial.h"

#include <stdint.h>

enum : uint32_t {
    CTL_TEXT_ML_STYLE_SINGLE_LINE = 0x2000,      // every snippet laid out with FRAME_TEXT_SINGLE_LINE
    CTL_TEXT_ML_STYLE_EXTRACT_ANCHORS = 0x4000,  // anchors take no space; notify 7 lists them
    CTL_TEXT_ML_STYLE_ANCHOR_ON_PRESS = 0x8000,  // anchor buttons activate on press
};

// Characters of an anchor's text= value and of an extracted anchor's text, terminator excluded.
constexpr unsigned CTL_TEXT_ML_TEXT_CHARS = 128;

struct CtlTextMlAnchorQuery {  // wp of CTL_TEXT_ML_MSG_GET_ANCHOR_TEXT and _GET_ANCHOR_PARAM_TEXT
    int32_t anchorId;
    uint32_t charCount;  // of the lp buffer, terminator included
};

struct CtlTextMlImages {  // wp of CTL_TEXT_ML_MSG_SET_CODED_TEXT_IMAGES
    const char16_t* codedText;
    uint32_t imageCount;
    const char16_t* const* imageFilenames;  // <img=N> shows entry N
};

struct CtlTextMlAnchor {
    int32_t anchorId;  // -1: an anchor without a value
    char16_t text[CTL_TEXT_ML_TEXT_CHARS + 1];
};

struct CtlTextMlAnchorList {  // data of CTL_TEXT_ML_NOTIFY_ANCHORS, valid during the notification
    const CtlTextMlAnchor* records;
    uint32_t count;
};

// "string array": a TArray<char16_t> that receives a terminated text.
enum : uint32_t {
    CTL_TEXT_ML_MSG_REDECODE = 85,                // with the decode hook on: decode again
    CTL_TEXT_ML_MSG_GET_ANCHOR_TEXT = 86,         // wp: CtlTextMlAnchorQuery*, lp: buffer
    CTL_TEXT_ML_MSG_GET_ANCHOR_PARAM_TEXT = 87,   // wp: CtlTextMlAnchorQuery*, lp: buffer
    CTL_TEXT_ML_MSG_GET_TEXT = 88,                // lp: string array; empty while not decoded
    CTL_TEXT_ML_MSG_GET_CODED_TEXT = 89,          // lp: string array
    CTL_TEXT_ML_MSG_SET_LINK_COLOR = 90,          // wp: address of the colour
    CTL_TEXT_ML_MSG_SET_LINK_EFFECTS = 91,        // wp: GR_FONT_* effects
    CTL_TEXT_ML_MSG_SET_LINK_HOVER_COLOR = 92,    // wp: address of the colour
    CTL_TEXT_ML_MSG_SET_TEXT_COLOR = 93,          // wp: address of the colour; alpha 0: the style's
    CTL_TEXT_ML_MSG_SET_DECODE_HOOK = 94,         // wp: bool
    CTL_TEXT_ML_MSG_SET_EFFECTS = 95,             // wp: GR_FONT_* effects
    CTL_TEXT_ML_MSG_SET_CODED_TEXT = 97,          // wp: coded text
    CTL_TEXT_ML_MSG_SET_CODED_TEXT_IMAGES = 98,   // wp: const CtlTextMlImages*
};

enum : uint32_t {
    CTL_TEXT_ML_NOTIFY_ANCHORS = 7,      // data: const CtlTextMlAnchorList*
    CTL_TEXT_ML_NOTIFY_ANCHOR = 8,       // data: the anchor id, param: the child's notify param
    CTL_TEXT_ML_NOTIFY_DECODE_HOOK = 9,  // param: TArray<char16_t>* with the decoded text, may be changed
    CTL_TEXT_ML_NOTIFY_DECODED = 10,     // data: the decoded message's index
};

uint32_t CtlTextMlProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

void CtlTextMlRedecode(uint32_t frameId);
void CtlTextMlGetAnchorText(uint32_t frameId, int32_t anchorId, char16_t* buffer, uint32_t charCount);
void CtlTextMlGetAnchorParamText(uint32_t frameId, int32_t anchorId, char16_t* buffer, uint32_t charCount);
void CtlTextMlGetDecodedText(uint32_t frameId, TArray<char16_t>* decodedText);
void CtlTextMlGetCodedText(uint32_t frameId, TArray<char16_t>* codedText);
// Sends the address of the colour; the scroll-bar callers of message 92 have their own sender.
void CtlTextMlSetLinkHoverColor(uint32_t frameId, uint32_t color);
// Passes the value on as wp; the edit and the IME window send their scroll-bar message 94 with it too.
void CtlTextMlSetDecodeHook(uint32_t frameId, uintptr_t value);
void CtlTextMlSetEffects(uint32_t frameId, uint32_t effects);
void CtlTextMlSetCodedText(uint32_t frameId, const char16_t* codedText);
// The bullet of <li> items, set once by the interface; a null file name clears it. viewSize
// is also the bullet's placement size; offset moves it from its place left of the item.
void CtlTextMlSetBullet(const char16_t* filename, Vec2 artSize, Vec2 viewPos, Vec2 viewSize, Vec2 offset);

// ---- The mark-up engine on its own, for tests and the fuzz target.

struct ICtlTextMlPiece {
    bool image;                 // else a text snippet
    const char16_t* text;       // the snippet's characters laid out
    uint32_t count;
    uint32_t color;             // text colour, or link colour inside an anchor
    uint32_t hoverColor;        // the link hover colour
    uint32_t effects;           // text effects, or link effects inside an anchor
    int32_t textStyle;
    bool inAnchor;
    int32_t anchorId;
    float rect[4];              // a snippet's line bounds; an image's placement
    float cursor[2];            // a snippet's cursor after it (x from the left edge)
};
typedef void (*ICtlTextMlPieceProc)(uintptr_t user, const ICtlTextMlPiece& piece);
// Lays the decoded text out in the frame's font and the control's default style inside
// rect, as the measure does (extractAnchors: anchors take no space), telling proc about
// every piece; returns the size of what was laid out. images may be null.
Vec2 ICtlTextMlMarkup(uint32_t frameId, const char16_t* text, const float rect[4], uint32_t style,
                      const TArray<HGrMaterial>* images, ICtlTextMlPieceProc proc, uintptr_t user);
