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

#include "Engine/Frame/FrMsg.h"

struct ConstSkillData;

// The skill tip's create record.
struct TipSkillMsgCreate {
    enum : uint32_t {
        FLAG_SHOW_KEY_HINT = 0x1,
        FLAG_SHOW_ENABLE_AI_HINT = 0x2,
    };
    enum : uint32_t {
        POWER_AT_AGENT_RANK = 0,
        POWER_PLAIN = 1,
        POWER_AT_RANK = 2,
    };
    uint32_t skillId;  // non-zero
    uint32_t tipSkillFlags;
    uint32_t powerType;
    uint32_t agentId;
    int32_t rank;
};
// The attribute tip's create record; the tip frame's style picks the texts.
struct GmTipCharAttribParam {
    uint32_t agentId;
    uint32_t attribute;  // below CHAR_ATTRIBS
};

enum : uint32_t {
    GM_TIP_SKILL_CHILD_NAME = 12,
    GM_TIP_SKILL_CHILD_DESCRIPTION = 11,
    GM_TIP_ATTRIB_CHILD_TEXT = 0,
};

// Whether a skill shows the stat icon of a type (its child code): 1 adrenaline, 3 energy,
// 4 sacrifice, 5 activation, 6 recharge, 7 the 0x20000 word, 9 the shown value.
bool GmTipSkillHasStat(const ConstSkillData& row, uint32_t statType);

// Whether a skill tip rebuilds its description on a message: the concise-text preference
// always; an attribute or title change of what the skill scales with only for a tip at the
// agent's rank (the others do not listen).
bool GmTipSkillWantsRefresh(const TipSkillMsgCreate& tip, const ConstSkillData& row, uint32_t msgId, uintptr_t wparam);

uint32_t GmTipSkillProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipCharAttribProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
