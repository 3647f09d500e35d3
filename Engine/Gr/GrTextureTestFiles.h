#pragma once
// For the image and texture tests: paths widened for the file API, and small DDS files made
// in memory.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrImage.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>

// An ASCII path as the file API takes it.
inline std::u16string GrTestWide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A one-level ARGB 8888 DDS file of one colour.
inline std::string GrTestImageFile(Coord2u dims, uint32_t colour) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (uint32_t i = 0; i < dims.x * dims.y; ++i)
        ((uint32_t*)slots[0])[i] = colour;
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSaveToMemory(&file, u"image.dds", slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1));
    GrImageFree(slots);
    return std::string((const char*)file.Ptr(), file.Count());
}
