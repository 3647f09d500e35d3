// The character preview models: the shared lights' references and brightness, slot equipping
// with the two-handed and hidden-slot rules, and the stance picked from a real model's
// sequences.

#include "Client/Ui/UiCharModel.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class UiCharModelLights : public ModelTestFixture {
protected:
    UiCharModelLights() : ModelTestFixture("UiCharModelLights") {}
    // Colour 0's red: byte x intensity / 255.
    static float FirstRed() {
        GrLightZone* zone = IGrLightZoneGet(UiCharModelLightsGetZone());
        // Light 0 is the dimmer one in red.
        float red = 1e9f;
        for (CGrLight* light = zone->m_lights.Head(); light; light = zone->m_lights.Next(light))
            red = fminf(red, light->m_color[0]);
        return red;
    }
};

TEST_F(UiCharModelLights, ThreeReferencesAndTwoReleasesKeepTheLights) {
    UiCharModelLightsAddRef();
    HGrLightZone zone = UiCharModelLightsGetZone();
    ASSERT_TRUE(zone);
    UiCharModelLightsAddRef();
    UiCharModelLightsAddRef();
    EXPECT_EQ(UiCharModelLightsGetZone(), zone);
    UiCharModelLightsRelease();
    UiCharModelLightsRelease();
    EXPECT_EQ(UiCharModelLightsGetRefCount(), 1u);
    EXPECT_EQ(UiCharModelLightsGetZone(), zone);
    unsigned lights = 0;
    for (CGrLight* light = IGrLightZoneGet(zone)->m_lights.Head(); light; light = IGrLightZoneGet(zone)->m_lights.Next(light))
        ++lights;
    EXPECT_EQ(lights, 2u);
    UiCharModelLightsRelease();
    EXPECT_EQ(UiCharModelLightsGetRefCount(), 0u);
    EXPECT_FALSE(UiCharModelLightsGetZone());
    EXPECT_ASSERT(UiCharModelLightsRelease(), "s_charLightRefCount");
}

TEST_F(UiCharModelLights, MaterialModeAtTheFirstReferenceHalvesThemForTheirLife) {
    ModelSetMaterialMode(0);
    UiCharModelLightsAddRef();
    float full = FirstRed();
    // Light 0 is (134, 164, 209) at 0.347 and its direction is not turned by the world.
    EXPECT_NEAR(full, 134 * 0.347f / 255, 1e-4f);
    ModelSetMaterialMode(1);
    UiCharModelLightsAddRef();
    EXPECT_FLOAT_EQ(FirstRed(), full);  // a later mode leaves the existing lights
    UiCharModelLightsRelease();
    UiCharModelLightsRelease();

    UiCharModelLightsAddRef();
    EXPECT_NEAR(FirstRed(), full * 0.5f, 1e-6f);
    UiCharModelLightsRelease();
    ModelSetMaterialMode(0);
}

TEST_F(UiCharModelLights, ApplyingNeedsAReferenceAndModels) {
    HGrModel none = nullptr;
    EXPECT_ASSERT(UiCharModelLightsApply(1, &none), "s_charLightRefCount");
    UiCharModelLightsAddRef();
    EXPECT_ASSERT(UiCharModelLightsApply(0, &none), "count && models");
    UiCharModelLightsRelease();
}

