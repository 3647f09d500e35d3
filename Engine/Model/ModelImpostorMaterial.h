#pragma once
// The impostor pictures' material, as a serialised material block ("MMAT" with properties,
// one layer and a "DX9S" chunk) written at build time by ModelImpostorMaterialGen from
// shader assembly and compiled into the program.
//
// One technique, "medium", one pass. The vertex program places the quad, maps its
// coordinates through the rows of texture transform 0 (the picture's rectangle in its sheet)
// and computes the haze clarity k from the view depth and the world height; the pixel
// program mixes the haze colour in by 1 - k and premultiplies by the texel's alpha. The pass
// blends premultiplied (one, inverse source alpha) and scales the whole result by the alpha
// of the submodel colour, so that the quad's opacity follows the fade.

#include <stdint.h>

const uint8_t* ModelImpostorMaterialGetBlock(uint32_t* bytes);
