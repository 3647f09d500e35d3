// The game view frame: its build and reset for each kind of map, its ticks, its transform
// with the guards on the field of view and the frustum, its layout and its destruction.

#include "Client/AgentView/AvSelect.h"
#include "Client/Ui/Game/GmView.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/Cli/ChCliAttrib.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/ChCliHero.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Comm/CommCli.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Guild/Cli/GuCliInvite.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliProgress.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Dialog/DlgCustomize.h"
#include "Client/Ui/Game/GmLabel.h"
#include "Client/Ui/Game/GmViewHints.h"
#include "Client/Ui/Game/GmViewPlace.h"
#include "Client/Ui/Game/GmWalk.h"
#include "Client/Ui/Game/Hud/HelpGuide.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/Loading/LdFrame.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"
#include "Net/Cli/GcApi.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestSndDevice.h"

#include <math.h>
#include <fstream>
#include <iterator>
#include <string.h>
#include <string>
#include <vector>

namespace {

// The cinematic client's context slot, registered before the first property context.
const bool s_registered =
    (MissionCliRegisterSlot(), CinematicCliRegisterSlot(), GuildCliRegisterSlot(), CharCliRegisterSlot(),
     ItemCliRegisterSlot(), PartyCliRegisterSlot(), true);

GmViewMapInfo Outpost() { return GmViewMapInfo{GM_VIEW_MAP_OUTPOST, 100, 2, 1, 0, 0, 1, false, false}; }
GmViewMapInfo GameMap(uint32_t flags = 0) { return GmViewMapInfo{GM_VIEW_MAP_GAME, 101, 2, 3, flags, 0, 2, false, false}; }

class GmViewTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        // An outpost's HUD has the district control, which reads the district counts.
        UiDistrictCountsCreate();
        HelpGuideReset();
        GmLabelClearAll();
        m_view = FrameCreate(m_parent, GM_VIEW_STYLE, CONTROL_GAME_VIEW, GmViewFrameProc, 0, nullptr);
        ASSERT_NE(m_view, 0u);
        FrameSetRect(m_view, Vec2{0, 0}, Vec2{800, 600});
        m_log = LogQueueCreate(0);
    }
    void TearDown() override {
        LogQueueDestroy(m_log);
        UiDialogFixture::TearDown();
        UiDistrictCountsDestroy();
    }
    void Build(uint32_t arg, const GmViewMapInfo& map) {
        GmLabelClearAll();
        GmViewBuildFor(m_view, arg, map);
    }
    uint32_t Send(uint32_t msgId, uintptr_t wparam) { return IFrameSendMessage(IFrameGet(m_view), msgId, wparam, 0); }
    void SetPref(unsigned pref, bool on) {
        // The preferences' context runs the change; the view's context is the test's again after.
        PropContext* view = PropContextGet();
        Run([=] { PrefSetFlag(pref, on); });
        PropContextSet(view);
    }
    const GmViewState& View() { return *GmViewGetState(); }
    std::vector<std::string> Logged() {
        std::vector<std::string> lines;
        int severity;
        while (const char16_t* text = LogQueueRead(m_log, &severity))
        {
            std::u16string wide(text);
            lines.emplace_back(wide.begin(), wide.end());
        }
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& start) {
        for (const std::string& line : lines)
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }

    uint32_t m_view = 0;
    LogQueue* m_log = nullptr;
};

TEST_F(GmViewTest, BuildAndResetFollowTheMapAndTheCreateArgument) {
    struct Case {
        const char* name;
        uint32_t arg;
        GmViewMapInfo map;
        bool pref59;
        uint32_t flagsSet, flagsClear;
        bool showType1Hidden;
        uint32_t matchShows, mapNameShows, markerMask;
        bool outpostCamera, helpGuide;
    };
    GmViewMapInfo guildRegion = Outpost();
    guildRegion.region = 4;
    GmViewMapInfo guildHall = Outpost();
    guildHall.guildHall = 1;
    GmViewMapInfo noGuide = GameMap();
    noGuide.region = 14;
    GmViewMapInfo observed = GameMap(0x40000);
    observed.observer = true;
    const uint32_t holds = GM_VIEW_FLAG_CINEMATIC_HOLD | GM_VIEW_FLAG_GUILD_HOLD;
    const Case cases[] = {
        {"outpost", 0, Outpost(), true, GM_VIEW_FLAG_STARTED, holds | GM_VIEW_FLAG_CINEMATIC_LAYOUT, false, 1, 1, 1028,
         true, true},
        {"cinematic", 1, GameMap(), false, GM_VIEW_FLAG_CINEMATIC_HOLD | GM_VIEW_FLAG_CINEMATIC_LAYOUT,
         GM_VIEW_FLAG_STARTED | GM_VIEW_FLAG_GUILD_HOLD, true, 0, 0, 1028, false, true},
        {"guild region", 0, guildRegion, false, GM_VIEW_FLAG_GUILD_HOLD | GM_VIEW_FLAG_STARTED,
         GM_VIEW_FLAG_CINEMATIC_HOLD, false, 1, 0, 1028, true, true},
        {"guild hall", 0, guildHall, false, GM_VIEW_FLAG_GUILD_HOLD, GM_VIEW_FLAG_CINEMATIC_HOLD, false, 1, 0, 1028,
         true, true},
        {"markers", 0, GameMap(0x40000), true, GM_VIEW_FLAG_STARTED, holds, false, 1, 1, 0x0A00249F, false, true},
        {"markers observed", 0, observed, true, GM_VIEW_FLAG_STARTED, holds, false, 1, 1, 0x0800249F, false, true},
        {"markers off", 0, GameMap(0x40000), false, 0, holds, false, 1, 1, 1028, false, true},
        {"reflection", 0, GameMap(0x20000), false, GM_VIEW_FLAG_REFLECTION, holds, false, 1, 1, 1028, false, true},
        {"region 14", 0, noGuide, false, 0, holds, false, 1, 1, 1028, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelpGuideReset();
        SetPref(59, c.pref59);
        uint32_t before = View().matchDisplayShows;
        Build(c.arg, c.map);
        EXPECT_EQ(View().flags & c.flagsSet, c.flagsSet);
        EXPECT_EQ(View().flags & c.flagsClear, 0u);
        EXPECT_EQ(View().visibility[10] == (1u << GM_VIEW_SHOW_CINEMATIC), c.showType1Hidden);
        EXPECT_EQ(View().visibility[145] == (1u << GM_VIEW_SHOW_CINEMATIC), c.showType1Hidden);
        EXPECT_EQ(View().matchDisplayShows - before, c.matchShows);
        EXPECT_EQ(GmLabelGetMapNameShows(), c.mapNameShows);
        EXPECT_EQ(View().agentOptions.markerMask, c.markerMask);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_OUTPOST), c.outpostCamera);
        EXPECT_EQ(HelpGuideIsMapOpened(c.map.id), c.helpGuide);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_SPOT), c.map.observer);
        EXPECT_NE(FrameGetChild(m_view, GM_VIEW_CHILD_CINEMATIC_BARS), 0u);
        // Hiding the interface leaves the world in sight.
        EXPECT_EQ(FrameTestState32(m_view) & FRAME_STATE_INTERFACE, 0u);
    }
}

