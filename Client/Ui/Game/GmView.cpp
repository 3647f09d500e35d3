#include "Client/Ui/Game/GmView.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsTime.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Random.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/AgentView/AvSelectTarget.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliHero.h"
#include "Client/Chat/ChatLog.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Comm/CommCli.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Download/DnApi.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Client/Guild/Cli/GuCliInvite.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliConfig.h"
#include "Client/Mission/Cli/MsCliProgress.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmLabel.h"
#include "Client/Ui/Game/GmViewCustomize.h"
#include "Client/Ui/Game/GmViewDialogs.h"
#include "Client/Ui/Game/GmViewHud.h"
#include "Client/Ui/Game/GmViewHints.h"
#include "Client/Ui/Game/GmViewInput.h"
#include "Client/Ui/Game/GmViewIntro.h"
#include "Client/Ui/Game/GmViewKeys.h"
#include "Client/Ui/Game/GmViewMsg.h"
#include "Client/Ui/Game/GmViewPlace.h"
#include "Client/Ui/Game/GmWalk.h"
#include "Client/Ui/Game/GmViewTargeting.h"
#include "Client/Ui/Game/Hud/AgentText.h"
#include "Client/Ui/Game/Hud/CinematicBars.h"
#include "Client/Ui/Game/Hud/HelpGuide.h"
#include "Client/Ui/Game/Hud/ProximityInteractionList.h"
#include "Client/Ui/Game/Skill/SkillList.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelTime.h"
#include "Engine/Services/PostProc/PostProc.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcGameCmd.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include <math.h>
#include <string.h>

