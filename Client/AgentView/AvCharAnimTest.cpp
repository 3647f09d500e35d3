#include "Client/AgentView/AvCharAnim.h"

#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvSeq.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t ANIM_FILE = 0x6601;
constexpr uint32_t OTHER_FILE = 0x6602;
constexpr uint32_t WIDE_FILE = 0x6603;
constexpr uint64_t FILE_TIME_2025 = 133801632000000000ull;

uint32_t Id(unsigned animation, char letter) {
    return AvSeqVariantId(CHAR_ANIM_ROWS[animation].code, letter);
}

// A model of the given sequence ids (sorted, as model files keep them) and action-point keys.
class AvCharAnimTest : public ModelTestFixture {
protected:
    AvCharAnimTest() : ModelTestFixture("AgentViewAnimTest", FILE_TIME_2025, 1) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        unsigned count;
        const AvSeqFallbackRow* rows = AvSeqGetDefaultRows(&count);
        AvSeqBuildTable(rows, count);
    }
    void TearDown() override {
        for (HModel model : m_models)
            HandleClose(model);
        AvCharAnimShutdown();
        AvSeqFreeTable();
        ModelTestFixture::TearDown();
    }
    HModel Model(uint32_t file, std::vector<uint32_t> ids, std::vector<uint32_t> keys = {}, bool sorted = true) {
        if (sorted)
            std::sort(ids.begin(), ids.end());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        skeleton.sequences.clear();
        for (uint32_t id : ids)
            skeleton.sequences.push_back(ModelFileSequence{0, id, 0, 1000, 0, 0, 0, 0});
        for (uint32_t key : keys)
            skeleton.actionPoints.push_back({key, {0, 0, 0}, 0, 0});
        EXPECT_TRUE(TestModelWriteArchive(file, 2, TestModelExpanded(&boxes, &skeleton)));
        HModel model = ModelCreate(PathOf(file).c_str(), {0, 0, 0}, 0, nullptr);
        EXPECT_TRUE(model);
        m_models.push_back(model);
        return model;
    }
    std::vector<HModel> m_models;
    TestLogLines m_log;
};

TEST_F(AvCharAnimTest, StanceLettersAndTheirCodes) {
    const struct {
        char letter;
        uint32_t code;
    } cases[] = {{'a', 0}, {'i', 8}, {'j', 9}, {'k', 9}, {'u', 19}, {'v', 15}, {'w', 20}, {'x', 21}, {'y', 22},
                 {'z', 21}};
    for (const auto& c : cases)
        EXPECT_EQ(AvSeqLetterCode(c.letter), c.code) << c.letter;
    EXPECT_EQ(AvCharAnimStanceLetter(10), 'y');
    EXPECT_EQ(Id(0, 'u'), 0xE0000000u + 23u * 0x33E48DF5u + 19u);
}

TEST_F(AvCharAnimTest, VariantsVaryAtRandomWhileTheDirectFindGivesTheFirst) {
    CCharAnimSet* set = AvCharAnimAcquire(Model(ANIM_FILE, {Id(0, 'u'), Id(0, 'u'), Id(0, 'u'), Id(1, 'u')}), false);
    uint32_t first = Id(0, 'u') < Id(1, 'u') ? 0 : 1;
    std::set<uint32_t> seen;
    for (int i = 0; i < 200; ++i) {
        uint32_t id, index;
        ASSERT_TRUE(AvCharAnimChoose(set, 0, 0, &id, &index));
        EXPECT_EQ(id, Id(0, 'u'));
        seen.insert(index);
        ASSERT_TRUE(AvCharAnimFindDirect(set, 0, CHAR_ANIM_ROWS[0].code, &index));
        EXPECT_EQ(index, first);
    }
    EXPECT_EQ(seen, (std::set<uint32_t>{first, first + 1, first + 2}));
    AvCharAnimRelease(set);
}

