#include "Client/Const/Tool/ConstMission.h"

#include "Client/Const/Tool/ConstChapter.h"
#include "Client/Const/Tool/ConstWorld.h"
#include "Tests/Support/TestSupport.h"

#include <vector>

TEST(ConstMission, EachWorldListsTheMapsOfItsWorldInOrder) {
    const unsigned counts[] = {362, 20, 168, 183, 123, 24};
    std::vector<bool> listed(MISSIONS);
    for (unsigned world = 0; world < 6; ++world) {
        unsigned count = 0;
        const uint32_t* maps = ConstMissionGetWorldMissions(world, &count);
        EXPECT_EQ(count, counts[world]);
        for (unsigned i = 0; i < count; ++i) {
            ASSERT_LT(maps[i], MISSIONS);
            if (i) {
                EXPECT_LT(maps[i - 1], maps[i]);
            }
            EXPECT_EQ(ConstMissionGetClientData(maps[i])->world, world);
            listed[maps[i]] = true;
        }
    }
    EXPECT_EQ(std::vector<bool>(MISSIONS, true), listed);

    unsigned count = 0;
    const uint32_t* maps = ConstMissionGetWorldMissions(1, &count);
    EXPECT_EQ(std::vector<uint32_t>(maps, maps + 4), (std::vector<uint32_t>{143, 145, 146, 147}));
}

TEST(ConstMission, MapRowsAreRead) {
    const ConstMissionClientData* last = ConstMissionGetClientData(879);
    EXPECT_EQ(last, ConstMissionGetClientData(0) + 879);
    for (unsigned map = 0; map < MISSIONS; ++map) {
        const ConstMissionClientData* row = ConstMissionGetClientData(map);
        if (row->flags & MISSION_FLAG_HAS_SUCCESSOR) {
            EXPECT_LT(row->successor, MISSIONS);
        }
        EXPECT_LE(row->successor, MISSIONS);
    }
    EXPECT_ASSERT(ConstMissionGetClientData(880), "index < arrsize(s_missionClientData)");
    EXPECT_ASSERT(ConstMissionGetWorldMissions(6, nullptr), "index < arrsize(s_worldMissions)");

    // Map ids from the servers are checked, not asserted.
    EXPECT_EQ(ConstMissionFindClientData(879), last);
    EXPECT_EQ(ConstMissionFindClientData(880), nullptr);
    EXPECT_EQ(ConstMissionFindClientData(0xFFFFFFFF), nullptr);
}

TEST(ConstMission, ChapterRowsNameTheirPorts) {
    struct Case {
        uint32_t a, b, c;
        std::vector<uint32_t> chapters;
    };
    const Case cases[] = {
        {248, 315, 280, {3, 0}}, {55, 316, 148, {0, 1}}, {194, 317, 416, {2}},
        {449, 498, 514, {4, 5}}, {880, 880, 880, {0, 2, 4}}, {880, 880, 880, {0, 2, 4}},
    };
    for (unsigned row = 0; row < 6; ++row) {
        const ConstMissionChapterData* data = ConstMissionGetChapterData(row);
        const Case& c = cases[row];
        EXPECT_EQ(data->mapA, c.a);
        EXPECT_EQ(data->mapB, c.b);
        EXPECT_EQ(data->mapC, c.c);
        EXPECT_EQ(std::vector<uint32_t>(data->chapters, data->chapters + data->count), c.chapters) << row;
    }
    EXPECT_ASSERT(ConstMissionGetChapterData(6), "index < arrsize(s_missionChapterData)");
}

TEST(ConstChapter, EachChapterHasThreeTexts) {
    const uint32_t texts[CHAPTERS][3] = {
        {41844, 2153, 2154}, {41845, 2155, 40923}, {41846, 40924, 40925},
        {41847, 40926, 40927}, {57896, 57897, 57898}, {72577, 72578, 72579},
    };
    for (unsigned chapter = 0; chapter < CHAPTERS; ++chapter) {
        EXPECT_EQ(ConstChapterGetValue1(chapter), texts[chapter][0]);
        EXPECT_EQ(ConstChapterGetValue2(chapter), texts[chapter][1]);
        EXPECT_EQ(ConstChapterGetValue3(chapter), texts[chapter][2]);
    }
    EXPECT_ASSERT(ConstChapterGetValue1(6), "chapter < CHAPTERS");
    EXPECT_ASSERT(ConstChapterGetValue2(6), "chapter < CHAPTERS");
    EXPECT_ASSERT(ConstChapterGetValue3(6), "chapter < CHAPTERS");
}

TEST(ConstWorld, WorldsHaveTheirGridsAndAreas) {
    const ConstWorldData* world1 = ConstWorldGetData(1);
    EXPECT_EQ(world1->style, 1u);
    EXPECT_EQ(world1->chunkCX * world1->chunkCY, 32u);
    EXPECT_EQ(world1->parchmentCX * world1->parchmentCY, 2u);
    EXPECT_EQ(world1->originX, 286u);
    EXPECT_EQ(world1->originY, 190u);
    EXPECT_EQ(world1->width, 1536u);
    EXPECT_EQ(world1->height, 1440u);
    const ConstWorldData* world6 = ConstWorldGetData(6);
    EXPECT_EQ(world6->style, 4u);
    EXPECT_EQ(world6->satelliteCX * world6->satelliteCY, 8u);
    EXPECT_EQ(world6->tileSize, 512u);
    EXPECT_EQ(ConstWorldGetData(8)->width, 1632u);
    EXPECT_ASSERT(ConstWorldGetData(9), "index < arrsize(s_worldData)");
}