TEST_F(GmViewTest, PreferencesReachCameraWalkingAndClicks) {
    for (bool on : {false, true}) {
        SetPref(21, on);
        SetPref(22, on);
        SetPref(23, on);
        SetPref(66, on);
        SetPref(89, on);
        SetPref(90, !on);
        SetPref(57, on);
        SetPref(58, !on);
        Build(0, GameMap());
        // The two target options are the selection's facing and nearest picks.
        EXPECT_EQ(AvSelectIsFacingPickOn(), on);
        EXPECT_EQ(AvSelectIsNearestPickOn(), !on);
        EXPECT_EQ(AvSelectGetAutoTargetMode(), 0u);
        SetPref(58, on);
        EXPECT_EQ(AvSelectIsNearestPickOn(), on);
        EXPECT_EQ(GmCamGetInvertY(), on);
        EXPECT_EQ(GmWalkGetDoubleTap(), on);
        EXPECT_EQ((View().flags & GM_VIEW_FLAG_NO_CLICK_INTERACT) != 0, !on);
        EXPECT_EQ((View().flags & GM_VIEW_FLAG_NO_MOVE_CLICK) != 0, !on);
        EXPECT_EQ((View().flags & GM_VIEW_FLAG_SHOW_NAMES_HELD) != 0, on);
        EXPECT_EQ((View().flags & GM_VIEW_FLAG_SHOW_FOE_NAMES_HELD) != 0, !on);
        EXPECT_EQ(View().nameMask, on ? 0x0A000693u : 0x2008u);
    }
}

// The match display shows once per build: at once without a cinematic, else at the end of
// the first cinematic only; the map name waits for the end of the cinematic hold.
TEST_F(GmViewTest, TheMatchDisplayShowsOncePerBuild) {
    Build(1, GameMap());
    uint32_t shows = View().matchDisplayShows;
    EXPECT_EQ(GmLabelGetMapNameShows(), 0u);
    FrameSendMessage(m_view, UI_MSG_CINEMATIC_RUNNING, 1, 0);
    EXPECT_TRUE(GmCamGetModeRequest(CAM_REQUEST_CINEMATIC));
    EXPECT_EQ(View().flags & GM_VIEW_FLAG_CINEMATIC_LAYOUT, 0u);
    FrameSendMessage(m_view, UI_MSG_CINEMATIC_RUNNING, 0, 0);
    EXPECT_FALSE(GmCamGetModeRequest(CAM_REQUEST_CINEMATIC));
    EXPECT_EQ(View().matchDisplayShows, shows + 1);
    EXPECT_EQ(GmLabelGetMapNameShows(), 1u);
    EXPECT_EQ(View().visibility[10], 0u);
    FrameSendMessage(m_view, UI_MSG_CINEMATIC_RUNNING, 1, 0);
    FrameSendMessage(m_view, UI_MSG_CINEMATIC_RUNNING, 0, 0);
    EXPECT_EQ(View().matchDisplayShows, shows + 1);
}

TEST_F(GmViewTest, TheUpdateTickSetsTheFlushIntervalAndWritesTheReport) {
    Build(0, GameMap());
    uint32_t report[2] = {7, 7};
    FrameUpdateMsg msg = {0.016f, 0.016f, report};
    // In the world the tick frees the text scratch buffers the frame handed out.
    TextGetScratchBuffer();
    ASSERT_NE(TextContextGet()->m_usedCount, 0u);
    Send(FRAME_MSG_UPDATE, (uintptr_t)&msg);
    EXPECT_EQ(TextContextGet()->m_usedCount, 0u);
    EXPECT_EQ(View().flushMs, 16u);
    EXPECT_EQ(report[1], 0u);
    // A fresh random word each tick.
    uint32_t first = report[0];
    bool changed = false;
    for (int i = 0; i < 8 && !changed; ++i) {
        Send(FRAME_MSG_UPDATE, (uintptr_t)&msg);
        changed = report[0] != first;
    }
    EXPECT_TRUE(changed);
}

TEST_F(GmViewTest, TheClickRateFallsWithTimeButNeverBelowZero) {
    Build(0, Outpost());
    struct Step {
        int clicks;
        float elapsed, rate;
    } steps[] = {{0, 0.5f, 0}, {2, 0.5f, 1.5f}, {0, 1, 0.5f}, {0, 3, 0}, {1, NAN, 1}, {1, -1, 2}, {0, 5, 0}};
    for (const Step& s : steps) {
        for (int i = 0; i < s.clicks; ++i)
            GmViewCountClick();
        FrameTimeMsg msg = {s.elapsed, s.elapsed};
        Send(FRAME_MSG_FRAME_TIME, (uintptr_t)&msg);
        EXPECT_FLOAT_EQ(View().clickRate, s.rate) << s.clicks << " " << s.elapsed;
    }
}

// Rate 0.5 a second from a quarter: a second of frames fills three quarters; a bad frame
// time moves nothing.
TEST_F(GmViewTest, FrameTimeAdvancesTheMissionsProgressBars) {
    Build(0, Outpost());
    auto bits = [](float value) {
        uint32_t word;
        memcpy(&word, &value, sizeof(word));
        return word;
    };
    MsCliProgressOnAdded(3, u"", u"", 0, bits(0.5f), bits(0.25f), 0, 0);
    MissionProgressInfo info;
    ASSERT_TRUE(MissionCliGetProgress(3, &info));
    for (float elapsed : {0.5f, NAN, -1.0f, 0.5f}) {
        FrameTimeMsg msg = {elapsed, elapsed};
        Send(FRAME_MSG_FRAME_TIME, (uintptr_t)&msg);
    }
    ASSERT_TRUE(MissionCliGetProgress(3, &info));
    EXPECT_FLOAT_EQ(info.fill, 0.75f);
    MsCliProgressOnRemoved(3);
}

