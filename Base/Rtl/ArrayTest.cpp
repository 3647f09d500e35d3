#include "Base/Rtl/Array.h"

#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

template <class A>
std::vector<int> Values(const A& array) {
    return std::vector<int>(array.Ptr(), array.Term());
}

TArray<int> Filled(unsigned count) {
    TArray<int> array(16);
    for (unsigned i = 0; i < count; ++i)
        array.Add((int)i);
    return array;
}

// An element type with its own copy, counting the live ones.
struct Counted {
    static int s_live;
    std::string text;

    Counted() { ++s_live; }
    explicit Counted(std::string t) : text(std::move(t)) { ++s_live; }
    Counted(const Counted& other) : text(other.text) { ++s_live; }
    Counted(Counted&& other) : text(std::move(other.text)) { ++s_live; }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) = default;
    ~Counted() { --s_live; }
};
int Counted::s_live;

} // namespace

TEST(Array, GrowthPolicy) {
    struct Case {
        unsigned count, alloc, step;
        unsigned expected, expectedStep;
    };
    const Case cases[] = {
        {100, 0, 16, 100, 16},   // empty: exactly the request
        {30, 10, 16, 30, 16},    // at least twice and the step: exactly
        {5, 4, 64, 8, 64},       // below the step: doubles
        {9, 4, 64, 9, 64},       // below the step, beyond double: exactly
        {17, 16, 16, 32, 16},    // one step
        {50, 32, 16, 64, 16},    // a step or more beyond: rounded up to steps
        {49, 48, 16, 64, 16},
        {257, 256, 16, 288, 32}, // sixteen steps and more: the step doubles
        {300, 288, 32, 320, 32},
    };
    for (const Case& c : cases) {
        unsigned step = c.step;
        EXPECT_EQ(ArrayGrowCapacity(c.count, c.alloc, &step), c.expected) << c.count << " in " << c.alloc;
        EXPECT_EQ(step, c.expectedStep) << c.count << " in " << c.alloc;
    }
}

TEST(Array, AddingOneAtATimeWithStepSixteen) {
    TArray<int> array(16);
    std::vector<unsigned> capacities;
    for (int i = 0; i < 257; ++i) {
        array.Add(i);
        if (capacities.empty() || capacities.back() != array.Capacity())
            capacities.push_back(array.Capacity());
    }
    std::vector<unsigned> expected = {1, 2, 4, 8, 16};
    for (unsigned c = 32; c <= 256; c += 16)
        expected.push_back(c);
    expected.push_back(288);
    EXPECT_EQ(capacities, expected);
    EXPECT_EQ(array.GrowthStep(), 32u);
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(array[i], i);
}

TEST(Array, EmptyArrayGetsExactlyTheRequest) {
    TArray<int> array(16);
    array.SetCount(100);
    EXPECT_EQ(array.Count(), 100u);
    EXPECT_EQ(array.Capacity(), 100u);
    EXPECT_EQ(array.Bytes(), 100 * sizeof(int));
    EXPECT_EQ(array.Term(), array.Ptr() + 100);
}

TEST(Array, SetCountZeroClearsOnlyNewElements) {
    TArray<int> array(4);
    array.SetCount(3);
    for (int i = 0; i < 3; ++i)
        array[i] = -1;
    array.Trim(1);
    array.SetCountZero(6);
    EXPECT_EQ(Values(array), (std::vector<int>{-1, 0, 0, 0, 0, 0}));
}

TEST(Array, CapacityAndClear) {
    TArray<int> array = Filled(10);
    array.SetCapacity(40);
    EXPECT_EQ(array.Capacity(), 40u);
    EXPECT_EQ(Values(array), Values(Filled(10)));
    array.SetCapacity(4);
    EXPECT_EQ(array.Capacity(), 4u);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 2, 3}));
    array.Clear();
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_EQ(array.Capacity(), 0u);
    EXPECT_EQ(array.Ptr(), nullptr);
    array.Add(5);
    EXPECT_EQ(Values(array), (std::vector<int>{5}));
}

