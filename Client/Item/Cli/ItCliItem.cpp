// Item records: the sparse item table, creation from general data, details, destruction,
// the item type table and the item accessors the windows call.

#include "Client/Item/Cli/ItCliItem.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvItemCalls.h"
#include "Client/Composite/CpsItem.h"
#include "Client/Item/Cli/ItCliAssign.h"
#include "Client/Item/Cli/ItCliBag.h"
#include "Client/Item/ItemCode.h"
#include "Client/Item/ItemName.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextContext.h"

#include <string.h>

using namespace ItemClient;

// The item table

void CItemTable::Grow(uint32_t capacity) {
    uint32_t* oldKeys = m_keys;
    CItem** oldItems = m_items;
    uint32_t oldCapacity = m_capacity;
    m_keys = new uint32_t[capacity]();
    m_items = new CItem*[capacity]();
    m_capacity = capacity;
    m_count = m_used = 0;
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        if (oldKeys[i])
            Add(oldKeys[i], oldItems[i]);
    }
    delete[] oldKeys;
    delete[] oldItems;
}

static CItem* const DELETED = reinterpret_cast<CItem*>(alignof(CItem));

void CItemTable::Add(uint32_t itemId, CItem* item) {
    ASSERT(itemId && item);
    if ((m_used + 1) * 2 > m_capacity) {
        // Doubles when the items fill a quarter; otherwise a rehash at the same size clears
        // the deleted marks.
        Grow(!m_capacity ? 64 : (m_count + 1) * 4 > m_capacity ? m_capacity * 2 : m_capacity);
    }
    uint32_t mask = m_capacity - 1;
    uint32_t at = Hash(itemId) & mask;
    while (m_keys[at]) {
        ASSERT(m_keys[at] != itemId);
        at = (at + 1) & mask;
    }
    if (!m_items[at])
        ++m_used;
    m_keys[at] = itemId;
    m_items[at] = item;
    ++m_count;
}

bool CItemTable::Remove(uint32_t itemId) {
    if (!m_capacity || !itemId)
        return false;
    uint32_t mask = m_capacity - 1;
    for (uint32_t at = Hash(itemId) & mask;; at = (at + 1) & mask) {
        if (m_keys[at] == itemId) {
            m_keys[at] = 0;
            m_items[at] = DELETED;
            --m_count;
            return true;
        }
        if (!m_keys[at] && !m_items[at])
            return false;
    }
}

void CItemTable::Clear() {
    delete[] m_keys;
    delete[] m_items;
    m_keys = nullptr;
    m_items = nullptr;
    m_capacity = m_count = m_used = 0;
}

// The item type table

namespace {
struct TypeRow {
    uint32_t type;
    ItemTypeInfo info;
};
constexpr ItemTypeInfo EMPTY_TYPE = {ITEM_EQUIP_SLOT_NONE, ITEM_TEXT_NONE, 0, 0};
constexpr TypeRow TYPE_ROWS[] = {
    {0, {2, 37284, 0x2, 0}},           {1, {0, ITEM_TEXT_NONE, 0, 0x400}},  {2, {0, 37285, 0x2000000, 0x1E9}},
    {4, {5, 37287, 0x2, 0x182}},        {5, {0, 37288, 0x2200000, 0x1E9}},   {6, {0, ITEM_TEXT_NONE, 0x800, 0x400}},
    {7, {2, 37289, 0x2, 0x182}},        {8, {9, 37290, 0x1000000, 0}},      {9, {9, 37291, 0x1080000, 0}},
    {10, {9, 37292, 0x1080000, 0}},     {11, {9, 37293, 0x80000, 0}},       {12, {1, 37294, 0, 0x351}},
    {13, {6, 37295, 0x2, 0x182}},       {15, {0, 37297, 0x2200000, 0x1E9}}, {16, {4, 37308, 0x2, 0x182}},
    {17, {9, 37309, 0, 0}},             {18, {9, 37310, 0x1080000, 0}},     {19, {3, 37311, 0x2, 0x182}},
    {20, {9, 37312, 0x80000, 0}},       {21, {9, 37313, 0, 0}},             {22, {0, 37314, 0x2000000, 0x365}},
    {24, {1, 37316, 0, 0x351}},         {25, {2, ITEM_TEXT_NONE, 0, 0x400}}, {26, {0, 37317, 0x2200000, 0x1E5}},
    {27, {0, 37318, 0x2000000, 0x1E9}}, {28, {0, 37319, 0, 0x400}},         {29, {9, 37320, 0x1000000, 0}},
    {30, {9, 37322, 0x80000, 0}},       {31, {9, 37379, 0x1080000, 0}},     {32, {0, 37380, 0x2200000, 0x1E9}},
    {33, {9, ITEM_TEXT_NONE, 0x1000000, 0}}, {34, {9, 37381, 0x1000000, 0}}, {35, {0, 37382, 0x2200000, 0x1E9}},
    {36, {0, 37383, 0x2000000, 0x1E9}}, {37, {9, 37395, 0, 0x400}},         {38, {9, 37384, 0, 0x400}},
    {39, {9, 37403, 0, 0x400}},         {40, {9, 37397, 0, 0x400}},         {41, {9, 56061, 0, 0x400}},
    {42, {0, 57908, 0, 0x400}},         {43, {9, 69414, 0x1000000, 0}},     {44, {7, 89031, 0x2, 0x2}},
    {45, {8, 89032, 0x2, 0x2}},
};

struct TypeTable {
    ItemTypeInfo rows[ITEM_TYPES];
    constexpr TypeTable() : rows() {
        for (ItemTypeInfo& row : rows)
            row = EMPTY_TYPE;
        for (const TypeRow& r : TYPE_ROWS)
            rows[r.type] = r.info;
    }
};
constexpr TypeTable TYPE_TABLE;
}  // namespace

