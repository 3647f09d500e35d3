// The item client's message tables and handlers. Every server value that names an item, bag or
// inventory, indexes a table or sizes something is checked here against the state it names;
// what fails is dropped with one error line and the link goes on.

#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvItemCalls.h"
#include "Client/Item/Cli/ItCliAssign.h"
#include "Client/Item/Cli/ItCliBag.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliInv.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Item/Cli/ItCliMarket.h"
#include "Client/Item/Cli/ItCliMsg.h"
#include "Client/Item/Cli/ItCliPvp.h"
#include "Client/Const/Tool/ConstItemPvp.h"
#include "Client/Item/ItemCode.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"
#include "Net/Msg/MsgRecord.h"

#include <math.h>
#include <string.h>
#include <string>

using namespace ItemClient;

#define F_U8 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1)
#define F_U16 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2)
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)
#define F_WSTR(n) MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, n)
#define F_COUNT16(n) MSG_FIELD(MSG_FIELD_TYPE_COUNT, 1, n), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)
#define F_COUNT32(n) MSG_FIELD(MSG_FIELD_TYPE_COUNT, 2, n), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)
#define F_REPEAT(n) MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, n)
#define DEF(fields) fields, sizeof(fields) / sizeof(fields[0])

using Record = MsgRecordReader;

static ItemCliContext* Ctx() {
    return IItemCliGetContext();
}

static void Broadcast(uint32_t msgId, std::initializer_list<uint32_t> payload = {}) {
    IItemCliBroadcast(msgId, payload);
}

static std::u16string Copy(const char16_t* text, unsigned chars) {
    std::u16string out;
    for (unsigned i = 0; i < chars && text[i]; ++i)
        out.push_back(text[i]);
    return out;
}

static std::string Narrow(const char16_t* text, unsigned chars) {
    std::string out;
    for (unsigned i = 0; i < chars && text[i]; ++i)
        out.push_back(text[i] < 0x80 ? (char)text[i] : '?');
    return out;
}

// The objects a message names; each logs and refuses what the client does not have.
static CItem* FindItem(uint32_t itemId, unsigned msgId, const char* field = "item") {
    CItem* item = IItemCliFind(Ctx(), itemId);
    if (!item)
        MsgModuleDrop("ItemCli", msgId, field, itemId);
    return item;
}

static CInventory* FindInventory(uint32_t inventoryId, unsigned msgId) {
    CInventory* inventory = IItemCliInvFind(Ctx(), inventoryId);
    if (!inventory)
        MsgModuleDrop("ItemCli", msgId, "inventory", inventoryId);
    return inventory;
}

static CBag* FindBag(uint32_t bagId, unsigned msgId, const char* field = "bag") {
    CBag* bag = IItemCliBagFind(Ctx(), bagId);
    if (!bag)
        MsgModuleDrop("ItemCli", msgId, field, bagId);
    return bag;
}

// A place the server wants to put an item in: an existing slot that holds nothing.
static bool FreeSlot(CBag* bag, uint32_t slot, unsigned msgId) {
    if (slot >= bag->slots.size() || bag->slots[slot]) {
        MsgModuleDrop("ItemCli", msgId, "slot", slot);
        return false;
    }
    return true;
}

// Before an item record goes: no bag slot, weapon set, held place or bag keeps a pointer to it.
static void Unhook(ItemCliContext* context, CItem* item) {
    if (item->containingBag)
        IItemCliBagRemove(item);
    IItemCliLeaveWeaponSets(item, true);
    for (auto& entry : context->inventoryTable) {
        if (entry.second->heldItem == item)
            entry.second->heldItem = nullptr;
    }
    if (item->ownBag) {
        item->ownBag->ownItem = nullptr;
        item->ownBag = nullptr;
    }
}

// General data and details

static ItemCliGeneral ReadGeneral(Record* r) {
    ItemCliGeneral g;
    g.itemId = r->U32();
    g.fileWord = r->U32();
    g.type = r->U32();
    g.generalByte = r->U32();
    g.generalWord = r->U32();
    g.formulaWord = r->U32();
    g.formulaVariant = r->U32();
    g.flags = r->U32();
    g.unitValue = r->U32();
    return g;
}

struct Details {
    uint32_t definition;
    uint32_t quantity;
    const char16_t* baseName;
    uint32_t codeCount;
    const uint8_t* code;
};

static Details ReadDetails(Record* r) {
    Details d;
    d.definition = r->U32();
    d.quantity = r->U32();
    d.baseName = r->Str(64);
    d.codeCount = r->U32();
    d.code = r->Bytes(ITEM_CODE_MAX_WORDS * 4);
    return d;
}

static bool DetailsValid(const Details& d, uint32_t itemId, unsigned msgId, uint32_t* words) {
    if (d.codeCount > ITEM_CODE_MAX_WORDS) {
        MsgModuleDrop("ItemCliSetDetails", msgId, "code count", d.codeCount);
        return false;
    }
    memcpy(words, d.code, d.codeCount * 4);
    if (!ItemCodeIsValid(words, d.codeCount)) {
        MsgModuleDrop("ItemCliSetDetails", msgId, "item code terminator, item", itemId);
        return false;
    }
    return true;
}

static void ApplyDetails(CItem* item, const Details& d, const uint32_t* words) {
    IItemCliSetDetails(Ctx(), item, d.definition, d.quantity, d.baseName, d.codeCount, words);
}

