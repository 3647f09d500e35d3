#pragma once
// Keyword tables: recognise a token at the start of a text, ignoring the case of A-Z, through
// an open-addressing table built once by its owner. The token texts are not copied and must
// outlive the table.

#include "Base/Rtl/Array.h"

#include <stdint.h>

struct TokenTableEntry {
    const char16_t* token;
    int id;
};

struct TokenTableSlot {
    const char16_t* token;  // null for an empty slot
    int id;
    uint32_t hash;  // StrHashI over at most the table's hash length
    unsigned length;
};

struct TokenTable {
    TArrayExact<TokenTableSlot> m_slots;  // a power of two, at least twice the tokens
    unsigned m_hashLength;                // the shortest token's length
};

void TokenTableInit(TokenTable* table, unsigned count, const TokenTableEntry* tokens);
// The token equal to the whole text: true with its id, else false with -1.
bool TokenTableFind(const TokenTable* table, const char16_t* text, int* id);
// A token the text begins with: true with its id and *text moved past it, else false with -1.
bool TokenTableMatchPrefix(const TokenTable* table, const char16_t** text, int* id);