namespace {

// Flag preferences the view reads.
enum : unsigned {
    PREF_NO_CLICK_INTERACT_OFF = 21,  // off: a single click does not interact
    PREF_INVERT_Y = 22,
    PREF_MOVE_CLICK = 23,             // off: a ground click does not walk
    PREF_OBSERVER_CAMERA = 24,
    PREF_OPTION_17 = 17,
    PREF_TARGET_0 = 57,
    PREF_TARGET_1 = 58,
    PREF_MARKERS = 59,
    PREF_DOUBLE_TAP = 66,
    PREF_SHOW_NAMES = 89,
    PREF_SHOW_FOE_NAMES = 90,
    PREF_GAME_MAP_OPTION = 102,
};

constexpr uint32_t MAP_FLAG_MARKERS = 0x40000;
constexpr uint32_t MAP_FLAG_REFLECTION = 0x20000;
constexpr uint32_t REGION_GUILD = 4;
constexpr uint32_t REGION_NO_HELP_GUIDE = 14;
constexpr uint64_t PAUSE_DISCONNECT = 50000000;  // 5 s in 100-ns units
constexpr uint32_t DEFAULT_FLUSH_MS = 16;
constexpr float FAR_PLANE = 48000;
constexpr float FRUSTUM_LIMIT = 1000000;
constexpr uint32_t CURSOR_ART_FOE = 9077;
constexpr uint32_t CURSOR_ART_AGENT = 9075;
constexpr uint32_t ALLEGIANCE_FOE = 3;
constexpr uint32_t STYLE_CINEMATIC_BARS = 0x1080;
constexpr uint32_t STYLE_BARS = 128;
constexpr int32_t LAYER_BARS = 5;
constexpr float SCORE_SUMMARY_LIFT = 95;
constexpr float SCORE_SUMMARY_CINEMATIC_LIFT = 100;
constexpr uint32_t CLASS_STYLE_BIT = 0x40;
constexpr uint32_t MOUSE_FLAGS = 0x2F;
constexpr float PROXIMITY_RADIUS = 1000;
constexpr uint32_t GM_VIEW_TIMER_ERROR_FADE = 0;
constexpr float ERROR_FADE_SECONDS = 1.5f;
constexpr uint32_t DESTROY_SOUND_FILE = 265626;
constexpr uint32_t DESTROY_SOUND_FLAGS = SND_FLAG_NO_HANDLE | 1;
// The player's death: the world darkens to a black tint over a few seconds, with a sound.
constexpr uint32_t DEATH_SOUND_FILE = 265625;
constexpr float DEATH_FADE_SECONDS = 4.0f;
constexpr float DEATH_TINT = 0.4f;
constexpr uint32_t DEATH_TINT_COLOR = 0x000000;
constexpr float DEATH_TINT_SATURATION = 1.0f;
// The server's observer camera: message 32 with 0 turns it off.
constexpr uint32_t OBSERVER_CAMERA_OFF = 0;
// The invitations of each kind as the outpost entry tells them: guests, alliances, members.
struct InviteNotice {
    uint32_t kind;
    uint32_t textId;
};
constexpr InviteNotice INVITE_NOTICES[] = {{2, 32923}, {0, 32921}, {1, 32922}};

GmViewState s_view;
uint32_t s_frame;
// The window-mode form last applied to the view, null before the first layout.
const char16_t* s_modeForm;
float s_lastValidFov = GM_CAM_DEFAULT_FOV;
bool s_fovLogged;
// The render arrays handed to the map renderer, kept across frames so a steady frame
// allocates nothing.
TArray<HGrModel> s_models{256};
TArray<HGrModel> s_secondModels{64};
// Where the agent views' models stand in s_models: the views (with their ghosts, footprints,
// projectiles and streaks) hand over references of their own, which the view closes once the
// frame is drawn; the map's models are only lent.
unsigned s_viewModelsFirst;
unsigned s_viewModelsCount;
int s_clear;
uint32_t s_clearColor;

void ReleaseFrameModels() {
    for (unsigned i = 0; i < s_viewModelsCount && s_viewModelsFirst + i < s_models.Count(); ++i)
        HandleClose(s_models[s_viewModelsFirst + i]);
    s_viewModelsFirst = s_viewModelsCount = 0;
    s_models.Trim(0);
    s_secondModels.Trim(0);
}

uint64_t MonotonicNow() {
    uint64_t ticks = OsTimeGetCounter(), freq = OsTimeGetCounterFrequency();
    // 100-ns units without overflow for any uptime.
    return ticks / freq * 10000000 + ticks % freq * 10000000 / freq;
}

bool IsGameMap() { return s_view.map.kind == GM_VIEW_MAP_GAME; }

void SetFlag(uint32_t flag, bool on) {
    if (on)
        s_view.flags |= flag;
    else
        s_view.flags &= ~flag;
}

void HideShowType(unsigned type, uint32_t first, uint32_t last) {
    for (uint32_t code = first; code <= last && code < GM_VIEW_FIXED_CHILDREN; ++code)
        s_view.visibility[code] |= (uint8_t)(1u << type);
}

void ShowMatchDisplay() {
    ++s_view.matchDisplayShows;
    s_view.flags |= GM_VIEW_FLAG_STARTED;
}

// The two target options are the selection's automatic picks: facing, then nearest.
static void PushTargetOptions() {
    const GmViewAgentOptions& options = s_view.agentOptions;
    AvSelectSetFacingPick(options.target0);
    AvSelectSetNearestPick(options.target1);
    AvSelectSetAutoTargetMode(options.autoTarget);
}

void InitState() {
    const bool observer = s_view.map.observer;
    s_view.flags = 0;
    s_view.lastInteractionAgent = 0;
    s_view.lastItemPromptMs = (uint32_t)OsTimeCounterToMs(OsTimeGetCounter()) - 60000;
    s_view.clickRate = 0;
    s_view.hoverCounter = 0;
    s_view.hoveredKind = 0;
    s_view.hoverTarget = 0;
    s_view.target = 0;
    s_view.gamepadMode = FrameIsGamepadMode();
    s_view.cinematic = CinematicCliIsRunning();
    GmViewAgentOptions& options = s_view.agentOptions;
    options.target0 = PrefGetFlag(PREF_TARGET_0);
    options.target1 = PrefGetFlag(PREF_TARGET_1);
    options.autoTarget = FrameIsGamepadMode() ? 1 : 0;
    options.gameMapOption = IsGameMap() && PrefGetFlag(PREF_GAME_MAP_OPTION);
    options.option17 = PrefGetFlag(PREF_OPTION_17);
    options.markerMask = GmViewMarkerMask(observer, IsGameMap(), s_view.map.flags, PrefGetFlag(PREF_MARKERS));
    PushTargetOptions();
    memset(s_view.visibility, 0, sizeof(s_view.visibility));
    AtPartyReset();
    // The reset forgets the agent: the requests of the starting situation first, then the
    // agent, so the controller is built once for both.
    GmCamReset();
    if (observer) {
        GmCamSetModeRequest(CAM_REQUEST_SPOT, true);
        GmCamSetModeRequest(CAM_REQUEST_OBSERVER, PrefGetFlag(PREF_OBSERVER_CAMERA));
        // Without the client's own observer camera the server's takes over.
        if (!PrefGetFlag(PREF_OBSERVER_CAMERA))
            CharCliSendMsg32(OBSERVER_CAMERA_OFF);
    } else {
        GmCamSetModeRequest(CAM_REQUEST_SPOT, false);
        GmCamSetModeRequest(CAM_REQUEST_OBSERVER, false);
    }
    GmCamSetModeRequest(CAM_REQUEST_OUTPOST, !IsGameMap());
    GmCamSetAgent(AvGetCameraAgent());
    GmCamSetInvertY(PrefGetFlag(PREF_INVERT_Y));
    SkillListResetContext();
    GmWalkClearPlayer();
    GmWalkSetDoubleTap(PrefGetFlag(PREF_DOUBLE_TAP));
    SetFlag(GM_VIEW_FLAG_NO_MOVE_CLICK, !PrefGetFlag(PREF_MOVE_CLICK));
    SetFlag(GM_VIEW_FLAG_NO_CLICK_INTERACT, !PrefGetFlag(PREF_NO_CLICK_INTERACT_OFF));
    SetFlag(GM_VIEW_FLAG_REFLECTION, IsGameMap() && (s_view.map.flags & MAP_FLAG_REFLECTION));
}

bool CameraMoved() {
    for (int i = 0; i < 3; ++i)
        if (s_view.cameraPosition[i] != s_view.cameraTarget[i])
            return true;
    return false;
}

void UpdateTick(uint32_t frameId, const FrameUpdateMsg& msg) {
    uint64_t now = MonotonicNow();
    if (GmViewPauseDisconnects(s_view.lastTick, now, GcPlatformIsSteamDeck()))
        NetGameClientDisconnect(true);
    s_view.lastTick = now;
    // In the world the view, not the root, keeps the downloads and the texts going.
    DownloadPump();
    float elapsedMs = isfinite(msg.smoothed) && msg.smoothed > 0 ? msg.smoothed * 1000.0f + 0.5f : 0;
    TextCacheTick(elapsedMs < 4e9f ? (uint32_t)elapsedMs : 0);
    TextFreeScratchBuffers();
    s_view.flushMs = MissionCliConfigGetInt("MsgQueueFlushMs", DEFAULT_FLUSH_MS);
    NetGameClientSetFlushMs(s_view.flushMs);
    // Without a controller that can aim, the camera leaves its last view in place.
    GmCamView view;
    GmCamGetView(view.position, view.target, &view.fov);
    GmCamUpdate(msg.smoothed, view.position, view.target, &view.fov);
    GmViewSetTransform(frameId, view.position, view.target, view.fov);
    AvSetCamera(Vec3{view.position[0], view.position[1], view.position[2]},
                Vec3{view.target[0], view.target[1], view.target[2]});
    AtUpdate(msg.smoothed);
    if (msg.param) {
        uint32_t* out = (uint32_t*)msg.param;
        out[0] = RandomU32();
        out[1] = 0;
    }
}

void FrameTimeTick(const FrameTimeMsg& msg) {
    if (!s_view.map.observer)
        GmWalkTick(msg.smoothed);
    if (isfinite(msg.smoothed) && msg.smoothed > 0) {
        AvTick(msg.smoothed);
        // The mission's bars move on between the server's updates.
        MissionCliProgressAdvance(msg.smoothed);
    }
    if (s_view.gamepadTargeting)
        ProximityInteractionListGet()->Update(MissionCliGetPlayerId(), PROXIMITY_RADIUS);
    if (isfinite(msg.smoothed) && msg.smoothed > 0) {
        float rate = s_view.clickRate - msg.smoothed;
        s_view.clickRate = rate > 0 ? rate : 0;
    }
}

void HoverPick(uint32_t frameId) {
    if (CinematicCliIsRunning()) {
        if (s_view.cursorArt)
            FrameClearCursor(frameId);
        s_view.cursorArt = 0;
        s_view.hoveredKind = 0;
        return;
    }
    uint32_t previous = s_view.hoverCounter++;
    if (previous & 3)
        return;
    uint32_t picked = 0;
    bool over = FrameGetUnderMouse() == frameId;
    if ((s_view.flags & GM_VIEW_FLAG_MOUSE_INSIDE) && over) {
        const Vec2 at = FramePointToNormalized(frameId, Vec2{s_view.cursor[0], s_view.cursor[1]});
        // A view not laid out yet has no point under the pointer.
        if (isfinite(at.x) && isfinite(at.y))
            picked = GmViewPickAgent(GmViewHoverFilter(s_view.map.observer, s_view.flags & GM_VIEW_FLAG_GADGETS_ONLY),
                                     at.x, at.y);
    }
    if ((s_view.flags & GM_VIEW_FLAG_HOVER_REFRESH) && !(s_view.flags & GM_VIEW_FLAG_TEXT_CLICKED))
        s_view.hoverTarget = picked;
    uint32_t kind = picked ? AvGetKind(picked) : 0;
    if (kind != s_view.hoveredKind) {
        uint32_t art = GmViewHoverCursorArt(kind, picked ? AvCharGetAllegiance(picked) : 0);
        if (!art) {
            FrameClearCursor(frameId);
        } else {
            char16_t path[FILE_ID_MAX_PATH];
            MakeArchiveFilePath(path, art);
            FrameSetCursorArt(frameId, path, 0, 0);
        }
        s_view.cursorArt = art;
        s_view.hoveredKind = kind;
    }
}

void Prepare(uint32_t frameId, float elapsed) {
    if (!isfinite(elapsed) || elapsed < 0)
        elapsed = 0;
    ModelUpdateTime(elapsed);
    ReleaseFrameModels();
    HoverPick(frameId);
    if (!MapIsCreated())
        return;
    const Vec3 eye = {s_view.cameraPosition[0], s_view.cameraPosition[1], s_view.cameraPosition[2]};
    const Vec3 target = {s_view.cameraTarget[0], s_view.cameraTarget[1], s_view.cameraTarget[2]};
    Vec3 direction;
    MapUpdate(elapsed, eye, target, Vec3{0, 0, -1}, &direction);
    ModelViewSet(eye, direction);
    if (s_view.flags & GM_VIEW_FLAG_REFLECTION) {
        GrTransformPush(GR_TRANSFORM_VIEW);
        MapRenderReflection(elapsed, 0, nullptr);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
    }
    s_clear = 0;
    s_clearColor = 0;
    // The agents' models go in first: the map's render captures the world's frustum for every
    // model in the array, then draws its sky and water in a view of their own.
    unsigned before = 0, viewModels = 0;
    s_viewModelsFirst = s_models.Count();
    AvCollectModels(elapsed, &s_models, &before, &viewModels);
    s_viewModelsCount = s_models.Count() - s_viewModelsFirst;
    MapRender(elapsed, &s_models, &s_secondModels, &s_clear, &s_clearColor);
    SetFlag(GM_VIEW_FLAG_SCENE_DRAWN, s_models.Count() || s_secondModels.Count());
}

void Render3d(uint32_t frameId) {
    // The world is drawn in the view's own projection.
    GmViewSetTransform(frameId, s_view.cameraPosition, s_view.cameraTarget, s_view.fov);
    bool introHides = (s_view.flags & GM_VIEW_FLAG_INTRO_SHOWN) && !s_view.visibility[GM_VIEW_CHILD_MAP_INTRO];
    if (!(s_view.flags & GM_VIEW_FLAG_CINEMATIC_LAYOUT) && !introHides && PostProcIsInitialized()) {
        PostProcManagerRender(&s_models, &s_secondModels, s_clear != 0, s_clearColor);
        return;
    }
    if (s_clear)
        GrDeviceClear(nullptr, GR_CLEAR_COLOR_AND_DEPTH, s_clearColor);
    if (s_models.Count())
        GrDeviceRenderModels(nullptr, s_models.Count(), s_models.Ptr(), 0);
    if (s_secondModels.Count())
        GrDeviceRenderModels(nullptr, s_secondModels.Count(), s_secondModels.Ptr(), 0);
}

void Layout(uint32_t frameId, const FrameLayoutMsg& msg) {
    // The view's placements follow the window mode; a form is applied when the mode changes.
    if (GrDeviceExists() && GrDeviceGetMode(nullptr) != GR_MODES) {
        const char16_t* form = GrDeviceGetMode(nullptr) == GR_MODE_WINDOWED ? u"GmView-Windowed" : u"GmView-FullScreen";
        if (form != s_modeForm)
            FrameSetForm(frameId, form);
        s_modeForm = form;
    }
    if (uint32_t summary = FrameGetChild(frameId, GM_VIEW_CHILD_SCORE_SUMMARY)) {
        Vec2 size = FrameMeasure(summary, Vec2{0.4f * msg.clientWidth, msg.clientHeight});
        float bottom = GmViewScoreSummaryBottom(msg.clientHeight, s_view.flags & GM_VIEW_FLAG_CINEMATIC_LAYOUT);
        FrameSetRect(summary, Vec2{(msg.clientWidth - size.x) / 2, bottom - size.y}, size);
    }
    if (s_view.mobileHud)
        GmViewMobileLayout(frameId, msg.clientWidth, msg.clientHeight);
    s_view.viewSize[0] = msg.clientWidth;
    s_view.viewSize[1] = msg.clientHeight;
}

void PushNameMask() {
    s_view.nameMask = GmViewNameMask(s_view.flags & GM_VIEW_FLAG_SHOW_NAMES_HELD,
                                     s_view.flags & GM_VIEW_FLAG_SHOW_FOE_NAMES_HELD, IsGameMap(), s_view.map.observer);
    AvSetNameFilter(s_view.nameMask);
}

// A flag preference the view reads changed while it exists.
void PrefFlagChanged(uint32_t pref, bool value) {
    GmViewAgentOptions& options = s_view.agentOptions;
    switch (pref) {
    case PREF_OPTION_17:
        options.option17 = value;
        break;
    case PREF_NO_CLICK_INTERACT_OFF:
        SetFlag(GM_VIEW_FLAG_NO_CLICK_INTERACT, !value);
        break;
    case PREF_INVERT_Y:
        GmCamSetInvertY(value);
        break;
    case PREF_MOVE_CLICK:
        SetFlag(GM_VIEW_FLAG_NO_MOVE_CLICK, !value);
        break;
    case PREF_TARGET_0:
        options.target0 = value;
        PushTargetOptions();
        break;
    case PREF_TARGET_1:
        options.target1 = value;
        PushTargetOptions();
        break;
    case PREF_MARKERS:
        options.markerMask = GmViewMarkerMask(s_view.map.observer, IsGameMap(), s_view.map.flags, value);
        break;
    case PREF_DOUBLE_TAP:
        GmWalkSetDoubleTap(value);
        break;
    case PREF_SHOW_NAMES:
        SetFlag(GM_VIEW_FLAG_SHOW_NAMES_HELD, value);
        PushNameMask();
        break;
    case PREF_SHOW_FOE_NAMES:
        SetFlag(GM_VIEW_FLAG_SHOW_FOE_NAMES_HELD, value);
        PushNameMask();
        break;
    case PREF_GAME_MAP_OPTION:
        options.gameMapOption = IsGameMap() && value;
        break;
    default:
        break;
    }
}

void PlayerDied() {
    GmCamSetModeRequest(CAM_REQUEST_ORBIT, true);
    if (s_view.map.observer)
        return;
    if (PostProcIsInitialized()) {
        PostProcBeginTransition(DEATH_FADE_SECONDS);
        PostProcSetTargetTint(DEATH_TINT, DEATH_TINT_COLOR, DEATH_TINT_SATURATION);
    }
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, DEATH_SOUND_FILE);
    SndPlay(path, DESTROY_SOUND_FLAGS);
}

