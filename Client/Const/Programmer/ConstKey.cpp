#include "Client/Const/Programmer/ConstKey.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsInput.h"
#include "Client/Const/Const.h"
#include "Engine/Text/Text.h"

#include "Client/Const/Gen/ConstKey.inc"

static_assert(arrsize(s_keyInfo) == CONST_KEY_TERM - CONST_KEY_FIRST);
static_assert(arrsize(s_keyText) == KEYS && arrsize(s_keyDefault) == KEYS);

// A text made of one literal argument.
constexpr uint32_t TEXT_LITERAL = 8;

static const ConstKeyNumbered* FindNumbered(unsigned key) {
    for (const ConstKeyNumbered& numbered : s_keyNumbered)
        if (key >= numbered.first && key <= numbered.last)
            return &numbered;
    return nullptr;
}

static const char16_t* BuildNumbered(uint32_t textId, const ConstKeyNumbered& numbered, unsigned key) {
    uint32_t number = numbered.number + (key - numbered.first);
    if (!numbered.group)
        return TextBuildCodedArgs(textId, {{TEXT_PARAM_NUM1, number}});
    return TextBuildCodedArgs(textId, {{TEXT_PARAM_NUM1, number}, {TEXT_PARAM_NUM2, numbered.group}});
}

// The keypad gives its digits and signs whatever the layout: those keys keep their names.
static bool IsKeypad(unsigned key) {
    return key >= 91 && key <= 106;
}

const char16_t* ConstKeyGetName(unsigned key) {
    if (key < KEYS && !IsKeypad(key)) {
        char16_t ch = OsInputGetKeyChar(key);
        if (ch > u' ' && ch != 127) {
            char16_t text[2] = {ch, 0};
            return TextBuildCodedArgs(TEXT_LITERAL, {{TEXT_PARAM_STR1, text}});
        }
    }
    const ConstKeyNumbered* numbered = FindNumbered(key);
    if (key < KEYS)
        return numbered ? BuildNumbered(s_keyText[key], *numbered, key) : TextBuildCoded(s_keyText[key]);
    ASSERT(key - CONST_KEY_FIRST < arrsize(s_keyInfo));
    const ConstKeyInfo& info = s_keyInfo[key - CONST_KEY_FIRST];
    return numbered ? BuildNumbered(info.name, *numbered, key) : TextBuildCoded(info.name);
}

const char16_t* ConstKeyGetActionLabel(unsigned key) {
    ASSERT(key >= CONST_KEY_FIRST);
    ASSERT(key < CONST_KEY_TERM);
    const ConstKeyInfo& info = s_keyInfo[key - CONST_KEY_FIRST];
    const ConstKeyNumbered* numbered = FindNumbered(key);
    return numbered ? BuildNumbered(info.label, *numbered, key) : TextBuildCoded(info.label);
}

const uint32_t* ConstKeyGetDefaultMap() {
    return s_keyDefault;
}
