#pragma once
// Which skills a store skill pack stands for: the campaign, the professions listed and the
// counting form, and the key a skill name's decode carries back to its group.

#include <stdint.h>

constexpr uint32_t STORE_SKILL_CAMPAIGNS = 6, STORE_SKILL_PROFESSIONS = 11;

struct StoreSkillPack {
    uint32_t campaign;
    uint32_t professions;  // professions 0 to professions - 1
    bool withCore;         // the core skills listed with the campaign's, counted apart
};

// False for a row that is no skill pack (its list stays empty).
bool StoreSkillPackForRow(uint32_t rowId, StoreSkillPack* pack);
// Skills a pack never lists, by their flag word.
bool StoreSkillIsExcluded(uint32_t flags);
// (campaign << 24) | (profession << 16) | skill; false when a part does not fit.
bool StoreSkillMakeKey(uint32_t campaign, uint32_t profession, uint32_t skillId, uint32_t* key);
void StoreSkillSplitKey(uint32_t key, uint32_t* campaign, uint32_t* profession, uint32_t* skillId);
