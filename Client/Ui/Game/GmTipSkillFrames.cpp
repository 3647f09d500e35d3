// The skill and attribute tip frames on the tooltip frame look: the skill's name, its stat
// icons and its description, or an attribute's rank texts, rebuilt when what they show changes.

#include "Client/Ui/Game/GmTipSkill.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/Cli/ChCliAttrib.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Client/Const/Tool/ConstAttrib.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Game/Controls/GmCtlSkStat.h"
#include "Client/Ui/Game/GmTipItem.h"  // GM_TIP_MAX_WIDTH
#include "Client/Ui/Game/Skill/GmSkDescription.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"

#include <algorithm>
#include <string.h>

namespace {

constexpr uint32_t TEXT_STYLE = 0x300;
constexpr uint32_t ATTRIB_TEXT_STYLE = 0x280;
constexpr uint32_t STAT_STYLE = 0x300;
constexpr uint32_t STRING_HINT_SEPARATOR = 7;
constexpr uint32_t STRING_KEY_HINT = 54515;
constexpr uint32_t STRING_AI_HINT = 56680;
constexpr uint32_t HINT_KEY = 208;
constexpr uint32_t STAT7_WORD = 0x20000;
constexpr uint32_t STAT6_NONE = 0x7fffffff;
// The icons' slots from the right edge leftwards.
constexpr uint32_t STAT_ORDER[] = {6, 5, 1, 3, 9, 4, 7};
constexpr unsigned STAT_COUNT = sizeof(STAT_ORDER) / sizeof(STAT_ORDER[0]);

struct SkillTip {
    uint32_t frame;
    TipSkillMsgCreate create;
};

uint32_t MakeText(uint32_t tip, uint32_t code, uint32_t style) {
    const uint32_t text = FrameCreate(tip, style, code, CtlTextMlProc, 0, nullptr);
    FrameSetMouseFlags(text, 0, FRAME_MOUSE_FLAGS_ALL);
    return text;
}

void BuildDescription(const SkillTip& tip) {
    const TipSkillMsgCreate& c = tip.create;
    TArray<char16_t> text;
    const char16_t* description = nullptr;
    switch (c.powerType) {
    case TipSkillMsgCreate::POWER_AT_AGENT_RANK:
        description = GmSkGetDescriptionAtRank(c.skillId, GmSkGetAttributeRank(c.skillId, c.agentId));
        break;
    case TipSkillMsgCreate::POWER_PLAIN: description = GmSkGetDescription(c.skillId); break;
    case TipSkillMsgCreate::POWER_AT_RANK: description = GmSkGetDescriptionAtRank(c.skillId, c.rank); break;
    default: ASSERT_MSG(false, "No valid case for switch variable 'm_powerType'");
    }
    text.Add(description, (unsigned)std::char_traits<char16_t>::length(description) + 1);
    uint32_t hint = 0;
    if (c.tipSkillFlags & TipSkillMsgCreate::FLAG_SHOW_KEY_HINT) {
        ASSERT_MSG(!(c.tipSkillFlags & TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT),
                   "!(m_tipSkillFlags & TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT)");
        hint = STRING_KEY_HINT;
    } else if (c.tipSkillFlags & TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT) {
        hint = STRING_AI_HINT;
    }
    if (hint) {
        uint32_t index = 0, key = 0;
        if (!FrameKeyEnumFromOsKey(HINT_KEY, &index, &key))
            key = HINT_KEY;
        TextEncodeString(&text, STRING_HINT_SEPARATOR);
        TextEncodeString(&text, hint, {{TEXT_PARAM_CODED1, ConstKeyGetName(key)}});
    }
    CtlTextMlSetCodedText(FrameGetChild(tip.frame, GM_TIP_SKILL_CHILD_DESCRIPTION), text.Ptr());
}

// The icons present, in slot order.
unsigned Icons(uint32_t frame, uint32_t out[STAT_COUNT]) {
    unsigned n = 0;
    for (uint32_t type : STAT_ORDER)
        if (uint32_t icon = FrameGetChild(frame, type))
            out[n++] = icon;
    return n;
}

Vec2 MeasureSkill(const SkillTip& tip, float width, float height) {
    const Vec2 room = {width > 0 ? width : 0, height > 0 ? height : 0};
    const Vec2 name = FrameMeasure(FrameGetChild(tip.frame, GM_TIP_SKILL_CHILD_NAME), room);
    uint32_t icons[STAT_COUNT];
    const unsigned n = Icons(tip.frame, icons);
    Vec2 sizes[STAT_COUNT];
    for (unsigned i = 0; i < n; ++i)
        sizes[i] = FrameMeasure(icons[i], room);
    const uint32_t description = FrameGetChild(tip.frame, GM_TIP_SKILL_CHILD_DESCRIPTION);
    return GmTipSkillMeasure(name, sizes, n, [&](float w) { return FrameMeasure(description, {w, 0}); });
}

void LayoutSkill(const SkillTip& tip, float w, float h) {
    const uint32_t nameId = FrameGetChild(tip.frame, GM_TIP_SKILL_CHILD_NAME);
    const Vec2 name = FrameMeasure(nameId, {w, h});
    FrameSetRect(nameId, {0, h - name.y}, name);
    // Frame coordinates grow upwards: the icons reach 4 above the client area.
    uint32_t icons[STAT_COUNT];
    const unsigned n = Icons(tip.frame, icons);
    float right = w, tallest = 0;
    for (unsigned i = 0; i < n; ++i) {
        const Vec2 size = FrameMeasure(icons[i], {GM_TIP_SKILL_ICON_SLOT, h});
        const float slot = std::max(GM_TIP_SKILL_ICON_SLOT, size.x);
        FrameSetRect(icons[i], {right - slot, h + GM_TIP_SKILL_ICON_RAISE - size.y}, {slot, size.y});
        right -= slot;
        tallest = std::max(tallest, size.y);
    }
    const float top = std::max({tallest - GM_TIP_SKILL_ICON_RAISE, name.y, 0.0f}) + GM_TIP_SKILL_GAP;
    const uint32_t descriptionId = FrameGetChild(tip.frame, GM_TIP_SKILL_CHILD_DESCRIPTION);
    const Vec2 description = FrameMeasure(descriptionId, {w, std::max(h - top, 0.0f)});
    FrameSetRect(descriptionId, {0, h - top - description.y}, {w, description.y});
}

void CreateSkill(const FrameMsgHdr& hdr, uintptr_t wparam) {
    ASSERT_MSG(!*hdr.param, "!obj");
    const TipSkillMsgCreate* create = *(const TipSkillMsgCreate* const*)wparam;
    ASSERT_MSG(create, "msg.createParam");
    ASSERT_MSG(create->skillId, "m_skillId");
    SkillTip* tip = new SkillTip{hdr.frameId, *create};
    *hdr.param = (uintptr_t)tip;
    const ConstSkillData* row = ConstSkillGetData(create->skillId);
    CtlTextMlSetCodedText(MakeText(hdr.frameId, GM_TIP_SKILL_CHILD_NAME, TEXT_STYLE), TextBuildCoded(row->name));
    MakeText(hdr.frameId, GM_TIP_SKILL_CHILD_DESCRIPTION, TEXT_STYLE);
    for (uint32_t type : STAT_ORDER) {
        if (!GmTipSkillHasStat(*row, type))
            continue;
        const GmCtlSkStatParam param = {create->skillId, type};
        const uint32_t icon = FrameCreate(hdr.frameId, STAT_STYLE, type, GmCtlSkStatProc, (uintptr_t)&param, nullptr);
        FrameSetMouseFlags(icon, 0, FRAME_MOUSE_FLAGS_ALL);
    }
    BuildDescription(*tip);
    FrameRegisterMessage(hdr.frameId, UI_MSG_PREF_FLAG_CHANGED);
    if (create->powerType == TipSkillMsgCreate::POWER_AT_AGENT_RANK) {
        FrameRegisterMessage(hdr.frameId, UI_MSG_ATTRIBUTES_CHANGED);
        FrameRegisterMessage(hdr.frameId, UI_MSG_TITLE_CHANGED);
    }
}

struct AttribTip {
    uint32_t frame;
    uint32_t agent;
    uint32_t attribute;
    uint32_t style;
};

void BuildAttrib(const AttribTip& tip) {
    GmTipAttribValues v = {};
    // An agent the client holds no attributes for (gone while its tip is open) reads as rank 0.
    if (CharCliAttribHasState(tip.agent)) {
        const CharCliAttrib* a = CharCliAttribGet(tip.agent, tip.attribute);
        v = {a->value, (int32_t)a->baseValue, a->refund, a->raiseCost, CharCliAttribGetPointsFree(tip.agent), false};
    } else if (tip.style & (GM_TIP_ATTRIB_STYLE_RANK | GM_TIP_ATTRIB_STYLE_LOWER | GM_TIP_ATTRIB_STYLE_RAISE)) {
        LogWrite(LOG_TYPE_ERROR, "GmTipCharAttrib: agent %u has no attributes", tip.agent);
    }
    v.lowerHint = MissionCliGetMap() != 0 && !MissionCliIsFlag0();
    TArray<char16_t> text;
    GmTipCharAttribText(&text, tip.style, v, ConstAttribGetTextId(tip.attribute),
                        ConstAttribGetDescriptionTextId(tip.attribute));
    CtlTextMlSetCodedText(FrameGetChild(tip.frame, GM_TIP_ATTRIB_CHILD_TEXT), text.Ptr());
}

bool AttribWantsRefresh(const AttribTip& tip, uint32_t msgId, uintptr_t wparam) {
    switch (msgId) {
    case UI_MSG_ATTRIBUTE_POINTS: return ((const uint32_t*)wparam)[0] == tip.agent;
    case UI_MSG_ATTRIBUTES_CHANGED: {
        const CharCliUiAttrib& a = *(const CharCliUiAttrib*)wparam;
        return a.agent == tip.agent && a.entry && a.entry->attrib == tip.attribute;
    }
    default: return false;
    }
}

}  // namespace

