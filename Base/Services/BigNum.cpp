#include "Base/Services/BigNum.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"

#include <utility>

typedef BigNum::Val Val;

// Temporaries up to this many words live on the stack: a 2,048-bit product and then some.
constexpr unsigned TEMP_WORDS = 136;

// ran0's mask (Numerical Recipes), applied on the first pass over the seed words.
constexpr uint32_t RANDOM_SEED_MASK = 123459876;

static void Reserve(BigNum* num, unsigned count) {
    if (count <= num->m_alloc)
        return;
    unsigned alloc = ArrayGrowCapacity(count, num->m_alloc, &num->m_growStep);
    if (num->m_borrowed) {
        // Borrowed storage is never grown: the number moves to the heap and forgets it.
        Val* data = (Val*)MEM_ALLOC((size_t)alloc * sizeof(Val), 0);
        if (num->m_count)
            MemCopy(data, num->m_data, num->m_count * sizeof(Val));
        num->m_data = data;
        num->m_borrowed = 0;
    } else {
        num->m_data = (Val*)MEM_REALLOC(num->m_data, (size_t)alloc * sizeof(Val), 0);
    }
    num->m_alloc = alloc;
}

static void TrimTop(BigNum* num) {
    unsigned count = num->m_count;
    while (count && !num->m_data[count - 1])
        --count;
    num->m_count = count;
}

namespace {

// A scratch number backed by a stack buffer when it fits (marked borrowed), else by the heap.
struct TempNum {
    BigNum num;
    alignas(16) Val stack[TEMP_WORDS];

    explicit TempNum(unsigned words) {
        if (words <= TEMP_WORDS) {
            num.m_data = stack;
            num.m_alloc = TEMP_WORDS;
            num.m_borrowed = 1;
        } else {
            Reserve(&num, words);
        }
    }
};

}  // namespace

BigNum::~BigNum() {
    BigNumFree(this);
}

int BigNum::Compare(const BigNum& a) const {
    unsigned thisCount = m_count;
    unsigned compCount = a.m_count;
    ASSERT(!thisCount || (*this)[thisCount - 1]);
    ASSERT(!compCount || a[compCount - 1]);
    if (thisCount != compCount)
        return thisCount > compCount ? 1 : -1;
    for (unsigned i = thisCount; i--;) {
        if (m_data[i] != a.m_data[i])
            return m_data[i] > a.m_data[i] ? 1 : -1;
    }
    return 0;
}

void BigNum::Shrink(unsigned count) {
    ASSERT(count <= this->m_count);
    m_count = count;
}

void BigNum::Trim(unsigned count) {
    ASSERT(count <= Count());
    m_count = count;
    TrimTop(this);
}

void BigNumInit(BigNum* num) {
    num->m_data = nullptr;
    num->m_alloc = 0;
    num->m_count = 0;
    num->m_growStep = BIGNUM_GROWTH_STEP;
    num->m_borrowed = 0;
}

void BigNumInitValue(BigNum* num, uint32_t value) {
    BigNumInit(num);
    BigNumSetValue(num, value);
}

void BigNumInitBytes(BigNum* num, unsigned bytes, const void* data) {
    BigNumInit(num);
    BigNumSetBytes(num, bytes, data);
}

void BigNumFree(BigNum* num) {
    if (!num->m_borrowed)
        MemFree(num->m_data);
    num->m_data = nullptr;
    num->m_alloc = 0;
    num->m_count = 0;
    num->m_borrowed = 0;
}

void BigNumSetValue(BigNum* num, uint32_t value) {
    if (!value) {
        num->m_count = 0;
        return;
    }
    Reserve(num, 1);
    num->m_data[0] = value;
    num->m_count = 1;
}

void BigNumSetBytes(BigNum* num, unsigned bytes, const void* data) {
    ASSERT(data || !bytes);
    unsigned count = (bytes + 3) / 4;
    Reserve(num, count);
    if (count) {
        num->m_data[count - 1] = 0;
        MemCopy(num->m_data, data, bytes);
    }
    num->m_count = count;
    TrimTop(num);
}

void BigNumCopy(BigNum* dst, const BigNum& src) {
    if (dst == &src)
        return;
    Reserve(dst, src.m_count);
    if (src.m_count)
        MemCopy(dst->m_data, src.m_data, src.m_count * sizeof(Val));
    dst->m_count = src.m_count;
}

unsigned BigNumGetByteCount(const BigNum& num, const void** data) {
    if (data)
        *data = num.m_data;
    return num.m_count * sizeof(Val);
}

