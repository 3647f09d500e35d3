#include "Client/Const/Programmer/ConstMusic.h"

#include "Tests/Support/TestSupport.h"

TEST(ConstMusic, ModeAndVariantByIndex) {
    const uint32_t variants[CONST_MUSIC_MODES] = {
        0x3060a72d, 0x30000644, 0xdec204ed, 0x301455b5, 0x8f9f524f, 0x38971acc, 0x38ad32da, 0x746f4345,
        0x8f7126fe, 0x9cf5cebb, 0x30028b4e, 0xf87ce8ba, 0x36e8942e, 0x30034c44, 0x30079165, 0x300bd686,
        0x36f128d3, 0x3fc40204, 0x4896db35, 0x5169b466, 0x5a3c8d97, 0x5443e1cd, 0x3000074b};
    for (unsigned index = 0; index < CONST_MUSIC_MODES; ++index) {
        uint32_t mode = 7, variant = 7;
        ASSERT_TRUE(ConstMusicGet(index, &mode, &variant));
        EXPECT_EQ(mode, index < 22 ? 4u : 0u) << index;
        EXPECT_EQ(variant, variants[index]) << index;
    }
}

TEST(ConstMusic, AnIndexBeyondTheTableIsRefused) {
    for (uint32_t index : {23u, 24u, 1000u, 0xFFFFFFFFu}) {
        uint32_t mode = 7, variant = 7;
        EXPECT_FALSE(ConstMusicGet(index, &mode, &variant)) << index;
        EXPECT_EQ(mode, 7u);
        EXPECT_EQ(variant, 7u);
    }
}
