#pragma once
// Base64 with the standard alphabet and "=" padding (RFC 4648); decoding also takes "-" for "/".

#include <stdint.h>

// dest must hold bytes x 4 / 3 + 4 characters. Returns the characters written, terminator included.
unsigned Base64Encode(const void* source, unsigned bytes, char* dest, unsigned destChars);
// Whole groups of four characters while four remain; "=" as a group's third or fourth
// character, or any character outside the alphabet, ends the decoding after the bytes it
// completes. dest must hold chars x 3 / 4 + 3 bytes. Returns the bytes written.
unsigned Base64Decode(const char* source, unsigned chars, void* dest, unsigned destBytes);
