#include "Client/AgentView/AvManager.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvGadget.h"
#include "Client/AgentView/AvPrefs.h"
#include "Client/AgentView/AvShadow.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Engine/Map/MapVis.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t BOX_FILE = 0x6401;

class AvManagerTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        skeleton.cylinders = {{0, 10, 20, 0}, {1, 10, 20, 0}, {2, 10, 20, 0}};
        ASSERT_TRUE(TestModelWriteArchive(BOX_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
    }
    static CAgentView* Gadget(uint32_t agent, float x = 100, float y = 100) {
        CreateAgent(agent, x, y);
        AvCreateGadgetView(agent, 1);
        return ManagerFindAgent(agent);
    }
    static CAgentView* Char(uint32_t agent, float x = 100, float y = 100) {
        CreateAgent(agent, x, y);
        AvCreateCharView(agent, 0x20000001);
        return ManagerFindAgent(agent);
    }
    void GiveModel(CAgentView* view) {
        HModel model = ModelCreate(PathOf(BOX_FILE).c_str(), {0, 0, 0}, 0, nullptr);
        view->SetModel(model);
        HandleClose(model);
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.ReadErrors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(AvManagerTest, RemovingTheHighestIdTrimsEveryTrailingEmptySlot) {
    ASSERT_TRUE(Gadget(2) && Gadget(5) && Gadget(9));
    EXPECT_EQ(AvManagerGetViewSlots(), 10u);
    AvRemoveGadgetView(5);
    EXPECT_EQ(AvManagerGetViewSlots(), 10u) << "a middle slot only empties";
    EXPECT_EQ(ManagerFindAgent(5), nullptr);
    AvRemoveGadgetView(9);
    EXPECT_EQ(AvManagerGetViewSlots(), 3u);
    EXPECT_EQ(ManagerFindAgent(9), nullptr) << "past the end";
    AvRemoveGadgetView(2);
    EXPECT_EQ(AvManagerGetViewSlots(), 0u);
}

TEST_F(AvManagerTest, KindsAreFoundOnlyAsThemselves) {
    ASSERT_TRUE(Gadget(1) && Char(2));
    CreateAgent(3, 100, 100);
    AvCreateItemView(3, 44);
    EXPECT_EQ(AvGetKind(1), (uint32_t)AV_KIND_GADGET);
    EXPECT_EQ(AvGetKind(2), (uint32_t)AV_KIND_CHAR);
    EXPECT_EQ(AvGetKind(3), (uint32_t)AV_KIND_ITEM);
    EXPECT_EQ(AvGetKind(4), 0u);
    EXPECT_TRUE(ManagerFindGadget(1) && !ManagerFindChar(1) && !ManagerFindItem(1));
    EXPECT_TRUE(ManagerFindChar(2) && !ManagerFindGadget(2));
    EXPECT_TRUE(ManagerFindItem(3) && !ManagerFindGadget(3));
    TArray<uint32_t> agents;
    AvEnumAgents(AV_KIND_GADGET | AV_KIND_ITEM, &agents);
    ASSERT_EQ(agents.Count(), 2u);
    EXPECT_EQ(agents[0], 1u);
    EXPECT_EQ(agents[1], 3u);
    EXPECT_TRUE(AvAgentMatches(2, 0x1));  // one of the character bits
    EXPECT_FALSE(AvAgentMatches(4, 0xFFFFFFFF));
    EXPECT_TRUE(AvValidate(1));
    EXPECT_FALSE(AvValidate(4));
}

// Ids come from server messages: those past the agent model's range, or unknown to it, get
// no view and a log line; a second gadget view or the removal of a missing one is dropped.
TEST_F(AvManagerTest, ViewsForBadIdsAreRefusedAndLogged) {
    AvCreateGadgetView(65536, 1);
    EXPECT_TRUE(Logged("ids run from 1 to 65535"));
    AvCreateItemView(0, 1);
    EXPECT_TRUE(Logged("No item view for agent 0"));
    AvCreateCharView(77, 0x20000001);
    EXPECT_TRUE(Logged("the agent model does not know it"));
    EXPECT_TRUE(m_sent.empty()) << "no agent added";
    EXPECT_EQ(AvManagerGetViewSlots(), 0u);

    CAgentView* first = Gadget(4);
    ASSERT_TRUE(first);
    AvCreateGadgetView(4, 2);
    EXPECT_TRUE(Logged("Gadget view for agent 4 dropped"));
    EXPECT_EQ(ManagerFindAgent(4), first);
    AvRemoveGadgetView(6);
    EXPECT_TRUE(Logged("Gadget view removal for agent 6 dropped"));
    // A view the registry refuses is not kept.
    CGadgetView* far = new CGadgetView(0, 1);
    far->m_agentId = 70000;
    EXPECT_FALSE(AvManagerAddView(far));
    delete far;
}

TEST_F(AvManagerTest, QueriesAboutAMissingViewAnswerZerosAndLog) {
    float position[3] = {1, 1, 1}, facing[2] = {1, 1}, velocity[3] = {1, 1, 1};
    AvGetPosition(position, 8);
    AvGetFacing(facing, 8);
    AvGetVelocity(velocity, 8);
    EXPECT_EQ(AvGetHeight(8), 0.0f);
    AvSetMaxAlpha(8, 10);
    for (float v : position)
        EXPECT_EQ(v, 0.0f);
    for (float v : facing)
        EXPECT_EQ(v, 0.0f);
    for (float v : velocity)
        EXPECT_EQ(v, 0.0f);
    std::vector<std::string> errors = m_log.ReadErrors();
    EXPECT_EQ(errors.size(), 5u);
    EXPECT_EQ(AvCharGetAllegiance(8), 7u);
    EXPECT_EQ(AvCharGetPlayerId(8), 0u);
    AvSaveLog();
    errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("not saved"), std::string::npos);
}

TEST_F(AvManagerTest, CharacterViewsAnnounceThemselvesAndTheirRemoval) {
    ASSERT_TRUE(Char(3));
    CreateAgent(4, 100, 100);
    AvCreatePlayerView(4, 0x30000009, 9);
    EXPECT_EQ(Take(UI_MSG_AGENT_ADDED).size(), 2u);
    EXPECT_TRUE(AvIsPlayer(4));
    EXPECT_FALSE(AvIsPlayer(3));
    EXPECT_EQ(AvCharGetPlayerId(4), 9u);
    AvRemoveCharView(3);
    AvRemoveCharView(3);  // no view left: still announced
    std::vector<Sent> removed = Take(UI_MSG_AGENT_REMOVED);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[1].param, 3u);
    EXPECT_EQ(ManagerFindAgent(3), nullptr);
}