TEST(Array, Deletions) {
    struct Case {
        const char* name;
        void (*run)(TArray<int>*);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"ordered first", [](TArray<int>* a) { a->DeleteOrdered(0); }, {1, 2, 3, 4, 5}},
        {"ordered middle", [](TArray<int>* a) { a->DeleteOrdered(2); }, {0, 1, 3, 4, 5}},
        {"ordered last", [](TArray<int>* a) { a->DeleteOrdered(5); }, {0, 1, 2, 3, 4}},
        {"unordered middle", [](TArray<int>* a) { a->DeleteUnordered(1); }, {0, 5, 2, 3, 4}},
        {"unordered last", [](TArray<int>* a) { a->DeleteUnordered(5); }, {0, 1, 2, 3, 4}},
        {"range", [](TArray<int>* a) { a->DeleteRange(1, 3); }, {0, 4, 5}},
        {"range to end", [](TArray<int>* a) { a->DeleteRange(4, 2); }, {0, 1, 2, 3}},
        {"empty range", [](TArray<int>* a) { a->DeleteRange(6, 0); }, {0, 1, 2, 3, 4, 5}},
        {"move down overlapping", [](TArray<int>* a) { a->Move(0, 2, 3); }, {2, 3, 4, 3, 4, 5}},
        {"move up overlapping", [](TArray<int>* a) { a->Move(2, 0, 3); }, {0, 1, 0, 1, 2, 5}},
        {"pop", [](TArray<int>* a) { EXPECT_EQ(a->Pop(), 5); }, {0, 1, 2, 3, 4}},
        {"trim", [](TArray<int>* a) { a->Trim(2); }, {0, 1}},
    };
    for (const Case& c : cases) {
        TArray<int> array = Filled(6);
        c.run(&array);
        EXPECT_EQ(Values(array), c.expected) << c.name;
    }
}

TEST(Array, AddRangeFromItsOwnStorageSurvivesGrowth) {
    TArray<int> array = Filled(4);
    array.SetCapacity(4);
    EXPECT_EQ(array.Add(array.Ptr() + 1, 3), 4u);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(array.Add(array.Top()), 7u);
    EXPECT_EQ(array.Top(), 3);
}

TEST(Array, TwoByteTopPopAndWordAppend) {
    TArray<char16_t> words(128);
    const char16_t text[] = u"abc";
    EXPECT_EQ(ArrayWordAppend(&words, text, 3), 0u);
    EXPECT_EQ(ArrayWordAppend(&words, text, 2), 3u);
    EXPECT_EQ(std::u16string(words.Ptr(), words.Count()), u"abcab");
    *TArrayTop2(&words) = u'z';
    EXPECT_EQ(TArrayPop2(&words), u'z');
    EXPECT_EQ(TArrayPop2(&words), u'a');
    EXPECT_EQ(std::u16string(words.Ptr(), words.Count()), u"abc");
}

TEST(ArrayDeathTest, TwoByteTopAndPopOfEmptyStop) {
    TArray<char16_t> words;
    EXPECT_ASSERT(TArrayTop2(&words), "m_count");
    EXPECT_ASSERT(TArrayPop2(&words), "this->m_count");
}

