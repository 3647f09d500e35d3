#include "Client/Ui/Game/Controls/GmCtlSkStat.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/MathTypes.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <cmath>

namespace {

constexpr uint32_t STRING_NUMBER = 4;
constexpr uint32_t ADRENALINE_PER_STRIKE = 25;
constexpr uint32_t CHILD_NUMBER = 0;

}  // namespace

uint32_t GmCtlSkStatValue(const ConstSkillData& row, uint32_t statType) {
    switch (statType) {
    case 1: return row.adrenaline / ADRENALINE_PER_STRIKE;
    case 3: {
        const int32_t energy = ConstSkillGetEnergy(row.energy)[0];
        return energy > 0 ? (uint32_t)energy : 0;
    }
    case 4: return row.healthSacrifice;
    case 5: return row.activation > 0 ? (uint32_t)std::lround(row.activation) : 0;
    case 6: return row.recharge > 0 && row.recharge != (int32_t)CONST_SKILL_RECHARGE_SPECIAL ? (uint32_t)row.recharge : 0;
    case 9: return row.value9;
    default: return 0;
    }
}

uint32_t GmCtlSkStatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        const GmCtlSkStatParam* param = *(const GmCtlSkStatParam* const*)wparam;
        ASSERT_MSG(param, "msg.createParam");
        ASSERT_MSG(param->statType < GM_CTL_SKILL_STAT_TYPES, "statType < GM_CTL_SKILL_STAT_TYPES");
        FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        const uint32_t text = FrameCreate(hdr.frameId, 0, CHILD_NUMBER, CtlTextProc, 0, nullptr);
        FrameSetMouseFlags(text, 0, FRAME_MOUSE_FLAGS_ALL);
        CtlTextSetCodedText(text, TextBuildCodedArgs(STRING_NUMBER, {{TEXT_PARAM_NUM1,
                                                                     GmCtlSkStatValue(*ConstSkillGetData(param->skillId), param->statType)}}));
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        FrameSetRect(FrameGetChild(hdr.frameId, CHILD_NUMBER), {0, 0}, {msg.clientWidth, msg.clientHeight});
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        *msg.size = FrameMeasure(FrameGetChild(hdr.frameId, CHILD_NUMBER), {msg.width, msg.height});
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
