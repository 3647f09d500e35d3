#pragma once
// Monster composites: one model (optionally a skeleton given composite geometry), its skin
// hue-shifted per class through the cache, and the agent's scale.

#include "Base/Rtl/MathTypes.h"
#include "Client/Composite/CpsBase.h"

class CompositeMonster : public CompositeBase {};

// The model file as a whole, or a skeleton given the one geometry file (0: none); the out
// model (optional) is a new handle of its model, the out scale (optional) 1.0.
HComposite CompositeCreateMonster(uint32_t modelFileId, uint32_t geometryFileId, const Vec3& position, HModel* model,
                                  float* scale);
// The monster model of the agent's class, scaled by the top byte of the agent's appearance
// word in percent (100 and 0 leave the model's own scale); the out scale is that percentage.
HComposite CompositeCreateAgentMonster(uint32_t agent, uint32_t classId, const Vec3& position, HModel* model,
                                       float* scale);
