// Composite models over the real model system: items on the skeleton's links, their colours
// and scale, costumes replacing their slots' parts, and the outside values that are refused.

#include "Client/Composite/CpsBase.h"

#include "Client/Char/CharData.h"
#include "Client/Composite/CpsItem.h"
#include "Client/Composite/CpsMonster.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Composite/CpsTestWorld.h"
#include "Client/Const/Tool/ConstCostume.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace CpsTest;

namespace {

class CpsBaseTest : public CpsTestWorld {
protected:
    HComposite Monster(uint32_t fileId = SKELETON_FILE) {
        return CompositeCreateMonster(fileId, 0, {0, 0, 0}, nullptr, nullptr);
    }
    static std::u16string FileOf(HModel model) {
        char16_t name[64];
        ModelGetFileName(model, 64, name);
        return name;
    }
    // Which links hold a model, as a mask.
    static uint32_t Links(HComposite composite) {
        uint32_t mask = 0;
        for (unsigned link = 0; link < COMPOSITE_LINKS; ++link)
            mask |= Of(composite)->m_linkModels[link] ? 1u << link : 0;
        return mask;
    }
    // The skeleton lists of professions 1 and 2 (race 0), sex 0 and 1 on the one skeleton.
    static void PlayerData() {
        TestCompositeData data;
        TestCompositeRecord skeleton{1, 0, 0, {{0, SKELETON_FILE}, {5, SKELETON_FILE}}};
        uint16_t id = data.Add(skeleton);
        data.lists[{0, 1, 1}] = {id};
        data.lists[{0, 2, 1}] = {id};
        std::string bytes = data.Bytes();
        ASSERT_TRUE(CompositeDataParse((uint32_t)bytes.size(), bytes.data()));
    }
    static uint32_t Appearance(unsigned profession, unsigned race = 0, unsigned sex = 0, int height = 0) {
        return CharDataAppearanceMake(3, (int32_t)profession) | CharDataAppearanceMake(4, (int32_t)race) |
               CharDataAppearanceMake(6, (int32_t)sex) | CharDataAppearanceMake(5, height);
    }
};

// Each item type shows on its links, type 32 on links 0 and 1 with the same file; the slot's
// link model and class flags answer from there, and removing the item empties the links.
TEST_F(CpsBaseTest, ItemTypesShowOnTheirLinks) {
    struct {
        uint32_t type;
        uint32_t links;
    } const cases[] = {{32, 0x3}, {1, 0x2}, {42, 0x2}, {5, 0x1}, {35, 0x1}, {16, 0x4}, {24, 0x8}, {3, 0}, {0, 0}};
    HComposite composite = Monster();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CompositeSetItem(composite, 4, Item(10 + c.type, PLAIN_FILE, c.type), 0);
        EXPECT_EQ(CompositeGetSlotItem(composite, 4), 10 + c.type);
        CompositeUpdate();
        EXPECT_FALSE(ICompositeIsDirty(Of(composite)));
        EXPECT_EQ(Links(composite), c.links);
        for (unsigned link = 0; link < COMPOSITE_LINKS; ++link) {
            if (HModel model = Of(composite)->m_linkModels[link]) {
                EXPECT_EQ(FileOf(model), PathOf(PLAIN_FILE));
                EXPECT_EQ(Of(composite)->m_linkSlot[link], 4u);
            }
        }
        HModel first = CompositeGetLinkModel(composite, 4, false);
        HModel second = CompositeGetLinkModel(composite, 4, true);
        EXPECT_EQ(first != nullptr, c.links != 0);
        if (c.links == 0x3) {
            ASSERT_TRUE(first && second);
            EXPECT_EQ(IModelGet(first), IModelGet(Of(composite)->m_linkModels[0]));
            EXPECT_EQ(IModelGet(second), IModelGet(Of(composite)->m_linkModels[1]));
        }
        EXPECT_EQ(CompositeGetItemClassFlags(composite, 4), first ? ModelGetGeometryFlags(first) : 0u);
        HandleCloseOptional(first);
        HandleCloseOptional(second);
        CompositeSetItem(composite, 4, 0, 0);
        CompositeUpdate();
        EXPECT_EQ(Links(composite), 0u);
        EXPECT_EQ(CompositeGetSlotItem(composite, 4), 0u);
    }
    HandleClose(composite);
}

