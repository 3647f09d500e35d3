#pragma once
// The attributes of the character model: the profession that owns each, its texts and
// whether it is its profession's primary attribute.

#include <stdint.h>

constexpr unsigned CHAR_ATTRIBS = 51;  // attribute 51 is no attribute
constexpr uint32_t CONST_ATTRIB_NO_PROFESSION = 11;
constexpr uint32_t CONST_ATTRIB_FLAG_PRIMARY = 1;  // only the primary profession may raise it

struct ConstAttribData {
    uint32_t profession;  // CONST_ATTRIB_NO_PROFESSION for attributes of none
    uint32_t attribute;
    uint32_t name;         // text ids
    uint32_t description;
    uint32_t flags;
};

uint32_t ConstAttribGetProfession(unsigned attribute);
uint32_t ConstAttribGetTextId(unsigned attribute);
uint32_t ConstAttribGetDescriptionTextId(unsigned attribute);
uint32_t ConstAttribGetFlags(unsigned attribute);
// The profession's attributes one by one, CHAR_ATTRIBS after the last. Start with
// *cursor = 0.
unsigned ConstAttribFindByProfession(unsigned profession, unsigned* cursor);