// 350, 351, 353, 354: replace destroys an existing record first; details follow when given.
static void General(const void* record, unsigned msgId, bool replace, bool details) {
    Record r(record);
    ItemCliGeneral g = ReadGeneral(&r);
    Details d = {};
    uint32_t words[ITEM_CODE_MAX_WORDS];
    if (details)
        d = ReadDetails(&r);
    if (!g.fileWord) {
        if (details)
            LogWrite(LOG_TYPE_ERROR, "FileId=0, item name=%s. type=%d", Narrow(d.baseName, 64).c_str(), (int)g.type);
        else
            LogWrite(LOG_TYPE_ERROR, "FileId=0, type=%d", (int)g.type);
        MsgModuleDrop("ItemCliGeneral", msgId, "fileId", 0);
        return;
    }
    if (!g.itemId) {
        MsgModuleDrop("ItemCliGeneral", msgId, "item", 0);
        return;
    }
    if (details && !DetailsValid(d, g.itemId, msgId, words))
        return;
    ItemCliContext* context = Ctx();
    if (replace) {
        if (CItem* old = IItemCliFind(context, g.itemId)) {
            IItemCliMarketDropItem(context, g.itemId);
            Unhook(context, old);
            IItemCliDestroy(context, old);
        }
    }
    bool existed = false;
    CItem* item = IItemCliSetGeneral(context, g, &existed);
    if (details)
        ApplyDetails(item, d, words);
    if (existed && !replace)
        IItemCliAnnounceChanged(item);
}

static int RecvGeneral(const void* record, void*) {
    General(record, ITEM_SC_GENERAL, false, false);
    return 1;
}
static int RecvReplace(const void* record, void*) {
    General(record, ITEM_SC_REPLACE, true, false);
    return 1;
}
static int RecvGeneralDetails(const void* record, void*) {
    General(record, ITEM_SC_GENERAL_DETAILS, false, true);
    return 1;
}
static int RecvReplaceDetails(const void* record, void*) {
    General(record, ITEM_SC_REPLACE_DETAILS, true, true);
    return 1;
}

static int RecvDetails(const void* record, void*) {
    Record r(record);
    uint32_t itemId = r.U32();
    Details d = ReadDetails(&r);
    uint32_t words[ITEM_CODE_MAX_WORDS];
    CItem* item = FindItem(itemId, ITEM_SC_DETAILS);
    if (item && DetailsValid(d, itemId, ITEM_SC_DETAILS, words))
        ApplyDetails(item, d, words);
    return 1;
}

static int RecvQuantity(const void* record, void*) {
    Record r(record);
    uint32_t itemId = r.U32();
    uint32_t quantity = r.U32();
    CItem* item = FindItem(itemId, ITEM_SC_QUANTITY);
    if (!item)
        return 1;
    if (!item->IsDetailHigh())
        return MsgModuleDrop("ItemCliSetQuantity", ITEM_SC_QUANTITY, "item without details", itemId);
    item->quantity = (uint16_t)quantity;
    IItemCliCompose(item, false);
    IItemCliAnnounceChanged(item);
    return 1;
}

static int RecvCustomText(const void* record, void*) {
    Record r(record);
    uint32_t itemId = r.U32();
    const char16_t* text = r.Str(32);
    CItem* item = FindItem(itemId, ITEM_SC_CUSTOM_TEXT);
    if (!item)
        return 1;
    delete item->customText;
    item->customText = new std::u16string(Copy(text, 31));
    IItemCliAnnounceChanged(item);
    return 1;
}

static int RecvModelFile(const void* record, void*) {
    Record r(record);
    uint32_t itemId = r.U32();
    uint32_t fileId = r.U32();
    IItemCliRegisterFiles(Ctx(), itemId, 1, &fileId);
    return 1;
}

static void SetNameValue(uint32_t itemId, uint32_t value, unsigned msgId) {
    CItem* item = FindItem(itemId, msgId);
    if (!item)
        return;
    item->nameValue = value;
    if (item->IsDetailHigh())
        IItemCliCompose(item, true);
    IItemCliAnnounceChanged(item);
}

static int RecvNameValue(const void* record, void*) {
    Record r(record);
    uint32_t itemId = r.U32();
    SetNameValue(itemId, r.U32(), ITEM_SC_NAME_VALUE);
    return 1;
}

static int RecvNameValueClear(const void* record, void*) {
    SetNameValue(Record(record).U32(), 0, ITEM_SC_NAME_VALUE_CLEAR);
    return 1;
}

static int RecvKind(const void* record, void*) {
    Record r(record);
    uint32_t itemId = r.U32();
    uint32_t kind = r.U32();
    if (CItem* item = FindItem(itemId, ITEM_SC_KIND))
        item->kind = (uint8_t)kind;
    return 1;
}

static int RecvDestroy(const void* record, void*) {
    Record r(record);
    uint32_t a = r.U32();
    uint32_t b = r.U32();
    if (a && a == b) {
        Broadcast(UI_MSG_ITEM_IMAGE_FORMAT, {a});
        return 1;
    }
    if (b) {
        ItemCliContext* context = Ctx();
        CItem* item = FindItem(b, ITEM_SC_DESTROY);
        if (!item)
            return 1;
        Unhook(context, item);
        IItemCliDestroy(context, item);
        Broadcast(UI_MSG_ITEM_IMAGE_ADDED, {b});
    }
    if (a)
        Broadcast(UI_MSG_ITEM_IMAGE_DONE, {a});
    return 1;
}

static int RecvImageReady(const void* record, void*) {
    Record r(record);
    uint32_t a = r.U32();
    uint32_t b = r.U32();
    if (a && a == b)
        Broadcast(UI_MSG_ITEM_IMAGE_READY, {a});
    return 1;
}

// Items on the ground