TEST_F(AvCharAnimTest, StancesFallBackInTheirOrderThenTheRestLowestFirst) {
    // Each animation's code is in the model with some letters only; stance 'y' (10) asks.
    const struct {
        unsigned animation;
        std::vector<char> letters;
        char chosen;
    } cases[] = {
        {1, {'h', 'c'}, 'h'},       // 3 comes before 8
        {2, {'c', 'w'}, 'c'},       // 8 before 2
        {3, {'r', 'd'}, 'r'},       // 7 before 9
        {4, {'t', 'b'}, 'b'},       // past the order: 4 before 5
        {6, {'a', 'p'}, 'p'},       // 6 before 11
        {8, {'a'}, 'a'},
        {9, {'y', 'h'}, 'y'},       // its own letter first
    };
    std::vector<uint32_t> ids;
    for (const auto& c : cases)
        for (char letter : c.letters)
            ids.push_back(Id(c.animation, letter));
    CCharAnimSet* set = AvCharAnimAcquire(Model(ANIM_FILE, ids), false);
    for (const auto& c : cases) {
        uint32_t id, index;
        ASSERT_TRUE(AvCharAnimChoose(set, 10, c.animation, &id, &index)) << c.animation;
        EXPECT_EQ(id, Id(c.animation, c.chosen)) << c.animation;
    }
    // Nothing of the animation anywhere: none, and the same again from the cache.
    for (int i = 0; i < 2; ++i) {
        uint32_t id = 0, index = 7;
        EXPECT_FALSE(AvCharAnimChoose(set, 10, 7, &id, &index));
        EXPECT_EQ(id, AV_SEQ_NONE);
        EXPECT_EQ(index, 0u);
    }
    uint32_t id, index;
    EXPECT_FALSE(AvCharAnimChoose(set, 10, CHAR_ANIMATIONS, &id, &index)) << "63 is no animation";
    AvCharAnimRelease(set);
}

TEST_F(AvCharAnimTest, OwnLetterOnlyAnimationsSkipOtherLettersOnTheFirstAttempt) {
    ASSERT_EQ(CHAR_ANIM_ROWS[44].flags & 1, 1u);
    uint32_t fallback = AvSeqGetFallback(CHAR_ANIM_ROWS[44].code, 1);
    // The code itself only in stance 0's letter; stance 1 asks.
    std::vector<uint32_t> ids = {AvSeqVariantId(CHAR_ANIM_ROWS[44].code, 'u')};
    if (fallback != AV_SEQ_NONE)
        ids.push_back(AvSeqVariantId(fallback, 'u'));
    CCharAnimSet* set = AvCharAnimAcquire(Model(ANIM_FILE, ids), false);
    uint32_t id, index;
    bool found = AvCharAnimChoose(set, 1, 44, &id, &index);
    if (fallback != AV_SEQ_NONE) {
        ASSERT_TRUE(found);
        EXPECT_EQ(id, AvSeqVariantId(fallback, 'u')) << "the later attempt tries every letter";
    } else {
        EXPECT_FALSE(found) << "no later attempt, and the first tries 's' only";
    }
    // An animation without the flag finds the code in another stance's letter at once.
    CCharAnimSet* other = AvCharAnimAcquire(Model(OTHER_FILE, {Id(43, 'u')}), false);
    ASSERT_TRUE(AvCharAnimChoose(other, 1, 43, &id, &index));
    EXPECT_EQ(id, Id(43, 'u'));
    AvCharAnimRelease(set);
    AvCharAnimRelease(other);
}

TEST_F(AvCharAnimTest, EveryGroupIndexIsItsOwnAnswer) {
    // Group 255 (and 0) once named "nothing found" and "not looked up": 300 groups, the
    // animations' ids at indexes 0 and 255.
    uint32_t low = Id(0, 'u'), high = Id(1, 'u');
    if (low > high)
        std::swap(low, high);
    std::vector<uint32_t> ids = {low};
    for (uint32_t i = 1; ids.size() < 255; ++i)
        if (low + i < high)
            ids.push_back(low + i);
    ids.push_back(high);
    for (uint32_t i = 1; ids.size() < 300; ++i)
        ids.push_back(high + i);
    ASSERT_LT(high, high + 50) << "no wrap";
    CCharAnimSet* set = AvCharAnimAcquire(Model(WIDE_FILE, ids), false);
    for (unsigned animation : {0u, 1u})
        for (int i = 0; i < 2; ++i) {
            uint32_t id, index;
            ASSERT_TRUE(AvCharAnimChoose(set, 0, animation, &id, &index)) << animation;
            EXPECT_EQ(id, Id(animation, 'u'));
            EXPECT_EQ(index, id == low ? 0u : 255u);
        }
    AvCharAnimRelease(set);
}

