#include "Client/AgentView/AvGadget.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAction.h"
#include "Client/AgentView/AvCharLink.h"
#include "Client/AgentView/AvGadgetCalls.h"
#include "Client/AgentView/AvItemCalls.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/AvTrigger.h"
#include "Tests/Support/TestItemTexts.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t BOX_FILE = 0x6402;
constexpr uint32_t GADGET_KIND = 7;
constexpr uint32_t EFFECT = 1;  // an effect of the table with a model

class AvGadgetTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        skeleton.cylinders = {{0, 10, 20, 0}, {1, 10, 20, 0}, {2, 10, 20, 0}};
        std::string file = TestModelExpanded(&boxes, &skeleton);
        ASSERT_TRUE(TestModelWriteArchive(BOX_FILE, 2, file));
        // The sparkle is a box too: an item shown has something to draw.
        ASSERT_TRUE(TestModelWriteArchive(AV_ITEM_SPARKLE_FILE, 2, file));
        AvSetCamera({100, 100, -500}, {100, 100, 0});
        s_calls = 0;
    }
    static CGadgetView* Gadget(uint32_t agent, uint32_t scale = 100, uint32_t flags = 0x2) {
        DefineGadgetKind(GADGET_KIND, BOX_FILE, flags, scale);
        CreateAgent(agent, 100, 100);
        AvCreateGadgetView(agent, GADGET_KIND);
        return static_cast<CGadgetView*>(ManagerFindGadget(agent));
    }
    static CItemView* Item(uint32_t agent, uint32_t item, uint32_t type = 0, float x = 120) {
        KnowItem(item, type);
        IItemCliSetDetails(IItemCliGetContext(), IItemCliGetContext()->itemTable.Get(item), 0, 1,
                           ItemTestCodedName(u"stone").c_str(), 0, nullptr);
        if (!AgentIsValid(agent))
            CreateAgent(agent, x, 100);
        AvCreateItemView(agent, item);
        return static_cast<CItemView*>(ManagerFindItem(agent));
    }
    static CCharView* Char(uint32_t agent, float x = 200) {
        CreateAgent(agent, x, 100);
        AvCreateCharView(agent, 0x20000001);
        return static_cast<CCharView*>(ManagerFindChar(agent));
    }
    static unsigned Triggers(const CGadgetView* view, int32_t type) {
        unsigned n = 0;
        for (IAgentView::CTrigger* t = view->m_triggerList.Head(); t; t = view->m_triggerList.Next(t))
            n += t->type == type;
        return n;
    }
    static unsigned Actions(const CGadgetView* view) {
        unsigned n = 0;
        for (IAgentView::ActionChar* a = view->m_actionList.Head(); a; a = view->m_actionList.Next(a))
            ++n;
        return n;
    }
    static unsigned NullMarkers() { return ActionCount(CharViewGetNull()); }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.ReadErrors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    static void Called() { ++s_calls; }
    static int s_calls;
};

int AvGadgetTest::s_calls;

TEST_F(AvGadgetTest, TheKindsScaleByteScalesTheView) {
    const struct {
        uint32_t scale;
        float expected;
    } cases[] = {{100, 1.0f}, {150, 1.5f}, {50, 0.5f}};
    uint32_t agent = 10;
    for (const auto& c : cases) {
        CGadgetView* view = Gadget(++agent, c.scale);
        ASSERT_TRUE(view);
        EXPECT_FLOAT_EQ(view->m_scale, c.expected) << c.scale;
        EXPECT_TRUE(view->m_model) << "the kind's model";
    }
}

