#include "Client/Char/Cli/CharCliMarker.h"
#include "Client/Char/Cli/CharCliPlayer.h"

#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class CharCli : public testing::Test {
protected:
    void TearDown() override {
        CharCliMarkersClear();
        CharCliPlayersClear();
    }
};

TEST_F(CharCli, MarkersAreHeldByNumberUntilRemoved) {
    CharCliMarker marker;
    EXPECT_FALSE(CharCliMarkerGet(3, &marker));
    EXPECT_EQ(marker.markerId, 0u);
    char16_t text[] = u"shrine";
    CharCliOnCompassMarker(3, 10, 20, 1, 4, 5, 6, text);
    text[0] = u'x';  // the table keeps its own copy
    ASSERT_TRUE(CharCliMarkerGet(3, &marker));
    EXPECT_EQ(marker.markerId, 3u);
    EXPECT_EQ(marker.x, 10);
    EXPECT_EQ(marker.y, 20);
    EXPECT_EQ(marker.plane, 1u);
    EXPECT_EQ(marker.kind, 4u);
    EXPECT_EQ(marker.b, 6u);
    EXPECT_EQ(std::u16string(marker.text), u"shrine");
    EXPECT_FALSE(CharCliMarkerGet(2, &marker)) << "a slot the table grew over is empty";
    EXPECT_FALSE(CharCliMarkerGet(400, &marker)) << "past the table";

    CharCliOnCompassMarkerRemove(3);
    EXPECT_FALSE(CharCliMarkerGet(3, &marker));
    CharCliOnCompassMarkerRemove(3);  // not in use: nothing
}

TEST_F(CharCli, MarkersEnumerateInNumberOrderSkippingEmptySlots) {
    CharCliOnCompassMarker(5, 0, 0, 0, 1, 0, 0, u"a");
    CharCliOnCompassMarker(2, 0, 0, 0, 2, 0, 0, u"b");
    CharCliOnCompassMarker(9, 0, 0, 0, 3, 0, 0, u"c");
    CharCliOnCompassMarkerRemove(5);
    std::vector<uint32_t> seen;
    uint32_t cookie = 0;
    CharCliMarker marker;
    while (CharCliEnumMapMarkers(&cookie, &marker))
        seen.push_back(marker.markerId);
    EXPECT_EQ(seen, (std::vector<uint32_t>{2, 9}));
    EXPECT_EQ(marker.markerId, 0u);
    cookie = 3;
    ASSERT_TRUE(CharCliEnumMapMarkers(&cookie, &marker));
    EXPECT_EQ(marker.markerId, 9u);
}

TEST_F(CharCli, MarkerAndPlayerIdsPastTheCapAreLoggedAndDropped) {
    TestLogLines log;
    CharCliOnCompassMarker(0x10000, 1, 2, 0, 0, 0, 0, u"far");
    CharCliOnCompassMarker(0, 1, 2, 0, 0, 0, 0, u"none");
    CharCliMarker marker;
    EXPECT_FALSE(CharCliMarkerGet(0x10000, &marker));
    CharCliOnPlayerJoin(0x10000, 7);
    EXPECT_EQ(CharCliPlayerGetAgent(0x10000), 0u);
    EXPECT_EQ(log.ReadErrors().size(), 4u);
}

TEST_F(CharCli, APlayersAgentIsKeptUntilThePlayerLeaves) {
    EXPECT_EQ(CharCliPlayerGetAgent(40), 0u) << "an id beyond the table";
    CharCliOnPlayerJoin(4, 77);
    EXPECT_EQ(CharCliPlayerGetAgent(4), 77u);
    CharCliOnPlayerLeave(4);
    EXPECT_EQ(CharCliPlayerGetAgent(4), 0u);
}

}  // namespace
