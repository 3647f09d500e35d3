// The cinematic script: its byte format as the parser reads it (statements, points, tracks,
// strings, and the data it refuses), and its playback (keyframes, the camera, events).

#include "Client/Cinematic/Cli/CiCliScript.h"

#include "Client/Cinematic/CiCommand.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/TestCineScript.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <math.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;

// The game view's camera as the script takes it.
float s_gamePosition[3] = {100, 0, 0};
float s_gameLookAt[3] = {0, 0, 0};
bool s_gameFills = true;
std::vector<uint32_t> s_ui;
std::vector<std::u16string> s_texts;

void OnUi(void*, uint32_t msgId, uintptr_t param, uintptr_t) {
    s_ui.push_back(msgId);
    if (msgId == UI_MSG_CINEMATIC_CAMERA && s_gameFills) {
        const CineUiCamera* camera = (const CineUiCamera*)param;
        for (unsigned i = 0; i < 3; ++i) {
            camera->position[i] = s_gamePosition[i];
            camera->lookAt[i] = s_gameLookAt[i];
        }
        *camera->fov = 1;
    } else if (msgId == UI_MSG_CINEMATIC_SCRIPT_TEXT) {
        s_texts.push_back(((const CineUiText*)param)->text);
    }
}

const uint32_t UI_IDS[] = {UI_MSG_CINEMATIC_CAMERA, UI_MSG_CINEMATIC_SCRIPT_TEXT, UI_MSG_CINEMATIC_WAIT,
                           UI_MSG_CINEMATIC_FADE};

class CineScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        s_ui.clear();
        s_texts.clear();
        s_gameFills = true;
        s_gamePosition[0] = 100, s_gamePosition[1] = 0, s_gamePosition[2] = 0;
        s_gameLookAt[0] = s_gameLookAt[1] = s_gameLookAt[2] = 0;
        m_log.Read();
    }
    void TearDown() override {
        m_scriptObject.reset();
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
    }
    CinematicScript& Build(const TestCineScript& bytes) {
        m_scriptObject = std::make_unique<CinematicScript>(bytes.Data(), bytes.Size());
        return *m_scriptObject;
    }
    // The camera after advancing by seconds.
    void Step(float seconds, float position[3] = nullptr) {
        float p[3], look[3], fov;
        uint32_t flags = 0;
        m_scriptObject->Advance(seconds);
        m_scriptObject->Camera(position ? position : p, look, &fov, &flags);
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.ReadErrors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<CinematicScript> m_scriptObject;
    TestLogLines m_log;
};

// Format

TEST_F(CineScriptTest, HeaderDecidesTheGroupByte) {
    TestCineScript plain(0);
    plain.Caption(0, 1500, u"Hi", 4);
    CinematicScript& script = Build(plain);
    ASSERT_EQ(script.Statements().Count(), 1u);
    const CineStatement& caption = script.Statements()[0];
    EXPECT_EQ(caption.id, 34u);
    EXPECT_EQ(caption.group, 0u);
    EXPECT_EQ(caption.track, 0u);
    EXPECT_FLOAT_EQ(caption.time, 1.5f);
    EXPECT_EQ(std::u16string(script.PoolText(caption.a[0])), u"Hi");
    EXPECT_EQ(caption.a[1], 4u);
    EXPECT_FALSE(Logged("Invalid cinematic script received"));

    // The same bytes under header 1: the group byte takes the track's place and all after shifts.
    std::vector<uint8_t> grouped = plain.Bytes();
    grouped[0] = 1;
    CinematicScript misread(grouped.data(), (unsigned)grouped.size());
    const bool same = misread.Statements().Count() == 1 && misread.Statements()[0].time == 1.5f &&
                      std::u16string(misread.PoolText(misread.Statements()[0].a[0])) == u"Hi";
    EXPECT_FALSE(same);
}

TEST_F(CineScriptTest, PointsAreDefinedNotKept) {
    TestCineScript bytes;
    bytes.Point(4, 10, -20, 30).Wait(0, 0, 100).Point(4, 1, 2, 3).GroundPoint(5, 7, 8);
    CinematicScript& script = Build(bytes);
    ASSERT_EQ(script.Statements().Count(), 1u);
    EXPECT_EQ(script.Statements()[0].id, 10u);
    const CinePoint* redefined = script.FindPoint(4);
    ASSERT_TRUE(redefined);
    EXPECT_EQ(redefined->x, 1);
    EXPECT_EQ(redefined->y, 2);
    EXPECT_EQ(redefined->z, 3);
    // Without a map's terrain the ground point takes altitude 0, logged.
    const CinePoint* ground = script.FindPoint(5);
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->z, 0);
    EXPECT_TRUE(Logged("off the terrain"));
    EXPECT_FALSE(script.FindPoint(6));
}

