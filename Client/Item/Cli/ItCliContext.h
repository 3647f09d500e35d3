#pragma once
// The item client's state in property-context slot 16: every item, bag and inventory the game
// server has told the client about, the assignment timers of items on the ground, the book
// page texts, the model file table and the market lists. Handlers and accessors fetch it from
// the current context each call.

#include "Base/Rtl/Pool.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliFile.h"

#include <stdint.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace ItemClient {

struct CBag;
struct CInventory;
struct CEquipSpec;

enum : uint8_t {
    ITEM_FLAG_INTERNAL_ASSIGNED = 0x1,
    ITEM_FLAG_INTERNAL_DETAILS = 0x2,
    ITEM_FLAG_INTERNAL_INVENTORY = 0x4,
};

struct CItem {
    uint32_t itemId;
    uint32_t agentId;
    CBag* ownBag;
    CBag* containingBag;
    uint32_t* code;  // ends with ITEM_CODE_TERMINATOR; null without details
    uint32_t codeCount;
    std::u16string* customText;
    ItemCliData data;  // fileId to definition, handed out whole by ItemCliGetData
    std::u16string* baseName;
    std::u16string* name;
    std::u16string* singularName;
    std::u16string* description;
    uint8_t internalFlags;
    uint32_t nameValue;
    uint16_t formula;
    uint8_t formulaVariant;
    uint16_t quantity;
    uint8_t equipSetMask;
    uint8_t kind;
    uint8_t slot;

    bool IsAssigned() const { return internalFlags & ITEM_FLAG_INTERNAL_ASSIGNED; }
    bool IsDetailHigh() const { return internalFlags & ITEM_FLAG_INTERNAL_DETAILS; }
    bool IsInInventory() const { return internalFlags & ITEM_FLAG_INTERNAL_INVENTORY; }
};

struct CBag {
    uint32_t type;
    uint32_t bagSlot;  // ITEM_BAG_SLOT_NONE when outside the inventory's slots
    uint32_t bagId;
    CItem* ownItem;
    uint32_t itemCount;
    CInventory* inventory;
    std::vector<CItem*> slots;
};

struct CInventory {
    uint32_t inventoryId = 0;
    CBag* bags[ITEM_BAG_SLOTS] = {};
    CBag* bagEquip = nullptr;
    CItem* heldItem = nullptr;
    uint32_t storageBagCount = 0;
    CItem* weaponSets[ITEM_PLAYER_EQUIP_SETS][2] = {};
    uint32_t activeWeaponSet = 0;
    uint32_t notPlayer = 0;
    uint32_t goldCarried = 0;
    uint32_t goldStorage = 0;
    CEquipSpec* equipSpec = nullptr;  // the PvP equipment, once the windows asked for it
};

// Items by their server-chosen 32-bit id: open addressing with linear probing, the capacity a
// power of two kept at most half full, deleted positions marked so that probes pass them.
class CItemTable {
public:
    CItemTable() = default;
    ~CItemTable() { Clear(); }
    CItemTable(const CItemTable&) = delete;
    CItemTable& operator=(const CItemTable&) = delete;

    CItem* Get(uint32_t itemId) const {
        if (!m_capacity || !itemId)
            return nullptr;
        uint32_t mask = m_capacity - 1;
        for (uint32_t at = Hash(itemId) & mask;; at = (at + 1) & mask) {
            uint32_t key = m_keys[at];
            if (key == itemId)
                return m_items[at];
            if (!key && !m_items[at])
                return nullptr;
        }
    }
    // The id must not be in the table.
    void Add(uint32_t itemId, CItem* item);
    // True when the id was in the table.
    bool Remove(uint32_t itemId);
    unsigned Count() const { return m_count; }
    // Every item, in no particular order; the table must not change during the walk.
    template <class F>
    void ForEach(F&& fn) const {
        for (uint32_t i = 0; i < m_capacity; ++i) {
            if (m_keys[i])
                fn(m_items[i]);
        }
    }
    void Clear();

private:
    // Keys and items in arrays of their own, so that probes walk the dense keys. A deleted
    // position: key 0 (no item has id 0) with a non-null marker item.
    static uint32_t Hash(uint32_t key) {
        key ^= key >> 16;
        key *= 0x7feb352d;
        key ^= key >> 15;
        key *= 0x846ca68b;
        key ^= key >> 16;
        return key;
    }
    void Grow(uint32_t capacity);

    uint32_t* m_keys = nullptr;
    CItem** m_items = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    uint32_t m_used = 0;  // items and deleted marks
};

struct MarketEntry {
    uint32_t key;
    uint32_t value1;
    uint32_t value2;
    uint32_t time;
};

struct MarketList {
    std::vector<MarketEntry> entries;
    uint32_t value = 0;
};

struct BookPage {
    std::u16string texts[4];
};

}  // namespace ItemClient

class ItemCliAssignTimer;
class CItemName;

struct ItemCliContext {
    std::unordered_map<uint32_t, ItemCliAssignTimer*> timerTable;
    std::vector<ItemClient::CBag*> bagArray;  // null positions are free
    Pool bagPool;
    // Books by number, then pages; ITEM_BOOKS rows at most.
    std::vector<std::vector<ItemClient::BookPage>> bookPages;
    ItemClient::CFileTable fileTable;
    ItemClient::CItemTable itemTable;
    Pool itemPool;
    std::unordered_map<uint32_t, ItemClient::CInventory*> inventoryTable;
    ItemClient::CInventory* playerInventory = nullptr;
    std::vector<ItemClient::MarketEntry> marketPending;
    bool marketFull = false;  // entries were dropped since the last list (logged once)
    ItemClient::MarketList* marketLists[ITEM_MARKET_LISTS] = {};
    CItemName* nameComposer = nullptr;  // made at its first use
};

void* IItemCliContextCreate();
void IItemCliContextFree(void* context);
// The current property context's record; a context without the item slot stops the program.
ItemCliContext* IItemCliGetContext();
