#include "Client/Const/Tool/ConstAura.h"

#include "Tests/Support/TestSupport.h"

TEST(ConstAura, ModelsByAura) {
    const uint32_t models[CONST_AURAS] = {
        281627, 39112,  8365,   39628,  39631,  8374,   61618,  14805,  39634,  39637,  73098,
        39640,  39643,  39115,  81420,  8390,   54949,  67550,  39646,  39649,  8390,   8390,
        107551, 15262,  8393,   17374,  8398,   8403,   8406,   17369,  162393, 162398, 162399,
        157717, 162402, 162405, 228504, 299447, 353486, 353489, 359441, 361130, 368336, 368339,
    };
    for (unsigned aura = 0; aura < CONST_AURAS; ++aura) {
        EXPECT_EQ(ConstAuraGetData(aura)->index, aura);
        EXPECT_EQ(ConstAuraGetData(aura)->model, models[aura]) << aura;
        EXPECT_EQ(ConstAuraFindData(aura), ConstAuraGetData(aura));
    }
    EXPECT_EQ(ConstAuraFindData(CONST_AURAS), nullptr);
    EXPECT_ASSERT(ConstAuraGetData(CONST_AURAS), "index < arrsize(s_aura)");
}
