// The item client: the item records and their accessors in a context of their own, the timers
// and item agents on the agent model's clock, and the server messages end to end against a
// scripted game server on loopback, with the input the client refuses (logged, dropped).

#include "Client/Item/Cli/ItCliApi.h"

#include "Client/Const/Tool/ConstItemPvp.h"
#include "Client/Download/DnApi.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvGadget.h"
#include "Client/AgentView/AvManager.h"
#include "Client/Item/Cli/ItCliAssign.h"
#include "Client/Item/Cli/ItCliBag.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliInv.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Item/Cli/ItCliMarket.h"
#include "Client/Item/Cli/ItCliPvp.h"
#include "Client/Item/Cli/ItCliMsg.h"
#include "Client/Item/ItemCode.h"
#include "Client/Item/ItemName.h"
#include "Client/Item/ItemTimer.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestItemTexts.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <memory>
#include <string.h>
#include <string>
#include <vector>

namespace {

const bool s_registered = (ItemCliRegisterSlot(), ItemCliRegisterMessages(), true);

constexpr uint32_t FILE_WORD = 0x1234;  // a model file without the register bit

AgentCreateInfo ItemAgent(uint32_t agent, uint32_t itemId) {
    AgentCreateInfo info = {};
    info.agent = agent;
    info.classData = itemId;
    info.agentDef = TN_AGENTDEF_ITEM;
    info.position = {{0, 0}, 0, nullptr};
    info.direction = {1, 0};
    info.facing = 1;
    info.maxSpeed = 100;
    info.moveSpeed = 0.5f;
    info.boundingRadius = 10;
    info.teamRadius = 5;
    info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
    return info;
}

// Advances the server world's clock, running the timers due.
void Step(uint32_t ms) {
    AgentContext* context = IAgentGetContext();
    context->world[WORLD_SYNC].timerQueue.Advance(ms, &context->notifyQueue);
}

uint32_t ViewOwner(uint32_t agent) {
    CAgentView* view = ManagerFindItem(agent);
    return view ? static_cast<CItemView*>(view)->m_owner : 0xFFFFFFFF;
}

// A property context of its own holding the item slot and the agent model.
class ItemStateTest : public ::testing::Test {
protected:
    ItemStateTest() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(m_context);
        // The context's clock: the item views' models and the market entries' ages read it.
        TimeSetRealTime(ExeTimeGetSystemTime(), 0);
        // The default map, so that the agent views have a world to place item views in.
        EXPECT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        float rect[4];
        MapGetRect(rect);
        AgentSetWorldDims(rect);
        AvManagerInit();
    }
    ~ItemStateTest() override {
        AgentDestroyAll(true);
        AvManagerShutdown();
        MapDestroy();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static ItemCliContext* Ctx() { return IItemCliGetContext(); }
    static ItemClient::CItem* General(uint32_t itemId, uint32_t type = 0, uint32_t formulaWord = 0,
                                      uint32_t variant = 0, uint32_t flags = 0) {
        ItemCliGeneral g = {itemId, FILE_WORD, type, 0, 0, formulaWord, variant, flags, 0};
        bool existed;
        return IItemCliSetGeneral(Ctx(), g, &existed);
    }
    static ItemClient::CItem* Detailed(uint32_t itemId, uint32_t type, std::vector<uint32_t> code = {},
                                       uint32_t flags = 0) {
        ItemClient::CItem* item = General(itemId, type, 0, 0, flags);
        IItemCliSetDetails(Ctx(), item, 0, 1, ItemTestCodedName(u"name").c_str(), (unsigned)code.size(), code.data());
        return item;
    }

    PropContext* m_context;
};

TEST_F(ItemStateTest, GeneralDataGivesTheDefaults) {
    General(7);
    EXPECT_TRUE(ItemCliValidate(7));
    EXPECT_FALSE(ItemCliValidate(8));
    EXPECT_FALSE(ItemCliValidate(0));
    EXPECT_EQ(ItemCliGetQuantity(7), 1u);
    EXPECT_EQ(ItemCliGetFormula(7), ITEM_FORMULAS);
    EXPECT_EQ(ItemCliGetFormulaVariant(7), 0u);
    EXPECT_FALSE(ItemCliHasDetails(7));
    EXPECT_EQ(IItemCliFind(Ctx(), 7)->kind, ITEM_KIND_ANY);
    EXPECT_EQ(ItemCliGetData(7).fileId, FILE_WORD);
}

TEST_F(ItemStateTest, FormulaWord) {
    struct Case {
        uint32_t word, variant, formula, shownVariant;
    };
    const Case cases[] = {{0, 3, ITEM_FORMULAS, 0}, {5, 3, 4, 3}, {1, 2, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        General(9, 0, c.word, c.variant);
        EXPECT_EQ(ItemCliGetFormula(9), c.formula);
        EXPECT_EQ(ItemCliGetFormulaVariant(9), c.shownVariant);
    }
}

// Sparse 32-bit ids: the table never grows to an id, and a removed id leaves the probes intact.
TEST_F(ItemStateTest, SparseIdsAndRemoval) {
    const uint32_t ids[] = {1, 0xFFFFFFFF, 0x80000000, 12345678, 64, 128, 192};
    for (uint32_t id : ids)
        General(id);
    EXPECT_EQ(Ctx()->itemTable.Count(), 7u);
    for (uint32_t id : ids)
        EXPECT_EQ(IItemCliFind(Ctx(), id)->itemId, id);
    IItemCliDestroy(Ctx(), IItemCliFind(Ctx(), 64));
    EXPECT_FALSE(ItemCliValidate(64));
    for (uint32_t id : {128u, 192u, 0xFFFFFFFFu})
        EXPECT_TRUE(ItemCliValidate(id)) << id;
    // Many adds and removes reuse the deleted positions without losing anyone.
    for (uint32_t round = 0; round < 2000; ++round) {
        General(1000000 + round);
        IItemCliDestroy(Ctx(), IItemCliFind(Ctx(), 1000000 + round));
    }
    EXPECT_EQ(Ctx()->itemTable.Count(), 6u);
    for (uint32_t id : ids)
        EXPECT_EQ(ItemCliValidate(id), id != 64) << id;
}

// A bag taken off its inventory keeps its items; new general data for one of them puts it
// nowhere, and the bag must let its slot go with it (else the bag names an item placed nowhere,
// and a later move could put it in two bags).
TEST_F(ItemStateTest, GeneralDataForAnItemInADetachedBagEmptiesItsSlot) {
    ItemClient::CInventory* inventory = IItemCliInvCreate(Ctx(), 1, false);
    ItemClient::CBag* bag = IItemCliBagCreate(Ctx(), 1, 0, 10, 4, 0);
    ASSERT_TRUE(IItemCliInvAttachBag(inventory, bag));
    IItemCliBagAdd(bag, General(5), 2);
    IItemCliInvDetachBag(inventory, bag);
    ItemClient::CItem* item = General(5);
    EXPECT_EQ(item->containingBag, nullptr);
    EXPECT_EQ(bag->slots[2], nullptr);
    EXPECT_EQ(bag->itemCount, 0u);
    // The slot is free again for the server to fill.
    IItemCliBagAdd(bag, General(6), 2);
    EXPECT_EQ(bag->slots[2]->itemId, 6u);
}

TEST_F(ItemStateTest, TypeTable) {
    struct Case {
        uint32_t type, slot;
    };
    const Case cases[] = {{3, 9}, {4, 5}, {46, 9}, {255, 9}, {0, 2}, {12, 1}, {45, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(ItemCliTypeGetEquipSlot(c.type), c.slot) << c.type;
    EXPECT_EQ(ItemCliTypeGetInfo(46).compatibility, 0u);
    EXPECT_EQ(ItemCliTypeGetInfo(200).nameTextId, ITEM_TEXT_NONE);
    EXPECT_EQ(ItemCliTypeGetInfo(22).compatibility, 0x365u);
    EXPECT_EQ(ItemCliTypeGetInfo(14).nameTextId, ITEM_TEXT_NONE);
}

TEST_F(ItemStateTest, EquipSlotMaskAndUsable) {
    Detailed(1, 4);
    Detailed(2, 3);
    Detailed(3, 46);
    Detailed(4, 0);
    EXPECT_EQ(ItemCliGetEquipSlotMask(1), 1u << 5);
    EXPECT_EQ(ItemCliGetEquipSlotMask(2), 0u);
    EXPECT_EQ(ItemCliGetEquipSlotMask(3), 0u);
    EXPECT_TRUE(ItemCliIsUsable(1));
    EXPECT_FALSE(ItemCliIsUsable(2));
    EXPECT_FALSE(ItemCliIsUsable(4)) << "type 0";
}

TEST_F(ItemStateTest, ModifierLookups) {
    Detailed(1, 0);
    uint32_t out = 1;
    EXPECT_EQ(ItemCliGetComponents(1, &out), 14u);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(ItemCliGetDamageType(1), 14u);
    EXPECT_EQ(ItemCliGetBook(1), ITEM_BOOKS);
    EXPECT_EQ(ItemCliGetCategory(1), 10u);
    EXPECT_EQ(ItemCliGetMod592(1), 41u);
    // The first word of a modifier counts; the argument is bits 8-17, the value bits 0-17.
    Detailed(2, 8, {ItemCodeMake(590, 0x123), ItemCodeMake(587, 3 << 8), ItemCodeMake(587, 5 << 8),
                    ItemCodeMake(603, 7 << 8)});
    EXPECT_EQ(ItemCliGetComponents(2, &out), 0x123u);
    EXPECT_EQ(out, 0x123u);
    EXPECT_EQ(ItemCliGetDamageType(2), 3u);
    EXPECT_EQ(ItemCliGetMod603(2), 7u);
    EXPECT_EQ(ItemCliGetMod603(1), ITEM_TYPE_NONE) << "only components name a target";
}

TEST_F(ItemStateTest, CodeValidity) {
    const uint32_t good[] = {ItemCodeMake(590, 1), ItemCodeMake(603, 2)};
    const uint32_t last[] = {ItemCodeMake(590, 1), ITEM_CODE_TERMINATOR};
    const uint32_t inside[] = {0xC0000005, ItemCodeMake(590, 1)};
    EXPECT_TRUE(ItemCodeIsValid(good, 2));
    EXPECT_TRUE(ItemCodeIsValid(nullptr, 0));
    EXPECT_FALSE(ItemCodeIsValid(last, 2));
    EXPECT_FALSE(ItemCodeIsValid(inside, 2));
}

// Each rule of a component against a base item, one change from an accepted pair at a time.
TEST_F(ItemStateTest, ComponentRules) {
    const uint32_t target4 = ItemCodeMake(603, 4 << 8);  // type 4: compatibility 0x182
    struct Case {
        const char* what;
        uint32_t baseType, baseFlags, baseKind;
        uint32_t compType, compFlags, compKind;
        uint32_t code;
        bool expected;
    };
    const Case cases[] = {
        {"accepted: class 0x10000, bit 7", 4, 0, 3, 8, 0x10000, 3, target4, true},
        {"not a component", 4, 0, 3, 9, 0x10000, 3, target4, false},
        {"other kind", 4, 0, 3, 8, 0x10000, 5, target4, false},
        {"kind 11 ignores the base's kind", 4, 0, 3, 8, 0x10000, 11, target4, true},
        {"two classes", 4, 0, 3, 8, 0x10000 | 0x100000, 3, target4, false},
        {"no class", 4, 0, 3, 8, 0, 3, target4, false},
        {"0x10000 refused by 0x4000", 4, 0x4000, 3, 8, 0x10000, 3, target4, false},
        {"0x10000 refused by 0x42", 4, 0x42, 3, 8, 0x10000, 3, target4, false},
        {"0x10000 with 0x442", 4, 0x442, 3, 8, 0x10000, 3, target4, true},
        {"0x100000, bit 8", 4, 0, 3, 8, 0x100000, 3, target4, true},
        {"0x100000 refused by 0x8000", 4, 0x8000, 3, 8, 0x100000, 3, target4, false},
        {"0x4000000 needs 0x8000000", 4, 0, 3, 8, 0x4000000, 3, target4, false},
        {"0x4000000, bit 6 missing", 4, 0x8000000, 3, 8, 0x4000000, 3, target4, false},
        {"0x100000 refused by 0x200 without 0x400", 12, 0, 3, 8, 0x100000, 3, ItemCodeMake(603, 12 << 8), false},
        {"0x100000 with 0x200 and 0x400", 12, 0x400, 3, 8, 0x100000, 3, ItemCodeMake(603, 12 << 8), true},
        {"other target type", 4, 0, 3, 8, 0x10000, 3, ItemCodeMake(603, 5 << 8), false},
        {"group 0 by bit 1", 4, 0, 3, 8, 0x10000, 3, ItemCodeMake(603, 0), true},
        {"group 37 without bit 5", 4, 0, 3, 8, 0x10000, 3, ItemCodeMake(603, 37 << 8), false},
        {"group 40 by bit 0", 2, 0, 3, 8, 0x10000, 3, ItemCodeMake(603, 40 << 8), true},
        {"base type beyond the table", 46, 0, 3, 8, 0x10000, 3, ItemCodeMake(603, 46 << 8), false},
        {"no modifier 603", 4, 0, 3, 8, 0x10000, 3, ItemCodeMake(590, 4 << 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Detailed(1, c.baseType, {}, c.baseFlags)->kind = (uint8_t)c.baseKind;
        Detailed(2, c.compType, {c.code}, c.compFlags)->kind = (uint8_t)c.compKind;
        EXPECT_EQ(ItemCliCanApplyComponent(1, 2), c.expected);
    }
}

// Files asked for once each; with notices on, the items that brought new files are announced.
TEST_F(ItemStateTest, ModelFileTable) {
    std::vector<uint32_t> ready;
    auto onReady = [](void* user, uint32_t, uintptr_t param, uintptr_t) {
        ((std::vector<uint32_t>*)user)->push_back(*(const uint32_t*)param);
    };
    FrameRegisterMessage(UI_MSG_ITEM_FILES_READY, onReady, &ready);
    const uint32_t files[] = {0x500, 0x501};
    IItemCliRegisterFiles(Ctx(), 1, 1, files);
    EXPECT_TRUE(ready.empty()) << "notices off";
    EXPECT_TRUE(ItemCliIsFileRequested(0x500));
    ItemCliEnableFileNotify();
    IItemCliRegisterFiles(Ctx(), 2, 1, files);
    EXPECT_TRUE(Ctx()->fileTable.pendingItems.empty()) << "nothing new";
    IItemCliRegisterFiles(Ctx(), 3, 2, files);
    EXPECT_EQ(Ctx()->fileTable.pendingItems, (std::vector<uint32_t>{3}));
    EXPECT_TRUE(Ctx()->fileTable.callback);
    // The download module's completion.
    IItemCliFilesDone();
    EXPECT_EQ(ready, (std::vector<uint32_t>{3}));
    EXPECT_FALSE(Ctx()->fileTable.callback);
    EXPECT_EQ(Ctx()->fileTable.files[0x501].loaded, 1u);
    ItemCliReset();
    EXPECT_FALSE(ItemCliIsFileRequested(0x500));
    EXPECT_FALSE(Ctx()->fileTable.notify);
    FrameUnregisterMessage(UI_MSG_ITEM_FILES_READY, onReady, &ready);
}

// A book's details ask for its page files and its own file; a book number that names no book
// asks for nothing.
TEST_F(ItemStateTest, BookDetailsRegisterTheBookFiles) {
    const ConstItemBook* book = nullptr;
    uint32_t number = 0;
    for (; number < ITEM_BOOKS && !book; ++number) {
        const ConstItemBook* row = ConstItemFindBook(number);
        bool pageFile = false;
        for (const ConstItemBookPage* page = row ? row->pagesBegin : nullptr; row && page != row->pagesEnd; ++page)
            pageFile |= page->id != 0;
        if (row && (row->picture || pageFile))
            book = row;
    }
    // The constant tables of this build may hold no book with files.
    if (book) {
        Detailed(1, ITEM_TYPE_BOOK, {ItemCodeMake(647, number - 1)});
        EXPECT_TRUE(!book->picture || ItemCliIsFileRequested(book->picture));
        EXPECT_FALSE(Ctx()->fileTable.files.empty());
        for (const ConstItemBookPage* page = book->pagesBegin; page != book->pagesEnd; ++page)
            EXPECT_TRUE(!page->id || ItemCliIsFileRequested(page->id));
    }
    size_t files = Ctx()->fileTable.files.size();
    Detailed(2, ITEM_TYPE_BOOK, {ItemCodeMake(647, 1000)});
    Detailed(3, ITEM_TYPE_BOOK, {});
    EXPECT_EQ(Ctx()->fileTable.files.size(), files);
}

TEST_F(ItemStateTest, MoneyText) {
    auto text = [](uint32_t amount, bool flag) { return std::u16string(ItemCliGetMoneyText(amount, flag)); };
    auto coded = [](uint32_t id, TextArgs args) { return std::u16string(TextBuildCodedArgs(id, args)); };
    EXPECT_EQ(text(999, true), coded(2498, {{TEXT_PARAM_NUM1, 999}}));
    EXPECT_EQ(text(1000, true), coded(2499, {{TEXT_PARAM_NUM1, 1}}));
    EXPECT_EQ(text(1001, true), coded(2500, {{TEXT_PARAM_NUM1, 1}, {TEXT_PARAM_NUM2, 1}}));
    EXPECT_EQ(text(1001, false), coded(2501, {{TEXT_PARAM_NUM1, 1}, {TEXT_PARAM_NUM2, 1}}));
}

// Timed events on the server world's clock.
class RecordingTimer : public ItemTimer {
public:
    std::vector<uint32_t> events, cancels;

protected:
    void OnEvent(uint32_t first, uint32_t) override { events.push_back(first); }
    void OnCancel(uint32_t first, uint32_t) override { cancels.push_back(first); }
};

TEST_F(ItemStateTest, TimerEventsInDueOrderNewestFirst) {
    RecordingTimer* timer = new RecordingTimer;
    timer->Add(1, 100, 0);
    timer->Add(2, 50, 0);
    timer->Add(3, 100, 0);
    timer->Add(4, 0, 0);
    EXPECT_EQ(timer->events, (std::vector<uint32_t>{4})) << "delay 0 runs at once";
    Step(60);
    EXPECT_EQ(timer->events, (std::vector<uint32_t>{4, 2}));
    Step(40);
    EXPECT_EQ(timer->events, (std::vector<uint32_t>{4, 2, 3, 1})) << "due together: newest first";
    EXPECT_FALSE(timer->IsLinked());
    timer->Add(5, 10, 0);
    timer->Add(6, 20, 0);
    timer->Remove(5);
    timer->Remove(9);
    EXPECT_EQ(timer->cancels, (std::vector<uint32_t>{5}));
    EXPECT_EQ(timer->GetTargetMs(), AgentGetTime() + 20) << "the next event drives the node";
    timer->Destroy();
}

TEST_F(ItemStateTest, AssignmentOfZeroSecondsEndsAtOnce) {
    ItemClient::CItem* item = Detailed(5, 0);
    IItemCliAssign(Ctx(), item, 9, 0);
    EXPECT_FALSE(item->IsAssigned());
    EXPECT_TRUE(Ctx()->timerTable.empty());
}

TEST_F(ItemStateTest, AssignmentExpiresWithoutAnAgent) {
    ItemClient::CItem* item = Detailed(5, 0);
    IItemCliAssign(Ctx(), item, 9, 1000);
    EXPECT_TRUE(item->IsAssigned());
    EXPECT_EQ(ItemCliGetAssignee(5), 9u);
    // Re-assigning re-arms with the new duration and assignee.
    IItemCliAssign(Ctx(), item, 10, 3000);
    Step(1500);
    EXPECT_EQ(ItemCliGetAssignee(5), 10u);
    Step(1500);
    EXPECT_FALSE(item->IsAssigned());
    EXPECT_TRUE(Ctx()->timerTable.empty());
}

TEST_F(ItemStateTest, AgentOfAnAssignedItemShowsTheAssigneeAtOnce) {
    ItemClient::CItem* item = Detailed(5, 0);
    IItemCliAssign(Ctx(), item, 9, 1000);
    IAgentCreate(ItemAgent(3, 5));
    EXPECT_EQ(item->agentId, 3u);
    EXPECT_EQ(ItemCliAgentGetItem(3), 5u);
    EXPECT_EQ(ViewOwner(3), 9u);
    Step(1000);
    EXPECT_EQ(ViewOwner(3), 0u) << "expiry clears the view's assignee";
    Detailed(6, 0);
    IAgentCreate(ItemAgent(4, 6));
    EXPECT_EQ(ViewOwner(4), 0u);
    AgentDestroyAll(true);
    EXPECT_EQ(item->agentId, 0u);
    EXPECT_EQ(ManagerFindItem(3), nullptr);
    EXPECT_EQ(ManagerFindItem(4), nullptr);
}

TEST_F(ItemStateTest, AgentForAnUnknownItemGetsNoView) {
    TestLogLines log;
    IAgentCreate(ItemAgent(3, 77));
    EXPECT_EQ(ManagerFindItem(3), nullptr);
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Item agent 3 for unknown item 77: no view"}));
}

TEST_F(ItemStateTest, AgentDestroyedAfterItsItemIsLogged) {
    Detailed(5, 0);
    IAgentCreate(ItemAgent(3, 5));
    ASSERT_NE(ManagerFindItem(3), nullptr);
    IItemCliDestroy(Ctx(), IItemCliFind(Ctx(), 5));
    TestLogLines log;
    AgentDestroyAll(true);
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Item agent 3 destroyed after its item 5"}));
    EXPECT_EQ(ManagerFindItem(3), nullptr) << "the view goes with the agent";
}

TEST_F(ItemStateTest, ResetEmptiesEverything) {
    ItemClient::CItem* item = Detailed(5, 0);
    IItemCliAssign(Ctx(), item, 9, 1000);
    General(6);
    ItemCliReset();
    EXPECT_FALSE(ItemCliValidate(5));
    EXPECT_FALSE(ItemCliValidate(6));
    EXPECT_TRUE(Ctx()->timerTable.empty());
    Step(2000);
}

// The pending market entries and the model file table stop growing at their caps, each saying
// so once.
TEST_F(ItemStateTest, MarketAndFileCaps) {
    TestLogLines log;
    for (uint32_t i = 0; i < ITEM_MARKET_MAX_PENDING + 10; ++i)
        IItemCliMarketAddPending(Ctx(), i + 1, 0, 0, 0);
    EXPECT_EQ(Ctx()->marketPending.size(), ITEM_MARKET_MAX_PENDING);
    IItemCliMarketName(Ctx(), 3, 7);
    EXPECT_EQ(Ctx()->marketLists[3]->entries.back().key, ITEM_MARKET_MAX_PENDING);
    // The table is what is weighed here, not the requests.
    bool downloads = DownloadIsEnabled();
    DownloadSetMode(false);
    for (uint32_t fileId = 1; fileId <= ITEM_FILE_TABLE_MAX + 2; ++fileId)
        IItemCliRegisterFiles(Ctx(), 1, 1, &fileId);
    DownloadSetMode(downloads);
    EXPECT_EQ(Ctx()->fileTable.files.size(), ITEM_FILE_TABLE_MAX);
    EXPECT_TRUE(ItemCliIsFileRequested(ITEM_FILE_TABLE_MAX));
    EXPECT_FALSE(ItemCliIsFileRequested(ITEM_FILE_TABLE_MAX + 1));
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Market entries beyond 1024 dropped",
                                                          "Item model files beyond 65536 are not recorded"}));
    ItemCliReset();
    EXPECT_TRUE(Ctx()->marketPending.empty());
    EXPECT_FALSE(Ctx()->fileTable.full);
}

// A composite item's part files go to the download module by the composite data; an id the data
// lacks is logged and asks for nothing.
TEST_F(ItemStateTest, CompositeFilesOfAnUnknownPart) {
    TestLogLines log;
    IItemCliRequestCompositeFiles(Ctx(), 5);
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Unknown composite 5 requested for manifest"}));
    EXPECT_TRUE(Ctx()->fileTable.files.empty()) << "composite files stay out of the table";
}

// A PvP item's requirement: modifier 633 answers at once, modifier 1 only until a 633 comes.
TEST_F(ItemStateTest, PvpItemRequirement) {
    auto word = [](uint32_t modifier, uint32_t arg1, uint32_t arg2) { return modifier << 20 | arg1 << 8 | arg2; };
    struct Case {
        std::vector<uint32_t> modifiers;
        bool found;
        uint32_t attribute, value;
    };
    const Case cases[] = {
        {{}, false, ITEM_PVP_ATTRIBUTE_NONE, 0},
        {{word(2, 4, 4)}, false, ITEM_PVP_ATTRIBUTE_NONE, 0},
        {{word(1, 3, 7)}, false, 3, 7},
        {{word(1, 3, 7), word(633, 5, 9)}, true, 5, 9},
        {{word(633, 5, 9), word(1, 3, 7)}, true, 5, 9},
        {{word(1, 3, 7), word(1, 6, 200)}, false, 6, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers.size());
        uint32_t attribute = 0, value = 99;
        EXPECT_EQ(IItemCliPvpRequirement(c.modifiers.data(), (unsigned)c.modifiers.size(), &attribute, &value), c.found);
        EXPECT_EQ(attribute, c.attribute);
        EXPECT_EQ(value, c.value);
    }
    // Every row of the table can be asked.
    for (uint32_t index = 0; index < ITEM_PVP_ITEM_COUNT; ++index) {
        uint32_t attribute, value;
        ItemCliGetPvpItemRequirement(index, &attribute, &value);
        EXPECT_LE(value, 255u);
    }
}

// End to end: the server's messages as the windows see them.

struct UiEvent {
    uint32_t id;
    std::vector<uint32_t> words;
    bool operator==(const UiEvent& o) const { return id == o.id && words == o.words; }
};
std::ostream& operator<<(std::ostream& os, const UiEvent& e) {
    os << std::hex << e.id << std::dec << " {";
    for (uint32_t w : e.words)
        os << w << ",";
    return os << "}";
}

std::vector<UiEvent> s_events;

struct UiId {
    uint32_t id;
    unsigned words;
};
const UiId ITEM_UI_IDS[] = {
    {UI_MSG_ITEM_CHANGED, 1},        {UI_MSG_ITEM_IMAGE_FORMAT, 1}, {UI_MSG_ITEM_IMAGE_ADDED, 1},
    {UI_MSG_ITEM_IMAGE_DONE, 1},     {UI_MSG_ITEM_IMAGE_READY, 1},  {UI_MSG_WEAPON_BAR_STATE, 2},
    {UI_MSG_ITEM_ADDED, 4},          {UI_MSG_ITEM_REMOVED, 4},      {UI_MSG_INVENTORY_BAG_ADDED, 3},
    {UI_MSG_INVENTORY_BAG_REMOVED, 2}, {UI_MSG_GOLD_CHARACTER, 2},  {UI_MSG_GOLD_STORAGE, 2},
    {UI_MSG_MARKET_UPDATE, 1},       {UI_MSG_BOOK_UPDATE, 1},       {UI_MSG_SALVAGE_CLOSE, 0},
    {UI_MSG_ITEM_EQUIPPED, 4},       {UI_MSG_ITEM_UNEQUIPPED, 3},   {UI_MSG_EQUIP_SET_CHANGED, 2},
    {UI_MSG_EQUIP_SET_UPDATE, 3},    {UI_MSG_INVENTORY_BAG_SIZE, 3},
    {UI_MSG_EQUIP_SET_ACTIVE, 2},    {UI_MSG_INVENTORY_BAGS_SWAPPED, 3}, {UI_MSG_INVENTORY_BAG_CHANGED, 2},
    {UI_MSG_ITEM_FILES_READY, 1},    {UI_MSG_EQUIP_SPEC_CHANGED, 1},
};

void OnUi(void*, uint32_t msgId, uintptr_t param1, uintptr_t) {
    UiEvent event = {msgId, {}};
    for (const UiId& ui : ITEM_UI_IDS) {
        if (ui.id == msgId)
            event.words.assign((const uint32_t*)param1, (const uint32_t*)param1 + ui.words);
    }
    s_events.push_back(event);
}

const MsgSendDef* Send() {
    unsigned count;
    return ItemCliGetSendTable(&count);
}
const MsgRecvDef* Recv() {
    unsigned count;
    return ItemCliGetRecvTable(&count);
}

MsgWord W(const char16_t* text) {
    return (MsgWord)text;
}

// Base names arrive as coded text: one that decodes to the literal name.
MsgWord Name(const char16_t* literal) {
    static std::vector<std::unique_ptr<std::u16string>> s_names;
    s_names.push_back(std::make_unique<std::u16string>(ItemTestCodedName(literal)));
    return W(s_names.back()->c_str());
}

uint32_t FloatBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

class ItemCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        m_script = std::make_unique<GameMsgScript>(Send(), ITEM_CS_COUNT, Recv(), ITEM_SC_COUNT);
        for (const UiId& ui : ITEM_UI_IDS)
            FrameRegisterMessage(ui.id, OnUi, nullptr);
        ASSERT_TRUE(m_script->Connect());
        Run([] { ItemCliReset(); });
        s_events.clear();
    }
    void TearDown() override {
        Run([] {
            AgentDestroyAll(true);
            ItemCliReset();
        });
        for (const UiId& ui : ITEM_UI_IDS)
            FrameUnregisterMessage(ui.id, OnUi, nullptr);
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    template <class T>
    T Get(const std::function<T()>& fn) {
        T value{};
        Run([&] { value = fn(); });
        return value;
    }
    // Sends records and waits until the windows have seen count more UI messages.
    void Serve(std::initializer_list<MsgWord> words, size_t count = 1) {
        size_t want = s_events.size() + count;
        m_script->Send(words);
        ASSERT_TRUE(m_script->App().PumpUntil([&] { return s_events.size() >= want; }));
    }
    // Sends records no window hears of and waits until a round trip shows them handled.
    void ServeQuietly(std::initializer_list<MsgWord> words) {
        m_script->Send(words);
        ASSERT_TRUE(m_script->NothingSent());
    }
    void Item(uint32_t itemId, uint32_t type = 0, uint32_t flags = 0) {
        ServeQuietly({ITEM_SC_GENERAL, itemId, FILE_WORD, type, 0, 0, 0, 0, flags, 0});
    }
    void Details(uint32_t itemId, uint32_t quantity = 1) {
        ServeQuietly({ITEM_SC_DETAILS, itemId, 0, quantity, Name(u"Sword"), 1, ItemCodeMake(590, 2)});
    }
    // Inventory 1 (the player's) with a basic bag 10 of four slots in bag slot 0.
    void Inventory() {
        ServeQuietly({ITEM_SC_INVENTORY_CREATE, 1, 0});
        Serve({ITEM_SC_BAG_CREATE, 1, 1, 0, 10, 4, 0});
    }

    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(ItemCliTest, GeneralDataKeepsTheInventoryPlace) {
    Inventory();
    Item(7);
    Item(8);
    Serve({ITEM_SC_ITEM_PUT, 1, 7, 10, 2});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_ITEM_ADDED, {1, 7, 0, 2}}));
    Run([] { IItemCliFind(IItemCliGetContext(), 7)->equipSetMask = 3; });
    // Existing items hear of the change; their place in an inventory stays.
    Serve({ITEM_SC_GENERAL, 7, FILE_WORD, 4, 0, 0, 6, 1, 0, 0});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_ITEM_CHANGED, {7}}));
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetSlot(7); }), 2u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetEquipSetMask(7); }), 3u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagSlot(7); }), 0u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetFormula(7); }), 5u);
    Run([] {
        ItemClient::CItem* item = IItemCliFind(IItemCliGetContext(), 8);
        item->slot = 3;
        item->equipSetMask = 1;
    });
    Serve({ITEM_SC_GENERAL, 8, FILE_WORD, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetSlot(8); }), 0u) << "outside inventories: cleared";
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetEquipSetMask(8); }), 0u);
}