TEST(Array, ElementsWithTheirOwnCopyAreConstructedMovedAndDestroyed) {
    Counted::s_live = 0;
    {
        TArray<Counted> array(2);
        for (int i = 0; i < 40; ++i)
            array.Add(Counted(std::to_string(i)));
        EXPECT_EQ(Counted::s_live, 40);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(array[i].text, std::to_string(i));

        array.DeleteOrdered(0);
        array.DeleteUnordered(0);
        array.DeleteRange(0, 2);
        EXPECT_EQ(Counted::s_live, 36);
        EXPECT_EQ(array[0].text, "3");
        EXPECT_EQ(array[1].text, "4");
        array.SetCount(38);
        EXPECT_EQ(Counted::s_live, 38);
        EXPECT_EQ(array.Top().text, "");

        array.Add(array.Ptr(), 3);
        EXPECT_EQ(array.Top().text, "5");
        EXPECT_EQ(array.Pop().text, "5");
        EXPECT_EQ(Counted::s_live, 40);

        TArray<Counted> moved(std::move(array));
        EXPECT_EQ(array.Count(), 0u);
        EXPECT_EQ(moved.Count(), 40u);
        moved.Trim(10);
        EXPECT_EQ(Counted::s_live, 10);
    }
    EXPECT_EQ(Counted::s_live, 0);
}

TEST(Array, ExactFormHoldsExactlyItsCount) {
    TArrayExact<int> array;
    for (int i = 0; i < 5; ++i) {
        array.Add(i);
        EXPECT_EQ(array.Capacity(), array.Count());
    }
    array.SetCount(9);
    EXPECT_EQ(array.Capacity(), 9u);
    array.SetCountZero(12);
    EXPECT_EQ(array[11], 0);
    array.SetCount(3);
    EXPECT_EQ(array.Capacity(), 3u);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 2}));
    array.SetCount(0);
    EXPECT_EQ(array.Ptr(), nullptr);
    static_assert(sizeof(TArrayExact<int>) == sizeof(void*) + 2 * sizeof(unsigned));
}

TEST(BitArray, SetFromBytesTrims) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {{}, {}},
        {{0, 0, 0}, {}},
        {{1}, {1}},
        {{0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A}, {0x12345678, 0x9ABC}},
        {{0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, {0xFF}},
    };
    for (const Case& c : cases) {
        TBitArray bits;
        bits.SetBits(200, 8, 0xAB);  // replaced, not kept
        bits.SetBytes(c.bytes.data(), (unsigned)c.bytes.size());
        EXPECT_EQ(std::vector<uint32_t>(bits.Ptr(), bits.Term()), c.words) << c.bytes.size() << " bytes";
    }
}

TEST(BitArray, SetFieldsAcrossWords) {
    struct Case {
        unsigned bit, count;
        uint32_t value;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {0, 1, 1, {1}},
        {31, 1, 1, {0x80000000}},
        {32, 1, 1, {0, 1}},
        {28, 8, 0xAB, {0xB0000000, 0xA}},
        {0, 32, 0xFFFFFFFF, {0xFFFFFFFF}},
        {16, 32, 0x12345678, {0x56780000, 0x1234}},
        {70, 3, 5, {0, 0, 5 << 6}},
        {70, 3, 0, {}},
        {5, 0, 0, {}},
    };
    for (const Case& c : cases) {
        TBitArray bits;
        bits.SetBits(c.bit, c.count, c.value);
        EXPECT_EQ(std::vector<uint32_t>(bits.Ptr(), bits.Term()), c.words) << c.bit << "+" << c.count;
    }

    // Overwriting a field clears its old bits and trims.
    TBitArray bits;
    bits.SetBits(30, 4, 0xF);
    bits.SetBits(30, 4, 0x1);
    EXPECT_EQ(std::vector<uint32_t>(bits.Ptr(), bits.Term()), (std::vector<uint32_t>{0x40000000}));
    bits.SetBits(30, 4, 0);
    EXPECT_EQ(bits.Count(), 0u);
}

