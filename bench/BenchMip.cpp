#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgMip.h"
#include "Engine/Gr/Img/ImgScale.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include <random>
#include <string.h>
#include <vector>

// A full ARGB 8888 chain of 2048 x 2048 beside the bandwidth bound (memcpy of as many bytes
// as the chain reads and writes), and bicubic scaling beside stb_image_resize's Catmull-Rom.
constexpr Coord2u BENCH_MIP_DIMS = {2048, 2048};

// Random colours; opaque, or with random alphas (every group then takes the weighted rule).
static void BenchMipFill(uint8_t* p, size_t bytes, uint32_t seed, bool opaque = true) {
    std::mt19937 random(seed);
    for (size_t i = 0; i < bytes; i += 4) {
        uint32_t v = (uint32_t)random() | (opaque ? 0xFF000000 : 0);
        memcpy(p + i, &v, 4);
    }
}

static size_t BenchMipChainBytes() {
    unsigned levels = ImgCalcLevelCount(BENCH_MIP_DIMS);
    size_t bytes = 0;
    for (unsigned l = 0; l + 1 < levels; ++l)
        bytes += (size_t)ImgCalcFormatLevelSize(GR_FORMAT_ARGB_8888, BENCH_MIP_DIMS, l) +
                 (size_t)ImgCalcFormatLevelSize(GR_FORMAT_ARGB_8888, BENCH_MIP_DIMS, l + 1);
    return bytes;
}

static void BenchMipChain(benchmark::State& state, bool opaque) {
    unsigned levels = ImgCalcLevelCount(BENCH_MIP_DIMS);
    void** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, BENCH_MIP_DIMS, levels, nullptr);
    BenchMipFill((uint8_t*)bits[0], (size_t)ImgCalcFormatLevelSize(GR_FORMAT_ARGB_8888, BENCH_MIP_DIMS, 0), 1,
                 opaque);
    for (auto _ : state) {
        ImgMipGenerate(bits, GR_FORMAT_ARGB_8888, &BENCH_MIP_DIMS, nullptr, 1, levels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)BenchMipChainBytes());
    MemFree(bits);
}
BENCHMARK_CAPTURE(BenchMipChain, opaque, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchMipChain, alpha, false)->Unit(benchmark::kMillisecond);

static void BenchMipBandwidth(benchmark::State& state) {
    BenchRunMemcpy(state, BenchMipChainBytes());
}
BENCHMARK(BenchMipBandwidth)->Unit(benchmark::kMillisecond);

struct BenchScaleCase {
    Coord2u source;
    Coord2u dest;
    bool opaque = true;  // random alphas take the alpha-weighted path and its divisions
};

static void BenchScaleOurs(benchmark::State& state, BenchScaleCase c) {
    std::vector<uint32_t> source((size_t)c.source.x * c.source.y), dest((size_t)c.dest.x * c.dest.y);
    BenchMipFill((uint8_t*)source.data(), source.size() * 4, 2, c.opaque);
    for (auto _ : state) {
        ImgScaleBicubic(dest.data(), c.dest, source.data(), c.source, 0.5f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(source.size() + dest.size()) * 4);
}

static void BenchScaleStb(benchmark::State& state, BenchScaleCase c) {
    std::vector<uint32_t> source((size_t)c.source.x * c.source.y), dest((size_t)c.dest.x * c.dest.y);
    BenchMipFill((uint8_t*)source.data(), source.size() * 4, 2, c.opaque);
    for (auto _ : state) {
        stbir_resize_uint8_generic((const unsigned char*)source.data(), (int)c.source.x, (int)c.source.y, 0,
                                   (unsigned char*)dest.data(), (int)c.dest.x, (int)c.dest.y, 0, 4, 3, 0,
                                   STBIR_EDGE_WRAP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(source.size() + dest.size()) * 4);
}

BENCHMARK_CAPTURE(BenchScaleOurs, halve, BenchScaleCase{{1024, 1024}, {512, 512}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchScaleStb, halve, BenchScaleCase{{1024, 1024}, {512, 512}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchScaleOurs, resize, BenchScaleCase{{1024, 768}, {700, 900}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchScaleStb, resize, BenchScaleCase{{1024, 768}, {700, 900}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchScaleOurs, resizeAlpha, BenchScaleCase{{1024, 768}, {700, 900}, false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchScaleStb, resizeAlpha, BenchScaleCase{{1024, 768}, {700, 900}, false})
    ->Unit(benchmark::kMillisecond);

static const bool s_ratios = [] {
    BenchAddRatio("BenchMipChain/opaque", "BenchMipBandwidth");
    BenchAddRatio("BenchMipChain/alpha", "BenchMipBandwidth");
    BenchAddRatio("BenchScaleOurs/halve", "BenchScaleStb/halve");
    BenchAddRatio("BenchScaleOurs/resize", "BenchScaleStb/resize");
    BenchAddRatio("BenchScaleOurs/resizeAlpha", "BenchScaleStb/resizeAlpha");
    return true;
}();
