#include "Client/Ui/UiNameCreator.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Net/GameLib/GmName.h"

namespace {

// Rule bits in the order their rows are shown; the foreign-character and digit rules share a
// row, so the table's entries together consume every flag bit.
struct RuleRow {
    uint32_t flags;
    uint32_t check;
};
const RuleRow RULE_ROWS[] = {
    {NAME_RULE_FLAG_MAXIMUM_CHARS, NAME_RULE_CHECK_MAXIMUM},
    {NAME_RULE_FLAG_MINIMUM_CHARS, NAME_RULE_CHECK_MINIMUM},
    {NAME_RULE_FLAG_NATIVE_CHARS, NAME_RULE_CHECK_NATIVE},
    {NAME_RULE_FLAG_TWO_WORDS, NAME_RULE_CHECK_TWO_WORDS},
    {NAME_RULE_FLAG_NO_SPACES, NAME_RULE_CHECK_NO_SPACES},
    {NAME_RULE_FLAG_NO_FOREIGN_CHARS | NAME_RULE_FLAG_NO_DIGITS, NAME_RULE_CHECK_CHARACTERS},
};

const uint32_t MODE_TEXTS[NAME_MODES] = {1166, 1167, 1168, 1169, 1170};
const uint32_t MODE_HINTS[NAME_MODES] = {0, 1175, 1176, 1177, 1178};
// Failed-text ids; the passed text is the next id.
const uint32_t CHARACTERS_TEXTS[NAME_MODES] = {1193, 1195, 1197, 1199, 1201};
const uint32_t NATIVE_TEXTS[NAME_MODES] = {18430, 1185, 0, 1187, 1189};
constexpr uint32_t TAG_CHARACTERS_TEXT = 1203;

void Limits(uint32_t creatorType, uint32_t nameMode, unsigned* minChars, unsigned* maxChars) {
    switch (creatorType) {
        case NAME_CREATOR_TYPE_CHARACTER: GmNameGetLimits(nameMode, minChars, maxChars); return;
        case NAME_CREATOR_TYPE_GUILD: GmLongNameGetLimits(nameMode, minChars, maxChars); return;
        default: GmTagGetLimits(nameMode, minChars, maxChars); return;
    }
}

}  // namespace

uint32_t UiNameCreatorRuleFlags(uint32_t creatorType, uint32_t nameMode) {
    ASSERT_MSG(creatorType < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
    return creatorType == NAME_CREATOR_TYPE_TAG ? GmTagGetRules(nameMode) : GmNameGetRules(nameMode);
}

uint32_t UiNameCreatorRuleChecks(uint32_t ruleFlags, uint32_t checks[RULE_CHECKS]) {
    uint32_t count = 0;
    uint32_t consumed = 0;
    for (const RuleRow& row : RULE_ROWS) {
        if (!(ruleFlags & row.flags))
            continue;
        consumed |= ruleFlags & row.flags;
        checks[count++] = row.check;
    }
    ASSERT_MSG(consumed == ruleFlags, "consumedNameRuleFlags");
    return count;
}

uint32_t UiNameCreatorCheckFlags(uint32_t check) {
    for (const RuleRow& row : RULE_ROWS)
        if (row.check == check)
            return row.flags;
    ASSERT_MSG(false, "m_rulesCheck < RULE_CHECKS");
    return 0;
}

UiNameRuleText UiNameCreatorRuleText(uint32_t creatorType, uint32_t check, uint32_t nameMode, bool passed) {
    ASSERT_MSG(creatorType < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
    ASSERT_MSG(check < RULE_CHECKS, "m_rulesCheck < RULE_CHECKS");
    if (nameMode >= NAME_MODES)
        return {3, true, -1};  // no mode yet
    UiNameRuleText text = {0, false, 0};
    unsigned minChars = 0, maxChars = 0;
    switch (check) {
        case NAME_RULE_CHECK_MAXIMUM:
            Limits(creatorType, nameMode, &minChars, &maxChars);
            text = {1179, true, (int32_t)maxChars};
            break;
        case NAME_RULE_CHECK_MINIMUM:
            Limits(creatorType, nameMode, &minChars, &maxChars);
            text = {1181, true, (int32_t)minChars};
            break;
        case NAME_RULE_CHECK_CHARACTERS:
            text.textId = creatorType == NAME_CREATOR_TYPE_TAG ? TAG_CHARACTERS_TEXT : CHARACTERS_TEXTS[nameMode];
            break;
        case NAME_RULE_CHECK_NATIVE:
            ASSERT_MSG(NATIVE_TEXTS[nameMode], "nameMode != NAME_MODE_ENGLISH");
            text.textId = NATIVE_TEXTS[nameMode];
            break;
        case NAME_RULE_CHECK_TWO_WORDS: text.textId = 1191; break;
        default: text.textId = 1205; break;
    }
    text.textId += passed ? 1 : 0;
    return text;
}

uint32_t UiNameCreatorModeTextId(uint32_t nameMode) {
    ASSERT_MSG(nameMode < NAME_MODES, "TEXTSTRS != nameModeTextStr");
    return MODE_TEXTS[nameMode];
}

uint32_t UiNameCreatorModeHintId(uint32_t creatorType, uint32_t nameMode) {
    if (creatorType == NAME_CREATOR_TYPE_TAG || nameMode >= NAME_MODES)
        return 0;
    return MODE_HINTS[nameMode];
}

void UiNameCreatorCheck(uint32_t creatorType, uint32_t nameMode, const char16_t* text, UiNameCheck* result) {
    ASSERT_MSG(creatorType < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
    char16_t source[NAME_CREATOR_TEXT_CHARS + 1];
    uint32_t length = 0;
    while (length < NAME_CREATOR_TEXT_CHARS && text[length]) {
        source[length] = text[length];
        ++length;
    }
    source[length] = 0;
    char16_t checked[NAME_CREATOR_TEXT_CHARS + 1] = {};
    unsigned failed = 0, vacant = 0;
    switch (creatorType) {
        case NAME_CREATOR_TYPE_CHARACTER:
            GmNameCheck(checked, source, NAME_CREATOR_TEXT_CHARS + 1, nameMode, &failed, &vacant);
            break;
        case NAME_CREATOR_TYPE_GUILD:
            GmLongNameCheck(checked, source, NAME_CREATOR_TEXT_CHARS + 1, nameMode, &failed, &vacant);
            break;
        default: GmTagCheck(checked, source, NAME_CREATOR_TEXT_CHARS + 1, nameMode, &failed, &vacant); break;
    }
    result->failedFlags = failed;
    result->vacantEnglish = vacant;
    result->markCount = length;
    UiNameCreatorMarks(length, checked, result->marks);
    result->valid = failed == 0;
}

void UiNameCreatorMarks(uint32_t length, const char16_t* checked, uint8_t* marks) {
    bool ended = !checked[0];  // an empty copy marks everything
    for (uint32_t i = 0; i < length; ++i) {
        ended = ended || !checked[i];
        marks[i] = ended || checked[i] == u'#' ? 1 : 0;
    }
}

uint32_t UiNameCreatorSummaryId(const UiNameCheck& check) {
    if (check.failedFlags & NAME_RULE_FLAG_MAXIMUM_CHARS)  // too long, or it did not fit
        return 1173;
    return check.vacantEnglish ? 1171 : 1172;
}
