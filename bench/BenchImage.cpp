#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgVec.h"

#include "bench/BenchImage.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string.h>
#include <vector>

// Hub conversions of one 4096 x 4096 level through ImgBltLevels, each beside the memory
// bandwidth bound: memcpy moving as many bytes (half read, half written) as the conversion
// reads and writes. Both count the bytes read plus written, so the ratio is time against time.
// The level is larger than the caches, so both run from main memory.
constexpr Coord2u BENCH_IMG_DIMS = {4096, 4096};

BenchImage::BenchImage(unsigned format, Coord2u dims, uint32_t seed) {
    bits = ImgMemAlloc(format, dims, 1, &palette);
    bytes = (size_t)ImgCalcFormatLevelSize(format, dims, 0);
    std::mt19937 random(seed);
    uint8_t* p = (uint8_t*)bits[0];
    for (size_t i = 0; i < bytes; ++i)
        p[i] = (uint8_t)random();
    if (palette) {
        for (unsigned i = 0; i < IMG_PALETTE_ENTRIES; ++i)
            palette[i] = (uint32_t)random() | 0x80000000;
    }
}

BenchImage::~BenchImage() {
    MemFree(bits);
}

static size_t BenchImgLevelBytes(unsigned format) {
    return (size_t)ImgCalcFormatLevelSize(format, BENCH_IMG_DIMS, 0);
}

static void BenchImgBlt(benchmark::State& state, unsigned destFormat, unsigned sourceFormat) {
    BenchImage source(sourceFormat, BENCH_IMG_DIMS, 1);
    BenchImage dest(destFormat, BENCH_IMG_DIMS, 2);
    unsigned passes = 0;
    for (auto _ : state) {
        ImgBltLevels(dest.bits, dest.palette, destFormat, nullptr, source.bits, source.palette, sourceFormat, nullptr,
                     BENCH_IMG_DIMS, 1, 0, &passes);
        benchmark::DoNotOptimize(dest.bits[0]);
        benchmark::ClobberMemory();
    }
    if (passes != 1)
        state.SkipWithError("not a single pass");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(source.bytes + dest.bytes));
}

static void BenchImgMemcpy(benchmark::State& state, unsigned destFormat, unsigned sourceFormat) {
    BenchRunMemcpy(state, BenchImgLevelBytes(sourceFormat) + BenchImgLevelBytes(destFormat));
}

#define BENCH_IMG_PAIR(name, dest, source)                                                       \
    BENCHMARK_CAPTURE(BenchImgBlt, name, dest, source)->Unit(benchmark::kMillisecond);          \
    BENCHMARK_CAPTURE(BenchImgMemcpy, name, dest, source)->Unit(benchmark::kMillisecond);       \
    static const bool s_ratio##name = (BenchAddRatio("BenchImgBlt/" #name, "BenchImgMemcpy/" #name), true)

BENCH_IMG_PAIR(Argb8888Copy, GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888);
BENCH_IMG_PAIR(Rgb565ToArgb8888, GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_565);
BENCH_IMG_PAIR(Argb8888ToRgb565, GR_FORMAT_RGB_565, GR_FORMAT_ARGB_8888);
BENCH_IMG_PAIR(Argb4444ToArgb8888, GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_4444);
BENCH_IMG_PAIR(Argb8888ToArgb4444, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_8888);
BENCH_IMG_PAIR(Rgb888ToArgb8888, GR_FORMAT_ARGB_8888, GR_FORMAT_RGB_888);
BENCH_IMG_PAIR(Argb8888ToRgb888, GR_FORMAT_RGB_888, GR_FORMAT_ARGB_8888);
BENCH_IMG_PAIR(L8ToArgb8888, GR_FORMAT_ARGB_8888, GR_FORMAT_L_8);
BENCH_IMG_PAIR(Argb8888ToL8, GR_FORMAT_L_8, GR_FORMAT_ARGB_8888);
BENCH_IMG_PAIR(P8ToArgb8888, GR_FORMAT_ARGB_8888, GR_FORMAT_P_8);
// Includes building the inverse palette, once per blit.
BENCH_IMG_PAIR(Argb8888ToP8, GR_FORMAT_P_8, GR_FORMAT_ARGB_8888);
// The palette rows on each path this processor runs, the level capped for the run; each prints
// its ratio to the same memcpy.
static void BenchImgBltAt(benchmark::State& state, unsigned destFormat, unsigned sourceFormat, unsigned level) {
    if (level > ImgVecGetSupported()) {
        state.SkipWithError("level not supported here");
        return;
    }
    ImgVecSetLevel(level);
    BenchImgBlt(state, destFormat, sourceFormat);
    ImgVecSetLevel(IMG_VEC_LEVELS - 1);
}

