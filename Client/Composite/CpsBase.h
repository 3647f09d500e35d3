#pragma once
// The composite models' base: a skeleton model with up to four item models linked at its
// attachment points, each showing the item of one equip slot; per slot a copy of the item's
// data block and the costume part that replaces it. Composites are reference-counted objects
// behind handles of the key "comp"; the list of every live composite and the list of those
// with work pending for CompositeUpdate are this module's.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/RefObject.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

typedef HandleRec* HComposite;
typedef HandleRec* HCompositePlayer;

constexpr uint32_t COMPOSITE_ACCESS_KEY = HandleKey("comp");
constexpr unsigned COMPOSITE_EQUIP_SLOTS = 9;
constexpr unsigned COMPOSITE_LINKS = 4;
constexpr uint8_t COMPOSITE_LINK_SLOT_NONE = 9;
// Equip slots of the costume body and head.
constexpr unsigned COMPOSITE_SLOT_COSTUME_BODY = 7;
constexpr unsigned COMPOSITE_SLOT_COSTUME_HEAD = 8;
// Professions 1 to 10 wear costumes; GetProfession's answer without one.
constexpr unsigned COMPOSITE_PROFESSION_NONE = 11;

enum : uint32_t {
    COMPOSITE_ITEM_FLAG_COMPOSITE = 0x4,
    COMPOSITE_ITEM_FLAG_DYE_FORM = 0x20000000,
    // A costume part: a composite id in the dye form.
    COMPOSITE_ITEM_FLAGS_COSTUME = 0x20000006,
};

// The item client's data block of an item as a slot keeps it.
struct CompositeSlotData {
    uint32_t fileId;  // a model file id, or a composite id with COMPOSITE_ITEM_FLAG_COMPOSITE
    uint8_t type;
    uint8_t dye;
    uint16_t colour;
    uint32_t unused;
    uint32_t flags;
};
static_assert(sizeof(CompositeSlotData) == 16, "the item data block");

// Which links show an item type: a link 0 to 3, both 0 and 1, or none.
constexpr int COMPOSITE_LINK_BOTH = -1;
constexpr int COMPOSITE_LINK_NONE = -2;
int CompositeGetTypeLink(unsigned itemType);
// The attachment point of each link on the skeleton.
uint32_t CompositeGetLinkKey(unsigned link);

class CompositeBase : public CRefObject {
public:
    // Joins the composite list; the model is the derived class's to make.
    CompositeBase();
    // Releases the model and the link models and leaves both lists; the last composite
    // empties the texture caches.
    ~CompositeBase() override;

    // The geometry flags of the link model showing the slot (0 when none).
    virtual uint32_t GetItemClassFlags(unsigned slot);
    // Shows the slot's item: its links are assigned and rebuilt.
    virtual void ApplySlot(unsigned slot);
    // The slot's colour changed: the links showing it are rebuilt.
    virtual void RefreshSlot(unsigned slot);
    virtual void RemoveItem(unsigned slot);
    // Rebuilds the dirty link models; true when nothing is left to do.
    virtual bool Update();
    virtual bool IsLinkModelReady(HModel linkModel);
    virtual unsigned GetProfession();

    // The item (0: none) into the slot (below COMPOSITE_EQUIP_SLOTS), its colour replaced by
    // colourOverride when that is not 0, costumes replacing their slots' parts.
    void SetItem(unsigned slot, uint32_t itemId, uint32_t colourOverride);
    // The item in the slot changed its data: read again, with its costume part.
    void RefreshItem(unsigned slot);
    // Into the dirty list's tail (once).
    void MarkDirty();
    void MarkLinksDirty(uint32_t mask);

    HModel m_model = nullptr;
    uint32_t m_dirtyLinks = 0;
    HModel m_linkModels[COMPOSITE_LINKS] = {};
    uint8_t m_linkSlot[COMPOSITE_LINKS] = {COMPOSITE_LINK_SLOT_NONE, COMPOSITE_LINK_SLOT_NONE, COMPOSITE_LINK_SLOT_NONE,
                                           COMPOSITE_LINK_SLOT_NONE};
    CompositeSlotData m_slotItemData[COMPOSITE_EQUIP_SLOTS] = {};
    uint32_t m_slotItemId[COMPOSITE_EQUIP_SLOTS] = {};
    uint32_t m_costume[COMPOSITE_EQUIP_SLOTS] = {};
    TLink m_listLink;
    TLink m_dirtyLink;

protected:
    // The costume part that replaces the slot's item for this composite's profession (0: none).
    uint32_t FindCostume(unsigned slot, uint32_t itemId);
};

CompositeBase* ICompositeFirst();
CompositeBase* ICompositeNext(const CompositeBase* composite);
// The composite behind a handle (null: the controlled player's; then null without one).
CompositeBase* ICompositeGet(HandleRec* handle);
// A new handle of the composite, typed by name.
HandleRec* ICompositeCreateHandle(CompositeBase* composite, const char* typeName);
// Walks the dirty list once; the composites whose update is done leave it.
void ICompositeUpdateDirty();
unsigned ICompositeGetLiveCount();
// Every live composite in creation order; the list must not change during the walk.
template <class F>
void ICompositeForEach(F&& fn) {
    for (CompositeBase* composite = ICompositeFirst(); composite; composite = ICompositeNext(composite))
        fn(composite);
}
bool ICompositeIsDirty(const CompositeBase* composite);
// The controlled player's composite: a handle of its own (null clears).
void ICompositeSetControlled(HandleRec* handle);
HandleRec* ICompositeGetControlled();
// Whether the archive holds the file (downloaded or already expanded).
bool ICompositeFileIsLocal(uint32_t fileId);
