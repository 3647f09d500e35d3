#pragma once
// RC4, the published cipher: the key schedule and the key-stream generator.

#include <stddef.h>
#include <stdint.h>

struct CptRc4State {
    uint8_t i;
    uint8_t j;
    uint8_t s[256];
};

void CptRc4Init(CptRc4State* state, unsigned bytes, const void* data);
// out = in XOR the next bytes of the key stream; out may be in.
void CptRc4Process(CptRc4State* state, void* out, const void* in, size_t bytes);

// Long inputs run on a copy of the table widened to 32-bit cells, with the j counter
// stepped by an 8-bit x86-64 add where built. Turning that add off selects the portable
// generator (tests run both); returns whether it is in use afterwards.
bool ICptRc4SetByteAdd(bool on);