// A colour change rebuilds only the link showing the slot and dyes its armour texture; an
// item whose model has no armour texture is logged.
TEST_F(CpsBaseTest, AColourChangeRebuildsAndDyesOnlyItsLink) {
    HComposite composite = Monster();
    uint32_t armour = Item(1, ARMOUR_FILE, 1);
    uint32_t plain = Item(2, PLAIN_FILE, 16);
    CompositeSetItem(composite, 3, armour, 0);
    CompositeSetItem(composite, 5, plain, 0);
    CompositeUpdate();
    ASSERT_EQ(Links(composite), 0x6u);
    HModel plainLink = Of(composite)->m_linkModels[2];
    HGrTexture blit = nullptr;
    ModelGetBlitTexture(Of(composite)->m_linkModels[1], 1, &blit, nullptr);
    ASSERT_TRUE(blit);
    EXPECT_EQ(FirstPixel(blit), ARMOUR_GREY);
    HandleClose(blit);

    // The item client changes the colour (a dye in the dye form) and tells the composites.
    Item(1, ARMOUR_FILE, 1, 2, 0, COMPOSITE_ITEM_FLAG_DYE_FORM);
    CompositeRefreshItem(1);
    EXPECT_EQ(Of(composite)->m_dirtyLinks, 0x2u);
    HModel before = Of(composite)->m_linkModels[1];
    CompositeUpdate();
    ASSERT_TRUE(Of(composite)->m_linkModels[1]);
    EXPECT_NE(Of(composite)->m_linkModels[1], before);
    EXPECT_EQ(Of(composite)->m_linkModels[2], plainLink);
    ModelGetBlitTexture(Of(composite)->m_linkModels[1], 1, &blit, nullptr);
    ASSERT_TRUE(blit);
    const uint32_t dyed = FirstPixel(blit);
    EXPECT_NE(dyed, ARMOUR_GREY);
    HandleClose(blit);
    EXPECT_TRUE(m_log.ReadErrors().empty());

    // A colour given with the item to the plain one: rebuilt, and logged for lack of a texture.
    CompositeSetItem(composite, 5, plain, 3);
    EXPECT_EQ(Of(composite)->m_dirtyLinks, 0x4u);
    EXPECT_EQ(Of(composite)->m_slotItemData[5].colour, 3u);
    EXPECT_TRUE(Of(composite)->m_slotItemData[5].flags & COMPOSITE_ITEM_FLAG_DYE_FORM);
    CompositeUpdate();
    EXPECT_NE(Of(composite)->m_linkModels[2], plainLink);
    EXPECT_EQ(m_log.ReadErrors(),
              std::vector<std::string>{"Linked item specifies a custom color but uses a model file 7202that does not "
                                       "define an armor texture."});
    // The same again changes nothing.
    CompositeSetItem(composite, 5, plain, 3);
    EXPECT_FALSE(ICompositeIsDirty(Of(composite)));
    HandleClose(composite);
}

// A link file not yet downloaded is left out, and stays out after it arrives until the slot
// is applied again.
TEST_F(CpsBaseTest, ALinkFileNotYetLocalStaysEmptyUntilAppliedAgain) {
    HComposite composite = Monster();
    uint32_t item = Item(1, MISSING_FILE, 2);
    CompositeSetItem(composite, 0, item, 0);
    CompositeUpdate();
    EXPECT_EQ(Links(composite), 0u);
    EXPECT_FALSE(ICompositeIsDirty(Of(composite)));
    const TestModelGeometry boxes = ModelTestBoxes(1);
    const TestModelSkeleton plain;
    ASSERT_TRUE(TestModelWriteArchive(MISSING_FILE, 2, TestModelExpanded(&boxes, &plain)));
    CompositeUpdate();
    CompositeSetItem(composite, 0, item, 0);  // unchanged: nothing to do
    CompositeUpdate();
    EXPECT_EQ(Links(composite), 0u);
    CompositeSetItem(composite, 0, 0, 0);
    CompositeSetItem(composite, 0, item, 0);
    CompositeUpdate();
    EXPECT_EQ(Links(composite), 0x2u);
    HandleClose(composite);
}

// Link models follow the character's height: 48 to 96 units keep 1.0, others height / 72
// within 0.8 to 1.2.
TEST_F(CpsBaseTest, LinkModelsAreScaledByTheSkeletonsHeight) {
    struct {
        uint32_t skeleton;
        float scale;
    } const cases[] = {{SKELETON_FILE, 1.0f}, {TALL_FILE, 1.2f}, {SHORT_FILE, 0.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skeleton);
        HComposite composite = Monster(c.skeleton);
        CompositeSetItem(composite, 0, Item(1, PLAIN_FILE, 5), 0);
        CompositeUpdate();
        ASSERT_TRUE(Of(composite)->m_linkModels[0]);
        EXPECT_FLOAT_EQ(ModelGetScale(Of(composite)->m_linkModels[0]), c.scale);
        HandleClose(composite);
    }
}

