#include "Engine/Frame/FrText.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextDecode.h"

#include <algorithm>
#include <float.h>
#include <math.h>

// ---- Decoding

namespace {

struct FrameDecodeKey {
    uint32_t frameId;
    int32_t index;

    unsigned GetHash() const { return frameId * 0x9E3779B1u ^ (uint32_t)index * 0x85EBCA77u; }
    bool operator==(const FrameDecodeKey& other) const {
        return frameId == other.frameId && index == other.index;
    }
};

struct FrameDecodeRequest : FrameDecodeKey {
    THashLink m_hashLink;
};

THash<FrameDecodeRequest, FrameDecodeKey> s_requests(&FrameDecodeRequest::m_hashLink);

void Deliver(uint32_t frameId, int32_t index, const char16_t* text) {
    Frame* frame = IFrameFind(frameId);
    if (!frame)
        return;
    FrameTextDecoded decoded = {index, text};
    IFrameSendMessage(frame, FRAME_MSG_TEXT_DECODED, (uintptr_t)&decoded, 0);
}

void FrameOnTextDecoded(uintptr_t arg, const char16_t* text) {
    FrameDecodeRequest* request = (FrameDecodeRequest*)arg;
    FRAME_CHECK(request, "ptr");
    const FrameDecodeKey key = *request;
    s_requests.Unlink(request);
    delete request;
    Deliver(key.frameId, key.index, text);
}

void Drop(FrameDecodeRequest* request) {
    TextDecodeCancel(FrameOnTextDecoded, (uintptr_t)request);
    s_requests.Unlink(request);
    delete request;
}

}  // namespace

void FrameDecodeText(uint32_t frameId, const char16_t* codedString, int32_t index) {
    FRAME_CHECK(codedString, "string");
    IFrameGet(frameId);
    const FrameDecodeKey key = {frameId, index};
    if (FrameDecodeRequest* old = s_requests.Find(key))
        Drop(old);
    // The decoder takes only valid text; texts from servers and files are checked here.
    if (!TextValidateCoded(codedString)) {
        LogWriteW(LOG_TYPE_ERROR, u"Frame: The coded text for frame %u, index %d is not valid; it is shown empty.",
                  frameId, index);
        Deliver(frameId, index, u"");
        return;
    }
    FrameDecodeRequest* request = new FrameDecodeRequest{key, {}};
    s_requests.Add(request);
    TextDecodeAsync(codedString, FrameOnTextDecoded, (uintptr_t)request);
}

void FrameCancelTextDecodes(uint32_t frameId) {
    for (FrameDecodeRequest* request = s_requests.Head(); request;) {
        FrameDecodeRequest* next = s_requests.Next(request);
        if (request->frameId == frameId)
            Drop(request);
        request = next;
    }
}

void FrameTextDecodeShutdown() {
    while (FrameDecodeRequest* request = s_requests.Head()) {
        s_requests.Unlink(request);
        delete request;
    }
}

unsigned IFrameTextPendingCount() {
    unsigned count = 0;
    for (FrameDecodeRequest* request = s_requests.Head(); request; request = s_requests.Next(request))
        ++count;
    return count;
}

void IFrameTextInit(Frame* frame, const Frame* parent) {
    frame->text.m_style = parent ? parent->text.m_style : 0;
}

void IFrameTextRelease(Frame* frame) {
    FrameCancelTextDecodes(IFrameGetId(frame));
}

// ---- Line breaking

// Characters that may not begin a line, sorted.
static const char16_t NO_LINE_START[] = {
    0x0021, 0x0022, 0x0025, 0x0027, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D,
    0x00B0, 0x00B7, 0x2013, 0x2014, 0x2019, 0x201D, 0x2022, 0x2025, 0x2026, 0x2027, 0x2032, 0x2033,
    0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x301E, 0x3041, 0x3043, 0x3045,
    0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30FB, 0x30FC, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E,
    0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF64, 0xFF70, 0xFF9E, 0xFF9F, 0xFFE0,
};
// Characters that may not end a line, sorted.
static const char16_t NO_LINE_END[] = {
    0x0028, 0x005B, 0x005C, 0x007B, 0x00A5, 0x2018, 0x2019, 0x201C, 0x2035, 0x3008, 0x300A, 0x300C,
    0x300E, 0x3010, 0x3014, 0x301D, 0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5, 0xFFE6,
};
static_assert(std::size(NO_LINE_START) == 71);
static_assert(std::size(NO_LINE_END) == 23);