const ItemTypeInfo& ItemCliTypeGetInfo(uint32_t type) {
    // The type is a server byte: the rows beyond the table read as empty.
    return type < ITEM_TYPES ? TYPE_TABLE.rows[type] : EMPTY_TYPE;
}

uint32_t ItemCliTypeGetEquipSlot(uint32_t type) {
    return ItemCliTypeGetInfo(type).equipSlot;
}

// Records

CItem* IItemCliFind(ItemCliContext* context, uint32_t itemId) {
    return context->itemTable.Get(itemId);
}

static void FreeText(std::u16string** text) {
    delete *text;
    *text = nullptr;
}

void IItemCliDropDetails(CItem* item) {
    delete[] item->code;
    item->code = nullptr;
    item->codeCount = 0;
    FreeText(&item->customText);
    FreeText(&item->baseName);
    FreeText(&item->name);
    FreeText(&item->singularName);
    FreeText(&item->description);
    item->internalFlags &= ~ITEM_FLAG_INTERNAL_DETAILS;
}

CItem* IItemCliSetGeneral(ItemCliContext* context, const ItemCliGeneral& g, bool* existed) {
    CItem* item = context->itemTable.Get(g.itemId);
    *existed = item != nullptr;
    if (item) {
        if (item->IsAssigned())
            IItemCliCancelAssign(context, item);
        IItemCliDropDetails(item);
    } else {
        item = (CItem*)PoolAlloc(&context->itemPool, sizeof(CItem), "ItemClient::CItem");
        memset((void*)item, 0, sizeof(CItem));
        item->itemId = g.itemId;
        context->itemTable.Add(g.itemId, item);
    }
    item->data.fileId = g.fileWord & ~ITEM_FILE_REGISTER;
    item->data.type = (uint8_t)g.type;
    item->data.generalByte = (uint8_t)g.generalByte;
    item->data.generalWord = (uint16_t)g.generalWord;
    item->data.unitValue = g.unitValue;
    item->data.flags = g.flags;
    item->quantity = 1;
    item->formula = ITEM_FORMULAS;
    item->formulaVariant = 0;
    item->kind = ITEM_KIND_ANY;
    if (g.formulaWord) {
        item->formula = (uint16_t)(g.formulaWord - 1);
        item->formulaVariant = (uint8_t)g.formulaVariant;
    }
    if (!item->IsInInventory()) {
        // A bag outside every inventory still holds its items: it lets this one go.
        if (CBag* bag = item->containingBag) {
            if (item->slot < bag->slots.size() && bag->slots[item->slot] == item) {
                bag->slots[item->slot] = nullptr;
                --bag->itemCount;
            }
        }
        item->containingBag = nullptr;
        item->slot = 0;
        item->equipSetMask = 0;
    }
    if ((g.fileWord & ITEM_FILE_REGISTER) && !(g.flags & ITEM_FLAG_COMPOSITE)) {
        uint32_t fileId = item->data.fileId;
        IItemCliRegisterFiles(context, g.itemId, 1, &fileId);
    }
    return item;
}

void IItemCliCompose(CItem* item, bool all) {
    ItemNameCompose(item, all);
}