TEST_F(CineScriptTest, TracksCoverTheirStatements) {
    TestCineScript bytes;
    bytes.Wait(0, 0, 1).Wait(0, 5, 2).Wait(2, 0, 3);
    CinematicScript& script = Build(bytes);
    ASSERT_EQ(script.Tracks().Count(), 3u);
    EXPECT_EQ(script.Tracks()[0].first, 0u);
    EXPECT_EQ(script.Tracks()[0].count, 2u);
    EXPECT_EQ(script.Tracks()[1].count, 0u);
    EXPECT_EQ(script.Tracks()[2].first, 2u);
    EXPECT_EQ(script.Tracks()[2].count, 1u);
}

TEST_F(CineScriptTest, ArgumentConversions) {
    TestCineScript bytes;
    // Yaw -10 degrees as u16, pitch 200 as u8 (sign-extended: -56), distance 300.
    bytes.Angle(0, 250, 300, -10, 200, 0x09).Fov(0, 0, -30, 1);
    CinematicScript& script = Build(bytes);
    ASSERT_EQ(script.Statements().Count(), 2u);
    const CineStatement& angle = script.Statements()[0];
    EXPECT_FLOAT_EQ(angle.F(0), 300.0f);
    EXPECT_NEAR(angle.F(1), -10 * DEG, 1e-5);
    EXPECT_NEAR(angle.F(2), -56 * DEG, 1e-5);
    EXPECT_EQ(angle.a[3], 9u);
    EXPECT_NEAR(script.Statements()[1].F(0), -30 * DEG, 1e-5);
}

// Every cut of a valid script keeps the statements before the cut and logs the rest.
TEST_F(CineScriptTest, EveryTruncationKeepsCompleteStatements) {
    TestCineScript bytes;
    bytes.Wait(0, 0, 1);
    const unsigned first = bytes.Size();
    bytes.Caption(0, 0, u"abc", 2);
    const unsigned second = bytes.Size();
    bytes.Statement(41, 0, 0).U32(1).Str(u"x").Str(u"yz");
    const unsigned third = bytes.Size();
    for (unsigned cut = 1; cut <= third; ++cut) {
        CinematicScript script(bytes.Data(), cut);
        const unsigned want = cut >= third ? 3 : cut >= second ? 2 : cut >= first ? 1 : 0;
        EXPECT_EQ(script.Statements().Count(), want) << "cut " << cut;
        const bool clean = cut == 1 || cut == first || cut == second || cut == third;
        EXPECT_EQ(Logged("Invalid cinematic script received"), !clean) << "cut " << cut;
    }
}

TEST_F(CineScriptTest, RefusedStatements) {
    struct Case {
        const char* what;
        std::vector<uint8_t> tail;
    };
    const Case cases[] = {
        {"id without an entry", {2, 0, 0, 0, 0, 0}},
        {"id beyond the table", {95, 0, 0, 0, 0, 0}},
        {"id 255", {255}},
        {"string without terminator", {34, 0, 0, 0, 0, 0, 'a', 0, 'b'}},
    };
    for (const Case& c : cases) {
        TestCineScript bytes;
        bytes.Wait(0, 0, 1);
        std::vector<uint8_t> data = bytes.Bytes();
        data.insert(data.end(), c.tail.begin(), c.tail.end());
        bytes.Wait(0, 0, 2);  // never reached
        CinematicScript script(data.data(), (unsigned)data.size());
        EXPECT_EQ(script.Statements().Count(), 1u) << c.what;
        EXPECT_TRUE(Logged("Invalid cinematic script received")) << c.what;
    }
    CinematicScript empty(nullptr, 0);
    EXPECT_EQ(empty.Statements().Count(), 0u);
    EXPECT_TRUE(Logged("Invalid cinematic script received"));
}