TEST_F(ItemCliTest, DestroyMessage) {
    Item(7);
    Serve({ITEM_SC_DESTROY, 7, 7});
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_ITEM_IMAGE_FORMAT, {7}}}));
    EXPECT_TRUE(Get<bool>([] { return ItemCliValidate(7); }));
    s_events.clear();
    Serve({ITEM_SC_DESTROY, 0, 7});
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_ITEM_IMAGE_ADDED, {7}}}));
    EXPECT_FALSE(Get<bool>([] { return ItemCliValidate(7); }));
    Item(8);
    s_events.clear();
    Serve({ITEM_SC_DESTROY, 3, 8}, 2);
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_ITEM_IMAGE_ADDED, {8}}, {UI_MSG_ITEM_IMAGE_DONE, {3}}}));
}

TEST_F(ItemCliTest, DestroyTakesTheItemOutOfItsBag) {
    Inventory();
    Item(7);
    Serve({ITEM_SC_ITEM_PUT, 1, 7, 10, 1});
    s_events.clear();
    Serve({ITEM_SC_DESTROY, 0, 7}, 2);
    EXPECT_EQ(s_events,
              (std::vector<UiEvent>{{UI_MSG_ITEM_REMOVED, {1, 7, 0, 1}}, {UI_MSG_ITEM_IMAGE_ADDED, {7}}}));
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagItemCount(0); }), 0u);
}

