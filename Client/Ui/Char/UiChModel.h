#pragma once
// The character preview model of the pre-game screens, reference counted: a player composite
// built from the character's appearance, its animated model, the equipment shown on it and
// the idle sequences it picks from. The selection screen makes one per character and shares
// it with the pre-game frame, which places, dresses and animates it, and with the character
// cards, which draw its portrait.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Client/Composite/CpsBase.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>
#include <vector>

constexpr unsigned UI_CH_MODEL_SEQUENCES = 7;
constexpr unsigned UI_CH_MODEL_IDLE = 1;  // the slot played whenever a model is built
constexpr unsigned UI_CH_MODEL_EQUIP_SLOTS = 9;

class UiChModel {
public:
    struct Part {
        uint32_t compositeId, colour, flags;
    };

    static UiChModel* Create();  // count 0: the creator takes the first reference
    void AddRef() { ++m_refCount; }
    void Release();
    uint32_t RefCount() const { return m_refCount; }

    // Makes this preview's composite the player's default; it stays the selected preview until
    // it is destroyed or another is selected.
    void Select();
    // facing: the forward direction (z ignored); a zero vector keeps the default (0, 1, 0).
    void SetPosition(const Vec3& position, const Vec3& facing);
    // The same with the facing as an angle from the y axis: 0 faces the default (0, 1, 0).
    void SetPosition(const Vec3& position, float facing);
    // sequence 0 to 6; the ids one is picked from at random.
    void SetSequence(unsigned sequence, unsigned count, const uint32_t* ids);
    // The next update starts the current sequence at a random phase in its first half.
    void Invalidate() { m_flags |= FLAG_RANDOM_PHASE; }
    // Advances the model, collecting its graphics models; appends them to out when given. The
    // handles stay the model's until its next update.
    void Update(float seconds = 0, std::vector<HGrModel>* out = nullptr);
    // heights {height, smallest, largest}: the model's height and the heights of the smallest
    // and largest body size; false, all 0, until the model is built and updated.
    bool Measure(float heights[3]);
    float GetScale() const;
    // The appearance word: hair or body size changes keep the model; a profession, race or
    // sex change builds a new one that goes on with the idle sequence where the old one was.
    void SetComposite(uint32_t appearance);
    void SetComponent(uint32_t compositeId, uint32_t colour, uint32_t flags);
    void ClearComponents();
    // The starter clothes of the chapter (1 to 5) for the appearance's profession, in the dye
    // when the dye table has it, else in one of the table's dyes at random.
    void DressDefault(uint32_t chapter, uint32_t dye);
    // The positions (and directions, may be null) of the built model's action points of the key.
    void FindPoints(uint32_t key, TArray<Vec3>* points, TArray<Vec3>* directions) const;
    void SetProfessionPart(uint32_t compositeId) { m_professionPart = compositeId; }
    // The stand-in look while the parts' files download: {chapter, look}.
    void SetPlaceholder(uint32_t chapter, uint32_t look);
    void Equip(uint32_t itemId, uint32_t slot);
    // Loads the model of a data file and, once it is built, links it to the character at the
    // item model's own attachment key; a model that cannot be built is dropped. Once only.
    void LinkItem(uint32_t fileId);
    HModel LinkedModel() const { return m_linked; }
    // Takes the hover highlight (material effect 4) off the model; the pre-game frame does it
    // for every preview each frame before the update.
    void ClearHighlight();

    uint32_t Appearance() const { return m_appearance; }
    HCompositePlayer Composite() const { return m_composite; }
    HModel Model() const { return m_model; }
    const Vec3& Position() const { return m_position; }
    float Elapsed() const { return m_elapsed; }
    float Duration() const { return m_duration; }
    uint32_t SequenceIndex() const { return m_sequenceIndex; }
    const std::vector<uint32_t>& Sequence(unsigned sequence) const { return m_sequence[sequence]; }
    const std::vector<Part>& Parts() const { return m_parts; }
    uint32_t PlaceholderChapter() const { return m_placeholderChapter; }
    uint32_t ProfessionPart() const { return m_professionPart; }
    uint32_t EquippedItem(uint32_t slot) const { return slot < UI_CH_MODEL_EQUIP_SLOTS ? m_items[slot] : 0; }
    bool IsSelected() const;

private:
    enum : uint32_t { FLAG_RANDOM_PHASE = 0x1 };

    UiChModel();
    ~UiChModel();
    void Play(unsigned sequence, uint32_t playFlags);
    void Place();
    void CatchUp();

    uint32_t m_refCount = 0;
    uint32_t m_appearance = 0;
    HCompositePlayer m_composite = nullptr;
    HModel m_model = nullptr;
    HModel m_linked = nullptr;
    uint32_t m_linkKey = 0;
    uint32_t m_flags = 0;
    Vec3 m_facing{0, 1, 0};
    Vec3 m_position{0, 0, 0};
    TArray<HGrModel> m_render;
    uint32_t m_items[UI_CH_MODEL_EQUIP_SLOTS] = {};
    std::vector<uint32_t> m_sequence[UI_CH_MODEL_SEQUENCES];
    float m_elapsed = 0;
    float m_duration = 0;
    float m_catchUp = 0;  // seconds a new model still has to advance once built
    uint32_t m_sequenceIndex = 0;
    uint32_t m_professionPart = 0;
    uint32_t m_placeholderChapter = 0;
    uint32_t m_placeholderLook = 0;
    std::vector<Part> m_parts;  // the components set since the last clear
};
