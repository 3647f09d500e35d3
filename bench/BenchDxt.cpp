#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCalc.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include <math.h>
#include <random>
#include <string.h>
#include <string>
#include <vector>

// DXT1 and DXT5 coding of one 1024 x 1024 image, ours through the hub converters beside
// libsquish (its default cluster fit and its fast range fit) and stb_dxt, all on one thread,
// block by block. Every run counts the image's ARGB bytes, so the ratios are time against
// time. The encoders also report their error: the RMSE over the RGB (DXT1) or RGBA (DXT5)
// channels of the image decoded again, ours by our decoder, the others by libsquish's.
// DXT1 codes the image made opaque: the references would make low alphas transparent.
constexpr unsigned BENCH_DXT_SIZE = 1024;

enum BenchDxtCoder : int {
    BENCH_DXT_OURS,
    BENCH_DXT_SQUISH,
    BENCH_DXT_SQUISH_RANGE,
    BENCH_DXT_STB,
};

// Smooth shading, hard edges and fine noise, with an alpha of soft shapes and cut-outs.
static const std::vector<uint32_t>& BenchDxtImage() {
    static const std::vector<uint32_t> s_image = [] {
        std::vector<uint32_t> image((size_t)BENCH_DXT_SIZE * BENCH_DXT_SIZE);
        std::mt19937 random(7);
        for (unsigned y = 0; y < BENCH_DXT_SIZE; ++y) {
            for (unsigned x = 0; x < BENCH_DXT_SIZE; ++x) {
                double u = x / 64.0, v = y / 64.0;
                double shade = 0.5 + 0.25 * sin(u * 1.3 + v * 0.7) + 0.2 * cos(v * 2.1 - u * 0.4);
                bool edge = ((x / 96) + (y / 80)) % 3 == 0;
                double noise = (double)(random() % 17) - 8;
                auto channel = [&](double scale, double offset) {
                    double c = 255 * (shade * scale + offset) + noise;
                    if (edge)
                        c = 255 - c * 0.6;
                    return (uint32_t)(c < 0 ? 0 : c > 255 ? 255 : c);
                };
                double a = 0.5 + 0.5 * sin(u * 0.9) * cos(v * 1.1);
                uint32_t alpha = ((x / 128) + (y / 128)) % 4 == 0 ? 0 : (uint32_t)(255 * a);
                image[(size_t)y * BENCH_DXT_SIZE + x] =
                    alpha << 24 | channel(0.9, 0.05) << 16 | channel(0.7, 0.2) << 8 | channel(0.5, 0.1);
            }
        }
        return image;
    }();
    return s_image;
}

static const std::vector<uint32_t>& BenchDxtOpaqueImage() {
    static const std::vector<uint32_t> s_image = [] {
        std::vector<uint32_t> image = BenchDxtImage();
        for (uint32_t& p : image)
            p |= 0xFF000000;
        return image;
    }();
    return s_image;
}

static const std::vector<uint32_t>& BenchDxtSource(bool dxt5) {
    return dxt5 ? BenchDxtImage() : BenchDxtOpaqueImage();
}

// The same pixels as R, G, B, A bytes, the references' order.
static std::vector<uint8_t> BenchDxtToRgba(const std::vector<uint32_t>& image) {
    std::vector<uint8_t> rgba(image.size() * 4);
    for (size_t i = 0; i < image.size(); ++i) {
        rgba[4 * i] = (uint8_t)(image[i] >> 16);
        rgba[4 * i + 1] = (uint8_t)(image[i] >> 8);
        rgba[4 * i + 2] = (uint8_t)image[i];
        rgba[4 * i + 3] = (uint8_t)(image[i] >> 24);
    }
    return rgba;
}

static const std::vector<uint8_t>& BenchDxtRgba(bool dxt5) {
    static const std::vector<uint8_t> s_rgba = BenchDxtToRgba(BenchDxtImage());
    static const std::vector<uint8_t> s_opaque = BenchDxtToRgba(BenchDxtOpaqueImage());
    return dxt5 ? s_rgba : s_opaque;
}

static size_t BenchDxtBlockBytes(bool dxt5) {
    return (size_t)BENCH_DXT_SIZE * BENCH_DXT_SIZE / (dxt5 ? 1 : 2);
}

