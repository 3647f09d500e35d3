#pragma once
// Character preview models outside the world (pre-game scenes, character selection and
// creation, equipment previews): the shared preview lights, the item of one equipment slot
// put on a preview composite with the two-handed and hidden-slot rules, and the idle stance
// that fits the weapon in hand.

#include "Client/Composite/CpsBase.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

// The first reference makes the zone and its two lights (half as bright under the model
// material mode of that moment); the last release closes them.
void UiCharModelLightsAddRef();
void UiCharModelLightsRelease();
// Puts the models into the preview light zone; a reference and a non-empty list are required.
void UiCharModelLightsApply(uint32_t count, const HGrModel* models);
// The zone while a reference is held, else an empty handle.
HGrLightZone UiCharModelLightsGetZone();
uint32_t UiCharModelLightsGetRefCount();

enum : uint32_t {
    UI_CHAR_MODEL_HIDE_SLOT_4 = 1,
    UI_CHAR_MODEL_STANCE_FLAG = 2,
    UI_CHAR_MODEL_HIDE_SLOT_7 = 4,
    UI_CHAR_MODEL_HIDE_SLOT_8 = 8,
};
constexpr uint32_t UI_CHAR_MODEL_SLOT_MAIN_HAND = 0;
constexpr uint32_t UI_CHAR_MODEL_SLOT_OFF_HAND = 1;
constexpr uint32_t UI_CHAR_MODEL_SLOTS = 9;
constexpr uint32_t UI_CHAR_MODEL_ITEM_TWO_HANDED = 0x200000;

// What equipping one slot does: the composite slots to set in order, then the items whose
// stance is set in order (0 stands for no item).
struct UiCharModelEquipPlan {
    struct Put {
        uint32_t slot, itemId, colour;
    };
    Put puts[2];
    uint32_t putCount;
    uint32_t stances[2];
    uint32_t stanceCount;
};
// items: by slot, each already 0 when the item client refuses it; colours may be null;
// twoHanded: the main-hand item's two-handed bit.
UiCharModelEquipPlan UiCharModelPlanEquip(const uint32_t items[UI_CHAR_MODEL_SLOTS], const uint32_t* colours,
                                          uint32_t slot, uint32_t flags, bool twoHanded);
void UiCharModelEquipSlot(HComposite composite, HModel model, const uint32_t items[UI_CHAR_MODEL_SLOTS],
                          const uint32_t* colours, uint32_t slot, uint32_t flags);

// The stance letters tried for a weapon type, 12 characters padded with NULs.
const char* UiCharModelStanceList(uint32_t weaponType);
// The idle sequence id of a stance letter; 0x33E46F23 for anything else (the padding).
uint32_t UiCharModelStanceId(char letter);
constexpr uint32_t UI_CHAR_MODEL_STANCE_DEFAULT = 0x33E46F23;
constexpr uint32_t UI_CHAR_MODEL_STANCE_LENGTH = 12;
// The first sequence index of the first id of the list the model has; 0 with none.
uint32_t UiCharModelPickStance(HModel model, const char* list);
// itemId 0: the default list; flag: play with flags 18 rather than 16.
void UiCharModelSetStance(HModel model, uint32_t itemId, bool flag);
