#include "Client/Composite/CpsApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Composite/CpsCache.h"
#include "Client/Composite/CpsData.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Item/Cli/ItCliApi.h"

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
