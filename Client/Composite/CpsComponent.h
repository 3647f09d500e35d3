#pragma once
// One part of a player composite: a composite record's geometry file and four textures for
// one sex (the armour texture and its mask, the skin texture and its mask), the two colours
// it is dyed with, and its painting into the model's blit textures.

#include "Client/Composite/CpsTex.h"

#include <stdint.h>

// Component flags.
enum : uint32_t {
    COMPOSITE_COMPONENT_DYE_ARMOUR = 0x1,  // texture 0 dyed with the first colour through texture 1
    COMPOSITE_COMPONENT_DYE_SKIN = 0x2,    // texture 2 dyed with the second colour through texture 3
    COMPOSITE_COMPONENT_LOW_RES = 0x8,     // textures from the low-resolution files
    COMPOSITE_COMPONENT_OVERLAY = 0x10,    // an item part that keeps the base part under it
    COMPOSITE_COMPONENT_LOADING = 0x1E0,   // bit 5 + i: texture i is a placeholder
};
constexpr unsigned COMPOSITE_COMPONENT_TEXTURES = 4;
// Record header bits read here.
constexpr uint32_t COMPOSITE_HEADER_DYE_SKIN = 0x800;
constexpr uint32_t COMPOSITE_HEADER_OVERLAY = 0x4000;

class CompositeComponent {
public:
    CompositeComponent() = default;
    CompositeComponent(const CompositeComponent&) = delete;
    CompositeComponent& operator=(const CompositeComponent&) = delete;
    ~CompositeComponent() { Clear(); }

    // Loads the record of the composite id for the sex; mode 1 takes the low-resolution
    // files. An id that names no record (the data are downloaded) is logged and leaves the
    // component empty (false).
    bool Set(uint32_t compositeId, unsigned sex, unsigned mode, bool* pending);
    void Clear();
    bool IsSet() const { return m_id != 0; }
    // The geometry file (0: none); the component must hold an id.
    uint32_t GetGeometry(bool* overlay) const;
    // Asks the cache again for the textures still loading; *stillPending (optional) says
    // whether any still is.
    void PollPending(bool* stillPending);
    void SetColor(const ColorAdjust& adjust);
    void SetColor0(const ConstColorRecord& entry);
    void SetColor1(const ConstColorRecord& entry);
    // Paints the skin texture into blit 0 and the armour texture into blit 1.
    void Blit(HModel model, unsigned profession, unsigned sex, unsigned component, unsigned resolution) const;

    uint32_t m_flags = 0;
    uint32_t m_fileBase = 0;
    uint32_t m_id = 0;
    uint32_t m_geometry = 0;
    HGrTexture m_texture[COMPOSITE_COMPONENT_TEXTURES] = {};
    CompositeColor m_color[2];
    bool m_hasColor[2] = {};
};
