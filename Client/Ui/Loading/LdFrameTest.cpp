// The loading screen's figures: the progress line by stage and amount, the picture by map,
// the snapshot size and the files text's room.

#include "Client/Ui/Loading/LdFrame.h"

#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

namespace {

TEST(LdFrameTest, ProgressTextByStageAmountAndRate) {
    struct Case {
        unsigned stage;
        uint64_t bytes;
        uint32_t rate;
        LdProgressText expected;
    };
    const Case cases[] = {
        {0, 5000, 9000, {680, 0, {}}},
        {2, 999 * 1024, 0, {681, 2, {999, 0, 0}}},
        {2, 999 * 1024 + 1023, 0, {681, 2, {999, 0, 0}}},  // KB truncated
        {2, 1000 * 1024, 0, {682, 3, {1, 0, 0}}},
        {2, 1536 * 1024, 0, {682, 3, {1, 5, 0}}},
        {2, 12345ull * 1024, 2048, {682, 3, {12, 3, 2}}},
        {2, 10, 511, {681, 2, {0, 0, 0}}},  // rate rounded to the nearest KB/s
        {2, 10, 512, {681, 2, {0, 1, 0}}},
        {2, 10, 0xFFFFFFFF, {681, 2, {0, 4194304, 0}}},  // no overflow in the rounding
        {3, 0, 0, {683, 0, {}}},
        {4, 0, 0, {684, 0, {}}},
        {5, 0, 0, {685, 0, {}}},
    };
    for (const Case& c : cases) {
        LdProgressText text = LdFrameProgressText(c.stage, c.bytes, c.rate);
        EXPECT_EQ(text.textId, c.expected.textId) << c.stage << " " << c.bytes;
        EXPECT_EQ(text.argCount, c.expected.argCount) << c.stage << " " << c.bytes;
        for (unsigned i = 0; i < c.expected.argCount; ++i)
            EXPECT_EQ(text.args[i], c.expected.args[i]) << c.stage << " " << c.bytes << " arg " << i;
    }
}

TEST(LdFrameTest, SnapshotSideIsTheNextPowerOfTwoCappedAt1024) {
    struct Case {
        unsigned width, height, x, y;
    };
    const Case cases[] = {
        {1366, 768, 1024, 1024}, {1024, 512, 1024, 512}, {640, 480, 1024, 512}, {1, 3, 1, 4}, {4096, 2049, 1024, 1024},
    };
    for (const Case& c : cases) {
        Coord2u size = LdFrameSnapshotSize(c.width, c.height);
        EXPECT_EQ(size.x, c.x) << c.width;
        EXPECT_EQ(size.y, c.y) << c.height;
    }
}

TEST(LdFrameTest, PictureNumbersBeyondTheTableShowTheFirst) {
    EXPECT_EQ(LdFramePictureForNumber(0), 134761u);
    EXPECT_EQ(LdFramePictureForNumber(12), 205497u);
    EXPECT_EQ(LdFramePictureForNumber(26), 369352u);
    EXPECT_EQ(LdFramePictureForNumber(27), 134761u);
    EXPECT_EQ(LdFramePictureForNumber(0xFFFFFFFF), 134761u);
}

TEST(LdFrameTest, ServerMapIdsBeyondTheTableAreLoggedAndShowTheFirstPicture) {
    TestLogLines log;
    EXPECT_EQ(LdFramePictureFileId(855), LdFramePictureForNumber(0));  // a map of the table: no line
    EXPECT_TRUE(log.ReadErrors().empty());
    for (uint32_t mapId : {880u, 881u, 0xFFFFFFFFu}) {
        EXPECT_EQ(LdFramePictureFileId(mapId), 134761u);
        std::vector<std::string> errors = log.ReadErrors();
        ASSERT_EQ(errors.size(), 1u) << mapId;
        EXPECT_NE(errors[0].find(std::to_string(mapId)), std::string::npos);
    }
}

TEST(LdFrameTest, FilesTextShowsOnlyWhenItClearsTheProgressText) {
    EXPECT_TRUE(LdFrameFilesTextFits(100, 800, 300, 500));   // exactly
    EXPECT_FALSE(LdFrameFilesTextFits(100, 800, 300, 501));  // one unit too wide
    EXPECT_TRUE(LdFrameFilesTextFits(100, 800, 0, 0));
}

}  // namespace
