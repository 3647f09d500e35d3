#pragma once
// The character preview model of the pre-game scenes, reference counted: where it stands,
// the sequences it plays, the composite and parts it wears and its measured heights. At its
// least here: it keeps what it is told and measures nothing until it has a graphics model,
// so the camera frames it at the default height.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>
#include <vector>

class UiChModel {
public:
    struct Part {
        uint32_t compositeId, colour, count;
    };

    static UiChModel* Create();  // count 0: the creator takes the first reference
    void AddRef() { ++m_refCount; }
    void Release();
    uint32_t RefCount() const { return m_refCount; }

    void Select() { m_selected = true; }
    void SetPosition(const Vec3& position, float facing);
    // sequence 0 to 6; the ids in the order they are tried.
    void SetSequence(unsigned sequence, unsigned count, const uint32_t* ids);
    void Update() { ++m_updates; }
    // heights {h0, h1a, h1}; answers whether the pair is non-zero.
    bool Measure(float heights[3]) const;
    void SetComposite(uint32_t compositeId) { m_compositeId = compositeId; }
    void AddPart(uint32_t compositeId, uint32_t colour, uint32_t count);
    void ResetParts();
    void SetProfessionPart(uint32_t compositeId) { m_professionPart = compositeId; }
    // The stand-in look while the parts' files download: {chapter, look}.
    void SetPlaceholder(uint32_t chapter, uint32_t look);
    void Equip(uint32_t itemId, uint32_t slot);
    // Once a frame; appends the graphics models to draw.
    void Tick(float dt, std::vector<HGrModel>* models);

    const Vec3& Position() const { return m_position; }
    uint32_t Sequence(unsigned sequence) const { return m_sequence[sequence]; }
    uint32_t CompositeId() const { return m_compositeId; }
    const std::vector<Part>& Parts() const { return m_parts; }
    uint32_t PlaceholderChapter() const { return m_placeholderChapter; }
    uint32_t ProfessionPart() const { return m_professionPart; }
    uint32_t EquippedItem(uint32_t slot) const { return slot < 9 ? m_items[slot] : 0; }
    bool IsSelected() const { return m_selected; }

private:
    UiChModel() = default;
    ~UiChModel() = default;

    uint32_t m_refCount = 0;
    bool m_selected = false;
    Vec3 m_position{0, 0, 0};
    float m_facing = 0;
    uint32_t m_sequence[7] = {};
    uint32_t m_compositeId = 0;
    uint32_t m_professionPart = 0;
    uint32_t m_placeholderChapter = 0;
    uint32_t m_placeholderLook = 0;
    uint32_t m_items[9] = {};
    unsigned m_updates = 0;
    std::vector<Part> m_parts;
};
