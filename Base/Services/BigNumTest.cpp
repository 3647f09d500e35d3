#include "Base/Services/BigNum.h"

#include "Tests/Support/TestSupport.h"

#include <gmp.h>

#include <random>
#include <string>
#include <vector>

namespace {

// GMP holds the reference value of every number the tests build.
struct Mpz {
    mpz_t v;
    Mpz() { mpz_init(v); }
    ~Mpz() { mpz_clear(v); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
};

void ToMpz(Mpz* out, const BigNum& num) {
    mpz_import(out->v, num.Count(), -1, sizeof(uint32_t), 0, 0, num.m_data);
}

void FromWords(BigNum* num, const std::vector<uint32_t>& words) {
    BigNumSetBytes(num, (unsigned)(words.size() * 4), words.data());
}

std::string Hex(const BigNum& num) {
    Mpz m;
    ToMpz(&m, num);
    char* text = mpz_get_str(nullptr, 16, m.v);
    std::string s(text);
    free(text);
    return s;
}

std::string Hex(const Mpz& m) {
    char* text = mpz_get_str(nullptr, 16, m.v);
    std::string s(text);
    free(text);
    return s;
}

bool IsTrimmed(const BigNum& num) {
    return !num.Count() || num.m_data[num.Count() - 1];
}

// Random words with the patterns that stress carries and quotient estimates mixed in.
class WordSource {
public:
    explicit WordSource(uint32_t seed) : m_random(seed) {}

    uint32_t Word() {
        switch (m_random() % 8) {
            case 0:
                return 0;
            case 1:
                return 0xFFFFFFFF;
            case 2:
                return 0x80000000;
            default:
                return (uint32_t)m_random();
        }
    }

    std::vector<uint32_t> Words(unsigned count) {
        std::vector<uint32_t> words(count);
        for (uint32_t& w : words)
            w = Word();
        return words;
    }

    unsigned Below(unsigned n) { return (unsigned)(m_random() % n); }

private:
    std::mt19937 m_random;
};

}  // namespace

TEST(BigNum, SetBytesFillsWordsAndTrims) {
    struct Case {
        std::vector<uint8_t> bytes;
        unsigned words;
        uint32_t low;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{0, 0, 0, 0, 0}, 0, 0},
        {{0x01, 0x02, 0x03}, 1, 0x030201},
        {{0x01, 0x02, 0x03, 0x04, 0x05}, 2, 0x04030201},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, 1, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        BigNum num;
        BigNumSetValue(&num, 0x12345678);  // earlier content must not leak into the top word
        BigNumSetCount(&num, 3);
        num[2] = 0xAAAAAAAA;
        BigNumSetBytes(&num, (unsigned)c.bytes.size(), c.bytes.data());
        EXPECT_EQ(num.Count(), c.words);
        if (c.words) {
            EXPECT_EQ(num[0], c.low);
        }
        EXPECT_TRUE(IsTrimmed(num));
    }

    BigNum two;
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    BigNumSetBytes(&two, 5, bytes);
    EXPECT_EQ(two[1], 5u);
}

TEST(BigNum, ByteCountComesInWholeWords) {
    BigNum num;
    BigNumSetValue(&num, 0xFFFFFFFF);
    const void* data = nullptr;
    EXPECT_EQ(BigNumGetByteCount(num, &data), 4u);
    EXPECT_EQ(data, num.m_data);
    BigNum one;
    BigNumSetValue(&one, 1);
    BigNum sum;
    BigNumShiftLeft(&sum, num, 1);  // 2^33 - 2
    BigNumShiftRight(&sum, sum, 1);  // 2^32 - 1 again
    EXPECT_EQ(BigNumCompare(sum, num), 0);
    BigNumSetBits(&sum, 32, 1);  // 2^32
    EXPECT_EQ(BigNumGetByteCount(sum, nullptr), 8u);
    BigNumSetValue(&num, 0);
    EXPECT_EQ(BigNumGetByteCount(num, nullptr), 0u);
}

TEST(BigNum, SetBitsAgreesWithGmp) {
    const unsigned cases[][2] = {{0, 0}, {0, 1}, {5, 0}, {31, 1}, {32, 1}, {3, 29}, {3, 30}, {0, 64}, {17, 100}};
    for (const auto& c : cases) {
        BigNum num;
        BigNumSetBits(&num, c[0], c[1]);
        Mpz expected, got;
        for (unsigned b = c[0]; b < c[0] + c[1]; ++b)
            mpz_setbit(expected.v, b);
        ToMpz(&got, num);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0) << c[0] << "+" << c[1];
        EXPECT_TRUE(IsTrimmed(num));
    }
}

