// The mannequins' messages reaching the agent views' mannequin records: placed, dressed,
// undressed and dressed again, with the server's bad slots, counts and points dropped.

#include "Client/AgentView/AvMannequin.h"

#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

class CharCliMannequinTest : public ::testing::Test {
protected:
    void TearDown() override { AvMannequinShutdown(); }
    // Message 135 with its five items, the first `count` of them given.
    static void Set(uint32_t slot, uint32_t appearance, uint32_t count) {
        CharCliOnMannequinSet(slot, appearance, count, 101, 102, 103, 104, 105, 201, 202, 203, 204, 205, 1, 2, 3, 4,
                              5);
    }
};

TEST_F(CharCliMannequinTest, APlaceBeforeTheSetIsWhereTheFigureStands) {
    const float point[3] = {10, 20, 30};
    CharCliOnMannequinPlace(4, point, 0, -1);
    const AvMannequinRecord* record = AvMannequinFind(4);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->dressed);
    EXPECT_EQ(record->position.y, 20.0f);
    EXPECT_EQ(record->facing[1], -1.0f);
    EXPECT_EQ(AvMannequinFind(3), nullptr);

    Set(4, 0x1234, 2);
    record = AvMannequinFind(4);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->dressed);
    EXPECT_EQ(record->appearance, 0x1234u);
    EXPECT_EQ(record->itemCount, 2u);
    EXPECT_EQ(record->compositeIds[1], 102u);
    EXPECT_EQ(record->colours[1], 202u);
    EXPECT_EQ(record->dyes[1], 2u);
    // Items past the count are not worn.
    EXPECT_EQ(record->compositeIds[2], 0u);
    EXPECT_EQ(record->position.z, 30.0f);

    // A second set replaces the first; a bare figure wears nothing.
    Set(4, 0x99, 0);
    EXPECT_EQ(AvMannequinFind(4)->itemCount, 0u);
    EXPECT_EQ(AvMannequinFind(4)->compositeIds[0], 0u);

    // Removal undresses and keeps the place; a slot never used stays unused.
    CharCliOnMannequinRemove(4);
    CharCliOnMannequinRemove(9);
    EXPECT_FALSE(AvMannequinFind(4)->dressed);
    EXPECT_EQ(AvMannequinFind(4)->position.x, 10.0f);
    EXPECT_EQ(AvMannequinFind(9), nullptr);
}

TEST_F(CharCliMannequinTest, BadSlotsCountsAndPointsAreDropped) {
    const float point[3] = {1, 2, 3};
    const float bad[3] = {1, NAN, 3};
    const struct {
        const char* what;
        void (*send)(const float* point, const float* bad);
    } cases[] = {
        {"set of slot 64", [](const float*, const float*) { Set(AV_MANNEQUINS, 1, 1); }},
        {"set of six items", [](const float*, const float*) { Set(2, 1, AV_MANNEQUIN_ITEMS + 1); }},
        {"remove of slot 255", [](const float*, const float*) { CharCliOnMannequinRemove(255); }},
        {"place of slot 64", [](const float* p, const float*) { CharCliOnMannequinPlace(AV_MANNEQUINS, p, 1, 0); }},
        {"place at no number", [](const float*, const float* b) { CharCliOnMannequinPlace(2, b, 1, 0); }},
        {"facing of no number", [](const float* p, const float*) { CharCliOnMannequinPlace(2, p, INFINITY, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestLogLines log;
        c.send(point, bad);
        EXPECT_EQ(log.ReadErrors().size(), 1u);
        EXPECT_EQ(AvMannequinFind(2), nullptr);
        EXPECT_EQ(AvMannequinFind(AV_MANNEQUINS), nullptr);
    }
}

}  // namespace
