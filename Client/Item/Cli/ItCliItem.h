#pragma once
// The item records' life inside the item client: creation from the server's general data,
// details, destruction, and the announcement of a change.

#include "Base/Rtl/Array.h"
#include "Client/Item/Cli/ItCliContext.h"

struct ItemCliGeneral {
    uint32_t itemId;
    uint32_t fileWord;  // top bit: register the model file
    uint32_t type;
    uint32_t generalByte;
    uint32_t generalWord;
    uint32_t formulaWord;  // 0 none, else formula + 1
    uint32_t formulaVariant;
    uint32_t flags;
    uint32_t unitValue;
};

constexpr uint32_t ITEM_FILE_REGISTER = 0x80000000;

ItemClient::CItem* IItemCliFind(ItemCliContext* context, uint32_t itemId);
// Creates the item or updates it in place; *existed tells which.
ItemClient::CItem* IItemCliSetGeneral(ItemCliContext* context, const ItemCliGeneral& general, bool* existed);
// The words must pass ItemCodeIsValid.
void IItemCliSetDetails(ItemCliContext* context, ItemClient::CItem* item, uint32_t definition, uint32_t quantity,
                        const char16_t* baseName, unsigned codeCount, const uint32_t* code);
// Cancels an assignment, drops the details, leaves the table and returns the record to its
// pool. The caller has taken the item out of its bag and its inventory's references.
void IItemCliDestroy(ItemCliContext* context, ItemClient::CItem* item);
// UI_MSG_ITEM_CHANGED {item id}, after refreshing its view on the ground, before the
// composite models re-read it.
void IItemCliAnnounceChanged(const ItemClient::CItem* item);
void IItemCliDropDetails(ItemClient::CItem* item);
// Composes the item's texts; the singular name only with all.
void IItemCliCompose(ItemClient::CItem* item, bool all);
// Appends the coded money text of ItemCliGetMoneyText to a coded-text buffer.
void IItemCliEncodeMoney(TArray<char16_t>* buffer, uint32_t amount, bool flag);
void IItemCliFreeAllItems(ItemCliContext* context);