bool GmTipSkillHasStat(const ConstSkillData& row, uint32_t statType) {
    switch (statType) {
    case 1: return row.adrenaline != 0;
    case 3: return ConstSkillGetEnergy(row.energy)[0] != 0;
    case 4: return row.healthSacrifice != 0;
    case 5: return row.activation != 0;
    case 6: return row.recharge != 0 && (uint32_t)row.recharge != STAT6_NONE;
    case 7: {
        // The word after the activation time.
        uint32_t word;
        memcpy(&word, &row.secondTime, sizeof word);
        return word == STAT7_WORD;
    }
    case 9: return row.value9 != 0 && (row.flags & CONST_SKILL_FLAG_SHOW_VALUE9);
    default: return false;
    }
}

bool GmTipSkillWantsRefresh(const TipSkillMsgCreate& tip, const ConstSkillData& row, uint32_t msgId, uintptr_t wparam) {
    const bool atAgentRank = tip.powerType == TipSkillMsgCreate::POWER_AT_AGENT_RANK;
    switch (msgId) {
    case UI_MSG_PREF_FLAG_CHANGED: return ((const uint32_t*)wparam)[0] == GM_SK_PREF_CONCISE;
    case UI_MSG_ATTRIBUTES_CHANGED: {
        const CharCliUiAttrib& a = *(const CharCliUiAttrib*)wparam;
        return atAgentRank && a.agent == tip.agentId && a.entry && a.entry->attrib == row.attribute;
    }
    case UI_MSG_TITLE_CHANGED: return atAgentRank && (uint32_t)wparam == row.title;
    default: return false;
    }
}