void BigNumSetCount(BigNum* num, unsigned count) {
    Reserve(num, count);
    if (count > num->m_count)
        MemZero(num->m_data + num->m_count, (count - num->m_count) * sizeof(Val));
    num->m_count = count;
}

void BigNumShrink(BigNum* num, unsigned count) {
    num->Shrink(count);
}

void BigNumTrim(BigNum* num, unsigned count) {
    num->Trim(count);
}

void BigNumSetBits(BigNum* num, unsigned first, unsigned count) {
    if (!count) {
        num->m_count = 0;
        return;
    }
    unsigned last = first + count - 1;
    unsigned words = last / 32 + 1;
    Reserve(num, words);
    Val* w = num->m_data;
    for (unsigned i = 0; i < words; ++i) {
        unsigned lo = i * 32;
        unsigned from = first > lo ? first - lo : 0;
        unsigned to = last < lo + 31 ? last - lo : 31;
        w[i] = (from > to || first > lo + 31) ? 0 : (Val)((0xFFFFFFFFu >> (31 - (to - from))) << from);
    }
    num->m_count = words;
}

// dst[0..count] = src[0..count) << bits (one word longer); dst may equal src.
static void ShiftLeftWords(Val* dst, const Val* src, unsigned count, unsigned bits) {
    Val carry = 0;
    for (unsigned i = 0; i < count; ++i) {
        Val w = src[i];
        dst[i] = bits ? (w << bits) | carry : w;
        carry = bits ? w >> (32 - bits) : 0;
    }
    dst[count] = carry;
}

// dst[0..count) = src[0..count) >> bits; dst may equal src.
static void ShiftRightWords(Val* dst, const Val* src, unsigned count, unsigned bits) {
    if (!bits) {
        if (dst != src && count)
            MemCopy(dst, src, count * sizeof(Val));
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        Val hi = i + 1 < count ? src[i + 1] : 0;
        dst[i] = (src[i] >> bits) | (hi << (32 - bits));
    }
}

void BigNumShiftLeft(BigNum* dst, const BigNum& src, unsigned b) {
    ASSERT(b < 8 * sizeof(Val));
    unsigned count = src.m_count;
    if (!count) {
        dst->m_count = 0;
        return;
    }
    Reserve(dst, count + 1);
    ShiftLeftWords(dst->m_data, src.m_data, count, b);
    dst->m_count = count + 1;
    TrimTop(dst);
}

void BigNumShiftRight(BigNum* dst, const BigNum& src, unsigned b) {
    ASSERT(b < 8 * sizeof(Val));
    unsigned count = src.m_count;
    Reserve(dst, count);
    ShiftRightWords(dst->m_data, src.m_data, count, b);
    dst->m_count = count;
    TrimTop(dst);
}

int BigNumCompare(const BigNum& a, const BigNum& b) {
    return a.Compare(b);
}

// out[0..na + nb) = a * b; out overlaps neither operand.
static void MulWords(Val* out, const Val* a, unsigned na, const Val* b, unsigned nb) {
    for (unsigned j = 0; j < nb; ++j)
        out[j] = 0;
    for (unsigned i = 0; i < na; ++i) {
        uint64_t ai = a[i];
        uint64_t carry = 0;
        Val* o = out + i;
        for (unsigned j = 0; j < nb; ++j) {
            uint64_t t = ai * b[j] + o[j] + carry;
            o[j] = (Val)t;
            carry = t >> 32;
        }
        o[nb] = (Val)carry;
    }
}

// out[0..2n) = a²: each cross product once, doubled, then the squares added.
static void SqrWords(Val* out, const Val* a, unsigned n) {
    for (unsigned k = 0; k < 2 * n; ++k)
        out[k] = 0;
    for (unsigned i = 0; i + 1 < n; ++i) {
        uint64_t ai = a[i];
        uint64_t carry = 0;
        for (unsigned j = i + 1; j < n; ++j) {
            uint64_t t = ai * a[j] + out[i + j] + carry;
            out[i + j] = (Val)t;
            carry = t >> 32;
        }
        out[i + n] = (Val)carry;
    }
    Val top = 0;
    for (unsigned k = 0; k < 2 * n; ++k) {
        Val w = out[k];
        out[k] = (w << 1) | top;
        top = w >> 31;
    }
    uint64_t carry = 0;
    for (unsigned i = 0; i < n; ++i) {
        uint64_t t = (uint64_t)a[i] * a[i] + out[2 * i] + carry;
        out[2 * i] = (Val)t;
        t = (t >> 32) + out[2 * i + 1];
        out[2 * i + 1] = (Val)t;
        carry = t >> 32;
    }
}

