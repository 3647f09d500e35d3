// A 40-character line of text built into a model (layout, bands, effect conversion, glyph
// cache upload, quads, material and geoset) with the built-in glyph set, against FreeType
// rendering the same string from DejaVu Sans (the face the set was made from) at the pixel
// size that fits the same cell height, glyph by glyph into one 8-bit bitmap. Throughput in
// characters.

#include "Base/Rtl/Prop.h"
#include "Engine/Gr/Fnt/FntDefaultSet.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrModel.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string.h>

#include <vector>

static const char16_t BENCH_LINE16[] = u"The quick brown fox jumps over 12 lazy dogs";
static const char BENCH_LINE8[] = "The quick brown fox jumps over 12 lazy dogs";
static const char BENCH_FACE[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t BENCH_CHARS = 40;
static_assert(sizeof(BENCH_LINE16) / sizeof(char16_t) > BENCH_CHARS);

static void BenchGrFontBuildModel(benchmark::State& state) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(context);
    {
        HGrFont font = GrFontCreateDefault();
        const float pos[3] = {10, 10, 0};
        const float clip[4] = {0, 0, 1024, 768};
        uint32_t color = 0xFFFFE0A0;
        const float height = (float)FNT_DEFAULT_SET_CELL_Y;
        for (auto _ : state) {
            HGrModel model = GrFontBuildModel(font, BENCH_LINE16, BENCH_CHARS, height, pos, clip, &color, 0);
            benchmark::DoNotOptimize(model);
            HandleClose(model);
        }
        HandleClose(font);
    }
    IGrModelShutdown();
    IGrIdShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(context);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_CHARS);
}
BENCHMARK(BenchGrFontBuildModel);

static void BenchFreeTypeRenderLine(benchmark::State& state) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) {
        state.SkipWithError("FreeType did not start");
        return;
    }
    if (FT_New_Face(library, BENCH_FACE, 0, &face)) {
        FT_Done_FreeType(library);
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    // The largest size whose ascent and descent fit the cell, as the glyph set was made.
    long baseline = 0;
    for (FT_UInt ppem = FNT_DEFAULT_SET_CELL_Y * 2; ppem > 0; --ppem) {
        if (FT_Set_Pixel_Sizes(face, 0, ppem))
            continue;
        long ascent = (face->size->metrics.ascender + 63) >> 6;
        long descent = (-face->size->metrics.descender + 63) >> 6;
        if (ascent + descent <= (long)FNT_DEFAULT_SET_CELL_Y) {
            baseline = ascent;
            break;
        }
    }
    const int width = 1024;
    const int height = (int)FNT_DEFAULT_SET_CELL_Y;
    std::vector<uint8_t> bitmap((size_t)width * height);
    for (auto _ : state) {
        memset(bitmap.data(), 0, bitmap.size());
        long penX = 0;
        for (uint32_t i = 0; i < BENCH_CHARS; ++i) {
            if (FT_Load_Char(face, (FT_ULong)(unsigned char)BENCH_LINE8[i], FT_LOAD_RENDER))
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& glyph = slot->bitmap;
            long x0 = penX + slot->bitmap_left;
            long y0 = baseline - slot->bitmap_top;
            for (unsigned r = 0; r < glyph.rows; ++r) {
                long y = y0 + r;
                if (y < 0 || y >= height)
                    continue;
                const uint8_t* src = glyph.buffer + (long)r * glyph.pitch;
                uint8_t* dst = bitmap.data() + (size_t)y * width;
                for (unsigned c = 0; c < glyph.width; ++c) {
                    long x = x0 + c;
                    if (x >= 0 && x < width && dst[x] < src[c])
                        dst[x] = src[c];
                }
            }
            penX += slot->advance.x >> 6;
        }
        benchmark::DoNotOptimize(bitmap.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_CHARS);
}
BENCHMARK(BenchFreeTypeRenderLine);

static const bool s_fontRatio = (BenchAddRatio("BenchGrFontBuildModel", "BenchFreeTypeRenderLine"), true);