TEST_F(AvManagerTest, AnItemViewReplacingACharacterViewLogsKind219) {
    ASSERT_TRUE(Char(3));
    AvCreateItemView(3, 12);
    EXPECT_TRUE(Logged("Agentview type 219 replaced by item"));
    EXPECT_EQ(AvGetKind(3), (uint32_t)AV_KIND_ITEM);
    EXPECT_EQ(static_cast<CItemView*>(ManagerFindItem(3))->m_itemId, 12u);
}

TEST_F(AvManagerTest, ATickOfZeroDoesNothing) {
    CAgentView* view = Gadget(1);
    ASSERT_TRUE(view);
    GiveModel(view);
    PathPosition target = {{500, 100}, 0, nullptr};
    AgentMove(1, &target, 1.0f, 1, 0);
    Step(200);
    view->ReleaseModel();
    uint32_t live = IModelGetLiveCount();
    AvTick(0);
    EXPECT_EQ(view->m_position.x, 100.0f);
    EXPECT_EQ(IModelGetLiveCount(), live) << "the released model waits";
    AvTick(0.2f);
    EXPECT_GT(view->m_position.x, 100.0f);
    EXPECT_EQ(IModelGetLiveCount(), live - 1);
}

TEST_F(AvManagerTest, AViewOutlivingItsAgentStaysWhereItWas) {
    CAgentView* view = Gadget(1, 300, 200);
    ASSERT_TRUE(view);
    AgentDestroyAll(true);
    AvTick(0.1f);
    EXPECT_EQ(view->m_position.x, 300.0f);
    EXPECT_FALSE(AvValidate(1));
    AvRemoveGadgetView(1);
    EXPECT_EQ(ManagerFindAgent(1), nullptr);
}