template <size_t N>
static bool InTable(const char16_t (&table)[N], char16_t c) {
    return std::binary_search(table, table + N, c);
}

bool FrameIsCjkChar(char16_t c) {
    return (c >= 0x3000 && c <= 0x9FAF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFDC);
}

bool FrameCanBreakText(const char16_t* p, const char16_t* lineStart) {
    const char16_t c = *p;
    if (p == lineStart)
        return c < 33;
    const char16_t before = p[-1];
    if (c >= 33 && !FrameIsCjkChar(c) && !FrameIsCjkChar(before))
        return false;
    if (InTable(NO_LINE_START, c))
        return false;
    if (InTable(NO_LINE_END, before))
        return false;
    return true;
}

// Would a cut before text[pos] part a surrogate pair (one character outside the BMP)? The
// font measures units, so its fit can stop between the two halves.
static bool SplitsPair(const char16_t* text, uint32_t remaining, uint32_t pos) {
    return pos > 0 && pos < remaining && text[pos - 1] >= 0xD800 && text[pos - 1] <= 0xDBFF && text[pos] >= 0xDC00 &&
           text[pos] <= 0xDFFF;
}

uint32_t IFrameBreakTextLine(const char16_t* text, uint32_t remaining, float width, float indent, uint32_t flags,
                             FrameTextMeasureFunc measure, uintptr_t arg, uint32_t* drawn, float* outWidth) {
    uint32_t fit = 0;
    float fitWidth = 0;
    measure(arg, text, remaining, width - indent, &fit, &fitWidth);
    if (fit > remaining)
        fit = remaining;
    uint32_t lineEnd = fit;
    uint32_t next = fit;
    if (flags & FRAME_TEXT_SINGLE_LINE) {
        // What does not fit is cut, but a character is never cut in half.
        if (SplitsPair(text, remaining, fit)) {
            lineEnd = next = fit - 1;
            uint32_t measured = 0;
            fitWidth = 0;
            if (lineEnd)
                measure(arg, text, lineEnd, width - indent, &measured, &fitWidth);
        }
    } else {
        uint32_t s = 0;
        while (s < fit && text[s] != 10)
            ++s;
        lineEnd = next = s;
        bool forced = false;
        if (s < remaining && text[s]) {
            uint32_t r = s + 1;
            bool found = false;
            while (r-- > 0) {
                if (FrameCanBreakText(text + r, text)) {
                    found = true;
                    break;
                }
            }
            if (found) {
                next = text[r] < 33 ? r + 1 : r;
                lineEnd = r;
                while (lineEnd && text[lineEnd - 1] < 33)
                    --lineEnd;
            } else if (indent != 0) {
                // The word moves whole to the next line, which has no indent.
                lineEnd = next = 0;
            } else {
                // The word is cut, between whole characters: back before a split pair, or
                // over it when that would leave the line empty.
                if (SplitsPair(text, remaining, s))
                    --s;
                if (s == 0) {
                    // Not even one character fits: taking one keeps the layout moving instead
                    // of making empty lines up to the line limit.
                    s = SplitsPair(text, remaining, 1) ? 2 : 1;
                    forced = true;
                }
                lineEnd = next = s;
            }
        }
        if (lineEnd != fit) {
            fitWidth = 0;
            if (lineEnd) {
                uint32_t measured = 0;
                // The one forced character may be wider than the line.
                measure(arg, text, lineEnd, forced ? FLT_MAX : width, &measured, &fitWidth);
            }
        }
    }
    if (drawn)
        *drawn = lineEnd;
    if (outWidth)
        *outWidth = fitWidth;
    return next;
}

namespace {

struct FontMeasure {
    HGrFont font;
    float height;
    uint32_t effects;
};

void MeasureWithFont(uintptr_t arg, const char16_t* text, uint32_t count, float maxWidth, uint32_t* fit,
                     float* width) {
    const FontMeasure* m = (const FontMeasure*)arg;
    GrFontMeasure(m->font, text, count, maxWidth, m->height, m->effects, fit, width);
}

}  // namespace

