#pragma once
// The fix-up tag table: the square-bracket tags of string texts, known by StrHashI of their
// names (for a quoted tag, of its name and the opening double quote), with the language
// and the position each row applies to. Rows are sorted by hash; rows of equal hash keep
// the order in which they are tried.

#include "Engine/Text/TextLanguage.h"

#include <stdint.h>

enum : uint32_t {
    FIXUP_TYPE_BOUNDARY = 0,  // ends the noun phrase of every agreement scan
    FIXUP_TYPE_ESCAPE = 1,
    FIXUP_TYPE_SEX = 2,
    FIXUP_TYPE_PLURAL = 3,    // endings and replacements after a word
    FIXUP_TYPE_MARKER = 4,    // gender, number and article markers; write nothing
    FIXUP_TYPE_ARTICLE = 5,
    FIXUP_TYPE_PARTICLE = 6,
};

// Whether the nearest span before a tag that is not a tag is a word.
enum : uint32_t {
    FIXUP_POS_ATTACHED = 0,
    FIXUP_POS_DETACHED = 1,
    FIXUP_POS_EITHER = 2,
};

// Hashes of the tags the generic rules and the scans look for.
enum : uint32_t {
    FIXUP_MARKER_M = 0x0B81B762,       // [m]
    FIXUP_MARKER_F = 0x41CD9892,       // [f]
    FIXUP_MARKER_N = 0x9BB7CEB3,       // [n], also the default gender
    FIXUP_MARKER_PM = 0xD2D31168,      // [pm]
    FIXUP_MARKER_PF = 0x25A194EB,      // [pf]
    FIXUP_MARKER_PN = 0x1BFFDE88,      // [pn]
    FIXUP_MARKER_P = 0x9FFDDB59,       // [p]
    FIXUP_MARKER_PLUR = 0x48D633B8,    // [plur], after every number but 1
    FIXUP_MARKER_SING = 0x9F439ECD,    // [sing], after the number 1
    FIXUP_MARKER_PROPER = 0x0C5AEFEC,  // [proper]
    FIXUP_MARKER_U = 0x0EE05402,       // [u]: no article
    FIXUP_MARKER_NOSEP = 0x2F8DE7BE,   // [nosep]
    FIXUP_MARKER_SEX_KEEP = 0x0477E01A,   // masculine forms whatever the player's sex
    FIXUP_MARKER_SEX_FORCE = 0x7E23DCAA,  // feminine forms whatever the player's sex
    FIXUP_ESCAPE_LBRACKET = 0x69D5F712,
    FIXUP_ESCAPE_RBRACKET = 0x45FB21B0,
    FIXUP_ESCAPE_AUTO_DIGIT_SEPARATOR = 0x782D2CF2,  // [sep]
    FIXUP_ESCAPE_NULL = 0x9439A742,
    FIXUP_BOUNDARY = 0xE87B47E7,         // [b]
    FIXUP_QUOTED_SEX = 0x81FF8DB2,       // [f:"..."]
    FIXUP_QUOTED_PLURAL = 0xE87B47C7,    // ["..."]
    FIXUP_QUOTED_PLURAL_PL = 0xF327AD12, // [pl:"..."]
    FIXUP_ENGLISH_THE = 0xC067241E,
    FIXUP_ENGLISH_AN = 0x2D1887E4,
    FIXUP_PLURAL_S = 0x33A5EAC2,
};

struct TextFixupRow {
    uint32_t language;  // LANGUAGES: every language
    uint32_t type;
    uint32_t fixup;  // StrHashI of the tag's name
    uint32_t position;
};

constexpr unsigned TEXT_FIXUP_ROWS = 59;
extern const TextFixupRow TEXT_FIXUP_TABLE[TEXT_FIXUP_ROWS];

// The first row of hash whose language and position match the ones asked for, a row or a
// question of LANGUAGES and FIXUP_POS_EITHER matching any; null when none does.
const TextFixupRow* TextFixupFind(uint32_t hash, uint32_t language, uint32_t position);