TEST(BitArray, BitsOrAndSearch) {
    TBitArray a;
    for (unsigned bit : {3u, 31u, 32u, 95u})
        a.SetBit(bit);
    EXPECT_TRUE(a.TestBit(31));
    EXPECT_FALSE(a.TestBit(30));
    EXPECT_FALSE(a.TestBit(5000));
    EXPECT_EQ(a.Count(), 3u);

    struct Search {
        unsigned from;
        int set, clear;
    };
    const Search searches[] = {
        {0, 3, 0}, {3, 3, 4}, {4, 31, 4}, {31, 31, 33}, {33, 95, 33}, {95, 95, 96}, {96, -1, 96}, {1000, -1, 1000},
    };
    for (const Search& s : searches) {
        EXPECT_EQ(a.FindNextSet(s.from), s.set) << s.from;
        EXPECT_EQ(a.FindNextClear(s.from), s.clear) << s.from;
    }

    TBitArray full;
    full.SetBits(0, 32, 0xFFFFFFFF);
    EXPECT_EQ(full.FindNextClear(0), 32);

    TBitArray b;
    b.SetBit(0);
    b.SetBit(130);
    a.Or(b);
    EXPECT_EQ(std::vector<uint32_t>(a.Ptr(), a.Term()), (std::vector<uint32_t>{0x80000009, 1, 0x80000000, 0, 4}));

    a.ClearBit(130);
    EXPECT_EQ(a.Count(), 3u);
    a.ClearBit(5000);
    EXPECT_EQ(a.Count(), 3u);
}

static void IndexPastEnd() {
    TArray<int> array;
    array.SetCount(2);
    array[2] = 0;
}

static void ConstIndexPastEnd() {
    const TArray<int> array;
    (void)array[0];
}

static void TopOfEmpty() {
    TArray<int> array;
    array.Top();
}

static void PopEmpty() {
    TArray<int> array;
    array.Pop();
}

static void DeleteOrderedPastEnd() {
    TArray<int> array = Filled(2);
    array.DeleteOrdered(2);
}

static void DeleteUnorderedPastEnd() {
    TArray<int> array = Filled(2);
    array.DeleteUnordered(2);
}

static void MoveDestPastEnd() {
    TArray<int> array = Filled(4);
    array.Move(2, 0, 3);
}

static void MoveSourcePastEnd() {
    TArray<int> array = Filled(4);
    array.Move(0, 2, 3);
}

static void DeleteRangePastEnd() {
    TArray<int> array = Filled(4);
    array.DeleteRange(2, 3);
}

static void TrimUp() {
    TArray<int> array = Filled(4);
    array.Trim(5);
}

static void CopyOverlapping() {
    int values[4] = {};
    ArrayCopy(values + 1, values, 2);
}

static void FieldTooWide() {
    TBitArray bits;
    bits.SetBits(0, 4, 0x10);
}

TEST(ArrayDeathTest, PreconditionsStop) {
    struct Case {
        void (*run)();
        const char* expression;
    };
    const Case cases[] = {
        {IndexPastEnd, "index < m_count"},
        {ConstIndexPastEnd, "index < m_count"},
        {TopOfEmpty, "m_count"},
        {PopEmpty, "this->m_count"},
        {DeleteOrderedPastEnd, "index < this->m_count"},
        {DeleteUnorderedPastEnd, "index < this->m_count"},
        {MoveDestPastEnd, "destIndex + count <= this->m_count"},
        {MoveSourcePastEnd, "sourceIndex + count <= this->m_count"},
        {DeleteRangePastEnd, "index + count <= m_count"},
        {TrimUp, "count <= this->m_count"},
        {CopyOverlapping, "(dest + count <= source) || (source + count <= dest)"},
        {FieldTooWide, "(count == 8 * sizeof(value)) || !(value >> count)"},
    };
    for (const Case& c : cases)
        EXPECT_ASSERT(c.run(), c.expression);
    EXPECT_EXIT(IndexPastEnd(), ::testing::ExitedWithCode(1), TestAssertPattern("index < m_count") + "Array\\(");
    EXPECT_EXIT(FieldTooWide(), ::testing::ExitedWithCode(1),
                TestAssertPattern("(count == 8 * sizeof(value)) || !(value >> count)") + "Array\\.cpp\\(");
}
