#include "Client/Composite/CpsBase.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/Composite/CpsCache.h"
#include "Client/Const/Programmer/ConstItemColor.h"
#include "Client/Const/Tool/ConstCostume.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliConfig.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Model/ModelLink.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTime.h"

#include <stddef.h>

static_assert(COMPOSITE_EQUIP_SLOTS == ITEM_EQUIP_SLOTS);
static_assert(offsetof(ItemCliData, fileId) == offsetof(CompositeSlotData, fileId) &&
                  offsetof(ItemCliData, type) == offsetof(CompositeSlotData, type) &&
                  offsetof(ItemCliData, generalByte) == offsetof(CompositeSlotData, dye) &&
                  offsetof(ItemCliData, generalWord) == offsetof(CompositeSlotData, colour) &&
                  offsetof(ItemCliData, flags) == offsetof(CompositeSlotData, flags),
              "the slot data keep the item client's 16-byte layout");

// The skeleton's attachment points of the four links.
static const uint32_t s_actionPoint[COMPOSITE_LINKS] = {0x0932b878, 0x5f19ea9b, 0x00009a20, 0x002ae38f};

static TList<CompositeBase> s_composites(&CompositeBase::m_listLink);
static TList<CompositeBase> s_dirty(&CompositeBase::m_dirtyLink);
static unsigned s_liveCount;
static HandleRec* s_controlledPlayer;

constexpr unsigned STREAM_EXPANDED = 2;

int CompositeGetTypeLink(unsigned itemType) {
    switch (itemType) {
    case 1: case 2: case 6: case 22: case 26: case 27: case 28: case 36: case 42:
        return 1;
    case 5: case 12: case 15: case 35:
        return 0;
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return COMPOSITE_LINK_BOTH;
    default:
        return COMPOSITE_LINK_NONE;
    }
}

uint32_t CompositeGetLinkKey(unsigned link) {
    ASSERT(link < COMPOSITE_LINKS);
    return s_actionPoint[link];
}

// The links a type shows on as a mask.
static uint32_t LinkMask(unsigned itemType) {
    int link = CompositeGetTypeLink(itemType);
    return link == COMPOSITE_LINK_BOTH ? 0x3 : link == COMPOSITE_LINK_NONE ? 0 : 1u << link;
}

bool ICompositeFileIsLocal(uint32_t fileId) {
    return fileId && !(fileId & FILE_ID_RESERVED_BIT) &&
           (FileArchiveHasFile(nullptr, fileId, 0) || FileArchiveHasFile(nullptr, fileId, STREAM_EXPANDED));
}

CompositeBase::CompositeBase() {
    s_composites.Link(this);
    ++s_liveCount;
}

CompositeBase::~CompositeBase() {
    for (unsigned link = 0; link < COMPOSITE_LINKS; ++link) {
        if (m_linkModels[link]) {
            if (m_model)
                ModelUnlink(m_model, s_actionPoint[link], m_linkModels[link]);
            HandleClose(m_linkModels[link]);
        }
    }
    HandleCloseOptional(m_model);
    m_listLink.Unlink();
    m_dirtyLink.Unlink();
    --s_liveCount;
    if (!s_composites.Head())
        CompositeCacheClear();
}

uint32_t CompositeBase::GetItemClassFlags(unsigned slot) {
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS);
    if (!m_slotItemData[slot].fileId)
        return 0;
    int link = CompositeGetTypeLink(m_slotItemData[slot].type);
    if (link == COMPOSITE_LINK_NONE)
        return 0;
    if (link == COMPOSITE_LINK_BOTH)
        link = 0;
    return m_linkModels[link] ? ModelGetGeometryFlags(m_linkModels[link]) : 0;
}

void CompositeBase::ApplySlot(unsigned slot) {
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS);
    ASSERT(m_slotItemData[slot].fileId);
    uint32_t mask = LinkMask(m_slotItemData[slot].type);
    for (unsigned link = 0; link < COMPOSITE_LINKS; ++link) {
        if (mask & (1u << link))
            m_linkSlot[link] = (uint8_t)slot;
    }
    MarkLinksDirty(mask);
}

