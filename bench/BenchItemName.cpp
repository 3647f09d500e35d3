// The item name composer: 10,000 descriptions of 8 modifiers each composed, against decoding
// the same coded descriptions with the text system (every string record cached), as bytes of
// coded text per second. The composer's heap allocations per description once its buffers
// have grown must be none.

#include "Base/Rtl/Prop.h"
#include "Client/Item/ItemCode.h"
#include "Client/Item/ItemName.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestItemTexts.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr unsigned BENCH_ITEMS = 10000;
constexpr unsigned BENCH_WORDS = 8;

struct BenchItem {
    uint32_t code[BENCH_WORDS + 1];
};

std::vector<BenchItem> MakeItems() {
    auto w = [](uint32_t modifier, uint32_t arg1, uint32_t arg2) { return modifier << 20 | arg1 << 8 | arg2; };
    std::vector<BenchItem> items(BENCH_ITEMS);
    for (unsigned i = 0; i < BENCH_ITEMS; ++i) {
        uint32_t a = i % 200, b = (i / 7) % 100;
        BenchItem& item = items[i];
        const uint32_t code[] = {w(633, i % 51, 9),    w(584, 12 + a % 20, 5) | 0x80000, w(527, a, 0),
                                 w(528, 0, b),         w(556, b, 0) | 0x80000,           w(635, a % 16, 0),
                                 w(573, 20, 10),       w(1, i % 51, b),                  ITEM_CODE_TERMINATOR};
        std::copy(code, code + BENCH_WORDS + 1, item.code);
    }
    return items;
}

// The text system with the test string files, every record read before the run.
class CBenchNames {
public:
    CBenchNames() : m_items(MakeItems()) {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        m_texts.Load();
        m_base = ItemTestCodedName(u"Sword");
        m_composer = ItemNameCreate();
        for (unsigned i = 0; i < BENCH_ITEMS; ++i) {
            ItemNameTexts texts;
            Compose(i, &texts);
            m_descriptions.emplace_back(texts.description);
            m_bytes += 2 * m_descriptions.back().size();
        }
        for (const std::u16string& d : m_descriptions)
            ItemTestTexts::Decode(d.c_str());
    }
    ~CBenchNames() {
        ItemNameDestroy(m_composer);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    void Compose(unsigned i, ItemNameTexts* texts) {
        ItemNameInput input = {m_base.c_str(),  1, 2, i % 16, ITEM_NAME_MASK_ALL, 0x1, 100, 0, BENCH_WORDS + 1,
                               m_items[i].code, i + 1};
        ItemNameComposeTexts(m_composer, input, texts);
    }

    std::vector<BenchItem> m_items;
    std::vector<std::u16string> m_descriptions;
    size_t m_bytes = 0;

private:
    PropContext* m_context;
    ItemTestTexts m_texts;
    std::u16string m_base;
    CItemName* m_composer;
};

void SetProcessed(benchmark::State& state, size_t bytes) {
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_ITEMS);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}

void BenchItemNameCompose(benchmark::State& state) {
    CBenchNames names;
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        for (unsigned i = 0; i < BENCH_ITEMS; ++i) {
            ItemNameTexts texts;
            names.Compose(i, &texts);
            benchmark::DoNotOptimize(texts.description);
        }
        allocs += BenchAllocCount() - before;
    }
    state.counters["allocs/description"] =
        state.iterations() ? (double)allocs / ((double)state.iterations() * BENCH_ITEMS) : 0;
    SetProcessed(state, names.m_bytes);
}
BENCHMARK(BenchItemNameCompose)->Unit(benchmark::kMillisecond);

unsigned s_decoded;
void OnDecoded(uintptr_t, const char16_t* text) {
    benchmark::DoNotOptimize(text);
    ++s_decoded;
}

void BenchItemNameDecode(benchmark::State& state) {
    CBenchNames names;
    s_decoded = 0;
    for (auto _ : state) {
        for (const std::u16string& d : names.m_descriptions)
            TextDecodeAsync(d.c_str(), OnDecoded, 0);
    }
    if (s_decoded != state.iterations() * BENCH_ITEMS)
        state.SkipWithError("a cached decode did not finish inside TextDecodeAsync");
    SetProcessed(state, names.m_bytes);
}
BENCHMARK(BenchItemNameDecode)->Unit(benchmark::kMillisecond);

const bool s_ratio = (BenchAddRatio("BenchItemNameCompose", "BenchItemNameDecode"), true);

}  // namespace