// Assignments longer than this would lie beyond half the agent clock's range.
constexpr double ITEM_ASSIGN_MAX_MS = 2147483647.0;

static int RecvAssign(const void* record, void*) {
    Record r(record);
    uint32_t itemId = r.U32();
    uint32_t agent = r.U32();
    uint32_t bits = r.U32();
    float seconds;
    memcpy(&seconds, &bits, sizeof(seconds));
    CItem* item = FindItem(itemId, ITEM_SC_ASSIGN);
    if (!item)
        return 1;
    if (!item->IsDetailHigh())
        return MsgModuleDrop("ItemCliAssign", ITEM_SC_ASSIGN, "item without details", itemId);
    double ms = nearbyint((double)seconds * 1000.0);
    if (!isfinite(seconds) || seconds < 0 || ms > ITEM_ASSIGN_MAX_MS)
        return MsgModuleDrop("ItemCliAssign", ITEM_SC_ASSIGN, "duration bits", bits);
    IItemCliAssign(Ctx(), item, agent, (uint32_t)ms);
    return 1;
}

static int RecvPickedUp(const void* record, void*) {
    Record r(record);
    uint32_t itemId = r.U32();
    uint32_t picker = r.U32();
    CItem* item = FindItem(itemId, ITEM_SC_PICKED_UP);
    if (!item)
        return 1;
    IItemCliCancelAssign(Ctx(), item);
    item->data.flags &= ~ITEM_FLAG_PICKUP_CLEARED;
    if (item->agentId)
        AvItemPickedUp(item->agentId, picker);
    return 1;
}

static int RecvAgentValue(const void* record, void*) {
    Record r(record);
    uint32_t value = r.U32();
    AvAgentDropsItem(value, r.U32());
    return 1;
}

// Inventories and bags

static int RecvInventoryCreate(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t notPlayer = r.U32();
    if (IItemCliInvFind(Ctx(), inventoryId))
        return MsgModuleDrop("ItemCliInventoryCreate", ITEM_SC_INVENTORY_CREATE, "inventory exists", inventoryId);
    IItemCliInvCreate(Ctx(), inventoryId, notPlayer != 0);
    return 1;
}

static int InventoryFree(const void* record, unsigned msgId) {
    if (CInventory* inventory = FindInventory(Record(record).U32(), msgId))
        IItemCliInvFree(Ctx(), inventory);
    return 1;
}
static int RecvInventoryFree(const void* record, void*) {
    return InventoryFree(record, ITEM_SC_INVENTORY_FREE);
}
static int RecvInventoryFree2(const void* record, void*) {
    return InventoryFree(record, ITEM_SC_INVENTORY_FREE_2);
}

static int RecvBagCreate(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t type = r.U32();
    uint32_t bagSlot = r.U32();
    uint32_t bagId = r.U32();
    uint32_t slotCount = r.U32();
    uint32_t itemId = r.U32();
    CInventory* inventory = FindInventory(inventoryId, ITEM_SC_BAG_CREATE);
    if (!inventory)
        return 1;
    // The place must be free before anything changes: a second equipped bag, or a bag slot
    // that holds another bag, is refused. A bag of the same id gives its place up.
    if (type == ITEM_BAG_TYPE_EQUIP && inventory->bagEquip && inventory->bagEquip->bagId != bagId)
        return MsgModuleDrop("ItemCliBagCreate", ITEM_SC_BAG_CREATE, "second equipped bag", bagId);
    uint32_t landing = IItemCliBagSlotOfType(type, bagSlot);
    if (type != ITEM_BAG_TYPE_EQUIP && landing < ITEM_BAG_SLOTS && inventory->bags[landing] &&
        inventory->bags[landing]->bagId != bagId)
        return MsgModuleDrop("ItemCliBagCreate", ITEM_SC_BAG_CREATE, "bag slot taken", bagSlot);
    CBag* created = IItemCliBagCreate(Ctx(), type, bagSlot, bagId, slotCount, itemId);
    IItemCliInvAttachBag(inventory, created);
    return 1;
}

static int RecvBagOpen(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t bagSlot = r.U32();
    uint32_t bagId = r.U32();
    uint32_t slotCount = r.U32();
    uint32_t itemId = r.U32();
    CInventory* inventory = FindInventory(inventoryId, ITEM_SC_BAG_OPEN);
    CItem* item = inventory ? FindItem(itemId, ITEM_SC_BAG_OPEN) : nullptr;
    if (!item)
        return 1;
    if (bagSlot >= ITEM_BAG_SLOTS || (inventory->bags[bagSlot] && inventory->bags[bagSlot]->bagId != bagId))
        return MsgModuleDrop("ItemCliBagOpen", ITEM_SC_BAG_OPEN, "bag slot", bagSlot);
    if (item->containingBag) {
        IItemCliBagRemove(item);
        IItemCliLeaveWeaponSets(item);
    }
    CBag* bag = IItemCliBagCreate(Ctx(), ITEM_BAG_TYPE_BASIC, bagSlot, bagId, slotCount, itemId);
    IItemCliInvAttachBag(inventory, bag);
    return 1;
}

static int RecvBagDetach(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t bagId = r.U32();
    CInventory* inventory = FindInventory(inventoryId, ITEM_SC_BAG_DETACH);
    CBag* bag = inventory ? FindBag(bagId, ITEM_SC_BAG_DETACH) : nullptr;
    if (!bag)
        return 1;
    if (bag->inventory != inventory)
        return MsgModuleDrop("ItemCliBagDetach", ITEM_SC_BAG_DETACH, "bag of another inventory", bagId);
    IItemCliInvDetachBag(inventory, bag);
    return 1;
}