TEST_F(GmViewTest, FocusLossZeroesTheSticksUnlessObserving) {
    for (bool observer : {false, true}) {
        GmViewMapInfo map = GameMap();
        map.observer = observer;
        Build(0, map);
        GmCamSetRotationVelocity(1, 2);
        GmWalkSetStick(3, 4);
        Send(FRAME_MSG_GAMEPAD_POINTER, 1);
        float cam[2], walk[2];
        GmCamGetRotationVelocity(cam);
        GmWalkGetStick(walk);
        EXPECT_EQ(cam[0] == 0 && walk[1] == 0, !observer) << observer;
    }
}

TEST_F(GmViewTest, HoverPickingRunsOnOnePrepareInFourAndTheIntroTimerHidesItsChildren) {
    Build(0, GameMap());
    float elapsed = 0.016f;
    for (uint32_t i = 1; i <= 5; ++i) {
        Send(FRAME_MSG_PREPARE, (uintptr_t)&elapsed);
        EXPECT_EQ(View().hoverCounter, i);
    }
    EXPECT_EQ(View().cursorArt, 0u);  // nothing under the cursor
    // The view listens to the frame system's per-frame broadcasts.
    IFrameBroadcast(FRAME_MSG_PREPARE, (uintptr_t)&elapsed, 0);
    EXPECT_EQ(View().hoverCounter, 6u);
    FrameMsgTimer timer = {1, 3};
    Send(FRAME_MSG_TIMER, (uintptr_t)&timer);
    EXPECT_NE(View().flags & GM_VIEW_FLAG_INTRO_SHOWN, 0u);
    EXPECT_EQ(View().visibility[10], 0u);
    EXPECT_EQ(View().visibility[11], 1u << GM_VIEW_SHOW_MAP_INTRO);
    EXPECT_EQ(View().visibility[143], 1u << GM_VIEW_SHOW_MAP_INTRO);
    EXPECT_EQ(View().visibility[144], 0u);
}

TEST(GmViewRules, TablesOfTheViewsSmallDecisions) {
    EXPECT_EQ(GmViewMarkerMask(false, true, 0x40000, true), 0x0A00249Fu);
    EXPECT_EQ(GmViewMarkerMask(true, true, 0x40000, true), 0x0800249Fu);
    EXPECT_EQ(GmViewMarkerMask(false, false, 0x40000, true), 1028u);
    EXPECT_EQ(GmViewMarkerMask(false, true, 0x20000, true), 1028u);
    struct Names {
        bool names, foes, gameMap, observer;
        uint32_t mask;
    } names[] = {
        {false, false, true, false, 0},          {false, true, true, false, 0x2008},
        {false, true, false, false, 0x2000001},  {true, false, false, false, 0x6A0},
        {true, false, true, false, 0x0A000693},  {true, false, true, true, 0x08000693},
        {true, true, true, false, 0x0A00269B},   {true, true, false, true, 0x20006A1},
    };
    for (const Names& n : names)
        EXPECT_EQ(GmViewNameMask(n.names, n.foes, n.gameMap, n.observer), n.mask)
            << n.names << n.foes << n.gameMap << n.observer;
    EXPECT_EQ(GmViewHoverFilter(false, false), 0x060026DBu);
    EXPECT_EQ(GmViewHoverFilter(true, false), 0x040026DBu);
    EXPECT_EQ(GmViewHoverFilter(false, true), 0x02000200u);
    EXPECT_EQ(GmViewHoverFilter(true, true), 0x200u);
    EXPECT_EQ(GmViewHoverCursorArt(0, 3), 0u);
    EXPECT_EQ(GmViewHoverCursorArt(219, 3), 9077u);
    EXPECT_EQ(GmViewHoverCursorArt(219, 1), 9075u);
    EXPECT_EQ(GmViewHoverCursorArt(512, 3), 9075u);
    EXPECT_FLOAT_EQ(GmViewScoreSummaryBottom(600, false), 505);
    EXPECT_FLOAT_EQ(GmViewScoreSummaryBottom(600, true), 405);
    // The pause test reads the monotonic clock and answers only on a handheld.
    const uint64_t s = 10000000;
    struct Pause {
        uint64_t last, now;
        bool handheld, leaves;
    } pauses[] = {
        {10 * s, 16 * s, true, true},      {10 * s, 15 * s, true, false}, {10 * s, 16 * s, false, false},
        {10 * s, 5 * s, true, false},      {0, 100 * s, true, false},     {10 * s, 15 * s + 1, true, true},
    };
    for (const Pause& p : pauses)
        EXPECT_EQ(GmViewPauseDisconnects(p.last, p.now, p.handheld), p.leaves) << p.last << " " << p.now;
}

TEST_F(GmViewTest, AFieldOfViewThatIsNoAngleKeepsTheLastValidOneLoggedOnce) {
    Build(0, GameMap());
    const float pos[3] = {0, 0, -500}, target[3] = {100, 0, 0};
    GmViewSetTransform(m_view, pos, target, 0.9f);
    Logged();
    for (float fov : {0.0f, NAN, INFINITY, -1.0f}) {
        GmViewSetTransform(m_view, pos, target, fov);
        EXPECT_FLOAT_EQ(View().fov, 0.9f) << fov;
    }
    std::vector<std::string> lines = Logged();
    unsigned count = 0;
    for (const std::string& line : lines)
        count += line.find("field of view") != std::string::npos;
    EXPECT_EQ(count, 1u);
    GmViewSetTransform(m_view, pos, target, 1.2f);
    EXPECT_FLOAT_EQ(View().fov, 1.2f);
}

