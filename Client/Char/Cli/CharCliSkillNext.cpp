#include "Client/Char/Cli/CharCliSkillNext.h"

#include "Client/Char/Cli/ChCliSkill.h"
#include "Client/Const/Tool/ConstSkill.h"

namespace {

// The row's group byte: 1 for the skills the game offers.
constexpr uint8_t GROUP_IN_GAME = 1;

}  // namespace

bool CharCliSkillNext(uint32_t campaign, uint32_t profession, uint32_t* cursor, uint32_t* skillId) {
    for (uint32_t id = *cursor + 1; id < SKILLS; ++id) {
        const ConstSkillData* row = ICharCliSkillRow(id);
        if (!row)
            break;
        if (row->group == GROUP_IN_GAME && row->chapter == campaign && row->profession == profession) {
            *cursor = id;
            *skillId = id;
            return true;
        }
    }
    *cursor = SKILLS;
    return false;
}
