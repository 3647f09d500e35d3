#include "Base/Os/Linux/OsInput.h"

#include "Tests/Support/TestSupport.h"

TEST(OsInput, KeysGiveTheCharactersOfTheUsLayout) {
    struct Case {
        unsigned key;
        char16_t ch;
    };
    const Case cases[] = {
        {3, u'\''}, {4, u'\\'}, {6, u','}, {13, u']'}, {17, u'`'}, {21, u' '}, {48, u'0'},
        {57, u'9'}, {65, u'A'}, {90, u'Z'}, {91, u'+'}, {94, u'*'}, {95, u'0'}, {104, u'9'},
        {106, u'-'}, {18, 0x08},
        // Keys without a character, codes the input layer never produces, and beyond.
        {0, 0}, {5, 0}, {16, 0}, {32, 0}, {43, 0}, {44, 0}, {60, 0}, {107, 0}, {114, 0},
        {116, 0}, {117, 0}, {0xFFFFFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsInputGetKeyChar(c.key), c.ch) << c.key;
}
