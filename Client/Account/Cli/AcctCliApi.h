#pragma once
// The account client: what the game server reports about the player's account as a whole
// (messages 15-29; it sends nothing), read by the windows through the accessors below and
// announced by UI broadcasts. The template codes and the local template store it answers for
// are in Client/Account/AcctTemplate.h and AcctCliTemplate.h.
//
// UI payloads (pointers to u32 words unless named): UI_MSG_ACCOUNT_UNLOCKS_UPDATE {id, count,
// used}; UI_MSG_ACCOUNT_UNLOCK_REMOVED {index}; UI_MSG_ACCOUNT_UNLOCK_DELETED {unlockIndex};
// UI_MSG_SKILL_UNLOCK_REMOVED {skill}; UI_MSG_ACCOUNT_INFO the text; UI_MSG_ACCOUNT_UNLOCK_ADDED
// {index, byte value, first value, second value}; UI_MSG_PVP_UNLOCK_ADDED AccountCliUiPvpUnlock;
// UI_MSG_SKILL_UNLOCK_ADDED {skill, silent}; UI_MSG_ACCOUNT_NOTICE_REMOVED {key};
// UI_MSG_ACCOUNT_NOTICE_PROGRESS {key, seconds, third, fourth}; UI_MSG_ACCOUNT_NOTICE {key,
// seconds, 0}. UI_MSG_ACCOUNT_UNLOCK_LIST, UI_MSG_SKILL_UNLOCK_LIST and
// UI_MSG_PVP_UNLOCKS_READY carry nothing.

#include "Base/Rtl/Array.h"
#include "Client/Account/AcctTemplate.h"

#include <stdint.h>

struct MsgRecvDef;

constexpr uint32_t ACCOUNT_FEATURES = 132;

struct AccountCliUiPvpUnlock {
    uint32_t unlockIndex;
    const char16_t* name;
    const char16_t* description;
    uint32_t firstWord;  // of the unlock's table row
};

// Start-up marks, once, that the account-state modules may start.
void AccountCliMarkStartup();
bool AccountCliIsStartupMarked();

// Start-up, before the first game connection.
void AccountCliRegisterSlot();
void AccountCliRegisterMessages();
const MsgRecvDef* AccountCliGetRecvTable(unsigned* count);

uint32_t AccountCliFeatureGetCount(uint32_t featureId);
uint32_t AccountCliFeatureGetAvailable(uint32_t featureId);
// The head notice's key, ACCOUNT_PROMOTIONS with none.
uint32_t AccountCliPromotionGetFirst();
void AccountCliGetPvpUnlockBits(const TBitArray** bits);
void AccountCliGetSkillUnlockBits(const TBitArray** bits);
uint32_t AccountCliPvpUnlocksReady();
// The name and description of a PvP unlock: with its own values when unlocked, else the
// table's defaults. 0 for an index past the table.
uint32_t AccountCliUnlockGetDescription(uint32_t unlockIndex, uint32_t flags, const char16_t** name,
                                        const char16_t** description);
// Leaving the game server: forgets the features, the staged PvP unlocks and the notices
// (nothing in a context without the account slot).
void AccountCliReset();

// Template codes, forwarded to Client/Account/AcctTemplate.h; a null error word is allowed.
void AccountCliTemplateEncodeSkills(const AccountTemplateDataSkill& data, TArray<char16_t>* code);
void AccountCliTemplateEncodeEquipment(const AccountTemplateDataEquip& data, TArray<char16_t>* code);
uint32_t AccountCliTemplateDecodeSkills(const char16_t* code, AccountTemplateDataSkill* data, uint32_t* error);
uint32_t AccountCliTemplateDecodeEquipment(const char16_t* code, AccountTemplateDataEquip* data, uint32_t* error);
// 0 skill code, 1 equipment code, 2 not a valid code.
uint32_t AccountCliTemplateIdentifyCode(const char16_t* templateCode);
void AccountCliTemplateClearUnusedSecondary(AccountTemplateDataSkill* data);
uint32_t AccountCliTemplateIsValid(const AccountTemplateDataSkill& data);
