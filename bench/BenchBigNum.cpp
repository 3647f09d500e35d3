#include "Base/Services/BigNum.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>
#include <vector>

// The key exchange's size: 512-bit base, exponent and odd modulus with the top bit set.
constexpr unsigned BENCH_MODEXP_WORDS = 16;

struct ModExpInput {
    std::vector<uint32_t> base, exponent, modulus;
};

static const ModExpInput& Input() {
    static const ModExpInput s_input = [] {
        ModExpInput input;
        std::mt19937 random(512);
        for (auto* words : {&input.base, &input.exponent, &input.modulus}) {
            words->resize(BENCH_MODEXP_WORDS);
            for (uint32_t& w : *words)
                w = (uint32_t)random();
        }
        input.modulus.back() |= 0x80000000;
        input.modulus[0] |= 1;
        return input;
    }();
    return s_input;
}

static void ToMpz(mpz_t out, const std::vector<uint32_t>& words) {
    mpz_import(out, words.size(), -1, sizeof(uint32_t), 0, 0, words.data());
}

static void BenchBigNumModExp(benchmark::State& state) {
    const ModExpInput& input = Input();
    BigNum base, exponent, modulus, result;
    BigNumSetBytes(&base, BENCH_MODEXP_WORDS * 4, input.base.data());
    BigNumSetBytes(&exponent, BENCH_MODEXP_WORDS * 4, input.exponent.data());
    BigNumSetBytes(&modulus, BENCH_MODEXP_WORDS * 4, input.modulus.data());

    // Check once against GMP before timing.
    mpz_t b, e, m, r, ours;
    mpz_inits(b, e, m, r, ours, nullptr);
    ToMpz(b, input.base);
    ToMpz(e, input.exponent);
    ToMpz(m, input.modulus);
    mpz_powm(r, b, e, m);
    BigNumModExp(&result, base, exponent, modulus);
    mpz_import(ours, result.Count(), -1, sizeof(uint32_t), 0, 0, result.m_data);
    if (mpz_cmp(ours, r))
        state.SkipWithError("BigNumModExp disagrees with mpz_powm");
    mpz_clears(b, e, m, r, ours, nullptr);

    for (auto _ : state) {
        BigNumModExp(&result, base, exponent, modulus);
        benchmark::DoNotOptimize(result.m_data);
    }
    // One "byte" per modulus byte, so the ratio compares exponentiations per second.
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_MODEXP_WORDS * 4);
}

static void BenchGmpPowm(benchmark::State& state) {
    const ModExpInput& input = Input();
    mpz_t b, e, m, r;
    mpz_inits(b, e, m, r, nullptr);
    ToMpz(b, input.base);
    ToMpz(e, input.exponent);
    ToMpz(m, input.modulus);
    for (auto _ : state) {
        mpz_powm(r, b, e, m);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_MODEXP_WORDS * 4);
    mpz_clears(b, e, m, r, nullptr);
}

BENCHMARK(BenchBigNumModExp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchGmpPowm)->Unit(benchmark::kMicrosecond);

static const bool s_modExpRatio = (BenchAddRatio("BenchBigNumModExp", "BenchGmpPowm"), true);
