#pragma once
// The controls the option pages are made of, in the game's looks, and the small reads and
// writes the pages make of them.

#include "Engine/Controls/CtlLayout.h"

#include <stdint.h>

// Texts: the label style is CtlText's; colour 0 keeps the look's.
uint32_t DlgOptText(uint32_t parent, uint32_t code, uint32_t textId, const char16_t* name, uint32_t style = 0,
                    int32_t textStyle = -1, uint32_t color = 0);
uint32_t DlgOptCheck(uint32_t parent, uint32_t code, uint32_t textId, const char16_t* name, bool checked);
bool DlgOptIsChecked(uint32_t check);
uint32_t DlgOptDropList(uint32_t parent, uint32_t code, const char16_t* name);
// (text id, item data) pairs.
struct DlgOptItem {
    uint32_t textId;
    int32_t data;
};
void DlgOptDropListFill(uint32_t list, const DlgOptItem* items, unsigned count);
void DlgOptDropListSelect(uint32_t list, int32_t index);
// Selects the first item with data; false (selection unchanged) when none has it.
bool DlgOptDropListSelectData(uint32_t list, int32_t data);
// The selected item's data, or fallback without a selection.
int32_t DlgOptDropListSelectedData(uint32_t list, int32_t fallback);
uint32_t DlgOptSlider(uint32_t parent, uint32_t code, const char16_t* name, int32_t min, int32_t max, int32_t value);
int32_t DlgOptSliderValue(uint32_t slider);
void DlgOptSliderSet(uint32_t slider, int32_t value);

// The widest natural width among the children.
float DlgOptWidest(uint32_t parent, const uint32_t* codes, unsigned count);
// A label and its control side by side, the label column labelWidth wide.
void DlgOptAddLabelRow(Ui::CLayout* layout, uint32_t label, uint32_t control, float labelWidth);
// One row of up to two check boxes, each half the width.
void DlgOptAddCheckRow(Ui::CLayout* layout, const uint32_t* codes, unsigned count);