TEST_F(GmViewTest, AnInvalidFrustumIsLoggedAndTheViewReset) {
    Build(0, GameMap());
    const float far[3] = {5e6f, 0, 0}, target[3] = {5e6f + 10, 0, 0};
    Logged();
    GmViewSetTransform(m_view, far, target, 1);
    std::vector<std::string> lines = Logged();
    EXPECT_TRUE(Has(lines, "Invalid frustum:"));
    EXPECT_TRUE(Has(lines, "Point 7:"));
    EXPECT_TRUE(Has(lines, "Position = "));
    const GrMatrix* view = GrTransformGetMatrix(GR_TRANSFORM_VIEW);
    GrMatrix identity;
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    identity = *GrTransformGetMatrix(GR_TRANSFORM_VIEW);
    EXPECT_EQ(memcmp(view, &identity, sizeof(identity)), 0);

    const float near[3] = {0, 0, -500}, at[3] = {100, 0, 0};
    GmViewSetTransform(m_view, near, at, 1);
    EXPECT_FALSE(Has(Logged(), "Invalid frustum:"));
}

// Before a message the stored camera is applied again, unless position and target agree.
TEST_F(GmViewTest, EveryMessageReappliesAMovedCamera) {
    Build(0, GameMap());
    GrMatrix identity;
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    identity = *GrTransformGetMatrix(GR_TRANSFORM_VIEW);
    const float pos[3] = {0, 0, -500}, target[3] = {100, 0, 0};
    GmViewSetTransform(m_view, pos, target, 1);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    Send(FRAME_MSG_CURSOR_SHOW, 1);
    EXPECT_NE(memcmp(GrTransformGetMatrix(GR_TRANSFORM_VIEW), &identity, sizeof(identity)), 0);

    GmViewSetTransform(m_view, pos, pos, 1);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    Send(FRAME_MSG_CURSOR_SHOW, 1);
    EXPECT_EQ(memcmp(GrTransformGetMatrix(GR_TRANSFORM_VIEW), &identity, sizeof(identity)), 0);
}

TEST_F(GmViewTest, TheScoreSummarySitsAboveTheBottomAndHigherInTheCinematicLayout) {
    for (uint32_t arg : {0u, 1u}) {
        Build(arg, GameMap());
        uint32_t summary = FrameCreate(m_view, 0, GM_VIEW_CHILD_SCORE_SUMMARY, TestFrameProc<5>, 0, nullptr);
        s_testFrameClasses[5].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
            if (hdr.msgId != FRAME_MSG_MEASURE)
                return false;
            *((const FrameMeasureMsg*)wparam)->size = Vec2{200, 40};
            *result = 0;
            return true;
        };
        FrameLayoutMsg msg = {800, 600, FrameBox{0, 0, 800, 600}};
        Send(FRAME_MSG_LAYOUT, (uintptr_t)&msg);
        FrameLayoutPass();
        FrameBox rect = FrameGetFrameRect(summary);
        EXPECT_FLOAT_EQ(rect.x0, 300);
        EXPECT_FLOAT_EQ(rect.x1, 500);
        EXPECT_FLOAT_EQ(rect.y1 - rect.y0, 40);
        EXPECT_FLOAT_EQ(rect.y1, arg ? 405 : 505);
        float viewSize[2];
        GmViewGetSize(viewSize);
        EXPECT_FLOAT_EQ(viewSize[0], 800);
        EXPECT_FLOAT_EQ(viewSize[1], 600);
        FrameDestroy(summary);
        s_testFrameClasses[5] = TestFrameClassSpec();
    }
}

TEST_F(GmViewTest, DestroyingTheViewBroadcastsTheLeaveAndDetachesWalking) {
    Build(0, GameMap());
    GmWalkSetPlayer(7);
    FrameRegisterMessage(m_parent, UI_MSG_GAME_LEAVE);
    s_testFrameCalls.clear();
    FrameDestroy(m_view);
    bool heard = false;
    for (const TestFrameCall& call : s_testFrameCalls)
        heard |= call.msgId == UI_MSG_GAME_LEAVE;
    EXPECT_TRUE(heard);
    EXPECT_EQ(GmWalkGetPlayer(), 0u);
    float size[2];
    GmViewGetSize(size);
    EXPECT_EQ(size[0], 0);
}

