#include "Client/Const/Tool/ConstColorHair.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

struct ConstColorInfo {
    uint32_t first;
    uint32_t count;
};

#include "Client/Const/Gen/ConstColorHair.inc"

static const ConstColorInfo (&s_colorInfo)[4][11] = s_colorHairInfo;
static const uint32_t (&s_flags)[arrsize(s_colorHairFlags)] = s_colorHairFlags;

const ConstColorRecord* ConstColorHairGet(unsigned race, unsigned sex, unsigned profession, unsigned* count) {
    ASSERT(race < arrsize(s_colorInfo));
    ASSERT(profession < arrsize(s_colorInfo[0]));
    const ConstColorInfo& info = s_colorInfo[race][profession];
    *count = info.count;
    return (sex ? s_colorHair1 : s_colorHair0) + info.first;
}

const uint32_t* ConstColorHairGetFlags(unsigned index) {
    ASSERT(index < arrsize(s_flags));
    return &s_flags[index];
}
