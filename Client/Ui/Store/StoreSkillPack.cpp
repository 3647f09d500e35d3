#include "Client/Ui/Store/StoreSkillPack.h"

namespace {

constexpr uint32_t EXCLUDED_FLAGS = 0x80000 | 0x2000000;

struct PackRow {
    uint32_t row;
    StoreSkillPack pack;
};
constexpr PackRow PACKS[] = {
    {27, {1, 7, true}},   {28, {2, 9, true}},   {29, {3, 11, true}},  {49, {0, 7, false}},
    {50, {1, 7, false}},  {51, {2, 9, false}},  {52, {3, 11, false}}, {53, {4, 11, false}},
};

}  // namespace

bool StoreSkillPackForRow(uint32_t rowId, StoreSkillPack* pack) {
    for (const PackRow& row : PACKS)
        if (row.row == rowId) {
            *pack = row.pack;
            return true;
        }
    return false;
}

bool StoreSkillIsExcluded(uint32_t flags) {
    return (flags & EXCLUDED_FLAGS) != 0;
}

bool StoreSkillMakeKey(uint32_t campaign, uint32_t profession, uint32_t skillId, uint32_t* key) {
    if (campaign >= 0xff || profession >= 0xff || skillId >= 0xffff)
        return false;
    *key = (campaign << 24) | (profession << 16) | skillId;
    return true;
}

void StoreSkillSplitKey(uint32_t key, uint32_t* campaign, uint32_t* profession, uint32_t* skillId) {
    *campaign = key >> 24;
    *profession = (key >> 16) & 0xff;
    *skillId = key & 0xffff;
}
