// The explored map: band payloads decoded cell for cell, payloads sent in chunks, cells marked
// around the player, and dimensions, chunks and cells the server got wrong logged and dropped
// with the map kept.

#include "Client/Char/Cli/CharCliMap.h"

#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliMarker.h"
#include "Client/Char/Cli/CharCliTestWorld.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapBands.h"

#include <random>

namespace {

class CharCliMapTest : public CharCliTestWorld {
protected:
    CharCliMapTest() : CharCliTestWorld({UI_MSG_COMPASS_PATH}) {}
    // Sends the payload for the map in chunks of at most chunkWords words.
    static void Send(const std::vector<uint8_t>& payload, uint32_t width, uint32_t height, size_t chunkWords = 64) {
        CharCliOnMapInitBegin(width, height, (uint32_t)payload.size());
        std::vector<uint8_t> padded = payload;
        padded.resize((padded.size() + 3) / 4 * 4);
        for (size_t at = 0; at < padded.size(); at += chunkWords * 4) {
            const size_t bytes = std::min(chunkWords * 4, padded.size() - at);
            std::vector<uint32_t> words(bytes / 4);
            memcpy(words.data(), padded.data() + at, bytes);
            CharCliOnMapInitData((uint32_t)words.size(), words.data());
        }
    }
    static std::vector<bool> Cells() {
        uint32_t w, h;
        CharCliMapGetDims(&w, &h);
        std::vector<bool> cells;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                cells.push_back(CharCliMapIsExplored(x, y));
        return cells;
    }
};

TEST_F(CharCliMapTest, BandRunsGiveTheirCells) {
    // A 32 x 16 map: one band of 512 cells.
    const struct {
        std::vector<uint8_t> runs;
        uint32_t firstExplored, explored;
    } cases[] = {
        {{0}, 0, 0},
        {{0, 15}, 0, 16},
        {{255, 10}, 0, 0},
        {{255, 10, 4}, 265, 5},
        {{3, 0, 0, 1}, 3, 3},  // 3 unexplored, 1 explored, 1 unexplored, 2 explored
        {{0, 255, 255, 0}, 0, 511},  // 1 + 510: the run fills what is left after none
        {{0, 255, 255, 255, 9}, 0, 512},  // past the band: dropped
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> payload;
        TestMapAppendBand(&payload, c.runs);
        Send(payload, 32, 16);
        std::vector<bool> cells = Cells();
        ASSERT_EQ(cells.size(), 512u);
        uint32_t count = 0, first = 512;
        for (uint32_t i = 0; i < cells.size(); ++i)
            if (cells[i]) {
                ++count;
                first = std::min(first, i);
            }
        EXPECT_EQ(count, c.explored) << c.runs.size();
        if (c.explored) {
            EXPECT_EQ(first, c.firstExplored) << c.runs.size();
        }
    }
}

TEST_F(CharCliMapTest, WrittenMapsComeBackCellForCellWhateverTheChunks) {
    std::mt19937 random(7);
    const struct {
        uint32_t width, height;
        size_t chunkWords;
        int density;  // percent explored
    } cases[] = {{64, 32, 64, 50}, {96, 48, 1, 5}, {32, 64, 3, 95}, {128, 16, 64, 0}};
    for (const auto& c : cases) {
        std::vector<bool> cells((size_t)c.width * c.height);
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = (int)(random() % 100) < c.density;
        Send(TestMapPayload(cells, c.width, c.height), c.width, c.height, c.chunkWords);
        EXPECT_EQ(Cells(), cells) << c.width << " x " << c.height;
        EXPECT_TRUE(ICharCliGetContext()->map.initData.empty()) << "the buffer is freed";
        EXPECT_EQ(ICharCliGetContext()->map.initOffset, 0u);
    }
}

TEST_F(CharCliMapTest, ChunkBringingMoreThanMissingCopiesOnlyTheMissingBytes) {
    std::vector<uint8_t> payload;
    TestMapAppendBand(&payload, {0, 15});  // 4 bytes
    CharCliOnMapInitBegin(32, 32, 5);  // a second band of one byte count byte
    const uint32_t words[3] = {payload[0] | payload[1] << 8 | payload[2] << 16 | (uint32_t)payload[3] << 24,
                               0xFFFFFF00u, 0xFFFFFFFFu};
    CharCliOnMapInitData(3, words);
    EXPECT_EQ(Cells().size(), 1024u);
    EXPECT_TRUE(CharCliMapIsExplored(15, 0));
    EXPECT_FALSE(CharCliMapIsExplored(16, 0));
    EXPECT_FALSE(CharCliMapIsExplored(0, 16)) << "a lone count byte is no band";
}

TEST_F(CharCliMapTest, ExploredCellMarksTheBlockAroundItClampedToTheMap) {
    TestLogLines log;
    CharCliOnMapExplored(0, 0);
    EXPECT_TRUE(Take().empty()) << "no map: nothing";
    Send({}, 32, 32);
    const struct {
        uint32_t x, y;
        std::vector<std::pair<uint32_t, uint32_t>> cells;
    } cases[] = {
        {0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {31, 31, {{30, 30}, {31, 30}, {30, 31}, {31, 31}}},
        {5, 7, {{4, 6}, {5, 6}, {6, 6}, {4, 7}, {5, 7}, {6, 7}, {4, 8}, {5, 8}, {6, 8}}},
    };
    for (const auto& c : cases) {
        Send({}, 32, 32);
        CharCliOnMapExplored(c.x, c.y);
        std::vector<bool> expect(1024);
        for (auto [x, y] : c.cells)
            expect[y * 32 + x] = true;
        EXPECT_EQ(Cells(), expect) << c.x << ", " << c.y;
        EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_COMPASS_PATH, {0}}}));
    }
    EXPECT_TRUE(log.ReadErrors().empty());
}