static void MultiplyInto(BigNum* dst, const BigNum& a, const BigNum& b) {
    unsigned na = a.m_count, nb = b.m_count;
    if (!na || !nb) {
        dst->m_count = 0;
        return;
    }
    Reserve(dst, na + nb);
    MulWords(dst->m_data, a.m_data, na, b.m_data, nb);
    dst->m_count = na + nb;
    TrimTop(dst);
}

static void SquareInto(BigNum* dst, const BigNum& a) {
    unsigned n = a.m_count;
    if (!n) {
        dst->m_count = 0;
        return;
    }
    Reserve(dst, 2 * n);
    SqrWords(dst->m_data, a.m_data, n);
    dst->m_count = 2 * n;
    TrimTop(dst);
}

void BigNumMultiply(BigNum* dst, const BigNum& a, const BigNum& b) {
    if (dst != &a && dst != &b) {
        MultiplyInto(dst, a, b);
        return;
    }
    TempNum product(a.m_count + b.m_count);
    MultiplyInto(&product.num, a, b);
    BigNumCopy(dst, product.num);
}

void BigNumSquare(BigNum* dst, const BigNum& a) {
    if (dst != &a) {
        SquareInto(dst, a);
        return;
    }
    TempNum square(2 * a.m_count);
    SquareInto(&square.num, a);
    BigNumCopy(dst, square.num);
}

// Is numer's window at quotientIndex, with the word above it, below the denominator?
static bool WindowBelow(const Val* numer, unsigned numerCount, unsigned quotientIndex, const Val* denom,
                        unsigned denomCount) {
    const Val* w = numer + quotientIndex;
    if (quotientIndex + denomCount < numerCount && w[denomCount])
        return false;
    for (unsigned i = denomCount; i--;) {
        if (w[i] != denom[i])
            return w[i] < denom[i];
    }
    return false;
}

// numer becomes its remainder by b, whose top word has bit 31 set; quotient words are
// stored when quotient is not null (numer count - denom count + 1 of them).
static void DivideNormalizedWords(BigNum* numer, const BigNum& b, Val* quotient) {
    unsigned numerCount = numer->m_count;
    unsigned denomCount = b.m_count;
    Val* r = numer->m_data;
    const Val* d = b.m_data;
    // The estimate divides by one more than the top denominator word: never too large.
    uint64_t t = (uint64_t)d[denomCount - 1] + 1;
    for (unsigned quotientIndex = numerCount - denomCount + 1; quotientIndex--;) {
        Val* w = r + quotientIndex;
        bool hasTop = quotientIndex + denomCount < numerCount;
        Val high = hasTop ? w[denomCount] : 0;
        ASSERT(high < t);
        Val q = (Val)((((uint64_t)high << 32) | w[denomCount - 1]) / t);
        if (q) {
            uint64_t carry = 0;
            Val borrow = 0;
            for (unsigned i = 0; i < denomCount; ++i) {
                uint64_t p = (uint64_t)q * d[i] + carry;
                carry = p >> 32;
                Val lo = (Val)p;
                Val wi = w[i];
                Val diff = wi - lo;
                Val nb = wi < lo;
                w[i] = diff - borrow;
                borrow = nb | (diff < borrow);
            }
            if (hasTop) {
                Val lo = (Val)carry;
                Val wi = w[denomCount];
                Val diff = wi - lo;
                Val nb = wi < lo;
                w[denomCount] = diff - borrow;
                borrow = nb | (diff < borrow);
                carry = 0;
            }
            ASSERT(!carry);
            ASSERT(!borrow);
        }
        while (!WindowBelow(r, numerCount, quotientIndex, d, denomCount)) {
            ++q;
            Val borrow = 0;
            for (unsigned i = 0; i < denomCount; ++i) {
                Val wi = w[i];
                Val diff = wi - d[i];
                Val nb = wi < d[i];
                w[i] = diff - borrow;
                borrow = nb | (diff < borrow);
            }
            if (hasTop)
                w[denomCount] -= borrow;
        }
        ASSERT((quotientIndex + denomCount == numerCount) || !(*numer)[quotientIndex + denomCount]);
        if (quotient)
            quotient[quotientIndex] = q;
    }
}

