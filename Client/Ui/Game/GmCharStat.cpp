#include "Client/Ui/Game/GmCharStat.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/Cli/CharCliStat.h"
#include "Client/Ui/Controls/UiCtlStat.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiTip.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTip.h"
#include "Engine/Text/Text.h"

namespace {

constexpr uint32_t STAT_STYLE = 0x280;
constexpr uint32_t STRING_NONE = 3;
// The two statistics with texts of their own, and the one statistic 13 is shown out of.
constexpr unsigned STAT_A = 9;
constexpr unsigned STAT_B = 13;
constexpr unsigned STAT_B_TOTAL = 14;

struct StatTipParam {
    UiTipLiveParam base;
    unsigned stat;
};

class StatTip : public IUiTipContent {
public:
    explicit StatTip(unsigned stat) : m_stat(stat) {}
    const char16_t* Text() override { return GmCharStatTipText(m_stat); }
    bool Filter(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t) override {
        return hdr.msgId == UI_MSG_FACTION_CHANGED && m_stat == STAT_B && (wparam == STAT_B || wparam == STAT_B_TOTAL);
    }
    void Messages(TArray<uint32_t>* msgIds) override { msgIds->Add(UI_MSG_FACTION_CHANGED); }

private:
    unsigned m_stat;
};

IUiTipContent* MakeTip(const UiTipLiveParam* param) { return new StatTip(((const StatTipParam*)param)->stat); }

void ShowValue(uint32_t frame, unsigned stat) {
    FrameSendMessage(FrameGetChild(frame, GM_CHAR_STAT_CHILD), UI_CTL_STAT_MSG_SET_NUMBER, (uintptr_t)CharCliGetStat(stat),
                     0);
}

}  // namespace

const char16_t* GmCharStatName(unsigned stat) {
    if (stat == STAT_A)
        return TextBuildCoded(768);
    if (stat == STAT_B)
        return TextBuildCoded(772);
    LogWrite(LOG_TYPE_ERROR, "GmCharStat has no name for stat %u.", stat);
    return TextBuildCoded(STRING_NONE);
}

const char16_t* GmCharStatTipText(unsigned stat) {
    if (stat == STAT_A)
        return TextBuildCoded(769);
    if (stat == STAT_B) {
        const int32_t total = CharCliGetStat(STAT_B_TOTAL);
        return TextBuildCodedArgs(773, {{TEXT_PARAM_NUM1, (uint32_t)(total - CharCliGetStat(STAT_B))},
                                        {TEXT_PARAM_NUM2, (uint32_t)total}});
    }
    return TextBuildCoded(STRING_NONE);
}

uint32_t GmCharStatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr.param, "!obj");
        const unsigned stat = (unsigned)*(const uintptr_t*)wparam;
        ASSERT_MSG(stat < CHAR_STATS, "m_charStat < CHAR_STATS");
        // The statistic is the whole state: it lives in the class word.
        *hdr.param = stat + 1;
        const uint32_t child = FrameCreate(hdr.frameId, STAT_STYLE, GM_CHAR_STAT_CHILD, UiCtlStatProc, 0, nullptr);
        FrameSendMessage(child, UI_CTL_STAT_MSG_SET_NAME, (uintptr_t)GmCharStatName(stat), 0);
        const StatTipParam tip = {{MakeTip}, stat};
        FrameSetTooltip(child, 0, UiTipLiveProc, &tip, sizeof tip);
        ShowValue(hdr.frameId, stat);
        FrameRegisterMessage(hdr.frameId, UI_MSG_FACTION_CHANGED);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        *hdr.param = 0;
        break;
    case UI_MSG_FACTION_CHANGED:
        if (*hdr.param && wparam == *hdr.param - 1)
            ShowValue(hdr.frameId, (unsigned)wparam);
        return 0;
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        FrameSetRect(FrameGetChild(hdr.frameId, GM_CHAR_STAT_CHILD), {0, 0}, {msg.clientWidth, msg.clientHeight});
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        *msg.size = FrameMeasure(FrameGetChild(hdr.frameId, GM_CHAR_STAT_CHILD), {msg.width, msg.height});
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