static int RecvBagClose(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t itemId = r.U32();
    uint32_t bagId = r.U32();
    uint32_t slot = r.U32();
    CInventory* inventory = FindInventory(inventoryId, ITEM_SC_BAG_CLOSE);
    CItem* item = inventory ? FindItem(itemId, ITEM_SC_BAG_CLOSE) : nullptr;
    CBag* target = item ? FindBag(bagId, ITEM_SC_BAG_CLOSE, "targetBag") : nullptr;
    if (!target)
        return 1;
    CBag* own = item->ownBag;
    if (!own || own->inventory != inventory || own->bagSlot > ITEM_BAG_SLOT_BASIC_LAST || own == target)
        return MsgModuleDrop("ItemCliBagClose", ITEM_SC_BAG_CLOSE, "item not open as a basic bag", itemId);
    if (!FreeSlot(target, slot, ITEM_SC_BAG_CLOSE) || item->containingBag)
        return 1;
    IItemCliInvDetachBag(inventory, own);
    IItemCliBagAdd(target, item, slot);
    return 1;
}

static int RecvBagResize(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t bagId = r.U32();
    uint32_t count = r.U32();
    CBag* bag = FindInventory(inventoryId, ITEM_SC_BAG_RESIZE) ? FindBag(bagId, ITEM_SC_BAG_RESIZE) : nullptr;
    if (!bag)
        return 1;
    // Items in slots that go leave the bag, so that no item names a slot the bag lacks.
    while (bag->slots.size() > count) {
        if (CItem* item = bag->slots.back()) {
            IItemCliBagTakeOut(item);
            --bag->itemCount;
        }
        bag->slots.pop_back();
    }
    bag->slots.resize(count, nullptr);
    Broadcast(UI_MSG_INVENTORY_BAG_SIZE, {inventoryId, bag->bagSlot, count});
    return 1;
}

static int RecvBagCompact(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t bagId = r.U32();
    CBag* bag = FindInventory(inventoryId, ITEM_SC_BAG_COMPACT) ? FindBag(bagId, ITEM_SC_BAG_COMPACT) : nullptr;
    if (!bag)
        return 1;
    uint32_t to = 0;
    for (uint32_t from = 0; from < bag->slots.size(); ++from) {
        if (CItem* item = bag->slots[from]) {
            bag->slots[from] = nullptr;
            bag->slots[to] = item;
            item->slot = (uint8_t)to++;
        }
    }
    if (bag->type == ITEM_BAG_TYPE_BASIC)
        Broadcast(UI_MSG_INVENTORY_BAG_CHANGED, {inventoryId, bag->bagSlot});
    return 1;
}

static int RecvBagSwap(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t slot1 = r.U32();
    uint32_t slot2 = r.U32();
    if (slot1 == slot2)
        return 1;
    CInventory* inventory = FindInventory(inventoryId, ITEM_SC_BAG_SWAP);
    if (!inventory)
        return 1;
    if (slot1 > ITEM_BAG_SLOT_BASIC_LAST || slot2 > ITEM_BAG_SLOT_BASIC_LAST)
        return MsgModuleDrop("ItemCliBagSwap", ITEM_SC_BAG_SWAP, "bag slot", slot1 > 4 ? slot1 : slot2);
    CBag* a = inventory->bags[slot1];
    CBag* b = inventory->bags[slot2];
    inventory->bags[slot1] = b;
    inventory->bags[slot2] = a;
    if (a)
        a->bagSlot = slot2;
    if (b)
        b->bagSlot = slot1;
    Broadcast(UI_MSG_INVENTORY_BAGS_SWAPPED, {inventoryId, slot1, slot2});
    return 1;
}

// The inventory, item, bag and free slot of 318 and 331.
static bool Place(const void* record, unsigned msgId, CItem** item, CBag** bag, uint32_t* slot) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t itemId = r.U32();
    uint32_t bagId = r.U32();
    *slot = r.U32();
    if (!FindInventory(inventoryId, msgId) || !(*item = FindItem(itemId, msgId)) || !(*bag = FindBag(bagId, msgId)))
        return false;
    return FreeSlot(*bag, *slot, msgId);
}

static int RecvItemPut(const void* record, void*) {
    CItem* item;
    CBag* bag;
    uint32_t slot;
    if (!Place(record, ITEM_SC_ITEM_PUT, &item, &bag, &slot))
        return 1;
    if (item->containingBag)
        return MsgModuleDrop("ItemCliItemPut", ITEM_SC_ITEM_PUT, "item already in a bag", item->itemId);
    IItemCliBagAdd(bag, item, slot);
    if (item->data.flags & ITEM_FLAG_COMPOSITE)
        IItemCliRequestCompositeFiles(Ctx(), item->data.fileId);
    return 1;
}

static int RecvItemMove(const void* record, void*) {
    CItem* item;
    CBag* bag;
    uint32_t slot;
    if (!Place(record, ITEM_SC_ITEM_MOVE, &item, &bag, &slot))
        return 1;
    if (item->containingBag)
        IItemCliBagRemove(item);
    IItemCliBagAdd(bag, item, slot);
    if (bag->type == ITEM_BAG_TYPE_STORAGE)
        IItemCliLeaveWeaponSets(item);
    return 1;
}

static int RecvItemTake(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t itemId = r.U32();
    CItem* item = IItemCliFind(Ctx(), itemId);
    if (!item || !FindInventory(inventoryId, ITEM_SC_ITEM_TAKE))
        return 1;
    if (!item->IsInInventory() || !item->containingBag)
        return MsgModuleDrop("ItemCliItemTake", ITEM_SC_ITEM_TAKE, "item outside inventories", itemId);
    IItemCliBagRemove(item);
    IItemCliLeaveWeaponSets(item);
    return 1;
}

