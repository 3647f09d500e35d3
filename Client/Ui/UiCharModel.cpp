#include "Client/Ui/UiCharModel.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelSeq.h"

static uint32_t s_charLightRefCount;
static HGrLightZone s_charLightZone;
static HGrLight s_charLights[2];

namespace {
struct PreviewLight {
    uint8_t colour[3];
    float intensity;
    Vec3 direction;
    uint8_t secondary[3];
};
}  // namespace

static const PreviewLight PREVIEW_LIGHTS[2] = {
    {{134, 164, 209}, 0.347f, {0.2194650f, -0.8458410f, 0.4843080f}, {112, 98, 98}},
    {{255, 205, 125}, 0.3232320f, {0, -1, 0}, {0, 0, 0}},
};

void UiCharModelLightsAddRef() {
    if (s_charLightRefCount++)
        return;
    // The material mode of the first reference holds for the lights' whole life.
    float m = ModelGetMaterialMode() ? 0.5f : 1.0f;
    s_charLightZone = GrLightZoneCreate(1);
    for (unsigned i = 0; i < 2; ++i) {
        const PreviewLight& row = PREVIEW_LIGHTS[i];
        s_charLights[i] = GrLightCreateInZone(s_charLightZone, 0, row.colour, row.intensity * m);
        GrLightSetSecondaryColor(s_charLights[i], row.secondary, m);
        GrLightSetDirection(s_charLights[i], row.direction, 0);
    }
}

void UiCharModelLightsRelease() {
    ASSERT(s_charLightRefCount);
    if (--s_charLightRefCount)
        return;
    for (HGrLight& light : s_charLights) {
        HandleClose(light);
        light = nullptr;
    }
    HandleClose(s_charLightZone);
    s_charLightZone = nullptr;
}

void UiCharModelLightsApply(uint32_t count, const HGrModel* models) {
    ASSERT(s_charLightRefCount);
    ASSERT(count && models);
    GrModelSetLightZone(count, models, s_charLightZone);
}

HGrLightZone UiCharModelLightsGetZone() {
    return s_charLightRefCount ? s_charLightZone : nullptr;
}

uint32_t UiCharModelLightsGetRefCount() {
    return s_charLightRefCount;
}

UiCharModelEquipPlan UiCharModelPlanEquip(const uint32_t items[UI_CHAR_MODEL_SLOTS], const uint32_t* colours,
                                          uint32_t slot, uint32_t flags, bool twoHanded) {
    ASSERT(slot < UI_CHAR_MODEL_SLOTS);
    UiCharModelEquipPlan plan{};
    auto put = [&](uint32_t s, uint32_t item, uint32_t colour) { plan.puts[plan.putCount++] = {s, item, colour}; };
    auto colourOf = [&](uint32_t s) { return colours ? colours[s] : 0u; };
    bool hidden = (slot == 4 && (flags & UI_CHAR_MODEL_HIDE_SLOT_4)) ||
                  (slot == 7 && (flags & UI_CHAR_MODEL_HIDE_SLOT_7)) ||
                  (slot == 8 && (flags & UI_CHAR_MODEL_HIDE_SLOT_8));
    if (hidden) {
        put(slot, 0, 0);
        return plan;
    }
    if (slot >= 2) {
        put(slot, items[slot], colourOf(slot));
        return plan;
    }
    uint32_t main = items[UI_CHAR_MODEL_SLOT_MAIN_HAND];
    uint32_t off = items[UI_CHAR_MODEL_SLOT_OFF_HAND];
    if (main && twoHanded) {
        put(UI_CHAR_MODEL_SLOT_OFF_HAND, 0, 0);
        put(UI_CHAR_MODEL_SLOT_MAIN_HAND, main, colourOf(UI_CHAR_MODEL_SLOT_MAIN_HAND));
        plan.stances[plan.stanceCount++] = main;
        return plan;
    }
    put(UI_CHAR_MODEL_SLOT_OFF_HAND, off, colourOf(UI_CHAR_MODEL_SLOT_OFF_HAND));
    put(UI_CHAR_MODEL_SLOT_MAIN_HAND, main, colourOf(UI_CHAR_MODEL_SLOT_MAIN_HAND));
    plan.stances[plan.stanceCount++] = items[slot];
    // The off hand follows the weapon in the main hand when there is one.
    if (slot == UI_CHAR_MODEL_SLOT_OFF_HAND && main)
        plan.stances[plan.stanceCount++] = main;
    return plan;
}

