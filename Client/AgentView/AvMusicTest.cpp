// The fight music over real character views and the sound front's variables: the intensity
// from the enemies' levels and distances against the own side's, the outpost's silence, the
// glowing enemy, combat music starting with an alert and ending as the fight fades or the
// alert grows old, the presets and the music scripts' callback.

#include "Client/AgentView/AvMusic.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/avmap.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Sound/SndMain.h"

#include <gtest/gtest.h>

namespace {

class AvMusicTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        Map(AV_MAP_GAME);
        SndSetMusicMode(AV_MUSIC_MODE_NORMAL, 0);
        AvManagerSetCamera({0, 0, 0}, {0, 100, 0});
    }
    void TearDown() override {
        for (CCharView* view : m_alerted)
            CharViewLeaveAlert(view);
        SndSetMusicMode(0, 0);
        for (uint32_t key : {AV_MUSIC_VAR_GLOW, AV_MUSIC_VAR_INTENSE, AV_MUSIC_VAR_COMBAT})
            SndSetGlobalVar(key, 0);
        IMissionCliReset();
        AvTestWorld::TearDown();
    }
    static void Map(uint32_t kind) {
        IMissionCliSetMap(kind, 0);
        AvMapInit();
    }
    // A character of the allegiance and level at (x, 0, 0); party side for the own side.
    CCharView* Char(uint8_t allegiance, uint8_t level, float x, bool party, bool glow = false) {
        uint32_t agent = ++m_lastAgent;
        CreateAgent(agent, x, 0);
        AvCreateCharView(agent, 0x20000001);
        CCharView* view = static_cast<CCharView*>(ManagerFindChar(agent));
        EXPECT_TRUE(view);
        if (!view)
            return nullptr;
        view->m_allegiance = allegiance;
        view->m_dataVisible.level = level;
        view->m_position = {x, 0, 0};
        view->m_viewFlags &= ~CHAR_VIEW_PARTY_SIDE;
        if (party)
            view->m_viewFlags |= CHAR_VIEW_PARTY_SIDE;
        if (glow)
            view->m_viewFlags |= 0x800;
        return view;
    }
    void Alert(CCharView* view) {
        CharViewEnterAlert(view);
        m_alerted.push_back(view);
    }
    // One sample's worth of frames: a second in ten steps.
    static void Second() {
        for (int i = 0; i < 10; ++i)
            AvMusicUpdate(0.1f);
    }
    uint32_t m_lastAgent = 10;
    std::vector<CCharView*> m_alerted;
};

TEST_F(AvMusicTest, IntensityWeighsNearEnemiesLevelsAgainstTheOwnSides) {
    struct Case {
        const char* what;
        float distance;
        bool glow;
        float intensity;
    } cases[] = {
        {"two at 1000 units", 1000, false, 2.0f},
        {"two at 1500 units count 6 each", 1500, false, 0.6f},
        {"two at 2500 units count nothing", 2500, false, 0},
        {"glowing at 1000 units count four times", 1000, true, 8.0f},
        {"glowing at 2000 units: 80 / 3 each", 2000, true, 52.0f / 20},
    };
    Char(1, 12, 10, true);
    Char(1, 8, -10, true);
    Char(1, 30, 20, false);  // not of the party: counts nothing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCharView* a = Char(3, 20, c.distance, false, c.glow);
        CCharView* b = Char(3, 20, -c.distance, false, c.glow);
        Second();
        EXPECT_FLOAT_EQ(IAvMusicGetIntensity(), c.intensity);
        AvRemoveCharView(a->m_agentId);
        AvRemoveCharView(b->m_agentId);
    }
    // Without the own side a sum of 1 stands in.
    AvShutdown();
    AvInit();
    Map(AV_MAP_GAME);
    AvManagerSetCamera({0, 0, 0}, {0, 100, 0});
    Char(3, 5, 100, false);
    Second();
    EXPECT_FLOAT_EQ(IAvMusicGetIntensity(), 5);
}

