#include "Engine/Gr/GrFvf.h"

#include "Tests/Support/TestSupport.h"

#include <math.h>

namespace {

// Element sizes by bit, in the order a vertex lays them out.
struct FvfElement {
    uint32_t bit;
    uint32_t bytes;
};
constexpr FvfElement FVF_ELEMENTS[] = {
    {0x1, 12},   {0x2, 4},    {0x4, 12},    {0x8, 4},     {0x10, 12},   {0x20, 12},   {0x40, 12},   {0x100, 8},
    {0x200, 8},  {0x400, 8},  {0x800, 8},   {0x1000, 8},  {0x2000, 8},  {0x4000, 8},  {0x8000, 8},
};

uint32_t SizeBySum(uint32_t fvf) {
    uint32_t size = 0;
    for (const FvfElement& e : FVF_ELEMENTS)
        if (fvf & e.bit)
            size += e.bytes;
    return size;
}

}  // namespace

TEST(GrFvfTest, VertexSizesOfTheNamedFormats) {
    struct Case {
        uint32_t fvf;
        uint32_t size;
    };
    const Case cases[] = {
        {0x0, 0},      {0x1, 12},       {0x107, 36},           {0xf41, 56},   {0xffff, 132},
        {0x80, 0},     {0x10001, 12},   {0xffff0000, 0},       {0x105, 32},   {0x305, 40},
        {0x705, 48},   {0xf05, 56},     {0x501, 28},  // sets 0 and 2: sizes count bits, whatever their positions
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrFvfGetVertexSize(c.fvf), c.size) << std::hex << c.fvf;
    EXPECT_EQ(GrFvfGetVertexSize(0x0501) - GrFvfGetVertexSize(0x0001), 16u);
}

TEST(GrFvfTest, VertexSizeIsTheSumOfTheElementsForEveryWord) {
    for (uint32_t fvf = 0; fvf <= 0xffff; ++fvf) {
        ASSERT_EQ(GrFvfGetVertexSize(fvf), SizeBySum(fvf)) << std::hex << fvf;
        ASSERT_EQ(GrFvfGetVertexSize(fvf | 0x5a0000), SizeBySum(fvf)) << std::hex << fvf;
    }
}

TEST(GrFvfTest, ElementOffsetsFollowTheElementOrder) {
    struct Case {
        uint32_t fvf;
        uint32_t element;
        uint32_t offset;
    };
    const Case cases[] = {
        {0x0107, GR_FVF_POSITION, 0},   {0x0107, GR_FVF_GROUP, 12},   {0x0107, GR_FVF_NORMAL, 16},
        {0x0107, 0x100, 28},            {0x0f41, GR_FVF_TANGENT_FRAME, 12}, {0x0f41, 0x800, 48},
        {0x003f, GR_FVF_DIFFUSE, 28},   {0x003f, GR_FVF_TANGENT, 32}, {0x003f, GR_FVF_BITANGENT, 44},
        {0x00c1, 0x100, 24},  // bit 0x80 takes no room
        {0x0305, 0x200, 32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrFvfGetElementOffset(c.fvf, c.element), c.offset) << std::hex << c.fvf << " " << c.element;
}

TEST(GrFvfTest, TextureSetMacros) {
    EXPECT_EQ(GR_FVF_TEXCOORDS(0), 0u);
    EXPECT_EQ(GR_FVF_TEXCOORDS(1), 0x100u);
    EXPECT_EQ(GR_FVF_TEXCOORDS(4), 0xf00u);
    EXPECT_EQ(GR_FVF_TEXCOORDS(8), 0xff00u);
    struct Case {
        uint32_t fvf;
        uint32_t count;
    };
    const Case cases[] = {{0x0701, 3}, {0x0100, 1}, {0xff00, 8}, {0x0f45, 4}, {0x10101, 1}, {0x8001, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(GR_FVF_TEXCOORD_COUNT(c.fvf), c.count) << std::hex << c.fvf;
    for (uint32_t n = 1; n <= 8; ++n)
        EXPECT_EQ(GR_FVF_TEXCOORD_COUNT(GR_FVF_TEXCOORDS(n) | 0x47), n);
}

TEST(GrFvfTest, PackedDirectionsOfTheNamedVectors) {
    struct Case {
        float c0, c1, c2;
        uint32_t word;
    };
    const Case cases[] = {
        {0, 0, 1, 0x008080ff},    {1, 0, 0, 0x00ff8080},     {-1, -1, -1, 0x00000000}, {0, 0, 0, 0x00808080},
        {0, 1, 0, 0x0080ff80},    {1, 1, 1, 0x00ffffff},     {-0.0f, 0, 0, 0x00808080},
        {0.5f, -0.5f, 0, 0x00bf4080},
        // Not clamped: t = 2.4999990 has the mantissa fraction 0.2499995.
        {2, 0, 0, 0x003f8080},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrFvfPackDirection(c.c0, c.c1, c.c2), c.word) << c.c0 << " " << c.c1 << " " << c.c2;
}

TEST(GrFvfTest, PackedBytesAreTheFloorOfTheScaledComponent) {
    // floor(256 × (0.5 + 0.49999952 × c)) over [-1, 1], except where the exact value lies so
    // close to an integer that single-precision rounding decides.
    const double scale = 0.4999995231628418;
    for (int i = -100000; i <= 100000; ++i) {
        float c = (float)i / 100000.0f;
        double exact = 256.0 * (0.5 + scale * (double)c);
        if (fabs(exact - nearbyint(exact)) < 1e-4)
            continue;
        uint32_t expected = (uint32_t)floor(exact);
        ASSERT_EQ(GrFvfPackDirection(c, 0, 0) >> 16, expected) << c;
        ASSERT_EQ(GrFvfPackDirection(0, 0, c) & 0xff, expected) << c;
    }
}

TEST(GrFvfTest, BuildSimpleMeshFormats) {
    struct Case {
        uint32_t hasNormal, texCoordCount, groupCount;
        uint32_t fvf, size;
    };
    const Case cases[] = {
        {1, 2, 1, 0x0305, 40}, {0, 1, 3, 0x0103, 24}, {0, 0, 0, 0x0001, 12},
        {7, 8, 2, 0xff07, 92}, {1, 4, 256, 0x0f07, 60}, {0, 0, 1, 0x0001, 12},
    };
    for (const Case& c : cases) {
        uint32_t fvf = 0, size = 0;
        GrFvfBuild(c.hasNormal, c.texCoordCount, c.groupCount, &fvf, &size);
        EXPECT_EQ(fvf, c.fvf) << c.hasNormal << " " << c.texCoordCount << " " << c.groupCount;
        EXPECT_EQ(size, c.size) << std::hex << c.fvf;
    }
}
