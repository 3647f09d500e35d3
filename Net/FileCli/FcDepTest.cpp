#include "Net/FileCli/FcDep.h"

#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

std::string Table(const std::vector<uint32_t>& words) {
    std::string bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back((char)(w >> (8 * i)));
    return bytes;
}

std::vector<std::pair<uint32_t, uint32_t>> Sort(const std::vector<uint32_t>& baseIds, bool rootsOnly) {
    TArray<FcPair> pairs;
    for (uint32_t id : baseIds)
        pairs.Add(FcPair{0, id});
    FcDepScratch* scratch = nullptr;
    FcDepSort(&pairs, &scratch, rootsOnly);
    FcDepFreeScratch(scratch);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (unsigned i = 0; i < pairs.Count(); ++i)
        out.push_back({pairs[i].fileId, pairs[i].baseId});
    return out;
}

class FcDepTest : public ::testing::Test {
protected:
    void SetUp() override { FcDepClear(); }
    void TearDown() override { FcDepClear(); }
    uint32_t Load(const std::vector<uint32_t>& words) {
        std::string bytes = Table(words);
        return FcDepLoad((uint32_t)bytes.size(), bytes.data());
    }
};

TEST_F(FcDepTest, MalformedTablesAreRefusedWholeWithTheirReason) {
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t error;
    };
    const Case cases[] = {
        {"empty", "", FCDEP_ERROR_SHORT},
        {"three bytes", std::string(3, '\0'), FCDEP_ERROR_SHORT},
        {"version 1", Table({1}), FCDEP_ERROR_VERSION},
        {"an entry of one word", Table({0, 5}), FCDEP_ERROR_SHORT},
        {"file id 0", Table({0, 0, 6, 0}), FCDEP_ERROR_FILE_ID},
        {"base id 0", Table({0, 5, 0, 0}), FCDEP_ERROR_BASE_ID},
        {"no terminator", Table({0, 5, 6, 7}), FCDEP_ERROR_UNTERMINATED},
        {"a stray byte", Table({0, 5, 6, 0}) + "x", FCDEP_ERROR_SHORT},
        {"a base id twice", Table({0, 15, 6, 0, 7, 6, 0}), FCDEP_ERROR_DUPLICATE},
        {"an unknown dependency", Table({0, 15, 6, 99, 0}), FCDEP_ERROR_UNKNOWN},
        {"a file needing itself", Table({0, 15, 6, 6, 0}), FCDEP_ERROR_CYCLE},
        {"a good entry ahead of a fault", Table({0, 8, 80, 0, 0, 6, 0}), FCDEP_ERROR_FILE_ID},
        {"a longer cycle", Table({0, 101, 110, 120, 0, 102, 120, 130, 0, 103, 130, 110, 0}), FCDEP_ERROR_CYCLE},
        {"one file for two base ids", Table({0, 15, 16, 0, 15, 17, 0}), FCDEP_ERROR_SHARED_FILE},
        {"a file id that is another base id", Table({0, 15, 16, 0, 16, 17, 0}), FCDEP_ERROR_SHARED_FILE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FcDepLoad((uint32_t)c.bytes.size(), c.bytes.data()), c.error) << c.what;
        EXPECT_EQ(FcDepCount(), 0u) << c.what;
        TArray<FcPair> pairs;
        EXPECT_EQ(FcDepParsePairs((uint32_t)c.bytes.size(), c.bytes.data(), &pairs) != 0,
                  c.error <= FCDEP_ERROR_UNTERMINATED)
            << c.what;
    }
}

TEST_F(FcDepTest, ATableOfItsVersionAloneLoadsNothing) {
    EXPECT_EQ(Load({0}), FCDEP_OK);
    EXPECT_EQ(FcDepCount(), 0u);
}

TEST_F(FcDepTest, SortPutsDependenciesFirstAndEachFileOnce) {
    ASSERT_EQ(Load({0, 105, 106, 0, 101, 110, 120, 0, 102, 120, 0, 103, 130, 110, 120, 0}), FCDEP_OK);
    using P = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(Sort({106}, false), (P{{105, 106}}));
    EXPECT_EQ(Sort({110}, false), (P{{102, 120}, {101, 110}}));
    EXPECT_EQ(Sort({110}, true), (P{{101, 110}}));
    EXPECT_EQ(Sort({110, 120}, false), (P{{102, 120}, {101, 110}}));
    EXPECT_EQ(Sort({130, 106}, false), (P{{102, 120}, {101, 110}, {103, 130}, {105, 106}}));
    EXPECT_EQ(Sort({77}, false), P{});
    // The duplicate of a loaded base id in a second table is refused, and so is a second
    // table's entry for a file the first one names.
    EXPECT_EQ(Load({0, 109, 106, 0}), FCDEP_ERROR_DUPLICATE);
    EXPECT_EQ(Load({0, 105, 107, 0}), FCDEP_ERROR_SHARED_FILE);
}

// The client's own files (the servers' settings 1, the preferences 3 and the rest) are never
// a table's: such an entry is left out and such a need dropped, and the rest loads.
TEST_F(FcDepTest, EntriesNamingTheClientsOwnFilesAreLeftOut) {
    ASSERT_EQ(Load({0, 101, 110, 0, 102, 3, 0, 1, 111, 0, 103, 120, 110, 3, 1, 0, 104, 11, 0, 5, 112, 0}), FCDEP_OK);
    EXPECT_EQ(FcDepCount(), 2u);
    using P = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(Sort({120}, false), (P{{101, 110}, {103, 120}}));
    EXPECT_EQ(Sort({3, 111, 11, 112}, false), P{});
}

// The program's and the table's own files, named by the server: an entry may name them only
// for the base id they are stored under.
TEST_F(FcDepTest, AnEntryNamingTheProgramOrTheTableFileForAnotherBaseIdIsRefused) {
    const FcPair fixed[] = {{500, FILECLI_BASE_PROGRAM}, {600, FILECLI_BASE_DEP_TABLE}};
    FcDepSetFixedFiles(fixed, 2);
    EXPECT_EQ(Load({0, 500, 700, 0}), FCDEP_ERROR_SHARED_FILE);
    EXPECT_EQ(Load({0, 800, 600, 0}), FCDEP_ERROR_SHARED_FILE);
    EXPECT_EQ(Load({0, FILECLI_BASE_PROGRAM, 900, 0}), FCDEP_ERROR_SHARED_FILE);
    EXPECT_EQ(FcDepCount(), 0u);
    EXPECT_EQ(Load({0, 500, FILECLI_BASE_PROGRAM, 0, 701, 702, 0}), FCDEP_OK);
    EXPECT_EQ(FcDepCount(), 2u);
}

TEST_F(FcDepTest, SortOfADeepSharedTableStaysLinear) {
    // Each file needs the two before it: walking shared dependencies again would take 2^n steps.
    constexpr uint32_t first = 100;
    std::vector<uint32_t> words = {0, first + 1, first + 1, 0, first + 2, first + 2, first + 1, 0};
    for (uint32_t id = first + 3; id <= first + 20000; ++id)
        words.insert(words.end(), {id, id, id - 1, id - 2, 0});
    ASSERT_EQ(Load(words), FCDEP_OK);
    auto sorted = Sort({first + 20000}, false);
    ASSERT_EQ(sorted.size(), 20000u);
    for (uint32_t i = 0; i < 20000; ++i)
        EXPECT_EQ(sorted[i].second, first + i + 1);
    TArray<FcPair> all;
    FcDepListAll(&all);
    EXPECT_EQ(all.Count(), 20000u);
}

}  // namespace
