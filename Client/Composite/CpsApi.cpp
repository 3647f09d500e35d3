#include "Client/Composite/CpsApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Composite/CpsCache.h"
#include "Client/Composite/CpsData.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Const/Programmer/ConstItemColor.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Base/Rtl/File.h"

#include <string.h>

void CompositeInit() {
    CompositeDataLoad(COMPOSITE_DATA_FILE_ID);
}

void CompositeShutdown() {
    CompositeCacheClear();
    ICompositeSetControlled(nullptr);
}

void CompositeUpdate() {
    ICompositeUpdateDirty();
}

static CompositeBase* Get(HComposite handle) {
    CompositeBase* composite = ICompositeGet(handle);
    ASSERT(composite);
    return composite;
}

void CompositeSetItem(HComposite handle, uint32_t slot, uint32_t itemId, uint32_t colourOverride) {
    CompositeBase* composite = Get(handle);
    if (slot >= COMPOSITE_EQUIP_SLOTS) {
        LogWrite(LOG_TYPE_ERROR, "CompositeSetItem: equip slot %u is not a slot: dropped", slot);
        return;
    }
    if (itemId && !ItemCliValidate(itemId)) {
        LogWrite(LOG_TYPE_ERROR, "CompositeSetItem: item %u is not known: dropped", itemId);
        return;
    }
    composite->SetItem(slot, itemId, colourOverride);
}

HModel CompositeGetModel(HComposite handle) {
    CompositeBase* composite = Get(handle);
    return composite->m_model ? HandleDuplicate(composite->m_model) : nullptr;
}

HModel CompositeGetLinkModel(HComposite handle, uint32_t slot, bool second) {
    CompositeBase* composite = Get(handle);
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS);
    const CompositeSlotData& data = composite->m_slotItemData[slot];
    if (!data.fileId)
        return nullptr;
    int link = CompositeGetTypeLink(data.type);
    if (link == COMPOSITE_LINK_NONE)
        return nullptr;
    if (link == COMPOSITE_LINK_BOTH)
        link = second ? 1 : 0;
    HModel model = composite->m_linkModels[link];
    return model ? HandleDuplicate(model) : nullptr;
}

uint32_t CompositeGetSlotItem(HComposite handle, uint32_t slot) {
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS);
    return Get(handle)->m_slotItemId[slot];
}

uint32_t CompositeGetItemClassFlags(HComposite handle, uint32_t slot) {
    ASSERT(slot < COMPOSITE_EQUIP_SLOTS);
    return Get(handle)->GetItemClassFlags(slot);
}

void CompositeSetPlayer(HComposite handle) {
    if (handle)
        Get(handle);  // checks the key
    ICompositeSetControlled(handle);
}

void CompositeSetAgentGeometry(HComposite handle, uint32_t agent) {
    ASSERT(agent);
    CompositeBase* composite = Get(handle);
    if (!(CharCliAgentGetRecord(agent).words[4] & 0x4))
        return;
    uint32_t ids[COMPOSITE_MONSTER_GEOMETRY_MAX];
    if (uint32_t count = ICompositeEnumAgentGeometry(agent, ids))
        ICompositeSetModelGeometry(composite->m_model, count, ids);
}

static CICompositePlayer* Player(HCompositePlayer handle) {
    CICompositePlayer* player = ICompositeGetPlayer(handle);
    ASSERT(player);
    return player;
}

int CompositeSetAppearance(HCompositePlayer handle, uint32_t appearance, float* scale) {
    return Player(handle)->SetAppearance(appearance, scale);
}

void CompositeSetPartMasks(HCompositePlayer handle, uint32_t baseVisible, uint32_t itemVisible) {
    Player(handle)->SetPartMasks((uint16_t)baseVisible, (uint16_t)itemVisible);
}

void CompositeSetTabard(HCompositePlayer handle, const uint32_t* tabard, uint32_t teamColor) {
    CICompositePlayer* player = Player(handle);
    if (!tabard && !teamColor)
        return;
    CompositeTabard record;
    if (tabard)
        memcpy(&record, tabard, sizeof(record));
    player->SetEmblem(tabard ? &record : nullptr, teamColor);
}

void CompositeSetTeamColor(HCompositePlayer handle, uint32_t teamColor) {
    ASSERT(teamColor);
    Player(handle)->SetEmblem(nullptr, teamColor);
}

void CompositeClearEmblem(HCompositePlayer handle) {
    Player(handle)->ClearEmblem();
}

constexpr uint32_t UI_IMAGE_FLAGS = 0x70;
constexpr uint32_t UI_MASK_FLAGS = 0x2;
constexpr uint32_t UI_DYED_SIDE = 64;

static HGrTexture FileTexture(uint32_t fileId, uint32_t flags) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return GrTextureCreateFromFile(path, flags);
}