TEST_F(CharCliMapTest, ServerMistakesAreLoggedAndLeaveTheMapAsItWas) {
    std::vector<uint8_t> payload;
    TestMapAppendBand(&payload, {0, 15});
    Send(payload, 32, 16);
    const std::vector<bool> before = Cells();
    const struct {
        const char* what;
        void (*send)();
    } cases[] = {
        {"a 40-wide map", [] { CharCliOnMapInitBegin(40, 16, 0); }},
        {"a map too wide", [] { CharCliOnMapInitBegin(CHAR_MAP_DIM_MAX + 32, 16, 0); }},
        {"a map too high", [] { CharCliOnMapInitBegin(32, CHAR_MAP_DIM_MAX + 1, 0); }},
        {"a buffer too big", [] { CharCliOnMapInitBegin(32, 16, CHAR_MAP_INIT_BYTES_MAX + 1); }},
        {"data with no buffer open", [] {
             const uint32_t word = 0;
             CharCliOnMapInitData(1, &word);
         }},
        {"a cell past the width", [] { CharCliOnMapExplored(32, 0); }},
        {"a cell past the height", [] { CharCliOnMapExplored(0, 16); }},
    };
    for (const auto& c : cases) {
        TestLogLines log;
        c.send();
        EXPECT_EQ(log.ReadErrors().size(), 1u) << c.what;
        EXPECT_EQ(Cells(), before) << c.what;
        EXPECT_TRUE(Take().empty()) << c.what;
    }
}

// The compass, the bit sets and the map effect: what the windows hear, with every payload read
// into words.
class CharCliCompassTest : public CharCliTestWorld {
protected:
    CharCliCompassTest() : CharCliTestWorld({}) {}
    void SetUp() override {
        CharCliTestWorld::SetUp();
        for (uint32_t id : kCompassIds)
            FrameRegisterMessage(id, OnCompass, this);
    }
    void TearDown() override {
        for (uint32_t id : kCompassIds)
            FrameUnregisterMessage(id, OnCompass, this);
        CharCliMarkersClear();
        CharCliTestWorld::TearDown();
    }
    static constexpr uint32_t kCompassIds[] = {UI_MSG_COMPASS_MARKER, UI_MSG_COMPASS_PING, UI_MSG_COMPASS_DRAWING,
                                               UI_MSG_CHAR_DATA_BYTES, UI_MSG_UNLOCK_BLURB,
                                               UI_MSG_AGENT_EFFECT_VALUE};
    static void OnCompass(void* self, uint32_t id, uintptr_t param, uintptr_t) {
        std::vector<uint32_t> words;
        const uint32_t* at = (const uint32_t*)param;
        switch (id) {
        case UI_MSG_COMPASS_MARKER: words = {(uint32_t)param}; break;
        case UI_MSG_COMPASS_PING: {
            const CharCliCompassPing& ping = *(const CharCliCompassPing*)param;
            words = {ping.player, ping.value, ping.count};
            for (uint32_t i = 0; i < ping.count; ++i)
                words.insert(words.end(), {(uint32_t)ping.points[i].x, (uint32_t)ping.points[i].y});
            break;
        }
        case UI_MSG_COMPASS_DRAWING: {
            const CharCliCompassDrawing& d = *(const CharCliCompassDrawing*)param;
            words = {(uint32_t)d.x, (uint32_t)d.y, d.value};
            break;
        }
        case UI_MSG_UNLOCK_BLURB:
        case UI_MSG_AGENT_EFFECT_VALUE: words.assign(at, at + 2); break;
        default: break;
        }
        ((CharCliCompassTest*)self)->m_seen.push_back({id, words});
    }
    static std::vector<uint32_t> Set(unsigned set) { return ICharCliGetContext()->bitSets[set]; }
};

