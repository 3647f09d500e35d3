#pragma once
// Passwords and what the account protocol sends in their place: the credential digest
// (SHA-1 in the crypt layer's word form, unsalted, as the servers compute it) and the
// challenge proof built on it.

#include <stdint.h>

constexpr unsigned GM_DIGEST_BYTES = 20;
constexpr unsigned GM_PASSWORD_MAX_CHARS = 100;
constexpr unsigned GM_ACCOUNT_MAX_CHARS = 63;
constexpr unsigned GM_PASSWORD_MIN_CHARS = 7;

// More than 6 characters.
bool GmPasswordLengthValid(const char16_t* text);
// SHA-1 over the UTF-16LE password (at most 100 characters) followed by the account name
// (at most 63, A-Z folded to lower case), without terminators.
void GmCredentialDigest(const char16_t* accountName, const char16_t* password, uint8_t* digest);
// SHA-1 over a, b (little-endian) and the digest.
void GmChallengeProof(uint32_t a, uint32_t b, const uint8_t* digest, uint8_t* proof);