TEST_F(AvCharAnimTest, SetsAreSharedByNameAndOutliveTheirLastReleaseByAMinute) {
    HModel model = Model(ANIM_FILE, {Id(0, 'u')});
    HModel again = ModelCreate(PathOf(ANIM_FILE).c_str(), {0, 0, 0}, 0, nullptr);
    m_models.push_back(again);
    CCharAnimSet* a = AvCharAnimAcquire(model, false);
    CCharAnimSet* b = AvCharAnimAcquire(again, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(AvCharAnimGetSetCount(), 1u);
    AvCharAnimRelease(a);
    AvCharAnimRelease(b);
    HModel other = Model(OTHER_FILE, {Id(1, 'u')});
    TimeAdvance(60000);
    CCharAnimSet* o = AvCharAnimAcquire(other, false);  // sweeps
    EXPECT_EQ(AvCharAnimGetSetCount(), 2u) << "60 s unused is not more than 60 s";
    AvCharAnimRelease(o);
    TimeAdvance(15001);
    o = AvCharAnimAcquire(other, false);
    EXPECT_EQ(AvCharAnimGetSetCount(), 1u) << "gone by 75 s";
    AvCharAnimRelease(o);
    // Asked again, it is built anew.
    CCharAnimSet* rebuilt = AvCharAnimAcquire(model, false);
    EXPECT_EQ(AvCharAnimGetSetCount(), 2u);
    AvCharAnimRelease(rebuilt);
    // A held set stays through any number of sweeps.
    CCharAnimSet* held = AvCharAnimAcquire(model, false);
    for (int i = 0; i < 3; ++i) {
        TimeAdvance(70000);
        AvCharAnimRelease(AvCharAnimAcquire(other, false));
    }
    uint32_t id, index;
    EXPECT_TRUE(AvCharAnimChoose(held, 0, 0, &id, &index));
    AvCharAnimRelease(held);
    AvCharAnimRelease(AvCharAnimAcquire(model, false));
}

TEST_F(AvCharAnimTest, SpecialIdlesAttachPointsAndFlags) {
    const uint32_t special = 0x3036F616;  // one of the special idles: (id - 0x30000000) mod 23 is 4
    ASSERT_EQ((special - 0x30000000u) % 23, 4u);
    CCharAnimSet* set = AvCharAnimAcquire(Model(ANIM_FILE, {special, 0x3036F617}, {9, 0xFFFFFFFD, 5}), true);
    EXPECT_EQ(AvCharAnimRandomSpecial(set), special);
    const struct {
        uint32_t key;
        bool has;
    } keys[] = {{9, true}, {0xFFFFFFFD, true}, {5, true}, {4, false}, {0xFFFFFFFE, false}};
    for (const auto& k : keys)
        EXPECT_EQ(AvCharAnimHasAttachPoint(set, k.key), k.has) << k.key;
    AvCharAnimRelease(set);
    CCharAnimSet* plain = AvCharAnimAcquire(Model(OTHER_FILE, {special}), false);
    EXPECT_EQ(AvCharAnimRandomSpecial(plain), AV_SEQ_NONE) << "not collected";
    AvCharAnimRelease(plain);

    const struct {
        unsigned current, next;
        uint32_t play, transition;
    } flags[] = {
        {CHAR_ANIMATIONS, 3, 0, 0},     // its inverted word has 0x20
        {CHAR_ANIMATIONS, 35, 0x20, 0x20},
        {17, 36, 0x1, 0x28},            // the current row's play flags join
        {55, 62, 0x400, 0x430},
    };
    for (const auto& f : flags) {
        uint32_t play, transition;
        AvCharAnimGetFlags(f.current, f.next, &play, &transition);
        EXPECT_EQ(play, f.play) << f.current << " to " << f.next;
        EXPECT_EQ(transition, f.transition) << f.current << " to " << f.next;
    }
}

TEST_F(AvCharAnimTest, AFileWithSequenceIdsOutOfOrderKeepsWhatCameInOrder) {
    uint32_t low = std::min(Id(0, 'u'), Id(1, 'u')), high = std::max(Id(0, 'u'), Id(1, 'u'));
    unsigned lowAnim = low == Id(0, 'u') ? 0 : 1;
    m_log.Read();
    CCharAnimSet* set = AvCharAnimAcquire(Model(ANIM_FILE, {low, high, low + 1}, {}, false), false);
    EXPECT_EQ(m_log.ReadErrors().size(), 1u);
    uint32_t id, index;
    EXPECT_TRUE(AvCharAnimChoose(set, 0, lowAnim, &id, &index));
    EXPECT_TRUE(AvCharAnimChoose(set, 0, 1 - lowAnim, &id, &index));
    EXPECT_EQ(id, high);
    AvCharAnimRelease(set);
}

}  // namespace
