#include "Base/Compress/CmpApi.h"
#include "Base/Compress/CmpReference.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <random>
#include <string.h>
#include <string>
#include <vector>
#include <zlib.h>
#include <zstd.h>

// The corpus is made here, the same on every run: files of text, of structured binary
// records, of random bytes and of zeros, each compressed on its own as the archive does.
constexpr size_t BENCH_CMP_FILE_BYTES = 256 << 10;

enum BenchCmpKind : int {
    BENCH_CMP_ALL,
    BENCH_CMP_TEXT,
    BENCH_CMP_RECORDS,
    BENCH_CMP_RANDOM,
    BENCH_CMP_ZEROS,
    BENCH_CMP_KINDS,
};

using Bytes = std::vector<uint8_t>;

// Words drawn with Zipf-like frequencies from a made-up vocabulary, in sentences and lines.
static Bytes MakeText(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::string> words;
    const char* syllables[] = {"ka", "ren", "to", "mi", "sul", "dor", "an", "el", "ith", "gar", "wo", "ld", "the", "es"};
    for (int i = 0; i < 3000; ++i) {
        std::string word;
        for (unsigned n = 1 + random() % 3; n; --n)
            word += syllables[random() % 14];
        words.push_back(word);
    }
    std::string text;
    while (text.size() < BENCH_CMP_FILE_BYTES) {
        unsigned line = random() % 8;
        if (line == 0) {
            text += words[random() % 50] + "." + words[random() % 300] + " = " + std::to_string(random() % 10000) + "\n";
            continue;
        }
        for (unsigned n = 5 + random() % 15; n; --n) {
            double u = (random() + 1.0) / 4294967296.0;
            size_t index = (size_t)(pow(u, 3.0) * (double)words.size());  // skewed to the common words
            text += words[index];
            text += n == 1 ? ".\n" : random() % 9 ? " " : ", ";
        }
    }
    return Bytes(text.begin(), text.begin() + BENCH_CMP_FILE_BYTES);
}

// Game-data-like tables: ids, small enums, positions that drift, flags and short names.
static Bytes MakeRecords(uint32_t seed) {
    std::mt19937 random(seed);
    Bytes data(BENCH_CMP_FILE_BYTES);
    float x = 100, y = -50, z = 0;
    const char* names[] = {"Sword", "Shield", "Potion", "Scroll", "Bow", "Staff", "Ring", "Amulet"};
    for (size_t at = 0, id = 70000; at + 48 <= data.size(); at += 48, ++id) {
        uint8_t rec[48] = {};
        uint32_t words[6] = {(uint32_t)id, (uint32_t)(random() % 12), random() % 4 ? 0u : 1u << (random() % 16),
                             (uint32_t)(random() % 100) * 25, 0, 0xFFFFFFFF};
        x += (float)(random() % 200) / 100.0f - 0.9f;
        y += (float)(random() % 100) / 1000.0f;
        z = sinf(x * 0.01f) * 40.0f;
        memcpy(rec, words, sizeof(words));
        memcpy(rec + 24, &x, 4);
        memcpy(rec + 28, &y, 4);
        memcpy(rec + 32, &z, 4);
        snprintf((char*)rec + 36, 12, "%s%u", names[random() % 8], (unsigned)(random() % 10));
        memcpy(&data[at], rec, 48);
    }
    return data;
}

static Bytes MakeRandom(uint32_t seed) {
    std::mt19937_64 random(seed);
    Bytes data(BENCH_CMP_FILE_BYTES);
    for (size_t i = 0; i < data.size(); i += 8) {
        uint64_t word = random();
        memcpy(&data[i], &word, 8);
    }
    return data;
}

struct BenchCmpFile {
    BenchCmpKind kind;
    Bytes data;
};

static const std::vector<BenchCmpFile>& Corpus() {
    static const std::vector<BenchCmpFile> s_corpus = [] {
        std::vector<BenchCmpFile> files;
        for (uint32_t i = 0; i < 8; ++i)
            files.push_back({BENCH_CMP_TEXT, MakeText(i)});
        for (uint32_t i = 0; i < 8; ++i)
            files.push_back({BENCH_CMP_RECORDS, MakeRecords(i)});
        for (uint32_t i = 0; i < 2; ++i)
            files.push_back({BENCH_CMP_RANDOM, MakeRandom(i)});
        for (uint32_t i = 0; i < 2; ++i)
            files.push_back({BENCH_CMP_ZEROS, Bytes(BENCH_CMP_FILE_BYTES)});
        return files;
    }();
    return s_corpus;
}