TEST(BigNum, ShiftCompareMultiplySquareAgreeWithGmp) {
    WordSource source(1401);
    for (int iter = 0; iter < 2000; ++iter) {
        BigNum a, b;
        FromWords(&a, source.Words(source.Below(40)));
        FromWords(&b, source.Words(source.Below(40)));
        Mpz ma, mb, expected, got;
        ToMpz(&ma, a);
        ToMpz(&mb, b);

        int sign = mpz_cmp(ma.v, mb.v);
        EXPECT_EQ(BigNumCompare(a, b), sign > 0 ? 1 : sign < 0 ? -1 : 0);

        unsigned bits = source.Below(32);
        BigNum shifted;
        BigNumShiftLeft(&shifted, a, bits);
        mpz_mul_2exp(expected.v, ma.v, bits);
        ToMpz(&got, shifted);
        ASSERT_EQ(mpz_cmp(got.v, expected.v), 0) << Hex(a) << " << " << bits;
        BigNumShiftRight(&shifted, a, bits);
        mpz_fdiv_q_2exp(expected.v, ma.v, bits);
        ToMpz(&got, shifted);
        ASSERT_EQ(mpz_cmp(got.v, expected.v), 0) << Hex(a) << " >> " << bits;
        EXPECT_TRUE(IsTrimmed(shifted));

        BigNum product;
        BigNumMultiply(&product, a, b);
        mpz_mul(expected.v, ma.v, mb.v);
        ToMpz(&got, product);
        ASSERT_EQ(mpz_cmp(got.v, expected.v), 0) << Hex(a) << " * " << Hex(b);
        EXPECT_TRUE(IsTrimmed(product));

        BigNumSquare(&product, a);
        mpz_mul(expected.v, ma.v, ma.v);
        ToMpz(&got, product);
        ASSERT_EQ(mpz_cmp(got.v, expected.v), 0) << Hex(a) << "^2";
        EXPECT_TRUE(IsTrimmed(product));
    }
}

TEST(BigNum, DivideAgreesWithGmp) {
    WordSource source(1402);
    for (int iter = 0; iter < 5000; ++iter) {
        unsigned denomWords = 1 + source.Below(20);
        std::vector<uint32_t> d = source.Words(denomWords);
        if (!d.back())
            d.back() = 1 + source.Below(0xFFFF);
        BigNum numer, denom, remainder, quotient;
        FromWords(&numer, source.Words(source.Below(45)));
        FromWords(&denom, d);
        Mpz mn, md, q, r, got;
        ToMpz(&mn, numer);
        ToMpz(&md, denom);
        mpz_fdiv_qr(q.v, r.v, mn.v, md.v);

        BigNumDivide(numer, denom, &remainder, &quotient);
        ToMpz(&got, quotient);
        ASSERT_EQ(mpz_cmp(got.v, q.v), 0) << Hex(numer) << " / " << Hex(denom);
        ToMpz(&got, remainder);
        ASSERT_EQ(mpz_cmp(got.v, r.v), 0) << Hex(numer) << " % " << Hex(denom);
        EXPECT_TRUE(IsTrimmed(quotient));
        EXPECT_TRUE(IsTrimmed(remainder));

        BigNum modulo;
        BigNumModulo(&modulo, numer, denom);
        EXPECT_EQ(BigNumCompare(modulo, remainder), 0);
    }
}

// Denominators just above a power of two of the word size make the quotient estimate
// fall short the most, so the correction steps run most often.
TEST(BigNum, DivideByNearlyNormalizedDenominators) {
    WordSource source(1403);
    const uint32_t tops[] = {0x80000000, 0x80000001, 0xFFFFFFFF, 1, 2};
    for (uint32_t top : tops) {
        for (int iter = 0; iter < 300; ++iter) {
            std::vector<uint32_t> d(1 + source.Below(6), 0);
            if (iter & 1) {
                for (uint32_t& w : d)
                    w = source.Word();
            }
            d.back() = top;
            std::vector<uint32_t> n = source.Words(d.size() + source.Below(8));
            if (!n.empty())
                n.back() = top - 1 ? top - 1 : 0xFFFFFFFF;
            BigNum numer, denom, remainder, quotient;
            FromWords(&numer, n);
            FromWords(&denom, d);
            Mpz mn, md, q, r, got;
            ToMpz(&mn, numer);
            ToMpz(&md, denom);
            mpz_fdiv_qr(q.v, r.v, mn.v, md.v);
            BigNumDivide(numer, denom, &remainder, &quotient);
            ToMpz(&got, quotient);
            ASSERT_EQ(mpz_cmp(got.v, q.v), 0) << Hex(numer) << " / " << Hex(denom);
            ToMpz(&got, remainder);
            ASSERT_EQ(mpz_cmp(got.v, r.v), 0) << Hex(numer) << " % " << Hex(denom);
        }
    }
}

