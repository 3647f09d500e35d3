#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Services/Riff.h"
#include "Engine/Model/MdlBloat.h"
#include "Tests/Support/TestModelFile.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <string.h>

#include <string>
#include <vector>

// The expansion of a packed model file of 20 geosets of 2,000 vertices (normals, tangents,
// two texture sets, four groups) without reduction, beside memcpy of the bytes it writes; and
// the delta-delta time code beside a plain LEB128 decoder of the same values.

namespace {

constexpr uint32_t BENCH_GEOSETS = 20;
constexpr uint16_t BENCH_VERTICES = 2000;
constexpr uint32_t BENCH_TIMES = 100000;

std::string BenchPackedFile() {
    TestPackedGeoset s;
    s.geosetFlags = 0x08;
    s.positions.clear();
    s.indices.clear();
    for (uint16_t v = 0; v < BENCH_VERTICES; ++v) {
        s.positions.insert(s.positions.end(), {(float)(v % 50), (float)(v / 50), (float)(v % 7)});
        s.normals.push_back({(uint16_t)(v * 31), (uint16_t)(v * 17)});
    }
    for (uint16_t i = 0; i + 2 < BENCH_VERTICES; ++i)
        s.indices.insert(s.indices.end(), {i, (uint16_t)(i + 1), (uint16_t)(i + 2)});
    s.uvSetCount = 2;
    s.uRuns = {{1000, 0}, {3000, 1}};
    s.vRuns = {{4000, 0}};
    for (uint32_t i = 0; i < 2u * BENCH_VERTICES; ++i)
        s.fractions.push_back({(uint16_t)(i * 13), (uint16_t)(i * 7)});
    s.groupVertexCounts.assign(4, BENCH_VERTICES / 4);
    s.groupBoneCounts.assign(4, 1);
    s.boneIndices = {0, 1, 2, 3};
    TestPackedGeometry g;
    g.geosets.assign(BENCH_GEOSETS, s);
    return TestModelFile(2, {{3000, g.Chunk()}});
}

// Expands once into fresh containers; the expanded bytes' count, 0 on failure.
size_t Expand(HRiff packed, TArray<uint8_t>* saved) {
    HRiff expanded = RiffCreate(2), collision = RiffCreate(2);
    int ok = ModelFileExpand(u"Bench.mdl", packed, expanded, collision);
    saved->Clear();
    RiffSave(expanded, saved);
    HandleClose(collision);
    HandleClose(expanded);
    return ok ? saved->Count() : 0;
}

size_t ExpandedBytes() {
    std::string file = BenchPackedFile();
    HRiff packed = RiffOpen(RIFF_CREATE_BORROW, (uint32_t)file.size(), file.data());
    TArray<uint8_t> saved(256);
    size_t bytes = Expand(packed, &saved);
    HandleClose(packed);
    return bytes;
}

void BenchModelExpand(benchmark::State& state) {
    std::string file = BenchPackedFile();
    HRiff packed = RiffOpen(RIFF_CREATE_BORROW, (uint32_t)file.size(), file.data());
    TArray<uint8_t> saved(256);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = Expand(packed, &saved);
        if (!bytes) {
            state.SkipWithError("the fixture does not expand");
            break;
        }
        benchmark::DoNotOptimize(saved.Ptr());
    }
    HandleClose(packed);
    state.counters["packed"] = (double)file.size();
    state.counters["expanded"] = (double)bytes;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}

void BenchModelExpandMemcpy(benchmark::State& state) {
    size_t bytes = ExpandedBytes();
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}

// Rising key times with steps of every size the code has, as a track holds them.
std::vector<uint32_t> BenchTimes() {
    std::vector<uint32_t> times;
    uint32_t t = 0, step = 3333;
    for (uint32_t i = 0; i < BENCH_TIMES; ++i) {
        step = i % 97 == 0 ? (step * 7 + 11) % 20000 : step + (i % 5 == 0 ? 3 : 0) - (step && i % 3 == 0 ? 1 : 0);
        times.push_back(t += step);  // below 2^31 in all
    }
    return times;
}

void BenchDeltaDeltaDecode(benchmark::State& state) {
    std::vector<uint32_t> times = BenchTimes();
    std::string code = TestModelDeltaDelta(times);
    std::vector<uint32_t> out(times.size());
    for (auto _ : state) {
        const uint8_t* in = (const uint8_t*)code.data();
        uint8_t* cursor = (uint8_t*)out.data();
        if (!ExpandUnsignedDeltaDeltaVLEToDword(&cursor, &in, in + code.size(), (uint32_t)times.size())) {
            state.SkipWithError("the code does not decode");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["code bytes"] = (double)code.size();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(4 * times.size()));
}

// The reference: each value as a plain unsigned LEB128 number.
void BenchLeb128Decode(benchmark::State& state) {
    std::vector<uint32_t> times = BenchTimes();
    std::string code;
    for (uint32_t v : times) {
        do {
            uint8_t b = v & 0x7F;
            v >>= 7;
            code.push_back((char)(b | (v ? 0x80 : 0)));
        } while (v);
    }
    std::vector<uint32_t> out(times.size());
    for (auto _ : state) {
        const uint8_t* in = (const uint8_t*)code.data();
        const uint8_t* end = in + code.size();
        for (size_t i = 0; i < out.size(); ++i) {
            uint32_t value = 0;
            for (int shift = 0; in < end; shift += 7) {
                uint8_t b = *in++;
                value |= (uint32_t)(b & 0x7F) << shift;
                if (!(b & 0x80))
                    break;
            }
            out[i] = value;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["code bytes"] = (double)code.size();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(4 * times.size()));
}

}  // namespace

BENCHMARK(BenchModelExpand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchModelExpandMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchDeltaDeltaDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchLeb128Decode)->Unit(benchmark::kMicrosecond);
static const bool s_ratios = (BenchAddRatio("BenchModelExpand", "BenchModelExpandMemcpy"),
                              BenchAddRatio("BenchDeltaDeltaDecode", "BenchLeb128Decode"), true);
