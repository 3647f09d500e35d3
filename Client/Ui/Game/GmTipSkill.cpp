#include "Client/Ui/Game/GmTipSkill.h"

#include "Engine/Text/TextCoded.h"

#include <algorithm>

Vec2 GmTipSkillMeasure(const Vec2& name, const Vec2* icons, unsigned iconCount,
                       const std::function<Vec2(float width)>& description) {
    float iconsWidth = 0, tallest = 0;
    for (unsigned i = 0; i < iconCount; ++i) {
        iconsWidth += std::max(GM_TIP_SKILL_ICON_SLOT, icons[i].x);
        tallest = std::max(tallest, icons[i].y);
    }
    float width = name.x + 2 + iconsWidth;
    if (width < GM_TIP_SKILL_MIN_WIDTH)
        width = std::max(width, description(GM_TIP_SKILL_MIN_WIDTH).x);
    Vec2 body = description(width);
    float top = std::max({name.y, tallest - GM_TIP_SKILL_ICON_RAISE, 0.0f});
    return {width, top + GM_TIP_SKILL_GAP + body.y};
}

static void Separate(TArray<char16_t>* out) {
    if (!out->Count())
        return;
    TextEncodeString(out, 2);
    TextEncodeString(out, 2);
}

void GmTipCharAttribText(TArray<char16_t>* out, uint32_t style, const GmTipAttribValues& v, uint32_t nameId,
                         uint32_t descriptionId) {
    out->SetCount(0);
    TArray<char16_t> name;
    TextEncodeString(&name, nameId);
    const char16_t* n = name.Ptr();
    uint32_t base = v.baseRank > 0 ? (uint32_t)v.baseRank : 0;
    if (style & GM_TIP_ATTRIB_STYLE_RANK) {
        Separate(out);
        TextEncodeString(out, v.rank == base ? 707 : 708,
                         {{TEXT_PARAM_NUM1, v.rank}, {TEXT_PARAM_NUM2, base}, {TEXT_PARAM_CODED1, n}});
    }
    if (style & GM_TIP_ATTRIB_STYLE_LOWER) {
        Separate(out);
        // At rank 0 the rank below is -1, as the text's number shows it.
        TextEncodeString(out, 709,
                         {{TEXT_PARAM_NUM1, v.refund}, {TEXT_PARAM_NUM2, v.rank}, {TEXT_PARAM_NUM3, v.rank - 1},
                          {TEXT_PARAM_CODED1, n}});
        if (v.lowerHint) {
            Separate(out);
            TextEncodeString(out, 710);
        }
    }
    if (style & GM_TIP_ATTRIB_STYLE_RAISE) {
        Separate(out);
        TextEncodeString(out, 711,
                         {{TEXT_PARAM_NUM1, v.raiseCost}, {TEXT_PARAM_NUM2, v.rank}, {TEXT_PARAM_NUM3, v.rank + 1},
                          {TEXT_PARAM_CODED1, n}});
        if (v.pointsFree < (int64_t)v.raiseCost) {
            Separate(out);
            TextEncodeString(out, 712,
                             {{TEXT_PARAM_CODED1, n}, {TEXT_PARAM_NUM1, (uint32_t)((int64_t)v.raiseCost - v.pointsFree)}});
        }
    }
    if (!(style & (GM_TIP_ATTRIB_STYLE_RANK | GM_TIP_ATTRIB_STYLE_LOWER | GM_TIP_ATTRIB_STYLE_RAISE))) {
        TextEncodeString(out, nameId);
        TextEncodeString(out, 2);
        TextEncodeString(out, descriptionId);
    }
}