HGrTexture LoadUiTexture(uint32_t fileId, uint32_t itemFlags, uint32_t colour, uint32_t dye) {
    ASSERT(fileId || !(itemFlags & COMPOSITE_ITEM_FLAG_COMPOSITE));
    if (itemFlags & COMPOSITE_ITEM_FLAG_COMPOSITE) {
        const uint32_t compositeId = fileId;
        fileId = ICompositePlayerGetGeometry(compositeId, ICompositeGetPlayer(nullptr));
        if (!fileId) {
            LogWrite(LOG_TYPE_ERROR, "LoadUiTexture(): Composite %u does not have geometry.", compositeId);
            return GrBuildColorTexture(0xffffffff);
        }
    }
    HGrTexture image = nullptr, mask = nullptr;
    if (fileId && !(fileId & FILE_ID_RESERVED_BIT)) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, fileId);
        GrTextureLoadUiFile(path, &image, UI_IMAGE_FLAGS, &mask, UI_MASK_FLAGS);
    }
    if (!image) {
        // A downloaded model file with a mask but no picture takes the default pair too.
        if (mask)
            LogWrite(LOG_TYPE_ERROR, "LoadUiTexture(): Model (fileId = 0x%x) has a ui mask but no ui texture.",
                     fileId);
        HandleCloseOptional(mask);
        LogWrite(LOG_TYPE_ERROR, "LoadUiTexture(): Model (fileId = 0x%x) missing ui texture.", fileId);
        image = FileTexture(COMPOSITE_UI_DEFAULT_IMAGE, UI_IMAGE_FLAGS);
        mask = FileTexture(COMPOSITE_UI_DEFAULT_MASK, UI_IMAGE_FLAGS);
    }
    if (!mask)
        return image;
    // Item pictures are small: read now, so that the dyeing below runs at once instead of
    // waiting in the texture queues behind the files (whose textures are let go here).
    IGrTexturePrepare(IGrTextureGet(image));
    IGrTexturePrepare(IGrTextureGet(mask));
    ColorAdjust adjust;
    if (!ConstItemColorIsDefault(colour, itemFlags) && ConstItemColorUnpack(colour, itemFlags, dye, &adjust)) {
        // The dye goes through the mask on a compressed copy: the texture operations mask
        // only that way.
        const Coord2u side = {UI_DYED_SIDE, UI_DYED_SIDE};
        HGrTexture dyed = GrTextureCreateEmpty(GR_FORMAT_DXT5, side, 0, UI_IMAGE_FLAGS);
        GrTextureBltWhole(dyed, {0, 0}, image, COMPOSITE_BLT_COPY);
        GrTextureAdjustColor(dyed, adjust.brightness, adjust.contrast, adjust.hue, adjust.saturation,
                             adjust.lightness);
        GrTextureBltWhole(dyed, {0, 0}, mask, COMPOSITE_BLT_ALPHA_ONLY);
        HGrTexture result = GrTextureCreateEmpty(GR_FORMAT_DXT3, side, 0, UI_IMAGE_FLAGS);
        GrTextureBltWhole(result, {0, 0}, image, COMPOSITE_BLT_COPY);
        HandleClose(image);
        GrTextureBltWhole(result, {0, 0}, dyed, COMPOSITE_BLT_BLEND_KEEP_ALPHA);
        HandleClose(dyed);
        image = result;
    }
    HandleClose(mask);
    return image;
}

HGrTexture CompositeLoadItemUiTexture(uint32_t itemId) {
    ASSERT(itemId);
    if (!ItemCliValidate(itemId)) {
        LogWrite(LOG_TYPE_ERROR, "CompositeLoadItemUiTexture: item %u is not known", itemId);
        return GrBuildColorTexture(0xffffffff);
    }
    const ItemCliData& item = ItemCliGetData(itemId);
    if (!item.fileId && (item.flags & COMPOSITE_ITEM_FLAG_COMPOSITE)) {
        LogWrite(LOG_TYPE_ERROR, "LoadUiTexture(): Composite %u does not have geometry.", 0u);
        return GrBuildColorTexture(0xffffffff);
    }
    return LoadUiTexture(item.fileId, item.flags, item.generalWord, item.generalByte);
}

HGrTexture CompositeLoadFileUiTexture(uint32_t id, uint32_t itemFlags) {
    return LoadUiTexture(id, itemFlags | COMPOSITE_ITEM_FLAG_DYE_FORM, 0, 0);
}

HGrTexture CompositeLoadDyedUiTexture(uint32_t id, uint32_t itemFlags, uint32_t colour, uint32_t dye) {
    return LoadUiTexture(id, itemFlags | COMPOSITE_ITEM_FLAG_DYE_FORM, colour, dye);
}

HGrTexture CompositeLoadUiTextureById(uint32_t fileId) {
    ASSERT(fileId);
    return LoadUiTexture(fileId, COMPOSITE_ITEM_FLAG_DYE_FORM, 0, 0);
}