uint32_t GmTipSkillProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    SkillTip* tip = hdr.param ? (SkillTip*)*hdr.param : nullptr;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlTipFrameProc;
        return 0;
    case FRAME_MSG_CREATE:
        CreateSkill(hdr, wparam);
        return 0;
    case FRAME_MSG_DESTROY:
        delete tip;
        *hdr.param = 0;
        break;
    case FRAME_MSG_LAYOUT:
        if (tip) {
            const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
            LayoutSkill(*tip, msg.clientWidth, msg.clientHeight);
            return 0;
        }
        break;
    case FRAME_MSG_MEASURE:
        if (tip) {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            *msg.size = MeasureSkill(*tip, msg.width, msg.height);
            return 0;
        }
        break;
    case UI_MSG_PREF_FLAG_CHANGED:
    case UI_MSG_ATTRIBUTES_CHANGED:
    case UI_MSG_TITLE_CHANGED:
        if (tip && GmTipSkillWantsRefresh(tip->create, *ConstSkillGetData(tip->create.skillId), hdr.msgId, wparam)) {
            BuildDescription(*tip);
            FrameUpdateLayout(hdr.frameId);
        }
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmTipCharAttribProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    AttribTip* tip = hdr.param ? (AttribTip*)*hdr.param : nullptr;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlTipFrameProc;
        return 0;
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!tip, "!obj");
        const GmTipCharAttribParam* p = *(const GmTipCharAttribParam* const*)wparam;
        ASSERT_MSG(p, "data.createParam");
        ASSERT_MSG(p->attribute < CHAR_ATTRIBS, "m_attrib < (unsigned)CHAR_ATTRIBS");
        tip = new AttribTip{hdr.frameId, p->agentId, p->attribute, hdr.style};
        *hdr.param = (uintptr_t)tip;
        MakeText(hdr.frameId, GM_TIP_ATTRIB_CHILD_TEXT, ATTRIB_TEXT_STYLE);
        BuildAttrib(*tip);
        FrameRegisterMessage(hdr.frameId, UI_MSG_ATTRIBUTE_POINTS);
        FrameRegisterMessage(hdr.frameId, UI_MSG_ATTRIBUTES_CHANGED);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        delete tip;
        *hdr.param = 0;
        break;
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        FrameSetRect(FrameGetChild(hdr.frameId, GM_TIP_ATTRIB_CHILD_TEXT), {0, 0}, {msg.clientWidth, msg.clientHeight});
        return 0;
    }
    case FRAME_MSG_MEASURE:
        if (tip) {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            const float width = msg.width > 0 ? std::min(msg.width, GM_TIP_MAX_WIDTH) : GM_TIP_MAX_WIDTH;
            *msg.size = FrameMeasure(FrameGetChild(hdr.frameId, GM_TIP_ATTRIB_CHILD_TEXT), {width, msg.height});
            return 0;
        }
        break;
    case UI_MSG_ATTRIBUTE_POINTS:
    case UI_MSG_ATTRIBUTES_CHANGED:
        if (tip && AttribWantsRefresh(*tip, hdr.msgId, wparam)) {
            BuildAttrib(*tip);
            FrameUpdateLayout(hdr.frameId);
        }
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
