#pragma once
// Pictures compared with committed references: a window test's screenshot (BMP), and a
// device's read-back or any ARGB picture against a PNG (TestExpectPicture, in MgTestPicture).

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

// A picture of ARGB words (0xAARRGGBB, top row first) against the PNG at referencePath:
// the sizes must agree, and at most maxDiffering pixels may have a channel (alpha too) that
// differs by more than channelTolerance. On a failure the actual picture and a difference
// picture (white where a pixel is beyond the tolerance, else the actual dimmed) are written
// into PictureFailures in the current folder (the build tree under CTest), named by the test,
// and named in the message. With MG_UPDATE_PICTURES=1 the
// reference is written instead (and named on the standard output).
void TestExpectPicture(const std::string& referencePath, const uint32_t* argb, uint32_t width, uint32_t height,
                       int channelTolerance, size_t maxDiffering);
// Where a failure of the running test writes its picture for referencePath: suffix is
// ".actual.png" or ".difference.png".
std::string TestPictureOutputPath(const std::string& referencePath, const char* suffix);
// Writes ARGB words as a PNG; false when the file cannot be written.
bool TestWritePicture(const std::string& path, const uint32_t* argb, uint32_t width, uint32_t height);
// The device's current target read back through GrDeviceReadPixels, then as above.
struct HandleRec;
void TestExpectDevicePicture(const std::string& referencePath, HandleRec* device, uint32_t width, uint32_t height,
                             int channelTolerance, size_t maxDiffering);
