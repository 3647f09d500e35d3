#include "Base/Crypt/CptRc4.h"
#include "Base/Crypt/CptSha.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

// RC4 lives among OpenSSL 3's deprecated low-level calls.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>
#include <openssl/sha.h>

#include <random>
#include <string.h>
#include <vector>

constexpr size_t BENCH_CRYPTO_BYTES = 16 << 20;

static const std::vector<uint8_t>& CryptoData() {
    static const std::vector<uint8_t> s_data = [] {
        std::vector<uint8_t> data(BENCH_CRYPTO_BYTES);
        std::mt19937_64 random(141);
        for (size_t i = 0; i < data.size(); i += 8) {
            uint64_t word = random();
            memcpy(&data[i], &word, 8);
        }
        return data;
    }();
    return s_data;
}

static void SetThroughput(benchmark::State& state) {
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)BENCH_CRYPTO_BYTES);
}

static void BenchCptSha1(benchmark::State& state) {
    const std::vector<uint8_t>& data = CryptoData();
    uint8_t ours[20], reference[20];
    CptSha1Info info;
    CptSha1Init(&info);
    CptSha1Update(&info, data.data(), data.size());
    CptSha1Final(&info, ours);
    SHA1(data.data(), data.size(), reference);
    for (int i = 0; i < 20; ++i) {
        if (ours[i] != reference[(i & ~3) + 3 - (i & 3)])
            state.SkipWithError("CptSha1 disagrees with OpenSSL");
    }
    for (auto _ : state) {
        CptSha1Init(&info);
        CptSha1Update(&info, data.data(), data.size());
        CptSha1Final(&info, ours);
        benchmark::DoNotOptimize(ours);
    }
    SetThroughput(state);
}

static void BenchOpenSslSha1(benchmark::State& state) {
    const std::vector<uint8_t>& data = CryptoData();
    uint8_t digest[20];
    for (auto _ : state) {
        SHA1(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    SetThroughput(state);
}

static void BenchCptSha256(benchmark::State& state) {
    const std::vector<uint8_t>& data = CryptoData();
    uint8_t ours[32], reference[32];
    CptSha256Info info;
    CptSha256Init(&info);
    CptSha256Update(&info, data.data(), data.size());
    CptSha256Final(&info, ours);
    SHA256(data.data(), data.size(), reference);
    if (memcmp(ours, reference, 32))
        state.SkipWithError("CptSha256 disagrees with OpenSSL");
    for (auto _ : state) {
        CptSha256Init(&info);
        CptSha256Update(&info, data.data(), data.size());
        CptSha256Final(&info, ours);
        benchmark::DoNotOptimize(ours);
    }
    SetThroughput(state);
}

static void BenchOpenSslSha256(benchmark::State& state) {
    const std::vector<uint8_t>& data = CryptoData();
    uint8_t digest[32];
    for (auto _ : state) {
        SHA256(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    SetThroughput(state);
}

static const uint8_t BENCH_RC4_KEY[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

static void BenchCptRc4(benchmark::State& state) {
    const std::vector<uint8_t>& data = CryptoData();
    std::vector<uint8_t> out(data.size()), reference(4096);
    CptRc4State ours;
    CptRc4Init(&ours, sizeof(BENCH_RC4_KEY), BENCH_RC4_KEY);
    CptRc4Process(&ours, out.data(), data.data(), reference.size());
    RC4_KEY key;
    RC4_set_key(&key, sizeof(BENCH_RC4_KEY), BENCH_RC4_KEY);
    RC4(&key, reference.size(), data.data(), reference.data());
    if (memcmp(out.data(), reference.data(), reference.size()))
        state.SkipWithError("CptRc4 disagrees with OpenSSL");
    for (auto _ : state) {
        CptRc4Process(&ours, out.data(), data.data(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    SetThroughput(state);
}

static void BenchOpenSslRc4(benchmark::State& state) {
    const std::vector<uint8_t>& data = CryptoData();
    std::vector<uint8_t> out(data.size());
    RC4_KEY key;
    RC4_set_key(&key, sizeof(BENCH_RC4_KEY), BENCH_RC4_KEY);
    for (auto _ : state) {
        RC4(&key, data.size(), data.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    SetThroughput(state);
}

// The long-input generator without the x86-64 8-bit add.
static void BenchCptRc4Portable(benchmark::State& state) {
    if (ICptRc4SetByteAdd(false)) {
        state.SkipWithError("the byte add cannot be turned off");
        return;
    }
    BenchCptRc4(state);
    ICptRc4SetByteAdd(true);
}

// Message-sized calls of 64 bytes, which stay on the byte table.
constexpr size_t BENCH_RC4_PIECE_BYTES = 64;

static void BenchCptRc4Pieces(benchmark::State& state) {
    const std::vector<uint8_t>& data = CryptoData();
    std::vector<uint8_t> out(data.size());
    CptRc4State ours;
    CptRc4Init(&ours, sizeof(BENCH_RC4_KEY), BENCH_RC4_KEY);
    for (auto _ : state) {
        for (size_t at = 0; at < data.size(); at += BENCH_RC4_PIECE_BYTES)
            CptRc4Process(&ours, out.data() + at, data.data() + at, BENCH_RC4_PIECE_BYTES);
        benchmark::DoNotOptimize(out.data());
    }
    SetThroughput(state);
}

static void BenchOpenSslRc4Pieces(benchmark::State& state) {
    const std::vector<uint8_t>& data = CryptoData();
    std::vector<uint8_t> out(data.size());
    RC4_KEY key;
    RC4_set_key(&key, sizeof(BENCH_RC4_KEY), BENCH_RC4_KEY);
    for (auto _ : state) {
        for (size_t at = 0; at < data.size(); at += BENCH_RC4_PIECE_BYTES)
            RC4(&key, BENCH_RC4_PIECE_BYTES, data.data() + at, out.data() + at);
        benchmark::DoNotOptimize(out.data());
    }
    SetThroughput(state);
}

BENCHMARK(BenchCptSha1)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchOpenSslSha1)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchCptSha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchOpenSslSha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchCptRc4)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchOpenSslRc4)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchCptRc4Portable)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchCptRc4Pieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchOpenSslRc4Pieces)->Unit(benchmark::kMillisecond);

static const bool s_cryptoRatios = (BenchAddRatio("BenchCptSha1", "BenchOpenSslSha1"),
                                    BenchAddRatio("BenchCptSha256", "BenchOpenSslSha256"),
                                    BenchAddRatio("BenchCptRc4", "BenchOpenSslRc4"),
                                    BenchAddRatio("BenchCptRc4Portable", "BenchOpenSslRc4"),
                                    BenchAddRatio("BenchCptRc4Pieces", "BenchOpenSslRc4Pieces"), true);