TEST(CineCommand, TableShape) {
    unsigned defined = 0;
    for (unsigned id = 0; id < CINE_STATEMENTS; ++id) {
        const CineStatementDef* def = CinematicStatementGetDef(id);
        if (!def)
            continue;
        ++defined;
        ASSERT_GT(def->count, 0u);
        EXPECT_EQ(def->args[0].target, CINE_TARGET_STATEMENT) << id;
        for (unsigned i = 0; i < def->count; ++i)
            EXPECT_TRUE(def->args[i].kind >= CINE_KIND_U8 && def->args[i].kind <= CINE_KIND_STR) << id;
        if (id != 8 && id != 9) {
            ASSERT_GE(def->count, 4u) << id;
            EXPECT_EQ(def->args[1].target, CINE_TARGET_GROUP) << id;
            EXPECT_EQ(def->args[2].target, CINE_TARGET_TRACK) << id;
            EXPECT_EQ(def->args[3].target, CINE_TARGET_TIME) << id;
            EXPECT_EQ(def->args[3].kind, CINE_KIND_U32) << id;
        }
    }
    EXPECT_EQ(defined, 49u);
    EXPECT_FALSE(CinematicStatementGetDef(0));
    EXPECT_FALSE(CinematicStatementGetDef(94));
}

// Playback

TEST_F(CineScriptTest, YawTurnsTheShortWay) {
    TestCineScript bytes;
    bytes.Angle(0, 0, 100, 170, 0, 0).Angle(0, 1000, 100, -170, 0, 1);
    CinematicScript& script = Build(bytes);
    script.Start();
    script.StartTrack(0);
    struct Sample {
        float seconds;  // advance
        float yawDegrees;
    };
    const Sample samples[] = {{0, 170}, {0.25f, 175}, {0.25f, 180}, {0.5f, 190}};
    for (const Sample& sample : samples) {
        Step(sample.seconds);
        EXPECT_NEAR(cosf(script.Angle().yaw), cosf(sample.yawDegrees * DEG), 1e-4) << sample.yawDegrees;
        EXPECT_NEAR(sinf(script.Angle().yaw), sinf(sample.yawDegrees * DEG), 1e-4) << sample.yawDegrees;
    }
}

TEST_F(CineScriptTest, FieldOfViewBelowThirtyDegreesGivesTheDefault) {
    TestCineScript bytes;
    bytes.Fov(0, 0, 20, 0).Fov(0, 1000, 60, 0);
    CinematicScript& script = Build(bytes);
    script.Start();
    script.StartTrack(0);
    Step(0);
    EXPECT_FLOAT_EQ(script.Fov(), CINE_DEFAULT_FOV);
    Step(1);
    EXPECT_NEAR(script.Fov(), 60 * DEG, 1e-5);
}

TEST_F(CineScriptTest, TrackOneRestartsTheClock) {
    TestCineScript bytes;
    bytes.Wait(1, 5000, 1);
    CinematicScript& script = Build(bytes);
    script.Start();
    script.StartTrack(1);
    Step(2);
    EXPECT_FLOAT_EQ(script.Clock(), 2);
    EXPECT_TRUE(script.Flags() & CINE_FLAG_CAMERA);
    // The game camera has moved meanwhile: the second start snaps back to it.
    s_gamePosition[0] = 0, s_gamePosition[1] = 50;
    script.StartTrack(1);
    EXPECT_FLOAT_EQ(script.Clock(), 0);
    EXPECT_NEAR(script.Angle().distance, 50, 1e-4);
    EXPECT_NEAR(script.Angle().yaw, PI / 2, 1e-5);
    // Starting a track that does not exist changes nothing.
    script.StartTrack(7);
    EXPECT_EQ(script.PendingEventCount(), 2u);
}

TEST_F(CineScriptTest, RepeatedGroupPlaysCountPlusOneTimes) {
    TestCineScript bytes(1);
    bytes.Caption(0, 0, u"again", 1, 3).Repeat(0, 100, 2, 3);
    CinematicScript& script = Build(bytes);
    script.Start();
    script.StartTrack(0);
    for (unsigned i = 0; i < 20; ++i)
        Step(0.05f);
    EXPECT_EQ(s_texts.size(), 3u);
    EXPECT_FALSE(script.HasPendingEvents());
}

// Two repeats in one group double its events at every round: the pending events stay capped.
TEST_F(CineScriptTest, SelfDoublingGroupIsCapped) {
    TestCineScript bytes(1);
    bytes.Repeat(0, 0, 255, 1).Repeat(0, 0, 255, 1);
    CinematicScript& script = Build(bytes);
    script.Start();
    script.StartTrack(0);
    Step(0.01f);
    EXPECT_LE(script.PendingEventCount(), CINE_MAX_PENDING_EVENTS);
    EXPECT_TRUE(Logged("Cinematic group 1 not repeated"));
    for (unsigned i = 0; i < 10 && script.HasPendingEvents(); ++i)
        Step(0.01f);
    EXPECT_FALSE(script.HasPendingEvents());
}

