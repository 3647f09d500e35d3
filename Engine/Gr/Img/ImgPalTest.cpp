#include "Engine/Gr/Img/ImgPal.h"

#include "Tests/Support/TestSupport.h"

#include <random>
#include <vector>

namespace {

using Palette = std::vector<uint32_t>;

unsigned Ch(uint32_t colour, unsigned shift) {
    return (colour >> shift) & 0xFF;
}

unsigned Dist(uint32_t colour, unsigned r, unsigned g, unsigned b) {
    int dr = (int)Ch(colour, 16) - (int)r, dg = (int)Ch(colour, 8) - (int)g, db = (int)Ch(colour, 0) - (int)b;
    return (unsigned)(dr * dr + dg * dg + db * db);
}

// The cell of a channel value: 16k + 8 to 16k + 23 in cell k, the ends in cells 0 and 14.
unsigned CellOf(unsigned v) {
    if (v < 24)
        return 0;
    if (v >= 232)
        return 14;
    return (v - 8) / 16;
}

bool InCell(unsigned v, unsigned cell) {
    return v >= 16 * cell && v <= 16 * cell + 31;
}

// The inverse palette from its definition: for each colour, the nearest (lowest index among
// equals) of the opaque entries inside the colour's cell, or, for a cell without any, the
// entry nearest to the cell's reference colour (highest index among equals).
std::vector<uint8_t> RefInverse(const Palette& palette) {
    std::vector<uint8_t> inverse(IMG_PAL_INVERSE_BYTES);
    for (unsigned key = 0; key < IMG_PAL_KEYS; ++key) {
        unsigned r5 = key >> 11, g6 = (key >> 5) & 63, b5 = key & 31;
        unsigned r = (r5 << 3) | (r5 >> 2), g = (g6 << 2) | (g6 >> 4), b = (b5 << 3) | (b5 >> 2);
        unsigned cr = CellOf(r), cg = CellOf(g), cb = CellOf(b);
        int best = -1;
        for (unsigned i = 0; i < 256; ++i) {
            uint32_t c = palette[i];
            if ((c >> 24) < 128 || !InCell(Ch(c, 16), cr) || !InCell(Ch(c, 8), cg) || !InCell(Ch(c, 0), cb))
                continue;
            if (best < 0 || Dist(c, r, g, b) < Dist(palette[best], r, g, b))
                best = (int)i;
        }
        if (best < 0) {
            for (unsigned i = 0; i < 256; ++i) {
                uint32_t c = palette[i];
                if ((c >> 24) < 128)
                    continue;
                unsigned rr = 16 * (cr + 1), rg = 16 * (cg + 1), rb = 16 * (cb + 1);
                if (best < 0 || Dist(c, rr, rg, rb) <= Dist(palette[best], rr, rg, rb))
                    best = (int)i;
            }
        }
        inverse[key] = (uint8_t)best;
    }
    unsigned transparent = 0;
    for (unsigned i = 0; i < 256; ++i) {
        if ((palette[i] >> 24) < (palette[transparent] >> 24))
            transparent = i;
    }
    inverse[IMG_PAL_TRANSPARENT] = (uint8_t)transparent;
    return inverse;
}

std::vector<uint8_t> Inverse(const Palette& palette) {
    uint8_t* inverse = ImgPalCreateInverse(palette.data());
    std::vector<uint8_t> out(inverse, inverse + IMG_PAL_INVERSE_BYTES);
    ImgPalFreeInverse(inverse);
    return out;
}

unsigned Key(uint32_t colour) {
    auto dn = [](unsigned c, unsigned n) { return ((c + 1) * ((1u << n) - 1) + 128) >> 8; };
    return dn(Ch(colour, 16), 5) << 11 | dn(Ch(colour, 8), 6) << 5 | dn(Ch(colour, 0), 5);
}

void ExpectSameAsReference(const Palette& palette, const char* what) {
    std::vector<uint8_t> inverse = Inverse(palette);
    std::vector<uint8_t> expected = RefInverse(palette);
    unsigned mismatches = 0;
    for (unsigned k = 0; k < IMG_PAL_INVERSE_BYTES; ++k) {
        if (inverse[k] != expected[k] && ++mismatches <= 5)
            ADD_FAILURE() << what << ": key " << k << " gives " << (int)inverse[k] << ", expected " << (int)expected[k];
    }
    EXPECT_EQ(mismatches, 0u) << what;
}

} // namespace

