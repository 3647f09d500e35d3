#include "Client/Const/Programmer/ConstNpcBang.h"

#include "Tests/Support/TestSupport.h"

TEST(ConstNpcBang, ModelsByMarker) {
    const uint32_t models[CONST_NPC_BANGS][3] = {
        {22568, 330414, 330418},  {266103, 330415, 330419}, {266104, 330416, 330420}, {275832, 330417, 330421},
        {275832, 330417, 330421}, {22568, 330414, 330418},  {333482, 333484, 333486}, {333483, 333485, 333487}};
    for (unsigned marker = 0; marker < CONST_NPC_BANGS; ++marker) {
        const ConstNpcBangData* row = ConstNpcBangGet(marker);
        EXPECT_EQ(row->index, marker);
        EXPECT_EQ(row->model, models[marker][0]) << marker;
        EXPECT_EQ(row->model40, models[marker][1]) << marker;
        EXPECT_EQ(row->model80, models[marker][2]) << marker;
        EXPECT_EQ(ConstNpcBangFind(marker), row);
    }
    EXPECT_EQ(ConstNpcBangFind(CONST_NPC_BANGS), nullptr);
    EXPECT_ASSERT(ConstNpcBangGet(CONST_NPC_BANGS), "index < arrsize(s_npcBang)");
}