TEST_F(AvGadgetTest, GadgetsMatchOnlyWhenSelectableAndNotDisabled) {
    const struct {
        uint32_t flags;
        bool disabled;
        bool matches;
    } cases[] = {{0x2, false, true}, {0x4, false, true}, {0x1, false, false}, {0x2, true, false}};
    uint32_t agent = 10;
    for (const auto& c : cases) {
        CGadgetView* view = Gadget(++agent, 100, c.flags);
        ASSERT_TRUE(view);
        AvGadgetSetDisabled(agent, c.disabled);
        EXPECT_EQ(AvAgentMatches(agent, AV_KIND_GADGET), c.matches) << c.flags << " " << c.disabled;
        EXPECT_EQ(AvGadgetGetFlags(agent), c.flags);
    }
}

// No launch animation: the launch moment is at once, and the log says why.
TEST_F(AvGadgetTest, ALaunchWithoutLaunchLeavesOnTheNextTriggerTickAndCallsRideTheArrival) {
    CGadgetView* view = Gadget(5);
    ASSERT_TRUE(view);
    AvGadgetLaunchAt(5, {400, 100, 0}, 0, 1.0f, EFFECT, 0);
    EXPECT_EQ(Triggers(view, AV_GADGET_TRIGGER_LAUNCH), 1u) << "its own launch trigger";
    EXPECT_EQ(Actions(view), 1u);
    AvTriggerTick(0.01f);
    EXPECT_EQ(Triggers(view, AV_GADGET_TRIGGER_LAUNCH), 0u) << "gone on the next tick";
    EXPECT_EQ(Actions(view), 0u);
    EXPECT_EQ(Triggers(view, AV_GADGET_TRIGGER_CALL), 1u) << "the arrival";
    // A call queued in flight joins the arrival, and holds deferred calls back until it.
    unsigned markers = NullMarkers();
    AvGadgetQueueCall(5, 77, 1);
    EXPECT_EQ(Triggers(view, AV_GADGET_TRIGGER_CALL), 1u);
    EXPECT_EQ(NullMarkers(), markers + 1);
    AvPostDeferredCall(Called);
    AvTriggerTick(0.5f);
    EXPECT_EQ(s_calls, 0) << "in flight";
    AvTriggerTick(0.6f);
    EXPECT_EQ(NullMarkers(), markers) << "handed on when the projectile lands";
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(Triggers(view, AV_GADGET_TRIGGER_CALL), 0u);

    // A call with nothing in flight gets its own trigger, due at once.
    AvGadgetQueueCall(5, 78, 1);
    EXPECT_EQ(Triggers(view, AV_GADGET_TRIGGER_CALL), 1u);
    AvTriggerTick(0.01f);
    EXPECT_EQ(Triggers(view, AV_GADGET_TRIGGER_CALL), 0u);
    EXPECT_EQ(NullMarkers(), markers);

    m_log.Read();
    AvGadgetLaunch(5);
    EXPECT_TRUE(Logged("Gadget lacks launch animation"));
    EXPECT_EQ(Triggers(view, AV_GADGET_TRIGGER_LAUNCH), 1u);
    // The view's removal flushes what is pending, markers included.
    AvGadgetQueueCall(5, 79, 1);
    AvRemoveGadgetView(5);
    EXPECT_EQ(NullMarkers(), markers);
}

TEST_F(AvGadgetTest, AnAnnouncedItemStaysHiddenUntilItsDroppersEvent) {
    ASSERT_TRUE(Gadget(5));
    AvAgentDropsItem(7, 5);
    EXPECT_EQ(AvItemGetExpectedCount(), 1u);
    CItemView* hidden = Item(7, 70);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(AvItemGetExpectedCount(), 0u);
    EXPECT_FALSE(hidden->m_flags & AV_FLAG_ITEM_REVEALED);
    EXPECT_FALSE(hidden->m_sparkleModel) << "nothing shown, nothing played";
    EXPECT_FALSE(AvAgentMatches(7, AV_KIND_ITEM)) << "not for the cursor";
    TArray<HGrModel> models;
    EXPECT_FALSE(hidden->CollectModels(false, 0.01f, &models));
    // An item nobody announced shows at once.
    CItemView* plain = Item(8, 80);
    EXPECT_TRUE(plain->m_flags & AV_FLAG_ITEM_REVEALED);
    EXPECT_TRUE(plain->m_sparkleModel);
    EXPECT_TRUE(AvAgentMatches(8, AV_KIND_ITEM));
    // The gadget's activation reveals its drops.
    AvGadgetActivate(5, 0);
    AvTriggerTick(0.01f);
    EXPECT_TRUE(hidden->m_flags & AV_FLAG_ITEM_REVEALED);
    EXPECT_TRUE(hidden->m_sparkleModel);
    EXPECT_TRUE(AvAgentMatches(7, AV_KIND_ITEM));
    // A dropper without a view announces nothing.
    AvAgentDropsItem(9, 99);
    EXPECT_EQ(AvItemGetExpectedCount(), 0u);
}

