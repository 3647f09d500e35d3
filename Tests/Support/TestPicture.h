#pragma once
// For the window tests: a screenshot compared with a committed reference picture.

#include "Engine/Gr/GrImage.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string>
#include <vector>

// pixels: rows of blue-green-red bytes, dims.x by dims.y. Within a tolerance: a channel may
// differ by a little (the rasteriser's rounding), and a few pixels by more (a glyph edge
// moved by one).
inline void TestExpectMatchesReference(const std::string& path, const std::vector<uint8_t>& pixels, Coord2u dims) {
    std::string bytes = TestReadFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    void** want = nullptr;
    unsigned format, levels;
    Coord2u wantDims;
    ASSERT_TRUE(GrImageLoad(bytes.data(), bytes.size(), &want, nullptr, &format, &wantDims, &levels));
    ASSERT_EQ(wantDims.x, dims.x);
    ASSERT_EQ(wantDims.y, dims.y);
    void** wantBgr = GrImageCreate(GR_FORMAT_RGB_888, dims, 1, nullptr);
    ASSERT_TRUE(GrImageBlt(wantBgr, nullptr, GR_FORMAT_RGB_888, want, nullptr, format, dims, 1, 0));
    const uint8_t* a = (const uint8_t*)wantBgr[0];
    size_t far = 0, count = (size_t)dims.x * dims.y;
    for (size_t i = 0; i < count; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            int d = abs((int)a[i * 3 + c] - (int)pixels[i * 3 + c]);
            worst = d > worst ? d : worst;
        }
        far += worst > 24;
    }
    EXPECT_LE(far, count / 200) << far << " of " << count << " pixels differ";
    GrImageFree(want);
    GrImageFree(wantBgr);
}