// One coder: compress into a buffer of capacity bytes (returning the size, 0 on failure)
// and decompress into a buffer of the original size.
struct BenchCoder {
    size_t (*bound)(size_t bytes);
    size_t (*compress)(uint8_t* out, size_t capacity, const Bytes& source);
    bool (*decompress)(uint8_t* out, size_t bytes, const uint8_t* block, size_t blockBytes);
};

static size_t CmpBound(size_t bytes) {
    return bytes;
}

static size_t CmpPack(uint8_t* out, size_t, const Bytes& source) {
    size_t bytes = 0;
    CmpCompress(out, &bytes, source.data(), source.size(), nullptr, 0, 0);
    return bytes;
}

// The coder's first implementation, which the faster one must match byte for byte.
static size_t CmpRefPack(uint8_t* out, size_t, const Bytes& source) {
    size_t bytes = 0;
    CmpReferenceCompress(out, &bytes, source.data(), source.size(), nullptr, 0);
    return bytes;
}

static bool CmpUnpack(uint8_t* out, size_t bytes, const uint8_t* block, size_t blockBytes) {
    return CmpDecompress(out, bytes, block, blockBytes, nullptr, 0);
}

static size_t ZlibBound(size_t bytes) {
    return compressBound((uLong)bytes);
}

static size_t ZlibPack(uint8_t* out, size_t capacity, const Bytes& source) {
    uLongf bytes = (uLongf)capacity;
    return compress2(out, &bytes, source.data(), (uLong)source.size(), 6) == Z_OK ? bytes : 0;
}

static bool ZlibUnpack(uint8_t* out, size_t bytes, const uint8_t* block, size_t blockBytes) {
    uLongf produced = (uLongf)bytes;
    return uncompress(out, &produced, block, (uLong)blockBytes) == Z_OK && produced == bytes;
}

static size_t ZstdBound(size_t bytes) {
    return ZSTD_compressBound(bytes);
}

static size_t ZstdPack(uint8_t* out, size_t capacity, const Bytes& source) {
    static thread_local ZSTD_CCtx* s_context = ZSTD_createCCtx();
    size_t bytes = ZSTD_compressCCtx(s_context, out, capacity, source.data(), source.size(), 3);
    return ZSTD_isError(bytes) ? 0 : bytes;
}

static bool ZstdUnpack(uint8_t* out, size_t bytes, const uint8_t* block, size_t blockBytes) {
    static thread_local ZSTD_DCtx* s_context = ZSTD_createDCtx();
    size_t produced = ZSTD_decompressDCtx(s_context, out, bytes, block, blockBytes);
    return !ZSTD_isError(produced) && produced == bytes;
}

static const BenchCoder s_cmp = {CmpBound, CmpPack, CmpUnpack};
static const BenchCoder s_cmpRef = {CmpBound, CmpRefPack, CmpUnpack};
static const BenchCoder s_zlib = {ZlibBound, ZlibPack, ZlibUnpack};
static const BenchCoder s_zstd = {ZstdBound, ZstdPack, ZstdUnpack};

static bool Selected(const BenchCmpFile& file, int kind) {
    return kind == BENCH_CMP_ALL || file.kind == kind;
}

// Figures every run reports: the corpus bytes per second as decimal MB/s, and
// the ratio of original to compressed bytes.
static void SetFigures(benchmark::State& state, size_t originalBytes, size_t compressedBytes) {
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)originalBytes);
    state.counters["MB/s"] = benchmark::Counter((double)originalBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio"] = (double)originalBytes / (double)compressedBytes;
}

// The encoder's output on this corpus may not grow when its match finder is made faster:
// these are the bytes each input kind and the delta corpus came to before.
static const size_t s_cmpSizeBound[BENCH_CMP_KINDS] = {642724 + 811876 + 524288 + 328, 642724, 811876, 524288, 328};
constexpr size_t BENCH_CMP_DELTA_BOUND = 16248;

