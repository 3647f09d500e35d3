#pragma once
// The modifier table of the item name composer: per modifier id, the condition and the line
// a word adds to the pending line of a description, or the operation that does what a row
// cannot say (the words that change the composer's state, or add several lines).

#include <stdint.h>

namespace ItemNameTable {

enum Op : uint8_t {
    OP_TABLE,  // the row's condition and line
    OP_AFFIX,
    OP_CLASS_VALUE,
    OP_KIND,
    OP_RANGE,
    OP_PAIR,
    OP_DAMAGE,
    OP_ABOVE_100,
    OP_DAMAGE_TYPE,
    OP_DYE,
    OP_SKILL,
    OP_TYPE_NAME,
    OP_CATEGORY,
    OP_WEAPON_KIND,
    OP_NOTE,
    OP_STAT,
    OP_COUNTS,
    OP_ATTRIBUTES,
    OP_TYPE_COUNTS,
    OP_HEALTH_STEPS,
    OP_CONDITIONS,
    OP_CONDITION,
    OP_DESCRIPTION,
    OP_ATTRIBUTE_LINES,
    OP_ATTRIBUTE_BONUS,
    OP_REQUIRED_ATTRIBUTE,
    OP_LATER_ATTRIBUTE,
    OP_HEALTH_BONUS,
};

// Texts named by what they depend on; every other value is a text id.
enum : uint32_t {
    T_NONE = 0,
    T_ATTRIB_A1,
    T_ATTRIB_A2,
    T_ATTRIB_REQUIRED,
    T_ATTRIB_REQUIRED_OR_ANY,  // text 56454 without a requirement
    T_ATTRIB_PAIR,             // the attribute modifier 579 set
    T_DAMAGE_A1,
    T_DAMAGE_A1_OR_3,  // text 3 for a damage type of none and up
    T_KIND_A1,
    T_SKILL_V,
    T_TYPE_WORD_A1,  // a value without a type word skips the word, unlogged
};

// The arguments of the condition text.
enum : uint8_t {
    A_NONE,
    A_TEXT_A1,  // the condition's text, then the first argument
    A_TEXT_A2,
    A_TEXT,
    A_NUMBER_A1,
    A_NUMBER_A2,
    A_REQUIRED,  // the attribute requirement of modifier 633
};

// The number of the line.
enum : uint8_t { N_NONE, N_A1, N_A2, N_V, N_100_MINUS_A1, N_ONE, N_PAIR };

enum : uint8_t {
    R_SIGNED = 0x1,          // template 2436, or 2430 for a negative number
    R_SIGNED_WIDE = 0x2,     // template 2437, or 2431
    R_LAST_ONLY = 0x4,       // skipped when a later word has the same modifier
    R_CONDITION_FLAG = 0x8,  // the condition takes the condition colour
    R_SUFFIX_RANK = 0x10,    // the suffix gets the rank of the second argument
};

// What the suffix becomes when the word follows a suffix word.
enum : uint8_t { S_NONE, S_STAT, S_COND, S_KIND, S_EVALUATION };

struct Row {
    uint16_t modifier;
    uint8_t op;
    uint8_t flags;
    uint32_t cond;     // text id, 0 for none
    uint32_t condArg;  // text or T_*
    uint8_t condArgs;  // A_*
    uint32_t line;     // template, 0 for none
    uint32_t stat;     // text or T_*
    uint32_t stat2;
    uint8_t number;  // N_*
    int8_t section;  // -1: section 1
    int8_t color;    // -1: the stat colour
    uint8_t suffix;  // S_*

    constexpr Row Cond(uint32_t text, uint32_t arg = 0, uint8_t args = A_NONE) const {
        Row r = *this;
        r.cond = text;
        r.condArg = arg;
        r.condArgs = args;
        return r;
    }
    constexpr Row Flags(uint8_t f) const {
        Row r = *this;
        r.flags |= f;
        return r;
    }
    constexpr Row At(int8_t s, int8_t c) const {
        Row r = *this;
        r.section = s;
        r.color = c;
        return r;
    }
    constexpr Row Stat2(uint32_t text) const {
        Row r = *this;
        r.stat2 = text;
        return r;
    }
    constexpr Row Suffix(uint8_t s) const {
        Row r = *this;
        r.suffix = s;
        return r;
    }
};

// Null for a modifier that adds nothing.
const Row* ItemNameFindRow(uint32_t modifier);

constexpr unsigned TYPE_WORDS = 30;
extern const uint32_t s_typeWord[TYPE_WORDS];  // 0: none

constexpr unsigned CATEGORIES = 10;
extern const uint32_t s_category[CATEGORIES];  // 0: none

constexpr unsigned WEAPON_KINDS = 5;  // texts 69416 up

constexpr unsigned EVALUATION_CLASSES = 10;
struct Evaluation {
    uint32_t attribute;
    uint32_t text;
};
extern const Evaluation s_evaluation[EVALUATION_CLASSES];

// The attribute texts of modifier 634 for the requirements 45 to 50.
struct AttributeLines {
    unsigned count;
    uint32_t texts[5];
};
extern const AttributeLines s_attributeLines[6];

}  // namespace ItemNameTable
