#pragma once
// Player composites: the skeleton chosen by race, sex and profession from the composite data,
// eight body-part components chosen by the appearance (face, hair, base body parts, tabard
// emblem), the composite items worn over them, and the base class's linked items and
// costumes. Their textures are painted from the parts' textures with the skin, hair and dye
// colours (Client/Composite/CpsTex.h).

#include "Base/Rtl/MathTypes.h"
#include "Client/Composite/CpsBase.h"
#include "Client/Composite/CpsComponent.h"
#include "Client/Composite/CpsSummary.h"
#include "Client/Composite/CpsTexRects.h"

// Creation flags.
enum : uint32_t {
    COMPOSITE_PLAYER_SKELETON_SET_2 = 0x1,
    COMPOSITE_PLAYER_MODEL_FLAG = 0x2,
    COMPOSITE_PLAYER_LINK_WHEN_BUILT = 0x4,
};
constexpr unsigned COMPOSITE_GEOMETRY_MAX = 16;
constexpr uint8_t COMPOSITE_CLASS_INDEX_NONE = 0xff;
// Component of the tabard's emblem.
constexpr unsigned COMPOSITE_COMPONENT_EMBLEM = 7;

class CICompositePlayer : public CompositeBase {
public:
    CICompositePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance);
    ~CICompositePlayer() override;

    uint32_t GetItemClassFlags(unsigned slot) override;
    void ApplySlot(unsigned slot) override;
    void RefreshSlot(unsigned slot) override;
    void RemoveItem(unsigned slot) override;
    // Link models, then the parts: geometry list and painting. True when nothing is pending.
    bool Update() override;
    bool IsLinkModelReady(HModel linkModel) override;
    unsigned GetProfession() override { return m_profession; }

    // 1 when applied (or nothing changed); 0, with nothing changed, when profession, race or
    // sex differ: that takes a new composite. *scale (optional) is the model's scale.
    int SetAppearance(uint32_t appearance, float* scale);
    // Which components' base and item parts may show.
    void SetPartMasks(uint16_t baseVisible, uint16_t itemVisible);
    // The tabard or team colour painted into the tabard texture and the emblem part shown.
    void SetEmblem(const CompositeTabard* tabard, uint32_t teamColor);
    void ClearEmblem();
    void GetSummary(CompositeSummary* out) const;
    // A composite item's part set directly (the item must be in the data).
    void SetItemComponent(uint32_t compositeId, uint32_t colour, uint32_t itemFlags, uint32_t dye) {
        SetCompositeItem(compositeId, colour, itemFlags, dye);
    }
    // Every item part emptied.
    void ResetItems();

    uint32_t m_appearance;
    CompositeComponent m_componentBase[COMPOSITE_PLAYER_COMPONENTS];
    uint32_t m_geometryClassFlags[COMPOSITE_GEOMETRY_MAX] = {};
    uint8_t m_componentClassIndex[COMPOSITE_PLAYER_COMPONENTS];
    CompositeComponent m_componentItem[COMPOSITE_PLAYER_COMPONENTS];
    uint16_t m_geometryDirty = 0xffff, m_textureDirty = 0xffff;
    uint32_t m_pending = 0;
    uint16_t m_baseVisible = 0xffff, m_itemVisible = 0xffff;
    uint32_t m_flags;
    unsigned m_profession = 0;
    uint32_t m_resolution;
    unsigned m_race = 0, m_sex = 0;
    // The geometry list last given to the model.
    uint32_t m_geometry[COMPOSITE_GEOMETRY_MAX] = {};
    unsigned m_geometryCount = 0;
    // No combination of race, sex and profession has all the parts: the skeleton alone.
    bool m_noParts = false;

    // Builds the skeleton model with its blank blit textures (the skeleton 0: an empty model).
    void CreateModel(uint32_t skeletonFile, const Vec3& position);
    void BuildBase();

private:
    void LoadFace(uint32_t appearance);
    void LoadHair(uint32_t appearance);
    bool ColourEntry(bool hair, uint32_t appearance, ConstColorRecord* entry) const;
    void SetCompositeItem(uint32_t compositeId, uint32_t colour, uint32_t itemFlags, uint32_t dye);
    void ShowHide(uint32_t show, uint32_t hide);
    void ApplyCostumeMasks();
};

// The model scale of a profession (below 11), sex and height field (-8 to 7).
float CompositePlayerGetScale(unsigned profession, unsigned sex, int height);

// The out model (optional) is a new handle of the model, the out scale (optional) its scale.
HCompositePlayer CompositeCreatePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance, const Vec3& position,
                                       HModel* model, float* scale);
// The player composite behind a handle (null: the controlled player's), or null when the
// handle's composite is not one.
CICompositePlayer* ICompositeGetPlayer(HandleRec* handle);
// The geometry file an item composite shows as one part (its icon's model file): the neutral
// geometry, else the one of the composite's sex (sex 0 without a composite); 0, logged, for
// an id that is not an item or has no geometry.
uint32_t ICompositePlayerGetGeometry(uint32_t compositeId, const CICompositePlayer* composite);

// The single-item model of a composite item (its part on its profession's skeleton, painted
// at half size); an empty model, logged, for an item that cannot make one.
HModel CompositeCreateItemModel(uint32_t itemId, const Vec3& position);
// The item composite's geometry file with the controlled player's sex (0: none, logged).
uint32_t CompositeGetItemGeometry(uint32_t compositeId);
// Handle null: the controlled player's composite; nothing happens without one. A composite
// id that names no item in the data is logged and dropped.
void CompositeSetComponent(HCompositePlayer composite, uint32_t compositeId, uint32_t colour, uint32_t dye);
void CompositeResetItems(HCompositePlayer composite);