void PostInviteNotices() {
    TArray<char16_t> text;
    for (const InviteNotice& notice : INVITE_NOTICES) {
        // A kind with no invitation has nothing to tell.
        uint32_t count = GuildCliGetInviteCount(notice.kind);
        if (!count)
            continue;
        text.Trim(0);
        TextEncodeString(&text, notice.textId, {{TEXT_PARAM_NUM1, count}});
        CommCliShowText(COMM_CHANNEL_NOTICE, text.Ptr());
    }
}

void Destroy(uint32_t frameId) {
    if (!s_view.map.observer) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, DESTROY_SOUND_FILE);
        SndPlay(path, DESTROY_SOUND_FLAGS);
    }
    ProximityInteractionListGet()->Clear();
    s_view.gamepadTargeting = false;
    GmWalkClearPlayer();
    AtReset();
    GmCamReset();
    // Without a view the chat queues what comes for it, and nothing is left to customise.
    if (ChatLogExists())
        ChatLogDisable();
    GmViewCustomizeClear();
    FrameBroadcastMessage(UI_MSG_GAME_LEAVE, 0, 0);
    s_view.viewSize[0] = s_view.viewSize[1] = 0;
    ReleaseFrameModels();
    if (s_frame == frameId)
        s_frame = 0;
}

}  // namespace