void IItemCliSetDetails(ItemCliContext* context, CItem* item, uint32_t definition, uint32_t quantity,
                        const char16_t* baseName, unsigned codeCount, const uint32_t* code) {
    ASSERT(ItemCodeIsValid(code, codeCount));
    IItemCliDropDetails(item);
    item->data.definition = definition;
    item->quantity = (uint16_t)quantity;
    item->code = new uint32_t[codeCount + 1];
    if (codeCount)
        memcpy(item->code, code, codeCount * sizeof(uint32_t));
    item->code[codeCount] = ITEM_CODE_TERMINATOR;
    item->codeCount = codeCount + 1;
    // The name is composed into coded text: one that is not coded text takes text 0's place.
    if (baseName && TextValidateCoded(baseName)) {
        item->baseName = new std::u16string(baseName);
    } else {
        LogWrite(LOG_TYPE_ERROR, "ItemCliSetDetails (item %u): base name is not coded text", item->itemId);
        TArray<char16_t> zero;
        TextEncodeString(&zero, 0);
        item->baseName = new std::u16string(zero.Ptr());
    }
    item->internalFlags |= ITEM_FLAG_INTERNAL_DETAILS;
    IItemCliCompose(item, true);
    if (item->data.type == ITEM_TYPE_BOOK) {
        // The book number is the server's: one that names no book registers nothing.
        uint32_t number = ItemCodeGetModValue(item->code, 647, ITEM_BOOKS);
        if (const ConstItemBook* book = number != ITEM_BOOKS ? ConstItemFindBook(number) : nullptr) {
            std::vector<uint32_t> files;
            for (const ConstItemBookPage* page = book->pagesBegin; page != book->pagesEnd; ++page) {
                if (page->id)
                    files.push_back(page->id);
            }
            if (book->picture)
                files.push_back(book->picture);
            if (!files.empty())
                IItemCliRegisterFiles(context, item->itemId, (unsigned)files.size(), files.data());
        }
    }
}

void IItemCliDestroy(ItemCliContext* context, CItem* item) {
    if (item->IsAssigned())
        IItemCliCancelAssign(context, item);
    IItemCliDropDetails(item);
    bool removed = context->itemTable.Remove(item->itemId);
    ASSERT_MSG(removed, "m_itemArray[itemId] == item");
    PoolFree(&context->itemPool, item);
}

void IItemCliFreeAllItems(ItemCliContext* context) {
    std::vector<CItem*> items;
    items.reserve(context->itemTable.Count());
    context->itemTable.ForEach([&](CItem* item) { items.push_back(item); });
    for (CItem* item : items) {
        if (item->IsAssigned())
            IItemCliCancelAssign(context, item);
        IItemCliDropDetails(item);
    }
    context->itemTable.Clear();
    PoolFreeAll(&context->itemPool);
}

void IItemCliAnnounceChanged(const CItem* item) {
    if (item->agentId)
        AvItemReload(item->agentId);
    uint32_t payload[1] = {item->itemId};
    FrameBroadcastMessage(UI_MSG_ITEM_CHANGED, (uintptr_t)payload, 0);
    CompositeRefreshItem(item->itemId);
}

// Accessors

static CItem* Need(uint32_t itemId) {
    CItem* item = IItemCliGetContext()->itemTable.Get(itemId);
    ASSERT_MSG(item, "item");
    return item;
}

static CItem* NeedDetails(uint32_t itemId) {
    CItem* item = Need(itemId);
    ASSERT_MSG(item->IsDetailHigh(), "item->IsDetailHigh()");
    return item;
}

bool ItemCliValidate(uint32_t itemId) {
    return IItemCliGetContext()->itemTable.Get(itemId) != nullptr;
}

const ItemCliData& ItemCliGetData(uint32_t itemId) {
    return Need(itemId)->data;
}

uint32_t ItemCliGetQuantity(uint32_t itemId) {
    return Need(itemId)->quantity;
}

uint32_t ItemCliGetFormula(uint32_t itemId) {
    return Need(itemId)->formula;
}

uint32_t ItemCliGetFormulaVariant(uint32_t itemId) {
    CItem* item = Need(itemId);
    return item->formula == ITEM_FORMULAS ? 0 : item->formulaVariant;
}

uint32_t ItemCliGetKind(uint32_t itemId) {
    return NeedDetails(itemId)->kind;
}

uint32_t ItemCliGetEquipSetMask(uint32_t itemId) {
    return Need(itemId)->equipSetMask;
}

uint32_t ItemCliGetSlot(uint32_t itemId) {
    return Need(itemId)->slot;
}

bool ItemCliIsInInventory(uint32_t itemId) {
    return Need(itemId)->IsInInventory();
}

bool ItemCliHasDetails(uint32_t itemId) {
    CItem* item = IItemCliGetContext()->itemTable.Get(itemId);
    return item && item->IsDetailHigh();
}