// Leaving the world plays the leave sound (file 265626 of the data archive) for a player; an
// observer leaves in silence. A tone stands in for the sound.
TEST_F(GmViewTest, APlayerLeavesWithTheLeaveSoundAndAnObserverInSilence) {
    // The default archive belongs to the default context.
    PropContext* view = PropContextGet();
    PropContextSet(nullptr);
    TestDataArchive archive;
    ASSERT_TRUE(archive.Create("GmViewLeave"));
    PropContextSet(view);
    {
        std::ifstream in(std::string(MG_MP3_TEST_DATA) + "/tone44m.mp3", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        HFile file = FileOpenArchiveId(archive.Get(), 265626, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        FileWrite(file, bytes.data(), (uint32_t)bytes.size());
        HandleClose(file);
        FileArchiveWaitCommitted(archive.Get());
    }
    TestSndDevice device;
    ISndSetDevice(&device);
    ISndThreadStartManual();
    ISndCacheSetBudget(0x1000000);
    for (bool observer : {true, false}) {
        uint32_t view = FrameCreate(m_parent, GM_VIEW_STYLE, 40, GmViewFrameProc, 0, nullptr);
        GmViewMapInfo map = GameMap();
        map.observer = observer;
        GmViewBuildFor(view, 0, map);
        size_t before = device.Sounds().size();
        FrameDestroy(view);
        for (int i = 0; i < 200 && device.Sounds().size() == before; ++i) {
            ISndThreadPump();
            SndUpdate();
        }
        EXPECT_EQ(device.Sounds().size() > before, !observer) << observer;
    }
    SndThreadShutdown();
    SndResetState();
    ISndSetDevice(nullptr);
    PropContextSet(nullptr);
    archive.Close();
    PropContextSet(view);
}

// The "Game" frame creates the view on the first agent report only, clears the screens above
// the loading screen and has it fade unless a cinematic opens the map.
TEST_F(GmViewTest, TheGameFrameCreatesTheViewOnTheFirstAgentReport) {
    FrameDestroy(m_view);
    UseRealClock();
    struct Case {
        const char* name;
        uint32_t connectFlags;
        bool loading;
        bool faded, cinematicLayout, loggedNoLoading;
    } cases[] = {
        {"after a load", 0, true, true, false, false},
        {"a cinematic opens the map", 1, true, false, true, false},
        {"no loading screen", 0, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t game = FrameCreate(0, 0, 3, UiGameFrameProc, 0, u"GameHost");
        IUiGameSetMissionConnectFlags(c.connectFlags);
        if (c.loading)
            FrameCreate(game, 0, CONTROL_LOADING, TestFrameProc<1>, 0, nullptr);
        for (uint32_t code : {1u, 9u, 17u, 18u})
            FrameCreate(game, 0, code, TestFrameProc<2>, 0, nullptr);
        Logged();
        s_testFrameCalls.clear();
        FrameBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, 0, 0);
        uint32_t view = FrameGetChild(game, CONTROL_GAME_VIEW);
        ASSERT_NE(view, 0u);
        EXPECT_EQ((View().flags & GM_VIEW_FLAG_CINEMATIC_LAYOUT) != 0, c.cinematicLayout);
        bool faded = false;
        for (const TestFrameCall& call : s_testFrameCalls)
            faded |= call.proc == 1 && call.msgId == LD_FRAME_MSG_FADE_OUT;
        EXPECT_EQ(faded, c.faded);
        EXPECT_EQ(Has(Logged(), "UI_MSG_AGENT_INIT_REPORTING was received while there was no load screen."),
                  c.loggedNoLoading);
        EXPECT_EQ(FrameGetChild(game, 1) || FrameGetChild(game, 9) || FrameGetChild(game, 17), false);
        EXPECT_NE(FrameGetChild(game, 18), 0u);
        EXPECT_EQ(FrameGetChild(game, CONTROL_LOADING) != 0, c.loading);

        // A map that a cinematic opens fades its loading screen with the cinematic instead.
        s_testFrameCalls.clear();
        FrameBroadcastMessage(UI_MSG_CINEMATIC_RUNNING, 1, 0);
        faded = false;
        for (const TestFrameCall& call : s_testFrameCalls)
            faded |= call.proc == 1 && call.msgId == LD_FRAME_MSG_FADE_OUT;
        EXPECT_EQ(faded, c.loading && (c.connectFlags & 1));
        FrameBroadcastMessage(UI_MSG_CINEMATIC_RUNNING, 0, 0);

        // Later reports (a camera marker each) keep the view; so does a player reset, logged.
        FrameBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, 0, 0);
        EXPECT_EQ(FrameGetChild(game, CONTROL_GAME_VIEW), view);
        FrameBroadcastMessage(UI_MSG_PLAYER_AGENT_RESET, 0, 0);
        EXPECT_EQ(FrameGetChild(game, CONTROL_GAME_VIEW), view);
        EXPECT_TRUE(Has(Logged(), "Game view exists already"));
        FrameDestroy(game);
    }
    IUiGameSetMissionConnectFlags(0);
}

// Timer 0 fades the error text over a second and a half; without one nothing happens.
TEST_F(GmViewTest, TimerZeroFadesTheErrorText) {
    Build(0, GameMap());
    FrameMsgTimer timer = {0, 0};
    Send(FRAME_MSG_TIMER, (uintptr_t)&timer);
    uint32_t error = FrameCreate(m_view, 0, GM_VIEW_CHILD_ERROR_TEXT, TestFrameProc<3>, 0, nullptr);
    EXPECT_FLOAT_EQ(FrameGetOpacity(error), 1);
    Send(FRAME_MSG_TIMER, (uintptr_t)&timer);
    FrameContentTick(0.75f);
    EXPECT_NEAR(FrameGetOpacity(error), 0.5f, 0.01f);
    FrameContentTick(1.0f);
    EXPECT_NEAR(FrameGetOpacity(error), 0.0f, 0.01f);
}

// An outpost entry tells the player's guild invitations as chat notices, guests first, then
// alliances, then membership; kinds with none stay silent, and a game map tells nothing.
TEST_F(GmViewTest, AnOutpostTellsTheGuildInvitationsKindByKind) {
    struct Notice {
        uint32_t channel;
        std::u16string text;
    };
    static std::vector<Notice> s_notices;
    s_testFrameClasses[0].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId != UI_MSG_CHAT_MESSAGE)
            return false;
        const CommCliUiChat& chat = *(const CommCliUiChat*)wparam;
        s_notices.push_back({chat.channel, chat.text ? chat.text : u""});
        *result = 0;
        return true;
    };
    FrameRegisterMessage(m_parent, UI_MSG_CHAT_MESSAGE);
    auto expected = [](uint32_t textId, uint32_t count) {
        TArray<char16_t> text;
        TextEncodeString(&text, textId, {{TEXT_PARAM_NUM1, count}});
        return std::u16string(text.Ptr());
    };
    // An invitation record as the server sends it: guid, guild name, tag, inviter, two words, kind.
    auto invite = [](uint32_t kind) {
        std::vector<uint8_t> record(4 + 16 + 2 * (32 + 6 + 20) + 12, 0);
        memcpy(record.data() + record.size() - 4, &kind, 4);
        ASSERT_EQ(IGuildCliOnInviteAdd(record.data()), 1);
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> kinds;  // invitations held
        GmViewMapInfo map;
        std::vector<std::pair<uint32_t, uint32_t>> notices;  // text id, count
    } cases[] = {
        {"none held", {}, Outpost(), {}},
        {"one member invitation", {1}, Outpost(), {{32922, 1}}},
        {"every kind", {1, 0, 2, 2}, Outpost(), {{32923, 2}, {32921, 1}, {32922, 1}}},
        {"a game map", {0}, GameMap(), {}},
    };
    // An invitation keeps the context's time of its arrival.
    TimeSetRealTime(1, TimeGetSystemMs());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuildCliResetAll();
        for (uint32_t kind : c.kinds)
            invite(kind);
        s_notices.clear();
        Build(0, c.map);
        ASSERT_EQ(s_notices.size(), c.notices.size());
        for (size_t i = 0; i < c.notices.size(); ++i) {
            EXPECT_EQ(s_notices[i].channel, COMM_CHANNEL_NOTICE);
            EXPECT_TRUE(s_notices[i].text == expected(c.notices[i].first, c.notices[i].second)) << i;
        }
    }
    GuildCliResetAll();
}

// The build applies the form "GmView"; every layout then the form of the window mode, once
// per change of mode.
class GmViewModeTest : public GmViewTest, protected TestGrDevice {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        // The device's fonts read this thread's clock when the device closes.
        TimeSetRealTime(1, TimeGetSystemMs());
        StartGrDevice();
    }
    void TearDown() override {
        // The HUD's button class holds the device's textures until the root goes.
        IFrameDestroyRoot();
        StopGrDevice();
        GmViewTest::TearDown();
    }
};

