#pragma once
// The client modules' property-context slots and message tables, claimed once for the whole
// benchmark program whichever benchmark asks first: the modules stop the program when a slot
// or table is claimed twice, and several benchmarks need the same ones.

// A slot's key is its number; a module's message tables add BENCH_CLAIM_MESSAGES to it.
constexpr unsigned BENCH_CLAIM_MESSAGES = 64;

void BenchClaim(unsigned key, void (*claim)());
