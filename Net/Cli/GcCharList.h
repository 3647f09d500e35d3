#pragma once
// The session's character list: the 132-byte summaries of an account's characters in the
// order the server sent them, found by name through a hash. The list is bounded: an account
// has a handful of characters, so a reply that lists more than GC_CHARACTERS_MAX is a
// server's fault or a flood, and what passes the bound is left out (logged once per list).

#include <stdint.h>

constexpr unsigned GC_CHARACTERS_MAX = 1000;
// Summary layout: status, summary byte count, id, name, summary, server word.
constexpr unsigned GC_CHAR_RECORD_BYTES = 132;
constexpr unsigned GC_CHAR_OFFSET_COUNT = 4;
constexpr unsigned GC_CHAR_OFFSET_ID = 8;
constexpr unsigned GC_CHAR_OFFSET_NAME = 24;
constexpr unsigned GC_CHAR_OFFSET_SUMMARY = 64;
constexpr unsigned GC_CHAR_OFFSET_SERVER_WORD = 128;
constexpr unsigned GC_CHAR_NAME_CHARS = 20;

struct GcCharacter {
    uint8_t bytes[GC_CHAR_RECORD_BYTES];
};

// Names compare over at most GC_CHAR_NAME_CHARS units, as stored (terminated, so at most 19).
GcCharacter* GcCharListFind(const char16_t* name);
// Null, logged, when the list is full.
GcCharacter* GcCharListFindOrAdd(const char16_t* name);
// The renamed character, or null when none has the old name.
GcCharacter* GcCharListRename(const char16_t* oldName, const char16_t* newName);
void GcCharListClear();
unsigned GcCharListCount();
GcCharacter* GcCharListAt(unsigned index);

// Tests: the name comparisons made since the last clear.
uint64_t IGcCharListComparisons();
