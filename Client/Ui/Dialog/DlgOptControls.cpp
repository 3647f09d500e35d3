#include "Client/Ui/Dialog/DlgOptControls.h"

#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

constexpr float CHECK_GAP = 8;

uint32_t DlgOptText(uint32_t parent, uint32_t code, uint32_t textId, const char16_t* name, uint32_t style,
                    int32_t textStyle, uint32_t color) {
    uintptr_t text = textId ? (uintptr_t)TextBuildCoded(textId) : 0;
    uint32_t frame = FrameCreate(parent, style, code, CtlTextProc, text, name);
    if (textStyle >= 0)
        FrameSetTextStyle(frame, textStyle);
    if (color)
        FrameSendMessage(frame, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
    return frame;
}

uint32_t DlgOptCheck(uint32_t parent, uint32_t code, uint32_t textId, const char16_t* name, bool checked) {
    uint32_t frame = FrameCreate(parent, CTL_BTN_STYLE_CHECKBOX, code, UiCtlBtnProc, 0, name);
    FrameSetClassFlags(frame, UiCtlBtnProc, UI_CTL_BTN_CHECK_BOX, 0);
    CtlBtnSetCodedText(frame, TextBuildCoded(textId));
    CtlBtnSetChecked(frame, checked ? 1 : 0);
    return frame;
}

bool DlgOptIsChecked(uint32_t check) {
    int checked = 0;
    FrameSendMessage(check, CTL_BTN_MSG_GET_CHECKED, 0, (uintptr_t)&checked);
    return checked != 0;
}

uint32_t DlgOptDropList(uint32_t parent, uint32_t code, const char16_t* name) {
    return FrameCreate(parent, 0, code, UiCtlDropListProc, 0, name);
}

void DlgOptDropListFill(uint32_t list, const DlgOptItem* items, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        CtlDropListAddItem(list, TextBuildCoded(items[i].textId), items[i].data);
}

void DlgOptDropListSelect(uint32_t list, int32_t index) {
    FrameSendMessage(list, CTL_DROP_LIST_MSG_SELECT, (uintptr_t)index, 0);
}

bool DlgOptDropListSelectData(uint32_t list, int32_t data) {
    uint32_t count = CtlDropListGetCount(list);
    for (uint32_t i = 0; i < count; ++i) {
        if (CtlDropListGetItemData(list, i) == data) {
            DlgOptDropListSelect(list, (int32_t)i);
            return true;
        }
    }
    return false;
}

int32_t DlgOptDropListSelectedData(uint32_t list, int32_t fallback) {
    int32_t index = CtlDropListGetSelection(list);
    if (index < 0 || (uint32_t)index >= CtlDropListGetCount(list))
        return fallback;
    return CtlDropListGetItemData(list, (uint32_t)index);
}

uint32_t DlgOptSlider(uint32_t parent, uint32_t code, const char16_t* name, int32_t min, int32_t max, int32_t value) {
    // The look hands no create param down to the slider: the range goes by message.
    CtlSliderRange range = {min, max};
    uint32_t frame = FrameCreate(parent, 0, code, UiCtlSliderProc, 0, name);
    FrameSendMessage(frame, CTL_SLIDER_MSG_SET_RANGE, (uintptr_t)&range, 0);
    DlgOptSliderSet(frame, value);
    return frame;
}

int32_t DlgOptSliderValue(uint32_t slider) {
    int32_t value = 0;
    FrameSendMessage(slider, CTL_SLIDER_MSG_GET_VALUE, 0, (uintptr_t)&value);
    return value;
}

void DlgOptSliderSet(uint32_t slider, int32_t value) {
    FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, (uintptr_t)value, 0);
}

float DlgOptWidest(uint32_t parent, const uint32_t* codes, unsigned count) {
    float widest = 0;
    for (unsigned i = 0; i < count; ++i)
        if (uint32_t child = FrameGetChild(parent, codes[i])) {
            float width = FrameMeasure(child, {0, 0}).x;
            if (width > widest)
                widest = width;
        }
    return widest;
}

void DlgOptAddLabelRow(Ui::CLayout* layout, uint32_t label, uint32_t control, float labelWidth) {
    layout->BeginRow(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)->SetMargins({0, 2, 0, 2});
    layout->AddFrame(label, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_CENTER, true)
        ->SetDims({labelWidth, 0}, Ui::CLayout::DIMS_EXACT);
    layout->AddFrame(control, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_CENTER, true);
    layout->End();
}

void DlgOptAddCheckRow(Ui::CLayout* layout, const uint32_t* codes, unsigned count) {
    layout->BeginRow(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)->SetMargins({0, 1, 0, 1});
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            layout->AddSpace(CHECK_GAP, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        layout->AddFrame(codes[i], Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
    }
    layout->End();
}
