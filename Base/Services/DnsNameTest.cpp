#include "Base/Services/DnsName.h"

#include "Tests/Support/TestSupport.h"

#include <string>

TEST(DnsName, PrefixNumberProductAndBase) {
    struct Case {
        unsigned base;
        const char16_t* prefix;
        unsigned number;
        unsigned product;
        unsigned flags;
        const char16_t* name;
    };
    const Case cases[] = {
        {DNS_BASE_GAME, u"File", 3, 1, DNS_NAME_FLAG_PRODUCT, u"File3.1.game.mossgate.net"},
        {DNS_BASE_GAME, u"File", 3, 1, 0, u"File3.game.mossgate.net"},
        {DNS_BASE_GAME, u"Auth", 1, 1, DNS_NAME_FLAG_ROOTED, u"Auth1.game.mossgate.net."},
        {DNS_BASE_GAME, u"Auth", 1, 2, 0, u"Auth1.2.game.mossgate.net"},
        {DNS_BASE_PLATFORM, u"Auth", 12, 1, DNS_NAME_FLAG_ROOTED | DNS_NAME_FLAG_PRODUCT,
         u"Auth12.1.platform.mossgate.com."},
        {DNS_BASE_GAME, u"File", 1, 345, 0, u"File1.34.game.mossgate.net"},
    };
    for (const Case& c : cases) {
        char16_t name[128];
        DnsNameBuild(c.base, c.prefix, c.number, c.product, 128, name, c.flags);
        EXPECT_EQ(std::u16string(name), c.name);
    }
}

TEST(DnsName, TheNameIsCutToTheBuffer) {
    char16_t name[8];
    DnsNameBuild(DNS_BASE_GAME, u"File", 3, 1, 8, name, 0);
    EXPECT_EQ(std::u16string(name), u"File3.g");
}

TEST(DnsName, AnUnknownBaseStops) {
    char16_t name[128];
    EXPECT_ASSERT(DnsNameBuild(2, u"File", 3, 1, 128, name, 0), "base < DNS_BASE_NAMES");
}