static void BenchDxtEncodeOurs(std::vector<uint8_t>* blocks, bool dxt5) {
    const Coord2u dims = {BENCH_DXT_SIZE, BENCH_DXT_SIZE};
    void* dest[1] = {blocks->data()};
    const void* source[1] = {BenchDxtSource(dxt5).data()};
    ImgBltLevels(dest, nullptr, dxt5 ? GR_FORMAT_DXT5 : GR_FORMAT_DXT1, nullptr, source, nullptr, GR_FORMAT_ARGB_8888,
                 nullptr, dims, 1, 0, nullptr);
}

// The references code one gathered block at a time (squish's whole-image call may run on
// several threads); 1024 is a multiple of 4, so no block needs padding.
static void BenchDxtEncodeReference(std::vector<uint8_t>* blocks, BenchDxtCoder coder, bool dxt5) {
    const uint8_t* rgba = BenchDxtRgba(dxt5).data();
    int squishFlags = (dxt5 ? squish::kDxt5 : squish::kDxt1) |
                      (coder == BENCH_DXT_SQUISH ? squish::kColourClusterFit : squish::kColourRangeFit);
    size_t blockBytes = dxt5 ? 16 : 8;
    uint8_t* out = blocks->data();
    for (unsigned by = 0; by < BENCH_DXT_SIZE; by += 4) {
        for (unsigned bx = 0; bx < BENCH_DXT_SIZE; bx += 4, out += blockBytes) {
            uint8_t block[64];
            for (unsigned r = 0; r < 4; ++r)
                memcpy(block + 16 * r, rgba + ((size_t)(by + r) * BENCH_DXT_SIZE + bx) * 4, 16);
            if (coder == BENCH_DXT_STB)
                stb_compress_dxt_block(out, block, dxt5, STB_DXT_NORMAL);
            else
                squish::Compress(block, out, squishFlags);
        }
    }
}

static void BenchDxtEncode(std::vector<uint8_t>* blocks, BenchDxtCoder coder, bool dxt5) {
    if (coder == BENCH_DXT_OURS)
        BenchDxtEncodeOurs(blocks, dxt5);
    else
        BenchDxtEncodeReference(blocks, coder, dxt5);
}

static void BenchDxtDecodeSquish(uint8_t* rgba, const std::vector<uint8_t>& blocks, bool dxt5) {
    size_t blockBytes = dxt5 ? 16 : 8;
    const uint8_t* in = blocks.data();
    for (unsigned by = 0; by < BENCH_DXT_SIZE; by += 4) {
        for (unsigned bx = 0; bx < BENCH_DXT_SIZE; bx += 4, in += blockBytes) {
            uint8_t block[64];
            squish::Decompress(block, in, dxt5 ? squish::kDxt5 : squish::kDxt1);
            for (unsigned r = 0; r < 4; ++r)
                memcpy(rgba + ((size_t)(by + r) * BENCH_DXT_SIZE + bx) * 4, block + 16 * r, 16);
        }
    }
}

// RMSE of the decoded blocks against the image; DXT1 counts the colour only.
static double BenchDxtError(const std::vector<uint8_t>& blocks, BenchDxtCoder coder, bool dxt5) {
    const std::vector<uint8_t>& rgba = BenchDxtRgba(dxt5);
    std::vector<uint8_t> decoded(rgba.size());
    if (coder == BENCH_DXT_OURS) {
        std::vector<uint32_t> argb(rgba.size() / 4);
        void* dest[1] = {argb.data()};
        const void* source[1] = {blocks.data()};
        ImgBltLevels(dest, nullptr, GR_FORMAT_ARGB_8888, nullptr, source, nullptr, dxt5 ? GR_FORMAT_DXT5 : GR_FORMAT_DXT1,
                     nullptr, {BENCH_DXT_SIZE, BENCH_DXT_SIZE}, 1, 0, nullptr);
        for (size_t i = 0; i < argb.size(); ++i) {
            decoded[4 * i] = (uint8_t)(argb[i] >> 16);
            decoded[4 * i + 1] = (uint8_t)(argb[i] >> 8);
            decoded[4 * i + 2] = (uint8_t)argb[i];
            decoded[4 * i + 3] = (uint8_t)(argb[i] >> 24);
        }
    } else {
        BenchDxtDecodeSquish(decoded.data(), blocks, dxt5);
    }
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < rgba.size(); ++i) {
        if (!dxt5 && i % 4 == 3)
            continue;
        double d = (double)rgba[i] - decoded[i];
        sum += d * d;
        ++count;
    }
    return sqrt(sum / count);
}