TEST_F(AvGadgetTest, AnItemReservedForAnotherIsGreyAndOffTheNearNameRule) {
    CCharView* other = Char(9);
    ASSERT_TRUE(other);
    CItemView* item = Item(7, 70);
    ASSERT_TRUE(item);
    struct Case {
        const char* what;
        uint32_t owner, camera;
        bool mine;
    };
    const Case cases[] = {
        {"unreserved", 0, 0, true},
        {"reserved for another", 9, 0, false},
        {"reserved for the camera's agent", 9, 9, true},
        {"reserved for an agent that is gone", 55, 0, true},
    };
    for (const Case& c : cases) {
        AvManagerSetCameraAgent(c.camera);
        AvItemSetAssigned(7, c.owner);
        EXPECT_EQ(item->IsMine(), c.mine) << c.what;
        AvNamePlate plate;
        AvNamePlateExtra extra;
        item->GetNamePlate(&plate, &extra);
        EXPECT_EQ(plate.colour, c.mine ? 0u : 0xFF808080u) << c.what;
        EXPECT_EQ(plate.full, 1u);
        EXPECT_TRUE(extra.words[0]) << c.what;
        bool ownerElsewhere = c.owner && c.owner != c.camera;
        EXPECT_EQ((item->m_flags & AV_FLAG_NO_NEAR_NAME) != 0, ownerElsewhere) << c.what;
        EXPECT_EQ(AvAgentMatches(7, AV_KIND_ITEM | AV_FILTER_ITEM_MINE), c.mine) << c.what;
        EXPECT_TRUE(AvAgentMatches(7, AV_KIND_ITEM)) << c.what;
    }
    // The item client no longer knowing the item shows no plate.
    AvCreateItemView(7, 71);
    EXPECT_EQ(AvItemGetItemId(7), 71u);
    EXPECT_EQ(AvItemGetItemId(8), 0u) << "no item view";
    AvNamePlate plate;
    ManagerFindItem(7)->GetNamePlate(&plate, nullptr);
    EXPECT_FALSE(plate.text);
}

TEST_F(AvGadgetTest, DuringACinematicOnlyItemsOfTypes6And21AreDrawn) {
    const struct {
        uint32_t type;
        bool drawn;
    } cases[] = {{6, true}, {21, true}, {5, false}, {0, false}};
    uint32_t agent = 10;
    for (const auto& c : cases) {
        ++agent;
        CItemView* item = Item(agent, 100 + agent, c.type);
        ASSERT_TRUE(item);
        TArray<HGrModel> models;
        EXPECT_TRUE(item->CollectModels(false, 0.01f, &models)) << "outside a cinematic every type";
        AvManagerSetFlags(AV_MANAGER_FLAG_CINEMATIC, true);
        EXPECT_EQ(item->CollectModels(false, 0.01f, &models), c.drawn) << c.type;
        AvManagerSetFlags(AV_MANAGER_FLAG_CINEMATIC, false);
        EXPECT_FALSE(item->CollectModels(true, 0.01f, &models)) << "culled";
        for (unsigned i = 0; i < models.Count(); ++i)
            HandleClose(models[i]);
    }
}

