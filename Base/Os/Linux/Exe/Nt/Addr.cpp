#include "Base/Os/Linux/Exe/Nt/Addr.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/StrFormat.h"

#include <arpa/inet.h>
#include <stddef.h>

template <class T, size_t N>
static constexpr size_t arrsize(T (&)[N]) {
    return N;
}

static const char16_t* const s_fmts[] = {u"%S", u"%S:%u"};

static bool IsSpace(char16_t ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

static int DigitValue(char16_t ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return 99;
}

// A number in C notation (decimal, 0x hexadecimal, leading-0 octal) of at most limit.
// Leaves *text after its last digit.
static bool ReadNumber(const char16_t** text, uint32_t limit, uint32_t* value) {
    const char16_t* p = *text;
    if (*p < '0' || *p > '9')
        return false;
    int base = 10;
    if (*p == '0') {
        base = 8;
        if (p[1] == 'x' || p[1] == 'X') {
            base = 16;
            p += 2;
            if (DigitValue(*p) >= base)
                return false;
        }
    }
    uint32_t result = 0;
    for (int digit; (digit = DigitValue(*p)) < base; ++p) {
        result = result * base + digit;
        if (result > limit)
            return false;
    }
    *value = result;
    *text = p;
    return true;
}

int AddrFromString(NetAddr* addr, const char16_t* text, unsigned defaultPort) {
    MemZero(addr, sizeof(*addr));
    const char16_t* p = text;
    while (IsSpace(*p))
        ++p;

    uint32_t host = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t byte;
        if (!ReadNumber(&p, 255, &byte))
            return 0;
        host |= byte << (24 - 8 * i);
        if (*p != '.')
            break;
        if (i == 3)
            return 0;
        ++p;
    }

    unsigned port = defaultPort;
    if (*p == ':') {
        ++p;
        uint32_t value;
        if (!ReadNumber(&p, 65535, &value) || !value)
            return 0;
        port = value;
    }
    if (*p && !IsSpace(*p))
        return 0;
    if (!host)
        return 0;

    addr->family = NET_ADDR_FAMILY_IPV4;
    addr->port = htons((uint16_t)port);
    addr->addr = htonl(host);
    return 1;
}

void AddrToString(const NetAddr* addr, char16_t* str, unsigned chars, unsigned format) {
    ASSERT(str);
    ASSERT(format < arrsize(s_fmts));
    const uint8_t* bytes = (const uint8_t*)&addr->addr;
    char dotted[16];
    StrPrintfA(dotted, sizeof(dotted), "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    StrPrintf(str, chars, s_fmts[format], dotted, AddrGetPort(addr));
}

unsigned AddrGetPort(const NetAddr* addr) {
    return ntohs(addr->port);
}

void AddrSetPort(NetAddr* addr, unsigned port) {
    addr->port = htons((uint16_t)port);
}

int AddrCompare(const NetAddr* a, const NetAddr* b) {
    if (a->addr != b->addr)
        return a->addr < b->addr ? -1 : 1;
    return (int)a->port - (int)b->port;
}

bool AddrEqualHost(const NetAddr* a, const NetAddr* b) {
    return a->addr == b->addr;
}
