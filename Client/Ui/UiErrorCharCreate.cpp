#include "Client/Ui/UiError.h"

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Text/Text.h"

namespace {

struct NamedCode {
    uint32_t code;
    uint32_t textId;
};
constexpr NamedCode NAMED_CODES[] = {{25, 1273}, {29, 1274}, {31, 1275}};

}  // namespace

uint32_t UiErrorCreateForCharCreate(uint32_t parentId, uint32_t childCode, uint32_t code, const char16_t* name) {
    for (const NamedCode& named : NAMED_CODES) {
        if (named.code == code) {
            const char16_t* text = TextBuildCodedArgs(named.textId, {{TEXT_PARAM_STR1, name ? name : u""}});
            return UiErrorShow(parentId, childCode, text, code);
        }
    }
    return UiErrorCreateForCode(parentId, childCode, code);
}
