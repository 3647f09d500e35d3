#pragma once
// The name creator: where a player types a new character name, guild name or guild tag and
// sees at once which naming rules it breaks. The rules are the game library's (GmName); this
// module holds the interface's rule rows: which rows a mode shows, in which order, with which
// texts, and how a check marks the offending characters.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    NAME_CREATOR_TYPE_CHARACTER = 0,
    NAME_CREATOR_TYPE_GUILD = 1,
    NAME_CREATOR_TYPE_TAG = 2,
    NAME_CREATOR_TYPES = 3,
};

// Rows of the rule list, one per check.
enum : uint32_t {
    NAME_RULE_CHECK_MAXIMUM = 0,
    NAME_RULE_CHECK_MINIMUM = 1,
    NAME_RULE_CHECK_CHARACTERS = 2,  // foreign characters and digits, one row for both
    NAME_RULE_CHECK_NATIVE = 3,
    NAME_RULE_CHECK_TWO_WORDS = 4,
    NAME_RULE_CHECK_NO_SPACES = 5,
    RULE_CHECKS = 6,
};

constexpr uint32_t NAME_CREATOR_TEXT_CHARS = 33;  // the edit's text and the checked copy, without the 0

// The rule flags a mode asks for (0 for a mode out of range).
uint32_t UiNameCreatorRuleFlags(uint32_t creatorType, uint32_t nameMode);
// The flags' checks in the order their rows are shown; the count, at most RULE_CHECKS.
uint32_t UiNameCreatorRuleChecks(uint32_t ruleFlags, uint32_t checks[RULE_CHECKS]);
// The rule flag bits a check stands for.
uint32_t UiNameCreatorCheckFlags(uint32_t check);
// The row's text id and its first argument (hasArg false: none).
struct UiNameRuleText {
    uint32_t textId;
    bool hasArg;
    int32_t arg;
};
UiNameRuleText UiNameCreatorRuleText(uint32_t creatorType, uint32_t check, uint32_t nameMode, bool passed);
// The drop-list and hint texts of a mode (hint 0: none).
uint32_t UiNameCreatorModeTextId(uint32_t nameMode);
uint32_t UiNameCreatorModeHintId(uint32_t creatorType, uint32_t nameMode);

struct UiNameCheck {
    uint32_t failedFlags;
    uint32_t vacantEnglish;
    uint32_t markCount;                     // one per character of the text
    uint8_t marks[NAME_CREATOR_TEXT_CHARS]; // 1: the character breaks a rule
    bool valid;
};
// Checks text (at most NAME_CREATOR_TEXT_CHARS characters are read) by the creator type's rules.
void UiNameCreatorCheck(uint32_t creatorType, uint32_t nameMode, const char16_t* text, UiNameCheck* result);
// One mark per character of a text of that length: 1 where the checked copy has '#' or has
// ended, every one when the copy is empty.
void UiNameCreatorMarks(uint32_t length, const char16_t* checked, uint8_t* marks);
// The summary line's text id and argument (vacant count, for text 1171).
uint32_t UiNameCreatorSummaryId(const UiNameCheck& check);

// The control. Create param: the creator type. Messages below; notifies 7 when the text
// was checked again.
enum : uint32_t {
    UI_NAME_CREATOR_MSG_GET_TEXT = 85,         // wp: capacity in characters, lp: char16_t* dest
    UI_NAME_CREATOR_MSG_GET_TEXT_LENGTH = 86,  // lp: uint32_t* length
    UI_NAME_CREATOR_MSG_GET_VALID = 87,        // lp: uint32_t* valid
    UI_NAME_CREATOR_MSG_DROP_FOCUS = 88,
};

enum : uint32_t {
    UI_NAME_CREATOR_CHILD_MODES = 0,
    UI_NAME_CREATOR_CHILD_EDIT = 1,
    UI_NAME_CREATOR_CHILD_HINT = 2,
    UI_NAME_CREATOR_CHILD_LABEL = 3,
    UI_NAME_CREATOR_CHILD_SUMMARY = 4,
    UI_NAME_CREATOR_CHILD_RULES = 5,  // + the rule check
};
uint32_t UiNameCreatorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// A rule row. Create param: const UiNameRuleCreate*. Message 85 sets the name mode, 86 the
// passed flag; the row's text (child 1) follows both.
struct UiNameRuleCreate {
    uint32_t check;
    uint32_t creatorType;
};
enum : uint32_t {
    UI_NAME_RULE_MSG_SET_MODE = 85,
    UI_NAME_RULE_MSG_SET_PASSED = 86,
    UI_NAME_RULE_MSG_GET_PASSED = 87,  // lp: uint32_t* out
};
constexpr uint32_t UI_NAME_RULE_CHILD_IMAGE = 0;  // the passed or failed mark
constexpr uint32_t UI_NAME_RULE_CHILD_TEXT = 1;
uint32_t UiNameRuleProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
