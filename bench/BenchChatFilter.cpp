// The chat filter's phrase matching: 10,000 chat lines against 200 phrases (half whole words,
// half anywhere) censored in place, against RE2's RE2::Set finding which of the same phrases,
// as case-blind literals, occur in each line. Heap blocks per line are counted for ours.

#include "Client/Chat/ChatFilter.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <re2/re2.h>
#include <re2/set.h>

#include <random>
#include <string>
#include <vector>

constexpr size_t BENCH_CHAT_LINES = 10000;
constexpr size_t BENCH_CHAT_PHRASES = 200;

struct BenchChatSet {
    std::vector<std::string> phrases;
    std::vector<char16_t> list;  // the filter's stored form
    std::vector<std::u16string> lines;
    std::vector<std::string> lines8;
    size_t longest = 0;
};

static std::string Word(std::mt19937& random, unsigned minChars, unsigned maxChars) {
    unsigned chars = minChars + random() % (maxChars - minChars + 1);
    std::string word;
    for (unsigned i = 0; i < chars; ++i)
        word.push_back((char)('a' + random() % 26));
    return word;
}

static const BenchChatSet& Set() {
    static BenchChatSet s_set = [] {
        BenchChatSet set;
        std::mt19937 random(122);
        for (size_t i = 0; i < BENCH_CHAT_PHRASES; ++i) {
            std::string phrase = Word(random, 4, 8);
            set.phrases.push_back(phrase);
            set.list.push_back(i % 2 ? CHAT_FILTER_WHOLE_WORD : CHAT_FILTER_ANYWHERE);
            set.list.insert(set.list.end(), phrase.begin(), phrase.end());
            set.list.push_back(0);
        }
        set.list.push_back(0);
        // Lines of 6 to 14 words; about one line in ten holds a phrase.
        for (size_t i = 0; i < BENCH_CHAT_LINES; ++i) {
            std::string line;
            unsigned words = 6 + random() % 9;
            for (unsigned w = 0; w < words; ++w) {
                if (w)
                    line.push_back(random() % 8 ? ' ' : ',');
                line += random() % 100 < 1 ? set.phrases[random() % BENCH_CHAT_PHRASES] : Word(random, 2, 9);
            }
            set.lines8.push_back(line);
            set.lines.emplace_back(line.begin(), line.end());
            set.longest = std::max(set.longest, line.size());
        }
        return set;
    }();
    return s_set;
}

static void SetProcessed(benchmark::State& state) {
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)BENCH_CHAT_LINES);
}

static void BenchChatFilterMatch(benchmark::State& state) {
    const BenchChatSet& set = Set();
    std::vector<char16_t> buffer(set.longest + 1);
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        size_t dashes = 0;
        for (const std::u16string& line : set.lines) {
            std::copy(line.begin(), line.end(), buffer.begin());
            buffer[line.size()] = 0;
            ChatFilterMatch(buffer.data(), set.list.data(), false);
            dashes += buffer[0] == u'-';
        }
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(dashes);
    }
    state.counters["allocs/line"] = (double)allocs / ((double)state.iterations() * BENCH_CHAT_LINES);
    SetProcessed(state);
}

static void BenchChatRe2Set(benchmark::State& state) {
    const BenchChatSet& set = Set();
    RE2::Options options;
    options.set_case_sensitive(false);
    options.set_literal(true);
    RE2::Set re2Set(options, RE2::UNANCHORED);
    for (const std::string& phrase : set.phrases)
        re2Set.Add(phrase, nullptr);
    if (!re2Set.Compile()) {
        state.SkipWithError("RE2::Set did not compile");
        return;
    }
    std::vector<int> matches;
    matches.reserve(BENCH_CHAT_PHRASES);
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& line : set.lines8) {
            re2Set.Match(line, &matches);
            found += matches.size();
        }
        benchmark::DoNotOptimize(found);
    }
    SetProcessed(state);
}

BENCHMARK(BenchChatFilterMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchChatRe2Set)->Unit(benchmark::kMillisecond);
