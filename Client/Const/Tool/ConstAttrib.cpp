#include "Client/Const/Tool/ConstAttrib.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstAttrib.inc"

static_assert(arrsize(s_attrib) == CHAR_ATTRIBS && arrsize(s_attribOrder) == CHAR_ATTRIBS);

uint32_t ConstAttribGetProfession(unsigned attribute) {
    unsigned index = attribute;
    ASSERT(index < arrsize(s_attrib));
    return s_attrib[index].profession;
}

uint32_t ConstAttribGetTextId(unsigned attribute) {
    unsigned index = attribute;
    ASSERT(index < arrsize(s_attrib));
    return s_attrib[index].name;
}

uint32_t ConstAttribGetDescriptionTextId(unsigned attribute) {
    unsigned index = attribute;
    ASSERT(index < arrsize(s_attrib));
    return s_attrib[index].description;
}

uint32_t ConstAttribGetFlags(unsigned attribute) {
    unsigned index = attribute;
    ASSERT(index < arrsize(s_attrib));
    return s_attrib[index].flags;
}

unsigned ConstAttribFindByProfession(unsigned profession, unsigned* cursor) {
    if (!*cursor) {
        // The first position whose profession is not below the one asked for.
        unsigned low = 0;
        unsigned high = arrsize(s_attribOrder);
        for (;;) {
            unsigned mid = low + (high - low) / 2;
            if (mid == low)
                break;
            if (profession <= s_attribOrder[mid]->profession)
                high = mid;
            else
                low = mid;
        }
        if (s_attribOrder[low]->profession < profession)
            low = high;
        *cursor = low;
    }
    if (*cursor < arrsize(s_attribOrder) && s_attribOrder[*cursor]->profession == profession)
        return s_attribOrder[(*cursor)++]->attribute;
    return CHAR_ATTRIBS;
}