TEST_F(AvManagerTest, TheDrawSwitchCountsAndHidesEveryView) {
    CAgentView* a = Gadget(1);
    ASSERT_TRUE(a);
    AvDisableDraw();
    AvDisableDraw();
    CAgentView* b = Gadget(2);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->m_flags & AV_FLAG_HIDDEN) << "created while off";
    AvEnableDraw();
    EXPECT_FALSE(AvIsDrawEnabled());
    EXPECT_TRUE(a->m_flags & AV_FLAG_HIDDEN);
    AvEnableDraw();
    EXPECT_TRUE(AvIsDrawEnabled());
    EXPECT_FALSE(a->m_flags & AV_FLAG_HIDDEN);
    EXPECT_FALSE(b->m_flags & AV_FLAG_HIDDEN);
    EXPECT_ASSERT(AvEnableDraw(), "s_drawCounter < 0");
}

// Between maps no view is made, and the frame's calls find nothing to do.
TEST_F(AvManagerTest, WithoutAMapNoViewIsMade) {
    CreateAgent(1, 100, 100);
    AvShutdown();
    EXPECT_FALSE(AgentIsValid(1)) << "the agent model's queue is flushed at the shutdown";
    CreateAgent(1, 100, 100);
    AvCreateGadgetView(1, 1);
    EXPECT_TRUE(Logged("no map is loaded"));
    EXPECT_EQ(ManagerFindAgent(1), nullptr);
    AvTick(0.1f);
    TArray<HGrModel> models;
    unsigned before, added;
    AvCollectModels(0.1f, &models, &before, &added);
    EXPECT_EQ(models.Count(), 0u);
    TArray<uint32_t> found;
    const float rect[4] = {0, 0, 100, 100};
    AvFindAgents(rect, 0xFFFFFFFF, &found);
    EXPECT_EQ(found.Count(), 0u);
    AvInit();
}

// The interface may turn the views off before a map is loaded; loading one keeps it off.
TEST_F(AvManagerTest, TheDrawSwitchOutlivesAMap) {
    AvDisableDraw();
    AvShutdown();
    AvInit();
    EXPECT_FALSE(AvIsDrawEnabled());
    AvEnableDraw();
    EXPECT_TRUE(AvIsDrawEnabled());
}

TEST_F(AvManagerTest, TheCameraAgentCountsOnlyWithAView) {
    AvSetCameraAgent(7);
    std::vector<Sent> sent = Take(UI_MSG_AGENT_CAMERA_TARGET);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param, 7u);
    EXPECT_EQ(AvGetCameraAgent(), 0u);
    ASSERT_TRUE(Char(7));
    EXPECT_EQ(AvGetCameraAgent(), 7u);
    AvRemoveCharView(7);
    EXPECT_EQ(AvGetCameraAgent(), 0u);
}