static void BenchDxtEncodeRun(benchmark::State& state, BenchDxtCoder coder, bool dxt5) {
    std::vector<uint8_t> blocks(BenchDxtBlockBytes(dxt5));
    for (auto _ : state) {
        BenchDxtEncode(&blocks, coder, dxt5);
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
    }
    state.counters["rmse"] = BenchDxtError(blocks, coder, dxt5);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)BenchDxtRgba(dxt5).size());
}

static void BenchDxtDecodeRun(benchmark::State& state, BenchDxtCoder coder, bool dxt5) {
    std::vector<uint8_t> blocks(BenchDxtBlockBytes(dxt5));
    BenchDxtEncode(&blocks, BENCH_DXT_SQUISH_RANGE, dxt5);
    std::vector<uint32_t> pixels((size_t)BENCH_DXT_SIZE * BENCH_DXT_SIZE);
    void* dest[1] = {pixels.data()};
    const void* source[1] = {blocks.data()};
    for (auto _ : state) {
        if (coder == BENCH_DXT_OURS) {
            ImgBltLevels(dest, nullptr, GR_FORMAT_ARGB_8888, nullptr, source, nullptr,
                         dxt5 ? GR_FORMAT_DXT5 : GR_FORMAT_DXT1, nullptr, {BENCH_DXT_SIZE, BENCH_DXT_SIZE}, 1, 0,
                         nullptr);
        } else {
            BenchDxtDecodeSquish((uint8_t*)pixels.data(), blocks, dxt5);
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(pixels.size() * 4));
}

#define BENCH_DXT_ENCODE(name, coder, dxt5) \
    BENCHMARK_CAPTURE(BenchDxtEncodeRun, name, coder, dxt5)->Unit(benchmark::kMillisecond)

BENCH_DXT_ENCODE(Dxt1Ours, BENCH_DXT_OURS, false);
BENCH_DXT_ENCODE(Dxt1Squish, BENCH_DXT_SQUISH, false);
BENCH_DXT_ENCODE(Dxt1SquishRange, BENCH_DXT_SQUISH_RANGE, false);
BENCH_DXT_ENCODE(Dxt1Stb, BENCH_DXT_STB, false);
BENCH_DXT_ENCODE(Dxt5Ours, BENCH_DXT_OURS, true);
BENCH_DXT_ENCODE(Dxt5Squish, BENCH_DXT_SQUISH, true);
BENCH_DXT_ENCODE(Dxt5SquishRange, BENCH_DXT_SQUISH_RANGE, true);
BENCH_DXT_ENCODE(Dxt5Stb, BENCH_DXT_STB, true);
BENCHMARK_CAPTURE(BenchDxtDecodeRun, Dxt1Ours, BENCH_DXT_OURS, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchDxtDecodeRun, Dxt1Squish, BENCH_DXT_SQUISH, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchDxtDecodeRun, Dxt5Ours, BENCH_DXT_OURS, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BenchDxtDecodeRun, Dxt5Squish, BENCH_DXT_SQUISH, true)->Unit(benchmark::kMillisecond);

static const bool s_benchDxtRatios = [] {
    for (const char* format : {"Dxt1", "Dxt5"}) {
        std::string ours = std::string("BenchDxtEncodeRun/") + format + "Ours";
        for (const char* reference : {"Squish", "SquishRange", "Stb"})
            BenchAddRatio(ours.c_str(), (std::string("BenchDxtEncodeRun/") + format + reference).c_str());
        BenchAddRatio((std::string("BenchDxtDecodeRun/") + format + "Ours").c_str(),
                      (std::string("BenchDxtDecodeRun/") + format + "Squish").c_str());
    }
    return true;
}();