TEST_F(CineScriptTest, BindingsReplaceAndAreCapped) {
    CinematicScript& script = Build(TestCineScript());
    script.BindCharacter(5, 10, u"First");
    script.BindCharacter(5, 11, u"Second");
    const CineBinding* binding = script.FindBinding(5);
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->agent, 11u);
    EXPECT_EQ(std::u16string(script.PoolText(binding->nameOffset)), u"Second");
    for (uint32_t token = 100; token < 100 + CINE_MAX_BINDINGS; ++token)
        script.BindCharacter(token, token, u"n");
    EXPECT_TRUE(Logged("tokens bound already"));
    EXPECT_FALSE(script.FindBinding(100 + CINE_MAX_BINDINGS - 1));
    // Rebinding one token without end stops at the pool's cap.
    const std::u16string name(79, u'x');
    for (unsigned i = 0; i < CINE_MAX_POOL_UNITS / 80 + 1; ++i)
        script.BindCharacter(5, 12, name.c_str());
    EXPECT_TRUE(Logged("the string pool is full"));
}

TEST_F(CineScriptTest, UnboundTokens) {
    TestCineScript bytes;
    bytes.Statement(50, 0, 0).U32(7).U32(3).LookAtCharacter(0, 0, 7, 0);
    CinematicScript& script = Build(bytes);
    script.Start();
    m_log.Read();
    script.StartTrack(0);
    Step(0.1f);
    const std::vector<std::string> errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Character token 7 unavailable for resolution");
    // The camera keeps looking where it looked.
    EXPECT_EQ(script.LookAt()[0], 0);
}

TEST_F(CineScriptTest, SoundVolumeEventsOutOfRangeAreSkipped) {
    struct Case {
        uint32_t category, volume;
        bool applied;
    };
    const Case cases[] = {{0, 50, true}, {3, 100, true}, {4, 50, false}, {1, 101, false}};
    for (const Case& c : cases) {
        TestCineScript bytes;
        bytes.Statement(13, 0, 0).U8(c.category).U8(c.volume).U16(0);
        CinematicScript& script = Build(bytes);
        script.Start();
        script.StartTrack(0);
        Step(0);
        EXPECT_EQ((script.Flags() & CINE_FLAG_VOLUMES) != 0, c.applied) << c.category << " " << c.volume;
        EXPECT_EQ(Logged("Cinematic sound volume skipped"), !c.applied);
        script.EndEffects();
    }
}

TEST_F(CineScriptTest, KeyframesOutOfOrderAreDropped) {
    TestCineScript bytes;
    bytes.Fov(0, 1000, 60, 0).Fov(0, 500, 90, 0).Fov(0, 2000, 45, 0);
    CinematicScript& script = Build(bytes);
    script.Start();
    script.StartTrack(0);
    EXPECT_TRUE(Logged("Cinematic keyframe 25 at 0.5s before the previous one: dropped"));
    Step(1.5f);
    EXPECT_NEAR(script.Fov(), 60 * DEG, 1e-5);
    Step(1);
    EXPECT_NEAR(script.Fov(), 45 * DEG, 1e-5);
}

TEST_F(CineScriptTest, CameraWithoutAnAngleKeepsThePreviousOne) {
    TestCineScript bytes;
    bytes.Angle(0, 1000, 0, 0, 0, 0);
    CinematicScript& script = Build(bytes);
    script.Start();
    script.StartTrack(0);
    float before[3], after[3];
    Step(0.5f, before);
    EXPECT_NEAR(before[0], 100, 1e-3);
    Step(1, after);  // distance 0 from here on
    EXPECT_TRUE(Logged("Cinematic Camera: mission="));
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(after[i], before[i]);

    // A game view that fills nothing leaves the script's own camera.
    s_gameFills = false;
    TestCineScript empty;
    empty.Wait(1, 0, 1);
    CinematicScript& second = Build(empty);
    second.Start();
    EXPECT_TRUE(Logged("no usable angle"));
    second.StartTrack(1);
    EXPECT_EQ(second.Angle().distance, 0);
}

TEST_F(CineScriptTest, SkipDropsKeyframesAndEvents) {
    TestCineScript bytes;
    bytes.Wait(0, 100, 1).Angle(0, 0, 300, 45, 0, 0);
    CinematicScript& script = Build(bytes);
    script.Start();
    script.StartTrack(0);
    script.Skip();
    EXPECT_TRUE(script.Flags() & CINE_FLAG_ENDING);
    EXPECT_FALSE(script.HasPendingEvents());
    Step(1);
    EXPECT_NEAR(script.Angle().distance, 100, 1e-4);
}

}  // namespace
