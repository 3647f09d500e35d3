#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"

#include "bench/BenchImage.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string.h>
#include <vector>

// Blended blits of one 2048 x 2048 level through ImgBltLevels, each beside memcpy moving as
// many bytes as the blend reads and writes: the source once, the destination twice.
constexpr Coord2u BENCH_BLEND_DIMS = {2048, 2048};

static void BenchBlendBlt(benchmark::State& state, unsigned destFormat, unsigned sourceFormat) {
    BenchImage source(sourceFormat, BENCH_BLEND_DIMS, 1);
    BenchImage dest(destFormat, BENCH_BLEND_DIMS, 2);
    unsigned passes = 0;
    for (auto _ : state) {
        ImgBltLevels(dest.bits, dest.palette, destFormat, nullptr, source.bits, source.palette, sourceFormat, nullptr,
                     BENCH_BLEND_DIMS, 1, GR_BLT_BLEND, &passes);
        benchmark::DoNotOptimize(dest.bits[0]);
        benchmark::ClobberMemory();
    }
    if (passes != 1)
        state.SkipWithError("not a single pass");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(source.bytes + 2 * dest.bytes));
}

static void BenchBlendMemcpy(benchmark::State& state, unsigned destFormat, unsigned sourceFormat) {
    size_t traffic = (size_t)ImgCalcFormatLevelSize(sourceFormat, BENCH_BLEND_DIMS, 0) +
                     2 * (size_t)ImgCalcFormatLevelSize(destFormat, BENCH_BLEND_DIMS, 0);
    BenchRunMemcpy(state, traffic);
}

#define BENCH_BLEND_PAIR(name, dest, source)                                                    \
    BENCHMARK_CAPTURE(BenchBlendBlt, name, dest, source)->Unit(benchmark::kMillisecond);       \
    BENCHMARK_CAPTURE(BenchBlendMemcpy, name, dest, source)->Unit(benchmark::kMillisecond);    \
    static const bool s_ratio##name = (BenchAddRatio("BenchBlendBlt/" #name, "BenchBlendMemcpy/" #name), true)

BENCH_BLEND_PAIR(Argb8888OverArgb8888, GR_FORMAT_ARGB_8888, GR_FORMAT_ARGB_8888);
BENCH_BLEND_PAIR(Argb8888OverRgb565, GR_FORMAT_RGB_565, GR_FORMAT_ARGB_8888);
BENCH_BLEND_PAIR(Argb4444OverArgb4444, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_4444);
// Decodes, blends and codes again every block.
BENCH_BLEND_PAIR(Argb8888OverDxt5, GR_FORMAT_DXT5, GR_FORMAT_ARGB_8888);
BENCH_BLEND_PAIR(Dxt5OverDxt5, GR_FORMAT_DXT5, GR_FORMAT_DXT5);
