#include "Client/Const/Programmer/ConstComposite.h"

#include "Client/Const/Programmer/ConstChar.h"
#include "Tests/Support/TestSupport.h"

#include <functional>
#include <vector>

static std::vector<ConstCompositeRect> Rects(unsigned profession, unsigned sex, unsigned blitId, unsigned component) {
    unsigned count = 99;
    const ConstCompositeRect* rects = ConstCompositeGetBlit(profession, sex, blitId, component, &count);
    return count ? std::vector<ConstCompositeRect>(rects, rects + count) : std::vector<ConstCompositeRect>();
}

static bool operator==(const ConstCompositeRect& a, const ConstCompositeRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ConstComposite, Textures) {
    const Coord2u dims[MODEL_NUM_TEX_BLITIDS] = {{512, 256}, {512, 512}, {256, 128}, {0, 0}, {0, 0}, {0, 0}};
    const unsigned formats[MODEL_NUM_TEX_BLITIDS] = {GR_FORMAT_DXT1, GR_FORMAT_DXT5, GR_FORMAT_DXT5,
                                                     GR_FORMATS, GR_FORMATS, GR_FORMATS};
    for (unsigned blit = 0; blit < MODEL_NUM_TEX_BLITIDS; ++blit) {
        EXPECT_EQ(ConstCompositeGetDims(blit)->x, dims[blit].x);
        EXPECT_EQ(ConstCompositeGetDims(blit)->y, dims[blit].y);
        EXPECT_EQ(ConstCompositeGetFormat(blit), formats[blit]);
    }
    const unsigned components[COMPOSITE_COMPONENT_TYPES] = {8, 8, 8, 3, 6, 4, 5, 7, 7, 7, 0, 0, 2, 2, 6, 3, 4, 2, 5, 1};
    for (unsigned type = 0; type < COMPOSITE_COMPONENT_TYPES; ++type)
        EXPECT_EQ(ConstCompositeGetComponent(type), components[type]);
}

TEST(ConstComposite, GivenRectangles) {
    for (unsigned sex = 0; sex < 2; ++sex) {
        EXPECT_EQ(Rects(1, sex, 0, 0), (std::vector<ConstCompositeRect>{{0, 0, 256, 128}}));
        EXPECT_EQ(Rects(1, sex, 0, 3), (std::vector<ConstCompositeRect>{{256, 128, 512, 256}, {384, 0, 512, 128}}));
        EXPECT_TRUE(Rects(1, sex, 0, 7).empty());
    }
    EXPECT_EQ(Rects(1, 0, 1, 0), (std::vector<ConstCompositeRect>{{384, 448, 512, 512}}));
}

// Blit 2 covers its whole texture with component 7; blits 3 to 5 have an empty rectangle.
TEST(ConstComposite, BlitsTwoToFiveCoverComponentSevenOnly) {
    for (unsigned profession = 0; profession < CHAR_PROFESSIONS; ++profession) {
        for (unsigned sex = 0; sex < 2; ++sex) {
            for (unsigned blit = 2; blit < MODEL_NUM_TEX_BLITIDS; ++blit) {
                for (unsigned component = 0; component < 7; ++component)
                    EXPECT_TRUE(Rects(profession, sex, blit, component).empty());
                const Coord2u* dims = ConstCompositeGetDims(blit);
                ConstCompositeRect whole = {0, 0, (int32_t)dims->x, (int32_t)dims->y};
                EXPECT_EQ(Rects(profession, sex, blit, 7), std::vector<ConstCompositeRect>{whole}) << profession;
            }
        }
    }
}

TEST(ConstComposite, RectanglesLieInTheirTextures) {
    for (unsigned profession = 0; profession < CHAR_PROFESSIONS; ++profession) {
        for (unsigned sex = 0; sex < 2; ++sex) {
            for (unsigned blit = 0; blit < MODEL_NUM_TEX_BLITIDS; ++blit) {
                const Coord2u* dims = ConstCompositeGetDims(blit);
                for (unsigned component = 0; component < COMPOSITE_COMPONENTS; ++component) {
                    for (const ConstCompositeRect& r : Rects(profession, sex, blit, component)) {
                        EXPECT_TRUE(r.left >= 0 && r.left <= r.right && r.right <= (int32_t)dims->x);
                        EXPECT_TRUE(r.top >= 0 && r.top <= r.bottom && r.bottom <= (int32_t)dims->y);
                    }
                }
            }
        }
    }
}

TEST(ConstComposite, ChecksItsArguments) {
    unsigned count;
    struct Case {
        std::function<void()> call;
        const char* expression;
    } cases[] = {
        {[&] { ConstCompositeGetBlit(11, 2, 6, 8, nullptr); }, "profession < CHAR_PROFESSIONS"},
        {[&] { ConstCompositeGetBlit(10, 2, 6, 8, nullptr); }, "sex < CHAR_APPEARANCE_SEXES"},
        {[&] { ConstCompositeGetBlit(10, 1, 6, 8, nullptr); }, "blitId < MODEL_NUM_TEX_BLITIDS"},
        {[&] { ConstCompositeGetBlit(10, 1, 5, 8, &count); }, "component < COMPOSITE_COMPONENTS"},
        {[&] { ConstCompositeGetBlit(10, 1, 5, 7, nullptr); }, "count"},
        {[] { ConstCompositeGetComponent(20); }, "type < arrsize(s_components)"},
        {[] { ConstCompositeGetDims(6); }, "blitId < arrsize(s_dims)"},
        {[] { ConstCompositeGetFormat(6); }, "blitId < arrsize(s_format)"},
    };
    for (const Case& c : cases)
        EXPECT_ASSERT(c.call(), c.expression);
}
