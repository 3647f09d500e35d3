#include "Base/Services/DnsName.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Str.h"

static const char* const s_dnsBaseNames[DNS_BASE_NAMES] = {
    "game.mossgate.net",
    "platform.mossgate.com",
};

// "." and two digits: a longer product number keeps its first two.
static constexpr unsigned DNS_PRODUCT_CHARS = 4;

void DnsNameBuild(unsigned base, const char16_t* prefix, unsigned number, unsigned productNumber, unsigned chars,
                  char16_t* buffer, unsigned flags) {
    ASSERT(base < DNS_BASE_NAMES);
    ASSERT(prefix);
    ASSERT(buffer);
    char16_t product[DNS_PRODUCT_CHARS] = {};
    if (productNumber != 1 || (flags & DNS_NAME_FLAG_PRODUCT))
        StrPrintf(product, DNS_PRODUCT_CHARS, u".%u", productNumber);
    StrPrintf(buffer, chars, u"%s%u%s.%S%s", prefix, number, product, s_dnsBaseNames[base],
              (flags & DNS_NAME_FLAG_ROOTED) ? u"." : u"");
}
