#pragma once
// Templates: a saved skill set-up (professions, attributes, eight skills) or a saved set of
// PvP equipment, and their portable form, the template code: the record's fields packed least
// significant bit first and written six bits a character in the Base64 alphabet, without
// padding. The same text goes into chat links and into the local template files.
//
// Codes are outside input: the decoders check every field against the game's tables and
// refuse a code that is short, of another kind or version, or names what cannot be; an
// invalid record is never handed out.

#include "Base/Rtl/Array.h"

#include <stdint.h>

struct BitReader;
struct BitWriter;

constexpr unsigned ACCOUNT_TEMPLATE_EQUIP_ITEMS = 7;
constexpr unsigned ITEM_UPGRADE_SLOTS = 3;
constexpr unsigned ITEM_UPGRADE_SLOTS_MAX = 4;
constexpr unsigned ACCOUNT_TEMPLATE_ATTRIBS = 12;
constexpr unsigned ACCOUNT_TEMPLATE_SKILLS = 8;

// The data of an equipment template: the PvP equipment of a character as the template
// windows store it, and as the item client keeps what the server last reported.
struct AccountTemplateDataEquip {
    uint32_t itemCount;  // 0 to 7
    struct Item {
        uint32_t equipSlot;
        uint32_t pvpItemIndex;  // below ITEM_PVP_ITEM_COUNT
        uint32_t unlockCount;   // used entries of unlockId
        uint32_t unlockId[ITEM_UPGRADE_SLOTS];  // each below ITEM_PVP_UNLOCK_COUNT
        uint32_t color;
    } item[ACCOUNT_TEMPLATE_EQUIP_ITEMS];
};
static_assert(sizeof(AccountTemplateDataEquip) == 50 * 4);

struct AccountTemplateDataSkill {
    uint32_t profPrimary;    // 1 to 10 in a valid template
    uint32_t profSecondary;  // 0 (none) to 10
    uint32_t attribCount;    // used entries of attrib and attribValue; at most 11 are written
    uint32_t attrib[ACCOUNT_TEMPLATE_ATTRIBS];
    uint32_t attribValue[ACCOUNT_TEMPLATE_ATTRIBS];  // 0 to 12
    uint32_t skill[ACCOUNT_TEMPLATE_SKILLS];         // 0: empty slot
};
static_assert(sizeof(AccountTemplateDataSkill) == 35 * 4);

enum : uint32_t {
    ACCOUNT_TEMPLATE_TYPE_SKILL = 0,
    ACCOUNT_TEMPLATE_TYPE_EQUIP = 1,
    ACCOUNT_TEMPLATE_TYPES = 2,
};
constexpr uint32_t TEMPLATE_CODE_TYPE_SKILL = 14;
constexpr uint32_t TEMPLATE_CODE_TYPE_EQUIP = 15;
constexpr uint32_t TEMPLATE_CODE_VERSION = 0;

// One set for the decoders (which use only INVALID and NONE) and the template store.
enum : uint32_t {
    ACCOUNT_TEMPLATE_ERROR_INVALID = 0,
    ACCOUNT_TEMPLATE_ERROR_NAME = 1,
    ACCOUNT_TEMPLATE_ERROR_FILE = 2,
    ACCOUNT_TEMPLATE_ERROR_NONE = 3,
};

// Codes in text, terminated in out (sized here).
void AcctTemplateSkillEncode(const AccountTemplateDataSkill& data, TArray<char16_t>* code);
void AcctTemplateEquipEncode(const AccountTemplateDataEquip& data, TArray<char16_t>* code);
// 1 and the record, or 0 with *error ACCOUNT_TEMPLATE_ERROR_INVALID (and the record zeroed).
uint32_t AcctTemplateSkillDecode(const char16_t* code, AccountTemplateDataSkill* skillData, uint32_t* error);
uint32_t AcctTemplateEquipDecode(const char16_t* code, AccountTemplateDataEquip* equipData, uint32_t* error);

// A used secondary profession: non-zero and owning one of the attributes or skills.
uint32_t AcctTemplateUsesSecondary(const AccountTemplateDataSkill& data);
void AcctTemplateClearUnusedSecondary(AccountTemplateDataSkill* data);

// The bit layer, for the template store. The writers take records the program made (a field
// that does not fit stops it); the readers take the first nibble, version and body and say
// whether the record is valid (1) or not (0).
void AcctTemplateSkillWriteBits(const AccountTemplateDataSkill& data, BitWriter* writer);
void AcctTemplateEquipWriteBits(const AccountTemplateDataEquip& data, BitWriter* writer);
uint32_t AcctTemplateSkillReadBits(BitReader* reader, AccountTemplateDataSkill* data);
uint32_t AcctTemplateEquipReadBits(BitReader* reader, AccountTemplateDataEquip* data);
// Either kind by its first nibble: 0 skill, 1 equipment (the record of that kind filled), 2
// not a valid code.
uint32_t AcctTemplateReadAny(BitReader* reader, AccountTemplateDataSkill* skill, AccountTemplateDataEquip* equip);

// Narrow text up to its first character outside the alphabet (or length), as bytes.
void TemplateCodeTextToBits(const char* text, unsigned length, TArray<uint8_t>* bytes);
// A wide code as bytes; a character outside ASCII ends it as any outside the alphabet does.
void TemplateCodeWideToBits(const char16_t* code, TArray<uint8_t>* bytes);
// Bytes as narrow text, ceil(8n / 6) characters, unterminated.
void TemplateCodeBitsToText(const uint8_t* bytes, unsigned count, TArray<char>* text);
