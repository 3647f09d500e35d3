#include "Client/Ui/Game/GmTipItem.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Text/TextCoded.h"

#include <algorithm>

float GmTipAvailableWidth(float available) { return std::min(available, GM_TIP_MAX_WIDTH); }

Vec2 GmTipMeasurePair(const Vec2& title, const Vec2& body, const Vec2& available) {
    Vec2 size = {std::min(title.x, available.x), std::min(title.y, available.y)};
    if (body.y == 0)
        return size;
    size.y = std::min(size.y + GM_TIP_TITLE_GAP, available.y);
    size.y = std::min(size.y + body.y, available.y);
    size.x = std::min(std::max(size.x, body.x), available.x);
    return size;
}

void GmTipItemStackLine(TArray<char16_t>* out, const char16_t* codedName, uint32_t total, uint32_t stackSize) {
    ASSERT(stackSize);
    uint32_t stacks = total / stackSize;
    out->SetCount(0);
    if (stacks)
        TextEncodeString(out, 1060, {{TEXT_PARAM_CODED1, codedName}, {TEXT_PARAM_NUM1, stacks}, {TEXT_PARAM_NUM2, stackSize}});
    else
        TextEncodeString(out, 1061, {{TEXT_PARAM_CODED1, codedName}, {TEXT_PARAM_NUM1, stackSize}});
}