TEST_F(GmViewModeTest, TheViewWearsTheFormOfItsWindowMode) {
    ASSERT_TRUE(GrDeviceExists());
    const FrameFormControl control = {GM_VIEW_CHILD_SCORE_SUMMARY, 0, 0, 10, 10, FRAME_FORM_ANCHOR_TOP, 0, 0};
    uint32_t scratch = FrameCreate(m_parent, 0, 40, TestFrameProc<3>, 0, nullptr);
    for (const char16_t* name : {u"GmView", u"GmView-Windowed", u"GmView-FullScreen"})
        FrameRegisterForm(scratch, name, 800, 600, 1, &control);
    Build(0, GameMap());
    EXPECT_EQ(IFrameGet(m_view)->form.m_formHash, StrHashI(u"GmView"));
    struct Case {
        uint32_t mode;
        const char16_t* form;
    } cases[] = {{GR_MODE_WINDOWED, u"GmView-Windowed"}, {GR_MODE_FULL_SCREEN, u"GmView-FullScreen"}};
    for (const Case& c : cases) {
        GrDeviceSetMode(m_device, c.mode);
        FrameLayoutMsg msg = {800, 600, FrameBox{0, 0, 800, 600}};
        Send(FRAME_MSG_LAYOUT, (uintptr_t)&msg);
        EXPECT_EQ(IFrameGet(m_view)->form.m_formHash, StrHashI(c.form)) << c.mode;
    }
}

// The view claims the key actions of its viewer: a player's own and walking's only for a
// player, the rest for everyone; actions outside both lists reach it only with the focus.
TEST_F(GmViewTest, TheViewClaimsTheKeyActionsOfItsViewer) {
    // The actions act too: a dialog they open remembers it in the preferences, which reads the clock.
    TimeSetRealTime(1, TimeGetSystemMs());
    FrameSubclass(m_view, TestFrameProc<4>, 0);
    struct Case {
        uint32_t action;
        bool player, observer;
    } cases[] = {
        {175, true, false}, {130, true, false}, {240, true, false}, {293, true, false}, {145, true, false},
        {183, true, false}, {128, true, true},  {194, true, true},  {212, true, true},  {317, true, true},
        {254, true, true},  {174, false, false}, {298, false, false}, {318, false, false}, {192, false, false},
    };
    for (bool observer : {false, true}) {
        GmViewMapInfo map = GameMap();
        map.observer = observer;
        Build(0, map);
        for (const Case& c : cases) {
            s_testFrameCalls.clear();
            IFrameKeyPressKey(c.action, 0, 0);
            IFrameKeyReleaseKey(c.action, 0);
            unsigned downs = 0;
            for (const TestFrameCall& call : s_testFrameCalls)
                downs += call.proc == 4 && call.msgId == FRAME_MSG_KEY_DOWN;
            EXPECT_EQ(downs, (observer ? c.observer : c.player) ? 1u : 0u) << c.action << " observer " << observer;
        }
    }
}

// The view hears the frame system's per-frame broadcasts and the state modules' messages:
// the party's by the kind of viewer, the agents' speech only outside a cinematic.
TEST_F(GmViewTest, TheViewListensToItsViewersBroadcasts) {
    // The watched party's news opens the map window, whose preference keeps the time.
    TimeSetRealTime(1, TimeGetSystemMs());
    FrameSubclass(m_view, TestFrameProc<4>, 0);
    auto heard = [](uint32_t msgId) {
        s_testFrameCalls.clear();
        FrameBroadcastMessage(msgId, 0, 0);
        unsigned count = 0;
        for (const TestFrameCall& call : s_testFrameCalls)
            count += call.proc == 4 && call.msgId == msgId;
        return count == 1;
    };
    for (bool observer : {false, true}) {
        SCOPED_TRACE(observer);
        GmViewMapInfo map = GameMap();
        map.observer = observer;
        Build(0, map);
        EXPECT_EQ(heard(UI_MSG_PARTY_CLIENT_READY), !observer);
        EXPECT_EQ(heard(UI_MSG_PARTY_OBSERVED), observer);
        EXPECT_TRUE(heard(UI_MSG_AGENT_SPEECH));
        EXPECT_TRUE(heard(UI_MSG_GUILD_INFO));
        EXPECT_TRUE(heard(UI_MSG_MISSION_CLOCK_SET));
        EXPECT_FALSE(heard(UI_MSG_SKILL_USED));  // only with the skill chat on
        FrameSendMessage(m_view, UI_MSG_CINEMATIC_RUNNING, 1, 0);
        EXPECT_FALSE(heard(UI_MSG_AGENT_SPEECH));
        FrameSendMessage(m_view, UI_MSG_CINEMATIC_RUNNING, 0, 0);
        EXPECT_TRUE(heard(UI_MSG_AGENT_SPEECH));
    }
    // The cursor's return reaches the view as a broadcast and asks for a fresh hover pick.
    Build(0, GameMap());
    EXPECT_EQ(View().flags & GM_VIEW_FLAG_HOVER_REFRESH, 0u);
    IFrameBroadcast(FRAME_MSG_CURSOR_SHOW, 0, 0);
    EXPECT_NE(View().flags & GM_VIEW_FLAG_HOVER_REFRESH, 0u);
}