TEST(BigNum, DivideBySmallerOrLargerAndWithAliasing) {
    BigNum small, large, remainder, quotient;
    BigNumSetValue(&small, 12345);
    FromWords(&large, {1, 2, 3});
    BigNumSetValue(&quotient, 99);
    BigNumDivide(small, large, &remainder, &quotient);
    EXPECT_EQ(quotient.Count(), 0u);
    EXPECT_EQ(BigNumCompare(remainder, small), 0);

    // Every output may be an operand.
    WordSource source(1404);
    for (int iter = 0; iter < 200; ++iter) {
        std::vector<uint32_t> nw = source.Words(1 + source.Below(12));
        std::vector<uint32_t> dw = source.Words(1 + source.Below(6));
        dw.back() |= 1 + source.Below(0xFF);
        BigNum n, d, r, q, expectedR, expectedQ;
        FromWords(&n, nw);
        FromWords(&d, dw);
        BigNumDivide(n, d, &expectedR, &expectedQ);

        BigNumDivide(n, d, &n, &q);  // remainder onto the numerator
        EXPECT_EQ(BigNumCompare(n, expectedR), 0);
        EXPECT_EQ(BigNumCompare(q, expectedQ), 0);

        FromWords(&n, nw);
        BigNumDivide(n, d, &r, &n);  // quotient onto the numerator
        EXPECT_EQ(BigNumCompare(n, expectedQ), 0);
        EXPECT_EQ(BigNumCompare(r, expectedR), 0);

        FromWords(&n, nw);
        BigNumDivide(n, d, &d, nullptr);  // remainder onto the denominator
        EXPECT_EQ(BigNumCompare(d, expectedR), 0);

        FromWords(&n, nw);
        FromWords(&d, dw);
        BigNumDivide(n, d, nullptr, &d);  // quotient onto the denominator
        EXPECT_EQ(BigNumCompare(d, expectedQ), 0);

        FromWords(&d, dw);
        BigNumMultiply(&n, n, d);  // product onto an operand, then back
        BigNumDivide(n, d, &r, &n);
        FromWords(&d, nw);
        EXPECT_EQ(BigNumCompare(n, d), 0);
        EXPECT_EQ(r.Count(), 0u);
    }
}

TEST(BigNum, ModExpAgreesWithGmp) {
    WordSource source(1405);
    for (int iter = 0; iter < 300; ++iter) {
        unsigned modWords = 1 + source.Below(17);
        std::vector<uint32_t> mw = source.Words(modWords);
        if (!mw.back())
            mw.back() = 1 + source.Below(0xFFFFFF);
        if (modWords == 1 && mw[0] < 2)
            mw[0] = 2;
        BigNum base, exponent, modulus, result;
        FromWords(&base, source.Words(source.Below(20)));  // the base may exceed the modulus
        FromWords(&exponent, source.Words(source.Below(17)));
        FromWords(&modulus, mw);
        Mpz mb, me, mm, expected, got;
        ToMpz(&mb, base);
        ToMpz(&me, exponent);
        ToMpz(&mm, modulus);
        mpz_powm(expected.v, mb.v, me.v, mm.v);
        BigNumModExp(&result, base, exponent, modulus);
        ToMpz(&got, result);
        ASSERT_EQ(mpz_cmp(got.v, expected.v), 0)
            << Hex(base) << " ^ " << Hex(exponent) << " mod " << Hex(modulus) << " = " << Hex(expected);
        EXPECT_TRUE(IsTrimmed(result));
    }
}

