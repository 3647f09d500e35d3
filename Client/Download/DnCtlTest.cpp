#include "Client/Download/DnCtl.h"

#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Download/DnTrack.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>

namespace {

TEST(DnCtl, StatusAndFileLinesFollowTheTrackedFigures) {
    const struct {
        unsigned kind;
        uint64_t bytes;
        uint32_t rate;
        const char* line;
    } cases[] = {
        {DNTRACK_KIND_DOWNLOADING, 1200000, 51200, "Downloading 1.1MB (50KB/sec)"},
        {DNTRACK_KIND_DOWNLOADING, 500000, 51200, "Downloading 488KB (50KB/sec)"},
        {DNTRACK_KIND_DOWNLOADING, 1023999, 511, "Downloading 999KB (0KB/sec)"},
        {DNTRACK_KIND_DOWNLOADING, 1024000, 512, "Downloading 1.0MB (1KB/sec)"},
        {DNTRACK_KIND_DECOMPRESSING, 0, 0, "Decompressing"},
        {DNTRACK_KIND_LOADING, 0, 0, "Loading"},
        {DNTRACK_KIND_FAILED, 0, 0, "Download failed!"},
        {DNTRACK_KIND_CONNECTING, 0, 0, ConstTxtEmbGet(14)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DnCtlFormatStatus(c.kind, c.bytes, c.rate), c.line);
    EXPECT_EQ(DnCtlFormatFiles(1), "1 file remaining");
    EXPECT_EQ(DnCtlFormatFiles(0), "0 files remaining");
    EXPECT_EQ(DnCtlFormatFiles(7), "7 files remaining");
    EXPECT_EQ(DnCtlFormatFiles(UINT32_MAX), "");
}

// c0 = pure red, c1 = pure blue; every texel's index is its position mod 4.
TEST(DnCtl, Bc1BlocksDecodeBothColourModes) {
    const uint16_t red = 0xF800, blue = 0x001F;
    const uint8_t indices[4] = {0xE4, 0xE4, 0xE4, 0xE4};  // 0, 1, 2, 3 along each row
    const struct {
        uint16_t c0, c1;
        uint8_t third[3];
        bool fourthDrawn;
        uint8_t fourth[3];
    } cases[] = {
        {red, blue, {170, 0, 85}, true, {85, 0, 170}},
        {blue, red, {128, 0, 128}, false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        uint8_t block[8] = {(uint8_t)c.c0, (uint8_t)(c.c0 >> 8), (uint8_t)c.c1, (uint8_t)(c.c1 >> 8)};
        memcpy(block + 4, indices, 4);
        uint8_t rgba[6 * 4 * 4];
        memset(rgba, 0x11, sizeof(rgba));
        DnCtlDecodeBc1Block(block, rgba, 6);
        for (int row = 0; row < 4; ++row) {
            const uint8_t* p = rgba + row * 6 * 4;
            EXPECT_EQ(p[8], c.third[0]) << row;
            EXPECT_EQ(p[9], c.third[1]) << row;
            EXPECT_EQ(p[10], c.third[2]) << row;
            EXPECT_EQ(p[11], 255);
            if (c.fourthDrawn) {
                EXPECT_EQ(p[12], c.fourth[0]);
                EXPECT_EQ(p[14], c.fourth[2]);
            } else {
                for (int i = 12; i < 16; ++i)
                    EXPECT_EQ(p[i], 0x11) << "index 3 of a three-colour block is left alone";
            }
            // Beyond the block's four columns nothing is written.
            EXPECT_EQ(p[16], 0x11);
        }
    }
}

}  // namespace
