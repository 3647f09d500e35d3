#include "Client/Const/Programmer/ConstGuild.h"

#include "Client/Const/Const.h"
#include "Tests/Support/TestSupport.h"

TEST(ConstGuild, EmblemsAndOutOfRangeEntries) {
    EXPECT_EQ(ConstGuildGetEmblemCount(), 174u);
    EXPECT_EQ(ConstGuildGetValidEmblemCount(), 172u);
    struct Case {
        unsigned emblem;
        uint32_t file;
    } cases[] = {{0, 64335}, {1, 64337}, {8, 64351}, {9, 66688}, {172, 275076}, {173, 275078},
                 {174, 64335}, {0xFFFFFFFF, 64335}};
    for (const Case& c : cases)
        EXPECT_EQ(*ConstGuildGetEmblemFile(c.emblem), c.file) << c.emblem;
    EXPECT_TRUE(ConstFileIdIsPlaceholder(*ConstGuildGetEmblemFile(10)));
}

TEST(ConstGuild, TabardPieces) {
    EXPECT_EQ(ConstGuildGetTabardBaseCount(), 9u);
    EXPECT_EQ(ConstGuildGetTabardPatternCount(), 32u);
    struct Base {
        unsigned piece;
        uint32_t first, second;
    } bases[] = {{0, 90043, 170907}, {5, 90053, 170917}, {6, 91634, 170919}, {8, 91638, 170923}, {9, 90043, 170907},
                 {1000, 90043, 170907}};
    for (const Base& c : bases) {
        const uint32_t* files = ConstGuildGetTabardBaseFiles(c.piece);
        EXPECT_EQ(files[0], c.first) << c.piece;
        EXPECT_EQ(files[1], c.second) << c.piece;
    }
    struct Pattern {
        unsigned pattern;
        uint32_t file;
    } patterns[] = {{0, 64405}, {2, 65794}, {26, 91482}, {27, 91640}, {31, 91648}, {32, 64405}, {0xFFFFFFFF, 64405}};
    for (const Pattern& c : patterns)
        EXPECT_EQ(*ConstGuildGetTabardPatternFile(c.pattern), c.file) << c.pattern;
}

TEST(ConstGuild, ServiceCosts) {
    const uint32_t costs[GUILD_SERVICES] = {1000,  10000, 100000, 50000, 100000, 100000, 25000, 50000,
                                            100000, 10000, 25000,  10000, 10000,  10000,  10000};
    for (unsigned service = 0; service < GUILD_SERVICES; ++service) {
        uint32_t cost = 0, second = 1;
        ConstGuildGetService(service, &cost, &second);
        EXPECT_EQ(cost, costs[service]) << service;
        EXPECT_EQ(second, 0u);
    }
    uint32_t cost = 7, second = 7;
    EXPECT_TRUE(ConstGuildFindService(2, &cost, &second));
    EXPECT_EQ(cost, 100000u);
    EXPECT_EQ(second, 0u);
    cost = second = 7;
    EXPECT_FALSE(ConstGuildFindService(GUILD_SERVICES, &cost, &second));
    EXPECT_EQ(cost, 7u);
    EXPECT_EQ(second, 7u);
    EXPECT_ASSERT(ConstGuildGetService(GUILD_SERVICES, &cost, &second), "service < GUILD_SERVICES");
}
