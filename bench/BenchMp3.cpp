// MP3 decoding of the test files: our frame layer over libmpg123 (float samples converted
// by us) against libmpg123 alone decoding the same bytes straight to 16-bit PCM.

#include "Engine/Sound/Mp3/Mp3.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"
#include "Tests/Support/TestMpg123.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& Mp3Files() {
    static const std::vector<std::string> s_files = [] {
        std::vector<std::string> files;
        for (const char* name : {"tone44m", "tone48j", "noise32s", "clicks44m", "dual22d", "tone16m", "mpeg25m8",
                                 "mpeg25j11", "crc44s", "vbr44j", "free44j"}) {
            std::ifstream in(std::string(MG_MP3_TEST_DATA) + "/" + name + ".mp3", std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }();
    return s_files;
}

void BenchMp3Decode(benchmark::State& state) {
    Mp3Startup();
    static Mp3Stream s_stream;
    std::vector<uint8_t> dst(MP3_PCM_BYTES);
    int64_t bytes = 0, frames = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        for (const std::string& file : Mp3Files()) {
            if (!Mp3Open(&s_stream, file.data(), (uint32_t)file.size(), nullptr)) {
                state.SkipWithError("a file does not open");
                return;
            }
            uint64_t before = BenchAllocCount();
            for (;;) {
                uint8_t* ptr = dst.data();
                uint32_t left = MP3_PCM_BYTES;
                if (Mp3Decode(&s_stream, &ptr, &left) != 1)
                    break;
                bytes += MP3_PCM_BYTES - left;
                ++frames;
                benchmark::DoNotOptimize(dst.data());
            }
            allocs += BenchAllocCount() - before;
        }
    }
    if (allocs)
        state.SkipWithError("decoding allocated");
    state.SetBytesProcessed(bytes);
    state.counters["frames"] = (double)frames / (double)state.iterations();
}

void BenchMpg123Decode(benchmark::State& state) {
    mpg123_handle* h = TestMpg123New(MPG123_ENC_SIGNED_16);
    std::vector<uint8_t> dst(MP3_PCM_BYTES);
    int64_t bytes = 0, frames = 0;
    for (auto _ : state) {
        for (const std::string& file : Mp3Files()) {
            frames += TestMpg123Decode(h, file.data(), file.size(), [&](const unsigned char* audio, size_t n) {
                if (n > dst.size())
                    return;
                memcpy(dst.data(), audio, n);
                bytes += (int64_t)n;
                benchmark::DoNotOptimize(dst.data());
            });
        }
    }
    mpg123_delete(h);
    state.SetBytesProcessed(bytes);
    state.counters["frames"] = (double)frames / (double)state.iterations();
}

}  // namespace

BENCHMARK(BenchMp3Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchMpg123Decode)->Unit(benchmark::kMicrosecond);

static const bool s_mp3Ratio = (BenchAddRatio("BenchMp3Decode", "BenchMpg123Decode"), true);