static int RecvItemSwap(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t id1 = r.U32();
    uint32_t id2 = r.U32();
    if (!FindInventory(inventoryId, ITEM_SC_ITEM_SWAP))
        return 1;
    CItem* item1 = FindItem(id1, ITEM_SC_ITEM_SWAP, "item1");
    CItem* item2 = item1 ? FindItem(id2, ITEM_SC_ITEM_SWAP, "item2") : nullptr;
    if (!item2 || item1 == item2)
        return 1;
    bool in1 = item1->containingBag && item1->IsInInventory();
    bool in2 = item2->containingBag && item2->IsInInventory();
    if (!in1 || !in2)
        return MsgModuleDrop("ItemCliItemSwap", ITEM_SC_ITEM_SWAP, "item outside inventories", in1 ? id2 : id1);
    CBag* bag1 = item1->containingBag;
    CBag* bag2 = item2->containingBag;
    uint32_t slot1 = item1->slot, slot2 = item2->slot;
    if (bag1->type == ITEM_BAG_TYPE_STORAGE)
        IItemCliLeaveWeaponSets(item2);
    if (bag2->type == ITEM_BAG_TYPE_STORAGE)
        IItemCliLeaveWeaponSets(item1);
    IItemCliBagRemove(item1);
    IItemCliBagRemove(item2);
    IItemCliBagAdd(bag2, item1, slot2);
    IItemCliBagAdd(bag1, item2, slot1);
    return 1;
}

static int RecvHeld(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t itemId = r.U32();
    if (CInventory* inventory = FindInventory(inventoryId, ITEM_SC_HELD))
        IItemCliInvSetHeld(inventory, IItemCliFind(Ctx(), itemId));
    return 1;
}

static void Gold(const void* record, unsigned msgId, bool storage, bool add) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t amount = r.U32();
    CInventory* inventory = FindInventory(inventoryId, msgId);
    if (!inventory)
        return;
    uint32_t& counter = storage ? inventory->goldStorage : inventory->goldCarried;
    counter = add ? counter + amount : counter - amount;
    Broadcast(storage ? UI_MSG_GOLD_STORAGE : UI_MSG_GOLD_CHARACTER, {inventoryId, counter});
}
static int RecvGoldAdd(const void* record, void*) {
    Gold(record, ITEM_SC_GOLD_ADD, false, true);
    return 1;
}
static int RecvGoldRemove(const void* record, void*) {
    Gold(record, ITEM_SC_GOLD_REMOVE, false, false);
    return 1;
}
static int RecvStorageAdd(const void* record, void*) {
    Gold(record, ITEM_SC_STORAGE_ADD, true, true);
    return 1;
}
static int RecvStorageRemove(const void* record, void*) {
    Gold(record, ITEM_SC_STORAGE_REMOVE, true, false);
    return 1;
}

static int RecvWeaponSet(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t set = r.U32();
    uint32_t ids[2] = {r.U32(), r.U32()};
    CInventory* inventory = FindInventory(inventoryId, ITEM_SC_WEAPON_SET);
    if (!inventory)
        return 1;
    if (set >= ITEM_PLAYER_EQUIP_SETS)
        return MsgModuleDrop("ItemCliWeaponSet", ITEM_SC_WEAPON_SET, "set", set);
    CItem* items[2] = {};
    for (unsigned hand = 0; hand < 2; ++hand) {
        if (ids[hand] && !(items[hand] = FindItem(ids[hand], ITEM_SC_WEAPON_SET)))
            return 1;
    }
    IItemCliInvSetWeaponSet(inventory, set, items[0], items[1]);
    return 1;
}

static int RecvWeaponSetActive(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t set = r.U32();
    CInventory* inventory = FindInventory(inventoryId, ITEM_SC_WEAPON_SET_ACTIVE);
    if (!inventory)
        return 1;
    if (set >= ITEM_PLAYER_EQUIP_SETS)
        return MsgModuleDrop("ItemCliWeaponSetActive", ITEM_SC_WEAPON_SET_ACTIVE, "set", set);
    IItemCliInvSetActiveSet(inventory, set);
    return 1;
}

// Every group is checked before the record changes: the windows index the PvP tables with it.
static int RecvPvpEquipment(const void* record, void*) {
    Record r(record);
    uint32_t inventoryId = r.U32();
    uint32_t count = r.U32();
    ItemCliPvpGroup groups[ACCOUNT_TEMPLATE_EQUIP_ITEMS];
    for (ItemCliPvpGroup& g : groups) {
        g.equipSlot = r.U32();
        g.pvpItemIndex = r.U32();
        g.unlockCount = r.U32();
        for (uint32_t& id : g.unlockId)
            id = r.U32();
        g.color = r.U32();
    }
    CInventory* inventory = IItemCliInvFind(Ctx(), inventoryId);
    if (!inventory || !inventory->equipSpec)
        return 1;
    if (count > ACCOUNT_TEMPLATE_EQUIP_ITEMS)
        return MsgModuleDrop("ItemCliPvpEquipment", ITEM_SC_PVP_EQUIPMENT, "count", count);
    for (uint32_t i = 0; i < count; ++i) {
        const ItemCliPvpGroup& g = groups[i];
        if (g.pvpItemIndex >= ITEM_PVP_ITEM_COUNT)
            return MsgModuleDrop("ItemCliPvpEquipment", ITEM_SC_PVP_EQUIPMENT, "PvP item", g.pvpItemIndex);
        if (g.unlockCount > ITEM_UPGRADE_SLOTS)
            return MsgModuleDrop("ItemCliPvpEquipment", ITEM_SC_PVP_EQUIPMENT, "unlock count", g.unlockCount);
        for (uint32_t u = 0; u < g.unlockCount; ++u) {
            if (g.unlockId[u] >= ITEM_PVP_UNLOCK_COUNT)
                return MsgModuleDrop("ItemCliPvpEquipment", ITEM_SC_PVP_EQUIPMENT, "unlock", g.unlockId[u]);
        }
        if (g.equipSlot > ITEM_EQUIP_SLOTS)
            return MsgModuleDrop("ItemCliPvpEquipment", ITEM_SC_PVP_EQUIPMENT, "equip slot", g.equipSlot);
    }
    IItemCliPvpFill(inventory, count, groups);
    return 1;
}