TEST_F(CharCliCompassTest, MarkerChangesReachOnlyMarkersInUse) {
    CharCliOnCompassMarker(4, 10, 20, 1, 2, 3, 5, u"gate");
    CharCliOnCompassMarkerKind(4, 7);
    CharCliOnCompassMarkerValue(4, 8);
    CharCliMarker marker;
    ASSERT_TRUE(CharCliMarkerGet(4, &marker));
    EXPECT_EQ(marker.kind, 7u);
    EXPECT_EQ(marker.a, 3u);
    EXPECT_EQ(marker.b, 8u);
    EXPECT_EQ(std::u16string(marker.text), u"gate");
    CharCliOnCompassMarkerRemove(4);
    EXPECT_FALSE(CharCliMarkerGet(4, &marker));
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_COMPASS_MARKER, {4}},
                                                   {UI_MSG_COMPASS_MARKER, {4}},
                                                   {UI_MSG_COMPASS_MARKER, {4}},
                                                   {UI_MSG_COMPASS_MARKER, {4}}}));
    // A removed record, one past the table and one never set: nothing changes, nothing heard.
    for (uint32_t id : {4u, 5u, 900u}) {
        CharCliOnCompassMarkerRemove(id);
        CharCliOnCompassMarkerKind(id, 1);
        CharCliOnCompassMarkerValue(id, 1);
    }
    CharCliOnCompassMarker(2, 0, 0, 0, 0, 0, 0, u"");
    Take();
    CharCliOnCompassMarkerKind(3, 1);
    EXPECT_TRUE(Take().empty());
    TestLogLines log;
    CharCliOnCompassMarker(1024, 0, 0, 0, 0, 0, 0, u"far");
    EXPECT_EQ(log.ReadErrors().size(), 1u) << "marker numbers stop below 1024";
    EXPECT_FALSE(CharCliMarkerGet(1024, &marker));
    CharCliOnCompassMarker(1023, 0, 0, 0, 0, 0, 0, u"near");
    EXPECT_TRUE(CharCliMarkerGet(1023, &marker));
}

TEST_F(CharCliCompassTest, PingsAndDrawingsWidenTheirSignedHalves) {
    const CharCliKnot knots[2] = {CharMsgKnot(0xFFFF0003u), CharMsgKnot(0x7FFF8000u)};
    CharCliOnCompassPing(6, 9, 2, knots);
    CharCliOnCompassDrawing(CharMsgKnot(0x0002FFFEu), 11);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{
                          {UI_MSG_COMPASS_PING, {6, 9, 2, 3, (uint32_t)-1, (uint32_t)-32768, 32767}},
                          {UI_MSG_COMPASS_DRAWING, {(uint32_t)-2, 2, 11}},
                      }));
}

TEST_F(CharCliCompassTest, SingleBitsGoToTheirPairOfSets) {
    const struct {
        uint32_t bit, flags;
        std::vector<uint32_t> sets[4];
    } cases[] = {
        {33, 0x1, {{0, 2}, {}, {}, {}}},
        {33, 0x3, {{0, 2}, {0, 2}, {}, {}}},
        {0, 0x6, {{0, 2}, {0, 2}, {}, {1}}},
        {33, 0x0, {{}, {}, {}, {1}}},  // cleared: the trailing zero words go
        {0, 0x4, {{}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        CharCliOnCharBit(c.bit, c.flags);
        for (unsigned set = 0; set < 4; ++set)
            EXPECT_EQ(Set(set), c.sets[set]) << c.bit << " " << c.flags << " set " << set;
        EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_CHAR_DATA_BYTES, {}}}));
    }
    CharCliOnUnlockBit(70, 5);
    EXPECT_EQ(Set(4), (std::vector<uint32_t>{0, 0, 0x40}));
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_UNLOCK_BLURB, {70, 5}}}));
    TestLogLines log;
    CharCliOnUnlockBit(CHAR_BIT_NUMBERS, 5);
    CharCliOnCharBit(CHAR_BIT_NUMBERS, 1);
    EXPECT_EQ(log.ReadErrors().size(), 2u);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Set(4).size(), 3u);
}

TEST_F(CharCliCompassTest, MapEffectIsKeptAndAnnounced) {
    CharCliOnMapEffect(12, 1);
    EXPECT_EQ(CharCliGetMapEffectValue(), 12u);
    EXPECT_EQ(CharCliGetMapEffectFlag(), 1u);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_AGENT_EFFECT_VALUE, {12, 1}}}));
}

}  // namespace
