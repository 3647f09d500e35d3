// Skill bars and the skill inventory. Their tables come with this file's state; until then
// the operations take their messages and keep nothing.

#include "Client/Char/Cli/ChCliApi.h"

void CharCliOnSkillFlagBit(uint32_t v0, uint32_t v1, uint32_t v2) {
    (void)v0;
    (void)v1;
    (void)v2;
}

void CharCliOnSkillFlagMask(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnActiveSkill(uint32_t v0, uint32_t v1, uint32_t v2) {
    (void)v0;
    (void)v1;
    (void)v2;
}

void CharCliOnActiveSkillClear(uint32_t v0) {
    (void)v0;
}

void CharCliSkillAdrenalineGain(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliSkillAdrenalineClear(uint32_t v0) {
    (void)v0;
}

void CharCliSkillAdrenalineSet(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
}

void CharCliSkillAdrenalineSpend(uint32_t v0, uint32_t v1, uint32_t v2) {
    (void)v0;
    (void)v1;
    (void)v2;
}

void CharCliSkillBitsSet(uint32_t count0, const uint32_t* list0) {
    (void)count0;
    (void)list0;
}

void CharCliSkillCopyConvert(uint32_t v0, uint32_t v1, uint32_t v2) {
    (void)v0;
    (void)v1;
    (void)v2;
}

void CharCliSkillBarServerSetSlot(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
}

void CharCliSkillBarLoad(uint32_t v0, uint32_t count1, const uint32_t* list1, uint32_t count2, const uint32_t* list2, uint32_t v3) {
    (void)v0;
    (void)count1;
    (void)list1;
    (void)count2;
    (void)list2;
    (void)v3;
}

void CharCliSkillInventoryLoad(uint32_t count0, const uint32_t* list0) {
    (void)count0;
    (void)list0;
}

void CharCliSkillInventoryAdd(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliSkillInventorySetCopies(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliSkillInventoryRemove(uint32_t v0) {
    (void)v0;
}

void CharCliSkillPendingRelease(uint32_t v0, uint32_t v1, uint32_t v2) {
    (void)v0;
    (void)v1;
    (void)v2;
}

void CharCliSkillPendingAdd(uint32_t v0, uint32_t v1, uint32_t v2) {
    (void)v0;
    (void)v1;
    (void)v2;
}

void CharCliSkillRechargeStart(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
}

void CharCliSkillRechargeClear(uint32_t v0, uint32_t v1, uint32_t v2) {
    (void)v0;
    (void)v1;
    (void)v2;
}

void CharCliSkillDisable(uint32_t v0, uint32_t v1, uint32_t v2) {
    (void)v0;
    (void)v1;
    (void)v2;
}

void CharCliSkillRechargeSet(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
    (void)v4;
}
