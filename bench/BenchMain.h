#pragma once
// The benchmark program's main: after the runs it prints, for each declared pair, the
// throughput (bytes per second) of ours over that of the reference library.

#include <stddef.h>

// Run names as the benchmark table shows them. Call from a static initialiser.
void BenchAddRatio(const char* ours, const char* reference);

namespace benchmark {
class State;
}
// The memory bound of work that reads and writes bytes in all: memcpy of half of them, counted
// as the bytes read and written.
void BenchRunMemcpy(benchmark::State& state, size_t bytes);