// remainder may be a itself; quotient may be null but is never a.
static void DivideNormalized(const BigNum& a, const BigNum& b, BigNum* remainder, BigNum* quotient) {
    ASSERT(MathHighBitPos(b[b.Count() - 1]) == 8 * sizeof(Val) - 1);
    if (a.Count() < b.Count() || a.Compare(b) < 0) {
        BigNumCopy(remainder, a);
        if (quotient)
            quotient->m_count = 0;
        return;
    }
    BigNumCopy(remainder, a);
    unsigned quotientCount = a.Count() - b.Count() + 1;
    Val* quotientWords = nullptr;
    if (quotient) {
        Reserve(quotient, quotientCount);
        quotient->m_count = quotientCount;
        quotientWords = quotient->m_data;
    }
    DivideNormalizedWords(remainder, b, quotientWords);
    remainder->Trim(b.Count());
    if (quotient)
        TrimTop(quotient);
}

void BigNumDivide(const BigNum& a, const BigNum& b, BigNum* remainder, BigNum* instance) {
    ASSERT(instance != remainder);
    ASSERT(b.Count() && b[b.Count() - 1]);

    TempNum remainderTemp(remainder ? 0 : a.Count() + 1);
    if (!remainder)
        remainder = &remainderTemp.num;

    // Operands the outputs would overwrite are copied first.
    bool denomAliased = &b == remainder || &b == instance;
    TempNum denomCopy(denomAliased ? b.Count() : 0);
    const BigNum* denom = &b;
    if (denomAliased) {
        BigNumCopy(&denomCopy.num, b);
        denom = &denomCopy.num;
    }
    bool numerAliased = &a == instance;
    TempNum numerCopy(numerAliased ? a.Count() : 0);
    const BigNum* numer = &a;
    if (numerAliased) {
        BigNumCopy(&numerCopy.num, a);
        numer = &numerCopy.num;
    }

    unsigned shift = 31 - MathHighBitPos((*denom)[denom->Count() - 1]);
    if (!shift) {
        DivideNormalized(*numer, *denom, remainder, instance);
        return;
    }
    TempNum shiftedNumer(numer->Count() + 1);
    TempNum shiftedDenom(denom->Count() + 1);
    BigNumShiftLeft(&shiftedNumer.num, *numer, shift);
    BigNumShiftLeft(&shiftedDenom.num, *denom, shift);
    DivideNormalized(shiftedNumer.num, shiftedDenom.num, remainder, instance);
    BigNumShiftRight(remainder, *remainder, shift);
}

void BigNumModulo(BigNum* dst, const BigNum& a, const BigNum& m) {
    BigNumDivide(a, m, dst, nullptr);
}

static void SwapStorage(BigNum* a, BigNum* b) {
    std::swap(a->m_data, b->m_data);
    std::swap(a->m_alloc, b->m_alloc);
    std::swap(a->m_count, b->m_count);
    std::swap(a->m_growStep, b->m_growStep);
    std::swap(a->m_borrowed, b->m_borrowed);
}

// r = (r x factor) mod modulus, or r = r² when factor is null; the modulus is normalized
// and r is kept scaled by 2^shift, so a square is shifted back once first. The result is
// left in *r, whose storage may be exchanged with scratch's.
static void ModStep(BigNum* r, BigNum* scratch, const BigNum* factor, const BigNum& modulus, unsigned shift) {
    if (factor) {
        MultiplyInto(scratch, *r, *factor);
    } else {
        SquareInto(scratch, *r);
        if (shift && scratch->m_count) {
            ShiftRightWords(scratch->m_data, scratch->m_data, scratch->m_count, shift);
            TrimTop(scratch);
        }
    }
    DivideNormalized(*scratch, modulus, scratch, nullptr);
    SwapStorage(r, scratch);
}

// The exponent's 2-bit digits from the most significant: once a non-zero digit has been
// seen, two squarings per digit; a multiplication by table[digit] for each non-zero one.
template <typename Square, typename Multiply>
static void ModExpScan(const BigNum& exponent, Square square, Multiply multiply) {
    bool started = false;
    for (unsigned wordIndex = exponent.Count(); wordIndex--;) {
        Val word = exponent.m_data[wordIndex];
        for (int bit = 30; bit >= 0; bit -= 2) {
            unsigned digit = (word >> bit) & 3;
            if (started) {
                square();
                square();
            }
            if (digit) {
                multiply(digit);
                started = true;
            }
        }
    }
}

