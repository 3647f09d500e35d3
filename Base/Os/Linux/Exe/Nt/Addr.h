#pragma once
// The IPv4 address record of sockets and host-name lookups, and its text forms.

#include <stdint.h>

constexpr uint16_t NET_ADDR_FAMILY_IPV4 = 2;

// 24 bytes, handed to the system whole. Port and address are in network byte order.
struct NetAddr {
    uint16_t family;
    uint16_t port;
    uint32_t addr;
    uint8_t zero[16];
};
static_assert(sizeof(NetAddr) == 24, "NetAddr is 24 bytes");

enum : unsigned {
    ADDR_FORMAT_HOST = 0,       // 127.0.0.1
    ADDR_FORMAT_HOST_PORT = 1,  // 127.0.0.1:6112
};

// Dotted numbers in C notation, the first the most significant; a short form leaves the
// low bytes 0 ("10.1" is 10.1.0.0). A ":port" suffix (1 to 65535) replaces defaultPort.
// 0.0.0.0 and anything malformed fail. Returns 1 or 0.
int AddrFromString(NetAddr* addr, const char16_t* text, unsigned defaultPort);
void AddrToString(const NetAddr* addr, char16_t* str, unsigned chars, unsigned format);

// Ports in host order.
unsigned AddrGetPort(const NetAddr* addr);
void AddrSetPort(NetAddr* addr, unsigned port);

// By the stored address word (unsigned), then by the stored ports' difference.
int AddrCompare(const NetAddr* a, const NetAddr* b);
bool AddrEqualHost(const NetAddr* a, const NetAddr* b);
