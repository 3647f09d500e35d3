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

// A macro so that each rule keeps its own assertion text.
#define PREC_CHECK(first, entries, rule) \
    for (uint32_t a = 0; a < (entries); ++a) { \
        unsigned offset = (first) + a; \
        ASSERT(g_imgPrecTable[offset] == rule); \
    }

void ImgPrecValidate() {
    PREC_CHECK(IMG_PREC_4_TO_5, 16, EQ_UP(5, 4, a));
    PREC_CHECK(IMG_PREC_4_TO_6, 16, EQ_UP(6, 4, a));
    PREC_CHECK(IMG_PREC_4_TO_8, 16, EQ_UP(8, 4, a));
    PREC_CHECK(IMG_PREC_5_TO_4, 32, EQ_DN(4, 5, a));
    PREC_CHECK(IMG_PREC_5_TO_6, 32, EQ_UP(6, 5, a));
    PREC_CHECK(IMG_PREC_5_TO_8, 32, EQ_UP(8, 5, a));
    PREC_CHECK(IMG_PREC_6_TO_4, 64, EQ_DN(4, 6, a));
    PREC_CHECK(IMG_PREC_6_TO_5, 64, EQ_DN(5, 6, a));
    PREC_CHECK(IMG_PREC_6_TO_8, 64, EQ_UP(8, 6, a));
    PREC_CHECK(IMG_PREC_8_TO_4, 256, EQ_DN(4, 8, a));
    PREC_CHECK(IMG_PREC_8_TO_5, 256, EQ_DN(5, 8, a));
    PREC_CHECK(IMG_PREC_8_TO_6, 256, EQ_DN(6, 8, a));
}
