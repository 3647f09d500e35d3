#pragma once
// Frame texts: coded texts decoded on behalf of a frame and delivered as a message, and the
// layout of decoded texts inside a rectangle in a text style: line breaking with word and
// East Asian rules, alignment, snapping to whole pixels and one text model per line.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>

constexpr int32_t FRAME_TEXT_STYLE_DEFAULT = -1;

// Layout flags.
enum : uint32_t {
    FRAME_TEXT_CENTER = 0x01,
    FRAME_TEXT_RIGHT = 0x02,   // wins over centring
    FRAME_TEXT_MIDDLE = 0x04,
    FRAME_TEXT_BOTTOM = 0x08,  // wins over middle
    FRAME_TEXT_SINGLE_LINE = 0x10,  // no word breaking; what does not fit is cut
};

// TextLayoutParams::flags: which of the outputs to fill.
enum : uint8_t {
    TEXT_LAYOUT_BOUNDS = 0x01,
    TEXT_LAYOUT_CHARS = 0x02,
    TEXT_LAYOUT_LINE_DATA = 0x04,
    TEXT_LAYOUT_CURSOR = 0x08,
};

struct TextLineData {
    const char16_t* text;  // the line's first character
    uint32_t drawn;
    uint32_t consumed;     // including the break
    float rect[4];         // x0, y0, x1, y1
};

struct TextLayoutParams {
    uint8_t flags;
    float* bounds;                    // x0, y0, x1, y1: the union of the line rectangles
    uint32_t* chars;                  // characters consumed
    TArray<TextLineData>* lineData;   // one record appended per line
    // In: x the first line's indent, y an offset added to the rectangle's top. Out: x the
    // last line's end from the rectangle's left, y moved down one pitch per further line.
    float* cursor;
};

// The record whose address FrameSendTextMessage sends as wparam.
struct TextLayoutRequest {
    const char16_t* text;
    int32_t count;  // -1: up to the terminating 0
    float rect[4];  // left, bottom, right, top
    uint32_t layoutFlags;
    uint32_t fontEffects;
    uint32_t userValue;  // for the receiving control; the layout does not read it
    TextLayoutParams* params;
    TArray<HGrModel>* models;
};

// What FRAME_MSG_TEXT_DECODED's wparam points to, valid during the message.
struct FrameTextDecoded {
    int32_t index;
    const char16_t* text;
};

struct FrameText {
    int32_t m_style = FRAME_TEXT_STYLE_DEFAULT;
};

// Decoding. The frame receives FRAME_MSG_TEXT_DECODED once the text is ready; a request
// still pending for the same (frame, index) is dropped. A coded text that does not
// validate is logged and answered with the empty text.
void FrameDecodeText(uint32_t frameId, const char16_t* codedString, int32_t index);
void FrameCancelTextDecodes(uint32_t frameId);
// Frees the pending requests without cancelling, when the text system goes as well.
void FrameTextDecodeShutdown();

// Layout. count -1: up to the terminating 0; style FRAME_TEXT_STYLE_DEFAULT: the frame's;
// effects add to the style's and the font's; a colour with alpha 0: the style's. One of
// params and models must be given.
void FrameLayoutText(const FrameText* frameText, const char16_t* text, int32_t count, const float rect[4],
                     uint32_t flags, int32_t style, uint32_t effects, uint32_t color, TextLayoutParams* params,
                     TArray<HGrModel>* models);
void FrameBuildTextModels(uint32_t frameId, const char16_t* text, int32_t count, const float rect[4], uint32_t flags,
                          int32_t style, uint32_t effects, uint32_t color, TextLayoutParams* params,
                          TArray<HGrModel>* models);
// size: width and height of the laid-out lines' bounds, {0, 0} when there are none.
void FrameMeasureText(float size[2], uint32_t frameId, const char16_t* text, int32_t count, const float rect[4],
                      uint32_t flags, int32_t style, uint32_t effects, const TextLayoutParams* params);

// Line breaking. May a line that starts at lineStart end before p?
bool FrameCanBreakText(const char16_t* p, const char16_t* lineStart);
bool FrameIsCjkChar(char16_t c);
// One line of text[0, remaining): *drawn characters of *width; returns the characters
// consumed (the start of the next line).
uint32_t FrameBreakTextLine(const char16_t* text, uint32_t remaining, float width, float indent, uint32_t flags,
                            HGrFont font, float height, uint32_t effects, uint32_t* drawn, float* outWidth);

// The framework's own side.

struct Frame;

// A new frame takes its parent's style; the root (parent null) starts with style 0.
void IFrameTextInit(Frame* frame, const Frame* parent);
// Pending decodes of the frame's texts end with it.
void IFrameTextRelease(Frame* frame);

// The line breaker over any measure, for tests: how many of text[0, count) fit in maxWidth
// and their width.
using FrameTextMeasureFunc = void (*)(uintptr_t arg, const char16_t* text, uint32_t count, float maxWidth,
                                      uint32_t* fit, float* width);
uint32_t IFrameBreakTextLine(const char16_t* text, uint32_t remaining, float width, float indent, uint32_t flags,
                             FrameTextMeasureFunc measure, uintptr_t arg, uint32_t* drawn, float* outWidth);
// Keeps one of bold, outline, soft outline and shadow, in this order of preference.
uint32_t IFrameReduceTextEffects(uint32_t effects);
// Pending requests, for tests.
unsigned IFrameTextPendingCount();
