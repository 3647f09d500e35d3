#include "Engine/Gr/Img/ImgPrec.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

// Built by the compiler, so the table is ready before any code runs.
static constexpr std::array<uint32_t, IMG_PREC_ENTRIES> PrecBuild() {
    std::array<uint32_t, IMG_PREC_ENTRIES> t{};
    for (uint32_t a = 0; a < 16; ++a) {
        t[IMG_PREC_4_TO_5 + a] = EQ_UP(5, 4, a);
        t[IMG_PREC_4_TO_6 + a] = EQ_UP(6, 4, a);
        t[IMG_PREC_4_TO_8 + a] = EQ_UP(8, 4, a);
    }
    for (uint32_t a = 0; a < 32; ++a) {
        t[IMG_PREC_5_TO_4 + a] = EQ_DN(4, 5, a);
        t[IMG_PREC_5_TO_6 + a] = EQ_UP(6, 5, a);
        t[IMG_PREC_5_TO_8 + a] = EQ_UP(8, 5, a);
    }
    for (uint32_t a = 0; a < 64; ++a) {
        t[IMG_PREC_6_TO_4 + a] = EQ_DN(4, 6, a);
        t[IMG_PREC_6_TO_5 + a] = EQ_DN(5, 6, a);
        t[IMG_PREC_6_TO_8 + a] = EQ_UP(8, 6, a);
    }
    for (uint32_t a = 0; a < 256; ++a) {
        t[IMG_PREC_8_TO_4 + a] = EQ_DN(4, 8, a);
        t[IMG_PREC_8_TO_5 + a] = EQ_DN(5, 8, a);
        t[IMG_PREC_8_TO_6 + a] = EQ_DN(6, 8, a);
    }
    return t;
}

constexpr std::array<uint32_t, IMG_PREC_ENTRIES> g_imgPrecTable = PrecBuild();

void ImgPrecValidate() {
    unsigned offset;
    for (uint32_t a = 0; a < 16; ++a) {
        offset = IMG_PREC_4_TO_5 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_UP(5, 4, a));
        offset = IMG_PREC_4_TO_6 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_UP(6, 4, a));
        offset = IMG_PREC_4_TO_8 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_UP(8, 4, a));
    }
    for (uint32_t a = 0; a < 32; ++a) {
        offset = IMG_PREC_5_TO_4 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_DN(4, 5, a));
        offset = IMG_PREC_5_TO_6 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_UP(6, 5, a));
        offset = IMG_PREC_5_TO_8 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_UP(8, 5, a));
    }
    for (uint32_t a = 0; a < 64; ++a) {
        offset = IMG_PREC_6_TO_4 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_DN(4, 6, a));
        offset = IMG_PREC_6_TO_5 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_DN(5, 6, a));
        offset = IMG_PREC_6_TO_8 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_UP(8, 6, a));
    }
    for (uint32_t a = 0; a < 256; ++a) {
        offset = IMG_PREC_8_TO_4 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_DN(4, 8, a));
        offset = IMG_PREC_8_TO_5 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_DN(5, 8, a));
        offset = IMG_PREC_8_TO_6 + a;
        ASSERT(g_imgPrecTable[offset] == EQ_DN(6, 8, a));
    }
}
