#pragma once
// String keys for THash. The element derives from the key and points m_str at its own
// text, which must outlive its time in the table; a lookup key points at the text sought.

#include "Base/Rtl/Str.h"

struct THashKeyStr {
    const char16_t* m_str;

    THashKeyStr() : m_str(nullptr) {}
    explicit THashKeyStr(const char16_t* str) : m_str(str) {}
    unsigned GetHash() const { return StrHash(m_str); }
    bool operator==(const THashKeyStr& other) const { return !StrCmp(m_str, other.m_str); }
};

struct THashKeyStrA {
    const char* m_str;

    THashKeyStrA() : m_str(nullptr) {}
    explicit THashKeyStrA(const char* str) : m_str(str) {}
    unsigned GetHash() const { return StrHashA(m_str); }
    bool operator==(const THashKeyStrA& other) const { return !StrCmpA(m_str, other.m_str); }
};

// Ignores the case of A-Z.
struct THashKeyStrI {
    const char16_t* m_str;

    THashKeyStrI() : m_str(nullptr) {}
    explicit THashKeyStrI(const char16_t* str) : m_str(str) {}
    unsigned GetHash() const { return StrHashI(m_str); }
    bool operator==(const THashKeyStrI& other) const { return !StrCmpI(m_str, other.m_str); }
};