// 351 and 354 replace a record that may still sit in a bag: it leaves its slot first.
TEST_F(ItemCliTest, ReplacingABaggedItemEmptiesItsSlot) {
    Inventory();
    for (unsigned msg : {ITEM_SC_REPLACE, ITEM_SC_REPLACE_DETAILS}) {
        SCOPED_TRACE(msg);
        Item(7);
        Serve({ITEM_SC_ITEM_PUT, 1, 7, 10, 1});
        if (msg == ITEM_SC_REPLACE)
            Serve({msg, 7, FILE_WORD, 0, 0, 0, 0, 0, 0, 0});
        else
            Serve({msg, 7, FILE_WORD, 0, 0, 0, 0, 0, 0, 0, 0, 1, Name(u"Axe"), 0});
        EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_ITEM_REMOVED, {1, 7, 0, 1}}));
        EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagItem(10, 1); }), 0u);
        EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagItemCount(0); }), 0u);
        EXPECT_FALSE(Get<bool>([] { return ItemCliIsInInventory(7); }));
        EXPECT_EQ(Get<bool>([] { return ItemCliHasDetails(7); }), msg == ITEM_SC_REPLACE_DETAILS);
    }
}

TEST_F(ItemCliTest, QuantityKeepsItsLow16Bits) {
    Item(7);
    Details(7);
    Serve({ITEM_SC_QUANTITY, 7, 70000});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_ITEM_CHANGED, {7}}));
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetQuantity(7); }), 4464u);
}

