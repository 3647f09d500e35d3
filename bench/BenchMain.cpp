#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <map>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

struct BenchRatio {
    std::string ours;
    std::string reference;
};

static std::vector<BenchRatio>& Ratios() {
    static std::vector<BenchRatio> s_ratios;
    return s_ratios;
}

void BenchAddRatio(const char* ours, const char* reference) {
    Ratios().push_back({ours, reference});
}

// Decimal units (the table's own figures are binary: G/s there is GiB/s).
static std::string FormatRate(double bytesPerSecond) {
    const char* units[] = {"B/s", "kB/s", "MB/s", "GB/s"};
    int unit = 0;
    for (; unit < 3 && bytesPerSecond >= 1000; ++unit)
        bytesPerSecond /= 1000;
    char text[32];
    snprintf(text, sizeof(text), "%.3g %s", bytesPerSecond, units[unit]);
    return text;
}

// The console table, plus the throughput of every run name: the median when repetitions give
// one (with only the aggregates reported there are no single runs), else the mean of the runs.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    CRatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            auto counter = run.counters.find("bytes_per_second");
            if (counter == run.counters.end())
                continue;
            Throughput& throughput = m_throughput[run.run_name.str()];
            if (run.run_type == Run::RT_Iteration) {
                throughput.sum += counter->second.value;
                ++throughput.count;
            } else if (run.aggregate_name == "median") {
                throughput.median = counter->second.value;
            }
        }
    }

    void PrintRatios() {
        for (const BenchRatio& ratio : Ratios()) {
            double ours = Figure(ratio.ours);
            double reference = Figure(ratio.reference);
            if (ours <= 0 || reference <= 0)
                continue;  // filtered out or failed
            printf("Ratio %s / %s: %.3f (%s vs %s)\n", ratio.ours.c_str(), ratio.reference.c_str(),
                   ours / reference, FormatRate(ours).c_str(), FormatRate(reference).c_str());
        }
    }

private:
    struct Throughput {
        double sum = 0;
        int count = 0;
        double median = 0;
    };

    double Figure(const std::string& name) const {
        auto found = m_throughput.find(name);
        if (found == m_throughput.end())
            return 0;
        const Throughput& throughput = found->second;
        if (throughput.median > 0)
            return throughput.median;
        return throughput.count ? throughput.sum / throughput.count : 0;
    }

    std::map<std::string, Throughput> m_throughput;
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The ratios need the runs' figures, so the console reporter is always ours
    // (--benchmark_out still writes other formats to a file).
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fflush(stdout);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

void BenchRunMemcpy(benchmark::State& state, size_t bytes) {
    size_t half = bytes / 2;
    std::vector<uint8_t> source(half, 0x5A), dest(half, 0xA5);
    for (auto _ : state) {
        memcpy(dest.data(), source.data(), half);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(2 * half));
}
