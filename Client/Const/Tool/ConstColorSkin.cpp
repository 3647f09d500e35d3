#include "Client/Const/Tool/ConstColorSkin.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

struct ConstColorInfo {
    uint32_t first;
    uint32_t count;
};

#include "Client/Const/Gen/ConstColorSkin.inc"

static const ConstColorInfo (&s_colorInfo)[4][11] = s_colorSkinInfo;
static const uint32_t (&s_flags)[arrsize(s_colorSkinFlags)] = s_colorSkinFlags;

const ConstColorRecord* ConstColorSkinGet(unsigned race, unsigned sex, unsigned profession, unsigned* count) {
    ASSERT(race < arrsize(s_colorInfo));
    ASSERT(profession < arrsize(s_colorInfo[0]));
    const ConstColorInfo& info = s_colorInfo[race][profession];
    *count = info.count;
    return (sex ? s_colorSkin1 : s_colorSkin0) + info.first;
}

const uint32_t* ConstColorSkinGetFlags(unsigned index) {
    ASSERT(index < arrsize(s_flags));
    return &s_flags[index];
}
