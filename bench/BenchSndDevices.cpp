#include "Engine/Sound/Ds/DsDevice.h"
#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndFModDevice.h"
#include "Engine/Sound/SndMain.h"
#include "Platform/DSound/StandIn/DSoundStandIn.h"
#include "Platform/SoundKit/StandIn/SoundKitStandIn.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string.h>
#include <vector>

// A stream's refills on the DirectSound and kit devices over their recording stand-ins:
// 1,000 cycles of lock, copy of one decoded frame and unlock, walking round the ring (so some
// locks wrap), beside memcpy of the same bytes. The stand-ins record every call; their logs
// are cleared once per run of the cycles.
constexpr unsigned BENCH_SND_CYCLES = 1000;

namespace {

constexpr WaveFormat BENCH_STEREO = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};

uint32_t Chunk() {
    return (uint32_t)Mp3FrameBytes(44100, 2, 2);
}

// One run of the cycles on a stream buffer of device.
template <class ClearCalls>
void Cycles(benchmark::State& state, CSoundDevice* device, ClearCalls clear) {
    uint32_t chunk = Chunk();
    uint32_t ringBytes = SND_STREAM_RING_FRAMES * chunk;
    SndSound* sound = device->CreateSound(SND_FLAG_STREAMING, &BENCH_STEREO, ringBytes, nullptr);
    if (!sound) {
        state.SkipWithError("no stream buffer");
        return;
    }
    std::vector<uint8_t> pcm(chunk, 0x5A);
    // An offset that does not divide the ring, so the walk wraps now and then.
    uint32_t offset = 0, step = chunk + 6;
    for (auto _ : state) {
        for (unsigned i = 0; i < BENCH_SND_CYCLES; ++i) {
            void *span1, *span2;
            uint32_t bytes1, bytes2;
            if (device->LockSound(sound, offset, chunk, &span1, &bytes1, &span2, &bytes2)) {
                memcpy(span1, pcm.data(), bytes1);
                if (bytes2)
                    memcpy(span2, pcm.data() + bytes1, bytes2);
                device->UnlockSound(sound, span1, bytes1, span2, bytes2, chunk);
            }
            offset = (offset + step) % ringBytes;
        }
        benchmark::ClobberMemory();
        clear();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_SND_CYCLES * chunk * 2);
    device->ReleaseSound(sound);
}

void BenchSndDsRefills(benchmark::State& state) {
    int window = 0;
    SndSetWindow(&window);
    CDSoundStandIn standIn(DSoundStandInConfigFixture());
    CSoundDevice* device = SndGetDsDevice();
    if (!device->Initialize()) {
        state.SkipWithError("DirectSound did not start");
        return;
    }
    Cycles(state, device, [&] { standIn.ClearCalls(); });
    device->Shutdown();
    SndSetWindow(nullptr);
}
BENCHMARK(BenchSndDsRefills)->Unit(benchmark::kMicrosecond);

void BenchSndKitRefills(benchmark::State& state) {
    int window = 0;
    SndSetWindow(&window);
    CSoundKitStandIn standIn(SoundKitStandInConfigFixture());
    CSoundDevice* device = SndGetFmodDevice();
    if (!device->Initialize()) {
        state.SkipWithError("the kit did not start");
        return;
    }
    Cycles(state, device, [&] { standIn.ClearCalls(); });
    device->Shutdown();
    SndSetWindow(nullptr);
}
BENCHMARK(BenchSndKitRefills)->Unit(benchmark::kMicrosecond);

void BenchSndRefillsMemcpy(benchmark::State& state) {
    BenchRunMemcpy(state, (size_t)BENCH_SND_CYCLES * Chunk() * 2);
}
BENCHMARK(BenchSndRefillsMemcpy)->Unit(benchmark::kMicrosecond);

const bool s_ratios = (BenchAddRatio("BenchSndDsRefills", "BenchSndRefillsMemcpy"),
                       BenchAddRatio("BenchSndKitRefills", "BenchSndRefillsMemcpy"), true);

}  // namespace
