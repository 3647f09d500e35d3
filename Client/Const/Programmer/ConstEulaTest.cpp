#include "Client/Const/Programmer/ConstEula.h"

#include "Client/Const/Const.h"
#include "Tests/Support/TestSupport.h"

#include <string>

TEST(ConstEula, EveryTerritorySharesTheSameAgreementFiles) {
    const ConstEulaData* first = ConstEulaGet(0);
    for (unsigned territory = 0; territory < CONST_EULA_TERRITORIES; ++territory) {
        const ConstEulaData* eula = ConstEulaGet(territory);
        EXPECT_EQ(eula->territory, territory);
        EXPECT_EQ(eula->version, 25u);
        for (unsigned language = 0; language < CONST_EULA_LANGUAGES; ++language) {
            ASSERT_NE(eula->files[language], nullptr);
            EXPECT_TRUE(ConstPathIsPlaceholder(eula->files[language]));
            EXPECT_EQ(std::u16string(eula->files[language]), std::u16string(first->files[language]));
        }
        for (unsigned language : {1, 4, 6, 7, 8, 9, 10})
            EXPECT_EQ(std::u16string(eula->files[language]), std::u16string(eula->files[0]));
        for (unsigned language : {2, 3, 5})
            EXPECT_NE(std::u16string(eula->files[language]), std::u16string(eula->files[0]));
        EXPECT_NE(std::u16string(eula->files[2]), std::u16string(eula->files[3]));
        EXPECT_NE(std::u16string(eula->files[3]), std::u16string(eula->files[5]));
    }
}

TEST(ConstEula, AHomeRegionFromTheServersIsChecked) {
    EXPECT_EQ(ConstEulaFind(6), ConstEulaGet(6));
    EXPECT_EQ(ConstEulaFind(7), nullptr);
    EXPECT_EQ(ConstEulaFind(0xFFFFFFFF), nullptr);
    EXPECT_ASSERT(ConstEulaGet(7), "index < arrsize(s_eula)");
}