TEST_F(ItemCliTest, WeaponBarOnlyForKind3) {
    ServeQuietly({ITEM_SC_WEAPON_BAR, 2, 5});
    EXPECT_TRUE(s_events.empty());
    Serve({ITEM_SC_WEAPON_BAR, 3, 5});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_WEAPON_BAR_STATE, {0, 5}}));
}

TEST_F(ItemCliTest, TakeOutOfBag) {
    TestLogLines log;
    Inventory();
    ServeQuietly({ITEM_SC_ITEM_TAKE, 1, 99999});
    EXPECT_TRUE(log.ReadErrors().empty()) << "an unknown item is ignored";
    Item(7);
    ServeQuietly({ITEM_SC_ITEM_TAKE, 1, 7});
    EXPECT_EQ(log.ReadErrors(),
              (std::vector<std::string>{"ItemCliItemTake: message 333, item outside inventories = 7: dropped"}));
    Serve({ITEM_SC_ITEM_PUT, 1, 7, 10, 0});
    Serve({ITEM_SC_ITEM_TAKE, 1, 7});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_ITEM_REMOVED, {1, 7, 0, 0}}));
}

// Equipping: the two-handed main hand hides the off hand; moving an item of weapon sets 0 and 2
// into storage takes it out of both.
TEST_F(ItemCliTest, EquipmentAndWeaponSets) {
    Inventory();
    Serve({ITEM_SC_BAG_CREATE, 1, 2, 0, 11, 9, 0}, 0);
    Serve({ITEM_SC_BAG_CREATE, 1, 4, 8, 12, 4, 0}, 0);
    Item(20, 5, ITEM_FLAG_TWO_HANDED);
    Item(21, 15);
    Serve({ITEM_SC_ITEM_PUT, 1, 21, 11, 1}, 3);
    s_events.clear();
    Serve({ITEM_SC_ITEM_PUT, 1, 20, 11, 0}, 2);
    ASSERT_GE(s_events.size(), 2u);
    EXPECT_EQ(s_events[0], (UiEvent{UI_MSG_ITEM_EQUIPPED, {1, 20, 0, 1}}));
    EXPECT_EQ(s_events[1], (UiEvent{UI_MSG_ITEM_EQUIPPED, {1, 21, 1, 0}}));
    uint32_t hands[2];
    Run([&] { ItemCliGetWeaponSet(0, hands); });
    EXPECT_EQ(hands[0], 20u);
    EXPECT_EQ(hands[1], 0u) << "the two-handed item holds both hands";
    Serve({ITEM_SC_WEAPON_SET, 1, 2, 20, 0}, 1);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetEquipSetMask(20); }), 5u);
    s_events.clear();
    Serve({ITEM_SC_ITEM_MOVE, 1, 20, 12, 0}, 2);
    EXPECT_TRUE(m_script->NothingSent());
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetEquipSetMask(20); }), 0u);
    std::vector<uint32_t> changedSets;
    for (const UiEvent& e : s_events) {
        if (e.id == UI_MSG_EQUIP_SET_CHANGED)
            changedSets.push_back(e.words[1]);
    }
    ASSERT_GE(changedSets.size(), 2u);
    EXPECT_EQ(changedSets[changedSets.size() - 2], 0u);
    EXPECT_EQ(changedSets.back(), 2u);
}

// An item the server named in the weapon sets of two inventories leaves both when destroyed.
TEST_F(ItemCliTest, DestroyedItemLeavesEveryWeaponSet) {
    ServeQuietly({ITEM_SC_INVENTORY_CREATE, 1, 0});
    ServeQuietly({ITEM_SC_INVENTORY_CREATE, 2, 0});
    Item(7);
    Serve({ITEM_SC_WEAPON_SET, 1, 1, 7, 0}, 2);
    Serve({ITEM_SC_WEAPON_SET, 2, 1, 7, 0}, 2);
    Serve({ITEM_SC_DESTROY, 0, 7}, 5);
    for (uint32_t inventory : {1u, 2u}) {
        ItemClient::CItem* mainHand = reinterpret_cast<ItemClient::CItem*>(1);
        Run([&] { mainHand = IItemCliInvFind(IItemCliGetContext(), inventory)->weaponSets[1][0]; });
        EXPECT_EQ(mainHand, nullptr) << inventory;
    }
}

TEST_F(ItemCliTest, GoldWrapsAround) {
    Inventory();
    Serve({ITEM_SC_GOLD_ADD, 1, 10});
    Serve({ITEM_SC_GOLD_REMOVE, 1, 11});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_GOLD_CHARACTER, {1, 0xFFFFFFFF}}));
    Serve({ITEM_SC_STORAGE_ADD, 1, 7});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_GOLD_STORAGE, {1, 7}}));
}

TEST_F(ItemCliTest, MarketLists) {
    ServeQuietly({ITEM_SC_MARKET_ENTRY, 7, 1, 2, 0});
    Serve({ITEM_SC_MARKET_LIST, 1, 9});
    ServeQuietly({ITEM_SC_MARKET_ENTRY, 7, 1, 2, 0});
    Serve({ITEM_SC_MARKET_LIST, 4, 9});
    Item(7);
    s_events.clear();
    Serve({ITEM_SC_REPLACE, 7, FILE_WORD, 0, 0, 0, 0, 0, 0, 0}, 2);
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_MARKET_UPDATE, {1}}, {UI_MSG_MARKET_UPDATE, {4}}}));
}