TEST(UiCharModelEquip, PlansByTheHandsAndHiddenSlots) {
    constexpr uint32_t MAIN = 11, OFF = 22, HEAD = 33, COSTUME = 44;
    const uint32_t items[9] = {MAIN, OFF, 0, 0, HEAD, 0, 0, COSTUME, 0};
    const uint32_t colours[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    using Put = UiCharModelEquipPlan::Put;
    struct Case {
        const char* name;
        uint32_t slot, flags;
        bool twoHanded;
        bool withColours;
        std::vector<Put> puts;
        std::vector<uint32_t> stances;
    };
    const Case cases[] = {
        {"two-handed empties the off hand", 0, 0, true, true, {{1, 0, 0}, {0, MAIN, 1}}, {MAIN}},
        {"two-handed from the off hand too", 1, 0, true, true, {{1, 0, 0}, {0, MAIN, 1}}, {MAIN}},
        {"main hand", 0, 0, false, true, {{1, OFF, 2}, {0, MAIN, 1}}, {MAIN}},
        {"off hand ends with the main hand's stance", 1, 0, false, true, {{1, OFF, 2}, {0, MAIN, 1}}, {OFF, MAIN}},
        {"no colours", 1, 0, false, false, {{1, OFF, 0}, {0, MAIN, 0}}, {OFF, MAIN}},
        {"slot 4 hidden", 4, UI_CHAR_MODEL_HIDE_SLOT_4, false, true, {{4, 0, 0}}, {}},
        {"slot 4 shown", 4, UI_CHAR_MODEL_HIDE_SLOT_7, false, true, {{4, HEAD, 5}}, {}},
        {"slot 7 hidden", 7, UI_CHAR_MODEL_HIDE_SLOT_7, false, true, {{7, 0, 0}}, {}},
        {"slot 8 hidden", 8, UI_CHAR_MODEL_HIDE_SLOT_8, false, true, {{8, 0, 0}}, {}},
        {"slot 7 shown", 7, UI_CHAR_MODEL_HIDE_SLOT_8, false, true, {{7, COSTUME, 8}}, {}},
    };
    for (const Case& c : cases) {
        UiCharModelEquipPlan plan =
            UiCharModelPlanEquip(items, c.withColours ? colours : nullptr, c.slot, c.flags, c.twoHanded);
        ASSERT_EQ(plan.putCount, c.puts.size()) << c.name;
        for (uint32_t i = 0; i < plan.putCount; ++i) {
            EXPECT_EQ(plan.puts[i].slot, c.puts[i].slot) << c.name << " " << i;
            EXPECT_EQ(plan.puts[i].itemId, c.puts[i].itemId) << c.name << " " << i;
            EXPECT_EQ(plan.puts[i].colour, c.puts[i].colour) << c.name << " " << i;
        }
        ASSERT_EQ(plan.stanceCount, c.stances.size()) << c.name;
        for (uint32_t i = 0; i < plan.stanceCount; ++i)
            EXPECT_EQ(plan.stances[i], c.stances[i]) << c.name << " " << i;
    }
    // An off hand without a main-hand item keeps its own stance only.
    const uint32_t offOnly[9] = {0, OFF};
    UiCharModelEquipPlan plan = UiCharModelPlanEquip(offOnly, nullptr, 1, 0, false);
    ASSERT_EQ(plan.stanceCount, 1u);
    EXPECT_EQ(plan.stances[0], OFF);
}

TEST(UiCharModelStance, LettersAndListsByWeaponType) {
    const struct {
        char letter;
        uint32_t id;
    } ids[] = {{'a', 0x8985FC25}, {'b', 0x8985FC26}, {'c', 0x8985FC27}, {'d', 0x8985FC28}, {'h', 0x8985FC2C},
               {'p', 0x8985FC33}, {'r', 0x8985FC35}, {'s', 0x8985FC36}, {'t', 0x8985FC37}, {'u', 0x8985FC38},
               {'w', 0x8985FC39}, {'y', 0x8985FC3B}, {0, 0x33E46F23},   {'A', 0x33E46F23}};
    for (const auto& c : ids)
        EXPECT_EQ(UiCharModelStanceId(c.letter), c.id) << c.letter;
    const struct {
        uint32_t type;
        const char* list;
    } lists[] = {{1, "wstuhcr"}, {27, "wstuhcr"}, {5, "bswuhcr"}, {36, "atrswch"}, {0, "usthbcr"}, {99, "usthbcr"}};
    for (const auto& c : lists) {
        const char* list = UiCharModelStanceList(c.type);
        EXPECT_STREQ(list, c.list) << c.type;
        for (uint32_t i = 7; i < UI_CHAR_MODEL_STANCE_LENGTH; ++i)
            EXPECT_EQ(list[i], 0) << c.type << " pads with NULs";
    }
}

// Models with chosen stance sequences: the list's first present id wins, then the default id
// the padding asks for, then index 0.
class UiCharModelStanceModel : public ModelTestFixture {
protected:
    UiCharModelStanceModel() : ModelTestFixture("UiCharModelStance") {}
    HModel Make(uint32_t fileId, const std::vector<uint32_t>& sequenceIds) {
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        for (uint32_t id : sequenceIds)
            skeleton.sequences.push_back(ModelFileSequence{0, id, 0, 1000, 0, 0, 0, 0});
        EXPECT_TRUE(TestModelWriteArchive(fileId, 2, TestModelExpanded(&boxes, &skeleton)));
        return ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, 0, nullptr);
    }
};

TEST_F(UiCharModelStanceModel, FallsBackToTheDefaultIdThenIndexZero) {
    struct Case {
        const char* name;
        std::vector<uint32_t> sequences;
        const char* list;
        uint32_t expectedId;  // 0: index 0
    };
    const Case cases[] = {
        {"second letter of the list", {0x1234, 0x8985FC38, 0x8985FC36}, "wstuhcr", 0x8985FC36},  // s before u
        {"first letter wins", {0x8985FC36, 0x8985FC39}, "wstuhcr", 0x8985FC39},
        {"default id", {0x1234, 0x33E46F23}, "usthbcr", 0x33E46F23},
        {"nothing fits", {0x1234, 0x5678}, "usthbcr", 0},
    };
    uint32_t file = 0x7100;
    for (const Case& c : cases) {
        HModel model = Make(file++, c.sequences);
        ASSERT_TRUE(model) << c.name;
        uint32_t count = 0, expected = 0;
        if (c.expectedId)
            ModelGetSequenceRange(model, c.expectedId, &count, &expected);
        EXPECT_EQ(UiCharModelPickStance(model, UiCharModelStanceList(c.list[0] == 'w' ? 1 : 0)), expected)
            << c.name;
        if (c.expectedId) {
            EXPECT_NE(expected, 0u) << c.name << ": the fixture puts the id after another";
        }
        HandleClose(model);
    }
}

}  // namespace
