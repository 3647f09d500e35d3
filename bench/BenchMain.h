#pragma once
// The benchmark program's main: after the runs it prints, for each declared pair, the
// throughput (bytes per second) of ours over that of the reference library.

// Run names as the benchmark table shows them. Call from a static initialiser.
void BenchAddRatio(const char* ours, const char* reference);