TEST(ImgPal, AgreesWithTheCellDefinition) {
    std::mt19937 random(21);
    for (int round = 0; round < 4; ++round) {
        Palette palette(256);
        for (uint32_t& c : palette)
            c = 0xFF000000 | (uint32_t)(random() & 0xFFFFFF);
        ExpectSameAsReference(palette, "opaque");

        // Few colours, many cells left empty; duplicates and transparent entries.
        for (uint32_t& c : palette) {
            unsigned alpha = random() % 3 ? 255 : (unsigned)(random() % 256);
            c = alpha << 24 | (uint32_t)(random() % 6) * 0x2F1B07;
        }
        ExpectSameAsReference(palette, "sparse");

        // Colours near the cell borders.
        for (uint32_t& c : palette) {
            auto near = [&] { return (uint32_t)(16 * (random() % 16) + random() % 3) & 0xFF; };
            c = 0xFF000000 | near() << 16 | near() << 8 | near();
        }
        ExpectSameAsReference(palette, "borders");
    }
}

TEST(ImgPal, DistinctOpaqueEntriesMapTheirOwnColours) {
    // A grey ramp 16 apart: every entry is alone near its own colour.
    Palette palette(256, 0xFF000000);
    for (unsigned i = 0; i < 16; ++i)
        palette[i] = 0xFF000000 | (16 * i + 4) * 0x010101;
    std::vector<uint8_t> inverse = Inverse(palette);
    for (unsigned i = 1; i < 16; ++i)
        EXPECT_EQ(inverse[Key(palette[i])], i) << i;
}

TEST(ImgPal, EqualEntriesTieByTheirStep) {
    Palette palette(256, 0x00000000);
    palette[3] = 0xFF808080;
    palette[7] = 0xFF808080;
    std::vector<uint8_t> inverse = Inverse(palette);
    // The colour's cell holds both: the lower index wins.
    EXPECT_EQ(inverse[Key(0xFF808080)], 3);
    // Far away the cells are empty and were filled with the higher index.
    EXPECT_EQ(inverse[0], 7);
    EXPECT_EQ(inverse[0xFFFF], 7);
}

TEST(ImgPal, OneOpaqueEntryTakesEveryColour) {
    Palette palette(256, 0x7F00FF00);
    palette[42] = 0xFF102030;
    std::vector<uint8_t> inverse = Inverse(palette);
    for (unsigned k = 0; k < IMG_PAL_KEYS; ++k)
        ASSERT_EQ(inverse[k], 42) << k;
    // Alpha 127 is never chosen for a colour, but is the most transparent entry.
    EXPECT_EQ(inverse[IMG_PAL_TRANSPARENT], 0);
}

TEST(ImgPal, TransparentEntryIsTheFirstWithTheSmallestAlpha) {
    Palette palette(256, 0xFFFFFFFF);
    EXPECT_EQ(Inverse(palette)[IMG_PAL_TRANSPARENT], 0);
    palette[5] = 0x00123456;
    palette[9] = 0x00654321;
    palette[2] = 0x01000000;
    EXPECT_EQ(Inverse(palette)[IMG_PAL_TRANSPARENT], 5);
}

TEST(ImgPal, WithoutOpaqueEntriesEveryColourTakesTheTransparentOne) {
    Palette palette(256, 0x40FFFFFF);
    palette[17] = 0x10FFFFFF;
    std::vector<uint8_t> inverse = Inverse(palette);
    for (unsigned k = 0; k < IMG_PAL_INVERSE_BYTES; ++k)
        ASSERT_EQ(inverse[k], 17) << k;
}

TEST(ImgPal, HasAlpha) {
    Palette palette(256, 0xFF000000);
    EXPECT_EQ(ImgPalHasAlpha(palette.data()), 0);
    palette[255] = 0xFE000000;
    EXPECT_EQ(ImgPalHasAlpha(palette.data()), 1);
}

TEST(ImgPalDeathTest, FreeingNullStops) {
    EXPECT_ASSERT(ImgPalFreeInverse(nullptr), "inverse");
}