// Windows and dialogs

static int RecvBookUpdate(const void* record, void*) {
    Broadcast(UI_MSG_BOOK_UPDATE, {Record(record).U32()});
    return 1;
}

static int RecvBookOpen(const void* record, void*) {
    Record r(record);
    uint32_t a = r.U32();
    Broadcast(UI_MSG_BOOK_OPEN, {a, r.U32()});
    return 1;
}

static int RecvBookPage(const void* record, void*) {
    Record r(record);
    uint32_t book = r.U32();
    uint32_t page = r.U32();
    if (book >= ITEM_BOOKS)
        return MsgModuleDrop("ItemCliBookPage", ITEM_SC_BOOK_PAGE, "book", book);
    ItemCliContext* context = Ctx();
    if (context->bookPages.size() <= book)
        context->bookPages.resize(book + 1);
    auto& pages = context->bookPages[book];
    if (pages.size() <= page)
        pages.resize(page + 1);
    for (unsigned i = 0; i < 4; ++i)
        pages[page].texts[i] = Copy(r.Str(8), 8);
    return 1;
}

static int RecvWeaponBar(const void* record, void*) {
    Record r(record);
    uint32_t kind = r.U32();
    uint32_t value = r.U32();
    if (kind == 3)
        Broadcast(UI_MSG_WEAPON_BAR_STATE, {0, value});
    return 1;
}

static int RecvSkillTome(const void* record, void*) {
    Record r(record);
    uint32_t itemId = r.U32();
    uint32_t a = r.U32();
    Broadcast(UI_MSG_SKILL_TOME_OPEN, {itemId, a, r.U32()});
    return 1;
}

// value 1, value 2, then a count and up to three 32-bit elements.
static void ListDialog(const void* record, uint32_t msgId) {
    Record r(record);
    uint32_t a = r.U32();
    uint32_t b = r.U32();
    uint32_t count = r.U32();
    const uint8_t* array = r.Bytes(12);
    uint32_t elements[3] = {};
    memcpy(elements, array, (count < 3 ? count : 3) * 4);
    Broadcast(msgId, {a, b, elements[0], elements[1], elements[2]});
}
static int RecvSalvageOpen(const void* record, void*) {
    ListDialog(record, UI_MSG_SALVAGE_OPEN);
    return 1;
}
static int RecvUpgradeSelect(const void* record, void*) {
    ListDialog(record, UI_MSG_ITEM_UPGRADE_SELECT);
    return 1;
}

template <uint32_t MSG>
static int RecvNotice(const void*, void*) {
    Broadcast(MSG);
    return 1;
}

template <uint32_t MSG>
static int RecvValueNotice(const void* record, void*) {
    Broadcast(MSG, {Record(record).U32()});
    return 1;
}

static int RecvUpgradeOpen(const void* record, void*) {
    Record r(record);
    uint32_t value = r.U32();
    Broadcast(UI_MSG_ITEM_UPGRADE_OPEN, {value, r.U32()});
    return 1;
}

static int RecvMarketEntry(const void* record, void*) {
    Record r(record);
    uint32_t key = r.U32();
    uint32_t a = r.U32();
    uint32_t b = r.U32();
    IItemCliMarketAddPending(Ctx(), key, a, b, r.U32());
    return 1;
}

static int RecvMarketList(const void* record, void*) {
    Record r(record);
    uint32_t list = r.U32();
    uint32_t value = r.U32();
    if (list >= ITEM_MARKET_LISTS)
        return MsgModuleDrop("ItemCliMarketList", ITEM_SC_MARKET_LIST, "list", list);
    IItemCliMarketName(Ctx(), list, value);
    return 1;
}

static int RecvNothing(const void*, void*) {
    return 1;
}

// Receive table

#define GENERAL_FIELDS F_U32, F_U32, F_U8, F_U8, F_U16, F_U16, F_U8, F_U32, F_U32
#define DETAIL_FIELDS F_U32, F_U32, F_WSTR(64), F_REPEAT(64), F_U32