uint32_t GmViewMarkerMask(bool observer, bool gameMap, uint32_t mapFlags, bool pref59) {
    if (pref59 && gameMap && (mapFlags & MAP_FLAG_MARKERS))
        return observer ? 0x0800249Fu : 0x0A00249Fu;
    return 1028;
}

uint32_t GmViewNameMask(bool showNames, bool showFoeNames, bool gameMap, bool observer) {
    uint32_t mask = 0;
    if (showFoeNames)
        mask |= gameMap ? 0x2008u : 0x2000001u;
    if (showNames)
        mask |= gameMap ? (observer ? 0x08000693u : 0x0A000693u) : 0x6A0u;
    return mask;
}

uint32_t GmViewHoverFilter(bool observer, bool gadgetsOnly) {
    if (gadgetsOnly)
        return observer ? 0x200u : 0x02000200u;
    return observer ? 0x040026DBu : 0x060026DBu;
}

uint32_t GmViewHoverCursorArt(uint32_t kind, uint32_t allegiance) {
    if (!kind)
        return 0;
    return kind == AV_KIND_CHAR && allegiance == ALLEGIANCE_FOE ? CURSOR_ART_FOE : CURSOR_ART_AGENT;
}

bool GmViewPauseDisconnects(uint64_t last, uint64_t now, bool handheld) {
    return handheld && last && now > last && now - last > PAUSE_DISCONNECT;
}

