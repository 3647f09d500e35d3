#include "Engine/Gr/GrDrawConstants.h"

#include "Engine/Gr/GrDdiServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> s_is3d;

// Texture matrices take the 4 x 4 layout for three-component coordinates: those whose word has
// bit 0, and those transformed by a 3-D texture matrix (a generated view-space position).
TEST(GrDrawConstants, TextureMatricesOfThreeComponentCoordinatesAreFourByFour) {
    IGrDdiServices services = {};
    services.modelGetTextureMatrices = [](uint32_t, uint32_t count, const int32_t*, const uint32_t* is3d,
                                          const float** out) {
        s_is3d.assign(is3d, is3d + count);
        *out = nullptr;
    };
    const uint32_t map[64] = {};
    GrDrawConstantSink sink = {nullptr, map, nullptr, nullptr};
    // Set 0 through a 2-D matrix, the view position through a 3-D one, the view normal
    // (bit 0) through a 3-D one, and set 2 through a 2-D one.
    const uint32_t coords[4] = {0x8000, 0x1002C, 0x1002B, 0x8002};
    const uint32_t transforms[4] = {0, 1, 2, 3};
    GrDrawLoadTextureTransforms(sink, services, 7, 4, coords, transforms);
    EXPECT_EQ(s_is3d, (std::vector<uint32_t>{0, 1, 1, 0}));
}

}  // namespace
