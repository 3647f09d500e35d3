#pragma once
// The item client: the client's copy of every item, bag and inventory the game server tells it
// about, items lying in the world as agents of definition TN_AGENTDEF_ITEM, and the timed
// assignments of such items to one agent. Windows read the state through the accessors below
// and hear of changes through UI messages. An id that names no item is the caller's mistake in
// every accessor not marked tolerant; server messages that name what the client does not have
// are logged and dropped by the handlers instead.

#include "Client/Const/Tool/ConstItem.h"
#include "Net/Msg/MsgChannel.h"

#include <stdint.h>
#include <vector>

constexpr uint32_t TN_AGENTDEF_ITEM = 4;
constexpr uint32_t ITEM_TYPES = 46;
constexpr uint32_t ITEM_EQUIP_SLOTS = 9;  // also: no equip slot
constexpr uint32_t ITEM_EQUIP_SLOT_NONE = 9;
constexpr uint32_t ITEM_BAG_SLOTS = 21;
constexpr uint32_t ITEM_BAG_SLOT_NONE = 21;
constexpr uint32_t ITEM_BAG_SLOT_BASIC_FIRST = 0;
constexpr uint32_t ITEM_BAG_SLOT_BASIC_LAST = 4;
constexpr uint32_t ITEM_PLAYER_EQUIP_SETS = 4;
constexpr uint32_t ITEM_EQUIP_SET_MASK = 15;
constexpr uint32_t ITEM_MARKET_LISTS = 6;
constexpr uint32_t ITEM_KIND_ANY = 11;
constexpr uint32_t ITEM_DAMAGE_TYPE_NONE = 14;
constexpr uint32_t ITEM_TYPE_NONE = 46;
constexpr uint32_t ITEM_TEXT_NONE = 100298;

enum : uint32_t {
    ITEM_TYPE_BAG = 3,
    ITEM_TYPE_HELD = 6,
    ITEM_TYPE_COMPONENT = 8,
    ITEM_TYPE_UNIT_VALUE = 20,
    ITEM_TYPE_BOOK = 43,
};

enum : uint32_t {
    ITEM_FLAG_COMPOSITE = 0x4,
    ITEM_FLAG_DEFINITION_FLAGGED = 0x40,
    ITEM_FLAG_NO_CUSTOMIZE = 0x80,
    ITEM_FLAG_PICKUP_CLEARED = 0x2000,
    ITEM_FLAG_TWO_HANDED = 0x200000,
    ITEM_FLAG_PVP = 0x10000000,
};

// The part of an item that other subsystems read by these names.
struct ItemCliData {
    uint32_t fileId;
    uint8_t type;
    uint8_t generalByte;
    uint16_t generalWord;
    uint32_t unitValue;
    uint32_t flags;
    uint32_t definition;
};

// A row of the item type table.
struct ItemTypeInfo {
    uint32_t equipSlot;
    uint32_t nameTextId;
    uint32_t typeFlags;
    uint32_t compatibility;
};

// Start-up: the slot before the first property context, the tables before any game link.
void ItemCliRegisterSlot();
void ItemCliRegisterMessages();
const MsgSendDef* ItemCliGetSendTable(unsigned* count);
const MsgRecvDef* ItemCliGetRecvTable(unsigned* count);

// Empties the state (the world changed); the market lists that existed are announced.
void ItemCliReset();
// The windows want to hear when an item's model files have arrived.
void ItemCliEnableFileNotify();

// The row of an item type; types of ITEM_TYPES and up answer an empty row.
const ItemTypeInfo& ItemCliTypeGetInfo(uint32_t type);
uint32_t ItemCliTypeGetEquipSlot(uint32_t type);

