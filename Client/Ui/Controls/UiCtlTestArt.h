#pragma once
// Fixture arts for the looks' screen tests: plain framed or celled pictures written as TGA
// files into a test data archive, and a wait for an art's read so a picture shows it.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Img/ImgTga.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace uictltest {

#ifdef MG_UI_CTL_TEST_DATA
inline std::string Reference(const char* name) {
    return std::string(MG_UI_CTL_TEST_DATA) + "/" + name + ".png";
}
#endif

// An art of dims: a frame of edge colour 3 texels wide around a fill, or, with cells, that
// many equal cells across, each its own colour.
inline std::vector<uint32_t> Art(Coord2u dims, uint32_t edge, uint32_t fill, unsigned cells = 0) {
    std::vector<uint32_t> texels(dims.x * dims.y);
    for (uint32_t y = 0; y < dims.y; ++y) {
        for (uint32_t x = 0; x < dims.x; ++x) {
            uint32_t& t = texels[y * dims.x + x];
            if (cells) {
                unsigned cell = x / (dims.x / cells);
                bool rim = x % (dims.x / cells) < 2 || y < 2 || y >= dims.y - 2;
                t = rim ? edge : 0xFF000000 | (0x20 * (cell + 1)) << 16 | (0xF0 - 0x18 * cell) << 8 | 0x60;
            } else {
                bool rim = x < 3 || y < 3 || x >= dims.x - 3 || y >= dims.y - 3;
                t = rim ? edge : fill;
            }
        }
    }
    return texels;
}

inline void WriteArt(HArchive archive, uint32_t fileId, const std::vector<uint32_t>& argb, Coord2u dims) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    memcpy(slots[0], argb.data(), argb.size() * 4);
    TArray<uint8_t> bytes;
    ASSERT_TRUE(ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1, &bytes));
    GrImageFree(slots);
    HFile file = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    FileWrite(file, bytes.Ptr(), bytes.Count());
    HandleClose(file);
}

inline // Waits for an art's file read and applies it, so the picture shows the art.
void ArtReady(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HGrTexture texture = IFrameArtCacheFind(path);
    ASSERT_NE(texture, nullptr) << fileId;
    IGrTexturePrepare(IGrTextureGet(texture));
    ASSERT_TRUE(IGrTextureIsReady(IGrTextureGet(texture))) << fileId;
}

}  // namespace uictltest
