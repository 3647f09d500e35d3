#include "Client/Const/Programmer/ConstAccount.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstAccount.inc"

static_assert(arrsize(s_promotion) == ACCOUNT_PROMOTIONS);

uint32_t ConstAccountGetPromotionValue(unsigned promotion) {
    ASSERT(promotion < ACCOUNT_PROMOTIONS);
    return s_promotion[promotion].value;
}

uint32_t ConstAccountGetPromotionNameId(unsigned promotion, unsigned variant) {
    // Variant 79 has a name of its own whatever the promotion.
    if (variant == 79)
        return 82764;
    ASSERT(promotion < ACCOUNT_PROMOTIONS);
    return s_promotion[promotion].name;
}

uint32_t ConstAccountGetPromotionDescTextId(unsigned promotion, unsigned variant) {
    ASSERT(promotion < ACCOUNT_PROMOTIONS);
    switch (variant) {
        case 79:
            return 82766;
        case 81:
            return 88083;
        case 82:
            return 88082;
        default:
            return s_promotion[promotion].description;
    }
}

const ConstAccountPromotion* ConstAccountFindPromotion(uint32_t promotion) {
    return promotion < ACCOUNT_PROMOTIONS ? &s_promotion[promotion] : nullptr;
}

uint32_t ConstAccountGetPromotionMsg0TextId(unsigned variant) {
    if (variant == 78)
        return 82404;
    return variant >= 79 && variant <= 97 ? 82405 : 81955;
}

uint32_t ConstAccountGetPromotionMsg1TextId(unsigned variant) {
    return variant == 78 ? 82799 : 81953;
}

uint32_t ConstAccountGetPromotionMsg2TextId(unsigned variant) {
    return variant == 78 ? 82800 : 81954;
}

uint32_t ConstAccountGetVariantFileId(unsigned variant) {
    switch (variant) {
        case 79:
            return 345011;
        case 80:
            return 344388;
        case 81:
            return 359267;
        case 82:
            return 359265;
        default:
            return 0;
    }
}
