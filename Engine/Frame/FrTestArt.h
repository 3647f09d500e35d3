#pragma once
// The picture tests' arts: ARGB texels written as TGA files into a test's folder, for the
// frame content builders to read back by path.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string.h>
#include <string>
#include <vector>

// argb holds dims.x * dims.y texels; the path of the file written.
inline std::u16string FrameTestWriteArt(const std::filesystem::path& folder, const std::string& name,
                                        const std::vector<uint32_t>& argb, Coord2u dims) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    memcpy(slots[0], argb.data(), argb.size() * 4);
    TArray<uint8_t> bytes;
    EXPECT_TRUE(ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1, &bytes));
    GrImageFree(slots);
    const std::filesystem::path path = folder / name;
    TestWriteFile(path, std::string((const char*)bytes.Ptr(), bytes.Count()));
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}
