#pragma once
// Player composites at their start: the skeleton chosen by race, sex and profession from the
// composite data, its scale from profession, sex and height, and the base class's links and
// costumes for the profession. The body-part components and their texture painting come
// with the composite components.

#include "Base/Rtl/MathTypes.h"
#include "Client/Composite/CpsBase.h"

// Creation flags.
enum : uint32_t {
    COMPOSITE_PLAYER_SKELETON_SET_2 = 0x1,
    COMPOSITE_PLAYER_MODEL_FLAG = 0x2,
    COMPOSITE_PLAYER_LINK_WHEN_BUILT = 0x4,
};

class CICompositePlayer : public CompositeBase {
public:
    CICompositePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance);

    bool IsLinkModelReady(HModel linkModel) override;
    unsigned GetProfession() override { return m_profession; }

    uint32_t m_appearance;
    uint32_t m_flags;
    uint32_t m_resolution;
    unsigned m_profession = 0, m_race = 0, m_sex = 0;
};

// The model scale of a profession (below 11), sex and height field (-8 to 7).
float CompositePlayerGetScale(unsigned profession, unsigned sex, int height);

// The out model (optional) is a new handle of the model, the out scale (optional) its scale.
HCompositePlayer CompositeCreatePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance, const Vec3& position,
                                       HModel* model, float* scale);