// Entering an outpost remembers its district, and the last national one unless the district
// is international; game maps and guild halls remember nothing, nor do values out of range.
TEST_F(GmViewTest, TheFirstAgentReportRemembersTheDistrict) {
    FrameDestroy(m_view);
    TimeSetRealTime(1, TimeGetSystemMs());
    const uint32_t UNSET = 9;
    struct Case {
        const char* name;
        uint32_t kind, region, language;
        int32_t territory;
        uint32_t visited[2], national[2];
    } cases[] = {
        {"outpost", GM_VIEW_MAP_OUTPOST, 1, 2, 3, {2, 3}, {2, 3}},
        {"international", GM_VIEW_MAP_OUTPOST, 1, 4, -2, {4, (uint32_t)-2}, {UNSET, UNSET}},
        {"game map", GM_VIEW_MAP_GAME, 1, 2, 3, {UNSET, UNSET}, {UNSET, UNSET}},
        {"guild hall", GM_VIEW_MAP_OUTPOST, 4, 2, 3, {UNSET, UNSET}, {UNSET, UNSET}},
        {"region 19", GM_VIEW_MAP_OUTPOST, 19, 2, 3, {UNSET, UNSET}, {UNSET, UNSET}},
        {"language out of range", GM_VIEW_MAP_OUTPOST, 1, 18, 3, {UNSET, UNSET}, {UNSET, UNSET}},
        {"territory out of range", GM_VIEW_MAP_OUTPOST, 1, 2, 7, {UNSET, UNSET}, {UNSET, UNSET}},
    };
    PropContext* view = PropContextGet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run([] {
            for (unsigned pref = 3; pref <= 6; ++pref)
                PrefSetValue(pref, 9);
        });
        PropContextSet(view);
        IMissionCliSetMap(c.kind, 100);
        IMissionCliSetMapRegion(c.region);
        IMissionCliSetDistrictLanguage(c.language);
        NetGameClientSetRegion(c.territory);
        uint32_t game = FrameCreate(0, 0, 3, UiGameFrameProc, 0, u"GameHost");
        FrameCreate(game, 0, CONTROL_LOADING, TestFrameProc<1>, 0, nullptr);
        Logged();
        FrameBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, 0, 0);
        ASSERT_NE(FrameGetChild(game, CONTROL_GAME_VIEW), 0u);
        uint32_t values[4] = {};
        Run([&] {
            for (unsigned pref = 3; pref <= 6; ++pref)
                values[pref - 3] = PrefGetValue(pref);
        });
        PropContextSet(view);
        EXPECT_EQ(values[0], c.visited[0]);
        EXPECT_EQ(values[1], c.visited[1]);
        EXPECT_EQ(values[2], c.national[0]);
        EXPECT_EQ(values[3], c.national[1]);
        bool outOfRange = c.language >= 18 || c.territory == 7;
        EXPECT_EQ(Has(Logged(), "District not remembered"), outOfRange);
        FrameDestroy(game);
    }
    IMissionCliReset();
    NetGameClientSetRegion(0);
}

}  // namespace