// Any modulus: every reduction is an ordinary division by the normalized modulus.
static void ModExpDivide(BigNum* dst, const BigNum& base, const BigNum& exponent, const BigNum& modulus) {
    unsigned modCount = modulus.Count();
    unsigned baseCount = base.Count();

    // table[1] is the base itself; 2 and 3 are reduced.
    TempNum square(2 * baseCount + 1);
    TempNum table2(modCount + 1);
    TempNum table3(modCount + 1);
    BigNumSquare(&square.num, base);
    BigNumModulo(&table2.num, square.num, modulus);
    BigNumMultiply(&square.num, table2.num, base);
    BigNumModulo(&table3.num, square.num, modulus);
    const BigNum* table[4] = {nullptr, &base, &table2.num, &table3.num};

    unsigned shift = 31 - MathHighBitPos(modulus[modCount - 1]);
    TempNum normalized(modCount + 1);
    BigNumShiftLeft(&normalized.num, modulus, shift);

    unsigned factorCount = baseCount > modCount ? baseCount : modCount;
    TempNum r(modCount + factorCount + 2);
    TempNum scratch(modCount + factorCount + 2);
    BigNumSetBits(&r.num, shift, 1);
    ModExpScan(
        exponent, [&] { ModStep(&r.num, &scratch.num, nullptr, normalized.num, shift); },
        [&](unsigned digit) { ModStep(&r.num, &scratch.num, table[digit], normalized.num, shift); });
    BigNumShiftRight(dst, r.num, shift);
}

// Odd moduli (the key exchange's primes) up to this many 64-bit limbs take the Montgomery
// path, which needs no division per step; the result is the same number.
constexpr unsigned MONT_LIMBS = 40;

namespace {

// Montgomery arithmetic on 64-bit limbs: x is held as x·R mod m, R = 2^(64 limbs), so a
// product is reduced by multiples of m that clear its low limbs, with no division.
struct Mont {
    unsigned limbs;
    uint64_t m[MONT_LIMBS];
    uint64_t mInv;  // -m^-1 mod 2^64

    // out = a·b·R^-1 mod m; a, b < m; out may be a or b. N is the limb count when the
    // compiler should know it (the key exchange's 8), else 0.
    template <unsigned N>
    void Mul(uint64_t* out, const uint64_t* a, const uint64_t* b) const {
        typedef unsigned __int128 U128;
        const unsigned n = N ? N : limbs;
        uint64_t t[MONT_LIMBS + 2];
        for (unsigned j = 0; j < n + 2; ++j)
            t[j] = 0;
        for (unsigned i = 0; i < n; ++i) {
            uint64_t bi = b[i];
            uint64_t carry = 0;
            for (unsigned j = 0; j < n; ++j) {
                U128 p = (U128)a[j] * bi + t[j] + carry;
                t[j] = (uint64_t)p;
                carry = (uint64_t)(p >> 64);
            }
            U128 top = (U128)t[n] + carry;
            t[n] = (uint64_t)top;
            t[n + 1] = (uint64_t)(top >> 64);

            uint64_t q = t[0] * mInv;
            U128 p = (U128)q * m[0] + t[0];
            carry = (uint64_t)(p >> 64);
            for (unsigned j = 1; j < n; ++j) {
                p = (U128)q * m[j] + t[j] + carry;
                t[j - 1] = (uint64_t)p;
                carry = (uint64_t)(p >> 64);
            }
            top = (U128)t[n] + carry;
            t[n - 1] = (uint64_t)top;
            t[n] = t[n + 1] + (uint64_t)(top >> 64);
        }
        Finish(out, t, n);
    }

    // out = t[0..n] less m when t >= m (t < 2m).
    void Finish(uint64_t* out, const uint64_t* t, unsigned n) const {
        typedef unsigned __int128 U128;
        bool subtract = t[n] != 0;
        if (!subtract) {
            subtract = true;
            for (unsigned j = n; j--;) {
                if (t[j] != m[j]) {
                    subtract = t[j] > m[j];
                    break;
                }
            }
        }
        if (subtract) {
            uint64_t borrow = 0;
            for (unsigned j = 0; j < n; ++j) {
                U128 d = (U128)t[j] - m[j] - borrow;
                out[j] = (uint64_t)d;
                borrow = (uint64_t)(d >> 64) & 1;
            }
        } else {
            for (unsigned j = 0; j < n; ++j)
                out[j] = t[j];
        }
    }
};

}  // namespace

