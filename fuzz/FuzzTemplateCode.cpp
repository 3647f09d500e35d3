// Template codes of any text: the skill and equipment decoders and the code identification
// over the input, as narrow bytes and as UTF-16 units. Whatever the text, nothing stops the
// program; a code that decodes is identified as its kind when its first nibble says so, and
// its record encodes again (the writer's checks hold for every valid record) to a code that
// decodes to the same record.

#include "Client/Account/AcctTemplate.h"
#include "Client/Account/Cli/AcctCliApi.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static void RoundTrip(const std::vector<char16_t>& text) {
    const char16_t* code = text.data();
    uint32_t kind = AccountCliTemplateIdentifyCode(code);
    Check(kind <= 2);

    AccountTemplateDataSkill skill;
    uint32_t error = 9;
    if (AccountCliTemplateDecodeSkills(code, &skill, &error)) {
        Check(error == ACCOUNT_TEMPLATE_ERROR_NONE);
        TArray<char16_t> again;
        AccountCliTemplateEncodeSkills(skill, &again);
        AccountTemplateDataSkill back;
        Check(AccountCliTemplateDecodeSkills(again.Ptr(), &back, nullptr) == 1);
        Check(!memcmp(&back, &skill, sizeof(skill)));
        Check(AccountCliTemplateIdentifyCode(again.Ptr()) == ACCOUNT_TEMPLATE_TYPE_SKILL);
        AccountCliTemplateClearUnusedSecondary(&skill);
        Check(!skill.profSecondary || AccountCliTemplateIsValid(skill));
    } else {
        Check(error == ACCOUNT_TEMPLATE_ERROR_INVALID);
        Check(skill.profPrimary == 0);
    }
    if (kind == ACCOUNT_TEMPLATE_TYPE_SKILL)
        Check(AccountCliTemplateDecodeSkills(code, &skill, nullptr) == 1);

    AccountTemplateDataEquip equip;
    error = 9;
    if (AccountCliTemplateDecodeEquipment(code, &equip, &error)) {
        Check(error == ACCOUNT_TEMPLATE_ERROR_NONE && equip.itemCount <= ACCOUNT_TEMPLATE_EQUIP_ITEMS);
        TArray<char16_t> again;
        AccountCliTemplateEncodeEquipment(equip, &again);
        AccountTemplateDataEquip back;
        Check(AccountCliTemplateDecodeEquipment(again.Ptr(), &back, nullptr) == 1);
        Check(!memcmp(&back, &equip, sizeof(equip)));
        Check(AccountCliTemplateIdentifyCode(again.Ptr()) == ACCOUNT_TEMPLATE_TYPE_EQUIP);
    } else {
        Check(error == ACCOUNT_TEMPLATE_ERROR_INVALID);
    }
    if (kind == ACCOUNT_TEMPLATE_TYPE_EQUIP)
        Check(AccountCliTemplateDecodeEquipment(code, &equip, nullptr) == 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    std::vector<char16_t> narrow;
    for (size_t i = 0; i < size; ++i)
        if (data[i])
            narrow.push_back(data[i]);
    narrow.push_back(0);
    RoundTrip(narrow);

    std::vector<char16_t> wide;
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t c = (char16_t)(data[i] | data[i + 1] << 8);
        if (c)
            wide.push_back(c);
    }
    wide.push_back(0);
    RoundTrip(wide);

    // The store's path: the bytes as a file holds them.
    TArray<uint8_t> bytes;
    TemplateCodeTextToBits((const char*)data, (unsigned)size, &bytes);
    Check(bytes.Count() <= (size * 6 + 7) / 8);
    TArray<char> text;
    TemplateCodeBitsToText(bytes.Ptr(), bytes.Count(), &text);
    Check(text.Count() == (bytes.Count() * 8 + 5) / 6);
    return 0;
}
