#pragma once
// Unsigned multi-precision integers for the connection's key agreement: 32-bit words,
// least significant first, always trimmed (no zero top word; zero has no words).
// Results may alias operands.

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <stdint.h>

constexpr uint32_t BIGNUM_GROWTH_STEP = 64;

struct BigNum {
    using Val = uint32_t;

    Val* m_data = nullptr;
    uint32_t m_alloc = 0;
    uint32_t m_count = 0;
    uint32_t m_growStep = BIGNUM_GROWTH_STEP;
    // The storage belongs to someone else (a caller's stack buffer): never freed or grown.
    uint8_t m_borrowed = 0;

    BigNum() = default;
    ~BigNum();
    BigNum(const BigNum&) = delete;
    BigNum& operator=(const BigNum&) = delete;

    unsigned Count() const { return m_count; }
    Val& operator[](unsigned index) {
        ASSERT(index < m_count);
        return m_data[index];
    }
    Val operator[](unsigned index) const {
        ASSERT(index < m_count);
        return m_data[index];
    }

    int Compare(const BigNum& a) const;
    void Shrink(unsigned count);
    void Trim(unsigned count);
    void Random(unsigned bits, BigNum* seed);
};

// Init prepares storage that was never constructed (or was freed); Free leaves it empty.
void BigNumInit(BigNum* num);
void BigNumInitValue(BigNum* num, uint32_t value);
void BigNumInitBytes(BigNum* num, unsigned bytes, const void* data);
void BigNumFree(BigNum* num);

void BigNumSetValue(BigNum* num, uint32_t value);
// Little-endian bytes; the number is trimmed afterwards.
void BigNumSetBytes(BigNum* num, unsigned bytes, const void* data);
void BigNumCopy(BigNum* dst, const BigNum& src);
// The little-endian bytes, always whole words: 4 x the word count.
unsigned BigNumGetByteCount(const BigNum& num, const void** data);

// New words are zero; the caller trims when it is done.
void BigNumSetCount(BigNum* num, unsigned count);
void BigNumShrink(BigNum* num, unsigned count);
// Drops zero words from the top of the first count words.
void BigNumTrim(BigNum* num, unsigned count);
// The number whose bits first .. first + count - 1 are set.
void BigNumSetBits(BigNum* num, unsigned first, unsigned count);

// Shifts of fewer than 32 bits.
void BigNumShiftLeft(BigNum* dst, const BigNum& src, unsigned bits);
void BigNumShiftRight(BigNum* dst, const BigNum& src, unsigned bits);

// 1, 0 or -1.
int BigNumCompare(const BigNum& a, const BigNum& b);

void BigNumMultiply(BigNum* dst, const BigNum& a, const BigNum& b);
void BigNumSquare(BigNum* dst, const BigNum& a);
// Either output may be null; they must be distinct.
void BigNumDivide(const BigNum& numer, const BigNum& denom, BigNum* remainder, BigNum* quotient);
void BigNumModulo(BigNum* dst, const BigNum& a, const BigNum& m);
void BigNumModExp(BigNum* dst, const BigNum& base, const BigNum& exponent, const BigNum& modulus);

// A number below 2^bits drawn from seed, which it advances; seed must not be dst.
void BigNumRandom(BigNum* dst, unsigned bits, BigNum* seed);
