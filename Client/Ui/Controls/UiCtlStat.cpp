#include "Client/Ui/Controls/UiCtlStat.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlUtils.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <stdlib.h>

namespace {

constexpr uint32_t NAME_STYLE = 0x80300;
constexpr uint32_t VALUE_CLASS_STYLE = 0xA4000;
constexpr uint32_t NAME_COLOR = 0xFFFFEAB8;
constexpr uint32_t VALUE_COLOR = 0xFFF0F0F0;
constexpr uint32_t VALUE_EFFECTS = 64;
// The value on the right and the name on the left, each centred on y, each taking its width.
constexpr uint32_t VALUE_MARGINS = FrameMargins::RIGHT | FrameMargins::CENTER | FrameMargins::CONSUME_H;
constexpr uint32_t NAME_MARGINS = FrameMargins::LEFT | FrameMargins::CENTER | FrameMargins::CONSUME_H;
constexpr FrameBorders BORDERS = {0, 2, 0, 2};

class CUiCtlStat : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case UI_CTL_STAT_MSG_SET_NAME:
        case UI_CTL_STAT_MSG_SET_VALUE: {
            const char16_t* coded = (const char16_t*)wparam;
            ASSERT_MSG(coded, "codedText");
            uint32_t code = hdr.msgId == UI_CTL_STAT_MSG_SET_NAME ? UI_CTL_STAT_CHILD_NAME : UI_CTL_STAT_CHILD_VALUE;
            CtlTextSetCodedText(FrameGetChild(hdr.frameId, code), coded);
            break;
        }
        case UI_CTL_STAT_MSG_SET_NUMBER: {
            uint32_t textId = 0, magnitude = 0;
            UiCtlStatNumberText((int32_t)wparam, &textId, &magnitude);
            TArray<char16_t> coded;
            TextEncodeString(&coded, textId, {{TEXT_PARAM_NUM1, magnitude}});
            coded.Add(0);
            CtlTextSetCodedText(FrameGetChild(hdr.frameId, UI_CTL_STAT_CHILD_VALUE), coded.Ptr());
            break;
        }
        default:
            return false;
        }
        *result = 0;
        return true;
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t name = FrameCreate(ThisFrame(), NAME_STYLE, UI_CTL_STAT_CHILD_NAME, CtlTextProc, 0, nullptr);
        FrameSendMessage(name, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&NAME_COLOR, 0);
        uint32_t value = FrameCreate(ThisFrame(), 0, UI_CTL_STAT_CHILD_VALUE, UiCtlStatValueProc, 0, nullptr);
        FrameSendMessage(value, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&VALUE_COLOR, 0);
        FrameSendMsg90Int(value, VALUE_EFFECTS);
    }
    void OnFrameGetRect(uintptr_t lparam) override { *(FrameBorders*)lparam = BORDERS; }
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        FrameBox margins = {0, 0, msg.clientWidth, msg.clientHeight};
        FrameSetMargins(FrameGetChild(ThisFrame(), UI_CTL_STAT_CHILD_VALUE), VALUE_MARGINS, &margins, nullptr);
        FrameSetMargins(FrameGetChild(ThisFrame(), UI_CTL_STAT_CHILD_NAME), NAME_MARGINS, &margins, nullptr);
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        FrameBox margins = {0, 0, msg.width, msg.height};
        Vec2 occupied = {0, 0};
        FrameMarginsAddOccupied(FrameGetChild(ThisFrame(), UI_CTL_STAT_CHILD_VALUE), VALUE_MARGINS, &margins,
                                &occupied, nullptr);
        FrameMarginsAddOccupied(FrameGetChild(ThisFrame(), UI_CTL_STAT_CHILD_NAME), NAME_MARGINS, &margins,
                                &occupied, nullptr);
        *msg.size = occupied;
    }
};

}  // namespace

void UiCtlStatNumberText(int32_t n, uint32_t* textId, uint32_t* magnitude) {
    *textId = n >= 0 ? UI_CTL_STAT_TEXT_NUMBER : UI_CTL_STAT_TEXT_NEGATIVE;
    // -n of the smallest int32_t stays in range as an unsigned.
    *magnitude = n >= 0 ? (uint32_t)n : 0u - (uint32_t)n;
}

uint32_t UiCtlStatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiCtlStat>(hdr, wparam, lparam);
}

uint32_t UiCtlStatValueProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.baseProc = CtlTextProc;
        *create.style |= VALUE_CLASS_STYLE;
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        FrameDefProc(hdr, wparam, lparam);
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        if (msg.size->x < UI_CTL_STAT_VALUE_MIN_WIDTH)
            msg.size->x = UI_CTL_STAT_VALUE_MIN_WIDTH;
        return 0;
    }
    case FRAME_MSG_GET_BORDERS: {
        FrameDefProc(hdr, wparam, lparam);
        // Two higher than a plain label's top, so the value sits level with the name.
        ((FrameBorders*)lparam)->top -= 2;
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlStatGroupProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_BUILD_CONTENT: {
        FrameDefProc(hdr, wparam, lparam);
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        const float x1 = msg.clientRect[0], x2 = msg.clientRect[2], y2 = msg.clientRect[3];
        if (msg.layers & 1) {
            const float band[4] = {x1 + 5, y2 - 20, x2 - 5, y2 + 12};
            UiCtlArtGridTinted(hdr.frameId, band, UI_CTL_STAT_GROUP_ART, {32, 32}, 0, 0);
        }
        const char16_t* title = FrameGetTitle(hdr.frameId);
        if ((msg.layers & 8) && title && *title) {
            const float rect[4] = {x1 + 32, y2 - 20, x2 - 32, y2};
            FrameSetContentText(hdr.frameId, title, -1, rect, 20, 1, 64, 0xFFDCDCDC, nullptr, nullptr, 3);
        }
        return 0;
    }
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {0, 0, 0, 20};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlStatPlusProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.baseProc = CtlBtnProc;
        *create.baseFlags = 1;
        *create.style |= CTL_BTN_STYLE_PUSHLIKE | CTL_BTN_STYLE_CHECKBOX;
        return 0;
    }
    case FRAME_MSG_CREATE:
        FrameDefProc(hdr, wparam, lparam);
        FrameSendMessage(hdr.frameId, CTL_BTN_MSG_SET_TEXT, (uintptr_t)u"+", 0);
        return 0;
    case FRAME_MSG_MEASURE: {
        FrameDefProc(hdr, wparam, lparam);
        ((const FrameMeasureMsg*)wparam)->size->x += UI_CTL_STAT_PLUS_EXTRA_WIDTH;
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
