#include "Base/Os/Linux/Exe/Nt/Addr.h"

#include "Tests/Support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stddef.h>
#include <string.h>
#include <string>

TEST(Addr, RecordIsTheSystemsIpv4AddressIn24Bytes) {
    static_assert(offsetof(NetAddr, family) == 0);
    static_assert(offsetof(NetAddr, port) == 2);
    static_assert(offsetof(NetAddr, addr) == 4);
    static_assert(offsetof(NetAddr, zero) == 8);
    NetAddr addr;
    ASSERT_EQ(AddrFromString(&addr, u"127.0.0.1:6112", 0), 1);
    const uint8_t expected[24] = {2, 0, 0x17, 0xE0, 127, 0, 0, 1};
    EXPECT_EQ(memcmp(&addr, expected, sizeof(expected)), 0);
    sockaddr_in system;
    memcpy(&system, &addr, sizeof(system));
    EXPECT_EQ(system.sin_family, AF_INET);
    EXPECT_EQ(ntohs(system.sin_port), 6112);
    EXPECT_EQ(ntohl(system.sin_addr.s_addr), 0x7F000001u);
}

TEST(Addr, FromStringReadsShortFormsAsLeadingBytes) {
    struct Case {
        const char16_t* text;
        unsigned defaultPort;
        int ok;
        uint8_t bytes[4];
        unsigned port;
    };
    const Case cases[] = {
        {u"10.1", 80, 1, {10, 1, 0, 0}, 80},
        {u"1.2.3", 0, 1, {1, 2, 3, 0}, 0},
        {u"127.0.0.1", 6112, 1, {127, 0, 0, 1}, 6112},
        {u" 192.168.0.1:6112", 80, 1, {192, 168, 0, 1}, 6112},
        {u"\t\n10.0.0.1\r", 1, 1, {10, 0, 0, 1}, 1},
        {u"0x7f.0X1", 0, 1, {127, 1, 0, 0}, 0},
        {u"010.0.0.1", 0, 1, {8, 0, 0, 1}, 0},
        {u"0.0.0.1", 0, 1, {0, 0, 0, 1}, 0},
        {u"1.2.3.4:0x50", 0, 1, {1, 2, 3, 4}, 80},
        {u"1.2.3.4:65535", 0, 1, {1, 2, 3, 4}, 65535},
        {u"1.2:99 rest", 0, 1, {1, 2, 0, 0}, 99},
        {u"1.2.3.4 rest", 7, 1, {1, 2, 3, 4}, 7},
        {u"1.2.3.4:0", 80, 0, {}, 0},
        {u"1.2.3.4:65536", 80, 0, {}, 0},
        {u"1.2.3.4:", 80, 0, {}, 0},
        {u"1.2.3.4:80x", 80, 0, {}, 0},
        {u"0.0.0.0", 80, 0, {}, 0},
        {u"0", 80, 0, {}, 0},
        {u"256.1.1.1", 80, 0, {}, 0},
        {u"1.2.3.4.5", 80, 0, {}, 0},
        {u"1.2.3.", 80, 0, {}, 0},
        {u"1..2", 80, 0, {}, 0},
        {u"08.1.1.1", 80, 0, {}, 0},
        {u"0x.1.1.1", 80, 0, {}, 0},
        {u"1.2.3.4x", 80, 0, {}, 0},
        {u"-1.2.3.4", 80, 0, {}, 0},
        {u"host", 80, 0, {}, 0},
        {u"", 80, 0, {}, 0},
        {u"   ", 80, 0, {}, 0},
        {u"4294967297.1", 80, 0, {}, 0},
    };
    const NetAddr zero = {};
    for (const Case& c : cases) {
        std::u16string text(c.text);
        NetAddr addr;
        memset(&addr, 0xCC, sizeof(addr));
        ASSERT_EQ(AddrFromString(&addr, c.text, c.defaultPort), c.ok) << std::string(text.begin(), text.end());
        if (!c.ok) {
            EXPECT_EQ(memcmp(&addr, &zero, sizeof(addr)), 0);
            continue;
        }
        EXPECT_EQ(addr.family, NET_ADDR_FAMILY_IPV4);
        EXPECT_EQ(memcmp(&addr.addr, c.bytes, 4), 0) << std::string(text.begin(), text.end());
        EXPECT_EQ(AddrGetPort(&addr), c.port);
        EXPECT_EQ(memcmp(addr.zero, zero.zero, sizeof(addr.zero)), 0);
    }
}

TEST(Addr, ToStringFormats) {
    NetAddr addr;
    ASSERT_EQ(AddrFromString(&addr, u"192.168.10.200:6112", 0), 1);
    char16_t text[32];
    AddrToString(&addr, text, 32, ADDR_FORMAT_HOST);
    EXPECT_EQ(std::u16string(text), u"192.168.10.200");
    AddrToString(&addr, text, 32, ADDR_FORMAT_HOST_PORT);
    EXPECT_EQ(std::u16string(text), u"192.168.10.200:6112");
    AddrToString(&addr, text, 8, ADDR_FORMAT_HOST_PORT);
    EXPECT_EQ(std::u16string(text), u"192.168");

    EXPECT_ASSERT(AddrToString(&addr, nullptr, 32, ADDR_FORMAT_HOST), "str");
    EXPECT_ASSERT(AddrToString(&addr, text, 32, 2), "format < arrsize(s_fmts)");
}

TEST(Addr, PortsAreStoredInNetworkOrder) {
    NetAddr addr = {};
    AddrSetPort(&addr, 0x1234);
    EXPECT_EQ(((uint8_t*)&addr.port)[0], 0x12);
    EXPECT_EQ(((uint8_t*)&addr.port)[1], 0x34);
    EXPECT_EQ(AddrGetPort(&addr), 0x1234u);
}

TEST(Addr, CompareOrdersByStoredWordsThenPorts) {
    NetAddr a, b;
    // Stored in network order, 1.0.0.2 is the larger word on a little-endian machine.
    ASSERT_EQ(AddrFromString(&a, u"1.0.0.2:1", 0), 1);
    ASSERT_EQ(AddrFromString(&b, u"2.0.0.1:1", 0), 1);
    EXPECT_GT(AddrCompare(&a, &b), 0);
    EXPECT_LT(AddrCompare(&b, &a), 0);
    EXPECT_FALSE(AddrEqualHost(&a, &b));

    // The same host: the stored ports' difference.
    ASSERT_EQ(AddrFromString(&b, u"1.0.0.2:2", 0), 1);
    EXPECT_TRUE(AddrEqualHost(&a, &b));
    EXPECT_EQ(AddrCompare(&a, &b), (int)a.port - (int)b.port);
    EXPECT_NE(AddrCompare(&a, &b), 0);
    EXPECT_EQ(AddrCompare(&a, &a), 0);

    // An address word with the top bit set is still larger, not negative.
    ASSERT_EQ(AddrFromString(&b, u"1.0.0.255:1", 0), 1);
    EXPECT_LT(AddrCompare(&a, &b), 0);
}
