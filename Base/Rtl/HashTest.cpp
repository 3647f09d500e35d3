#include "Base/Rtl/Hash.h"

#include "Tests/Support/TestSupport.h"

#include <memory>
#include <random>
#include <vector>

namespace {

// A key whose hash is its value, to steer elements into chosen slots.
struct IdKey {
    unsigned m_id = 0;
    unsigned m_tag = 0;  // not part of the key

    IdKey() = default;
    explicit IdKey(unsigned id) : m_id(id) {}
    unsigned GetHash() const { return m_id; }
    bool operator==(const IdKey& other) const { return m_id == other.m_id; }
};

struct IdRec : IdKey {
    double payload = 0;  // keeps the hash record away from offset 0
    THashLink m_hashLink;
};

struct ValRec : THashKeyVal<unsigned> {
    THashLink m_hashLink;
};

using IdHash = THash<IdRec, IdKey>;

std::vector<unsigned> FullOrder(const IdHash& hash) {
    std::vector<unsigned> order;
    for (IdRec* r = hash.Head(); r; r = hash.Next(r))
        order.push_back(r->m_tag);
    return order;
}

// Adds records with the given ids, tagged 0, 1, 2… in order.
std::vector<std::unique_ptr<IdRec>> AddIds(IdHash* hash, const std::vector<unsigned>& ids) {
    std::vector<std::unique_ptr<IdRec>> recs;
    for (unsigned id : ids) {
        auto rec = std::make_unique<IdRec>();
        rec->m_id = id;
        rec->m_tag = (unsigned)recs.size();
        hash->Add(rec.get());
        recs.push_back(std::move(rec));
    }
    return recs;
}

} // namespace

TEST(Hash, InitialSlotCountRoundsUpToAPowerOfTwoOfAtLeastEight) {
    struct Case {
        unsigned requested, expected;
    };
    const Case cases[] = {{5, 8}, {9, 16}, {16, 16}, {2, 8}, {0, 8}, {1, 8}, {8, 8}, {17, 32}, {1000, 1024}};
    for (const Case& c : cases) {
        IdHash hash(&IdRec::m_hashLink, c.requested);
        EXPECT_EQ(hash.SlotCount(), c.expected) << c.requested;
    }
    IdHash later;
    EXPECT_EQ(later.SlotCount(), 0u);
    later.Initialize(ListMemberOffset<IdRec, THashLink>(&IdRec::m_hashLink), 5);
    EXPECT_EQ(later.SlotCount(), 8u);
}

TEST(Hash, FindsEveryMatchInItsSlot) {
    IdHash hash(&IdRec::m_hashLink);
    // 3 twice and 11 (same slot as 3 at eight slots) in between.
    auto recs = AddIds(&hash, {3, 11, 3, 4});
    EXPECT_EQ(hash.Find(IdKey(3)), recs[0].get());
    EXPECT_EQ(hash.FindNext(recs[0].get()), recs[2].get());
    EXPECT_EQ(hash.FindNext(recs[2].get()), nullptr);
    EXPECT_EQ(hash.Find(IdKey(11)), recs[1].get());
    EXPECT_EQ(hash.FindNext(recs[1].get()), nullptr);
    EXPECT_EQ(hash.Find(IdKey(19)), nullptr);
    EXPECT_EQ(hash.Find(IdKey(4)), recs[3].get());

    hash.Unlink(recs[0].get());
    EXPECT_FALSE(recs[0]->m_hashLink.m_linkToFull.IsLinked());
    EXPECT_FALSE(recs[0]->m_hashLink.m_linkToSlot.IsLinked());
    EXPECT_EQ(hash.Find(IdKey(3)), recs[2].get());
    EXPECT_EQ(FullOrder(hash), (std::vector<unsigned>{1, 2, 3}));
}