TEST_F(AvMusicTest, OnAnOutpostTheIntensityStaysZeroAndNoCombatStarts) {
    Map(AV_MAP_OUTPOST);
    CCharView* own = Char(1, 20, 0, true);
    Char(3, 20, 500, false);
    Alert(own);
    AvMusicResetCombatTimer();
    for (int i = 0; i < 3; ++i)
        Second();
    EXPECT_EQ(IAvMusicGetIntensity(), 0);
    EXPECT_EQ(IAvMusicGetCombatState(), 0u);
    EXPECT_EQ(SndGetMusicMode(), AV_MUSIC_MODE_NORMAL);
    Map(AV_MAP_GAME);
    Second();
    EXPECT_EQ(IAvMusicGetCombatState(), 1u);
}

// Combat music needs an alert, a combat timer under 30 s and an intensity of 0.5; it ends
// when the fight fades to 0.1 or less 5 s after the last reset.
TEST_F(AvMusicTest, CombatStartsWithAnAlertAndEndsWhenTheFightFades) {
    CCharView* own = Char(1, 20, 0, true);
    CCharView* foe = Char(3, 20, 1000, false);
    CCharView* foe2 = Char(3, 20, 900, false);
    Second();
    EXPECT_FLOAT_EQ(IAvMusicGetIntensity(), 2);
    EXPECT_EQ(IAvMusicGetCombatState(), 0u) << "the combat timer starts at 30 s";
    AvMusicResetCombatTimer();
    Second();
    EXPECT_EQ(IAvMusicGetCombatState(), 0u) << "no alert";
    Alert(own);
    AvMusicUpdate(0.1f);
    EXPECT_EQ(IAvMusicGetCombatState(), 1u);
    EXPECT_EQ(SndGetMusicMode(), AV_MUSIC_MODE_COMBAT);
    EXPECT_EQ(SndGetGlobalVar(AV_MUSIC_VAR_COMBAT), 1);
    EXPECT_EQ(SndGetGlobalVar(AV_MUSIC_VAR_GLOW), 0);
    EXPECT_EQ(SndGetGlobalVar(AV_MUSIC_VAR_INTENSE), 0);
    // The fight fades, but only 5 s after the reset may the music end.
    foe->m_dataVisible.level = 1;
    foe2->m_dataVisible.level = 1;
    AvMusicResetCombatTimer();
    Second();
    EXPECT_FLOAT_EQ(IAvMusicGetIntensity(), 0.1f);
    for (int s = 1; s < 4; ++s)
        Second();
    EXPECT_EQ(IAvMusicGetCombatState(), 1u) << "4 s after the reset";
    Second();
    Second();
    EXPECT_EQ(IAvMusicGetCombatState(), 0u);
    EXPECT_EQ(SndGetMusicMode(), AV_MUSIC_MODE_NORMAL);
    EXPECT_EQ(SndGetGlobalVar(AV_MUSIC_VAR_COMBAT), 0);
}

TEST_F(AvMusicTest, WithoutAnAlertCombatEnds30SecondsAfterTheLastReset) {
    CCharView* own = Char(1, 20, 0, true);
    Char(3, 40, 500, false);  // intensity 2 throughout
    Alert(own);
    AvMusicResetCombatTimer();
    Second();
    ASSERT_EQ(IAvMusicGetCombatState(), 1u);
    CharViewLeaveAlert(own);
    m_alerted.clear();
    for (int s = 1; s < 29; ++s)
        Second();
    EXPECT_EQ(IAvMusicGetCombatState(), 1u) << "29 s";
    Second();
    Second();
    EXPECT_EQ(IAvMusicGetCombatState(), 0u);
    EXPECT_EQ(SndGetGlobalVar(AV_MUSIC_VAR_INTENSE), 1) << "the fight ended above 1.5";
}