// The server's values that name, index or size something, refused with a line and dropped.
TEST_F(ItemCliTest, RefusedInput) {
    Inventory();
    Item(7);
    struct Case {
        std::vector<MsgWord> words;
        const char* error;
    };
    const Case cases[] = {
        {{ITEM_SC_GENERAL, 8, 0, 3, 0, 0, 0, 0, 0, 0}, "FileId=0, type=3"},
        {{ITEM_SC_GENERAL_DETAILS, 8, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1, W(u"Bow"), 0}, "FileId=0, item name=Bow. type=5"},
        {{ITEM_SC_DETAILS, 8, 0, 1, W(u"x"), 0}, "ItemCli: message 352, item = 8: dropped"},
        {{ITEM_SC_DETAILS, 7, 0, 1, W(u"x"), 1, ITEM_CODE_TERMINATOR},
         "ItemCliSetDetails: message 352, item code terminator, item = 7: dropped"},
        {{ITEM_SC_QUANTITY, 7, 3}, "ItemCliSetQuantity: message 313, item without details = 7: dropped"},
        {{ITEM_SC_ASSIGN, 7, 3, FloatBits(1)}, "ItemCliAssign: message 309, item without details = 7: dropped"},
        {{ITEM_SC_BOOK_PAGE, 33, 0, W(u"a"), W(u"b"), W(u"c"), W(u"d")}, "ItemCliBookPage: message 312, book = 33: dropped"},
        {{ITEM_SC_ITEM_PUT, 1, 7, 10, 4}, "ItemCli: message 318, slot = 4: dropped"},
        {{ITEM_SC_ITEM_PUT, 1, 7, 11, 0}, "ItemCli: message 318, bag = 11: dropped"},
        {{ITEM_SC_ITEM_PUT, 2, 7, 10, 0}, "ItemCli: message 318, inventory = 2: dropped"},
        {{ITEM_SC_INVENTORY_CREATE, 1, 0}, "ItemCliInventoryCreate: message 324, inventory exists = 1: dropped"},
        {{ITEM_SC_BAG_CREATE, 1, 1, 0, 12, 4, 0}, "ItemCliBagCreate: message 319, bag slot taken = 0: dropped"},
        {{ITEM_SC_WEAPON_SET, 1, 4, 0, 0}, "ItemCliWeaponSet: message 327, set = 4: dropped"},
        {{ITEM_SC_MARKET_LIST, 6, 0}, "ItemCliMarketList: message 344, list = 6: dropped"},
        {{ITEM_SC_BAG_SWAP, 1, 0, 5}, "ItemCliBagSwap: message 332, bag slot = 5: dropped"},
        {{ITEM_SC_PICKED_UP, 9, 1}, "ItemCli: message 345, item = 9: dropped"},
    };
    TestLogLines log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        m_script->Game().Server().SendFields(0, c.words.data(), (unsigned)c.words.size());
        ASSERT_TRUE(m_script->NothingSent());
        std::vector<std::string> errors = log.ReadErrors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], c.error);
    }
    EXPECT_TRUE(s_events.size() <= 1u) << "nothing but the bag's announcement";
    EXPECT_FALSE(Get<bool>([] { return ItemCliValidate(8); }));
    EXPECT_FALSE(Get<bool>([] { return ItemCliHasDetails(7); }));
}

TEST_F(ItemCliTest, AssignDurations) {
    TestLogLines log;
    Item(7);
    Details(7);
    // 0 seconds sets and clears the assignment within the handler.
    ServeQuietly({ITEM_SC_ASSIGN, 7, 3, FloatBits(0)});
    EXPECT_FALSE(Get<bool>([] { return ItemCliIsAssigned(7); }));
    EXPECT_TRUE(Get<bool>([] { return IItemCliGetContext()->timerTable.empty(); }));
    const float refused[] = {-1.0f, NAN, INFINITY, 3e6f};
    for (float seconds : refused) {
        SCOPED_TRACE(seconds);
        ServeQuietly({ITEM_SC_ASSIGN, 7, 3, FloatBits(seconds)});
        EXPECT_EQ(log.ReadErrors().size(), 1u);
        EXPECT_FALSE(Get<bool>([] { return ItemCliIsAssigned(7); }));
    }
    ServeQuietly({ITEM_SC_ASSIGN, 7, 3, FloatBits(2.5f)});
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetAssignee(7); }), 3u);
    EXPECT_EQ(Get<uint32_t>([] { return IItemCliFindTimer(IItemCliGetContext(), 7)->GetTargetMs() - AgentGetTime(); }),
              2500u);
}

// An item's whole road: created, detailed, dropped as an agent, assigned, picked up, destroyed.
TEST_F(ItemCliTest, ItemOnTheGroundEndToEnd) {
    Item(7);
    Details(7);
    ServeQuietly({ITEM_SC_ASSIGN, 7, 12, FloatBits(10)});
    Run([] {
        const float rect[4] = {-1000, -1000, 1000, 1000};
        AgentSetWorldDims(rect);
        IAgentCreate(ItemAgent(3, 7));
    });
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetAgent(7); }), 3u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetAssignee(7); }), 12u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliAgentGetItem(3); }), 7u);
    Serve({ITEM_SC_QUANTITY, 7, 2});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_ITEM_CHANGED, {7}}));
    Run([] { IItemCliFind(IItemCliGetContext(), 7)->data.flags |= ITEM_FLAG_PICKUP_CLEARED; });
    ServeQuietly({ITEM_SC_PICKED_UP, 7, 12});
    EXPECT_FALSE(Get<bool>([] { return ItemCliIsAssigned(7); }));
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetData(7).flags & ITEM_FLAG_PICKUP_CLEARED; }), 0u);
    Run([] { AgentDestroyAll(true); });
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetAgent(7); }), 0u);
    s_events.clear();
    Serve({ITEM_SC_DESTROY, 0, 7});
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_ITEM_IMAGE_ADDED, {7}}}));
}

TEST_F(ItemCliTest, Requests) {
    Item(7, ITEM_TYPE_BAG);
    EXPECT_TRUE(Get<bool>([] { return ItemCliOpenBag(7, 2); }));
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(ITEM_CS_OPEN_BAG, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 7u);
    EXPECT_EQ(GcTestRecordU32(record, 8), 3u) << "the bag slot travels plus one";
    EXPECT_TRUE(Get<bool>([] { return ItemCliDestroyItem(7); }));
    ASSERT_TRUE(m_script->Expect(ITEM_CS_DESTROY_ITEM, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 7u);
}

// Where a move or split goes: bag slot -1 passes a full bag and an empty bag slot; the
// item's own place and a split beyond the stack send nothing.
TEST_F(ItemCliTest, MoveAndSplitRequests) {
    ServeQuietly({ITEM_SC_INVENTORY_CREATE, 1, 0});
    Serve({ITEM_SC_BAG_CREATE, 1, 1, 0, 10, 1, 0});
    Serve({ITEM_SC_BAG_CREATE, 1, 1, 2, 12, 4, 0});
    Item(7);
    Details(7, 5);
    Serve({ITEM_SC_ITEM_PUT, 1, 7, 10, 0});
    MsgStandInRecord record;
    EXPECT_TRUE(Get<bool>([] { return ItemCliMoveToBag(7, -1, 3); }));
    ASSERT_TRUE(m_script->Expect(ITEM_CS_MOVE_TO_BAG, &record));
    EXPECT_EQ(GcTestRecordU32(record, 8), 12u) << "bag slot 2's bag";
    EXPECT_EQ(GcTestRecordU32(record, 12), 3u);
    EXPECT_FALSE(Get<bool>([] { return ItemCliMoveToBag(7, 0, 0); })) << "its own place";
    EXPECT_FALSE(Get<bool>([] { return ItemCliSplitStack(7, 1, 0, 0); }));
    EXPECT_FALSE(Get<bool>([] { return ItemCliMoveToBag(7, 1, 0); })) << "an empty bag slot";
    EXPECT_FALSE(Get<bool>([] { return ItemCliSplitStack(7, 6, 2, 0); }));
    EXPECT_TRUE(Get<bool>([] { return ItemCliSplitStack(7, 5, 2, 1); }));
    ASSERT_TRUE(m_script->Expect(ITEM_CS_SPLIT_STACK, &record));
    EXPECT_EQ(GcTestRecordU32(record, 8), 5u);
    EXPECT_EQ(GcTestRecordU32(record, 12), 12u);
    EXPECT_TRUE(Get<bool>([] { return ItemCliMoveToStoragePage(7, 2, 21, 4); }));
    ASSERT_TRUE(m_script->Expect(ITEM_CS_MOVE_TO_STORAGE_PAGE, &record));
    EXPECT_EQ(GcTestRecordU32(record, 12), 0u) << "no bag";
    EXPECT_FALSE(Get<bool>([] { return ItemCliMoveToStoragePage(7, 2, 3, 4); }));
    EXPECT_TRUE(m_script->NothingSent());
}

// Where a created bag lands, by its type; only basic bags are announced.
TEST_F(ItemCliTest, BagsLandByTheirType) {
    struct Case {
        uint32_t type, messageSlot, bagSlot;
    };
    const Case cases[] = {
        {1, 2, 2}, {3, 2, 6}, {3, 0, 6}, {5, 9, 5}, {4, 8, 8}, {4, 20, 20}, {7, 3, ITEM_BAG_SLOT_NONE}, {1, 30, ITEM_BAG_SLOT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " in " << c.messageSlot);
        Run([] { ItemCliReset(); });
        ServeQuietly({ITEM_SC_INVENTORY_CREATE, 1, 0});
        s_events.clear();
        ServeQuietly({ITEM_SC_BAG_CREATE, 1, c.type, c.messageSlot, 20, 4, 0});
        bool announced = c.type == 1 && c.bagSlot != ITEM_BAG_SLOT_NONE;
        EXPECT_EQ(s_events.size(), announced ? 1u : 0u);
        if (announced) {
            EXPECT_EQ(s_events[0], (UiEvent{UI_MSG_INVENTORY_BAG_ADDED, {1, c.bagSlot, 0}}));
        }
        for (int32_t bagSlot = 0; bagSlot < (int32_t)ITEM_BAG_SLOTS; ++bagSlot)
            EXPECT_EQ(Get<uint32_t>([&] { return ItemCliGetBag(bagSlot); }), (uint32_t)bagSlot == c.bagSlot ? 20u : 0u);
        EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetStorageBagCount(); }), c.type == 4 ? 1u : 0u);
    }
}

