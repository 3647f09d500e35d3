// The item client's names and descriptions: the texts each item keeps, composed with every
// mask bit, and the accessors that compose for other masks, quantities and levels.

#include "Client/Item/ItemName.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Engine/Text/Text.h"

#include <string>

using namespace ItemClient;

static CItemName* Composer(ItemCliContext* context) {
    if (!context->nameComposer)
        context->nameComposer = ItemNameCreate();
    return context->nameComposer;
}

static void Compose(const CItem* item, uint32_t mask, uint32_t quantity, uint32_t level, ItemNameTexts* out) {
    ItemNameInput input = {};
    input.baseName = item->baseName->c_str();
    input.quantity = quantity ? quantity : item->quantity;
    input.type = item->data.type;
    input.level = level;
    input.mask = mask;
    input.itemFlags = item->data.flags;
    input.unitValue = item->data.unitValue;
    input.nameValue = item->nameValue;
    input.codeCount = item->codeCount;
    input.code = item->code;
    input.itemId = item->itemId;
    ItemNameComposeTexts(Composer(IItemCliGetContext()), input, out);
}

static void Store(std::u16string** text, const char16_t* coded) {
    if (!*text)
        *text = new std::u16string;
    if (coded)
        **text = coded;
    else
        (*text)->clear();
}

void ItemNameCompose(CItem* item, bool all) {
    ItemNameTexts texts;
    Compose(item, ITEM_NAME_MASK_ALL, 0, 0, &texts);
    Store(&item->name, texts.name);
    Store(&item->description, texts.description);
    if (all)
        Store(&item->singularName, texts.singularName);
}

static const CItem* NeedDetails(uint32_t itemId) {
    const CItem* item = IItemCliGetContext()->itemTable.Get(itemId);
    ASSERT_MSG(item, "ptr");
    ASSERT_MSG(item->IsDetailHigh(), "ptr->IsDetailHigh()");
    return item;
}

static const char16_t* Cached(const std::u16string* text) {
    return text && !text->empty() ? text->c_str() : nullptr;
}

const char16_t* ItemCliGetName(uint32_t itemId, uint32_t mask, uint32_t quantity) {
    const CItem* item = NeedDetails(itemId);
    const uint32_t both = ITEM_NAME_MASK_COLOR | ITEM_NAME_MASK_QUANTITY_NAME;
    if ((mask & both) == both && !quantity)
        return item->name->c_str();
    ItemNameTexts texts;
    Compose(item, mask, quantity, 0, &texts);
    return (mask & ITEM_NAME_MASK_QUANTITY_NAME) ? texts.name : texts.singularName;
}

// The custom text and the text of flag 0x40000000 after the description, as the mask asks.
static const char16_t* AddTexts(const CItem* item, uint32_t mask, const char16_t* description) {
    bool custom = (mask & ITEM_NAME_MASK_CUSTOM_TEXT) && item->customText;
    bool flagged = (mask & ITEM_NAME_MASK_FLAG_TEXT) && (item->data.flags & 0x40000000);
    if (!custom && !flagged)
        return description;
    TArray<char16_t>* extra = ItemNameGetExtraBuffer(Composer(IItemCliGetContext()));
    extra->SetCount(0);
    if (description)
        TextEncodeConcat(extra, description);
    if (custom) {
        if (extra->Count())
            TextEncodeString(extra, 2);
        TextEncodeString(extra, 2503, {{TEXT_PARAM_STR1, item->customText->c_str()}});
    }
    if (flagged) {
        if (extra->Count())
            TextEncodeString(extra, 2);
        TextEncodeString(extra, 77462);
    }
    return extra->Ptr();
}

void ItemCliGetDescription(uint32_t itemId, uint32_t mask, uint32_t quantity, uint32_t level, const char16_t** name,
                           const char16_t** description) {
    const CItem* item = NeedDetails(itemId);
    const char16_t* outName;
    const char16_t* outDescription;
    // The cached texts were composed at level 0: another level composes anew.
    if ((mask & 0xFD) == 0xFD && !quantity && !level) {
        outName = (mask & ITEM_NAME_MASK_QUANTITY_NAME) ? item->name->c_str() : item->singularName->c_str();
        outDescription = Cached(item->description);
    } else {
        ItemNameTexts texts;
        Compose(item, mask, quantity, level, &texts);
        outName = (mask & ITEM_NAME_MASK_QUANTITY_NAME) ? texts.name : texts.singularName;
        outDescription = texts.description;
    }
    outDescription = AddTexts(item, mask, outDescription);
    if (name)
        *name = outName;
    if (description)
        *description = outDescription;
}

void ItemCliGetDescriptionText(uint32_t itemId, uint32_t mask, uint32_t quantity, const char16_t** name,
                               const char16_t** description) {
    ItemCliGetDescription(itemId, mask, quantity, 0, name, description);
}

const char16_t* ItemCliGetDescriptionEx(uint32_t itemId, uint32_t mask, uint32_t level) {
    const CItem* item = NeedDetails(itemId);
    const char16_t* description;
    if (!level && (mask & 0xE5) == 0xE5) {
        description = Cached(item->description);
    } else {
        ItemNameTexts texts;
        Compose(item, mask, 0, level, &texts);
        description = texts.description;
    }
    return AddTexts(item, mask, description);
}

CItemName* IItemCliGetNameComposer() {
    return Composer(IItemCliGetContext());
}
