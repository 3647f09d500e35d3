// The item tooltips' stacking, width limit and stack line.

#include "Client/Ui/Game/GmTipItem.h"

#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Text/TextCoded.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(GmTipItemTest, NeverWiderThanFourHundred) {
    for (float available : {10000.0f, 401.0f, 400.0f, 120.0f})
        EXPECT_EQ(GmTipAvailableWidth(available), available < 400 ? available : 400.0f) << available;
}

TEST(GmTipItemTest, ATitleAndItsBodyStack) {
    struct Case {
        Vec2 title, body, available, size;
    } cases[] = {
        {{100, 20}, {150, 40}, {400, 500}, {150, 65}},
        {{100, 20}, {0, 0}, {400, 500}, {100, 20}},      // an empty body: no gap after the title
        {{100, 20}, {150, 0}, {400, 500}, {100, 20}},    // nothing tall is nothing
        {{500, 20}, {150, 40}, {400, 500}, {400, 65}},   // capped at the available width
        {{100, 20}, {150, 40}, {400, 50}, {150, 50}},    // and height
        {{100, 60}, {150, 40}, {400, 50}, {150, 50}},
    };
    for (const Case& c : cases) {
        Vec2 size = GmTipMeasurePair(c.title, c.body, c.available);
        EXPECT_EQ(size.x, c.size.x) << c.title.x << " " << c.body.x;
        EXPECT_EQ(size.y, c.size.y) << c.title.y << " " << c.body.y;
    }
}

std::vector<char16_t> Words(const TArray<char16_t>& text) { return {text.Ptr(), text.Term()}; }

// Coded texts need the text context of a frame world.
using GmTipItemTextTest = UiDialogFixture;

TEST_F(GmTipItemTextTest, TheStackLineCountsWholeStacks) {
    TArray<char16_t> name, line, expected;
    TextEncodeString(&name, 4711);
    struct Case {
        uint32_t total, stackSize, id;
        std::vector<uint32_t> numbers;
    } cases[] = {
        {7, 10, 1061, {10}},
        {25, 10, 1060, {2, 10}},
        {10, 10, 1060, {1, 10}},
        {0, 5, 1061, {5}},
    };
    for (const Case& c : cases) {
        GmTipItemStackLine(&line, name.Ptr(), c.total, c.stackSize);
        expected.SetCount(0);
        if (c.numbers.size() == 2)
            TextEncodeString(&expected, c.id, {{TEXT_PARAM_CODED1, name.Ptr()}, {TEXT_PARAM_NUM1, c.numbers[0]}, {TEXT_PARAM_NUM2, c.numbers[1]}});
        else
            TextEncodeString(&expected, c.id, {{TEXT_PARAM_CODED1, name.Ptr()}, {TEXT_PARAM_NUM1, c.numbers[0]}});
        EXPECT_EQ(Words(line), Words(expected)) << c.total << " in stacks of " << c.stackSize;
    }
}

}  // namespace