TEST(BigNum, ModExpOfTheKeyExchangeSize) {
    WordSource source(1406);
    for (int iter = 0; iter < 20; ++iter) {
        std::vector<uint32_t> mw = source.Words(16);
        mw.back() |= 0x80000000;
        mw[0] |= 1;
        BigNum base, exponent, modulus, result;
        FromWords(&base, source.Words(16));
        FromWords(&exponent, source.Words(16));
        FromWords(&modulus, mw);
        Mpz mb, me, mm, expected, got;
        ToMpz(&mb, base);
        ToMpz(&me, exponent);
        ToMpz(&mm, modulus);
        mpz_powm(expected.v, mb.v, me.v, mm.v);
        BigNumModExp(&base, base, exponent, modulus);  // the result may replace the base
        ToMpz(&got, base);
        ASSERT_EQ(mpz_cmp(got.v, expected.v), 0) << Hex(expected);
    }
}

// Moduli too wide for the Montgomery limbs take the division path, odd or even.
TEST(BigNum, ModExpOfWideModuli) {
    WordSource source(1408);
    for (int iter = 0; iter < 6; ++iter) {
        std::vector<uint32_t> mw = source.Words(82 + source.Below(10));
        mw.back() |= 1 + source.Below(0xFFFF);
        if (iter & 1)
            mw[0] |= 1;
        BigNum base, exponent, modulus, result;
        FromWords(&base, source.Words(90));
        FromWords(&exponent, source.Words(2));
        FromWords(&modulus, mw);
        Mpz mb, me, mm, expected, got;
        ToMpz(&mb, base);
        ToMpz(&me, exponent);
        ToMpz(&mm, modulus);
        mpz_powm(expected.v, mb.v, me.v, mm.v);
        BigNumModExp(&result, base, exponent, modulus);
        ToMpz(&got, result);
        ASSERT_EQ(mpz_cmp(got.v, expected.v), 0) << iter;
    }
}

TEST(BigNum, ModExpEdgeValues) {
    struct Case {
        uint32_t base, exponent, modulus, expected;
    };
    const Case cases[] = {
        {0, 5, 7, 0},           // 0^e = 0 for e > 0
        {0, 0, 7, 1},           // b^0 = 1 for m > 1
        {12345, 0, 7, 1},
        {3, 1, 7, 3},
        {10, 1, 7, 3},          // a base above the modulus is reduced
        {2, 10, 1000, 24},
        {5, 3, 1, 0},           // everything is 0 modulo 1
        {5, 0, 1, 0},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFB, 0x400},
    };
    for (const Case& c : cases) {
        BigNum base, exponent, modulus, result;
        BigNumSetValue(&base, c.base);
        BigNumSetValue(&exponent, c.exponent);
        BigNumSetValue(&modulus, c.modulus);
        Mpz mb, me, mm, expected;
        mpz_set_ui(mb.v, c.base);
        mpz_set_ui(me.v, c.exponent);
        mpz_set_ui(mm.v, c.modulus);
        mpz_powm(expected.v, mb.v, me.v, mm.v);
        BigNumModExp(&result, base, exponent, modulus);
        Mpz got;
        ToMpz(&got, result);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0) << c.base << "^" << c.exponent << " mod " << c.modulus;
        EXPECT_EQ(mpz_get_ui(got.v), c.expected) << c.base << "^" << c.exponent << " mod " << c.modulus;
    }
}

// Values worked out by hand from the generator: two steps of
// s = (48271 s mod 2^32 + s div 44488) and 0x7fffffff per word, first pass masked.
TEST(BigNum, RandomFollowsTheSeed) {
    BigNum seed, result;
    BigNumRandom(&result, 32, &seed);  // an empty seed becomes one zero word
    ASSERT_EQ(result.Count(), 1u);
    EXPECT_EQ(result[0], 0x1DF7C5F3u);
    ASSERT_EQ(seed.Count(), 1u);
    EXPECT_EQ(seed[0], 0x50491DF7u);

    // Same seed bytes, same number; the seed advances.
    BigNum seedA, seedB, a, b;
    FromWords(&seedA, {11, 22, 33});
    FromWords(&seedB, {11, 22, 33});
    BigNumRandom(&a, 64, &seedA);
    BigNumRandom(&b, 64, &seedB);
    EXPECT_EQ(BigNumCompare(a, b), 0);
    EXPECT_EQ(BigNumCompare(seedA, seedB), 0);
    BigNumRandom(&b, 64, &seedB);
    EXPECT_NE(BigNumCompare(a, b), 0);

    // Two of three seed words were used: the third becomes word 0.
    BigNum fresh;
    FromWords(&fresh, {11, 22, 33});
    EXPECT_EQ(seedA[0], 33u);
    EXPECT_NE(seedA[1], 11u);
    EXPECT_NE(seedA[2], 22u);

    // Past the seed's words the seed repeats without the mask.
    BigNum one, wide;
    FromWords(&one, {7});
    BigNumRandom(&wide, 96, &one);
    EXPECT_EQ(one.Count(), 1u);
    EXPECT_LE(wide.Count(), 3u);
}