float GmViewScoreSummaryBottom(float height, bool cinematicLayout) {
    return height - SCORE_SUMMARY_LIFT - (cinematicLayout ? SCORE_SUMMARY_CINEMATIC_LIFT : 0);
}

GmViewMapInfo GmViewReadMapInfo() {
    GmViewMapInfo info = {};
    info.kind = MissionCliGetMap();
    info.id = MissionCliGetMapId();
    info.observer = MissionCliIsObserver();
    // The row exists only while a map is entered.
    if (info.kind != GM_VIEW_MAP_NONE) {
        info.type = MissionCliGetMapType();
        info.region = MissionCliGetMapRegion();
        info.flags = MissionCliGetMapFlags();
        if (const ConstMissionClientData* row = ConstMissionGetClientData(info.id)) {
            info.guildHall = row->holderKind;
            info.chapter5 = row->chapter == 5;
        }
    }
    return info;
}

void GmViewBuild(uint32_t frameId, uint32_t createArg) { GmViewBuildFor(frameId, createArg, GmViewReadMapInfo()); }

void GmViewBuildFor(uint32_t frameId, uint32_t createArg, const GmViewMapInfo& map) {
    s_frame = frameId;
    s_view.map = map;
    s_view.mobileHud = FeatureIsEnabled(FEATURE_MOBILE_HUD);
    s_view.gamepadAllowed = FeatureIsEnabled(FEATURE_GAMEPAD);
    UiCtlSetLookMode(s_view.mobileHud ? UI_CTL_LOOK_MODE_MOBILE : 0, s_view.mobileHud ? 0 : UI_CTL_LOOK_MODE_MOBILE);
    // The chat shows what waited for the world now that the view is up.
    if (ChatLogExists())
        ChatLogEnable();
    // Hiding the interface leaves the world in sight.
    FrameSetInterfaceElement(frameId, false);
    InitState();
    GmViewCreatePartyMarkers(frameId);
    GmViewCreateHudStatic(frameId);
    GmViewReopenDialogs(frameId);
    FrameSetForm(frameId, u"GmView");
    s_modeForm = nullptr;
    GmViewApplyPlacements(frameId, map.observer);
    if (s_view.gamepadAllowed)
        FrameSetGamepadFlags(frameId, FRAME_GAMEPAD_FLAG_AXIS, FRAME_GAMEPAD_FLAG_TARGET | FRAME_GAMEPAD_FLAG_CANDIDATE);
    GmViewRegisterKeys(frameId, map.observer);
    GmViewRegisterMessages(frameId, map.observer, CinematicCliIsRunning());
    GmViewDialogsRegisterMessages(frameId);
    FrameSetMouseFlags(frameId, MOUSE_FLAGS, 0);
    SetFlag(GM_VIEW_FLAG_GUILD_HOLD, map.region == REGION_GUILD || map.guildHall != 0);
    if (createArg & 1) {
        s_view.flags |= GM_VIEW_FLAG_CINEMATIC_HOLD | GM_VIEW_FLAG_CINEMATIC_LAYOUT;
        HideShowType(GM_VIEW_SHOW_CINEMATIC, 0, GM_VIEW_FIXED_CHILDREN - 1);
    } else {
        s_view.flags &= ~GM_VIEW_FLAG_CINEMATIC_HOLD;
        if (!(s_view.flags & GM_VIEW_FLAG_STARTED))
            ShowMatchDisplay();
    }
    SetFlag(GM_VIEW_FLAG_SHOW_NAMES_HELD, PrefGetFlag(PREF_SHOW_NAMES));
    SetFlag(GM_VIEW_FLAG_SHOW_FOE_NAMES_HELD, PrefGetFlag(PREF_SHOW_FOE_NAMES));
    PushNameMask();
    if (!FrameGetChild(frameId, GM_VIEW_CHILD_CINEMATIC_BARS)) {
        uint32_t bars = FrameCreate(frameId, (createArg & 1) ? STYLE_CINEMATIC_BARS : STYLE_BARS,
                                    GM_VIEW_CHILD_CINEMATIC_BARS, CinematicBarsProc, 0, nullptr);
        FrameSetLayer(bars, LAYER_BARS);
    }
    if (!(s_view.flags & (GM_VIEW_FLAG_CINEMATIC_HOLD | GM_VIEW_FLAG_GUILD_HOLD)))
        GmLabelShowMapName(frameId);
    if (map.kind == GM_VIEW_MAP_OUTPOST)
        PostInviteNotices();
    GmViewPostHeroHints(IsGameMap(), map.flags);
    if (map.region != REGION_NO_HELP_GUIDE)
        HelpGuideOpenMapEntries(map.id);
    s_view.lastTick = MonotonicNow();
}

