#pragma once
// The chat filter: words the user or the game wants hidden are replaced by dashes (censored)
// or make the whole text disappear (suppressed). Three sources apply in order: the game
// constants' built-in word filter, the user's own "ChatFilter.ini" in the user data folder
// (looked at again at most once a second), and, at a filter level above 0, the list shipped
// as data file 10 (read once, after the server's file has arrived).

#include "Base/Rtl/Array.h"

#include <stdint.h>

// The file's section; each key is a phrase, its value "Censor" or "Suppress", then "Word" for
// whole-word matching.
extern const char16_t CHAT_FILTER_SECTION[];
constexpr uint32_t CHAT_FILTER_SHIPPED_FILE_ID = 10;

// Filters the text in place; a suppressed text is left empty. level: the user's filter level.
void ChatFilterText(char16_t* text, unsigned level);

// A match list: per phrase a kind unit ('w' whole word, 'a' anywhere), the phrase and its
// terminator; one extra zero ends the list.
enum : char16_t {
    CHAT_FILTER_WHOLE_WORD = u'w',
    CHAT_FILTER_ANYWHERE = u'a',
};
// Matches every occurrence of every phrase of the list. Suppress mode empties the text on
// the first match and returns true; censor mode replaces each match by dashes.
bool ChatFilterMatch(char16_t* text, const char16_t* list, bool suppress);
// Reads the filter profile file into a censor and a suppress list; false when the file could
// not be read (both lists then hold only their end).
struct ChatFilterLists {
    TArray<char16_t> censor;
    TArray<char16_t> suppress;
};
bool ChatFilterLoadFile(const char16_t* path, ChatFilterLists* lists);

// Frees the loaded lists and forgets the file's time stamp (program exit and tests).
void ChatFilterReset();