static const MsgField s_sc309[] = {309, F_U32, F_U16, F_U32};
static const MsgField s_sc310[] = {310, F_U32};
static const MsgField s_sc311[] = {311, F_U32, F_U32};
static const MsgField s_sc312[] = {312, F_U32, F_U8, F_WSTR(8), F_WSTR(8), F_WSTR(8), F_WSTR(8)};
static const MsgField s_sc313[] = {313, F_U32, F_U32};
static const MsgField s_sc314[] = {314, F_U32, F_WSTR(32)};
static const MsgField s_sc315[] = {315, F_U32, F_U32};
static const MsgField s_sc316[] = {316, F_U8, F_U32};
static const MsgField s_sc317[] = {317, F_U32, F_U16, F_U8};
static const MsgField s_sc318[] = {318, F_U16, F_U32, F_U16, F_U8};
static const MsgField s_sc319[] = {319, F_U16, F_U8, F_U8, F_U16, F_U8, F_U32};
static const MsgField s_sc320[] = {320, F_U16, F_U32};
static const MsgField s_sc321[] = {321, F_U16, F_U32};
static const MsgField s_sc322[] = {322, F_U16};
static const MsgField s_sc323[] = {323, F_U16, F_U16};
static const MsgField s_sc324[] = {324, F_U16, F_U8};
static const MsgField s_sc325[] = {325, F_U16};
static const MsgField s_sc326[] = {326, F_U16, F_U8, F_U16, F_U8, F_U32};
static const MsgField s_sc327[] = {327, F_U16, F_U8, F_U32, F_U32};
static const MsgField s_sc328[] = {328, F_U16, F_U8};
static const MsgField s_sc329[] = {329, F_U16, F_U16, F_U8};
static const MsgField s_sc331[] = {331, F_U16, F_U32, F_U16, F_U8};
static const MsgField s_sc332[] = {332, F_U16, F_U8, F_U8};
static const MsgField s_sc333[] = {333, F_U16, F_U32};
static const MsgField s_sc334[] = {334, F_U16, F_U16};
static const MsgField s_sc335[] = {335, F_U16, F_U32};
static const MsgField s_sc336[] = {336, F_U16, F_U32};
static const MsgField s_sc337[] = {337, F_U16, F_U32};
static const MsgField s_sc338[] = {338, F_U16, F_U32, F_U32};
static const MsgField s_sc339[] = {339, F_U16, F_U32, F_U16, F_U8};
static const MsgField s_sc340[] = {340, F_U32, F_U8, F_U8};
static const MsgField s_sc341[] = {341, F_U32, F_U32};
static const MsgField s_sc342[] = {342, F_U32};
static const MsgField s_sc343[] = {343, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_sc344[] = {344, F_U8, F_U8};
static const MsgField s_sc345[] = {345, F_U32, F_U16};
static const MsgField s_sc346[] = {346, F_U32, F_U8};
static const MsgField s_sc347[] = {347, F_U32, F_U32};
static const MsgField s_sc348[] = {348, F_U16, F_REPEAT(7), F_U8, F_U16, F_U8, F_U16, F_U16, F_U16, F_U16};
static const MsgField s_sc349[] = {349, F_U32, F_U32};
static const MsgField s_sc350[] = {350, GENERAL_FIELDS};
static const MsgField s_sc351[] = {351, GENERAL_FIELDS};
static const MsgField s_sc352[] = {352, F_U32, DETAIL_FIELDS};
static const MsgField s_sc353[] = {353, GENERAL_FIELDS, DETAIL_FIELDS};
static const MsgField s_sc354[] = {354, GENERAL_FIELDS, DETAIL_FIELDS};
static const MsgField s_sc355[] = {355, F_U16, F_U32, F_COUNT32(3)};
static const MsgField s_sc356[] = {356};
static const MsgField s_sc357[] = {357};
static const MsgField s_sc358[] = {358};
static const MsgField s_sc359[] = {359, F_U8};
static const MsgField s_sc360[] = {360, F_U16, F_U16};
static const MsgField s_sc361[] = {361, F_U8, F_U32};
static const MsgField s_sc362[] = {362, F_U16, F_U32, F_COUNT32(3)};
static const MsgField s_sc363[] = {363};
static const MsgField s_sc364[] = {364};
static const MsgField s_sc365[] = {365, F_U8};

static const MsgRecvDef s_recv[ITEM_SC_COUNT] = {
    {DEF(s_sc309), RecvAssign},
    {DEF(s_sc310), RecvBookUpdate},
    {DEF(s_sc311), RecvBookOpen},
    {DEF(s_sc312), RecvBookPage},
    {DEF(s_sc313), RecvQuantity},
    {DEF(s_sc314), RecvCustomText},
    {DEF(s_sc315), RecvModelFile},
    {DEF(s_sc316), RecvWeaponBar},
    {DEF(s_sc317), RecvNothing},
    {DEF(s_sc318), RecvItemPut},
    {DEF(s_sc319), RecvBagCreate},
    {DEF(s_sc320), RecvGoldAdd},
    {DEF(s_sc321), RecvStorageAdd},
    {DEF(s_sc322), RecvInventoryFree},
    {DEF(s_sc323), RecvBagCompact},
    {DEF(s_sc324), RecvInventoryCreate},
    {DEF(s_sc325), RecvInventoryFree2},
    {DEF(s_sc326), RecvBagOpen},
    {DEF(s_sc327), RecvWeaponSet},
    {DEF(s_sc328), RecvWeaponSetActive},
    {DEF(s_sc329), RecvBagResize},
    {DEF(s_sc331), RecvItemMove},
    {DEF(s_sc332), RecvBagSwap},
    {DEF(s_sc333), RecvItemTake},
    {DEF(s_sc334), RecvBagDetach},
    {DEF(s_sc335), RecvGoldRemove},
    {DEF(s_sc336), RecvStorageRemove},
    {DEF(s_sc337), RecvHeld},
    {DEF(s_sc338), RecvItemSwap},
    {DEF(s_sc339), RecvBagClose},
    {DEF(s_sc340), RecvSkillTome},
    {DEF(s_sc341), RecvNameValue},
    {DEF(s_sc342), RecvNameValueClear},
    {DEF(s_sc343), RecvMarketEntry},
    {DEF(s_sc344), RecvMarketList},
    {DEF(s_sc345), RecvPickedUp},
    {DEF(s_sc346), RecvKind},
    {DEF(s_sc347), RecvImageReady},
    {DEF(s_sc348), RecvPvpEquipment},
    {DEF(s_sc349), RecvDestroy},
    {DEF(s_sc350), RecvGeneral},
    {DEF(s_sc351), RecvReplace},
    {DEF(s_sc352), RecvDetails},
    {DEF(s_sc353), RecvGeneralDetails},
    {DEF(s_sc354), RecvReplaceDetails},
    {DEF(s_sc355), RecvSalvageOpen},
    {DEF(s_sc356), RecvNotice<UI_MSG_SALVAGE_CLOSE>},
    {DEF(s_sc357), RecvNotice<UI_MSG_ITEM_EVENT_FF>},
    {DEF(s_sc358), RecvNotice<UI_MSG_ITEM_SERVER_PROMPT_1>},
    {DEF(s_sc359), RecvValueNotice<UI_MSG_ITEM_SERVER_PROMPT_2>},
    {DEF(s_sc360), RecvAgentValue},
    {DEF(s_sc361), RecvUpgradeOpen},
    {DEF(s_sc362), RecvUpgradeSelect},
    {DEF(s_sc363), RecvNotice<UI_MSG_ITEM_UPGRADE_CLOSE>},
    {DEF(s_sc364), RecvNotice<UI_MSG_ITEM_EVENT_10B>},
    {DEF(s_sc365), RecvValueNotice<UI_MSG_ITEM_EVENT_10C>},
};

// Send table

static const MsgField s_cs101[] = {101, F_U32};
static const MsgField s_cs102[] = {102, F_U32, F_U32, F_U8};
static const MsgField s_cs103[] = {103, F_U32, F_U8, F_U16, F_U8};
static const MsgField s_cs104[] = {104, F_U16};
static const MsgField s_cs105[] = {105, F_U32};
static const MsgField s_cs106[] = {106, F_U32, F_COUNT32(4)};
static const MsgField s_cs107[] = {107, F_U32, F_U8};
static const MsgField s_cs108[] = {108, F_U32, F_U32};
static const MsgField s_cs109[] = {109, F_U32, F_U32};
static const MsgField s_cs110[] = {110, F_U32, F_U32};
static const MsgField s_cs111[] = {111, F_U32, F_U32};
static const MsgField s_cs112[] = {112, F_U32};
static const MsgField s_cs113[] = {113, F_U8, F_REPEAT(6), F_U8, F_U32};
static const MsgField s_cs114[] = {114, F_U32, F_U16, F_U8};
static const MsgField s_cs115[] = {115, F_U16};
static const MsgField s_cs116[] = {116, F_U8, F_U8};
static const MsgField s_cs117[] = {117, F_U32, F_U32, F_U16, F_U8};
static const MsgField s_cs119[] = {119, F_U16, F_U32, F_U32};
static const MsgField s_cs120[] = {120};
static const MsgField s_cs121[] = {121};
static const MsgField s_cs122[] = {122};
static const MsgField s_cs123[] = {123, F_U8};
static const MsgField s_cs124[] = {124, F_U32, F_U32};
static const MsgField s_cs125[] = {125, F_U32, F_U16, F_U8};
static const MsgField s_cs126[] = {126, F_U32};
static const MsgField s_cs127[] = {127, F_U8, F_U32};
static const MsgField s_cs128[] = {128, F_U16, F_U32};
static const MsgField s_cs129[] = {129};
static const MsgField s_cs130[] = {130};
static const MsgField s_cs131[] = {131, F_U8};
static const MsgField s_cs132[] = {132, F_U8, F_U8};
static const MsgField s_cs133[] = {133, F_U16};
static const MsgField s_cs134[] = {134, F_U16, F_U16, F_COUNT16(4), F_U8, F_U8, F_U8};
static const MsgField s_cs135[] = {135, F_U8, F_U8, F_U8};

static const MsgSendDef s_send[ITEM_CS_COUNT] = {
    {DEF(s_cs101)}, {DEF(s_cs102)}, {DEF(s_cs103)}, {DEF(s_cs104)}, {DEF(s_cs105)}, {DEF(s_cs106)},
    {DEF(s_cs107)}, {DEF(s_cs108)}, {DEF(s_cs109)}, {DEF(s_cs110)}, {DEF(s_cs111)}, {DEF(s_cs112)},
    {DEF(s_cs113)}, {DEF(s_cs114)}, {DEF(s_cs115)}, {DEF(s_cs116)}, {DEF(s_cs117)}, {DEF(s_cs119)},
    {DEF(s_cs120)}, {DEF(s_cs121)}, {DEF(s_cs122)}, {DEF(s_cs123)}, {DEF(s_cs124)}, {DEF(s_cs125)},
    {DEF(s_cs126)}, {DEF(s_cs127)}, {DEF(s_cs128)}, {DEF(s_cs129)}, {DEF(s_cs130)}, {DEF(s_cs131)},
    {DEF(s_cs132)}, {DEF(s_cs133)}, {DEF(s_cs134)}, {DEF(s_cs135)},
};

void ItemCliRegisterSlot() {
    MsgModuleRegisterSlot(PROP_SLOT_ITEM, IItemCliContextCreate, IItemCliContextFree);
}

void ItemCliRegisterMessages() {
    MsgModuleRegister(s_send, ITEM_CS_COUNT, s_recv, ITEM_SC_COUNT);
}

const MsgSendDef* ItemCliGetSendTable(unsigned* count) {
    *count = ITEM_CS_COUNT;
    return s_send;
}

const MsgRecvDef* ItemCliGetRecvTable(unsigned* count) {
    *count = ITEM_SC_COUNT;
    return s_recv;
}