// A held item of type 6 hides both hands: the weapon shown 0, then the held item in the main
// hand, then the off hand; letting it go shows them again.
TEST_F(ItemCliTest, HeldItemHidesTheHands) {
    Inventory();
    Serve({ITEM_SC_BAG_CREATE, 1, 2, 0, 11, 9, 0}, 0);
    Item(20, 5);
    Item(21, 15);
    Item(30, ITEM_TYPE_HELD);
    Serve({ITEM_SC_ITEM_PUT, 1, 20, 11, 0}, 1);
    Serve({ITEM_SC_ITEM_PUT, 1, 21, 11, 1}, 1);
    ASSERT_TRUE(m_script->NothingSent());
    s_events.clear();
    Serve({ITEM_SC_HELD, 1, 30}, 3);
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_ITEM_EQUIPPED, {1, 20, 0, 0}},
                                              {UI_MSG_ITEM_EQUIPPED, {1, 30, 0, 1}},
                                              {UI_MSG_ITEM_EQUIPPED, {1, 21, 1, 0}}}));
    uint32_t shown = 1;
    EXPECT_EQ(Get<uint32_t>([&] { return ItemCliInventoryGetEquipSlot(1, 0, &shown); }), 20u);
    EXPECT_EQ(shown, 0u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetHeldItem(1); }), 30u);
    s_events.clear();
    Serve({ITEM_SC_HELD, 1, 0}, 2);
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_ITEM_EQUIPPED, {1, 20, 0, 1}}, {UI_MSG_ITEM_EQUIPPED, {1, 21, 1, 1}}}));
    EXPECT_EQ(Get<uint32_t>([&] { return ItemCliInventoryGetEquipSlot(1, 4, &shown); }), 0u);
    EXPECT_EQ(shown, 0u) << "an empty equip slot";
}

// A set given the items it holds only says so; the active set is announced when it changes.
TEST_F(ItemCliTest, WeaponSetContentsAndTheActiveSet) {
    Inventory();
    Item(20);
    Item(21);
    s_events.clear();
    Serve({ITEM_SC_WEAPON_SET, 1, 2, 20, 21}, 3);
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_EQUIP_SET_UPDATE, {1, 20, 4}},
                                              {UI_MSG_EQUIP_SET_UPDATE, {1, 21, 4}},
                                              {UI_MSG_EQUIP_SET_CHANGED, {1, 2}}}));
    s_events.clear();
    Serve({ITEM_SC_WEAPON_SET, 1, 2, 20, 21}, 1);
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_EQUIP_SET_CHANGED, {1, 2}}}));
    uint32_t pair[2];
    Run([&] { ItemCliGetWeaponSet(2, pair); });
    EXPECT_EQ(pair[0], 20u);
    EXPECT_EQ(pair[1], 21u);
    s_events.clear();
    Serve({ITEM_SC_WEAPON_SET_ACTIVE, 1, 2});
    ServeQuietly({ITEM_SC_WEAPON_SET_ACTIVE, 1, 2});
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_EQUIP_SET_ACTIVE, {1, 2}}}));
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetActiveWeaponSet(); }), 2u);
    // Another character's inventory keeps no sets.
    ServeQuietly({ITEM_SC_INVENTORY_CREATE, 2, 1});
    s_events.clear();
    ServeQuietly({ITEM_SC_WEAPON_SET, 2, 1, 20, 0});
    EXPECT_TRUE(s_events.empty());
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetEquipSetMask(20); }), 4u);
}

TEST_F(ItemCliTest, SwappingBasicBagSlots) {
    Inventory();
    Serve({ITEM_SC_BAG_CREATE, 1, 1, 1, 12, 4, 0});
    Item(7);
    Serve({ITEM_SC_ITEM_PUT, 1, 7, 12, 0});
    s_events.clear();
    ServeQuietly({ITEM_SC_BAG_SWAP, 1, 2, 2});
    EXPECT_TRUE(s_events.empty()) << "equal slots";
    Serve({ITEM_SC_BAG_SWAP, 1, 1, 3});
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_INVENTORY_BAGS_SWAPPED, {1, 1, 3}}}));
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBag(1); }), 0u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBag(3); }), 12u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBag(0); }), 10u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagSlot(7); }), 3u);
}

// A bag shrunk below its items, detached while full or re-created under its id lets its items
// go: no bag, no inventory, no weapon set; the server can place them again.
TEST_F(ItemCliTest, ResizedDetachedOrRecreatedBagsLetTheirItemsGo) {
    Inventory();
    Item(7);
    Item(8);
    Serve({ITEM_SC_ITEM_PUT, 1, 7, 10, 1});
    Serve({ITEM_SC_ITEM_PUT, 1, 8, 10, 3});
    Serve({ITEM_SC_WEAPON_SET, 1, 0, 8, 0}, 2);
    Serve({ITEM_SC_WEAPON_SET, 1, 1, 7, 0}, 2);
    s_events.clear();
    Serve({ITEM_SC_BAG_RESIZE, 1, 10, 2}, 3);
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_INVENTORY_BAG_SIZE, {1, 0, 2}}));
    EXPECT_FALSE(Get<bool>([] { return ItemCliIsInInventory(8); }));
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetEquipSetMask(8); }), 0u) << "out of set 0";
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagItemCount(0); }), 1u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagSlotCount(0); }), 2u);
    Serve({ITEM_SC_ITEM_PUT, 1, 8, 10, 0});
    s_events.clear();
    // Detached while full: every item leaves the inventory and its sets; the bag keeps them.
    Serve({ITEM_SC_BAG_DETACH, 1, 10}, 5);
    ASSERT_TRUE(m_script->NothingSent());
    std::vector<UiEvent> bagEvents;
    for (const UiEvent& e : s_events) {
        if (e.id != UI_MSG_EQUIP_SET_UPDATE && e.id != UI_MSG_EQUIP_SET_CHANGED)
            bagEvents.push_back(e);
    }
    EXPECT_EQ(bagEvents, (std::vector<UiEvent>{{UI_MSG_ITEM_REMOVED, {1, 8, 0, 0}},
                                               {UI_MSG_ITEM_REMOVED, {1, 7, 0, 1}},
                                               {UI_MSG_INVENTORY_BAG_REMOVED, {1, 0}}}));
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetEquipSetMask(7); }), 0u);
    EXPECT_FALSE(Get<bool>([] { return ItemCliIsInInventory(7); }));
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagItem(10, 1); }), 7u);
    // Re-created under its id: the former items lie nowhere and can be put again.
    Serve({ITEM_SC_BAG_CREATE, 1, 1, 0, 10, 4, 0});
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagItem(10, 1); }), 0u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagItemCount(0); }), 0u);
    EXPECT_TRUE(Get<bool>([] { return !IItemCliFind(IItemCliGetContext(), 7)->containingBag; }));
    Serve({ITEM_SC_ITEM_PUT, 1, 7, 10, 1});
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_ITEM_ADDED, {1, 7, 0, 1}}));
    // Re-created while attached and holding an item: the same.
    Serve({ITEM_SC_BAG_CREATE, 1, 1, 0, 10, 4, 0}, 3);
    EXPECT_FALSE(Get<bool>([] { return ItemCliIsInInventory(7); }));
    EXPECT_TRUE(Get<bool>([] { return !IItemCliFind(IItemCliGetContext(), 7)->containingBag; }));
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBag(0); }), 10u);
}

// The inventory's values as the windows read them.
TEST_F(ItemCliTest, PlayerInventoryAccessors) {
    EXPECT_FALSE(Get<bool>([] { return ItemCliHasInventory(); }));
    Inventory();
    Item(40, ITEM_TYPE_BAG);
    Serve({ITEM_SC_BAG_CREATE, 1, 1, 1, 12, 3, 40});
    Serve({ITEM_SC_BAG_CREATE, 1, 2, 0, 11, 9, 0}, 0);
    Serve({ITEM_SC_BAG_CREATE, 1, 4, 9, 13, 9, 0}, 0);
    const uint32_t definitions[][2] = {{7, 5}, {8, 5}, {9, 6}, {20, 0}};
    for (const auto& d : definitions) {
        Item(d[0]);
        ServeQuietly({ITEM_SC_DETAILS, d[0], d[1], 1, Name(u"Thing"), 0});
    }
    Serve({ITEM_SC_ITEM_PUT, 1, 7, 10, 2});
    Serve({ITEM_SC_ITEM_PUT, 1, 8, 12, 0});
    Serve({ITEM_SC_ITEM_PUT, 1, 9, 10, 0});
    Serve({ITEM_SC_ITEM_PUT, 1, 20, 11, 0}, 2);
    Serve({ITEM_SC_GOLD_ADD, 1, 50});
    Serve({ITEM_SC_STORAGE_ADD, 1, 70});
    ASSERT_TRUE(m_script->NothingSent());
    Run([] {
        EXPECT_TRUE(ItemCliHasInventory());
        EXPECT_EQ(ItemCliGetInventoryId(), 1u);
        EXPECT_EQ(ItemCliGetGold(), 50u);
        EXPECT_EQ(ItemCliGetGoldStorage(), 70u);
        EXPECT_EQ(ItemCliGetStorageBagCount(), 1u);
        EXPECT_EQ(ItemCliGetBag(-1), 0u);
        EXPECT_EQ(ItemCliGetBag(ITEM_BAG_SLOT_NONE), 11u) << "the equipped bag";
        EXPECT_EQ(ItemCliGetBag(9), 13u);
        EXPECT_EQ(ItemCliGetBagItemId(1), 40u);
        EXPECT_EQ(ItemCliGetBagItemId(0), 0u);
        EXPECT_EQ(ItemCliGetBagSlotCount(1), 3u);
        EXPECT_EQ(ItemCliGetBagItemCount(0), 2u);
        EXPECT_EQ(ItemCliGetBagSlotCount(4), 0u);
        std::vector<uint32_t> items = {99};
        ItemCliGetBagItems(4, &items);
        EXPECT_EQ(items, (std::vector<uint32_t>{99})) << "no bag: untouched";
        ItemCliGetBagItems(0, &items);
        EXPECT_EQ(items, (std::vector<uint32_t>{9, 0, 7, 0}));
        // Items of one definition, one after the other, across the basic bags.
        EXPECT_EQ(ItemCliGetInventoryItem(5, 0), 7u);
        EXPECT_EQ(ItemCliGetInventoryItem(5, 7), 8u);
        EXPECT_EQ(ItemCliGetInventoryItem(5, 8), 0u);
        EXPECT_EQ(ItemCliGetInventoryItem(6, 0), 9u);
        EXPECT_EQ(ItemCliGetInventoryItem(0, 0), 0u) << "the equipped bag is not searched";
        uint32_t ids[8], count = 0;
        ItemCliInventoryCollectItems(1, 8, ids, &count);
        EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), (std::vector<uint32_t>{9, 7, 8, 20}));
        ItemCliInventoryCollectItems(1, 2, ids, &count);
        EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), (std::vector<uint32_t>{9, 7}));
    });
}

