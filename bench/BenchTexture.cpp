#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureAccess.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// A driver filling its locked memory: level 0 of a 1024 x 1024 texture converted into
// ABGR 8888 by the driver service, beside memcpy of as many destination bytes (the
// conversion reads fewer bytes than it writes, so the copy of the destination is its bound).
constexpr Coord2u BENCH_TEXTURE_DIMS = {1024, 1024};

static void BenchTextureBlt(benchmark::State& state, unsigned format) {
    void** bits = ImgMemAlloc(format, BENCH_TEXTURE_DIMS, 1, nullptr);
    size_t sourceBytes = (size_t)ImgCalcFormatLevelSize(format, BENCH_TEXTURE_DIMS, 0);
    std::mt19937 random(7);
    for (size_t i = 0; i < sourceBytes; ++i)
        ((uint8_t*)bits[0])[i] = (uint8_t)random();
    HGrTexture texture =
        GrTextureCreate(bits, format, BENCH_TEXTURE_DIMS, 1, GR_TEXTURE_ONE_LEVEL | GR_TEXTURE_TRANSFER_OWNERSHIP);
    uint32_t id = IGrTextureGetId(IGrTextureGet(texture));
    size_t destBytes = (size_t)BENCH_TEXTURE_DIMS.x * BENCH_TEXTURE_DIMS.y * 4;
    std::vector<uint8_t> dest(destBytes);
    for (auto _ : state) {
        DdiTextureBlt(id, dest.data(), GR_FORMAT_ABGR_8888, BENCH_TEXTURE_DIMS.x * 4, 0);
        benchmark::ClobberMemory();
    }
    // Counted as the copy below counts its work: the destination bytes, read and written.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)destBytes * 2);
    HandleClose(texture);
}
BENCHMARK_CAPTURE(BenchTextureBlt, dxt1, (unsigned)GR_FORMAT_DXT1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchTextureBlt, argb8888, (unsigned)GR_FORMAT_ARGB_8888)->Unit(benchmark::kMillisecond);

static void BenchTextureMemcpy(benchmark::State& state) {
    BenchRunMemcpy(state, (size_t)BENCH_TEXTURE_DIMS.x * BENCH_TEXTURE_DIMS.y * 4 * 2);
}
BENCHMARK(BenchTextureMemcpy)->Unit(benchmark::kMillisecond);

static int s_benchTextureRatios = [] {
    BenchAddRatio("BenchTextureBlt/dxt1", "BenchTextureMemcpy");
    BenchAddRatio("BenchTextureBlt/argb8888", "BenchTextureMemcpy");
    return 0;
}();
