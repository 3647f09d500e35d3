#include "Engine/Gr/Img/ImgCnvSame.h"

#include "Engine/Gr/Img/ImgBlt.h"
#include "Tests/Support/TestSupport.h"

#include <random>
#include <vector>

namespace {

struct Triple {
    unsigned format, flags;
};

const Triple SAME_COPIES[] = {
    {GR_FORMAT_RGB_888, 0},  {GR_FORMAT_RGB_888, GR_BLT_BLEND},   {GR_FORMAT_ARGB_4444, 0},
    {GR_FORMAT_ARGB_1555, 0}, {GR_FORMAT_RGB_565, 0},              {GR_FORMAT_RGB_565, GR_BLT_BLEND},
    {GR_FORMAT_RGB_555, 0},  {GR_FORMAT_RGB_555, GR_BLT_BLEND},   {GR_FORMAT_AL_88, 0},
    {GR_FORMAT_VU_88, 0},    {GR_FORMAT_VU_88, GR_BLT_BLEND},     {GR_FORMAT_AL_44, 0},
    {GR_FORMAT_AL_8, 0},     {GR_FORMAT_L_8, 0},                  {GR_FORMAT_L_8, GR_BLT_BLEND},
    {GR_FORMAT_A_8, 0},      {GR_FORMAT_P_8, 0},                  {GR_FORMAT_DXT1, 0},
    {GR_FORMAT_DXTA, 0},     {GR_FORMAT_DXTA, GR_BLT_BLEND},      {GR_FORMAT_DXT2, 0},
    {GR_FORMAT_DXT3, 0},     {GR_FORMAT_DXT4, 0},                 {GR_FORMAT_DXT5, 0},
    {GR_FORMAT_DXTN, 0},     {GR_FORMAT_DXTL, 0},                 {GR_FORMAT_DXTL, GR_BLT_BLEND},
};

unsigned CountRegistered(unsigned dest, unsigned source, unsigned flags) {
    unsigned count = 0;
    for (const CImgBlt* blt = ImgBltGetFirst(); blt; blt = ImgBltGetNext(blt))
        count += blt->m_destFormat == dest && blt->m_sourceFormat == source && blt->m_flags == flags;
    return count;
}

} // namespace

TEST(ImgCnvSame, EveryCopyIsRegistered) {
    EXPECT_EQ(std::size(SAME_COPIES), 27u);
    for (const Triple& t : SAME_COPIES) {
        const CImgBlt* blt = ImgBltFind(t.format, t.format, t.flags);
        ASSERT_NE(blt, nullptr) << t.format << " flags " << t.flags;
        EXPECT_EQ(blt->m_destFormat, t.format);
        EXPECT_EQ(blt->m_sourceFormat, t.format);
        EXPECT_EQ(blt->m_flags, t.flags);
        EXPECT_EQ(CountRegistered(t.format, t.format, t.flags), 1u);
    }
}

// Each row (row of blocks) copied whole, nothing beyond it touched: with tight pitches
// (one copy of the whole rectangle) and with rows apart.
TEST(ImgCnvSame, CopiesTheRowsAndNothingElse) {
    std::mt19937 random(1);
    const Coord2u sizes[] = {{13, 7}, {1, 1}, {2, 2}, {64, 5}, {4, 4}};
    for (const Triple& t : SAME_COPIES) {
        const CImgBlt* blt = ImgBltFind(t.format, t.format, t.flags);
        ASSERT_NE(blt, nullptr);
        Coord2u block;
        ImgFmtGetBlockSize(&block, t.format);
        size_t blockBytes = ImgFmtGetBitCount(t.format) * block.x * block.y / 8;
        for (Coord2u dims : sizes) {
            size_t rowBytes = (dims.x + block.x - 1) / block.x * blockBytes;
            unsigned rows = (dims.y + block.y - 1) / block.y;
            for (unsigned pad : {0u, 5u}) {
                unsigned sourcePitch = (unsigned)rowBytes + pad, destPitch = (unsigned)rowBytes + 2 * pad;
                std::vector<uint8_t> source((size_t)sourcePitch * rows);
                for (uint8_t& b : source)
                    b = (uint8_t)random();
                // A spare row after the rectangle.
                std::vector<uint8_t> dest((size_t)destPitch * (rows + 1), 0xCD);
                uint32_t palette[256] = {};
                blt->Convert(dest.data(), palette, nullptr, destPitch, source.data(), palette, sourcePitch, &dims);
                for (size_t y = 0; y <= rows; ++y) {
                    for (size_t x = 0; x < destPitch; ++x) {
                        uint8_t expected = y < rows && x < rowBytes ? source[y * sourcePitch + x] : 0xCD;
                        ASSERT_EQ(dest[y * destPitch + x], expected)
                            << t.format << " flags " << t.flags << " " << dims.x << "x" << dims.y << " pad " << pad
                            << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// The dispatcher picks the copy for one palette, and never for two.
TEST(ImgCnvSame, PalettedCopyOnlyForOnePalette) {
    const CImgBlt* one;
    const CImgBlt* two;
    ImgBltFindPasses(GR_FORMAT_P_8, GR_FORMAT_P_8, 0, true, &one, &two);
    EXPECT_EQ(one, ImgBltFind(GR_FORMAT_P_8, GR_FORMAT_P_8, 0));
    EXPECT_EQ(two, nullptr);
    ImgBltFindPasses(GR_FORMAT_P_8, GR_FORMAT_P_8, 0, false, &one, &two);
    EXPECT_NE(two, nullptr);
}