TEST(Hash, FifthElementIntoAFullSlotDoublesTheSlots) {
    struct Case {
        const char* name;
        std::vector<unsigned> ids;
        unsigned slots;
    };
    const Case cases[] = {
        {"four in one slot", {3, 11, 19, 27}, 8},
        {"fifth splits at sixteen", {3, 11, 19, 27, 35}, 16},
        {"fifth into another slot", {3, 11, 19, 27, 4}, 8},
        {"collide up to the limit", {3, 1027, 2051, 3075, 4099}, 1024},
        {"chain grows at the limit", {3, 1027, 2051, 3075, 4099, 5123, 6147, 7171, 8195}, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdHash hash(&IdRec::m_hashLink);
        auto recs = AddIds(&hash, c.ids);
        EXPECT_EQ(hash.SlotCount(), c.slots);
        std::vector<unsigned> inOrder;
        for (unsigned i = 0; i < c.ids.size(); ++i) {
            inOrder.push_back(i);
            EXPECT_EQ(hash.Find(IdKey(c.ids[i])), recs[i].get()) << c.ids[i];
        }
        EXPECT_EQ(FullOrder(hash), inOrder);
    }
}

TEST(Hash, RehashKeepsFullListOrderAndFindsEverything) {
    IdHash hash(&IdRec::m_hashLink);
    std::mt19937 random(7);
    std::vector<unsigned> ids;
    for (unsigned i = 0; i < 3000; ++i)
        ids.push_back((unsigned)random());
    auto recs = AddIds(&hash, ids);
    unsigned slots = hash.SlotCount();
    EXPECT_LE(slots, HASH_SLOTS_MAX);
    EXPECT_EQ(slots & (slots - 1), 0u);
    EXPECT_GT(slots, 8u);
    for (unsigned i = 0; i < ids.size(); ++i)
        EXPECT_EQ(hash.Find(IdKey(ids[i])), recs[i].get());

    hash.SetSlotCount(2);
    EXPECT_EQ(hash.SlotCount(), 2u);
    for (unsigned i = 0; i < ids.size(); i += 97)
        EXPECT_EQ(hash.Find(IdKey(ids[i])), recs[i].get());
    std::vector<unsigned> inOrder(ids.size());
    for (unsigned i = 0; i < inOrder.size(); ++i)
        inOrder[i] = i;
    EXPECT_EQ(FullOrder(hash), inOrder);
}

TEST(Hash, DestructionUnlinksEveryElement) {
    std::vector<std::unique_ptr<IdRec>> recs;
    {
        IdHash hash(&IdRec::m_hashLink);
        recs = AddIds(&hash, {1, 2, 9, 17});
    }
    for (auto& rec : recs) {
        EXPECT_FALSE(rec->m_hashLink.m_linkToFull.IsLinked());
        EXPECT_FALSE(rec->m_hashLink.m_linkToSlot.IsLinked());
    }
}

TEST(Hash, ValueKeyHashesItsBytesThroughTheTable) {
    // h = seed; per byte in memory order: h += T[h >> 24] ^ T[b] ^ (h >> 6)
    struct Case {
        unsigned value;
        uint8_t bytes[4];
    };
    const Case cases[] = {{0, {0, 0, 0, 0}}, {0x04030201, {1, 2, 3, 4}}, {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}}};
    for (const Case& c : cases) {
        uint32_t h = 0x325D1EAE;
        for (uint8_t b : c.bytes)
            h = h + (HASH_TABLE[h >> 24] ^ HASH_TABLE[b] ^ (h >> 6));
        EXPECT_EQ(THashKeyVal<unsigned>(c.value).GetHash(), h) << std::hex << c.value;
    }

    THash<ValRec, THashKeyVal<unsigned>> hash(&ValRec::m_hashLink);
    ValRec recs[50];
    for (unsigned i = 0; i < 50; ++i) {
        recs[i].m_value = i * 7919;
        hash.Add(&recs[i]);
    }
    for (unsigned i = 0; i < 50; ++i)
        EXPECT_EQ(hash.Find(THashKeyVal<unsigned>(i * 7919)), &recs[i]);
    EXPECT_EQ(hash.Find(THashKeyVal<unsigned>(1)), nullptr);
}

TEST(HashTable, TableIsSplitmix64FromSeedZero) {
    uint64_t state = 0;
    for (unsigned i = 0; i < 256; ++i) {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        EXPECT_EQ(HASH_TABLE[i], (uint32_t)(z >> 32)) << i;
    }
}

static void SlotCountNotPowerOfTwo() {
    IdHash hash(&IdRec::m_hashLink);
    hash.SetSlotCount(12);
}

static void SlotCountOne() {
    IdHash hash(&IdRec::m_hashLink);
    hash.SetSlotCount(1);
}

static void InitializeTwice() {
    IdHash hash(&IdRec::m_hashLink);
    hash.Initialize(ListMemberOffset<IdRec, THashLink>(&IdRec::m_hashLink), 8);
}

static void InitializeWhileHolding() {
    IdHash hash(&IdRec::m_hashLink);
    IdRec rec;
    hash.Add(&rec);
    hash.Initialize(ListMemberOffset<IdRec, THashLink>(&IdRec::m_hashLink), 8);
}

TEST(HashDeathTest, PreconditionsStop) {
    EXPECT_ASSERT(SlotCountNotPowerOfTwo(), "!(count & (count - 1))");
    EXPECT_ASSERT(SlotCountOne(), "count >= 2");
    EXPECT_ASSERT(InitializeTwice(), "!m_slotListArray.Count()");
    EXPECT_ASSERT(InitializeWhileHolding(), "!m_fullList.Head()");
    EXPECT_EXIT(SlotCountOne(), ::testing::ExitedWithCode(1), TestAssertPattern("count >= 2") + "Hash\\(");
}