uint32_t FrameBreakTextLine(const char16_t* text, uint32_t remaining, float width, float indent, uint32_t flags,
                            HGrFont font, float height, uint32_t effects, uint32_t* drawn, float* outWidth) {
    FRAME_CHECK(drawn || outWidth, "chars || width");
    FontMeasure m = {font, height, effects};
    return IFrameBreakTextLine(text, remaining, width, indent, flags, MeasureWithFont, (uintptr_t)&m, drawn,
                               outWidth);
}

// ---- Layout

namespace {

constexpr uint32_t LINES_UNBOUNDED = 1000;
constexpr float HEIGHT_UNBOUNDED = 4194303;

struct LineRec {
    const char16_t* start;
    uint32_t drawn;
    uint32_t consumed;
    float width;
};

// Reused by every layout; one thread.
TArray<LineRec> s_lines;

}  // namespace

uint32_t IFrameReduceTextEffects(uint32_t effects) {
    const uint32_t heavy = GR_FONT_BOLD | GR_FONT_OUTLINE | GR_FONT_OUTLINE_SOFT | GR_FONT_SHADOW;
    uint32_t kept = effects & heavy;
    if (kept & (kept - 1)) {
        for (uint32_t bit : {(uint32_t)GR_FONT_BOLD, (uint32_t)GR_FONT_OUTLINE, (uint32_t)GR_FONT_OUTLINE_SOFT,
                             (uint32_t)GR_FONT_SHADOW}) {
            if (kept & bit) {
                kept = bit;
                break;
            }
        }
    }
    return (effects & ~heavy) | kept;
}

namespace {

float Snap(float v, float unitsPerPixel) {
    return roundf(v / unitsPerPixel) * unitsPerPixel;
}

}  // namespace