namespace {

// The customisable children: the view answers the customisation page's query with its own
// list and shows, hides and places each child by its window preference.
TEST_F(GmViewTest, TheViewsHudChildrenFollowTheirWindowPreferences) {
    auto setOpen = [this](unsigned pref, bool open) {
        PropContext* view = PropContextGet();
        Run([=] { PrefSetWindowOpen(pref, open); });
        PropContextSet(view);
    };
    struct Case {
        const char* name;
        bool observer;
        uint32_t count, code, pref;
        bool alwaysShown;
        uint32_t otherPref;  // the other list's preference for the same child: no effect
    } cases[] = {
        {"player's chat", false, GM_VIEW_PLACEMENTS_PLAYER, 13, 4, false, 5},
        {"player's bundle cannot hide", false, GM_VIEW_PLACEMENTS_PLAYER, 11, 3, true, 0},
        {"player's task tracker cannot hide", false, GM_VIEW_PLACEMENTS_PLAYER, 123, 35, true, 0},
        {"observer's chat", true, GM_VIEW_PLACEMENTS_OBSERVER, 13, 5, false, 4},
        {"observer's target", true, GM_VIEW_PLACEMENTS_OBSERVER, 122, 34, false, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GmViewMapInfo map = GameMap();
        map.observer = c.observer;
        setOpen(c.pref, true);
        Build(0, map);
        UiCustomizeQuery query = {};
        FrameBroadcastMessage(UI_MSG_CUSTOMIZE_QUERY, (uintptr_t)&query, 0);
        EXPECT_EQ(query.frameId, m_view);
        EXPECT_EQ(query.count, c.count);
        EXPECT_EQ(query.firstFreeCode, GM_VIEW_PLACEMENT_FIRST_FREE_CODE);
        bool listed = false;
        for (uint32_t i = 0; i < query.count; ++i)
            listed |= query.codes[i] == c.code && query.prefs[i] == c.pref;
        EXPECT_TRUE(listed);

        // The build made the child; the test's own stands in where the HUD has none.
        uint32_t child = FrameGetChild(m_view, c.code);
        if (!child)
            child = FrameCreate(m_view, 0, c.code, nullptr, 0, nullptr);
        FrameShow(child, true);
        setOpen(c.pref, false);
        EXPECT_EQ(FrameIsShown(child), c.alwaysShown);
        EXPECT_EQ((View().visibility[c.code] >> GM_VIEW_SHOW_CUSTOMIZE) & 1, c.alwaysShown ? 0u : 1u);
        // A cinematic hides it too; opening the preference then leaves it hidden.
        GmViewShowControl(m_view, c.code, false, GM_VIEW_SHOW_CINEMATIC);
        setOpen(c.pref, true);
        EXPECT_FALSE(FrameIsShown(child));
        GmViewShowControl(m_view, c.code, true, GM_VIEW_SHOW_CINEMATIC);
        EXPECT_TRUE(FrameIsShown(child));
        if (c.otherPref) {
            setOpen(c.otherPref, false);
            EXPECT_TRUE(FrameIsShown(child));
            setOpen(c.otherPref, true);
        }
        FrameDestroy(child);
    }
}

// The view is gone: the page's query goes unanswered.
TEST_F(GmViewTest, AViewDestroyedLeavesNothingToCustomise) {
    Build(0, GameMap());
    FrameDestroy(m_view);
    m_view = 0;
    UiCustomizeQuery query = {};
    FrameBroadcastMessage(UI_MSG_CUSTOMIZE_QUERY, (uintptr_t)&query, 0);
    EXPECT_EQ(query.count, 0u);
}

TEST(GmViewRules, TheAttributeHintWantsTenFreePointsAndHalfTheTotal) {
    struct Case {
        int32_t freePoints;
        uint32_t total;
        bool due;
    } cases[] = {{9, 9, false}, {10, 20, true}, {10, 21, false}, {30, 40, true}, {-5, 0, false}, {0, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(GmViewAttributeHintDue(c.freePoints, c.total), c.due) << c.freePoints << " of " << c.total;
}

// The heroes' hints as chat lines: the attribute hint anywhere, the skill-bar and weapon hints on
// a game map only, each headed by the hero's name.
TEST_F(GmViewTest, TheBuildGivesEachHerosHints) {
    static std::vector<std::pair<uint32_t, std::u16string>> s_lines;
    s_testFrameClasses[0].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId != UI_MSG_CHAT_MESSAGE)
            return false;
        const CommCliUiChat& chat = *(const CommCliUiChat*)wparam;
        s_lines.push_back({chat.channel, chat.text ? chat.text : u""});
        *result = 0;
        return true;
    };
    FrameRegisterMessage(m_parent, UI_MSG_CHAT_MESSAGE);
    constexpr uint32_t HERO = 1, AGENT = 700;
    auto keyName = [](uint32_t action) {
        uint32_t index = 0, key = 0;
        return ConstKeyGetName(FrameKeyEnumFromOsKey(action, &index, &key) ? key : action);
    };
    auto heroLine = [](uint32_t hintId, std::initializer_list<TextArg> args) {
        TArray<char16_t> hint, line;
        TextEncodeString(&hint, hintId, args.begin(), (unsigned)args.size());
        const char16_t* name = ICharCliHeroGetName(AGENT);
        TextEncodeString(&line, 1643, {{TEXT_PARAM_CODED1, name}, {TEXT_PARAM_CODED2, hint.Ptr()}});
        return std::u16string(line.Ptr());
    };
    const uint32_t words[8] = {70, 71};
    HeroDataAdd(HERO, 3, 1, 2, 3, 4, 2, 2, words, 0, 0, nullptr, nullptr, nullptr);
    HeroActivate(HERO, AGENT, 0, 0);
    ASSERT_NE(ICharCliHeroGetName(AGENT), nullptr);
    struct Case {
        const char* name;
        uint32_t freePoints, total;
        GmViewMapInfo map;
        bool attribute, barAndWeapon;
    } cases[] = {
        {"outpost, points to spend", 12, 20, Outpost(), true, false},
        {"outpost, few points", 9, 10, Outpost(), false, false},
        {"game map, points to spend", 30, 40, GameMap(), true, true},
        {"game map, most spent", 10, 30, GameMap(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharCliAttribRemoveAgent(AGENT);
        CharCliAttribStateCreate(AGENT, c.freePoints, c.total);
        s_lines.clear();
        Build(0, c.map);
        std::vector<std::u16string> expected;
        if (c.attribute)
            expected.push_back(heroLine(56362, {{TEXT_PARAM_NUM1, c.freePoints},
                                                {TEXT_PARAM_NUM2, 10u},
                                                {TEXT_PARAM_CODED1, keyName(143)}}));
        if (c.barAndWeapon) {
            expected.push_back(heroLine(56560, {{TEXT_PARAM_CODED1, keyName(143)}}));
            expected.push_back(heroLine(56561, {{TEXT_PARAM_CODED1, keyName(139)}}));
        }
        std::vector<std::u16string> hints;
        for (const auto& line : s_lines)
            if (line.first == GM_VIEW_HINT_CHANNEL)
                hints.push_back(line.second);
        EXPECT_TRUE(hints == expected) << hints.size() << " lines, " << expected.size() << " expected";
    }
    // A hero joining later is told of its points as it joins.
    CharCliHeroRemoveAgent(AGENT);
    CharCliAttribRemoveAgent(AGENT);
    CharCliAttribStateCreate(AGENT, 20, 20);
    s_lines.clear();
    HeroActivate(HERO, AGENT, 0, 0);
    ASSERT_EQ(s_lines.size(), 1u);
    EXPECT_EQ(s_lines[0].first, GM_VIEW_HINT_CHANNEL);
    EXPECT_TRUE(s_lines[0].second ==
                heroLine(56362, {{TEXT_PARAM_NUM1, 20u}, {TEXT_PARAM_NUM2, 10u}, {TEXT_PARAM_CODED1, keyName(143)}}));
    CharCliAttribRemoveAgent(AGENT);
    CharCliHeroRemoveAgent(AGENT);
}

}  // namespace

namespace {

// The flag preferences the view reads take effect as they change, without a rebuild.
TEST_F(GmViewTest, FlagPreferencesTakeEffectWhileTheViewIsUp) {
    const uint32_t names = GmViewNameMask(true, false, true, false);
    const uint32_t foeNames = GmViewNameMask(false, true, true, false);
    struct Case {
        const char* name;
        unsigned pref;
        bool value;
        uint32_t flagsSet, flagsClear;
        uint32_t nameMask, markerMask;
    } cases[] = {
        {"clicks interact", 21, true, 0, GM_VIEW_FLAG_NO_CLICK_INTERACT, 0, 1028},
        {"clicks do not interact", 21, false, GM_VIEW_FLAG_NO_CLICK_INTERACT, 0, 0, 1028},
        {"ground clicks walk", 23, true, 0, GM_VIEW_FLAG_NO_MOVE_CLICK, 0, 1028},
        {"ground clicks stay", 23, false, GM_VIEW_FLAG_NO_MOVE_CLICK, 0, 0, 1028},
        {"names", 89, true, GM_VIEW_FLAG_SHOW_NAMES_HELD, GM_VIEW_FLAG_SHOW_FOE_NAMES_HELD, names, 1028},
        {"foe names", 90, true, GM_VIEW_FLAG_SHOW_FOE_NAMES_HELD, GM_VIEW_FLAG_SHOW_NAMES_HELD, foeNames, 1028},
        {"markers", 59, true, 0, 0, 0, 0x0A00249F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned pref : {21u, 23u, 59u, 89u, 90u})
            SetPref(pref, false);
        Build(0, GameMap(0x40000));
        SetPref(c.pref, !c.value);
        SetPref(c.pref, c.value);
        EXPECT_EQ(View().flags & c.flagsSet, c.flagsSet);
        EXPECT_EQ(View().flags & c.flagsClear, 0u);
        EXPECT_EQ(View().nameMask, c.nameMask);
        EXPECT_EQ(View().agentOptions.markerMask, c.markerMask);
    }
}

}  // namespace

namespace {

// The camera's agent died: the camera orbits, for a player and an observer alike.
TEST_F(GmViewTest, ThePlayersDeathTurnsTheCameraToOrbit) {
    for (bool observer : {false, true}) {
        SCOPED_TRACE(observer ? "observer" : "player");
        GmViewMapInfo map = GameMap();
        map.observer = observer;
        Build(0, map);
        EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_ORBIT), 0u);
        FrameBroadcastMessage(UI_MSG_PLAYER_AGENT_UPDATE, 0, 0);
        EXPECT_NE(GmCamGetModeRequest(CAM_REQUEST_ORBIT), 0u);
    }
}

}  // namespace
