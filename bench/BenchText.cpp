// Text building, the fix-up pass and record decoding, in characters (16-bit words) per
// second, with the heap allocations each iteration makes once the arrays have grown. No
// public library does these jobs, so there is no ratio.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextContext.h"
#include "Engine/Text/TextFile.h"

#include "bench/BenchAlloc.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// A property context of its own for the length of one benchmark.
class CBenchContext {
public:
    CBenchContext() : m_context(PropContextCreate(0)) { PropContextSet(m_context); }
    ~CBenchContext() {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

private:
    PropContext* m_context;
};

// Runs work once to grow every array, then times it; reports characters per second and the
// allocations of one iteration.
template <class Work>
static void RunCounted(benchmark::State& state, Work work) {
    uint64_t chars = work();
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(work());
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.counters["chars/s"] = benchmark::Counter((double)chars, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["allocs/iter"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

static unsigned WordCount(const char16_t* coded) {
    return StrLen(coded) + 1;
}

// One frame's texts: names, counts, nested texts, appends and a caller's buffer. The frame
// takes 16 scratch buffers, as many as stay allocated from one frame to the next.
static void BenchTextBuild(benchmark::State& state) {
    CBenchContext context;
    TArray<char16_t> kept(TEXT_BUFFER_GROWTH_STEP);
    RunCounted(state, [&] {
        uint64_t words = 0;
        for (uint32_t i = 0; i < TEXT_SCRATCH_FREE_MAX / 4; ++i) {
            const char16_t* name = TextBuildCodedArgs(2563 + i, {{TEXT_PARAM_STR1, u"Tarnwold [Keep]"}});
            const char16_t* count = TextBuildCodedArgs(40000 + i, {{TEXT_PARAM_NUM1, 1234567u + i}, {TEXT_PARAM_CODED1, name}});
            const char16_t* line = TextAppendCodedArgs(count, 77462, {{TEXT_PARAM_NUM2, i}});
            const char16_t* joined = TextConcatCoded(line, name);
            TextBufferSetArgs(&kept, 100, {{TEXT_PARAM_CODED2, joined}});
            TextBufferAppendArgs(&kept, 101, {{TEXT_PARAM_NUM3, 7}});
            words += WordCount(name) + WordCount(count) + WordCount(line) + WordCount(joined) + kept.Count();
        }
        TextFreeScratchBuffers();
        return words;
    });
}
BENCHMARK(BenchTextBuild);

static std::u16string FixupText(bool tags) {
    std::u16string text;
    for (int i = 0; i < 8; ++i) {
        if (tags) {
            text += u"\x03You found [an] 1[sep]234[plur] swords[s] and [an] apple in [the] <c=#B0B0B0>[proper]Keep</c>.\x01";
            text += u"\x03The Lord[f:\"Lady\"] gives you 1[sing] man[\"men\"] and \\[escaped\\] text[null].\x01";
        } else {
            text += u"\x03You found a handful of swords and an apple in the keep, under the old tower.\x01";
            text += u"\x03The lord gives you one man and a few plain words of advice for the road.\x01";
        }
    }
    return text;
}

static void RunFixup(benchmark::State& state, bool tags) {
    CBenchContext context;
    const std::u16string text = FixupText(tags);
    TArray<char16_t> out(TEXT_BUFFER_GROWTH_STEP);
    CTextFixup* fixup = &TextContextGet()->m_fixup;
    RunCounted(state, [&] {
        out.SetCount(0);
        fixup->Process(&out, text.c_str(), 0, 1);
        return (uint64_t)text.size();
    });
}

static void BenchTextFixupTags(benchmark::State& state) {
    RunFixup(state, true);
}
BENCHMARK(BenchTextFixupTags);

static void BenchTextFixupPlain(benchmark::State& state) {
    RunFixup(state, false);
}
BENCHMARK(BenchTextFixupPlain);

// A packed record of 7-bit codes (base 0x20: each code is its ASCII character), or UTF-16.
static std::vector<uint8_t> BenchRecord(const std::u16string& text, bool packed) {
    std::vector<uint8_t> payload;
    if (packed) {
        uint32_t buffer = 0;
        unsigned buffered = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            buffer |= (i < text.size() ? (uint32_t)text[i] : 0) << buffered;
            for (buffered += 7; buffered >= 8; buffered -= 8, buffer >>= 8)
                payload.push_back((uint8_t)buffer);
        }
        if (buffered)
            payload.push_back((uint8_t)buffer);
    } else {
        for (char16_t c : text) {
            payload.push_back((uint8_t)c);
            payload.push_back((uint8_t)(c >> 8));
        }
    }
    size_t bytes = payload.size() + sizeof(StringHeader);
    std::vector<uint8_t> record = {(uint8_t)bytes, (uint8_t)(bytes >> 8), (uint8_t)(packed ? 0x20 : 0), 0,
                                   (uint8_t)(packed ? 7 : 16), 0};
    record.insert(record.end(), payload.begin(), payload.end());
    return record;
}

static void RunDecodeRecord(benchmark::State& state, bool packed, uint64_t key) {
    CBenchContext context;
    const std::u16string text =
        u"You found %num1% swords[s] in [the] keep of %str1%, where the old lord waits for you.";
    const std::vector<uint8_t> record = BenchRecord(text, packed);
    RunCounted(state, [&] {
        TextDecodeRecord(record.data(), key);
        return (uint64_t)text.size();
    });
}

static void BenchTextDecodePacked(benchmark::State& state) {
    RunDecodeRecord(state, true, 0);
}
BENCHMARK(BenchTextDecodePacked);

static void BenchTextDecodeUtf16(benchmark::State& state) {
    RunDecodeRecord(state, false, 0);
}
BENCHMARK(BenchTextDecodeUtf16);

// Deciphering sets up an RC4 key per record.
static void BenchTextDecodeEnciphered(benchmark::State& state) {
    RunDecodeRecord(state, true, 0x0123456789ABCDEFull);
}
BENCHMARK(BenchTextDecodeEnciphered);