static uint32_t ValidItem(uint32_t itemId) {
    return itemId && ItemCliValidate(itemId) ? itemId : 0;
}

void UiCharModelEquipSlot(HComposite composite, HModel model, const uint32_t items[UI_CHAR_MODEL_SLOTS],
                          const uint32_t* colours, uint32_t slot, uint32_t flags) {
    uint32_t valid[UI_CHAR_MODEL_SLOTS];
    for (uint32_t i = 0; i < UI_CHAR_MODEL_SLOTS; ++i)
        valid[i] = ValidItem(items[i]);
    uint32_t main = valid[UI_CHAR_MODEL_SLOT_MAIN_HAND];
    bool twoHanded = main && (ItemCliGetData(main).flags & UI_CHAR_MODEL_ITEM_TWO_HANDED);
    UiCharModelEquipPlan plan = UiCharModelPlanEquip(valid, colours, slot, flags, twoHanded);
    for (uint32_t i = 0; i < plan.putCount; ++i)
        CompositeSetItem(composite, plan.puts[i].slot, plan.puts[i].itemId, plan.puts[i].colour);
    for (uint32_t i = 0; i < plan.stanceCount; ++i)
        UiCharModelSetStance(model, plan.stances[i], (flags & UI_CHAR_MODEL_STANCE_FLAG) != 0);
}

namespace {
struct StanceRow {
    uint32_t weaponType;
    char list[UI_CHAR_MODEL_STANCE_LENGTH];  // the letters, then NULs
};
}  // namespace

static const char DEFAULT_STANCES[UI_CHAR_MODEL_STANCE_LENGTH] = "usthbcr";
static const StanceRow STANCE_ROWS[] = {
    {1, "wstuhcr"}, {2, "wstuhcr"}, {12, "wstuhcr"}, {27, "wstuhcr"}, {5, "bswuhcr"},  {6, "phbuscr"},
    {15, "hbwsucr"}, {22, "rswcubh"}, {24, "stuhbcr"}, {26, "crswuhb"}, {28, "tsrcubh"}, {32, "dswtuhc"},
    {35, "yhcwsur"}, {36, "atrswch"},
};

const char* UiCharModelStanceList(uint32_t weaponType) {
    for (const StanceRow& row : STANCE_ROWS)
        if (row.weaponType == weaponType)
            return row.list;
    return DEFAULT_STANCES;
}

uint32_t UiCharModelStanceId(char c) {
    if (c < 'a' || c > 'z')
        return UI_CHAR_MODEL_STANCE_DEFAULT;
    int n = (c - 'a') - (c >= 'k') - (c >= 'v') - 4 * (c == 'v') - (c >= 'z') - (c == 'z');
    return 0x8985FC25u + (uint32_t)n;
}

uint32_t UiCharModelPickStance(HModel model, const char* list) {
    // The lists are 12 characters with their NUL padding; the padding asks for the default id.
    for (uint32_t i = 0; i < UI_CHAR_MODEL_STANCE_LENGTH; ++i) {
        uint32_t count = 0, first = 0;
        ModelGetSequenceRange(model, UiCharModelStanceId(list[i]), &count, &first);
        if (count)
            return first;
    }
    return 0;
}

void UiCharModelSetStance(HModel model, uint32_t itemId, bool flag) {
    ASSERT(model);
    const char* list = DEFAULT_STANCES;
    if (itemId && ItemCliValidate(itemId))
        list = UiCharModelStanceList(ItemCliGetData(itemId).type);
    ModelPlaySequenceIndex(model, UiCharModelPickStance(model, list), flag ? 18 : 16);
}