// Server values that would break the inventories are refused with a line; nothing moves.
TEST_F(ItemCliTest, RefusedInventoryInput) {
    Inventory();
    Serve({ITEM_SC_BAG_CREATE, 1, 2, 0, 11, 9, 0}, 0);
    Serve({ITEM_SC_BAG_CREATE, 1, 1, 1, 13, 4, 0});
    Item(7);
    Item(8);
    Serve({ITEM_SC_ITEM_PUT, 1, 7, 10, 0});
    Serve({ITEM_SC_ITEM_PUT, 1, 8, 13, 0});
    Serve({ITEM_SC_BAG_DETACH, 1, 13}, 2);
    ASSERT_TRUE(m_script->NothingSent());
    struct Case {
        std::vector<MsgWord> words;
        const char* error;
    };
    const Case cases[] = {
        {{ITEM_SC_BAG_CREATE, 1, 2, 0, 12, 9, 0}, "ItemCliBagCreate: message 319, second equipped bag = 12: dropped"},
        {{ITEM_SC_BAG_CREATE, 1, 1, 0, 12, 4, 0}, "ItemCliBagCreate: message 319, bag slot taken = 0: dropped"},
        {{ITEM_SC_BAG_DETACH, 1, 99}, "ItemCli: message 334, bag = 99: dropped"},
        {{ITEM_SC_BAG_CLOSE, 1, 7, 10, 1}, "ItemCliBagClose: message 339, item not open as a basic bag = 7: dropped"},
        {{ITEM_SC_ITEM_SWAP, 1, 7, 8}, "ItemCliItemSwap: message 338, item outside inventories = 8: dropped"},
        {{ITEM_SC_WEAPON_SET_ACTIVE, 1, 4}, "ItemCliWeaponSetActive: message 328, set = 4: dropped"},
        {{ITEM_SC_ITEM_MOVE, 1, 7, 10, 0}, "ItemCli: message 331, slot = 0: dropped"},
        {{ITEM_SC_ITEM_MOVE, 1, 7, 10, 4}, "ItemCli: message 331, slot = 4: dropped"},
        {{ITEM_SC_BAG_SWAP, 1, 5, 0}, "ItemCliBagSwap: message 332, bag slot = 5: dropped"},
        {{ITEM_SC_BAG_RESIZE, 1, 99, 2}, "ItemCli: message 329, bag = 99: dropped"},
    };
    TestLogLines log;
    s_events.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        m_script->Game().Server().SendFields(0, c.words.data(), (unsigned)c.words.size());
        ASSERT_TRUE(m_script->NothingSent());
        std::vector<std::string> errors = log.ReadErrors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], c.error);
    }
    EXPECT_TRUE(s_events.empty());
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagItem(10, 0); }), 7u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBag(ITEM_BAG_SLOT_NONE); }), 11u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBag(0); }), 10u);
}

// 344 names a list with what is pending: nothing twice in a row still sets the value and
// announces; a list filled before is emptied by the next.
TEST_F(ItemCliTest, MarketListsTakeThePendingEntries) {
    ServeQuietly({ITEM_SC_MARKET_ENTRY, 7, 1, 2, 0});
    ServeQuietly({ITEM_SC_MARKET_ENTRY, 8, 3, 4, 0});
    Serve({ITEM_SC_MARKET_LIST, 2, 9});
    EXPECT_EQ(Get<size_t>([] { return IItemCliGetContext()->marketLists[2]->entries.size(); }), 2u);
    EXPECT_EQ(Get<uint32_t>([] { return IItemCliGetContext()->marketLists[2]->entries[1].value2; }), 4u);
    for (uint32_t value : {5u, 6u}) {
        s_events.clear();
        Serve({ITEM_SC_MARKET_LIST, 2, value});
        EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_MARKET_UPDATE, {2}}}));
        EXPECT_EQ(Get<size_t>([] { return IItemCliGetContext()->marketLists[2]->entries.size(); }), 0u);
        EXPECT_EQ(Get<uint32_t>([] { return IItemCliGetContext()->marketLists[2]->value; }), value);
    }
    s_events.clear();
    Run([] { ItemCliReset(); });
    EXPECT_EQ(s_events, (std::vector<UiEvent>{{UI_MSG_MARKET_UPDATE, {2}}})) << "the lists that existed";
}

// The windows' requests and the fields each carries.
TEST_F(ItemCliTest, WindowRequestFields) {
    Inventory();
    Serve({ITEM_SC_BAG_CREATE, 1, 3, 0, 16, 4, 0}, 0);
    Item(7);
    Item(8);
    ASSERT_TRUE(m_script->NothingSent());
    struct Case {
        std::function<bool()> send;
        unsigned id;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {[] { return ItemCliSendMsg101(7); }, 101, {7}},
        {[] { return ItemCliSendMsg102(7, 8, 3); }, 102, {7, 8, 3}},
        {[] { return ItemCliSendMsg108(8, 7); }, 108, {8, 7}},
        {[] { return ItemCliSendMsg109(7, 12); }, 109, {7, 12}},
        {[] { return ItemCliSendMsg112(8); }, 112, {8}},
        {[] { return ItemCliSendMsg115(6); }, 115, {16}},
        {[] { return ItemCliSendMsg116(0, 2); }, 116, {0, 2}},
        {[] { return ItemCliSendMsg119(7, 1, 8); }, 119, {1, 7, 8}},
        {[] { return ItemCliSendMsg120(); }, 120, {}},
        {[] { return ItemCliSendMsg121(); }, 121, {}},
        {[] { return ItemCliSendMsg122(); }, 122, {}},
        {[] { return ItemCliSendMsg123(4); }, 123, {4}},
        {[] { return ItemCliSendMsg124(5, 6); }, 124, {5, 6}},
        {[] { return ItemCliSendMsg126(7); }, 126, {7}},
        {[] { return ItemCliSendMsg127(2, 8); }, 127, {2, 8}},
        {[] { return ItemCliSendMsg128(1, 8); }, 128, {1, 8}},
        {[] { return ItemCliSendMsg129(); }, 129, {}},
        {[] { return ItemCliSendMsg130(); }, 130, {}},
        {[] { return ItemCliSendEquipColor(8, 13); }, ITEM_CS_EQUIP_COLOR, {8, 13}},
        {[] { return ItemCliCloseBag(7, 0, 255); }, ITEM_CS_CLOSE_BAG, {7, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.id == ITEM_CS_CLOSE_BAG)
            Run([] {
                ItemClient::CItem* item = IItemCliFind(IItemCliGetContext(), 7);
                item->data.type = ITEM_TYPE_BAG;
                item->ownBag = IItemCliGetContext()->playerInventory->bags[0];
            });
        EXPECT_TRUE(Get<bool>(c.send));
        if (c.id == ITEM_CS_CLOSE_BAG)
            Run([] { IItemCliFind(IItemCliGetContext(), 7)->ownBag = nullptr; });
        MsgStandInRecord record;
        ASSERT_TRUE(m_script->Expect(c.id, &record));
        for (unsigned i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(GcTestRecordU32(record, 4 + 4 * i), c.words[i]) << "field " << i;
    }
    // The bag requests need a bag where they point.
    EXPECT_FALSE(Get<bool>([] { return ItemCliSendMsg115(0); }));
    EXPECT_FALSE(Get<bool>([] { return ItemCliSendMsg116(3, 1); }));
    const uint32_t dyes[] = {8, 7};
    EXPECT_TRUE(Get<bool>([&] { return ItemCliApplyDyes(7, 2, dyes); }));
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(ITEM_CS_APPLY_DYES, &record));
    EXPECT_EQ(GcTestRecordU32(record, 8), 2u) << "the count";
    EXPECT_EQ(GcTestRecordU32(record, 12), 8u);
    EXPECT_EQ(GcTestRecordU32(record, 16), 7u);
    EXPECT_TRUE(m_script->NothingSent());
}

// An inventory's whole road: built, equipped, swapped, emptied and freed; freeing says nothing
// and leaves the items lying nowhere.
TEST_F(ItemCliTest, InventoryBuiltEquippedSwappedAndEmptied) {
    Inventory();
    Serve({ITEM_SC_BAG_CREATE, 1, 2, 0, 11, 9, 0}, 0);
    Item(7, 5);
    Item(8, 5);
    Serve({ITEM_SC_ITEM_PUT, 1, 7, 10, 0});
    Serve({ITEM_SC_ITEM_PUT, 1, 8, 11, 0}, 3);
    ASSERT_TRUE(m_script->NothingSent());
    uint32_t pair[2];
    Run([&] { ItemCliGetWeaponSet(0, pair); });
    EXPECT_EQ(pair[0], 8u) << "the active set follows the hands";
    s_events.clear();
    Serve({ITEM_SC_ITEM_SWAP, 1, 7, 8}, 4);
    ASSERT_TRUE(m_script->NothingSent());
    uint32_t shown = 0;
    EXPECT_EQ(Get<uint32_t>([&] { return ItemCliInventoryGetEquipSlot(1, 0, &shown); }), 7u);
    EXPECT_EQ(shown, 1u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagItem(10, 0); }), 8u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetEquipSetMask(7); }), 1u);
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetEquipSetMask(8); }), 0u);
    Serve({ITEM_SC_ITEM_TAKE, 1, 8});
    Serve({ITEM_SC_ITEM_TAKE, 1, 7}, 2);
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetEquipSetMask(7); }), 0u);
    uint32_t ids[4], count = 9;
    Run([&] { ItemCliInventoryCollectItems(1, 4, ids, &count); });
    EXPECT_EQ(count, 0u);
    Serve({ITEM_SC_ITEM_PUT, 1, 7, 10, 3});
    s_events.clear();
    ServeQuietly({ITEM_SC_INVENTORY_FREE, 1});
    EXPECT_TRUE(s_events.empty()) << "the windows drop the whole inventory";
    EXPECT_FALSE(Get<bool>([] { return ItemCliHasInventory(); }));
    EXPECT_FALSE(Get<bool>([] { return ItemCliIsInInventory(7); }));
    EXPECT_EQ(Get<uint32_t>([] { return ItemCliGetBagItem(10, 3); }), 0u) << "its bags are gone";
    EXPECT_TRUE(Get<bool>([] { return !IItemCliFind(IItemCliGetContext(), 7)->containingBag; }));
}

