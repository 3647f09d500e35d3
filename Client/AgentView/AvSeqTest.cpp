#include "Client/AgentView/AvSeq.h"

#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/AgentView/avmap.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

#include <gtest/gtest.h>

#include <math.h>
#include <set>
#include <vector>

namespace {

constexpr float PI = 3.14159265f;

class AvSeqTable : public ::testing::Test {
protected:
    void SetUp() override {
        unsigned count;
        const AvSeqFallbackRow* rows = AvSeqGetDefaultRows(&count);
        AvSeqBuildTable(rows, count);
    }
    void TearDown() override { AvSeqFreeTable(); }
};

TEST_F(AvSeqTable, TheFallbackRowsAnswerByAttempt) {
    const struct {
        uint32_t id, attempt, expected;
    } cases[] = {
        {0x12345678, 0, 0x12345678},  // attempt 0 answers any id
        {0x12345678, 1, AV_SEQ_NONE},
        {0x337C96C1, 1, 0x3712868A},
        {0x337C96C1, 2, AV_SEQ_NONE},
        {0x34D2901F, 1, 0x337C96C1},
        {0x34D2901F, 2, 0x3712868A},
        {0x33E47BF0, 1, AV_SEQ_NONE},
        // The two that stand in for each other.
        {0x3712868A, 1, 0x33E46F23},
        {0x33E46F23, 1, 0x3712868A},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AvSeqGetFallback(c.id, c.attempt), c.expected) << std::hex << c.id << " " << c.attempt;
    EXPECT_ASSERT(AvSeqGetFallback(0x337C96C1, 3), "attempt <= SEQ_FALLBACKS");
}

// Twice the smallest power of two of at least count + 1 slots; every row is found through
// the probing however they collide.
TEST_F(AvSeqTable, TheTableIsTwiceAPowerOfTwoAndFindsEveryRow) {
    const struct {
        unsigned rows, slots;
    } sizes[] = {{57, 128}, {63, 128}, {64, 256}, {7, 16}, {5, 16}, {0, 2}};
    for (const auto& size : sizes) {
        std::vector<AvSeqFallbackRow> rows;
        for (unsigned i = 0; i < size.rows; ++i)
            rows.push_back({0x1000u + i * 64, {i, AV_SEQ_NONE}, AV_SEQ_NONE});
        AvSeqBuildTable(rows.data(), size.rows);
        EXPECT_EQ(AvSeqGetTableSlots(), size.slots) << size.rows;
        for (unsigned i = 0; i < size.rows; ++i)
            ASSERT_EQ(AvSeqGetFallback(0x1000u + i * 64, 1), i) << size.rows;
        EXPECT_EQ(AvSeqGetFallback(0x999, 1), AV_SEQ_NONE);
    }
}

TEST(AvSeqLetters, TwentyThreeCodesOverTheAlphabet) {
    const struct {
        char letter;
        uint32_t code;
    } cases[] = {{'a', 0}, {'i', 8}, {'j', 9}, {'k', 9}, {'u', 19}, {'v', 15},
                 {'w', 20}, {'x', 21}, {'y', 22}, {'z', 21}, {'b', 1}, {'t', 18}};
    for (const auto& c : cases)
        EXPECT_EQ(AvSeqLetterCode(c.letter), c.code) << c.letter;
    EXPECT_EQ(AvSeqVariantId(2, 'b'), 0xE0000000u + 46 + 1);
    EXPECT_EQ(AvSeqVariantId(0x10000000, 'a'), 0xE0000000u + 0x70000000u) << "modulo 2^32";
}

TEST(AvUtilAngles, OneCorrectionOnly) {
    const struct {
        float angle, expected;
    } cases[] = {{3.5f * PI, 1.5f * PI}, {-3.5f * PI, -1.5f * PI}, {PI, PI}, {-PI, -PI},
                 {1.0f, 1.0f}, {1.5f * PI, -0.5f * PI}};
    for (const auto& c : cases) {
        float angle = c.angle;
        AvWrapAngle(&angle);
        EXPECT_NEAR(angle, c.expected, 1e-5f) << c.angle;
    }
}

// The cylinder of radius 10 around (0, 0) from z -20 (its top) to 0.
TEST(AvUtilCylinder, TheRayMustCrossBetweenTopAndBottomWithinTheDistance) {
    const struct {
        const char* what;
        Vec3 origin, direction;
        float distance;
        bool hit;
        float after;
    } cases[] = {
        {"through", {-50, 0, -10}, {1, 0, 0}, 100, true, 40},
        {"short", {-50, 0, -10}, {1, 0, 0}, 39, false, 39},
        {"exit only within reach", {-50, 0, -10}, {1, 0, 0}, 45, true, 40},
        {"at the bottom", {-50, 0, 0}, {1, 0, 0}, 100, false, 100},
        {"at the top", {-50, 0, -20}, {1, 0, 0}, 100, false, 100},
        {"down through the top", {-15, 0, -30}, {0.6f, 0, 0.8f}, 100, true, 8.333333f},
        {"misses", {-50, 20, -10}, {1, 0, 0}, 100, false, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        float distance = c.distance;
        EXPECT_EQ(AvIntersectCylinder({0, 0, 10}, -20, 0, c.origin, c.direction, &distance), c.hit);
        EXPECT_NEAR(distance, c.after, 1e-4f);
    }
}

constexpr uint32_t SEQ_FILE = 0x6501;
constexpr uint32_t POINT_KEY = 9;

// A model of sequences 3, 5 (twice: two variants) and 9, the second variant of 5 with events,
// and two action points of one key.
class AvSeqModel : public ModelTestFixture {
protected:
    AvSeqModel() : ModelTestFixture("AgentViewSeqTest", FILE_TIME_2025, 1) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        skeleton.markers = {{100, 4}, {250, 6}, {400, 6}};
        skeleton.sequences = {
            ModelFileSequence{0, 3, 0, 1000, 0, 0, 0, 0},
            ModelFileSequence{0, 5, 0, 1000, 0, 0, 0, 0},
            ModelFileSequence{0, 5, 0, 2000, 0, 3, 0, 0},
            ModelFileSequence{0, 9, 0, 1000, 0, 0, 0, 0},
        };
        skeleton.actionPoints = {{POINT_KEY, {0, 0, 0}, 0, 0}, {POINT_KEY, {0, 0, 1}, 0, 0}};
        ASSERT_TRUE(TestModelWriteArchive(SEQ_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
        m_model = ModelCreate(PathOf(SEQ_FILE).c_str(), {3, 4, 5}, 0, nullptr);
        ASSERT_TRUE(m_model);
    }
    void TearDown() override {
        HandleClose(m_model);
        ModelTestFixture::TearDown();
    }
    HModel m_model = nullptr;
};

TEST_F(AvSeqModel, PickIndexChoosesAmongTheVariants) {
    uint32_t count, first;
    ModelGetSequenceRange(m_model, 5, &count, &first);
    ASSERT_EQ(count, 2u);
    const struct {
        uint32_t id, n;
        int expected;
    } cases[] = {
        {5, 1, (int)first}, {5, 2, (int)first + 1}, {5, 3, (int)first},  // first + (3 - 1) mod 2
        {3, 7, 0}, {4, 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AvSeqPickIndex(m_model, c.id, c.n), c.expected) << c.id << " n " << c.n;
    std::set<int> picked;
    for (int i = 0; i < 64; ++i)
        picked.insert(AvSeqPickIndex(m_model, 5, 0));
    EXPECT_EQ(picked, (std::set<int>{(int)first, (int)first + 1})) << "n 0 picks at random";
}

TEST_F(AvSeqModel, EventsAndDurationsOfASequence) {
    uint32_t count, first;
    ModelGetSequenceRange(m_model, 5, &count, &first);
    int second = (int)first + 1;
    uint32_t markers = 0;
    const ModelMarker* data = ModelGetSequenceData(m_model, (uint32_t)second, &markers);
    ASSERT_EQ(markers, 3u);
    EXPECT_EQ(AvSeqFindEvent(m_model, second, 6), data[1].time) << "the first of the code";
    EXPECT_EQ(AvSeqFindEvent(m_model, second, 4), data[0].time);
    EXPECT_EQ(AvSeqFindEvent(m_model, second, 8), INFINITY);
    EXPECT_EQ(AvSeqFindEvent(m_model, -1, 6), INFINITY);
    EXPECT_EQ(AvSeqFindEvent(m_model, (int)first, 6), INFINITY) << "a sequence without events";
    ModelSequenceInfo info;
    ModelGetSequenceInfo(m_model, (uint32_t)second, &info);
    EXPECT_EQ(AvSeqGetDuration(m_model, second), info.duration);
    EXPECT_EQ(AvSeqGetDuration(m_model, -1), 1.0f);
}

TEST_F(AvSeqModel, ActionPointsAnswerOnlyWhenThereAreEnough) {
    Vec3 points[3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    EXPECT_FALSE(AvFindActionPoints(m_model, POINT_KEY, 3, points));
    for (const Vec3& p : points)
        EXPECT_EQ(p.x, 7.0f) << "nothing copied";
    EXPECT_TRUE(AvFindActionPoints(m_model, POINT_KEY, 2, points));
    EXPECT_EQ(points[0].x, 3.0f);
    EXPECT_EQ(points[2].x, 7.0f);
    Vec3 point = {7, 7, 7};
    EXPECT_TRUE(AvFindActionPoint(m_model, POINT_KEY, &point));
    EXPECT_EQ(point.y, 4.0f);
    EXPECT_FALSE(AvFindActionPoint(m_model, POINT_KEY + 1, &point));
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_EQ(point.z, 0.0f);
    AvUtilShutdown();
}

TEST_F(AvSeqModel, VariantFallbacksReachTheModelSystemForEightLetters) {
    const AvSeqFallbackRow rows[] = {
        {40, {41, AV_SEQ_NONE}, 5},
        {50, {AV_SEQ_NONE, AV_SEQ_NONE}, AV_SEQ_NONE},
    };
    AvSeqRegisterFallbacks(rows, 2);
    // A variant of row 40 that the model lacks plays the model's sequence 5 instead.
    CModel* model = IModelGet(m_model);
    for (char letter : {'b', 'h', 'w', 's', 'u', 't', 'p', 'd'})
        EXPECT_EQ(FindSequence(model, AvSeqVariantId(40, letter))->sequenceId, 5u) << letter;
    EXPECT_EQ(FindSequence(model, AvSeqVariantId(40, 'a'))->sequenceId, 3u) << "a letter outside the eight";
    EXPECT_ASSERT(AvSeqRegisterFallbacks(rows, 2), "!s_fallback");
    IModelFreeFallbackSequences();
}


// String 1864 joins the coded text and the line; the log gets the decoded result once the
// string file has arrived.
class AvLogCodedTest : public ::testing::Test {
protected:
    static constexpr uint32_t STRINGS = 2048;
    static constexpr uint32_t NAME_ID = 5;
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        TextSetDownloadFunc([](uint32_t) {}, STRINGS);
        TextSetFileLoader(&m_loader);
        m_path = TestArchivePath(1000);
        const char16_t* paths[] = {m_path.c_str()};
        TextSetLanguageFiles(0, 1, paths);
        CTestTextFileWriter writer;
        for (uint32_t id = 0; id < STRINGS; ++id)
            writer.AddUtf16(id == 1864 ? u"%str1%: %str2%" : id == NAME_ID ? u"Mhenlo" : u"x");
        m_loader.AddFile(m_path, writer.Bytes()).present = false;
        TextSetLanguage(0);
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
    CTestTextFileLoader m_loader;
    std::u16string m_path;
    TestLogLines m_log;
};

TEST_F(AvLogCodedTest, TheLineIsWrittenOnceDecoded) {
    AvLogCoded(LOG_TYPE_ERROR, TextBuildCoded(NAME_ID), "lost %d [items]\x01", 3);
    EXPECT_TRUE(m_log.ReadErrors().empty()) << "the string file has not arrived";
    m_loader.FindFile(m_path)->present = true;
    for (unsigned i = 0; i < 4; ++i)
        TextCacheTick(200);
    std::vector<std::string> lines = m_log.ReadErrors();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Mhenlo: lost 3 [items]?");
}

}  // namespace

namespace {

TEST(AvMapData, TheCurrentMapsKindAndRecord) {
    const uint32_t mapId = 100;
    const ConstMissionClientData* record = ConstMissionGetClientData(mapId);
    IMissionCliSetMap(AV_MAP_GAME, mapId);
    AvMapInit();
    EXPECT_EQ(AvMapGetKind(), (uint32_t)AV_MAP_GAME);
    EXPECT_EQ(AvMapGetType(), record->type);
    EXPECT_EQ(AvMapGetFlags(), record->flags);
    IMissionCliSetMap(AV_MAP_OUTPOST, MISSIONS);  // an id that names no map
    AvMapInit();
    EXPECT_EQ(AvMapGetKind(), (uint32_t)AV_MAP_OUTPOST);
    EXPECT_EQ(AvMapGetType(), 0u);
    EXPECT_EQ(AvMapGetFlags(), 0u);
    AvMapShutdown();
    EXPECT_EQ(AvMapGetKind(), (uint32_t)AV_MAP_NONE);
    IMissionCliReset();
}

}  // namespace
