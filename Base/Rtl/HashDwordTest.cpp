#include "Base/Rtl/HashDword.h"

#include "Tests/Support/TestSupport.h"

#include <memory>
#include <vector>

namespace {

struct DwordRec : THashKeyDword {
    unsigned m_tag = 0;
    THashLink m_hashLink;
};

using DwordHash = THash<DwordRec, THashKeyDword>;

} // namespace

TEST(HashDword, HashIsTheKeysOwnHash) {
    for (uint32_t key : {0u, 1u, 85u, 0x10000000u, 0xFFFFFFFFu})
        EXPECT_EQ(HashComputeDword(key), THashKeyDword(key).GetHash()) << key;
    EXPECT_NE(HashComputeDword(1), HashComputeDword(2));
}

// Many keys, each added several times between the others: the slots double up to their
// limit on the way, and every lookup still finds the first element added with its key.
TEST(HashDword, FindsTheFirstAddedOfAKeyAcrossGrowth) {
    DwordHash hash(&DwordRec::m_hashLink);
    constexpr uint32_t KEYS = 3000, ROUNDS = 3;
    std::vector<std::unique_ptr<DwordRec>> recs;
    for (uint32_t round = 0; round < ROUNDS; ++round) {
        for (uint32_t key = 0; key < KEYS; ++key) {
            auto rec = std::make_unique<DwordRec>();
            rec->m_value = key * 7919;
            rec->m_tag = round;
            hash.Add(rec.get(), HashComputeDword(rec->m_value));
            recs.push_back(std::move(rec));
        }
        for (uint32_t key = 0; key < KEYS; key += 97) {
            DwordRec* found = HashFindDword(&hash, key * 7919);
            ASSERT_TRUE(found) << key;
            EXPECT_EQ(found->m_tag, 0u) << key;
        }
    }
    EXPECT_EQ(hash.SlotCount(), HASH_SLOTS_MAX);
    EXPECT_EQ(HashFindDword(&hash, 1), nullptr);

    // With the first one gone the next one added takes its place.
    DwordRec* first = HashFindDword(&hash, 7919 * 5);
    hash.Unlink(first);
    ASSERT_TRUE(HashFindDword(&hash, 7919 * 5));
    EXPECT_EQ(HashFindDword(&hash, 7919 * 5)->m_tag, 1u);
}