void CompositeBase::RefreshSlot(unsigned slot) {
    uint32_t mask = 0;
    for (unsigned link = 0; link < COMPOSITE_LINKS; ++link) {
        if (m_linkSlot[link] == slot)
            mask |= 1u << link;
    }
    MarkLinksDirty(mask);
}

void CompositeBase::RemoveItem(unsigned slot) {
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS);
    if (!m_slotItemData[slot].fileId)
        return;
    uint32_t mask = LinkMask(m_slotItemData[slot].type);
    for (unsigned link = 0; link < COMPOSITE_LINKS; ++link) {
        if (mask & (1u << link))
            m_linkSlot[link] = COMPOSITE_LINK_SLOT_NONE;
    }
    MarkLinksDirty(mask);
}

// Linked items keep the size they were made for on characters of unusual height.
static float LinkScale(HModel model) {
    float scale = ModelGetSkeletonScale(model);
    if (scale != 1.0f)
        return scale;
    float radius = 0, top = 0, bottom = 0;
    ModelGetBounds(model, 0, &radius, &top, &bottom);
    float height = (top - bottom) * ModelGetScale(model);
    if (height >= 48 && height <= 96)
        return 1.0f;
    scale = height / 72;
    return scale < 0.8f ? 0.8f : scale > 1.2f ? 1.2f : scale;
}

// Dyes the link model's armour texture with the slot's colour.
static void DyeLink(HModel link, const CompositeSlotData& data) {
    HGrTexture blit = nullptr, source = nullptr;
    ModelGetBlitTexture(link, 1, &blit, &source);
    if (!blit) {
        LogWrite(LOG_TYPE_ERROR,
                 "Linked item specifies a custom color but uses a model file %xthat does not define an armor texture.",
                 data.fileId);
        HandleCloseOptional(source);
        return;
    }
    ColorAdjust adjust;
    if (ConstItemColorUnpack(data.colour, data.flags, data.dye, &adjust)) {
        if (source) {
            // Dye a copy of the undyed source and paint it over the instance's texture.
            HGrTexture dyed = GrTextureDuplicate(source);
            GrTextureAdjustColor(dyed, adjust.brightness, adjust.contrast, adjust.hue, adjust.saturation,
                                 adjust.lightness);
            GrTextureBltWhole(blit, {0, 0}, dyed, 0);
            HandleClose(dyed);
        } else {
            GrTextureAdjustColor(blit, adjust.brightness, adjust.contrast, adjust.hue, adjust.saturation,
                                 adjust.lightness);
        }
    }
    HandleClose(blit);
    HandleCloseOptional(source);
}

bool CompositeBase::Update() {
    for (unsigned link = 0; link < COMPOSITE_LINKS && m_dirtyLinks; ++link) {
        uint32_t bit = 1u << link;
        if (!(m_dirtyLinks & bit))
            continue;
        m_dirtyLinks &= ~bit;
        if (m_linkModels[link]) {
            ModelUnlink(m_model, s_actionPoint[link], m_linkModels[link]);
            HandleClose(m_linkModels[link]);
            m_linkModels[link] = nullptr;
        }
        unsigned slot = m_linkSlot[link];
        if (slot == COMPOSITE_LINK_SLOT_NONE)
            continue;
        const CompositeSlotData& data = m_slotItemData[slot];
        // A file still downloading is left out until the slot is applied again.
        if (!ICompositeFileIsLocal(data.fileId))
            continue;
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, data.fileId);
        HModel model = ModelCreate(path, {0, 0, 0}, MODEL_INSTANCE_FLAG_NO_IMPOSTOR, nullptr);
        ASSERT(model);
        // A downloaded file that does not load would show the model module's placeholder.
        if (!ModelIsBuilt(model)) {
            LogWrite(LOG_TYPE_ERROR, "Linked item model %#x could not be loaded: the link stays empty", data.fileId);
            HandleClose(model);
            continue;
        }
        if (!IsLinkModelReady(model)) {
            HandleClose(model);
            continue;
        }
        ModelSetScale(model, LinkScale(m_model));
        ModelLink(m_model, s_actionPoint[link], model, 0);
        m_linkModels[link] = model;
        if (!ConstItemColorIsDefault(data.colour, data.flags))
            DyeLink(model, data);
    }
    m_dirtyLinks = 0;
    return true;
}

bool CompositeBase::IsLinkModelReady(HModel) {
    return true;
}