void FrameLayoutText(const FrameText* frameText, const char16_t* text, int32_t count, const float rect[4],
                     uint32_t flags, int32_t style, uint32_t effects, uint32_t color, TextLayoutParams* params,
                     TArray<HGrModel>* models) {
    FRAME_CHECK(text, "text");
    FRAME_CHECK(params || models, "params || models");
    ASSERT(rect);
    static const TextLayoutParams NO_PARAMS = {};
    const TextLayoutParams& p = params ? *params : NO_PARAMS;

    const TextStyleData styleData =
        FrameGetTextStyleData(style == FRAME_TEXT_STYLE_DEFAULT && frameText ? frameText->m_style : style);
    HGrFont font = nullptr;
    float h = 0;
    int32_t fontFlags = 0;
    float lineOffset = 0;
    FrameGetFont(styleData.fontNumber, &font, &h, &fontFlags, &lineOffset);
    FRAME_CHECK(h != 0, "fontHeight");
    effects = IFrameReduceTextEffects(effects | styleData.effects | (uint32_t)fontFlags);
    if (!(color >> 24))
        color = styleData.color;
    FRAME_CHECK(color >> 24, "color.a");

    float* cursor = (p.flags & TEXT_LAYOUT_CURSOR) ? p.cursor : nullptr;
    const float left = rect[0], bottom = rect[1], right = rect[2];
    float top = rect[3];
    if (cursor)
        top = std::max(bottom, top + cursor[1]);
    const bool valid = left <= right && bottom <= top;
    const float w = valid ? right - left : 0;
    const float hAvail = valid ? top - bottom : 0;

    uint32_t maxLines;
    if (flags & FRAME_TEXT_SINGLE_LINE)
        maxLines = 1;
    else if (hAvail > HEIGHT_UNBOUNDED)
        maxLines = LINES_UNBOUNDED;
    else
        maxLines = std::max(1u, (uint32_t)std::max(0.0f, roundf((hAvail + 2) / (h + 2))));

    uint32_t remaining = count < 0 ? StrLen(text) : (uint32_t)count;
    s_lines.Trim(0);
    if (s_lines.Capacity() < maxLines)
        s_lines.SetCapacity(maxLines);
    FontMeasure measure = {font, h, effects};
    const char16_t* at = text;
    uint32_t total = 0;
    while (s_lines.Count() < maxLines && remaining && *at) {
        LineRec line = {at, 0, 0, 0};
        const float indent = cursor && !s_lines.Count() ? cursor[0] : 0;
        line.consumed = IFrameBreakTextLine(at, remaining, w, indent, flags & 0xFF, MeasureWithFont,
                                            (uintptr_t)&measure, &line.drawn, &line.width);
        s_lines.Add(line);
        at += line.consumed;
        remaining -= line.consumed;
        total += line.consumed;
    }
    const uint32_t n = s_lines.Count();

    if (p.flags & TEXT_LAYOUT_LINE_DATA) {
        FRAME_CHECK(p.lineData, "params->lineData");
        if (p.lineData->Capacity() < p.lineData->Count() + n)
            p.lineData->SetCapacity(p.lineData->Count() + n);
    }
    if (p.flags & TEXT_LAYOUT_CHARS) {
        FRAME_CHECK(p.chars, "params->chars");
        *p.chars = total;
    }
    float* bounds = nullptr;
    if (p.flags & TEXT_LAYOUT_BOUNDS) {
        FRAME_CHECK(p.bounds, "params->bounds");
        bounds = p.bounds;
        bounds[0] = right;
        bounds[1] = top;
        bounds[2] = left;
        bounds[3] = bottom;
    }

    float y;
    if (flags & FRAME_TEXT_BOTTOM)
        y = bottom + (float)(n - 1) * (h + 2);
    else if (flags & FRAME_TEXT_MIDDLE)
        y = ((h + 2) * (float)n - 2) / 2 + (bottom + top) / 2 - h;
    else
        y = top - h;
    y = std::min(y + lineOffset, top);

    const float upp = FrameGetUnitsPerPixel();
    const float pitch = h + 2 * upp;
    for (uint32_t i = 0; i < n; ++i) {
        const LineRec& line = s_lines[i];
        float x;
        if (flags & FRAME_TEXT_RIGHT)
            x = right - line.width;
        else if (flags & FRAME_TEXT_CENTER)
            x = (left + right) / 2 - line.width / 2;
        else
            x = left;
        if (cursor) {
            if (i == 0) {
                if (bounds)
                    bounds[0] = x;
                const bool centred = !(flags & FRAME_TEXT_RIGHT) && (flags & FRAME_TEXT_CENTER);
                x += centred ? cursor[0] / 2 : cursor[0];
            } else {
                cursor[1] -= pitch;
            }
            cursor[0] = x + line.width - left;
        }
        const float sx = Snap(x, upp), sy = Snap(y, upp);
        const float lineRect[4] = {sx, sy, sx + line.width, sy + h};
        if (bounds) {
            bounds[0] = std::min(bounds[0], lineRect[0]);
            bounds[1] = std::min(bounds[1], lineRect[1]);
            bounds[2] = std::max(bounds[2], lineRect[2]);
            bounds[3] = std::max(bounds[3], lineRect[3]);
        }
        if (p.flags & TEXT_LAYOUT_LINE_DATA)
            p.lineData->Add({line.start, line.drawn, line.consumed, {lineRect[0], lineRect[1], lineRect[2], lineRect[3]}});
        if (models && h != 0) {
            const float pos[3] = {sx, sy, 0};
            if (HGrModel model = GrFontBuildModel(font, line.start, line.drawn, h, pos, lineRect, &color, effects))
                models->Add(model);
        }
        y -= pitch;
    }
    HandleClose(font);
}

void FrameBuildTextModels(uint32_t frameId, const char16_t* text, int32_t count, const float rect[4], uint32_t flags,
                          int32_t style, uint32_t effects, uint32_t color, TextLayoutParams* params,
                          TArray<HGrModel>* models) {
    FRAME_CHECK(frameId, "frameId");
    FRAME_CHECK(text, "text");
    FrameLayoutText(&IFrameGet(frameId)->text, text, count, rect, flags, style, effects, color, params, models);
}

void FrameMeasureText(float size[2], uint32_t frameId, const char16_t* text, int32_t count, const float rect[4],
                      uint32_t flags, int32_t style, uint32_t effects, const TextLayoutParams* params) {
    FRAME_CHECK(frameId, "frameId");
    FRAME_CHECK(text, "text");
    TextLayoutParams local = params ? *params : TextLayoutParams{};
    float bounds[4];
    if (!(local.flags & TEXT_LAYOUT_BOUNDS) || !local.bounds)
        local.bounds = bounds;
    local.flags |= TEXT_LAYOUT_BOUNDS;
    FrameLayoutText(&IFrameGet(frameId)->text, text, count, rect, flags, style, effects, 0, &local, nullptr);
    const float* b = local.bounds;
    if (b[0] <= b[2] && b[1] <= b[3]) {
        size[0] = b[2] - b[0];
        size[1] = b[3] - b[1];
    } else {
        size[0] = size[1] = 0;
    }
}
