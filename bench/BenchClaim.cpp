#include "bench/BenchClaim.h"

#include <bitset>

void BenchClaim(unsigned key, void (*claim)()) {
    static std::bitset<2 * BENCH_CLAIM_MESSAGES> s_claimed;
    if (key >= s_claimed.size() || s_claimed[key])
        return;
    s_claimed[key] = true;
    claim();
}
