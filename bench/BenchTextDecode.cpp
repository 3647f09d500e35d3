// Decodes whose records are all cached: the whole decode (substitution of nested text and the
// fix-up pass) runs inside TextDecodeAsync. Reported in decodes per second, with the heap
// allocations of one decode once the requests and arrays have grown.

#include "Base/Rtl/Prop.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextContext.h"

#include "bench/BenchAlloc.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t BENCH_STRINGS_PER_FILE = 16;

// One file of UTF-16 records held in memory, always read at once.
class CBenchLoader : public CTextFileLoader {
public:
    std::vector<uint8_t> m_bytes;

    uint32_t GetArchiveFileId(const char16_t*) override { return 0; }
    void* Open(const char16_t*) override { return this; }
    bool IsReadDone(void*) override { return true; }
    const uint8_t* ReadAll(void*, unsigned* bytes) override {
        *bytes = (unsigned)m_bytes.size();
        return m_bytes.data();
    }
    void ReleaseData(void*, const uint8_t*) override {}
    void Close(void*) override {}

    void AddRecord(const std::u16string& text) {
        const unsigned bytes = 6 + 2 * (unsigned)(text.size() + 1);
        const uint8_t header[6] = {(uint8_t)bytes, (uint8_t)(bytes >> 8), 0, 0, 16, 0};
        m_bytes.insert(m_bytes.end(), header, header + 6);
        for (char16_t c : text) {
            m_bytes.push_back((uint8_t)c);
            m_bytes.push_back((uint8_t)(c >> 8));
        }
        m_bytes.push_back(0);
        m_bytes.push_back(0);
    }
};

unsigned s_results;

void OnResult(uintptr_t, const char16_t* text) {
    benchmark::DoNotOptimize(text);
    ++s_results;
}

void RunCachedDecode(benchmark::State& state, uint32_t language, const char16_t* const* texts) {
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    CBenchLoader loader;
    for (uint32_t i = 0; i < BENCH_STRINGS_PER_FILE; ++i)
        loader.AddRecord(i < 3 ? texts[i] : u"filler");
    static const char16_t* const s_paths[] = {u"strings.dat"};
    TextSetDownloadFunc(nullptr, BENCH_STRINGS_PER_FILE);
    TextSetLanguageFiles(language, 1, s_paths);
    TextSetFileLoader(&loader);
    TextSetLanguage(language);

    // "[article] %str1% of %str2%" around a counted noun and a plain name.
    TArray<char16_t> coded(TEXT_BUFFER_GROWTH_STEP);
    TArray<char16_t> inner(TEXT_BUFFER_GROWTH_STEP);
    TArray<char16_t> name(TEXT_BUFFER_GROWTH_STEP);
    TextBufferSetArgs(&inner, 1, {{TEXT_PARAM_NUM1, 1234u}});
    TextBufferSet(&name, 2);
    TextBufferSetArgs(&coded, 0, {{TEXT_PARAM_CODED1, inner.Ptr()}, {TEXT_PARAM_CODED2, name.Ptr()}});

    // The first decode reads the file and grows everything.
    TextDecodeAsync(coded.Ptr(), OnResult, 0);
    TextCacheTick(0);
    s_results = 0;
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        TextDecodeAsync(coded.Ptr(), OnResult, 0);
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    if (s_results != state.iterations())
        state.SkipWithError("a cached decode did not finish inside TextDecodeAsync");
    state.counters["decodes/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["allocs/decode"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;

    PropContextSet(nullptr);
    PropContextDestroy(context);
}

void BenchTextDecodeCachedEnglish(benchmark::State& state) {
    static const char16_t* const s_texts[] = {u"[an] %str1% of %str2%", u"%num1% sword[s]", u"Tarnwold"};
    RunCachedDecode(state, 0, s_texts);
}
BENCHMARK(BenchTextDecodeCachedEnglish);

void BenchTextDecodeCachedGerman(benchmark::State& state) {
    static const char16_t* const s_texts[] = {u"[ein] %str1% aus %str2%", u"%num1% [f]Axt[e]", u"Tarnwold"};
    RunCachedDecode(state, 3, s_texts);
}
BENCHMARK(BenchTextDecodeCachedGerman);

}  // namespace