// The glow variable tells the scripts a glowing enemy was counted in the sample of the frame
// the combat music ends; a frame without a sample tells none.
TEST_F(AvMusicTest, TheGlowVariableComesFromTheSampleOfTheEndingFrame) {
    for (bool endOnSample : {true, false}) {
        SCOPED_TRACE(endOnSample);
        AvShutdown();
        AvInit();
        Map(AV_MAP_GAME);
        AvManagerSetCamera({0, 0, 0}, {0, 100, 0});
        SndSetMusicMode(AV_MUSIC_MODE_NORMAL, 0);
        m_alerted.clear();
        CCharView* own = Char(1, 20, 0, true);
        Char(3, 20, 2000, false, true);  // 80 / 3 = 26: intensity 1.3
        Alert(own);
        AvMusicResetCombatTimer();
        AvMusicUpdate(1);  // a sample: combat starts
        ASSERT_EQ(IAvMusicGetCombatState(), 1u);
        CharViewLeaveAlert(own);
        m_alerted.clear();
        // Half-second frames: samples fall on every second frame after the last one, so a
        // reset half a second off them moves the 30-second mark off the samples.
        if (!endOnSample)
            AvMusicUpdate(0.5f);
        AvMusicResetCombatTimer();
        int frames = 0;
        while (IAvMusicGetCombatState() == 1 && frames < 100) {
            AvMusicUpdate(0.5f);
            ++frames;
        }
        EXPECT_EQ(frames, 60);
        EXPECT_FLOAT_EQ(IAvMusicGetIntensity(), 80 / 3 / 20.0f);
        EXPECT_EQ(SndGetGlobalVar(AV_MUSIC_VAR_GLOW), endOnSample ? 1 : 0);
        EXPECT_EQ(SndGetGlobalVar(AV_MUSIC_VAR_INTENSE), 0);
        EXPECT_EQ(SndGetMusicMode(), AV_MUSIC_MODE_NORMAL);
    }
}

TEST_F(AvMusicTest, PresetsPastTheTableChangeNothing) {
    SndSetMusicMode(3, 77);
    AvMusicSetPreset(23);
    AvMusicSetPreset(0xFFFFFFFF);
    EXPECT_EQ(SndGetMusicMode(), 3);
    AvMusicSetPreset(0);
    EXPECT_EQ(SndGetMusicMode(), 4);
    AvMusicSetPreset(22);
    EXPECT_EQ(SndGetMusicMode(), 0);
}

// The scripts' callback ends combat music once the intensity is 0.2 or less.
TEST_F(AvMusicTest, TheScriptsCallbackLeavesCombatModeOnceTheFightIsLow) {
    CCharView* own = Char(1, 20, 0, true);
    CCharView* foe = Char(3, 20, 500, false);
    Alert(own);
    AvMusicResetCombatTimer();
    Second();
    ASSERT_EQ(IAvMusicGetCombatState(), 1u);
    SndRunCallback(AV_MUSIC_CALLBACK_KEY);
    EXPECT_EQ(IAvMusicGetCombatState(), 1u) << "intensity 1";
    foe->m_dataVisible.level = 4;
    Second();
    EXPECT_FLOAT_EQ(IAvMusicGetIntensity(), 0.2f);
    ASSERT_EQ(IAvMusicGetCombatState(), 1u);
    SndRunCallback(AV_MUSIC_CALLBACK_KEY);
    EXPECT_EQ(IAvMusicGetCombatState(), 0u);
    EXPECT_EQ(SndGetMusicMode(), AV_MUSIC_MODE_NORMAL);
    // After the shutdown the key calls nothing.
    AvMusicShutdown();
    SndSetMusicMode(AV_MUSIC_MODE_COMBAT, 0);
    SndRunCallback(AV_MUSIC_CALLBACK_KEY);
    EXPECT_EQ(SndGetMusicMode(), AV_MUSIC_MODE_COMBAT);
    AvMusicStartup();
}

}  // namespace
