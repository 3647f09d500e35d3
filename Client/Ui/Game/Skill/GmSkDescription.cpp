#include "Client/Ui/Game/Skill/GmSkDescription.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Char/Cli/ChCliAttrib.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Pref/PrApi.h"
#include "Engine/Text/Text.h"

const char16_t* GmSkDescriptionText(uint32_t skill, uint32_t, uint32_t form, int32_t rank) {
    ASSERT_MSG(form == GM_SK_FORM_CONCISE || form == GM_SK_FORM_LONG, "form");
    const ConstSkillData* row = ConstSkillGetData(skill);
    const uint32_t text = form == GM_SK_FORM_CONCISE ? row->conciseDescription : row->description;
    return TextBuildCodedArgs(text, {{TEXT_PARAM_NUM1, ConstSkillScale(rank, row->scaleAt0, row->scaleAt15)},
                                     {TEXT_PARAM_NUM2, ConstSkillScale(rank, row->bonusAt0, row->bonusAt15)},
                                     {TEXT_PARAM_NUM3, ConstSkillScale(rank, row->durationAt0, row->durationAt15)}});
}

const char16_t* GmSkGetDescription(uint32_t skill) { return GmSkGetDescriptionAtRank(skill, 0); }

const char16_t* GmSkGetDescriptionAtRank(uint32_t skill, int32_t rank) {
    return GmSkDescriptionText(skill, 0, PrefGetFlag(GM_SK_PREF_CONCISE) ? GM_SK_FORM_CONCISE : GM_SK_FORM_LONG, rank);
}

int32_t GmSkGetAttributeRank(uint32_t skill, uint32_t agent) {
    const uint32_t attribute = ConstSkillGetData(skill)->attribute;
    if (attribute >= CHAR_ATTRIBS || !agent || !CharCliAttribHasState(agent))
        return 0;
    return (int32_t)CharCliAttribGet(agent, attribute)->value;
}
