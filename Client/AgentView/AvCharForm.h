#pragma once
// Weapon forms: a status form (kind and class in the character's status) or the main-hand form
// bit replaces the held weapons' models by the form's own, linked to the hands, and may set
// its own stance.

#include <stdint.h>

class CCharView;

// Status bits: the form kind (16-23), the form class (24-30), the main-hand form.
constexpr uint32_t CHAR_STATUS_FORM_MASK = 0x7FFF0000;
constexpr uint32_t CHAR_STATUS_MAIN_HAND_FORM = 0x8000;

struct CharForm {
    int32_t stance;  // -1: the weapons' own
    uint32_t mainFile, offFile;  // 0: the held item shows
    int32_t mainType, offType;   // link types of the form models
};
// The form of the status bits for the main-hand weapon kind.
CharForm CharViewFormFor(uint32_t status, uint32_t mainKind);
// The main-hand form's model and link type for the weapon kind (file 0: none).
CharForm CharViewMainHandFormFor(uint32_t mainKind);

// Re-applies the forms of the shown status to the hands.
void CharViewApplyForms(CCharView* view);
void CharViewApplyMainHandForm(CCharView* view);
// The composite slot (and the override's for the hands) shows the item.
void CharViewSetSlot(CCharView* view, uint32_t slot, uint32_t item);
// Whether a status form is active.
bool CharViewHasForm(const CCharView* view);
