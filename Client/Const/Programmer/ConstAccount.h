#pragma once
// The texts and values of account promotions. The variant codes 78 to 97 are the numbers
// with which the promotion window tells its variants apart; any other number selects the
// plain texts.

#include <stdint.h>

constexpr unsigned ACCOUNT_PROMOTIONS = 10;

struct ConstAccountPromotion {
    uint32_t name;         // text id
    uint32_t value;        // argument 1 of the promotion messages
    uint32_t description;  // text id
};

uint32_t ConstAccountGetPromotionValue(unsigned promotion);
uint32_t ConstAccountGetPromotionNameId(unsigned promotion, unsigned variant);
uint32_t ConstAccountGetPromotionDescTextId(unsigned promotion, unsigned variant);
// For a promotion from outside (the servers): null when it names no promotion.
const ConstAccountPromotion* ConstAccountFindPromotion(uint32_t promotion);

uint32_t ConstAccountGetPromotionMsg0TextId(unsigned variant);
uint32_t ConstAccountGetPromotionMsg1TextId(unsigned variant);
uint32_t ConstAccountGetPromotionMsg2TextId(unsigned variant);
// 0: the variant has no picture of its own.
uint32_t ConstAccountGetVariantFileId(unsigned variant);