void GmViewCinematicStart(uint32_t frameId) {
    GmCamSetModeRequest(CAM_REQUEST_CINEMATIC, true);
    HideShowType(GM_VIEW_SHOW_CINEMATIC, 0, GM_VIEW_FIXED_CHILDREN - 1);
    s_view.flags &= ~GM_VIEW_FLAG_CINEMATIC_LAYOUT;
    AvDisableDraw();
    GmLabelClearAll();
    // The agents keep their words to themselves while the cinematic speaks.
    if (frameId)
        FrameUnregisterMessage(frameId, UI_MSG_AGENT_SPEECH);
    GmWalkAutorunOff();
    GmCamSetRotationVelocity(0, 0);
    GmWalkSetStick(0, 0);
    s_view.cinematic = true;
    if (frameId) {
        GmViewShowControlRange(frameId, GM_VIEW_SHOW_CINEMATIC, false);
        GmViewUpdateGamepadTargeting(frameId, false);
    }
    s_view.gamepadTargeting = false;
}

void GmViewCinematicEnd(uint32_t frameId) {
    GmCamSetModeRequest(CAM_REQUEST_CINEMATIC, false);
    if (frameId)
        FrameRegisterMessage(frameId, UI_MSG_AGENT_SPEECH);
    for (uint8_t& byte : s_view.visibility)
        byte &= (uint8_t)~(1u << GM_VIEW_SHOW_CINEMATIC);
    s_view.cinematic = false;
    if (frameId) {
        // What opened during the cinematic was made hidden; it shows now.
        GmViewShowControlRange(frameId, GM_VIEW_SHOW_CINEMATIC, true);
        GmViewUpdateGamepadTargeting(frameId, true);
    }
    AvEnableDraw();
    s_view.flags &= ~GM_VIEW_FLAG_CINEMATIC_HOLD;
    if (!(s_view.flags & GM_VIEW_FLAG_STARTED))
        ShowMatchDisplay();
    if (!(s_view.flags & GM_VIEW_FLAG_GUILD_HOLD) && frameId)
        GmLabelShowMapName(frameId);
}