TEST_F(AvGadgetTest, APickUpFreezesTheItemUntilThePickersTurnAndIgnoresRemoval) {
    CCharView* picker = Char(9);
    ASSERT_TRUE(picker && Gadget(5));
    AvManagerSetCameraAgent(9);
    CItemView* item = Item(7, 70, 20);
    ASSERT_TRUE(item);
    m_sent.clear();
    // A call in flight holds the deferred calls back: the pick-up waits behind it.
    AvGadgetQueueCall(5, 77, 1);
    AvItemPickedUp(7, 9);
    EXPECT_TRUE(item->m_flags & AV_FLAG_ITEM_PICKUP);
    EXPECT_EQ(AvItemGetPickupCount(), 1u);
    EXPECT_FALSE(AvAgentMatches(7, AV_KIND_ITEM));
    AvRemoveItemView(7);
    EXPECT_EQ(ManagerFindItem(7), item) << "no removal during a pick-up";
    AvTriggerTick(0.01f);
    EXPECT_FALSE(ManagerFindItem(7)) << "the pick-up's end removes it";
    EXPECT_EQ(AvItemGetPickupCount(), 0u);
    std::vector<Sent> zone = Take(UI_MSG_SOUND_ZONE_CHANGED);
    ASSERT_EQ(zone.size(), 1u) << "the camera's agent picked it up";
    EXPECT_EQ(zone[0].param, 70u);
    // A picker without a character view: the item goes at once.
    Item(8, 80);
    AvItemPickedUp(8, 55);
    EXPECT_FALSE(ManagerFindItem(8));
    EXPECT_TRUE(Take(UI_MSG_SOUND_ZONE_CHANGED).empty());
}

// Items linked to a character vanish with the pick-up effect when it dies, and with its view
// when it goes dead; a living character's view going keeps them.
TEST_F(AvGadgetTest, ItemsLinkedToACharacterVanishWhenItDies) {
    CCharView* owner = Char(9);
    CCharView* other = Char(10);
    ASSERT_TRUE(owner && other);
    ASSERT_TRUE(Item(7, 70) && Item(8, 80) && Item(6, 60));
    CharViewLinkItemAgent(9, 7);
    CharViewLinkItemAgent(10, 8);
    CharViewLinkItemAgent(9, 6);
    CharViewLinkItemAgent(9, 99);  // an item agent without a view: the link just goes
    CharViewPlayDeath(owner);
    EXPECT_FALSE(ManagerFindItem(7));
    EXPECT_FALSE(ManagerFindItem(6));
    EXPECT_TRUE(ManagerFindItem(8));
    EXPECT_EQ(CharViewLinkedItemCount(), 1u);
    EXPECT_EQ(AvItemGetPickupCount(), 0u);
    other->m_viewFlags |= CHAR_VIEW_DEAD;
    AvRemoveCharView(10);
    EXPECT_FALSE(ManagerFindItem(8));
    EXPECT_EQ(CharViewLinkedItemCount(), 0u);
}

// Outside values from the gadget client are logged and dropped, never a stop.
TEST_F(AvGadgetTest, TeamsAndViewsTheServerNamesWronglyAreLoggedAndDropped) {
    ASSERT_TRUE(Gadget(5));
    m_log.Read();
    AvGadgetSetTeam(5, 0x1234);
    EXPECT_TRUE(Logged("team 00001234 has no team entry"));
    for (auto call : {+[] { AvGadgetSetColor(99, 1); }, +[] { AvGadgetSetTeam(99, 1); },
                      +[] { AvGadgetActivate(99, 0); }, +[] { AvGadgetSetDisabled(99, true); }}) {
        call();
        EXPECT_TRUE(Logged("(agent 99): no gadget view"));
    }
    EXPECT_EQ(AvGadgetGetFlags(99), 0u);
}

}  // namespace