// A costume in slot 7 replaces the parts of slots 5, 3, 6 and 2 by its set's parts for the
// composite's profession, in its colour; taking it off restores the items. Slot 4 follows the
// hat in slot 8, and is applied again with the body when the configuration says so.
TEST_F(CpsBaseTest, ACostumeReplacesItsSlotsPartsUntilRemoved) {
    PlayerData();
    HCompositePlayer player = CompositeCreatePlayer(0, 0, Appearance(2), {0, 0, 0}, nullptr, nullptr);
    CompositeBase* composite = Of(player);
    ASSERT_EQ(composite->GetProfession(), 2u);
    const unsigned slots[] = {5, 3, 6, 2};
    for (unsigned i = 0; i < 4; ++i)
        CompositeSetItem(player, slots[i], Item(20 + i, 500 + i, 0), 0);
    uint32_t body = Item(30, ConstCostumeGetBodyFile(1, 0, 1), 0, 0x1234, 7, COMPOSITE_ITEM_FLAG_COMPOSITE);
    CompositeSetItem(player, 7, body, 0);
    EXPECT_EQ(composite->m_slotItemData[7].fileId, ConstCostumeGetBodyFile(1, 0, 1));
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(slots[i]);
        const CompositeSlotData& data = composite->m_slotItemData[slots[i]];
        EXPECT_EQ(data.fileId, ConstCostumeGetBodyFile(1, i, 2));
        EXPECT_EQ(data.flags & COMPOSITE_ITEM_FLAGS_COSTUME, COMPOSITE_ITEM_FLAGS_COSTUME);
        EXPECT_EQ(data.colour, 0x1234u);
        EXPECT_EQ(data.dye, 7u);
        EXPECT_EQ(CompositeGetSlotItem(player, slots[i]), 20 + i);
    }
    // The costume's colour changes: its parts take it.
    Item(30, ConstCostumeGetBodyFile(1, 0, 1), 0, 0x5555, 9, COMPOSITE_ITEM_FLAG_COMPOSITE);
    CompositeRefreshItem(30);
    EXPECT_EQ(composite->m_slotItemData[7].fileId, ConstCostumeGetBodyFile(1, 0, 1));
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(composite->m_slotItemData[slots[i]].colour, 0x5555u);
        EXPECT_EQ(composite->m_slotItemData[slots[i]].dye, 9u);
        EXPECT_EQ(composite->m_slotItemData[slots[i]].fileId, ConstCostumeGetBodyFile(1, i, 2));
    }
    CompositeSetItem(player, 7, 0, 0);
    for (unsigned i = 0; i < 4; ++i) {
        const CompositeSlotData& data = composite->m_slotItemData[slots[i]];
        EXPECT_EQ(data.fileId, 500 + i);
        EXPECT_EQ(data.flags, 0u);
        EXPECT_EQ(composite->m_costume[slots[i]], 0u);
    }

    // The hat: slot 4 shows the hat set's entry for the profession.
    uint32_t hat = Item(31, ConstCostumeGetHatFile(1, 1), 0, 0x4321, 0, COMPOSITE_ITEM_FLAG_COMPOSITE);
    CompositeSetItem(player, 4, Item(24, PLAIN_FILE, 24), 0);
    CompositeSetItem(player, 8, hat, 0);
    EXPECT_EQ(composite->m_slotItemData[4].fileId, ConstCostumeGetHatFile(1, 2));
    EXPECT_EQ(composite->m_slotItemData[4].colour, 0x4321u);
    for (uint32_t fix : {1u, 0u}) {
        SCOPED_TRACE(fix);
        IMissionCliConfigSetInt("CostumeRefreshFix", fix);
        CompositeSetItem(player, 7, 0, 0);
        CompositeUpdate();
        CompositeSetItem(player, 7, body, 0);
        EXPECT_EQ((composite->m_dirtyLinks & 0x8) != 0, fix != 0) << "slot 4's link";
        CompositeUpdate();
    }
    CompositeSetItem(player, 8, 0, 0);
    EXPECT_EQ(composite->m_slotItemData[4].fileId, (uint32_t)PLAIN_FILE);

    // An item the server destroyed behind the composite's back is emptied when the costume
    // applies its slot again.
    IItemCliDestroy(IItemCliGetContext(), IItemCliFind(IItemCliGetContext(), 21));
    CompositeSetItem(player, 7, 0, 0);
    EXPECT_EQ(m_log.ReadErrors(),
              std::vector<std::string>{"Composite: item 21 of equip slot 3 is gone: the slot is emptied"});
    EXPECT_EQ(CompositeGetSlotItem(player, 3), 0u);
    EXPECT_EQ(composite->m_slotItemData[3].fileId, 0u);
    EXPECT_EQ(CompositeGetSlotItem(player, 5), 20u);

    // A composite of no profession wears the costume as an item and nothing more.
    HComposite monster = Monster();
    CompositeSetItem(monster, 5, 20, 0);
    CompositeSetItem(monster, 7, body, 0);
    EXPECT_EQ(Of(monster)->m_slotItemData[5].fileId, 500u);
    HandleClose(monster);
    HandleClose(player);
}