bool GmViewIsMobileHud() { return s_view.mobileHud; }

void GmViewGetSize(float out[2]) {
    out[0] = s_view.viewSize[0];
    out[1] = s_view.viewSize[1];
}

const GmViewState* GmViewGetState() { return &s_view; }

void GmViewSetShowType(uint32_t code, unsigned showType, bool hidden) {
    if (code >= GM_VIEW_FIXED_CHILDREN || showType >= SHOW_TYPES)
        return;
    if (hidden)
        s_view.visibility[code] |= (uint8_t)(1u << showType);
    else
        s_view.visibility[code] &= (uint8_t)~(1u << showType);
}

void GmViewCountClick() { s_view.clickRate += 1; }

void GmViewResetClickRate() { s_view.clickRate = 0; }

uint32_t GmViewGetFrame() { return s_frame; }

void GmViewSetTarget(uint32_t agent) {
    s_view.target = agent;
    AvSelectAgent(agent);
}

void GmViewSetHoverTarget(uint32_t agent) { s_view.hoverTarget = agent; }

void GmViewSetDraggedPair(uint32_t target, uint32_t dragged) {
    s_view.draggedPair[0] = target;
    s_view.draggedPair[1] = dragged;
}

bool GmViewSetCursor(float x, float y) {
    if (s_view.cursor[0] == x && s_view.cursor[1] == y)
        return false;
    s_view.cursor[0] = x;
    s_view.cursor[1] = y;
    s_view.flags |= GM_VIEW_FLAG_HOVER_REFRESH;
    return true;
}

void GmViewSetLastItemPrompt(uint32_t ms) { s_view.lastItemPromptMs = ms; }

void GmViewSetLastInteractionAgent(uint32_t agent) { s_view.lastInteractionAgent = agent; }

void GmViewSetMarkerBits(uint32_t bits, bool set) {
    if (set)
        s_view.agentOptions.markerMask |= bits;
    else
        s_view.agentOptions.markerMask &= ~bits;
}

void GmViewSetGamepadTargeting(bool on) { s_view.gamepadTargeting = on; }

void GmViewSetFlag(uint32_t flag, bool on) { SetFlag(flag, on); }

void GmViewPushNameMask() { PushNameMask(); }

void GmViewSetTransform(uint32_t frameId, const float position[3], const float target[3], float fov) {
    for (int i = 0; i < 3; ++i) {
        s_view.cameraPosition[i] = position[i];
        s_view.cameraTarget[i] = target[i];
    }
    // A field of view from a preference or a cinematic script that is no angle keeps the
    // last valid projection.
    if (!isfinite(fov) || fov <= 0) {
        if (!s_fovLogged)
            LogWrite(LOG_TYPE_ERROR, "Game view: field of view %f ignored, keeping %f", (double)fov,
                     (double)s_lastValidFov);
        s_fovLogged = true;
        fov = s_lastValidFov;
    } else {
        s_lastValidFov = fov;
    }
    s_view.fov = fov;
    const Vec3 eye = {position[0], position[1], position[2]}, at = {target[0], target[1], target[2]};
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, at, Vec3{0, 0, -1});
    uint32_t mode = CinematicCliIsRunning() ? GR_PERSPECTIVE_DIAGONAL : GR_PERSPECTIVE_VERTICAL;
    FrameSetProjection(frameId, fov, FAR_PLANE, mode);
    Vec3 points[8];
    bool invalid = false;
    for (unsigned i = 0; i < 8; ++i) {
        GrTransformUnprojectPoint(&points[i], (i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1 : 0);
        for (float c : {points[i].x, points[i].y, points[i].z})
            if (!(fabsf(c) <= FRUSTUM_LIMIT))
                invalid = true;
    }
    if (!invalid)
        return;
    LogWrite(LOG_TYPE_ERROR, "Invalid frustum:");
    LogWrite(LOG_TYPE_ERROR, "Fov = %f", (double)fov);
    LogWrite(LOG_TYPE_ERROR, "Position = %f, %f, %f", (double)position[0], (double)position[1],
             (double)position[2]);
    LogWrite(LOG_TYPE_ERROR, "Target = %f, %f, %f", (double)target[0], (double)target[1], (double)target[2]);
    LogWrite(LOG_TYPE_ERROR, "Fov = %f", (double)fov);
    for (unsigned i = 0; i < 8; ++i)
        LogWrite(LOG_TYPE_ERROR, "Point %u: %f, %f, %f", i, (double)points[i].x, (double)points[i].y,
                 (double)points[i].z);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
}