// The PvP equipment: asked for, answered, asked again (not complete until the next answer);
// an answer nobody asked for or with values past the PvP tables changes nothing.
TEST_F(ItemCliTest, PvpEquipment) {
    Inventory();
    ServeQuietly({ITEM_SC_INVENTORY_CREATE, 2, 1});
    // inventory, count, then the groups: equip slot, index, unlock count, 3 unlocks, colour.
    auto answer = [](uint32_t inventory, std::vector<std::vector<MsgWord>> groups) {
        std::vector<MsgWord> words = {ITEM_SC_PVP_EQUIPMENT, inventory, (MsgWord)groups.size()};
        for (const auto& g : groups)
            words.insert(words.end(), g.begin(), g.end());
        return words;
    };
    auto serve = [&](const std::vector<MsgWord>& words) {
        m_script->Game().Server().SendFields(0, words.data(), (unsigned)words.size());
        ASSERT_TRUE(m_script->NothingSent());
    };
    serve(answer(1, {{2, 10, 1, 5, 0, 0, 3}}));
    EXPECT_TRUE(s_events.empty() || s_events.back().id != UI_MSG_EQUIP_SPEC_CHANGED) << "nobody asked";
    EXPECT_FALSE(Get<bool>([] { return ItemCliInventoryHasPvpItems(1); }));
    EXPECT_TRUE(Get<bool>([] { return ItemCliInventoryBeginPvpItems(1); }));
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(133, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 1u);
    serve(answer(1, {{2, 10, 3, 5, 6, 7, 3}, {9, 339, 0, 0, 0, 0, 13}}));
    EXPECT_EQ(s_events.back(), (UiEvent{UI_MSG_EQUIP_SPEC_CHANGED, {1}}));
    AccountTemplateDataEquip data;
    EXPECT_TRUE(Get<bool>([&] { return ItemCliInventoryGetPvpItems(1, &data); }));
    EXPECT_EQ(data.itemCount, 2u);
    EXPECT_EQ(data.item[0].unlockId[2], 7u);
    EXPECT_EQ(data.item[1].pvpItemIndex, 339u);
    // Asked again: not complete, zeros, until the answer, which keeps unlock places past its
    // count.
    EXPECT_TRUE(Get<bool>([] { return ItemCliInventoryBeginPvpItems(1); }));
    ASSERT_TRUE(m_script->Expect(133, &record));
    EXPECT_FALSE(Get<bool>([&] { return ItemCliInventoryGetPvpItems(1, &data); }));
    EXPECT_EQ(data.itemCount, 0u);
    EXPECT_EQ(data.item[0].unlockId[2], 0u);
    TestLogLines log;
    const std::pair<std::vector<MsgWord>, const char*> refused[] = {
        {answer(1, {{2, 340, 0, 0, 0, 0, 0}}), "ItemCliPvpEquipment: message 348, PvP item = 340: dropped"},
        {answer(1, {{2, 10, 4, 0, 0, 0, 0}}), "ItemCliPvpEquipment: message 348, unlock count = 4: dropped"},
        {answer(1, {{2, 10, 2, 1, 390, 0, 0}}), "ItemCliPvpEquipment: message 348, unlock = 390: dropped"},
        {answer(1, {{10, 10, 0, 0, 0, 0, 0}}), "ItemCliPvpEquipment: message 348, equip slot = 10: dropped"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.second);
        serve(r.first);
        EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{r.second}));
    }
    EXPECT_FALSE(Get<bool>([] { return ItemCliInventoryHasPvpItems(1); }));
    serve(answer(1, {{2, 11, 1, 8, 0, 0, 4}}));
    EXPECT_TRUE(Get<bool>([&] { return ItemCliInventoryGetPvpItems(1, &data); }));
    EXPECT_EQ(data.itemCount, 1u);
    EXPECT_EQ(data.item[0].unlockCount, 1u);
    EXPECT_EQ(data.item[0].unlockId[0], 8u);
    EXPECT_EQ(data.item[0].unlockId[1], 6u) << "kept from the earlier answer";
    EXPECT_EQ(data.item[0].unlockId[2], 7u);
    // The windows' addition: equip slot 9 (none) is accepted.
    const uint32_t unlocks[] = {12, 389};
    EXPECT_TRUE(Get<bool>([&] { return ItemCliInventoryAddPvpItem(2, 339, 2, unlocks, 5, 9, 255); }));
    ASSERT_TRUE(m_script->Expect(134, &record));
    const uint32_t fields[] = {2, 339, 2};
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(GcTestRecordU32(record, 4 + 4 * i), fields[i]) << "field " << i;
    ASSERT_GE(record.bytes.size(), 36u);
    EXPECT_EQ(record.bytes[16] | record.bytes[17] << 8, 12);
    EXPECT_EQ(record.bytes[18] | record.bytes[19] << 8, 389);
    EXPECT_EQ(GcTestRecordU32(record, 24), 5u) << "colour";
    EXPECT_EQ(GcTestRecordU32(record, 28), 9u) << "equip slot";
    EXPECT_EQ(GcTestRecordU32(record, 32), 255u) << "mode";
    EXPECT_TRUE(m_script->NothingSent());
}

// Items detailed by the server carry their composed texts: the name, coloured, with its
// quantity, the singular name and the description of their code; a change of quantity
// composes the name again.
TEST_F(ItemCliTest, DetailedItemsCarryTheirComposedTexts) {
    const MsgWord code[] = {ItemCodeMake(528, 3) | 0x80000, ItemCodeMake(556, 5 << 8)};
    // Type 5 has neither a type header nor a type footer line.
    Serve({ITEM_SC_GENERAL_DETAILS, 7, FILE_WORD, 5, 0, 0, 0, 0, 0, 0, 0, 4, Name(u"Bow"), 2, code[0], code[1]}, 0);
    ASSERT_TRUE(m_script->NothingSent());
    std::u16string base = ItemTestCodedName(u"Bow");
    auto coded = [&](uint32_t textId, TextArgs args) {
        TArray<char16_t> buffer;
        TextEncodeString(&buffer, textId, args);
        return std::u16string(buffer.Ptr());
    };
    // In the client's context, whose text system encodes: the composed texts and what they
    // must be, a line in section 0 and a stat line, the stat colour making the name's 2367.
    std::u16string name, description, nameOf2, wantName, wantDescription, wantNameOf2, wantOne;
    Run([&] {
        name = ItemCliGetName(7, ITEM_NAME_MASK_ALL, 0);
        description = ItemCliGetDescriptionEx(7, ITEM_NAME_MASK_ALL, 0);
        nameOf2 = ItemCliGetName(7, ITEM_NAME_MASK_ALL, 2);
        std::u16string armor = coded(2436, {{TEXT_PARAM_CODED1, coded(2071, {}).c_str()}, {TEXT_PARAM_NUM1, 5}});
        std::u16string damage = coded(2436, {{TEXT_PARAM_CODED1, coded(2372, {}).c_str()}, {TEXT_PARAM_NUM1, 3}});
        TArray<char16_t> lines;
        TextEncodeString(&lines, 2363, {{TEXT_PARAM_CODED1, armor.c_str()}});
        TextEncodeString(&lines, 2);
        TextEncodeString(&lines, 2364, {{TEXT_PARAM_CODED1, damage.c_str()}});
        wantDescription = lines.Ptr();
        std::u16string four = coded(2357, {{TEXT_PARAM_NUM1, 4}, {TEXT_PARAM_CODED1, base.c_str()}});
        wantName = coded(2367, {{TEXT_PARAM_CODED1, four.c_str()}});
        std::u16string two = coded(2357, {{TEXT_PARAM_NUM1, 2}, {TEXT_PARAM_CODED1, base.c_str()}});
        wantNameOf2 = coded(2367, {{TEXT_PARAM_CODED1, two.c_str()}});
        wantOne = coded(2367, {{TEXT_PARAM_CODED1, base.c_str()}});
    });
    EXPECT_TRUE(name == wantName);
    EXPECT_TRUE(description == wantDescription);
    EXPECT_TRUE(nameOf2 == wantNameOf2);
    Serve({ITEM_SC_QUANTITY, 7, 1});
    EXPECT_TRUE(Get<std::u16string>([] { return std::u16string(ItemCliGetName(7, ITEM_NAME_MASK_ALL, 0)); }) == wantOne)
        << "one: the base name alone";
}

}  // namespace
