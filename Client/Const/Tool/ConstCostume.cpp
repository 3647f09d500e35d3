#include "Client/Const/Tool/ConstCostume.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"
#include "Client/Const/Programmer/ConstChar.h"

namespace {

// The tables start at profession 1.
constexpr unsigned COSTUME_PROFESSIONS = CHAR_PROFESSIONS - 1;

struct ConstCostumeBody {
    uint32_t files[COSTUME_BODY_SLOTS];
};

struct ConstCostumeHat {
    uint32_t files[COSTUME_PROFESSIONS];
};

}  // namespace

#include "Client/Const/Gen/ConstCostume.inc"

static_assert(arrsize(s_costumeBody) == COSTUME_BODY_COUNT && arrsize(s_costumeBody[0]) == COSTUME_PROFESSIONS);
static_assert(arrsize(s_costumeHat) == COSTUME_HAT_COUNT);
static_assert(arrsize(s_costumeBodyAura) == COSTUME_BODY_COUNT && arrsize(s_costumeHatAura) == COSTUME_HAT_COUNT);

uint32_t ConstCostumeGetBodyAura(unsigned set) {
    ASSERT(set - 1 < COSTUME_BODY_COUNT);
    return s_costumeBodyAura[set - 1];
}

uint32_t ConstCostumeGetHatAura(unsigned set) {
    ASSERT(set - 1 < COSTUME_HAT_COUNT);
    return s_costumeHatAura[set - 1];
}

uint32_t ConstCostumeGetBodyFile(unsigned set, unsigned slot, unsigned profession) {
    ASSERT(set - 1 < COSTUME_BODY_COUNT);
    ASSERT(slot < 4);
    ASSERT(profession < CHAR_PROFESSIONS);
    if (!profession)
        return 0;
    return s_costumeBody[set - 1][profession - 1].files[slot];
}

uint32_t ConstCostumeGetHatFile(unsigned set, unsigned profession) {
    ASSERT(set - 1 < COSTUME_HAT_COUNT);
    ASSERT(profession < CHAR_PROFESSIONS);
    if (!profession)
        return 0;
    return s_costumeHat[set - 1].files[profession - 1];
}

unsigned ConstCostumeFindBodySet(uint32_t fileId, unsigned profession) {
    ASSERT(profession < CHAR_PROFESSIONS);
    if (!profession)
        return 0;
    for (unsigned set = 0; set < COSTUME_BODY_COUNT; ++set) {
        if (s_costumeBody[set][profession - 1].files[3] == fileId)
            return set + 1;
    }
    return 0;
}

unsigned ConstCostumeFindHatSet(uint32_t fileId, unsigned profession) {
    ASSERT(profession < CHAR_PROFESSIONS);
    if (!profession)
        return 0;
    for (unsigned set = 0; set < COSTUME_HAT_COUNT; ++set) {
        if (s_costumeHat[set].files[profession - 1] == fileId)
            return set + 1;
    }
    return 0;
}
