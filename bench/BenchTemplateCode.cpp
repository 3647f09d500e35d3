// Template codes: 100,000 skill templates encoded to their code text and decoded back, against
// OpenSSL's EVP_EncodeBlock and EVP_DecodeBlock over the same packed bytes, as code bytes per
// second. Our side also packs and checks every field; its heap allocations per code are
// counted.

#include "Base/Services/BitIo.h"
#include "Client/Account/AcctTemplate.h"
#include "Client/Const/Tool/ConstAttrib.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

namespace {

constexpr unsigned BENCH_CODES = 100000;

std::vector<AccountTemplateDataSkill> MakeTemplates() {
    std::vector<AccountTemplateDataSkill> templates(BENCH_CODES);
    for (unsigned i = 0; i < BENCH_CODES; ++i) {
        AccountTemplateDataSkill& data = templates[i];
        data = {};
        data.profPrimary = 1 + i % 10;
        data.profSecondary = (i / 10) % 11;
        unsigned cursor = 0;
        for (unsigned a = 0; a < 1 + i % 5; ++a) {
            unsigned attrib = ConstAttribFindByProfession(data.profPrimary, &cursor);
            if (attrib >= CHAR_ATTRIBS)
                break;
            data.attrib[data.attribCount] = attrib;
            data.attribValue[data.attribCount++] = (i + a) % 13;
        }
        for (unsigned s = 0; s < ACCOUNT_TEMPLATE_SKILLS; ++s)
            data.skill[s] = (i * 37 + s * 101) % 3436;
    }
    return templates;
}

// The packed bytes of every template, for the reference.
std::vector<std::vector<uint8_t>> Pack(const std::vector<AccountTemplateDataSkill>& templates, size_t* codeBytes) {
    std::vector<std::vector<uint8_t>> packed;
    *codeBytes = 0;
    for (const AccountTemplateDataSkill& data : templates) {
        TArray<uint8_t> bytes;
        BitWriter writer;
        BitWriterInitArray(&writer, &bytes);
        AcctTemplateSkillWriteBits(data, &writer);
        writer.Flush();
        packed.emplace_back(bytes.Ptr(), bytes.Ptr() + bytes.Count());
        *codeBytes += (bytes.Count() * 8 + 5) / 6;
    }
    return packed;
}

void SetProcessed(benchmark::State& state, size_t bytes) {
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_CODES);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}

void BenchTemplateCodeSkills(benchmark::State& state) {
    std::vector<AccountTemplateDataSkill> templates = MakeTemplates();
    size_t codeBytes;
    Pack(templates, &codeBytes);
    TArray<char16_t> code(64);
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        for (const AccountTemplateDataSkill& data : templates) {
            AcctTemplateSkillEncode(data, &code);
            AccountTemplateDataSkill out;
            uint32_t error;
            benchmark::DoNotOptimize(AcctTemplateSkillDecode(code.Ptr(), &out, &error));
            benchmark::DoNotOptimize(out);
        }
        allocs += BenchAllocCount() - before;
    }
    state.counters["allocs/code"] =
        state.iterations() ? (double)allocs / ((double)state.iterations() * BENCH_CODES) : 0;
    SetProcessed(state, codeBytes);
}
BENCHMARK(BenchTemplateCodeSkills)->Unit(benchmark::kMillisecond);

void BenchTemplateCodeEvp(benchmark::State& state) {
    size_t codeBytes;
    std::vector<std::vector<uint8_t>> packed = Pack(MakeTemplates(), &codeBytes);
    unsigned char text[64];
    unsigned char back[64];
    for (auto _ : state) {
        for (const std::vector<uint8_t>& bytes : packed) {
            int length = EVP_EncodeBlock(text, bytes.data(), (int)bytes.size());
            benchmark::DoNotOptimize(EVP_DecodeBlock(back, text, length));
            benchmark::DoNotOptimize(back);
        }
    }
    SetProcessed(state, codeBytes);
}
BENCHMARK(BenchTemplateCodeEvp)->Unit(benchmark::kMillisecond);

const bool s_ratio = (BenchAddRatio("BenchTemplateCodeSkills", "BenchTemplateCodeEvp"), true);

}  // namespace