#define BENCH_IMG_LEVEL(name, dest, source, level)                                                    \
    BENCHMARK_CAPTURE(BenchImgBltAt, name##_##level, dest, source, IMG_VEC_##level)                    \
        ->Unit(benchmark::kMillisecond);                                                            \
    static const bool s_ratio##name##level =                                                        \
        (BenchAddRatio("BenchImgBltAt/" #name "_" #level, "BenchImgMemcpy/" #name), true)

BENCH_IMG_LEVEL(P8ToArgb8888, GR_FORMAT_ARGB_8888, GR_FORMAT_P_8, PORTABLE);
BENCH_IMG_LEVEL(P8ToArgb8888, GR_FORMAT_ARGB_8888, GR_FORMAT_P_8, SSE2);
BENCH_IMG_LEVEL(P8ToArgb8888, GR_FORMAT_ARGB_8888, GR_FORMAT_P_8, AVX2);
BENCH_IMG_LEVEL(Argb8888ToP8, GR_FORMAT_P_8, GR_FORMAT_ARGB_8888, PORTABLE);
BENCH_IMG_LEVEL(Argb8888ToP8, GR_FORMAT_P_8, GR_FORMAT_ARGB_8888, SSE2);
BENCH_IMG_LEVEL(Argb8888ToP8, GR_FORMAT_P_8, GR_FORMAT_ARGB_8888, AVX2);
// Same-format copies, which should run at memcpy's speed, and a direct block decoder.
BENCH_IMG_PAIR(Rgb565Copy, GR_FORMAT_RGB_565, GR_FORMAT_RGB_565);
BENCH_IMG_PAIR(Dxt5Copy, GR_FORMAT_DXT5, GR_FORMAT_DXT5);
BENCH_IMG_PAIR(Dxt1ToRgb565, GR_FORMAT_RGB_565, GR_FORMAT_DXT1);

// The block decoder alone on the same blocks, each decoded into a block of ARGB 8888 and
// dropped: what a direct decoder into another format does beyond it is the packing and the
// stores. It counts the same bytes as the blit, so the ratio is time against time.
static void BenchImgDxtDecode(benchmark::State& state, unsigned destFormat, unsigned sourceFormat) {
    BenchImage source(sourceFormat, BENCH_IMG_DIMS, 1);
    unsigned alphaEnc = sourceFormat == GR_FORMAT_DXT1 ? DXT_ALPHA_1BIT : DXT_ALPHA_INTERP;
    size_t blockBytes = sourceFormat == GR_FORMAT_DXT1 ? DXT_HALF_BYTES : 2 * DXT_HALF_BYTES;
    const uint8_t* blocks = (const uint8_t*)source.bits[0];
    for (auto _ : state) {
        for (size_t offset = 0; offset < source.bytes; offset += blockBytes) {
            uint32_t pixels[DXT_BLOCK_PIXELS];
            ImgDxtDecodeBlock(pixels, blocks + offset, alphaEnc, DXT_VARIANT_PLAIN);
            benchmark::DoNotOptimize(pixels);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(source.bytes + BenchImgLevelBytes(destFormat)));
}
BENCHMARK_CAPTURE(BenchImgDxtDecode, Dxt1ToRgb565, GR_FORMAT_RGB_565, GR_FORMAT_DXT1)->Unit(benchmark::kMillisecond);
static const bool s_ratioDxt1Decode =
    (BenchAddRatio("BenchImgBlt/Dxt1ToRgb565", "BenchImgDxtDecode/Dxt1ToRgb565"), true);
