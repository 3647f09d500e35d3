#include "Client/Const/Programmer/ConstObserve.h"

#include "Base/Rtl/Prop.h"
#include "Client/Const/Const.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextContext.h"
#include "Tests/Support/TestSupport.h"

#include <string>

TEST(ConstObserve, CategoryNames) {
    const uint32_t names[OBSERVE_CATEGORIES] = {2663, 2664, 2665, 2666, 2667, 2668, 2669, 65454, 69103, 69104};
    for (unsigned category = 0; category < OBSERVE_CATEGORIES; ++category) {
        EXPECT_EQ(ConstObserveGetCategoryNameId(category), names[category]);
        EXPECT_EQ(ConstObserveFindCategoryNameId(category), names[category]);
    }
    EXPECT_EQ(ConstObserveFindCategoryNameId(OBSERVE_CATEGORIES), CONST_TEXT_NONE);
    EXPECT_ASSERT(ConstObserveGetCategoryNameId(OBSERVE_CATEGORIES), "category < arrsize(s_categoryName)");
}

TEST(ConstObserve, SubtypeNames) {
    struct Case {
        uint32_t subtype, name;
    } cases[] = {
        {0, CONST_TEXT_NONE}, {1, 2684},  {13, 2696},  {14, 34457}, {15, 59961},         {19, 59957},
        {20, 59966},          {24, 59962}, {25, CONST_TEXT_NONE}, {99, CONST_TEXT_NONE}, {100, 2697}, {101, 2698},
        {102, 31743},         {103, CONST_TEXT_NONE}, {0xFFFFFFFF, CONST_TEXT_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstObserveGetSubtypeNameId(c.subtype), c.name) << c.subtype;
}

TEST(ConstObserve, MatchTextNamesTheKindsTextWithBothCounts) {
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    struct Case {
        uint32_t kind, text;
    } cases[] = {{0, 73504}, {1, 73499}, {2, 73500}, {3, 73501}, {4, 73497}, {5, 73496}, {0xFFFFFFFF, 73496}};
    for (const Case& c : cases) {
        std::u16string want = TextBuildCodedArgs(c.text, {{TEXT_PARAM_NUM1, 3u}, {TEXT_PARAM_NUM2, 40000u}});
        EXPECT_EQ(std::u16string(ConstObserveBuildMatchText(c.kind, 3, 40000)), want) << c.kind;
    }
    TextFreeScratchBuffers();
    PropContextSet(nullptr);
    PropContextDestroy(context);
}
