// Texts from outside laid out into lines: any 16-bit characters (line feeds, controls, East
// Asian punctuation, unpaired surrogates) in any width, with and without an indent and in
// every layout mode. Every line stays inside the text, the lines cover what they consume in
// order without parting a surrogate pair, and the layout always comes to an end.
// Input: flags (1 byte), width (1 byte), indent (1 byte), then the text as little-endian
// 16-bit words.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <vector>

static void Check(bool condition) {
    if (!condition)
        abort();
}

// Does a line boundary before text[pos] part a surrogate pair?
static bool PartsPair(const std::vector<char16_t>& text, uint32_t count, uint32_t pos) {
    return pos > 0 && pos < count && text[pos - 1] >= 0xD800 && text[pos - 1] <= 0xDBFF && text[pos] >= 0xDC00 &&
           text[pos] <= 0xDFFF;
}

constexpr size_t HEADER_BYTES = 3;

static PropContext* s_context;

// The context carries an event context, whose pump is idle work of the I/O layer: it must
// end before that layer does at exit.
static void Finish() {
    PropContextSet(nullptr);
    PropContextDestroy(s_context);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool s_ready = [] {
        s_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(s_context);
        atexit(Finish);
        IFrameSetUnitsPerPixel(1);
        FrameFontRegister(0, 0, 0, 0, {18, 21}, 0, nullptr, nullptr, 0);
        FrameRegisterTextStyle(0, 0, 0, 0xFFFFFFFF, nullptr);
        return true;
    }();
    (void)s_ready;
    if (size < HEADER_BYTES)
        return 0;
    const uint32_t flags = data[0] & 0x1F;
    const float width = (float)data[1] * 2;
    const float indent = (float)(data[2] & 0x7F);
    std::vector<char16_t> text;
    for (size_t i = HEADER_BYTES; i + 1 < size && text.size() < 2048; i += 2)
        text.push_back((char16_t)(data[i] | data[i + 1] << 8));
    const uint32_t count = (uint32_t)text.size();
    text.push_back(0);

    FrameText frameText;
    frameText.m_style = 0;
    const float rect[4] = {0, 0, width, 1e7f};  // unbounded: up to 1000 lines
    TArray<TextLineData> lines;
    uint32_t chars = 0;
    float bounds[4];
    float cursor[2] = {indent, 0};
    TextLayoutParams params = {TEXT_LAYOUT_LINE_DATA | TEXT_LAYOUT_CHARS | TEXT_LAYOUT_BOUNDS, bounds, &chars,
                               &lines, cursor};
    if (data[2] & 0x80)
        params.flags |= TEXT_LAYOUT_CURSOR;
    FrameLayoutText(&frameText, text.data(), (int32_t)count, rect, flags, 0, 0, 0, &params, nullptr);

    Check(chars <= count);
    const char16_t* at = text.data();
    uint32_t total = 0;
    for (unsigned i = 0; i < lines.Count(); ++i) {
        const TextLineData& line = lines[i];
        Check(line.text == at);
        Check(line.drawn <= line.consumed);
        Check(line.drawn <= count - total);
        // A line never begins or ends inside a character outside the BMP.
        Check(!PartsPair(text, count, total));
        Check(!PartsPair(text, count, total + line.drawn));
        at += line.consumed;
        total += line.consumed;
        Check(total <= count);
    }
    Check(total == chars);
    Check(!PartsPair(text, count, chars));
    // Only the first line may take nothing (its word moves below an indent).
    for (unsigned i = 1; i < lines.Count(); ++i)
        Check(lines[i].consumed > 0 || !lines[i].text[0]);
    return 0;
}