unsigned CompositeBase::GetProfession() {
    return COMPOSITE_PROFESSION_NONE;
}

void CompositeBase::MarkDirty() {
    s_dirty.Link(this, LIST_LINK_BEFORE, nullptr);
}

void CompositeBase::MarkLinksDirty(uint32_t mask) {
    if (!mask)
        return;
    m_dirtyLinks |= mask;
    MarkDirty();
}

// The body costume set whose first profession's part 0 is the file.
static unsigned FindBodySet(uint32_t fileId) {
    for (unsigned set = 1; set <= COSTUME_BODY_COUNT; ++set) {
        if (ConstCostumeGetBodyFile(set, 0, 1) == fileId)
            return set;
    }
    return 0;
}

uint32_t CompositeBase::FindCostume(unsigned slot, uint32_t itemId) {
    unsigned profession = GetProfession();
    if (profession < 1 || profession > 10)
        return 0;
    if (slot == COMPOSITE_SLOT_COSTUME_BODY || slot == COMPOSITE_SLOT_COSTUME_HEAD)
        return itemId ? ItemCliGetData(itemId).fileId : 0;
    // The costume's parts for slots 5, 3, 6 and 2.
    static const int8_t s_bodyPart[COMPOSITE_EQUIP_SLOTS] = {-1, -1, 3, 1, -1, 0, 2, -1, -1};
    if (s_bodyPart[slot] >= 0 && m_slotItemId[COMPOSITE_SLOT_COSTUME_BODY]) {
        unsigned set = FindBodySet(m_slotItemData[COMPOSITE_SLOT_COSTUME_BODY].fileId);
        return set ? ConstCostumeGetBodyFile(set, (unsigned)s_bodyPart[slot], profession) : 0;
    }
    if (slot == 4 && m_slotItemId[COMPOSITE_SLOT_COSTUME_HEAD]) {
        unsigned set = ConstCostumeFindHatSet(m_slotItemData[COMPOSITE_SLOT_COSTUME_HEAD].fileId, 1);
        return set ? ConstCostumeGetHatFile(set, profession) : 0;
    }
    return 0;
}

static CompositeSlotData ItemData(uint32_t itemId) {
    const ItemCliData& item = ItemCliGetData(itemId);
    CompositeSlotData data;
    data.fileId = item.fileId;
    data.type = item.type;
    data.dye = item.generalByte;
    data.colour = item.generalWord;
    data.unused = item.unitValue;
    data.flags = item.flags;
    return data;
}

// The colour of a costume part: the head's for the hat, the body's for the other parts.
static void CostumeColour(const CompositeBase& composite, unsigned slot, CompositeSlotData* data) {
    const CompositeSlotData& from =
        composite.m_slotItemData[slot == 4 ? COMPOSITE_SLOT_COSTUME_HEAD : COMPOSITE_SLOT_COSTUME_BODY];
    data->colour = from.colour;
    data->dye = from.dye;
}