uint32_t GmViewFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    if (frameId && hdr.msgId != FRAME_MSG_DESTROY && hdr.msgId != FRAME_MSG_CLASS_CREATE && s_frame == frameId &&
        CameraMoved())
        GmViewSetTransform(frameId, s_view.cameraPosition, s_view.cameraTarget, s_view.fov);
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.style |= CLASS_STYLE_BIT;
        break;
    }
    case FRAME_MSG_CREATE: {
        uint32_t result = FrameDefProc(hdr, wparam, lparam);
        GmViewBuild(frameId, wparam ? (uint32_t) * (const uintptr_t*)wparam : 0);
        return result;
    }
    case FRAME_MSG_UPDATE:
        if (wparam)
            UpdateTick(frameId, *(const FrameUpdateMsg*)wparam);
        return 0;
    case FRAME_MSG_FRAME_TIME:
        if (wparam)
            FrameTimeTick(*(const FrameTimeMsg*)wparam);
        return 0;
    case FRAME_MSG_PREPARE:
        Prepare(frameId, wparam ? *(const float*)wparam : 0);
        return 0;
    case FRAME_MSG_RENDER_3D:
        Render3d(frameId);
        return 0;
    case FRAME_MSG_LAYOUT: {
        uint32_t result = FrameDefProc(hdr, wparam, lparam);
        if (wparam)
            Layout(frameId, *(const FrameLayoutMsg*)wparam);
        return result;
    }
    case FRAME_MSG_TIMER:
        if (!wparam)
            break;
        if (((const FrameMsgTimer*)wparam)->code == GM_VIEW_TIMER_ERROR_FADE) {
            if (uint32_t error = FrameGetChild(frameId, GM_VIEW_CHILD_ERROR_TEXT))
                FrameFade(error, ERROR_FADE_SECONDS, 1, 0, 0);
        } else if (((const FrameMsgTimer*)wparam)->code == GM_VIEW_TIMER_MAP_INTRO) {
            // The map intro has been seen; the children it covered stay hidden by it.
            s_view.flags |= GM_VIEW_FLAG_INTRO_SHOWN;
            HideShowType(GM_VIEW_SHOW_MAP_INTRO, 11, 143);
            GmViewMapIntroShown(frameId);
        }
        break;
    case FRAME_MSG_GAMEPAD_MODE:
        if (wparam)
            s_view.gamepadMode = ((const FrameGamepadModeMsg*)wparam)->gamepadIndex >= 0;
        GmViewUpdateGamepadTargeting(frameId, true);
        break;
    case FRAME_MSG_KEY_REMAP:
        GmViewRefreshDialogHotkeys(frameId);
        break;
    case FRAME_MSG_CHILD_NOTIFY:
        if (wparam)
            GmViewOnChildNotify(frameId, *(const FrameNotification*)wparam);
        break;
    case UI_MSG_DIALOG_CHROME_EVENT:
        if (wparam)
            GmViewOnChromeEvent(frameId, ((const UiDialogChromeEvent*)wparam)->frameId);
        return 0;
    case FRAME_MSG_GAMEPAD_POINTER:
        if (wparam && !CinematicCliIsRunning() && !s_view.map.observer) {
            GmCamSetRotationVelocity(0, 0);
            GmWalkSetStick(0, 0);
        }
        break;
    case FRAME_MSG_CURSOR_SHOW:
        if (!wparam)
            s_view.flags |= GM_VIEW_FLAG_HOVER_REFRESH;
        break;
    case FRAME_MSG_DESTROY:
        Destroy(frameId);
        break;
    case FRAME_MSG_KEY_DOWN:
        if (wparam)
            GmViewOnKeyAction(frameId, *(const FrameKeyDownMsg*)wparam);
        return 0;
    case FRAME_MSG_KEY_UP:
        if (wparam)
            GmViewOnKeyUp(frameId, *(const FrameKeyUpMsg*)wparam);
        return 0;
    case UI_MSG_PLAYER_AGENT_UPDATE:
        PlayerDied();
        break;
    case UI_MSG_PREF_FLAG_CHANGED:
        PrefFlagChanged((uint32_t)wparam, lparam != 0);
        break;
    case UI_MSG_HERO_ACTIVATED:
        // A hero joining is told of its unspent points as at the build.
        if (wparam)
            GmViewPostAttributeHint(((const CharHeroEntry*)wparam)->agent);
        break;
    case UI_MSG_CINEMATIC_RUNNING:
        if (wparam)
            GmViewCinematicStart(frameId);
        else
            GmViewCinematicEnd(frameId);
        return 0;
    default:
        if (GmViewDialogsOnUiMessage(frameId, hdr.msgId, wparam) || GmViewOnMessage(frameId, hdr.msgId, wparam, lparam))
            return 0;
        if (GmViewOnInput(frameId, hdr.msgId, wparam, lparam))
            break;
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
