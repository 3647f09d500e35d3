#pragma once
// Host names of the game's servers: a service prefix and a number under a base domain.

enum : unsigned {
    DNS_BASE_GAME = 0,      // the maker's game-server domain
    DNS_BASE_PLATFORM = 1,  // the publisher's platform domain
    DNS_BASE_NAMES = 2,
};

enum : unsigned {
    DNS_NAME_FLAG_ROOTED = 1,   // a final "." (the name is fully qualified)
    DNS_NAME_FLAG_PRODUCT = 2,  // the product number even when it is 1
};

// prefix + number [+ "." + product number, at most two digits] + "." + base domain [+ "."],
// cut to chars. Product number 1 is left out unless DNS_NAME_FLAG_PRODUCT.
void DnsNameBuild(unsigned base, const char16_t* prefix, unsigned number, unsigned productNumber, unsigned chars,
                  char16_t* buffer, unsigned flags);