void CompositeBase::SetItem(unsigned slot, uint32_t itemId, uint32_t colourOverride) {
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS);
    // A costume applies the other slots again with the items they hold: the server may have
    // destroyed one since without a word to the composite.
    if (itemId && !ItemCliValidate(itemId)) {
        LogWrite(LOG_TYPE_ERROR, "Composite: item %u of equip slot %u is gone: the slot is emptied", itemId, slot);
        itemId = 0;
    }
    uint32_t costume = FindCostume(slot, itemId);
    bool costumeChanged = m_costume[slot] != costume || costume;
    m_costume[slot] = costume;

    CompositeSlotData data = {};
    if (!itemId && !costume) {
        if (!m_slotItemId[slot] && !costumeChanged)
            return;
        RemoveItem(slot);
        m_slotItemData[slot] = {};
        m_slotItemId[slot] = 0;
    } else {
        if (itemId)
            data = ItemData(itemId);
        if (!costume) {
            if (colourOverride) {
                data.colour = (uint16_t)colourOverride;
                data.flags |= COMPOSITE_ITEM_FLAG_DYE_FORM;
            }
        } else {
            data.fileId = costume;
            data.flags |= COMPOSITE_ITEM_FLAGS_COSTUME;
            if (slot == COMPOSITE_SLOT_COSTUME_BODY || slot == COMPOSITE_SLOT_COSTUME_HEAD) {
                if (colourOverride)
                    data.colour = (uint16_t)colourOverride;
            } else {
                CostumeColour(*this, slot, &data);
            }
        }
        const CompositeSlotData& old = m_slotItemData[slot];
        bool sameItem = itemId == m_slotItemId[slot];
        bool sameColour = (old.flags & COMPOSITE_ITEM_FLAG_DYE_FORM) == (data.flags & COMPOSITE_ITEM_FLAG_DYE_FORM) &&
                          old.colour == data.colour;
        if (sameItem && !costumeChanged) {
            if (sameColour)
                return;
            m_slotItemData[slot] = data;
            RefreshSlot(slot);
            return;
        }
        if (m_slotItemId[slot] || m_slotItemData[slot].fileId)
            RemoveItem(slot);
        m_slotItemId[slot] = itemId;
        m_slotItemData[slot] = data;
        if (data.fileId)
            ApplySlot(slot);
    }
    if (!costumeChanged)
        return;
    // The costume's other parts follow it.
    if (slot == COMPOSITE_SLOT_COSTUME_BODY) {
        for (unsigned part : {5u, 3u, 6u, 2u})
            SetItem(part, m_slotItemId[part], 0);
        if (MissionCliConfigGetInt("CostumeRefreshFix", 1))
            SetItem(4, m_slotItemId[4], 0);
    } else if (slot == COMPOSITE_SLOT_COSTUME_HEAD) {
        SetItem(4, m_slotItemId[4], 0);
    }
}

void CompositeBase::RefreshItem(unsigned slot) {
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS && m_slotItemId[slot]);
    if (!ItemCliValidate(m_slotItemId[slot]))
        return SetItem(slot, m_slotItemId[slot], 0);
    CompositeSlotData data = ItemData(m_slotItemId[slot]);
    if (m_costume[slot]) {
        data.fileId = m_costume[slot];
        data.flags |= COMPOSITE_ITEM_FLAGS_COSTUME;
        if (slot != COMPOSITE_SLOT_COSTUME_BODY && slot != COMPOSITE_SLOT_COSTUME_HEAD)
            CostumeColour(*this, slot, &data);
    }
    m_slotItemData[slot] = data;
    RefreshSlot(slot);
    // The costume's parts take its new colour.
    auto follow = [&](unsigned part) {
        m_slotItemData[part].colour = data.colour;
        m_slotItemData[part].dye = data.dye;
        RefreshSlot(part);
    };
    if (slot == COMPOSITE_SLOT_COSTUME_HEAD && m_costume[slot]) {
        follow(4);
    } else if (slot == COMPOSITE_SLOT_COSTUME_BODY && m_costume[slot]) {
        for (unsigned part : {5u, 3u, 6u, 2u})
            follow(part);
    }
}

CompositeBase* ICompositeGet(HandleRec* handle) {
    if (!handle)
        handle = s_controlledPlayer;
    return handle ? static_cast<CompositeBase*>(HandleGetObject(handle, COMPOSITE_ACCESS_KEY)) : nullptr;
}

HandleRec* ICompositeCreateHandle(CompositeBase* composite, const char* typeName) {
    return HandleCreate(composite, typeName, COMPOSITE_ACCESS_KEY);
}

void ICompositeUpdateDirty() {
    for (CompositeBase* composite = s_dirty.Head(); composite;) {
        CompositeBase* next = s_dirty.Next(composite);
        if (composite->Update())
            s_dirty.Unlink(composite);
        composite = next;
    }
}

CompositeBase* ICompositeFirst() {
    return s_composites.Head();
}

CompositeBase* ICompositeNext(const CompositeBase* composite) {
    return s_composites.Next(composite);
}

unsigned ICompositeGetLiveCount() {
    return s_liveCount;
}

bool ICompositeIsDirty(const CompositeBase* composite) {
    return composite->m_dirtyLink.IsLinked();
}

void ICompositeSetControlled(HandleRec* handle) {
    HandleRec* old = s_controlledPlayer;
    s_controlledPlayer = handle ? HandleDuplicate(handle) : nullptr;
    HandleCloseOptional(old);
}

HandleRec* ICompositeGetControlled() {
    return s_controlledPlayer;
}
