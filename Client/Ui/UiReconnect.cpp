#include "Client/Ui/UiReconnect.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

constexpr uint32_t TEXT_CLOCK = 1130;
constexpr uint32_t TEXT_YES = 25;
constexpr uint32_t TEXT_NO = 26;
constexpr uint32_t STYLE_MESSAGE = 0x20000;
constexpr uint32_t STYLE_TIMER = 0x28000;
constexpr uint32_t STYLE_YES = 0x444000;
constexpr uint32_t STYLE_NO = 0x442000;
constexpr float MARGIN = 10;
// The class's icons: three of 64 x 64 in one art; the dialog shows the second.
constexpr uint32_t ICON_ART = 144535;
constexpr uint32_t ICON_COUNT = 3;
constexpr int32_t ICON_SHOWN = 1;

static HFrameImageList s_imageList;

void ClockSet(UiClock* clock, int32_t seconds) {
    clock->value = (float)seconds;
}

bool ClockAdvance(UiClock* clock, float elapsed) {
    float before = floorf(clock->value);
    clock->value += elapsed;
    return floorf(clock->value) != before;
}

int32_t ClockSeconds(const UiClock* clock) {
    return (int32_t)floorf(clock->value);
}

const char16_t* ClockText(const UiClock* clock, TArray<char16_t>* text) {
    int64_t s = llabs((long long)ClockSeconds(clock));
    char digits[2][16];
    snprintf(digits[0], sizeof(digits[0]), "%02lli", (long long)(s / 60));
    snprintf(digits[1], sizeof(digits[1]), "%02lli", (long long)(s % 60));
    char16_t wide[2][16];
    for (unsigned i = 0; i < 2; ++i) {
        unsigned n = 0;
        for (; digits[i][n]; ++n)
            wide[i][n] = (char16_t)digits[i][n];
        wide[i][n] = 0;
    }
    return TextBufferSetArgs(text, TEXT_CLOCK, {{TEXT_PARAM_STR1, wide[0]}, {TEXT_PARAM_STR2, wide[1]}});
}

namespace {

class CReconnect : public CCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) {
        *create.baseProc = CtlDefDlgProc;
        *create.baseFlags |= 0x10;
    }

    void OnCreate(uintptr_t param) {
        const UiReconnectParam* create = (const UiReconnectParam*)param;
        ASSERT_MSG(create, "msg.createParam");
        uint32_t frame = ThisFrame();
        uint32_t yes = FrameCreate(frame, STYLE_YES, UI_RECONNECT_CHILD_YES, UiCtlBtnProc, 0, u"BtnYes");
        CtlBtnSetCodedText(yes, TextBuildCoded(TEXT_YES));
        uint32_t no = FrameCreate(frame, STYLE_NO, UI_RECONNECT_CHILD_NO, UiCtlBtnProc, 0, u"BtnNo");
        CtlBtnSetCodedText(no, TextBuildCoded(TEXT_NO));
        uint32_t message = FrameCreate(frame, STYLE_MESSAGE, UI_RECONNECT_CHILD_MESSAGE, CtlTextMlProc, 0, u"TxtMessage");
        if (create->message && TextValidateCoded(create->message))
            CtlTextMlSetCodedText(message, create->message);
        // Without its art (not downloaded yet) the icon is an empty image.
        CtlImageListImage icon = {s_imageList, ICON_SHOWN};
        FrameCreate(frame, 0, UI_RECONNECT_CHILD_ICON, CtlImageListProc, s_imageList ? (uintptr_t)&icon : 0,
                    u"ImgIcon");
        if (create->countdown) {
            ClockSet(&m_clock, -UI_RECONNECT_HOLD_SECONDS);
            FrameEnable(yes, false);
            FrameCreate(frame, STYLE_TIMER, UI_RECONNECT_CHILD_TIMER, CtlTextProc,
                        (uintptr_t)ClockText(&m_clock, &m_text), u"TxtTimer");
            FrameRegisterMessage(frame, FRAME_MSG_FRAME_TIME);
        }
        FrameSetForm(frame, u"DlgReconnect");
        m_layout.BeginColumn(Ui::CLayout::PLACE_CENTER, Ui::CLayout::PLACE_TOP, true)
            ->SetMargins({MARGIN, MARGIN, MARGIN, MARGIN});
        m_layout.BeginRow(Ui::CLayout::PLACE_CENTER, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(UI_RECONNECT_CHILD_ICON, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddSpace(MARGIN, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.AddFrame(UI_RECONNECT_CHILD_MESSAGE, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.End();
        if (create->countdown)
            m_layout.AddFrame(UI_RECONNECT_CHILD_TIMER, Ui::CLayout::PLACE_CENTER, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddSpace(MARGIN, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.BeginRow(Ui::CLayout::PLACE_CENTER, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(UI_RECONNECT_CHILD_YES, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddSpace(MARGIN, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.AddFrame(UI_RECONNECT_CHILD_NO, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.End();
        m_layout.End();
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId != FRAME_MSG_FRAME_TIME)
            return false;
        bool moved = ClockAdvance(&m_clock, ((const FrameTimeMsg*)wparam)->smoothed);
        uint32_t frame = ThisFrame();
        if (ClockSeconds(&m_clock) >= 0) {
            FrameDestroy(FrameGetChild(frame, UI_RECONNECT_CHILD_TIMER));
            FrameEnable(FrameGetChild(frame, UI_RECONNECT_CHILD_YES), true);
            FrameUnregisterMessage(frame, FRAME_MSG_FRAME_TIME);
            FrameInvalidateLayout(frame);
        } else if (moved) {
            CtlTextSetCodedText(FrameGetChild(frame, UI_RECONNECT_CHILD_TIMER), ClockText(&m_clock, &m_text));
        }
        *result = 0;
        return true;
    }

    void OnChildNotify(const FrameNotification& n) {
        if (n.code != FRAME_NOTIFY_EX)
            return;
        if (n.childCode == UI_RECONNECT_CHILD_YES)
            FrameNotify(ThisFrame(), FRAME_NOTIFY_EX, 0, 0);
        else if (n.childCode == UI_RECONNECT_CHILD_NO)
            FrameNotify(ThisFrame(), FRAME_NOTIFY_EX + 1, 0, 0);
    }

private:
    UiClock m_clock;
    TArray<char16_t> m_text;
};

}  // namespace

uint32_t UiReconnectProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    // The icons live as long as the class is registered.
    if (hdr.msgId == FRAME_MSG_CLASS_REGISTER) {
        ASSERT_MSG(!s_imageList, "!s_imageList");
        s_imageList = UiCtlArtImageList(ICON_ART, {64, 64}, {256, 64}, ICON_COUNT);
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_CLASS_UNREGISTER) {
        HandleCloseOptional(s_imageList);
        s_imageList = nullptr;
        return 0;
    }
    return CtlInstanceProc<CReconnect>(hdr, wparam, lparam);
}

uint32_t UiReconnectCreate(uint32_t parentId, uint32_t style, uint32_t childCode, const UiReconnectParam& param) {
    uint32_t frame = FrameCreate(parentId, style, childCode, UiReconnectProc, (uintptr_t)&param, nullptr);
    FrameSubclass(frame, UiCtlDlgProc, 0);
    return frame;
}