// Items
bool ItemCliValidate(uint32_t itemId);  // tolerant
const ItemCliData& ItemCliGetData(uint32_t itemId);
uint32_t ItemCliGetQuantity(uint32_t itemId);
uint32_t ItemCliGetFormula(uint32_t itemId);
uint32_t ItemCliGetFormulaVariant(uint32_t itemId);
uint32_t ItemCliGetKind(uint32_t itemId);
uint32_t ItemCliGetEquipSetMask(uint32_t itemId);
uint32_t ItemCliGetSlot(uint32_t itemId);
bool ItemCliIsInInventory(uint32_t itemId);
bool ItemCliHasDetails(uint32_t itemId);  // tolerant
bool ItemCliIsAssigned(uint32_t itemId);  // tolerant
uint32_t ItemCliGetAgent(uint32_t itemId);  // tolerant: 0
uint32_t ItemCliGetNameValue(uint32_t itemId);
const char16_t* ItemCliGetCustomText(uint32_t itemId);  // null when none
const char16_t* ItemCliGetBaseName(uint32_t itemId);  // details
uint32_t ItemCliGetInventoryOf(uint32_t itemId);  // tolerant
uint32_t ItemCliGetBagSlot(uint32_t itemId);
bool ItemCliIsBasicBagSlot(uint32_t bagSlot);
uint32_t ItemCliGetEquippedSlot(uint32_t itemId);
void ItemCliGetBagLocation(uint32_t itemId, uint32_t* slot, uint32_t* count);
bool ItemCliIsUsable(uint32_t itemId);
uint32_t ItemCliGetEquipSlotMask(uint32_t itemId);
bool ItemCliCanCustomize(uint32_t itemId);
bool ItemCliIsCustomized(uint32_t itemId);
bool ItemCliGetTrophyDef(uint32_t itemId, uint32_t* value);  // tolerant
bool ItemCliGetDetailValueFlagged(uint32_t itemId, uint32_t* value);  // tolerant
uint32_t ItemCliGetDamageType(uint32_t itemId);
uint32_t ItemCliGetComponents(uint32_t itemId, uint32_t* out);
uint32_t ItemCliGetMod592(uint32_t itemId);
uint32_t ItemCliGetMod598(uint32_t itemId);
uint32_t ItemCliGetMod603(uint32_t itemId);
uint32_t ItemCliGetCategory(uint32_t itemId);
uint32_t ItemCliGetMod614(uint32_t itemId);
uint32_t ItemCliGetBook(uint32_t itemId);
uint32_t ItemCliGetMod648(uint32_t itemId);
// The four texts message 312 stored for the item's book at page; false (empty texts) when none.
bool ItemCliGetBookPageTexts(uint32_t itemId, uint32_t page, const char16_t* out[4]);
bool ItemCliCanApplyComponent(uint32_t baseItemId, uint32_t componentItemId);
// A coded text in the current thread's scratch buffers.
const char16_t* ItemCliGetMoneyText(uint32_t amount, bool flag);
// Names and descriptions (details): coded texts, the item's cached ones or those of the
// name composer, valid until its next composition; a description of no line is null.
// Quantity 0 means the item's own. Mask bits: ITEM_NAME_MASK_* (Client/Item/ItemName.h).
const char16_t* ItemCliGetName(uint32_t itemId, uint32_t mask, uint32_t quantity);
void ItemCliGetDescription(uint32_t itemId, uint32_t mask, uint32_t quantity, uint32_t level, const char16_t** name,
                           const char16_t** description);
void ItemCliGetDescriptionText(uint32_t itemId, uint32_t mask, uint32_t quantity, const char16_t** name,
                               const char16_t** description);
const char16_t* ItemCliGetDescriptionEx(uint32_t itemId, uint32_t mask, uint32_t level);

// Bags and inventories
bool ItemCliValidateInventory(uint32_t inventoryId);  // tolerant
uint32_t ItemCliGetPlayerInventory();  // 0 without one
// The bag id in a bag slot of the inventory, 0 when the slot is empty.
uint32_t ItemCliGetBagId(uint32_t inventoryId, uint32_t bagSlot);
// The item in a slot of a bag (0 none); tolerant of bags and slots that do not exist.
uint32_t ItemCliGetBagItem(uint32_t bagId, uint32_t slot);
uint32_t ItemCliGetHeldItem(uint32_t inventoryId);

// The player's inventory; every accessor but ItemCliHasInventory needs one. A bag slot is 0 to
// 20, or 21 for the equipped bag; ItemCliGetBag also takes -1 (no slot, answering 0).
bool ItemCliHasInventory();
uint32_t ItemCliGetInventoryId();
uint32_t ItemCliGetGold();
uint32_t ItemCliGetGoldStorage();
uint32_t ItemCliGetStorageBagCount();
uint32_t ItemCliGetActiveWeaponSet();
// {main hand, off hand} of set (below ITEM_PLAYER_EQUIP_SETS), 0 for empty places; the off
// hand is 0 when the main hand is two-handed.
void ItemCliGetWeaponSet(uint32_t set, uint32_t pair[2]);
// The bag in the slot and what it holds; 0 (or nothing) when the slot is empty.
uint32_t ItemCliGetBag(int32_t bagSlot);
uint32_t ItemCliGetBagItemCount(int32_t bagSlot);
uint32_t ItemCliGetBagItemId(int32_t bagSlot);
uint32_t ItemCliGetBagSlotCount(int32_t bagSlot);
// With a bag there: *items takes its slot count, each the item id of its slot (0 empty).
void ItemCliGetBagItems(int32_t bagSlot, std::vector<uint32_t>* items);
// The next item of the definition in the basic bags (bag slots 0 to 4, slot order) after the
// previous item's place (0: from the start); 0 when none. The previous item must be the
// player's.
uint32_t ItemCliGetInventoryItem(uint32_t definition, uint32_t prevItemId);