TEST_F(AvManagerTest, NameFiltersMarkTheMatchingViews) {
    CAgentView* gadget = Gadget(1);
    CAgentView* character = Char(2);
    ASSERT_TRUE(gadget && character);
    AvSetNameFilter(AV_KIND_GADGET);
    EXPECT_TRUE(gadget->m_flags & AV_FLAG_NAME_FILTER);
    EXPECT_FALSE(character->m_flags & AV_FLAG_NAME_FILTER);
    CAgentView* later = Gadget(3);
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->m_flags & AV_FLAG_NAME_FILTER) << "applied on registration";
    gadget->SetFlag(AV_FLAG_NAME_FILTER, false);
    AvSetNameFilter(AV_KIND_GADGET);  // the stored mask: nothing happens
    EXPECT_FALSE(gadget->m_flags & AV_FLAG_NAME_FILTER);
    AvSetNameFilter(0);
    EXPECT_FALSE(later->m_flags & AV_FLAG_NAME_FILTER);
    AvSetNearNameFilter(AV_KIND_CHAR);
    EXPECT_TRUE(character->m_flags & AV_FLAG_NEAR_NAME_FILTER);
    EXPECT_FALSE(gadget->m_flags & AV_FLAG_NEAR_NAME_FILTER);
    AvSetNearNameFilter(0);
}

TEST_F(AvManagerTest, AreaQueriesFindTheViewsInTheirCells) {
    ASSERT_TRUE(Gadget(1, 100, 100) && Gadget(2, 2500, 2500) && Char(3, 120, 90));
    const float near[4] = {0, 0, 200, 200};
    TArray<uint32_t> found;
    AvFindAgents(near, AV_KIND_GADGET, &found);
    ASSERT_EQ(found.Count(), 1u);
    EXPECT_EQ(found[0], 1u);
    found.SetCount(0);
    const float everywhere[4] = {-3000, -3000, 3000, 3000};
    AvFindAgents(everywhere, AV_KIND_GADGET | AV_KIND_CHAR, &found);
    EXPECT_EQ(found.Count(), 3u) << "each view once";
}

// A view draws when its cell lies within 5000 units of the eye and the visibility grid has
// the eye see it; the views' models reach the caller as handles of its own.
TEST_F(AvManagerTest, ViewsAreCulledAgainstTheVisibilityGrids) {
    CAgentView* seen = Gadget(1, 100, 100);
    CAgentView* far = Gadget(2, -2900, 2900);
    CAgentView* unseen = Gadget(3, 2900, -2900);
    CAgentView* hidden = Gadget(4, 2500, 2500);
    CAgentView* character = Char(5, 150, 150);
    ASSERT_TRUE(seen && far && unseen && hidden && character);
    for (CAgentView* view : {seen, far, unseen, hidden, character})
        GiveModel(view);
    AvTick(0.01f);  // placed by their models' bounds
    AvSetCamera({2900, 2900, -500}, {2900, 2900, 0});
    uint32_t changed = 0, water = 0;
    MapVisUpdate(2900, 2900, -500, 1e30f, &changed, &water);
    // The grid bit of a view's partition cell (8 tiles of 96 units, rows from the top).
    int bx, by, originX, originY;
    IMapVisGetBlock(&bx, &by, &originX, &originY);
    auto gridSees = [&](const CAgentView* v) {
        float rect[4];
        MapGetRect(rect);
        int cx = (int)((v->m_position.x - rect[0]) / 768) - originX / 8;
        int cy = (int)((rect[3] - v->m_position.y) / 768) - originY / 8;
        const uint32_t* level = MapVisGetLevel(0, 2, nullptr);
        return (level[cy * MapVisGetLevelWords(2) + cx / 32] >> (cx % 32) & 1) != 0;
    };
    TArray<HGrModel> models;
    unsigned before = 99, added = 99;
    AvCollectModels(0.01f, &models, &before, &added);
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(added, models.Count());
    EXPECT_EQ((seen->m_flags & AV_FLAG_DRAWN) != 0, gridSees(seen));
    EXPECT_TRUE(gridSees(seen)) << "the eye sees the middle of the map";
    EXPECT_FALSE(far->m_flags & AV_FLAG_DRAWN) << "over 5000 units from the eye";
    EXPECT_EQ(far->m_alpha, 0);
    EXPECT_FALSE(unseen->m_flags & AV_FLAG_DRAWN);
    EXPECT_FALSE(gridSees(hidden)) << "the grid leaves this cell unseen";
    EXPECT_LT(AvCameraDistance(hidden->m_position), 1000.0f);
    EXPECT_FALSE(hidden->m_flags & AV_FLAG_DRAWN) << "near the eye, yet unseen";
    EXPECT_EQ(hidden->m_alpha, 255) << "faded in, only culled";
    EXPECT_EQ(seen->m_modelRange[0], 1u);
    // Characters come first, the other views after them.
    EXPECT_TRUE(character->m_flags & AV_FLAG_DRAWN);
    EXPECT_EQ(character->m_modelRange[1], 0u);
    EXPECT_EQ(seen->m_modelRange[1], character->m_modelRange[0]);
    for (unsigned i = 0; i < models.Count(); ++i)
        HandleClose(models[i]);
    models.SetCount(0);
}

