#include "Client/Ui/Dialog/DlgOptGamepad.h"

#include "Client/Pref/PrApi.h"
#include "Client/Ui/Dialog/DlgOptControls.h"
#include "Client/Ui/Dialog/DlgOptPage.h"
#include "Client/Ui/UiInput.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrRelation.h"

#include <algorithm>
#include <stdio.h>

namespace {

constexpr uint32_t FIRST_NON_CONTROL = 8;
constexpr uint32_t LABEL_COLOR = 0xFFFFEAB8;
constexpr int32_t HEADER_TEXT_STYLE = 8;
constexpr unsigned PREF_ENABLE_GAMEPAD = 93;
constexpr unsigned PREF_DYNAMIC_MODE = 102;
const DlgOptItem SWITCH_ITEMS[] = {{79555, 0}, {79556, 1}};
const DlgOptItem PRESET_ITEMS[] = {{79615, 0}, {79613, 1}, {79614, 2}, {79554, 3}};

int32_t PresetValue(unsigned preset) {
    return UiInputSpeedToSlider(UiInputGetSettings()->cursorSpeeds[preset]);
}

class CGamepad : public CDlgOptPage<CGamepad> {
public:
    CGamepad() : CDlgOptPage(FIRST_NON_CONTROL) {}

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
        DlgOptText(frame, DLG_OPT_GAMEPAD_CHILD_HEADER, 79606, u"TxtHeader", 0, HEADER_TEXT_STYLE, LABEL_COLOR);
        DlgOptText(frame, 1, 79571, nullptr, 0, -1, LABEL_COLOR);
        uint32_t onOff = DlgOptDropList(frame, DLG_OPT_GAMEPAD_CHILD_SWITCH, nullptr);
        DlgOptDropListFill(onOff, SWITCH_ITEMS, 2);
        DlgOptDropListSelect(onOff, PrefGetFlag(PREF_ENABLE_GAMEPAD) ? 1 : 0);
        DlgOptText(frame, 3, 79616, nullptr, 0, -1, LABEL_COLOR);
        uint32_t preset = DlgOptDropList(frame, DLG_OPT_GAMEPAD_CHILD_PRESET, nullptr);
        DlgOptDropListFill(preset, PRESET_ITEMS, 4);

        int32_t value = std::min((int32_t)PrefGetValue(DLG_OPT_PREF_CURSOR_SPEED), PresetValue(2));
        if (value <= 0) {
            // Nothing stored yet: the default speed, stored so that it holds from now on.
            value = UiInputSpeedToSlider(UiInputGetDefaultCursorSpeed());
            PrefSetValue(DLG_OPT_PREF_CURSOR_SPEED, (uint32_t)value);
        }
        DlgOptSlider(frame, DLG_OPT_GAMEPAD_CHILD_SLIDER, nullptr, PresetValue(0), PresetValue(2), value);
        DlgOptText(frame, DLG_OPT_GAMEPAD_CHILD_SPEED, 0, nullptr);
        ShowSpeed(value);
        DlgOptDropListSelect(preset, DlgOptGamepadPresetFor(value));
        DlgOptCheck(frame, DLG_OPT_GAMEPAD_CHILD_DYNAMIC, 79612, nullptr, PrefGetFlag(PREF_DYNAMIC_MODE));
        Arrange();
    }

    void Arrange() {
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)->SetMargins({8, 8, 8, 8});
        m_layout.AddFrame(DLG_OPT_GAMEPAD_CHILD_HEADER, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        const uint32_t labels[] = {1, 3};
        float width = DlgOptWidest(ThisFrame(), labels, 2) + 10;
        DlgOptAddLabelRow(&m_layout, 1, DLG_OPT_GAMEPAD_CHILD_SWITCH, width);
        DlgOptAddLabelRow(&m_layout, 3, DLG_OPT_GAMEPAD_CHILD_PRESET, width);
        m_layout.BeginRow(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(DLG_OPT_GAMEPAD_CHILD_SLIDER, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_CENTER, true);
        m_layout.AddFrame(DLG_OPT_GAMEPAD_CHILD_SPEED, Ui::CLayout::PLACE_RIGHT, Ui::CLayout::PLACE_CENTER, true)
            ->SetDims({50, 0}, Ui::CLayout::DIMS_MIN);
        m_layout.End();
        m_layout.AddFrame(DLG_OPT_GAMEPAD_CHILD_DYNAMIC, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.End();
    }

    void OnControl(const FrameNotification& n) {
        uint32_t frame = ThisFrame();
        switch (n.childCode) {
        case DLG_OPT_GAMEPAD_CHILD_SWITCH:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT) {
                bool on = n.data == 1;
                if (on)
                    FrameEnableGamepad();
                PrefSetFlag(PREF_ENABLE_GAMEPAD, on);
            }
            break;
        case DLG_OPT_GAMEPAD_CHILD_PRESET:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT && n.data < DLG_OPT_GAMEPAD_PRESET_CUSTOM) {
                int32_t value = PresetValue((unsigned)n.data);
                DlgOptSliderSet(FrameGetChild(frame, DLG_OPT_GAMEPAD_CHILD_SLIDER), value);
                Store(value);
            }
            break;
        case DLG_OPT_GAMEPAD_CHILD_SLIDER:
            if (n.code == CTL_SLIDER_NOTIFY_CHANGED || n.code == CTL_SLIDER_NOTIFY_RELEASED) {
                int32_t value = (int32_t)n.data;
                DlgOptDropListSelect(FrameGetChild(frame, DLG_OPT_GAMEPAD_CHILD_PRESET), DlgOptGamepadPresetFor(value));
                if (n.code == CTL_SLIDER_NOTIFY_RELEASED)
                    Store(value);
                else
                    ShowSpeed(value);
            }
            break;
        case DLG_OPT_GAMEPAD_CHILD_DYNAMIC:
            if (n.code == DLG_OPT_NOTIFY_CHECKED || n.code == DLG_OPT_NOTIFY_UNCHECKED)
                PrefSetFlag(PREF_DYNAMIC_MODE, n.code == DLG_OPT_NOTIFY_CHECKED);
            break;
        default:
            break;
        }
    }

private:
    void Store(int32_t value) {
        PrefSetValue(DLG_OPT_PREF_CURSOR_SPEED, (uint32_t)value);
        ShowSpeed(value);
        FrameGamepadSetPointerSpeed(UiInputSliderToSpeed(value), 0);
    }

    void ShowSpeed(int32_t value) {
        char digits[32];
        snprintf(digits, sizeof(digits), "%2.2f", (double)UiInputSliderToSpeed(value));
        char16_t text[32];
        unsigned i = 0;
        for (; digits[i] && i < 31; ++i)
            text[i] = (char16_t)digits[i];
        text[i] = 0;
        CtlTextSetText(FrameGetChild(ThisFrame(), DLG_OPT_GAMEPAD_CHILD_SPEED), text);
    }
};

}  // namespace

int32_t DlgOptGamepadPresetFor(int32_t value) {
    for (unsigned preset = 0; preset < 3; ++preset)
        if (PresetValue(preset) == value)
            return (int32_t)preset;
    return DLG_OPT_GAMEPAD_PRESET_CUSTOM;
}

uint32_t DlgOptGamepadProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CGamepad>(hdr, wparam, lparam);
}
