#pragma once
// The step indicator's side of the preview: how the pre-game frame frames the creation model
// for a step. The appearance steps frame it closer; once reached, the first steps keep the
// full framing.

#include <stdint.h>

// The framing sent to the pre-game frame (its camera-mode message) for a step; *reached
// remembers that an appearance step was shown.
uint32_t CrStateFraming(uint32_t state, bool* reached);