TEST(BigNum, RandomKeepsBelowTheBitLength) {
    BigNum seed;
    FromWords(&seed, {0x12345678, 0x9ABCDEF0});
    for (unsigned bits : {1u, 5u, 31u, 33u, 63u, 100u, 511u, 512u}) {
        for (int iter = 0; iter < 50; ++iter) {
            BigNum num;
            BigNumRandom(&num, bits, &seed);
            EXPECT_LE(num.Count(), (bits + 31) / 32);
            EXPECT_TRUE(IsTrimmed(num));
            if (num.Count() && bits % 32 && num.Count() == (bits + 31) / 32) {
                EXPECT_EQ(num[num.Count() - 1] >> (bits % 32), 0u) << bits;
            }
        }
    }
    BigNum none;
    BigNumRandom(&none, 0, &seed);
    EXPECT_EQ(none.Count(), 0u);
}

TEST(BigNum, StorageBeyondTheStackTemporaries) {
    // Operands far above the stack buffers still divide and multiply correctly.
    WordSource source(1407);
    BigNum a, b, product, remainder, quotient;
    FromWords(&a, source.Words(300));
    FromWords(&b, source.Words(170));
    if (!b.Count())
        BigNumSetValue(&b, 3);
    BigNumMultiply(&product, a, b);
    BigNumDivide(product, b, &remainder, &quotient);
    EXPECT_EQ(BigNumCompare(quotient, a), 0);
    EXPECT_EQ(remainder.Count(), 0u);
    BigNumFree(&a);
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.m_data, nullptr);
}

static void SetBytesFromNull() {
    BigNum num;
    BigNumSetBytes(&num, 4, nullptr);
}

static void DivideByZero() {
    BigNum a, b, r;
    BigNumSetValue(&a, 5);
    BigNumDivide(a, b, &r, nullptr);
}

static void DivideIntoOneOutput() {
    BigNum a, b, r;
    BigNumSetValue(&a, 5);
    BigNumSetValue(&b, 3);
    BigNumDivide(a, b, &r, &r);
}

static void RandomOntoItsSeed() {
    BigNum a;
    BigNumSetValue(&a, 5);
    BigNumRandom(&a, 32, &a);
}

static void ShiftByAWord() {
    BigNum a, r;
    BigNumSetValue(&a, 5);
    BigNumShiftLeft(&r, a, 32);
}

static void ShrinkUpwards() {
    BigNum a;
    BigNumSetValue(&a, 5);
    BigNumShrink(&a, 2);
}

static void TrimUpwards() {
    BigNum a;
    BigNumSetValue(&a, 5);
    BigNumTrim(&a, 2);
}

// An untrimmed zero top word on either side of a comparison.
static void CompareUntrimmed(bool left) {
    BigNum untrimmed, one;
    BigNumSetCount(&untrimmed, 2);
    BigNumSetValue(&one, 1);
    if (left)
        BigNumCompare(untrimmed, one);
    else
        BigNumCompare(one, untrimmed);
}

TEST(BigNumDeath, PreconditionsStop) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(SetBytesFromNull(), "data || !bytes");
    EXPECT_ASSERT(DivideByZero(), "b.Count() && b[b.Count() - 1]");
    EXPECT_ASSERT(DivideIntoOneOutput(), "instance != remainder");
    EXPECT_ASSERT(RandomOntoItsSeed(), "seed != this");
    EXPECT_ASSERT(ShiftByAWord(), "b < 8 * sizeof(Val)");
    EXPECT_ASSERT(ShrinkUpwards(), "count <= this->m_count");
    EXPECT_ASSERT(TrimUpwards(), "count <= Count()");
    EXPECT_ASSERT(CompareUntrimmed(true), "!thisCount || (*this)[thisCount - 1]");
    EXPECT_ASSERT(CompareUntrimmed(false), "!compCount || a[compCount - 1]");
}
