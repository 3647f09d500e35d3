#include "Client/Const/Programmer/ConstGlow.h"

#include "Tests/Support/TestSupport.h"

TEST(ConstGlow, ColoursByGlow) {
    const uint8_t colours[CONST_GLOWS][3] = {{148, 94, 0}, {0, 148, 64},    {0, 0, 192},   {0, 128, 0},
                                             {128, 0, 128}, {192, 0, 0},    {167, 135, 233}, {0, 200, 200},
                                             {181, 142, 132}, {247, 247, 140}, {0, 96, 96}};
    for (unsigned glow = 0; glow < CONST_GLOWS; ++glow) {
        const ConstGlowData* row = ConstGlowGet(glow);
        EXPECT_EQ(row->index, glow);
        EXPECT_EQ(row->c0, colours[glow][0]) << glow;
        EXPECT_EQ(row->c1, colours[glow][1]) << glow;
        EXPECT_EQ(row->c2, colours[glow][2]) << glow;
        EXPECT_EQ(ConstGlowFind(glow), row);
    }
    EXPECT_EQ(ConstGlowFind(CONST_GLOWS), nullptr);
    EXPECT_ASSERT(ConstGlowGet(CONST_GLOWS), "index < arrsize(s_glow)");
}
