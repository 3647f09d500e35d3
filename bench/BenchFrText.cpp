// A 10,000-character paragraph broken into lines of one width: the frame text layout with
// the built-in glyph set against Pango laying out the same text in the same width with
// DejaVu Sans (the face the set was made from) at the pixel size that fits the same cell
// height, through its FreeType font map. Throughput in characters.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/Fnt/FntDefaultSet.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <pango/pangoft2.h>

#include <string>

namespace {

constexpr uint32_t BENCH_TEXT_CHARS = 10000;
constexpr float BENCH_TEXT_WIDTH = 400;  // pixels, about 50 characters a line

// Words of 1 to 12 letters from a fixed sequence, one space apart.
const std::string& BenchParagraph() {
    static const std::string s_text = [] {
        std::string text;
        uint32_t seed = 12345;
        while (text.size() < BENCH_TEXT_CHARS) {
            seed = seed * 1103515245 + 12345;
            const uint32_t length = 1 + (seed >> 16) % 12;
            for (uint32_t i = 0; i < length && text.size() < BENCH_TEXT_CHARS; ++i)
                text += (char)('a' + (seed >> (i % 8 + 8)) % 26);
            if (text.size() < BENCH_TEXT_CHARS)
                text += ' ';
        }
        return text;
    }();
    return s_text;
}

void BenchFrameLayoutText(benchmark::State& state) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(context);
    IFrameFontReset();
    IFrameSetUnitsPerPixel(1);
    FrameFontRegister(0, 0, 0, 0, {FNT_DEFAULT_SET_CELL_X, FNT_DEFAULT_SET_CELL_Y}, 0, nullptr, nullptr, 0);
    FrameRegisterTextStyle(0, 0, 0, 0xFFFFFFFF, nullptr);
    const std::string& narrow = BenchParagraph();
    const std::u16string text(narrow.begin(), narrow.end());
    FrameText frameText;
    frameText.m_style = 0;
    const float rect[4] = {0, 0, BENCH_TEXT_WIDTH, 1e7f};
    uint32_t lines = 0;
    for (auto _ : state) {
        TArray<TextLineData> lineData;
        uint32_t chars = 0;
        TextLayoutParams params = {TEXT_LAYOUT_CHARS | TEXT_LAYOUT_LINE_DATA, nullptr, &chars, &lineData, nullptr};
        FrameLayoutText(&frameText, text.c_str(), (int32_t)text.size(), rect, 0, 0, 0, 0, &params, nullptr);
        if (chars != text.size()) {
            state.SkipWithError("the paragraph was not laid out whole");
            break;
        }
        lines = lineData.Count();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
    IFrameFontReset();
    PropContextSet(nullptr);
    PropContextDestroy(context);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_TEXT_CHARS);
}
BENCHMARK(BenchFrameLayoutText);

void BenchPangoLayoutText(benchmark::State& state) {
    PangoFontMap* fontMap = pango_ft2_font_map_new();
    PangoContext* context = pango_font_map_create_context(fontMap);
    PangoFontDescription* face = pango_font_description_from_string("DejaVu Sans");
    // DejaVu Sans's ascent and descent span 1.16 em: 17 pixels fit the 21-pixel cell.
    pango_font_description_set_absolute_size(face, 17 * PANGO_SCALE);
    pango_context_set_font_description(context, face);
    const std::string& text = BenchParagraph();
    int lines = 0;
    for (auto _ : state) {
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_width(layout, (int)(BENCH_TEXT_WIDTH * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_text(layout, text.data(), (int)text.size());
        lines = pango_layout_get_line_count(layout);
        benchmark::DoNotOptimize(lines);
        g_object_unref(layout);
    }
    state.counters["lines"] = lines;
    pango_font_description_free(face);
    g_object_unref(context);
    g_object_unref(fontMap);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_TEXT_CHARS);
}
BENCHMARK(BenchPangoLayoutText);

const bool s_textRatio = (BenchAddRatio("BenchFrameLayoutText", "BenchPangoLayoutText"), true);

}  // namespace
