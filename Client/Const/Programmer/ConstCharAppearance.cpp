#include "Client/Const/Programmer/ConstCharAppearance.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"
#include "Client/Const/Programmer/ConstChar.h"

namespace {

struct ConstCharAppearanceRow {
    uint32_t counts[CHAR_PROFESSIONS];
};

// The stored index of each choice of sets 1 and 2; set 0 stores its own index.
struct ConstCharJoin {
    uint32_t set0Count;
    uint32_t set1Count;
    const uint32_t* set1;
    uint32_t set2Count;
    const uint32_t* set2;
    uint32_t total;
};

}  // namespace

#include "Client/Const/Gen/ConstCharAppearance.inc"

static_assert(arrsize(s_charAppearance) == CHAR_APPEARANCES * CHAR_APPEARANCE_SETS * CHAR_APPEARANCE_SEXES);
static_assert(arrsize(s_charHairColorJoin) == CHAR_PROFESSIONS && arrsize(s_charSkinColorJoin) == CHAR_PROFESSIONS);
static_assert(arrsize(s_charAppearance2Join) == CHAR_PROFESSIONS * CHAR_APPEARANCE_SEXES);

// The stored field is read as 0 from here up.
static constexpr uint32_t STORED_INDEX_LIMIT = 32;

unsigned ConstCharGetAppearance(unsigned appearance, unsigned chapter, unsigned profession, unsigned sex) {
    ASSERT(appearance < CHAR_APPEARANCES);
    ASSERT(chapter < 3);
    ASSERT(profession);
    ASSERT(profession < CHAR_PROFESSIONS);
    ASSERT(sex <= 1);
    return s_charAppearance[(appearance * CHAR_APPEARANCE_SETS + chapter) * CHAR_APPEARANCE_SEXES + sex].counts[profession];
}

static bool Split(const ConstCharJoin& join, uint32_t index, unsigned* localIndex, unsigned* chapter) {
    *localIndex = 0;
    *chapter = 0;
    if (index >= STORED_INDEX_LIMIT)
        index = 0;
    if (index >= join.total)
        return false;
    if (index < join.set0Count) {
        *localIndex = index;
        return true;
    }
    // A set-2 choice stored under an earlier index reports the earlier set.
    const uint32_t* lists[] = {join.set1, join.set2};
    const uint32_t counts[] = {join.set1Count, join.set2Count};
    for (unsigned k = 0; k < 2; ++k) {
        for (unsigned i = 0; i < counts[k]; ++i) {
            if (lists[k][i] == index) {
                *localIndex = i;
                *chapter = k + 1;
                return true;
            }
        }
    }
    return false;
}

static uint32_t Join(const ConstCharJoin& join, unsigned localIndex, unsigned chapter) {
    if (chapter == 0)
        return localIndex < join.set0Count ? localIndex : CHAR_APPEARANCE_NONE;
    unsigned count = chapter == 1 ? join.set1Count : join.set2Count;
    const uint32_t* list = chapter == 1 ? join.set1 : join.set2;
    return localIndex < count ? list[localIndex] : CHAR_APPEARANCE_NONE;
}

bool ConstCharHairColorSplit(uint32_t index, unsigned profession, unsigned* localIndex, unsigned* chapter) {
    ASSERT(profession);
    ASSERT(profession < CHAR_PROFESSIONS);
    return Split(s_charHairColorJoin[profession], index, localIndex, chapter);
}

bool ConstCharAppearance2Split(uint32_t index, unsigned profession, unsigned sex, unsigned* localIndex,
                               unsigned* chapter) {
    ASSERT(profession);
    ASSERT(profession < CHAR_PROFESSIONS);
    ASSERT(sex <= 1);
    return Split(s_charAppearance2Join[profession * CHAR_APPEARANCE_SEXES + sex], index, localIndex, chapter);
}

bool ConstCharSkinColorSplit(uint32_t index, unsigned profession, unsigned* localIndex, unsigned* chapter) {
    ASSERT(profession);
    ASSERT(profession < CHAR_PROFESSIONS);
    return Split(s_charSkinColorJoin[profession], index, localIndex, chapter);
}

unsigned ConstCharHairColorTotal(unsigned profession) {
    ASSERT(profession);
    ASSERT(profession < CHAR_PROFESSIONS);
    return s_charHairColorJoin[profession].total;
}

unsigned ConstCharAppearance2Total(unsigned profession, unsigned sex) {
    ASSERT(profession);
    ASSERT(profession < CHAR_PROFESSIONS);
    ASSERT(sex <= 1);
    return s_charAppearance2Join[profession * CHAR_APPEARANCE_SEXES + sex].total;
}

unsigned ConstCharSkinColorTotal(unsigned profession) {
    ASSERT(profession);
    ASSERT(profession < CHAR_PROFESSIONS);
    return s_charSkinColorJoin[profession].total;
}

uint32_t ConstCharHairColorJoin(unsigned localIndex, unsigned chapter, unsigned profession) {
    ASSERT(chapter < 3);
    ASSERT(profession);
    ASSERT(profession < CHAR_PROFESSIONS);
    return Join(s_charHairColorJoin[profession], localIndex, chapter);
}

uint32_t ConstCharAppearance2Join(unsigned localIndex, unsigned chapter, unsigned profession, unsigned sex) {
    ASSERT(chapter < 3);
    ASSERT(profession);
    ASSERT(profession < CHAR_PROFESSIONS);
    ASSERT(sex <= 1);
    return Join(s_charAppearance2Join[profession * CHAR_APPEARANCE_SEXES + sex], localIndex, chapter);
}

uint32_t ConstCharSkinColorJoin(unsigned localIndex, unsigned chapter, unsigned profession) {
    ASSERT(chapter < 3);
    ASSERT(profession);
    ASSERT(profession < CHAR_PROFESSIONS);
    return Join(s_charSkinColorJoin[profession], localIndex, chapter);
}
