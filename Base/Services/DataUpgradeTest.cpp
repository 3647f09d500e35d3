#include "Base/Services/DataUpgrade.h"

#include "Tests/Support/TestSupport.h"

#include <vector>

namespace {

// Each step appends its version's number to the record; the argument counts the calls.
bool AppendVersion(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output, uint8_t version) {
    ++*(int*)argument;
    EXPECT_EQ(output->Count(), 0u);
    output->Add((const uint8_t*)data, bytes);
    output->Add(version);
    return true;
}

bool Step5To6(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output) {
    return AppendVersion(bytes, data, argument, output, 6);
}
bool Step6To7(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output) {
    return AppendVersion(bytes, data, argument, output, 7);
}
bool Step7To8(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output) {
    return AppendVersion(bytes, data, argument, output, 8);
}
bool Fails(unsigned, const void*, void* argument, TArray<uint8_t>* output) {
    ++*(int*)argument;
    output->Add(0xEE);  // a half-written result must not survive
    return false;
}

std::vector<uint8_t> Contents(const TArray<uint8_t>& a) {
    return std::vector<uint8_t>(a.Ptr(), a.Ptr() + a.Count());
}

}  // namespace

TEST(DataUpgrade, RunsTheChainToTheTarget) {
    const DataUpgradeStep steps[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, Step5To6, Step6To7, Step7To8};
    const uint8_t record[] = {1, 2};
    struct Case {
        unsigned from, to, reached;
        std::vector<uint8_t> result;
        int calls;
    };
    const Case cases[] = {
        {8, 8, 8, {1, 2}, 0},           // nothing to do: the input is copied
        {5, 8, 8, {1, 2, 6, 7, 8}, 3},  // three steps, alternating arrays
        {6, 8, 8, {1, 2, 7, 8}, 2},
        {5, 7, 7, {1, 2, 6, 7}, 2},
        {3, 8, 3, {1, 2}, 0},           // a missing step ends the chain
    };
    for (const Case& c : cases) {
        TArray<uint8_t> output;
        output.Add(0x99);  // earlier content is replaced
        int calls = 0;
        EXPECT_EQ(DataUpgradeVersions(2, record, c.from, c.to, steps, &calls, &output), c.reached) << c.from;
        EXPECT_EQ(Contents(output), c.result) << c.from;
        EXPECT_EQ(calls, c.calls) << c.from;
    }
}

TEST(DataUpgrade, AFailingStepLeavesTheLastGoodVersion) {
    const uint8_t record[] = {1, 2};
    for (unsigned failAt : {5u, 6u, 7u}) {
        DataUpgradeStep steps[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, Step5To6, Step6To7, Step7To8};
        steps[failAt] = Fails;
        TArray<uint8_t> output;
        int calls = 0;
        EXPECT_EQ(DataUpgradeVersions(2, record, 5, 8, steps, &calls, &output), failAt);
        std::vector<uint8_t> expected = {1, 2};
        for (unsigned v = 6; v <= failAt; ++v)
            expected.push_back((uint8_t)v);
        EXPECT_EQ(Contents(output), expected) << failAt;
    }
}

TEST(DataUpgrade, InputMayLieInTheOutputArray) {
    const DataUpgradeStep steps[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, Step5To6, Step6To7, Step7To8};
    TArray<uint8_t> output;
    output.Add(1);
    output.Add(2);
    int calls = 0;
    EXPECT_EQ(DataUpgradeVersions(output.Count(), output.Ptr(), 6, 8, steps, &calls, &output), 8u);
    EXPECT_EQ(Contents(output), (std::vector<uint8_t>{1, 2, 7, 8}));
}