// The frame keeps a copy of every model it hands out until the next collection, so a view
// may drop its model at any time; the caller's copies are its own.
TEST_F(AvManagerTest, TheFramesModelsAreClosedAtTheNextCollection) {
    CAgentView* a = Gadget(1, 100, 100);
    CAgentView* b = Gadget(2, 150, 100);
    ASSERT_TRUE(a && b);
    GiveModel(a);
    GiveModel(b);
    AvTick(0.01f);
    AvSetCamera({100, 100, -500}, {100, 100, 0});
    uint32_t changed = 0, water = 0;
    MapVisUpdate(100, 100, -500, 1e30f, &changed, &water);
    auto collect = [] {
        TArray<HGrModel> models;
        unsigned before, added;
        AvCollectModels(0.01f, &models, &before, &added);
        unsigned count = models.Count();
        for (unsigned i = 0; i < count; ++i)
            HandleClose(models[i]);
        return count;
    };
    unsigned handles = HandleGetLiveCount();
    ASSERT_EQ(collect(), 2u);
    EXPECT_EQ(HandleGetLiveCount(), handles + 2) << "the frame's own copies";
    AvRemoveGadgetView(2);
    EXPECT_EQ(collect(), 1u);
    unsigned afterRemoval = HandleGetLiveCount();
    EXPECT_EQ(collect(), 1u);
    EXPECT_EQ(HandleGetLiveCount(), afterRemoval) << "last frame's copies closed, this frame's kept";
}

TEST_F(AvManagerTest, ACinematicTurnsTheInterfaceOffAndSetsShadowQualityOne) {
    AvPrefsSet(AV_PREF_SHADOW_QUALITY, 3);
    AvCinematicBegin();
    EXPECT_TRUE(AvIsCinematic());
    EXPECT_FALSE(AvIsDrawEnabled());
    EXPECT_EQ(AvPrefsGet(AV_PREF_SHADOW_QUALITY), 1u);
    AvCinematicEnd();
    EXPECT_FALSE(AvIsCinematic());
    EXPECT_TRUE(AvIsDrawEnabled());
    EXPECT_EQ(AvPrefsGet(AV_PREF_SHADOW_QUALITY), 3u);
    EXPECT_ASSERT(AvPrefsGet(1), "No valid case for switch variable 'pref'");
    EXPECT_ASSERT(AvPrefsSet(1, 0), "No valid case for switch variable 'pref'");
}

TEST_F(AvManagerTest, TheAlertCountMustNotGoBelowZero) {
    EXPECT_FALSE(AvRefCountAlertIsSet());
    AvRefCountAlertAdd();
    EXPECT_TRUE(AvRefCountAlertIsSet());
    AvRefCountAlertRelease();
    EXPECT_FALSE(AvRefCountAlertIsSet());
    EXPECT_ASSERT(AvRefCountAlertRelease(), "s_refCountAlert");
}

}  // namespace
