#pragma once
// The skill and attribute tooltips' shared rules: how a skill tip sizes its name, stat icons
// and description (a narrow tip widens to its description at 200), and the text of an
// attribute tip for each of its styles.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <functional>
#include <stdint.h>

constexpr float GM_TIP_SKILL_ICON_SLOT = 35;
constexpr float GM_TIP_SKILL_ICON_RAISE = 4;
constexpr float GM_TIP_SKILL_MIN_WIDTH = 200;
constexpr float GM_TIP_SKILL_GAP = 5;

// The size of a skill tip: the name, the stat icons' measured sizes, and the description as
// measured at a width.
Vec2 GmTipSkillMeasure(const Vec2& name, const Vec2* icons, unsigned iconCount,
                       const std::function<Vec2(float width)>& description);

// Attribute tip styles.
enum : uint32_t {
    GM_TIP_ATTRIB_STYLE_RANK = 0x1000,
    GM_TIP_ATTRIB_STYLE_LOWER = 0x2000,
    GM_TIP_ATTRIB_STYLE_RAISE = 0x4000,
};

struct GmTipAttribValues {
    uint32_t rank;      // with bonuses
    int32_t baseRank;
    uint32_t refund;    // what lowering a rank gives back
    uint32_t raiseCost; // what raising a rank needs
    int32_t pointsFree;
    bool lowerHint;     // the map lets ranks be lowered for their points
};
// The coded text of an attribute tip; nameId and descriptionId are the attribute's texts.
void GmTipCharAttribText(TArray<char16_t>* out, uint32_t style, const GmTipAttribValues& values, uint32_t nameId,
                         uint32_t descriptionId);