// Any inventory (which must exist).
// The item in the equip slot (below ITEM_EQUIP_SLOTS) and its shown state (0 when none).
uint32_t ItemCliInventoryGetEquipSlot(uint32_t inventoryId, uint32_t slot, uint32_t* shown);
// The items of the basic bags (bag slot order, slot order), then of the equipped bag, up to
// max ids.
void ItemCliInventoryCollectItems(uint32_t inventoryId, uint32_t max, uint32_t* ids, uint32_t* count);

// The item behind an item agent.
uint32_t ItemCliAgentGetItem(uint32_t agent);
// For tests and the windows' diagnostics: the assignee of an assigned item, 0 otherwise.
uint32_t ItemCliGetAssignee(uint32_t itemId);
// True when a request for the file id was made (the model file table holds it).
bool ItemCliIsFileRequested(uint32_t fileId);

// Requests: each sends at once and answers whether the record went out; the state changes
// only when the server's answer comes.
bool ItemCliDestroyItem(uint32_t itemId);
// bagSlot -1: no particular slot.
bool ItemCliOpenBag(uint32_t itemId, int32_t bagSlot);
bool ItemCliSendEquipColor(uint32_t equipSlot, uint32_t color);
constexpr unsigned ITEM_DYE_MIX_MAX = 4;
// The player's inventory must exist. bagSlot -1 picks the first basic bag with room; false,
// and nothing sent, without a bag to go to or for a move onto the item's own place (and for
// a split of more than the stack).
bool ItemCliMoveToBag(uint32_t itemId, int32_t bagSlot, uint32_t slot);
bool ItemCliSplitStack(uint32_t itemId, uint32_t quantity, int32_t bagSlot, uint32_t slot);
// Bag slot -1 or 21 sends bag id 0; an empty bag slot sends nothing.
bool ItemCliMoveToStoragePage(uint32_t itemId, uint32_t page, int32_t bagSlot, uint32_t slot);
// slot 255 (none) travels as 0; an empty bag slot sends bag id 0.
bool ItemCliCloseBag(uint32_t itemId, int32_t bagSlot, uint32_t slot);
bool ItemCliApplyDyes(uint32_t targetItemId, unsigned count, const uint32_t* dyeItemIds);
// The windows' requests, each with its message's fields; the ids must name what the client has.
bool ItemCliSendMsg101(uint32_t itemId);  // book window
bool ItemCliSendMsg102(uint32_t sourceItemId, uint32_t targetItemId, uint32_t value);
bool ItemCliSendMsg108(uint32_t sourceItemId, uint32_t targetItemId);  // an item dropped on an item
bool ItemCliSendMsg109(uint32_t itemId, uint32_t value);  // skill tome window
bool ItemCliSendMsg112(uint32_t itemId);
// Only for bag slot 6, and only when it holds a bag; false otherwise.
bool ItemCliSendMsg115(int32_t bagSlot);
// False for an empty bag slot.
bool ItemCliSendMsg116(int32_t bagSlot, int32_t value);
bool ItemCliSendMsg119(uint32_t sourceItemId, uint32_t targetInventoryId, uint32_t targetItemId);
bool ItemCliSendMsg120();
bool ItemCliSendMsg121();  // the answer to the item prompts
bool ItemCliSendMsg122();
bool ItemCliSendMsg123(uint32_t value);
bool ItemCliSendMsg124(uint32_t value1, uint32_t value2);  // account inventory window
bool ItemCliSendMsg126(uint32_t itemId);
bool ItemCliSendMsg127(uint32_t value, uint32_t upgradeItemId);
bool ItemCliSendMsg128(uint32_t targetInventoryId, uint32_t targetItemId);
bool ItemCliSendMsg129();  // upgrade dialog
bool ItemCliSendMsg130();