// The controlled player's composite answers for a null handle until it is replaced or the
// module shuts down.
TEST_F(CpsBaseTest, TheControlledPlayerStandsForANullHandle) {
    HComposite composite = Monster();
    CompositeSetPlayer(composite);
    HandleClose(composite);
    EXPECT_EQ(ICompositeGetLiveCount(), 1u);
    CompositeSetItem(nullptr, 1, Item(1, PLAIN_FILE, 1), 0);
    EXPECT_EQ(CompositeGetSlotItem(nullptr, 1), 1u);
    HModel model = CompositeGetModel(nullptr);
    EXPECT_TRUE(model);
    HandleClose(model);
    CompositeShutdown();
    EXPECT_EQ(ICompositeGetLiveCount(), 0u);
    EXPECT_EQ(ICompositeGet(nullptr), nullptr);
}

// What the server names is checked where it enters: an equip slot above 8 or an unknown item
// reaching CompositeSetItem, and a player's profession or race beyond the lists.
TEST_F(CpsBaseTest, OutsideValuesAreLoggedAndDropped) {
    HComposite composite = Monster();
    CompositeSetItem(composite, 9, Item(1, PLAIN_FILE, 1), 0);
    CompositeSetItem(composite, 1, 77, 0);
    EXPECT_EQ(m_log.ReadErrors(), (std::vector<std::string>{"CompositeSetItem: equip slot 9 is not a slot: dropped",
                                                            "CompositeSetItem: item 77 is not known: dropped"}));
    EXPECT_FALSE(ICompositeIsDirty(Of(composite)));
    // A downloaded link file that does not load leaves its link empty.
    ASSERT_TRUE(TestModelWriteArchive(0x7298, 2, "not a model file"));
    CompositeSetItem(composite, 1, Item(2, 0x7298, 1), 0);
    CompositeUpdate();
    EXPECT_EQ(Links(composite), 0u);
    std::vector<std::string> errors = m_log.ReadErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Linked item model 0x7298 could not be loaded: the link stays empty");
    HandleClose(composite);

    PlayerData();
    struct {
        unsigned profession, race;
        std::vector<std::string> log;
    } const cases[] = {
        {12, 0, {"Composite: appearance 0xc00000 has profession 12: taken as 0"}},
        {15, 0, {"Composite: appearance 0xf00000 has profession 15: taken as 0"}},
        {1, 3, {"Composite: appearance 0xc0100000 has race 3: taken as 0"}},
    };
    for (const auto& c : cases) {
        HCompositePlayer player = CompositeCreatePlayer(0, 0, Appearance(c.profession, c.race), {0, 0, 0}, nullptr,
                                                        nullptr);
        EXPECT_EQ(m_log.ReadErrors(), c.log);
        auto* built = static_cast<CICompositePlayer*>(Of(player));
        EXPECT_EQ(built->m_race, 0u);
        // Profession 0 has no skeleton here: the search goes on to profession 1.
        EXPECT_EQ(built->m_profession, c.profession > 10 ? 1u : c.profession);
        HandleClose(player);
    }
}

// The player's scale: the profession's base, lowered for sex 1, across the height field.
TEST_F(CpsBaseTest, PlayerScaleSpansTheHeightField) {
    struct {
        unsigned profession, sex;
        int height;
        float scale;
    } const cases[] = {{1, 0, -8, 0.97f}, {1, 0, 7, 1.13f}, {3, 1, -8, 0.81f}, {0, 0, 0, 1.0f + 0.16f / 15 * 8 - 0.08f}};
    for (const auto& c : cases)
        EXPECT_NEAR(CompositePlayerGetScale(c.profession, c.sex, c.height), c.scale, 1e-5f) << c.profession;
    PlayerData();
    HModel model = nullptr;
    float scale = 0;
    HCompositePlayer player = CompositeCreatePlayer(0, 0, Appearance(2, 0, 0, 7), {0, 0, 0}, &model, &scale);
    EXPECT_FLOAT_EQ(scale, CompositePlayerGetScale(2, 0, 7));
    EXPECT_FLOAT_EQ(ModelGetScale(model), scale);
    HandleClose(model);
    HandleClose(player);
}

}  // namespace