static void BenchCompress(benchmark::State& state, const BenchCoder& coder) {
    int kind = (int)state.range(0);
    Bytes out(coder.bound(BENCH_CMP_FILE_BYTES));
    size_t original = 0, compressed = 0;
    for (auto _ : state) {
        original = compressed = 0;
        for (const BenchCmpFile& file : Corpus()) {
            if (!Selected(file, kind))
                continue;
            size_t bytes = coder.compress(out.data(), out.size(), file.data);
            if (!bytes) {
                state.SkipWithError("compression failed");
                return;
            }
            original += file.data.size();
            compressed += bytes;
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (&coder == &s_cmp && compressed > s_cmpSizeBound[kind])
        state.SkipWithError("the output is larger than its bound");
    SetFigures(state, original, compressed);
}

static void BenchDecompress(benchmark::State& state, const BenchCoder& coder) {
    int kind = (int)state.range(0);
    std::vector<Bytes> blocks;
    std::vector<const Bytes*> sources;
    size_t original = 0, compressed = 0;
    Bytes out(BENCH_CMP_FILE_BYTES);
    for (const BenchCmpFile& file : Corpus()) {
        if (!Selected(file, kind))
            continue;
        Bytes block(coder.bound(file.data.size()));
        block.resize(coder.compress(block.data(), block.size(), file.data));
        if (!coder.decompress(out.data(), file.data.size(), block.data(), block.size()) || out != file.data) {
            state.SkipWithError("the round trip differs");
            return;
        }
        original += file.data.size();
        compressed += block.size();
        blocks.push_back(std::move(block));
        sources.push_back(&file.data);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (!coder.decompress(out.data(), sources[i]->size(), blocks[i].data(), blocks[i].size())) {
                state.SkipWithError("decompression failed");
                return;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetFigures(state, original, compressed);
}

static void BenchCmpCompress(benchmark::State& state) { BenchCompress(state, s_cmp); }
static void BenchCmpDecompress(benchmark::State& state) { BenchDecompress(state, s_cmp); }
static void BenchCmpRefCompress(benchmark::State& state) { BenchCompress(state, s_cmpRef); }
static void BenchZlibCompress(benchmark::State& state) { BenchCompress(state, s_zlib); }
static void BenchZlibDecompress(benchmark::State& state) { BenchDecompress(state, s_zlib); }
static void BenchZstdCompress(benchmark::State& state) { BenchCompress(state, s_zstd); }
static void BenchZstdDecompress(benchmark::State& state) { BenchDecompress(state, s_zstd); }

// Arguments: 0 the whole corpus, then text, records, random, zeros.
#define BENCH_CMP_ARGS ->DenseRange(BENCH_CMP_ALL, BENCH_CMP_KINDS - 1)->Unit(benchmark::kMillisecond)
BENCHMARK(BenchCmpCompress) BENCH_CMP_ARGS;
BENCHMARK(BenchCmpRefCompress) BENCH_CMP_ARGS;
BENCHMARK(BenchZlibCompress) BENCH_CMP_ARGS;
BENCHMARK(BenchZstdCompress) BENCH_CMP_ARGS;
BENCHMARK(BenchCmpDecompress) BENCH_CMP_ARGS;
BENCHMARK(BenchZlibDecompress) BENCH_CMP_ARGS;
BENCHMARK(BenchZstdDecompress) BENCH_CMP_ARGS;

// The delta mode: text files coded against their older versions, a few edits apart.
struct BenchCmpDelta {
    Bytes old, data, block;
};

static const std::vector<BenchCmpDelta>& DeltaCorpus() {
    static const std::vector<BenchCmpDelta> s_files = [] {
        std::vector<BenchCmpDelta> files;
        std::mt19937 random(5);
        for (const BenchCmpFile& file : Corpus()) {
            if (file.kind != BENCH_CMP_TEXT && file.kind != BENCH_CMP_RECORDS)
                continue;
            BenchCmpDelta delta;
            delta.old = file.data;
            delta.data = file.data;
            for (int i = 0; i < 30; ++i) {
                size_t at = random() % (delta.data.size() - 40);
                Bytes edit = MakeRandom((uint32_t)i);
                delta.data.insert(delta.data.begin() + (ptrdiff_t)at, edit.begin(), edit.begin() + (ptrdiff_t)(random() % 30));
                delta.data.erase(delta.data.begin() + (ptrdiff_t)at + 30, delta.data.begin() + (ptrdiff_t)at + 40);
            }
            delta.block.resize(delta.data.size());
            size_t bytes = 0;
            CmpCompress(delta.block.data(), &bytes, delta.data.data(), delta.data.size(), delta.old.data(),
                        delta.old.size(), 0);
            delta.block.resize(bytes);
            files.push_back(std::move(delta));
        }
        return files;
    }();
    return s_files;
}

static void BenchCmpCompressDelta(benchmark::State& state) {
    Bytes out(2 * BENCH_CMP_FILE_BYTES);
    size_t original = 0, compressed = 0;
    for (auto _ : state) {
        original = compressed = 0;
        for (const BenchCmpDelta& file : DeltaCorpus()) {
            size_t bytes = 0;
            CmpCompress(out.data(), &bytes, file.data.data(), file.data.size(), file.old.data(), file.old.size(), 0);
            original += file.data.size();
            compressed += bytes;
        }
    }
    if (compressed > BENCH_CMP_DELTA_BOUND)
        state.SkipWithError("the output is larger than its bound");
    SetFigures(state, original, compressed);
}

static void BenchCmpDecompressDelta(benchmark::State& state) {
    Bytes out(2 * BENCH_CMP_FILE_BYTES);
    size_t original = 0, compressed = 0;
    for (const BenchCmpDelta& file : DeltaCorpus()) {
        if (!CmpDecompress(out.data(), file.data.size(), file.block.data(), file.block.size(), file.old.data(),
                           file.old.size()) ||
            memcmp(out.data(), file.data.data(), file.data.size())) {
            state.SkipWithError("the round trip differs");
            return;
        }
        original += file.data.size();
        compressed += file.block.size();
    }
    for (auto _ : state) {
        for (const BenchCmpDelta& file : DeltaCorpus())
            CmpDecompress(out.data(), file.data.size(), file.block.data(), file.block.size(), file.old.data(),
                          file.old.size());
        benchmark::DoNotOptimize(out.data());
    }
    SetFigures(state, original, compressed);
}

BENCHMARK(BenchCmpCompressDelta)->Unit(benchmark::kMillisecond);

// The file client benchmark's files: odd bytes random, even bytes in runs of 32. Few
// matches, so the coder's per-byte cost without matches shows here.
static void BenchMixed(benchmark::State& state, size_t (*pack)(uint8_t*, size_t, const Bytes&)) {
    static const std::vector<Bytes> s_files = [] {
        std::vector<Bytes> files;
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            std::mt19937 random(seed);
            Bytes data(2 * BENCH_CMP_FILE_BYTES);
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = i % 2 ? (uint8_t)random() : (uint8_t)(i / 64);
            files.push_back(std::move(data));
        }
        return files;
    }();
    Bytes out(2 * BENCH_CMP_FILE_BYTES);
    size_t original = 0, compressed = 0;
    for (auto _ : state) {
        original = compressed = 0;
        for (const Bytes& file : s_files) {
            compressed += pack(out.data(), out.size(), file);
            original += file.size();
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetFigures(state, original, compressed);
}

static void BenchCmpCompressMixed(benchmark::State& state) { BenchMixed(state, CmpPack); }
static void BenchCmpRefCompressMixed(benchmark::State& state) { BenchMixed(state, CmpRefPack); }

BENCHMARK(BenchCmpCompressMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchCmpRefCompressMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchCmpDecompressDelta)->Unit(benchmark::kMillisecond);

static const bool s_cmpRatios = [] {
    BenchAddRatio("BenchCmpDecompress/0", "BenchZlibDecompress/0");
    BenchAddRatio("BenchCmpDecompress/0", "BenchZstdDecompress/0");
    BenchAddRatio("BenchCmpCompress/0", "BenchZstdCompress/0");
    // The faster paths against the first implementation, on the same bytes out.
    BenchAddRatio("BenchCmpCompress/0", "BenchCmpRefCompress/0");
    BenchAddRatio("BenchCmpCompressMixed", "BenchCmpRefCompressMixed");
    for (int kind = BENCH_CMP_ALL; kind < BENCH_CMP_KINDS; ++kind) {
        std::string arg = "/" + std::to_string(kind);
        BenchAddRatio(("BenchCmpCompress" + arg).c_str(), ("BenchZlibCompress" + arg).c_str());
    }
    return true;
}();