bool ItemCliIsAssigned(uint32_t itemId) {
    CItem* item = IItemCliGetContext()->itemTable.Get(itemId);
    return item && item->IsAssigned();
}

uint32_t ItemCliGetAgent(uint32_t itemId) {
    CItem* item = IItemCliGetContext()->itemTable.Get(itemId);
    return item ? item->agentId : 0;
}

uint32_t ItemCliGetNameValue(uint32_t itemId) {
    return Need(itemId)->nameValue;
}

const char16_t* ItemCliGetCustomText(uint32_t itemId) {
    CItem* item = Need(itemId);
    return item->customText ? item->customText->c_str() : nullptr;
}

const char16_t* ItemCliGetBaseName(uint32_t itemId) {
    return NeedDetails(itemId)->baseName->c_str();
}

uint32_t ItemCliGetInventoryOf(uint32_t itemId) {
    CItem* item = IItemCliGetContext()->itemTable.Get(itemId);
    if (!item)
        return 0;
    CBag* bag = item->containingBag ? item->containingBag : item->ownBag;
    return bag && bag->inventory ? bag->inventory->inventoryId : 0;
}

uint32_t ItemCliGetBagSlot(uint32_t itemId) {
    CItem* item = Need(itemId);
    return item->containingBag ? item->containingBag->bagSlot : ITEM_BAG_SLOT_NONE;
}

bool ItemCliIsBasicBagSlot(uint32_t bagSlot) {
    return bagSlot <= ITEM_BAG_SLOT_BASIC_LAST;
}

uint32_t ItemCliGetEquippedSlot(uint32_t itemId) {
    CItem* item = Need(itemId);
    return item->containingBag && item->containingBag->type == ITEM_BAG_TYPE_EQUIP ? item->slot
                                                                                   : ITEM_EQUIP_SLOT_NONE;
}

void ItemCliGetBagLocation(uint32_t itemId, uint32_t* slot, uint32_t* count) {
    CItem* item = Need(itemId);
    if (item->data.type == ITEM_TYPE_BAG && item->ownBag) {
        *slot = item->ownBag->bagSlot;
        *count = item->ownBag->itemCount;
    } else {
        *slot = ITEM_BAG_SLOT_NONE;
        *count = 0;
    }
}

bool ItemCliIsUsable(uint32_t itemId) {
    CItem* item = NeedDetails(itemId);
    if (item->containingBag && item->containingBag->bagSlot == 6)
        return false;
    return ItemCliTypeGetEquipSlot(item->data.type) != ITEM_EQUIP_SLOT_NONE && item->data.type != 0;
}

uint32_t ItemCliGetEquipSlotMask(uint32_t itemId) {
    uint32_t slot = ItemCliTypeGetEquipSlot(NeedDetails(itemId)->data.type);
    return slot == ITEM_EQUIP_SLOT_NONE ? 0 : 1u << slot;
}

bool ItemCliCanCustomize(uint32_t itemId) {
    CItem* item = Need(itemId);
    if (item->quantity > 1 || item->customText)
        return false;
    return !(item->data.flags & ITEM_FLAG_NO_CUSTOMIZE);
}

bool ItemCliIsCustomized(uint32_t itemId) {
    return NeedDetails(itemId)->customText != nullptr;
}

static bool Definition(uint32_t itemId, uint32_t* value, bool flagged) {
    CItem* item = IItemCliGetContext()->itemTable.Get(itemId);
    if (item && item->IsDetailHigh() && ((item->data.flags & ITEM_FLAG_DEFINITION_FLAGGED) != 0) == flagged) {
        *value = item->data.definition;
        return true;
    }
    *value = 0;
    return false;
}

bool ItemCliGetTrophyDef(uint32_t itemId, uint32_t* value) {
    return Definition(itemId, value, false);
}

bool ItemCliGetDetailValueFlagged(uint32_t itemId, uint32_t* value) {
    return Definition(itemId, value, true);
}

uint32_t ItemCliGetDamageType(uint32_t itemId) {
    return ItemCodeGetArg(NeedDetails(itemId)->code, 587, ITEM_DAMAGE_TYPE_NONE);
}

uint32_t ItemCliGetComponents(uint32_t itemId, uint32_t* out) {
    ASSERT(out);
    const uint32_t* word = ItemCodeFind(NeedDetails(itemId)->code, 590);
    *out = word ? ItemCodeGetValue(*word) : 0;
    return word ? *out : ITEM_DAMAGE_TYPE_NONE;
}

uint32_t ItemCliGetMod592(uint32_t itemId) {
    return ItemCodeGetArg(NeedDetails(itemId)->code, 592, 41);
}