static void ToLimbs(uint64_t* limbs, unsigned count, const BigNum& num) {
    for (unsigned k = 0; k < count; ++k) {
        uint64_t lo = 2 * k < num.m_count ? num.m_data[2 * k] : 0;
        uint64_t hi = 2 * k + 1 < num.m_count ? num.m_data[2 * k + 1] : 0;
        limbs[k] = lo | hi << 32;
    }
}

// r (1 on entry) becomes table[1]^exponent; table[1] holds the reduced base, r2 R² mod m.
template <unsigned N>
static void MontPower(const Mont& mont, uint64_t* r, const uint64_t* r2, uint64_t (*table)[MONT_LIMBS],
                      const BigNum& exponent) {
    mont.Mul<N>(table[1], table[1], r2);
    mont.Mul<N>(table[2], table[1], table[1]);
    mont.Mul<N>(table[3], table[2], table[1]);
    mont.Mul<N>(r, r, r2);
    ModExpScan(
        exponent, [&] { mont.Mul<N>(r, r, r); }, [&](unsigned digit) { mont.Mul<N>(r, r, table[digit]); });
    uint64_t one[MONT_LIMBS] = {1};
    mont.Mul<N>(r, r, one);
}

static void ModExpMontgomery(BigNum* dst, const BigNum& base, const BigNum& exponent, const BigNum& modulus) {
    unsigned modCount = modulus.Count();
    Mont mont;
    mont.limbs = (modCount + 1) / 2;
    unsigned n = mont.limbs;
    ToLimbs(mont.m, n, modulus);
    uint64_t inv = mont.m[0];  // right in 3 bits for odd m; each step doubles them
    for (int k = 0; k < 5; ++k)
        inv *= 2 - mont.m[0] * inv;
    mont.mInv = 0 - inv;

    // R² mod m turns a number into its Montgomery form.
    TempNum reduced(2 * n * 2 + 2);
    BigNumSetBits(&reduced.num, 128 * n, 1);
    BigNumModulo(&reduced.num, reduced.num, modulus);
    uint64_t r2[MONT_LIMBS];
    ToLimbs(r2, n, reduced.num);

    uint64_t table[4][MONT_LIMBS];
    BigNumModulo(&reduced.num, base, modulus);
    ToLimbs(table[1], n, reduced.num);
    uint64_t r[MONT_LIMBS] = {1};
    if (n == 8)
        MontPower<8>(mont, r, r2, table, exponent);
    else
        MontPower<0>(mont, r, r2, table, exponent);

    Reserve(dst, 2 * n);
    for (unsigned k = 0; k < n; ++k) {
        dst->m_data[2 * k] = (Val)r[k];
        dst->m_data[2 * k + 1] = (Val)(r[k] >> 32);
    }
    dst->m_count = 2 * n;
    TrimTop(dst);
}

void BigNumModExp(BigNum* dst, const BigNum& base, const BigNum& exponent, const BigNum& modulus) {
    ASSERT(modulus.Count());
    unsigned modCount = modulus.Count();
    if (modulus[0] & 1 && (modCount + 1) / 2 <= MONT_LIMBS) {
        ModExpMontgomery(dst, base, exponent, modulus);
        return;
    }
    ModExpDivide(dst, base, exponent, modulus);
}

void BigNum::Random(unsigned bits, BigNum* seed) {
    ASSERT(seed != this);
    unsigned words = (bits + 31) / 32;
    if (!seed->m_count)
        BigNumSetCount(seed, 1);
    unsigned seedCount = seed->m_count;
    Reserve(this, words);
    Val* s = seed->m_data;
    unsigned i = 0;
    for (unsigned j = 0; j < words; ++j) {
        uint32_t v = s[i];
        if (i == j)
            v ^= RANDOM_SEED_MASK;
        v = (48271u * v + v / 44488u) & 0x7FFFFFFFu;
        uint32_t low = v & 0xFFFF;
        v = (48271u * v + v / 44488u) & 0x7FFFFFFFu;
        m_data[j] = low | (v << 16);
        s[i] = v;
        i = (i + 1) % seedCount;
    }
    m_count = words;
    if (words && bits % 32)
        m_data[words - 1] &= (1u << (bits % 32)) - 1;
    TrimTop(this);

    // The next draw continues where this one stopped.
    if (i) {
        TempNum rotated(seedCount);
        for (unsigned k = 0; k < seedCount; ++k)
            rotated.num.m_data[k] = s[(i + k) % seedCount];
        MemCopy(s, rotated.num.m_data, seedCount * sizeof(Val));
    }
}

void BigNumRandom(BigNum* dst, unsigned bits, BigNum* seed) {
    dst->Random(bits, seed);
}
