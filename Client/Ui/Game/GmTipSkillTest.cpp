// The skill tip's size and the attribute tip's texts.

#include "Client/Ui/Game/GmTipSkill.h"

#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Text/TextCoded.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(GmTipSkillTest, ANarrowTipWidensToItsDescriptionAtTwoHundred) {
    // The description wraps: its width is what it is offered up to 260, its height shrinks.
    auto description = [](float width) { return Vec2{std::min(width, 260.0f), 2600 / std::min(width, 260.0f)}; };
    struct Case {
        Vec2 name;
        std::vector<Vec2> icons;
        Vec2 size;
    } cases[] = {
        // Only a name and a description: 5 below the name.
        {{80, 20}, {}, {200, 20 + 5 + 13}},
        {{100, 20}, {{20, 30}, {40, 18}}, {200, 26 + 5 + 13}},  // icons of 35 and 40 (177 in all), the tallest 30 - 4
        {{180, 20}, {{20, 12}}, {217, 20 + 5 + 2600 / 217.0f}},
        {{300, 20}, {}, {302, 20 + 5 + 10}},
    };
    for (const Case& c : cases) {
        Vec2 size = GmTipSkillMeasure(c.name, c.icons.data(), (unsigned)c.icons.size(), description);
        EXPECT_NEAR(size.x, c.size.x, 1e-3f) << c.name.x;
        EXPECT_NEAR(size.y, c.size.y, 1e-3f) << c.name.x;
    }
}

std::vector<char16_t> Words(const TArray<char16_t>& t) { return {t.Ptr(), t.Term()}; }

using GmTipAttribTest = UiDialogFixture;

TEST_F(GmTipAttribTest, TextsByStyle) {
    TArray<char16_t> name, out, expected;
    TextEncodeString(&name, 300);
    const char16_t* n = name.Ptr();
    auto separate = [&] {
        TextEncodeString(&expected, 2);
        TextEncodeString(&expected, 2);
    };
    // Rank 0 lowering: the rank below passes as -1.
    GmTipAttribValues v = {0, 0, 0, 1, 5, false};
    GmTipCharAttribText(&out, GM_TIP_ATTRIB_STYLE_LOWER, v, 300, 301);
    expected.SetCount(0);
    TextEncodeString(&expected, 709, {{TEXT_PARAM_NUM1, 0}, {TEXT_PARAM_NUM2, 0}, {TEXT_PARAM_NUM3, 0xffffffffu}, {TEXT_PARAM_CODED1, n}});
    EXPECT_EQ(Words(out), Words(expected));

    // A bonus rank, and a raise the free points do not cover.
    v = {5, 3, 2, 6, 4, true};
    GmTipCharAttribText(&out, GM_TIP_ATTRIB_STYLE_RANK | GM_TIP_ATTRIB_STYLE_LOWER | GM_TIP_ATTRIB_STYLE_RAISE, v, 300, 301);
    expected.SetCount(0);
    TextEncodeString(&expected, 708, {{TEXT_PARAM_NUM1, 5}, {TEXT_PARAM_NUM2, 3}, {TEXT_PARAM_CODED1, n}});
    separate();
    TextEncodeString(&expected, 709, {{TEXT_PARAM_NUM1, 2}, {TEXT_PARAM_NUM2, 5}, {TEXT_PARAM_NUM3, 4}, {TEXT_PARAM_CODED1, n}});
    separate();
    TextEncodeString(&expected, 710);
    separate();
    TextEncodeString(&expected, 711, {{TEXT_PARAM_NUM1, 6}, {TEXT_PARAM_NUM2, 5}, {TEXT_PARAM_NUM3, 6}, {TEXT_PARAM_CODED1, n}});
    separate();
    TextEncodeString(&expected, 712, {{TEXT_PARAM_CODED1, n}, {TEXT_PARAM_NUM1, 2}});
    EXPECT_EQ(Words(out), Words(expected));

    // The base rank itself (a negative base counts as 0), then no style at all.
    v = {0, -2, 0, 1, 9, false};
    GmTipCharAttribText(&out, GM_TIP_ATTRIB_STYLE_RANK, v, 300, 301);
    expected.SetCount(0);
    TextEncodeString(&expected, 707, {{TEXT_PARAM_NUM1, 0}, {TEXT_PARAM_NUM2, 0}, {TEXT_PARAM_CODED1, n}});
    EXPECT_EQ(Words(out), Words(expected));
    GmTipCharAttribText(&out, 0, v, 300, 301);
    expected.SetCount(0);
    TextEncodeString(&expected, 300);
    TextEncodeString(&expected, 2);
    TextEncodeString(&expected, 301);
    EXPECT_EQ(Words(out), Words(expected));
}

}  // namespace