uint32_t ItemCliGetMod598(uint32_t itemId) {
    return ItemCodeGetModValue(NeedDetails(itemId)->code, 598, 0);
}

uint32_t ItemCliGetMod603(uint32_t itemId) {
    CItem* item = NeedDetails(itemId);
    return item->data.type == ITEM_TYPE_COMPONENT ? ItemCodeGetArg(item->code, 603, ITEM_TYPE_NONE) : ITEM_TYPE_NONE;
}

uint32_t ItemCliGetCategory(uint32_t itemId) {
    return ItemCodeGetArg(NeedDetails(itemId)->code, 606, 10);
}

uint32_t ItemCliGetMod614(uint32_t itemId) {
    return ItemCodeGetModValue(NeedDetails(itemId)->code, 614, 0);
}

uint32_t ItemCliGetBook(uint32_t itemId) {
    return ItemCodeGetModValue(NeedDetails(itemId)->code, 647, ITEM_BOOKS);
}

uint32_t ItemCliGetMod648(uint32_t itemId) {
    return ItemCodeGetModValue(NeedDetails(itemId)->code, 648, 0);
}

bool ItemCliGetBookPageTexts(uint32_t itemId, uint32_t page, const char16_t* out[4]) {
    uint32_t book = ItemCliGetBook(itemId);
    ItemCliContext* context = IItemCliGetContext();
    for (unsigned i = 0; i < 4; ++i)
        out[i] = nullptr;
    if (book >= context->bookPages.size() || page >= context->bookPages[book].size())
        return false;
    const BookPage& texts = context->bookPages[book][page];
    for (unsigned i = 0; i < 4; ++i)
        out[i] = texts.texts[i].c_str();
    return true;
}

bool ItemCliCanApplyComponent(uint32_t baseItemId, uint32_t componentItemId) {
    const CItem* base = NeedDetails(baseItemId);
    const CItem* component = NeedDetails(componentItemId);
    if (component->data.type != ITEM_TYPE_COMPONENT)
        return false;
    if (component->kind != ITEM_KIND_ANY && component->kind != base->kind)
        return false;
    uint32_t classes = component->data.flags & (0x10000 | 0x100000 | 0x4000000);
    uint32_t baseFlags = base->data.flags;
    uint32_t compat = ItemCliTypeGetInfo(base->data.type).compatibility;
    unsigned bit;
    if (classes == 0x4000000) {
        if (!(baseFlags & 0x8000000))
            return false;
        bit = 6;
    } else if (classes == 0x10000) {
        if ((baseFlags & 0x4000) || ((baseFlags & 0x40) && (baseFlags & 0x2) && !(baseFlags & 0x400)))
            return false;
        bit = 7;
    } else if (classes == 0x100000) {
        if (((compat & 0x200) && !(baseFlags & 0x400)) || (baseFlags & 0x8000))
            return false;
        bit = 8;
    } else {
        return false;
    }
    if (!(compat & (1u << bit)))
        return false;
    // Any word of modifier 603 whose target matches: the type itself, or a group of types.
    static const struct {
        uint32_t target;
        unsigned bit;
    } GROUPS[] = {{0, 1}, {37, 5}, {38, 3}, {39, 4}, {40, 0}, {41, 2}};
    for (const uint32_t* word = component->code; !ItemCodeIsTerminator(*word); ++word) {
        if (ItemCodeGetModifier(*word) != 603)
            continue;
        uint32_t target = ItemCodeGetArg1(*word);
        if (target == base->data.type)
            return true;
        for (const auto& group : GROUPS) {
            if (group.target == target && (compat & (1u << group.bit)))
                return true;
        }
    }
    return false;
}

void IItemCliEncodeMoney(TArray<char16_t>* buffer, uint32_t amount, bool flag) {
    uint32_t thousands = amount / 1000, rest = amount % 1000;
    if (!thousands)
        TextEncodeString(buffer, 2498, {{TEXT_PARAM_NUM1, rest}});
    else if (!rest)
        TextEncodeString(buffer, 2499, {{TEXT_PARAM_NUM1, thousands}});
    else
        TextEncodeString(buffer, flag ? 2500 : 2501, {{TEXT_PARAM_NUM1, thousands}, {TEXT_PARAM_NUM2, rest}});
}

const char16_t* ItemCliGetMoneyText(uint32_t amount, bool flag) {
    TArray<char16_t>* buffer = TextGetScratchBuffer();
    buffer->SetCount(0);
    IItemCliEncodeMoney(buffer, amount, flag);
    return buffer->Ptr();
}
