#include "Client/Ui/UiGame.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Install/InInstall.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Chat/ChatLog.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Download/DnApi.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Lang/Lang.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Mission/Cli/MsCliGameReconnect.h"
#include "Client/Param/Param.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Char/UiChSummary.h"
#include "Client/Ui/Controls/UiCtlDistrict.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/Game/GmApi.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/Hud/DnStat.h"
#include "Client/Ui/Game/Skill/SkillIconCache.h"
#include "Client/Ui/Game/UiDlgMsg.h"
#include "Client/Ui/Loading/LdFrame.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/Account/ActCreate.h"
#include "Client/Ui/Account/ActDlgConciseSkill.h"
#include "Client/Ui/Account/ActEdit.h"
#include "Client/Ui/UiLanguage.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiReconnect.h"
#include "Client/Ui/UiRoot.h"
#include "Client/Main/MainCli.h"
#include "Client/Ui/Store/StoreFrame.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelTex.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/Text.h"
#include "Client/Ui/Game/CharCreate/CharCreate.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcCharList.h"
#include "Net/GameLib/GmDistrict.h"

#include <string.h>

static unsigned s_instance;
static uint32_t s_flags;
// The flags word of the last map file; bit 0: a cinematic opens the map, so the cinematic
// rather than the first agent report dismisses the loading screen.
static uint32_t s_missionConnectFlags;
static UiTravelRecord s_lastTravel = UiTravelRecordNone();
// The download mode a screen switch asks for, set one frame after the switch.
static unsigned s_deferredDownloadMode;
static unsigned s_downloadModeFrameCount;
static bool s_downloadModeWaiting;

// The district rows the world entry remembers: the language and territory last visited, and
// the last ones that were not international.
constexpr unsigned PREF_VALUE_DISTRICT_LAST_NATIONAL_LANGUAGE = 5;
constexpr unsigned PREF_VALUE_DISTRICT_LAST_NATIONAL_TERRITORY = 6;
constexpr uint32_t DISTRICT_LANGUAGES = 18;
constexpr int32_t TERRITORY_INTERNATIONAL = -2;
constexpr int32_t TERRITORY_LAST = 6;
constexpr uint32_t REGION_GUILD_HALL = 4;
constexpr uint32_t REGION_NO_DISTRICT = 19;
constexpr uint32_t GAME_VIEW_CHILDREN_LAST = 17;
constexpr uint32_t MAP_FILE_SOUND_FADE_MS = 500;
constexpr uint32_t MAP_ROW_TYPE_NO_TRAVEL = 21;
constexpr uint32_t OWN_GUILD_HALL_GAME_TYPE = 1;
constexpr uint32_t ERROR_NOTIFY_RETURN = 7;
constexpr uint32_t ERROR_NOTIFY_RETRY = 8;
constexpr unsigned DOWNLOAD_MODE_PREGAME = 1;
constexpr unsigned DOWNLOAD_MODE_CREATION = 2;
constexpr unsigned DOWNLOAD_MODE_LOADING = 3;
constexpr unsigned DOWNLOAD_MODE_MAP = 4;
// The error box's message kinds for a failed join and for a closed game link.
constexpr uint32_t ERROR_KIND_JOIN = 29;
constexpr uint32_t ERROR_KIND_DISCONNECT = 31;
constexpr uint32_t JOIN_RESULT_OK = 0;
constexpr uint32_t JOIN_RESULT_LOGGED_OUT = 1;
constexpr uint32_t JOIN_RESULT_ACCOUNT_A = 106;
constexpr uint32_t JOIN_RESULT_ACCOUNT_B = 116;
constexpr uint32_t TEXT_JOIN_ACCOUNT = 1260;
// A text language the account may not use, by name.
constexpr uint32_t TEXT_LANGUAGE_REFUSED = 1382;
// The account screens: their styles, what they tell this frame, and the links they lead to.
constexpr uint32_t ACCOUNT_STYLE_NEW = 0x8000;
constexpr uint32_t ACCOUNT_STYLE_JOIN_REFUSED = 0x4000;
constexpr uint32_t ACCOUNT_NOTIFY_CLOSED = 7;
constexpr uint32_t ACCOUNT_NOTIFY_STORE_SITE = 8;
constexpr unsigned URL_ACCOUNT_CREATE_WEB = 26;
constexpr unsigned URL_STORE_SITE = 48;
constexpr int32_t ACCOUNT_WEB_LANGUAGE = 7;

static void ShowAccountEdit(uint32_t frameId, uint32_t style);
// The message boxes' button texts.
constexpr uint32_t TEXT_MISSION_INFO_OK = 23;
constexpr uint32_t TEXT_PARTY_STATUS_BTN6 = 25;
constexpr uint32_t TEXT_PARTY_STATUS_BTN4 = 26;
// The reconnect dialog's questions: after a lost link, after a join refused for a game still
// running, after a log-in; and the error text of a reconnect that found nothing to resume.
constexpr uint32_t TEXT_RECONNECT_LOST = 47342;
constexpr uint32_t TEXT_RECONNECT_JOIN = 47343;
constexpr uint32_t TEXT_RECONNECT_LOGIN = 47344;
constexpr uint32_t TEXT_RECONNECT_FAILED = 47358;
constexpr uint32_t RECONNECT_STYLE = 32;
constexpr uint32_t RECONNECT_NOTIFY_YES = 7;
constexpr uint32_t RECONNECT_NOTIFY_NO = 8;
constexpr uint32_t DISCONNECT_REASON_LOST = 7;
constexpr uint32_t JOIN_RESULT_GAME_RUNNING_A = 5;
constexpr uint32_t JOIN_RESULT_GAME_RUNNING_B = 187;
constexpr uint32_t PREGAME_STYLE = 0x80;
constexpr uint32_t MISSION_INFO_STYLE = DLG_MSG_STYLE_ICON0 | DLG_MSG_STYLE_BTN5;
constexpr uint32_t PARTY_STATUS_STYLE = DLG_MSG_STYLE_ICON0 | DLG_MSG_STYLE_BTN4 | DLG_MSG_STYLE_BTN6;

static void StopDeferredDownloadMode(uint32_t frameId) {
    if (s_downloadModeWaiting)
        FrameUnregisterMessage(frameId, FRAME_MSG_FRAME_TIME);
    s_downloadModeWaiting = false;
    s_downloadModeFrameCount = 0;
}

static void DeferDownloadMode(uint32_t frameId, unsigned mode) {
    StopDeferredDownloadMode(frameId);
    s_deferredDownloadMode = mode;
    FrameRegisterMessage(frameId, FRAME_MSG_FRAME_TIME);
    s_downloadModeWaiting = true;
}

// The first frame after the switch only counts; the second sets the mode.
static void OnFrameTime(uint32_t frameId) {
    if (!s_downloadModeWaiting)
        return;
    if (!s_downloadModeFrameCount++)
        return;
    StopDeferredDownloadMode(frameId);
    DownloadSetUiMode(s_deferredDownloadMode);
    // Back at the pregame the files of the start-up manifests come in the background, ahead
    // of the next play.
    if (s_deferredDownloadMode == DOWNLOAD_MODE_PREGAME)
        DownloadRequestManifests();
}

// Present and not on its way out.
static bool ChildExists(uint32_t frameId, uint32_t code) {
    uint32_t child = FrameGetChild(frameId, code);
    return child && !FrameIsDestroying(child);
}

// The first existing child of 3, 4, 6, 0 and 2 decides; else the pregame answers. A game
// view under a loading screen is the world already, so the view is tested first.
static uint32_t StateOf(uint32_t frameId) {
    if (ChildExists(frameId, CONTROL_CHAR_CREATE))
        return UI_STATE_CHAR_CREATE;
    if (ChildExists(frameId, CONTROL_STORE))
        return UI_STATE_STORE;
    if (ChildExists(frameId, CONTROL_GAME_VIEW))
        return (s_flags & UI_GAME_FLAG_LEAVING) ? UI_STATE_GAME_LEAVING : UI_STATE_GAME;
    if (ChildExists(frameId, CONTROL_LOADING))
        return UI_STATE_LOADING;
    if (ChildExists(frameId, CONTROL_ACCOUNT_CREATE))
        return UI_STATE_ACCOUNT;
    if (ChildExists(frameId, CONTROL_PREGAME)) {
        uint32_t answer = UI_STATE_NONE;
        FrameSendMessage(FrameGetChild(frameId, CONTROL_PREGAME), UI_PREGAME_MSG_GET_STATE, 0, (uintptr_t)&answer);
        return answer;
    }
    return UI_STATE_NONE;
}

// {leaving, toCharacterSelect}: leaving for character select keeps the account logged in.
static void OnGameLeave(const uint32_t* leave) {
    if (!leave || !leave[0])
        return;
    s_flags |= UI_GAME_FLAG_LEAVING;
    if (leave[1])
        s_flags &= ~UI_GAME_FLAG_LOG_OUT;
    else
        s_flags |= UI_GAME_FLAG_LOG_OUT;
}

// A new loading screen replaces every screen, unless the connection being made is for
// character creation, whose screen comes with the mission's unload instead.
static void OnLoadingInfo(uint32_t frameId, const uint32_t* words) {
    if (s_flags & UI_GAME_FLAG_CREATE_CONNECT)
        return;
    s_flags = 0;
    DnStatSetEnabled(false);
    FrameDestroyChildren(frameId);
    LdFrameInfo info = {};
    if (words)
        info = {words[0], words[1], words[2]};
    uint32_t loading = FrameCreate(frameId, FRAME_STYLE_FILL, CONTROL_LOADING, LdFrameProc, (uintptr_t)&info,
                                   nullptr);
    FrameSetLayer(loading, 0);
    DeferDownloadMode(frameId, DOWNLOAD_MODE_LOADING);
}

// The language and territory come from the servers: values outside their ranges are logged
// and leave the remembered district as it was.
static void RememberDistrict() {
    uint32_t language = MissionCliGetDistrictLanguage();
    int32_t territory = (int32_t)NetGameClientGetRegion();
    if (language >= DISTRICT_LANGUAGES ||
        !(territory == TERRITORY_INTERNATIONAL || (territory >= 0 && territory <= TERRITORY_LAST))) {
        LogWrite(LOG_TYPE_ERROR, "District not remembered: language %u, territory %d", language, territory);
        return;
    }
    PrefSetValue(PREF_VALUE_DISTRICT_LAST_VISITED_LANGUAGE, language);
    PrefSetValue(PREF_VALUE_DISTRICT_LAST_VISITED_TERRITORY, (uint32_t)territory);
    if (territory != TERRITORY_INTERNATIONAL) {
        PrefSetValue(PREF_VALUE_DISTRICT_LAST_NATIONAL_LANGUAGE, language);
        PrefSetValue(PREF_VALUE_DISTRICT_LAST_NATIONAL_TERRITORY, (uint32_t)territory);
    }
}

// The agent reports follow the server: a second report while the view stands is logged and
// keeps the view rather than building another.
static void CreateGameView(uint32_t frameId) {
    if (FrameGetChild(frameId, CONTROL_GAME_VIEW)) {
        LogWrite(LOG_TYPE_ERROR, "Game view exists already (s_flags = %u)", s_flags);
        return;
    }
    for (uint32_t code = CONTROL_LOADING + 1; code <= GAME_VIEW_CHILDREN_LAST; ++code)
        if (uint32_t child = FrameGetChild(frameId, code))
            FrameDestroy(child);
    uint32_t view = FrameCreate(frameId, GM_VIEW_STYLE, CONTROL_GAME_VIEW, GmViewFrameProc, s_missionConnectFlags,
                                nullptr);
    FrameSetLayer(view, GM_VIEW_LAYER);
    if (!(s_missionConnectFlags & 1)) {
        if (uint32_t loading = FrameGetChild(frameId, CONTROL_LOADING))
            FrameSendMessage(loading, LD_FRAME_MSG_FADE_OUT, 0, 0);
        else
            LogWrite(LOG_TYPE_ERROR,
                     "UI_MSG_AGENT_INIT_REPORTING was received while there was no load screen. (s_flags = %u) "
                     "(s_missionConnectFlags = %u)",
                     s_flags, s_missionConnectFlags);
    }
    DnStatSetEnabled(true);
    if (MissionCliGetMap() == 0 && MissionCliGetMapRegion() != REGION_GUILD_HALL &&
        MissionCliGetMapRegion() != REGION_NO_DISTRICT)
        RememberDistrict();
}

static void DestroyChild(uint32_t frameId, uint32_t code) {
    if (uint32_t child = FrameGetChild(frameId, code))
        FrameDestroy(child);
}

// The world's end: the views and the map go and the player's figure is forgotten.
static void LeaveWorld() {
    CompositeSetPlayer(nullptr);
    if (MapIsCreated()) {
        AvShutdown();
        MapDestroy();
    }
}

// One frame drawn from the spawn point with every texture at full size, so the first frame
// the player sees does not wait for them.
static void WarmUpFrame(const MissionUiMapFile& file) {
    Vec3 eye, target, direction;
    GmApiCameraLookAtPoint(Vec2{file.x, file.y}, file.facing, &eye, &target);
    MapUpdate(0, eye, target, Vec3{0, 0, -1}, &direction);
    ModelForceFullTextures(true);
    MapRenderReflection(0, 0, nullptr);
    ModelViewSet(eye, direction);
    TArray<HGrModel> models;
    int clear = 0;
    uint32_t clearColor = 0;
    MapRender(0, &models, nullptr, &clear, &clearColor);
    ModelForceFullTextures(false);
    if (GrDeviceExists())
        GrDeviceFlush(nullptr);
}

// The file name comes from the server: only a path naming a file of the archive is loaded;
// any other is logged and answered as a failed load, which leaves the loading screen up.
static void OnMapFile(uint32_t frameId, const MissionUiMapFile* file) {
    if (!file)
        return;
    StopDeferredDownloadMode(frameId);
    DownloadSetUiMode(DOWNLOAD_MODE_MAP);
    SndStopAll(MAP_FILE_SOUND_FADE_MS);
    bool loaded = false;
    if (!file->path || !ExtractArchiveFileId(file->path, nullptr))
        LogWrite(LOG_TYPE_ERROR, "Map file refused: the name is not a file of the archive");
    else
        loaded = MapCreate(file->path, 0, nullptr, nullptr);
    if (file->handled)
        *file->handled = loaded;
    if (!loaded)
        return;
    s_missionConnectFlags = file->spawnValue;
    MapSetMissionId((int)file->mapId);
    SndSetMusicVar((int32_t)file->mapId);
    SndSetMusicMode(file->map == 0, 0);
    float rect[4];
    MapGetRect(rect);
    AgentSetWorldDims(rect);
    AvInit();
    WarmUpFrame(*file);
}

static FrameProc s_pregameProc = UiPregameFrameProc;
static FrameProc s_charCreateProc = CharCreateFrameProc;

static uint32_t Pregame(uint32_t frameId) {
    return FrameGetChild(frameId, CONTROL_PREGAME);
}

// Shows (1) or hides (0) the pregame's active screen under another screen.
static void ShowPregameScreen(uint32_t frameId, bool show) {
    if (uint32_t pregame = Pregame(frameId))
        FrameSendMessage(pregame, UI_PREGAME_CTL_SHOW_ACTIVE, show ? 1 : 0, 0);
}

// The pregame's create record: a non-zero first word opens its log-in screen. The account
// text stands for itself; without one the log-in screen opens all the same, for a pregame
// restarted is never logged in.
static const uint32_t s_loginWithoutAccount[1] = {1};

// The pregame again from log-in, every other screen gone. The automatic log-in takes the
// password from its one-shot holder, so only the first restart logs in by itself.
static void RestartPregame(uint32_t frameId) {
    s_flags = 0;
    DeferDownloadMode(frameId, DOWNLOAD_MODE_PREGAME);
    FrameDestroyChildren(frameId);
    const char16_t* text = MissionCliGetText();
    const void* record = text && text[0] ? (const void*)text : (const void*)s_loginWithoutAccount;
    uint32_t pregame = FrameCreate(frameId, PREGAME_STYLE, CONTROL_PREGAME, s_pregameProc, (uintptr_t)record,
                                   nullptr);
    const MainCliRecord* login = UiLoginRecordGet();
    char16_t password[MAIN_CLI_PASSWORD_CHARS];
    if (pregame && text && text[0] && login->securityCharacterName[0] &&
        UiLoginTakePassword(password, MAIN_CLI_PASSWORD_CHARS)) {
        const uintptr_t words[3] = {(uintptr_t)text, (uintptr_t)password, (uintptr_t)login->securityCharacterName};
        FrameSendMessage(pregame, UI_PREGAME_CTL_AUTO_LOGIN, (uintptr_t)words, 0);
        // A plain memset of a buffer about to go may be dropped by the optimiser.
        explicit_bzero(password, sizeof(password));
    }
    FrameBroadcastMessage(UI_MSG_SCREEN_VIEW_CHANGED, 0, 0);
}

// The way back to character selection, still logged in.
static void ShowPregame(uint32_t frameId) {
    FriendSetPlayerStatus(0);
    const uint32_t change[2] = {0, 0};
    FrameBroadcastMessage(UI_MSG_SCREEN_CHANGE, (uintptr_t)change, 0);
    s_flags = 0;
    DeferDownloadMode(frameId, DOWNLOAD_MODE_PREGAME);
    FrameDestroyChildren(frameId);
    FrameCreate(frameId, PREGAME_STYLE, CONTROL_PREGAME, s_pregameProc, 0, nullptr);
}

// The session ends: the account logs out and the pregame starts again from log-in.
static void ReturnToPregame(uint32_t frameId) {
    ChatReset();
    FriendSetPlayerStatus(0);
    NetGameClientLogout();
    const uint32_t change[2] = {0, 0};
    FrameBroadcastMessage(UI_MSG_SCREEN_CHANGE, (uintptr_t)change, 0);
    RestartPregame(frameId);
}

// Whether the stored reconnect record is the current character's game.
static bool ReconnectRecordIsCurrent() {
    return MissionCliIsCurrentGameKey(MissionCliGetGameKey());
}

static void ShowReconnect(uint32_t frameId, uint32_t code, bool countdown, uint32_t text) {
    DestroyChild(frameId, code);
    UiReconnectParam param = {countdown ? 1u : 0u, TextBuildCoded(text)};
    UiReconnectCreate(frameId, RECONNECT_STYLE, code, param);
}

static void ShowReconnectFailed(uint32_t frameId) {
    UiErrorShow(frameId, CONTROL_ERROR_DISCONNECT, TextBuildCoded(TEXT_RECONNECT_FAILED), 0);
}

// The game link ended with the reason: the world goes; a lost link of a game that can be
// joined again asks whether to; an ordinary end (0 or 1) returns quietly, any other reason
// explains itself in an error box.
static void OnDisconnect(uint32_t frameId, const uint32_t* payload) {
    uint32_t reason = payload ? payload[0] : 0;
    LogWrite(LOG_TYPE_DEBUG, "Game link closed: reason %u", reason);
    DestroyChild(frameId, CONTROL_GAME_VIEW);
    GmApiIconCacheTrim();
    UiDistrictCountsExpire();
    LeaveWorld();
    // The old link of a server switch ends while the new one is being made.
    if (MissionCliIsConnecting())
        return;
    if (reason == DISCONNECT_REASON_LOST && ReconnectRecordIsCurrent()) {
        ShowReconnect(frameId, CONTROL_NOTICE, false, TEXT_RECONNECT_LOST);
        return;
    }
    if (s_flags & (UI_GAME_FLAG_CREATE_CONNECT | UI_GAME_FLAG_LOG_OUT))
        ReturnToPregame(frameId);
    else
        ShowPregame(frameId);
    if (reason == 0 || reason == 1)
        return;
    uint32_t record[1] = {reason};
    UiErrorCreateFromResult(frameId, CONTROL_ERROR_DISCONNECT, ERROR_KIND_DISCONNECT, {record, sizeof(record)});
}

static void OnJoinResult(uint32_t frameId, const MissionUiJoinInfo* info) {
    DestroyChild(frameId, CONTROL_TRAVEL);
    if (!info || info->result == JOIN_RESULT_OK)
        return;
    DestroyChild(frameId, CONTROL_MISSION_CONNECT);
    // The game the record names is still running: the player may join it again.
    if ((info->result == JOIN_RESULT_GAME_RUNNING_A || info->result == JOIN_RESULT_GAME_RUNNING_B) &&
        ReconnectRecordIsCurrent()) {
        ShowReconnect(frameId, CONTROL_NOTICE, true, TEXT_RECONNECT_JOIN);
        return;
    }
    MissionCliForgetReconnect();
    switch (info->result) {
    case JOIN_RESULT_LOGGED_OUT:
        if (!(s_flags & UI_GAME_FLAG_CREATE_CONNECT))
            ReturnToPregame(frameId);
        break;
    case JOIN_RESULT_ACCOUNT_A:
    case JOIN_RESULT_ACCOUNT_B:
        ShowAccountEdit(frameId, ACCOUNT_STYLE_JOIN_REFUSED);
        UiErrorShow(frameId, CONTROL_ERROR, TextBuildCoded(TEXT_JOIN_ACCOUNT), 0);
        break;
    default:
        UiErrorCreateFromResult(frameId, CONTROL_ERROR_JOIN, ERROR_KIND_JOIN, {info, sizeof(*info)});
        break;
    }
}

// The server's text goes into a box only when it is valid coded text.
static void CreateMessageBox(uint32_t frameId, uint32_t code, uint32_t style, const char16_t* text) {
    if (!text)
        return;
    if (!TextValidateCoded(text)) {
        LogWrite(LOG_TYPE_ERROR, "Message box %u: invalid text dropped", code);
        return;
    }
    DestroyChild(frameId, code);
    uint32_t box = FrameCreate(frameId, style, code, UiDlgMsgProc, (uintptr_t)text, nullptr);
    if (code == CONTROL_MISSION_INFO) {
        FrameSendMessage(box, DLG_MSG_MSG_SET_BTN5_TEXT, (uintptr_t)TextBuildCoded(TEXT_MISSION_INFO_OK), 0);
    } else {
        FrameSendMessage(box, DLG_MSG_MSG_SET_BTN4_TEXT, (uintptr_t)TextBuildCoded(TEXT_PARTY_STATUS_BTN4), 0);
        FrameSendMessage(box, DLG_MSG_MSG_SET_BTN6_TEXT, (uintptr_t)TextBuildCoded(TEXT_PARTY_STATUS_BTN6), 0);
    }
}

// The mission's unload ends the connect dialog; for a creation connection the pregame makes
// its creation model, and the creation screen follows.
// An unload the creation does not expect (its screen up, or the pregame not preparing it) is
// logged and ignored.
static void OnMissionUnload(uint32_t frameId) {
    DestroyChild(frameId, CONTROL_MISSION_CONNECT);
    if (!(s_flags & UI_GAME_FLAG_CREATE_CONNECT))
        return;
    uint32_t state = StateOf(frameId);
    if (FrameGetChild(frameId, CONTROL_CHAR_CREATE) || state != UI_STATE_PREGAME_CHAR_CREATE_PREPARE) {
        LogWrite(LOG_TYPE_ERROR, "Mission unload for character creation ignored (state %u)", state);
        return;
    }
    DownloadDiscardRequests();
    DeferDownloadMode(frameId, DOWNLOAD_MODE_CREATION);
    FrameSendMessage(FrameGetChild(frameId, CONTROL_PREGAME), UI_PREGAME_MSG_CREATE_MODEL, 0, 0);
    CharCreateParam param = {(s_flags & UI_GAME_FLAG_CREATE_RECORD) ? 1u : 0u, FrameGetChild(frameId, CONTROL_PREGAME)};
    uint32_t screen = FrameCreate(frameId, FRAME_STYLE_FILL, CONTROL_CHAR_CREATE, s_charCreateProc, (uintptr_t)&param,
                                  u"CharCreate");
    FrameSetLayer(screen, 1);
}

// The creation screen: 7 back to the pregame, 8 cancelled (the game link goes), 9 the new
// character enters the world.
static void OnCharCreateNotify(uint32_t frameId, const FrameNotification& n) {
    if (n.code == CHAR_CREATE_NOTIFY_LEAVE) {
        ReturnToPregame(frameId);
    } else if (n.code == CHAR_CREATE_NOTIFY_CANCELLED) {
        s_flags &= ~UI_GAME_FLAG_CREATE_CONNECT;
        static const uint32_t s_leave[2] = {0, 0};
        FrameBroadcastMessage(UI_MSG_GAME_LEAVE, (uintptr_t)s_leave, 0);
    } else if (n.code == CHAR_CREATE_NOTIFY_CREATED && n.data) {
        const CrCreated& created = *(const CrCreated*)n.data;
        s_flags &= ~UI_GAME_FLAG_CREATE_CONNECT;
        MissionCliSetGameKey((const uint8_t*)created.words);
        MissionCliSetCharacterName(created.name);
        unsigned bytes = created.summaryBytes > NET_CHARACTER_SUMMARY_MAX ? NET_CHARACTER_SUMMARY_MAX : created.summaryBytes;
        UiGameEnterWorld(frameId, created.value, nullptr, UI_ENTER_STATUS_PLAY, bytes, created.summary);
    }
}

UiTravelRecord UiTravelRecordForDistrict(uint32_t mapId, int32_t region, uint32_t district, int32_t language) {
    UiTravelRecord record = {};
    record.district = district;
    record.language = language;
    record.mapId = mapId;
    record.region = region;
    record.kind = UI_TRAVEL_MAP;
    return record;
}

UiTravelRecord UiTravelRecordForMap(uint32_t mapId) {
    return UiTravelRecordForDistrict(mapId, UI_TRAVEL_CURRENT_REGION, 0, -1);
}

UiTravelRecord UiTravelRecordForGuildHall(const uint8_t guildId[16]) {
    UiTravelRecord record = UiTravelRecordForMap(UI_TRAVEL_NO_MAP);
    memcpy(record.guildId, guildId, sizeof(record.guildId));
    record.kind = UI_TRAVEL_GUILD_HALL;
    return record;
}

UiTravelRecord UiTravelRecordNone() {
    UiTravelRecord record = UiTravelRecordForMap(UI_TRAVEL_NO_MAP);
    record.kind = UI_TRAVEL_NONE;
    return record;
}

const UiTravelRecord& UiGameGetLastTravel() {
    return s_lastTravel;
}

// The screens under a travel or connect dialog take no input until it ends.
static void EnableScreens(uint32_t frameId, bool on) {
    for (uint32_t code : {CONTROL_CHAR_CREATE, CONTROL_PREGAME, CONTROL_GAME_VIEW})
        if (uint32_t child = FrameGetChild(frameId, code))
            FrameEnable(child, on);
}

static void StartTravelDialog(uint32_t frameId) {
    DestroyChild(frameId, CONTROL_TRAVEL);
    DlgNetCancelCreate(frameId, 0, CONTROL_TRAVEL);
    EnableScreens(frameId, false);
}

void UiGameTravel(uint32_t frameId, const UiTravelRecord& travel) {
    UiTravelRecord record = travel;
    if (record.kind == UI_TRAVEL_MAP) {
        const ConstMissionClientData* row = ConstMissionFindClientData(record.mapId);
        if (!row || row->type == MAP_ROW_TYPE_NO_TRAVEL)
            record = UiTravelRecordForMap(0);
    }
    s_lastTravel = record;
    StartTravelDialog(frameId);
    switch (record.kind) {
    case UI_TRAVEL_MAP: {
        const ConstMissionClientData* row = ConstMissionGetClientData(record.mapId);
        uint32_t gameType = MissionCliGetGameType(record.mapId, MissionCliRegionFlag(MissionCliMapRegion(row)));
        MissionCliRedirect(gameType, record.mapId, record.region, record.district, record.language);
        break;
    }
    case UI_TRAVEL_OWN_GUILD_HALL:
        MissionCliRedirect(OWN_GUILD_HALL_GAME_TYPE, 0, UI_TRAVEL_CURRENT_REGION, 0, -1);
        break;
    default:
        // A guild hall by identifier has no road in the mission client yet; "none" is only
        // the dialog.
        break;
    }
}

// Where a character without a map of its own goes: the guild hall or map of its summary, in
// the preferred district when that district's territory is the account's.
static UiTravelRecord SummaryTravel(const UiChSummary& summary) {
    if (UiChSummaryHasLocationKey(summary)) {
        uint8_t key[16];
        memcpy(key, summary.locationKey, sizeof(key));
        return UiTravelRecordForGuildHall(key);
    }
    // The map comes with the server's character list: a map the game has not goes to map 0.
    if (summary.mapId >= MISSIONS)
        return UiTravelRecordForMap(0);
    int32_t territory = 0;
    uint32_t language = 0;
    UiGetPreferredDistrict(summary.mapId, &territory, &language);
    if (GmDistrictRegionMatches((int)NetGameClientGetHomeRegion(), territory))
        return UiTravelRecordForDistrict(summary.mapId, territory, 0, (int32_t)language);
    return UiTravelRecordForMap(summary.mapId);
}

void UiGameEnterWorld(uint32_t frameId, uint32_t mapId, const uint8_t guildId[16], uint32_t status,
                      unsigned summaryBytes, const void* summary) {
    const uint32_t change[2] = {1, 0};
    FrameBroadcastMessage(UI_MSG_SCREEN_CHANGE, (uintptr_t)change, 0);
    FriendSetPlayerStatus(status == UI_ENTER_STATUS_PLAY ? 1 : status);
    UiChSummary* shared = UiChSummaryGetShared();
    bool stale = false;
    bool known = UiChSummaryRead(shared, summaryBytes, summary, &stale) && !stale;
    static const uint8_t s_noGuild[16] = {};
    UiTravelRecord record;
    if (mapId != UI_TRAVEL_NO_MAP)
        record = UiTravelRecordForMap(mapId);
    else if (guildId && memcmp(guildId, s_noGuild, sizeof(s_noGuild)))
        record = UiTravelRecordForGuildHall(guildId);
    else if (ParamGetFlag(PARAM_RESETMAP))
        record = UiTravelRecordForMap(0);
    else if (known)
        record = SummaryTravel(*shared);
    else
        record = UiTravelRecordForMap(0);
    UiGameTravel(frameId, record);
}

static void OnTravelRequest(uint32_t frameId, const UiDistrict* district) {
    if (!district)
        return;
    UiGameTravel(frameId, UiTravelRecordForDistrict(district->mission, district->territory,
                                                    (uint32_t)district->instance, district->language));
}

// The reconnect question after a lost link or a refused join.
static void OnReconnectAnswer(uint32_t frameId, uint32_t code) {
    if (code == RECONNECT_NOTIFY_NO) {
        MissionCliForgetReconnect();
        ReturnToPregame(frameId);
    } else if (code == RECONNECT_NOTIFY_YES) {
        DestroyChild(frameId, CONTROL_NOTICE);
        if (MissionCliReconnect())
            return;
        // The record went stale meanwhile: the session ends as a return to the pregame does.
        ReturnToPregame(frameId);
        ShowReconnectFailed(frameId);
    }
}

// The reconnect question after a log-in: the game belongs to the account's current
// character, which becomes the mission client's.
static void OnLoginReconnectAnswer(uint32_t frameId, uint32_t code) {
    if (code != RECONNECT_NOTIFY_NO && code != RECONNECT_NOTIFY_YES)
        return;
    DestroyChild(frameId, CONTROL_NOTICE_2);
    if (code == RECONNECT_NOTIFY_NO) {
        MissionCliForgetReconnect();
        return;
    }
    uint8_t summary[GC_CHARACTER_SUMMARY_BYTES];
    NetGameClientFindCharacter(nullptr, summary);
    MissionCliSetGameKey(summary + GC_CHAR_OFFSET_ID);
    char16_t name[GC_CHAR_NAME_CHARS + 1] = {};
    memcpy(name, summary + GC_CHAR_OFFSET_NAME, GC_CHAR_NAME_CHARS * sizeof(char16_t));
    MissionCliSetCharacterName(name);
    const uint32_t change[2] = {1, 0};
    FrameBroadcastMessage(UI_MSG_SCREEN_CHANGE, (uintptr_t)change, 0);
    FriendSetPlayerStatus(1);
    if (!MissionCliReconnect())
        ShowReconnectFailed(frameId);
}

void UiGameOfferReconnect(uint32_t frameId, const uint8_t gameKey[16]) {
    if (MissionCliIsCurrentGameKey(gameKey))
        ShowReconnect(frameId, CONTROL_NOTICE_2, false, TEXT_RECONNECT_LOGIN);
}

// The preferences the server keeps for the account, as the log-in delivered them. A server
// that completed the log-in without them leaves the defaults.
static void ApplyAccountPreferences() {
    if (!PrefIsInitialized())
        return;
    if (IGcApiGetAuthDataState() == -1) {
        LogWrite(LOG_TYPE_ERROR, "Log-in without the account's preferences");
        return;
    }
    static uint8_t s_data[GC_AUTH_DATA_MAX_BYTES];
    unsigned bytes = NetGameClientGetAuthData(s_data);
    PrefReceive(PREF_LOCATION_ACCT, bytes, bytes ? s_data : nullptr);
}

// The log-in record (the network client's, GC_LOGIN_RECORD_BYTES) from the pregame.
static void OnLoggedIn(uint32_t frameId, const uint8_t* record) {
    if (!record)
        return;
    uint32_t session[4];
    memcpy(session, record + GC_LOGIN_OFFSET_SESSION_KEY, sizeof(session));
    UiContextSetSession(session);
    // A new account's preferences: the server locations start over, the guild state of any
    // earlier account goes.
    if (PrefIsInitialized())
        PrefResetServerLocations();
    GuildCliResetAll();
    char16_t account[GC_ACCOUNT_CHARS + 1] = {};
    memcpy(account, record + GC_LOGIN_OFFSET_ACCOUNT, GC_ACCOUNT_CHARS * sizeof(char16_t));
    MissionCliSetText(account);
    EdErrorSetFromAddress(account);
    ApplyAccountPreferences();
    if (uint32_t pregame = Pregame(frameId))
        FrameSendMessage(pregame, UI_PREGAME_CTL_LOGIN_DONE, (uintptr_t)record, 0);
    // The account's home region is the installation's territory from now on, and the
    // languages are chosen again for it: a text language it does not allow gives way.
    InSetTerritory(NetGameClientGetHomeRegion());
    int32_t language = UiLanguageGet(LANGUAGE_USE_TEXT);
    uint32_t reason = 0;
    if (!UiLanguageCheck(language, LANGUAGE_USE_TEXT, &reason)) {
        UiLanguageResolve();
        if (reason == UI_LANGUAGE_REFUSED_AUDIO_ONLY)
            UiErrorCreate(0, 0,
                          TextBuildCodedArgs(TEXT_LANGUAGE_REFUSED,
                                             {{TEXT_PARAM_CODED1, TextBuildCoded(LangGetNameId((uint32_t)language))}}),
                          false, false);
    }
    UiGameOfferReconnect(frameId, record + GC_LOGIN_OFFSET_CHARACTER_ID);
    // The one-time question of how skill descriptions read, until it is answered.
    if (PrefGetFlag(PREF_FLAG_OFFER_CONCISE_SKILL_TEXT) && !ChildExists(frameId, CONTROL_CONCISE_SKILL_OFFER))
        ActDlgConciseSkillCreate(frameId, CONTROL_CONCISE_SKILL_OFFER);
}

// The store over the pregame, created with the pregame's three words (none: all zero).
static void OpenStore(uint32_t frameId, const StoreCreateParam* request) {
    if (ChildExists(frameId, CONTROL_STORE)) {
        LogWrite(LOG_TYPE_ERROR, "Store requested while it is open");
        return;
    }
    DestroyChild(frameId, CONTROL_STORE);
    DownloadDiscardRequests();
    DeferDownloadMode(frameId, DOWNLOAD_MODE_CREATION);
    ShowPregameScreen(frameId, false);
    StoreCreateParam param = request ? *request : StoreCreateParam{};
    StoreFrameCreate(frameId, param);
}

// The store closed (it fades out and goes by itself): the pregame's screen comes back and
// its downloads with it.
static void OnStoreClosed(uint32_t frameId) {
    uint32_t pregame = Pregame(frameId);
    if (!pregame)
        return;
    ShowPregameScreen(frameId, true);
    FrameSendMessage(pregame, UI_PREGAME_CTL_STORE_CLOSED, 0, 0);
    DeferDownloadMode(frameId, DOWNLOAD_MODE_PREGAME);
}

// The character chosen to play: the mission client takes its game key and name, then the
// world is entered. The record's byte count is the selection's: never read past the record.
static void OnPlay(uint32_t frameId, const UiGamePlayRecord* play) {
    if (!play) {
        LogWrite(LOG_TYPE_ERROR, "Play without a character record ignored");
        return;
    }
    MissionCliSetGameKey(play->gameKey);
    char16_t name[UI_GAME_PLAY_NAME_CHARS + 1] = {};
    memcpy(name, play->name, sizeof(play->name));
    MissionCliSetCharacterName(name);
    unsigned bytes = play->summaryBytes > UI_GAME_PLAY_SUMMARY_BYTES ? UI_GAME_PLAY_SUMMARY_BYTES : play->summaryBytes;
    UiGameEnterWorld(frameId, UI_TRAVEL_NO_MAP, nullptr, play->status, bytes, play->summary);
}

// A game connection for a new character, under the connect dialog.
static void OnCreateCharacter(uint32_t frameId, const void* record) {
    DestroyChild(frameId, CONTROL_MISSION_CONNECT);
    DlgNetCancelCreate(frameId, 0, CONTROL_MISSION_CONNECT);
    EnableScreens(frameId, false);
    s_flags = record ? (UI_GAME_FLAG_CREATE_CONNECT | UI_GAME_FLAG_CREATE_RECORD) : UI_GAME_FLAG_CREATE_CONNECT;
    MissionCliEnterGame(record);
}

// The account's name for the mission client and, as the mission client bounds it, for the
// crash report's sender.
static void OnAccountText(const char16_t* text) {
    if (!text)
        return;
    MissionCliSetText(text);
    EdErrorSetFromAddress(MissionCliGetText());
}

// Account creation over the hidden pregame; in the installations of the second Chinese
// network with Simplified Chinese text it lives on a web site instead.
static void ShowAccountCreate(uint32_t frameId, uint32_t style, const void* record) {
    uint32_t territory = InGetTerritory();
    if (UiLanguageGet(LANGUAGE_USE_TEXT) == ACCOUNT_WEB_LANGUAGE && (territory == 5 || territory == 6)) {
        UiOpenUrlById(URL_ACCOUNT_CREATE_WEB);
        return;
    }
    if (ChildExists(frameId, CONTROL_ACCOUNT_LOGIN)) {
        LogWrite(LOG_TYPE_ERROR, "Account creation requested while it is open");
        return;
    }
    DestroyChild(frameId, CONTROL_ACCOUNT_LOGIN);
    ShowPregameScreen(frameId, false);
    FrameCreate(frameId, style, CONTROL_ACCOUNT_LOGIN, AccountLoginFrameProc, (uintptr_t)record, nullptr);
}

static void ShowAccountEdit(uint32_t frameId, uint32_t style) {
    if (ChildExists(frameId, CONTROL_ACCOUNT_CREATE)) {
        LogWrite(LOG_TYPE_ERROR, "Account edit requested while it is open");
        return;
    }
    DestroyChild(frameId, CONTROL_ACCOUNT_CREATE);
    ShowPregameScreen(frameId, false);
    FrameCreate(frameId, style, CONTROL_ACCOUNT_CREATE, AccountEditFrameProc, 0, nullptr);
}

static void OnPregameNotify(uint32_t frameId, const FrameNotification& n) {
    switch (n.code) {
    case UI_PREGAME_NOTIFY_STORE:
        OpenStore(frameId, (const StoreCreateParam*)n.data);
        break;
    case UI_PREGAME_NOTIFY_LOGGED_IN:
        OnLoggedIn(frameId, (const uint8_t*)n.data);
        break;
    case UI_PREGAME_NOTIFY_PLAY:
        OnPlay(frameId, (const UiGamePlayRecord*)n.data);
        break;
    case UI_PREGAME_NOTIFY_ACCOUNT_TEXT:
        OnAccountText((const char16_t*)n.data);
        break;
    case UI_PREGAME_NOTIFY_CREATE:
        OnCreateCharacter(frameId, (const void*)n.data);
        break;
    case UI_PREGAME_NOTIFY_LOGIN:
        ShowAccountCreate(frameId, 0, (const void*)n.data);
        break;
    case UI_PREGAME_NOTIFY_LOGIN_NEW:
        ShowAccountCreate(frameId, ACCOUNT_STYLE_NEW, nullptr);
        break;
    case UI_PREGAME_NOTIFY_ACCOUNT_EDIT:
        ShowAccountEdit(frameId, 0);
        break;
    case UI_PREGAME_NOTIFY_ACCOUNT_RESET:
        ShowAccountEdit(frameId, ACT_EDIT_STYLE_RESET);
        break;
    default:
        break;
    }
}

static void OnChildNotify(uint32_t frameId, const FrameNotification& n) {
    switch (n.childCode) {
    case CONTROL_PREGAME:
        OnPregameNotify(frameId, n);
        break;
    case CONTROL_STORE:
        if (n.code == FRAME_NOTIFY_EX)
            OnStoreClosed(frameId);
        break;
    case CONTROL_ACCOUNT_LOGIN:
    case CONTROL_ACCOUNT_CREATE:
        if (n.code == ACCOUNT_NOTIFY_CLOSED)
            ShowPregameScreen(frameId, true);
        else if (n.code == ACCOUNT_NOTIFY_STORE_SITE && n.childCode == CONTROL_ACCOUNT_CREATE)
            UiOpenUrlById(URL_STORE_SITE);
        break;
    case CONTROL_CHAR_CREATE:
        OnCharCreateNotify(frameId, n);
        break;
    case CONTROL_NOTICE:
        OnReconnectAnswer(frameId, n.code);
        break;
    case CONTROL_NOTICE_2:
        OnLoginReconnectAnswer(frameId, n.code);
        break;
    case CONTROL_TRAVEL:
        if (n.code == DLG_NET_CANCEL_NOTIFY_CANCEL) {
            MissionCliCancelTravel();
            EnableScreens(frameId, true);
            DestroyChild(frameId, CONTROL_TRAVEL);
            FrameBroadcastMessage(UI_MSG_UI_STATE_CHANGED, 0, 0);
        } else if (n.code == FRAME_NOTIFY_DESTROYED) {
            EnableScreens(frameId, true);
        }
        break;
    case CONTROL_MISSION_CONNECT:
        if (n.code == DLG_NET_CANCEL_NOTIFY_CANCEL) {
            MissionCliCancelTravel();
            EnableScreens(frameId, true);
            DestroyChild(frameId, CONTROL_MISSION_CONNECT);
        } else if (n.code == FRAME_NOTIFY_DESTROYED) {
            EnableScreens(frameId, true);
        }
        break;
    case CONTROL_PARTY_STATUS:
        // Button 6 asks again for the travel the party status answered; button 4 lets it be.
        if (n.code == DLG_MSG_NOTIFY_BTN6)
            UiGameTravel(frameId, s_lastTravel);
        else if (n.code == DLG_MSG_NOTIFY_BTN4)
            FrameBroadcastMessage(UI_MSG_UI_STATE_CHANGED, 0, 0);
        break;
    case CONTROL_ERROR_JOIN:
        if (n.code == ERROR_NOTIFY_RETURN) {
            ReturnToPregame(frameId);
            FrameBroadcastMessage(UI_MSG_UI_STATE_CHANGED, 0, 0);
        } else if (n.code == ERROR_NOTIFY_RETRY) {
            StartTravelDialog(frameId);
            MissionCliRetryTravel();
        }
        break;
    default:
        break;
    }
}

uint32_t UiGameFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        ASSERT(!s_instance++);
        s_flags = 0;
        GmApiIconCacheAcquire();
        for (uint32_t msg : {(uint32_t)UI_MSG_GET_STATE, (uint32_t)UI_MSG_GAME_LEAVE, (uint32_t)UI_MSG_GAME_LOADING_INFO,
                             (uint32_t)UI_MSG_AGENT_INIT_REPORTING, (uint32_t)UI_MSG_PLAYER_AGENT_RESET,
                             (uint32_t)UI_MSG_CINEMATIC_RUNNING, (uint32_t)UI_MSG_MISSION_MAP_FILE,
                             (uint32_t)UI_MSG_MISSION_UNLOAD, (uint32_t)UI_MSG_GAME_DISCONNECTED,
                             (uint32_t)UI_MSG_GAME_JOIN_INFO, (uint32_t)UI_MSG_MISSION_INFO,
                             (uint32_t)UI_MSG_PARTY_STATUS_TEXT, (uint32_t)UI_MSG_TRAVEL_REQUEST, (uint32_t)UI_MSG_TRAVEL_GUILD_HALL, (uint32_t)UI_MSG_TRAVEL_OWN_GUILD_HALL,
                             (uint32_t)UI_MSG_TRAVEL_RETURN, (uint32_t)UI_MSG_GAME_MAP_LIST})
            FrameRegisterMessage(hdr.frameId, msg);
        // The log-in record's e-mail names the account until a log-in names it.
        OnAccountText(UiLoginRecordGet()->email);
        RestartPregame(hdr.frameId);
        break;
    case FRAME_MSG_DESTROY:
        ASSERT(s_instance--);
        StopDeferredDownloadMode(hdr.frameId);
        LeaveWorld();
        GmApiIconCacheRelease();
        break;
    case UI_MSG_GET_STATE: {
        uint32_t* answer = (uint32_t*)wparam;
        ASSERT(answer);
        *answer = StateOf(hdr.frameId);
        return 0;
    }
    case UI_MSG_GAME_LEAVE:
        OnGameLeave((const uint32_t*)wparam);
        return 0;
    case UI_MSG_GAME_LOADING_INFO:
        OnLoadingInfo(hdr.frameId, (const uint32_t*)wparam);
        return 0;
    case UI_MSG_AGENT_INIT_REPORTING:
        if (!FrameGetChild(hdr.frameId, CONTROL_GAME_VIEW))
            CreateGameView(hdr.frameId);
        return 0;
    case UI_MSG_PLAYER_AGENT_RESET:
        CreateGameView(hdr.frameId);
        return 0;
    case UI_MSG_CINEMATIC_RUNNING:
        // A map that a cinematic opens keeps its loading screen until the cinematic.
        if (s_missionConnectFlags & 1)
            if (uint32_t loading = FrameGetChild(hdr.frameId, CONTROL_LOADING))
                FrameSendMessage(loading, LD_FRAME_MSG_FADE_OUT, 0, 0);
        return 0;
    case FRAME_MSG_FRAME_TIME:
        OnFrameTime(hdr.frameId);
        break;
    case FRAME_MSG_CHILD_NOTIFY:
        OnChildNotify(hdr.frameId, *(const FrameNotification*)wparam);
        break;
    case UI_MSG_TRAVEL_REQUEST:
        OnTravelRequest(hdr.frameId, (const UiDistrict*)wparam);
        return 0;
    case UI_MSG_TRAVEL_GUILD_HALL:
        // The guild's 16-byte identifier; none is no travel.
        if (wparam)
            UiGameTravel(hdr.frameId, UiTravelRecordForGuildHall((const uint8_t*)wparam));
        return 0;
    case UI_MSG_TRAVEL_OWN_GUILD_HALL: {
        UiTravelRecord own = UiTravelRecordNone();
        own.kind = UI_TRAVEL_OWN_GUILD_HALL;
        UiGameTravel(hdr.frameId, own);
        return 0;
    }
    case UI_MSG_TRAVEL_RETURN:
        // Back to the map last played; none yet (right after log-in) goes nowhere.
        if (MissionCliGetLastPlayedMapId() != UI_TRAVEL_NO_MAP)
            UiGameTravel(hdr.frameId, UiTravelRecordForMap(MissionCliGetLastPlayedMapId()));
        return 0;
    case UI_MSG_MISSION_MAP_FILE:
        OnMapFile(hdr.frameId, (const MissionUiMapFile*)wparam);
        return 0;
    case UI_MSG_MISSION_UNLOAD:
        OnMissionUnload(hdr.frameId);
        return 0;
    case UI_MSG_GAME_DISCONNECTED:
        OnDisconnect(hdr.frameId, (const uint32_t*)wparam);
        return 0;
    case UI_MSG_GAME_JOIN_INFO:
        OnJoinResult(hdr.frameId, (const MissionUiJoinInfo*)wparam);
        return 0;
    case UI_MSG_GAME_MAP_LIST:
        // {count, file ids}: the skill icons the map's manifest brought, loaded before the
        // skill bars ask for them.
        if (wparam) {
            const uintptr_t* list = (const uintptr_t*)wparam;
            if (list[0] && list[1])
                SkillIconCachePreload((unsigned)list[0], (const uint32_t*)list[1]);
        }
        return 0;
    case UI_MSG_MISSION_INFO:
        if (wparam)
            CreateMessageBox(hdr.frameId, CONTROL_MISSION_INFO, MISSION_INFO_STYLE, *(const char16_t* const*)wparam);
        return 0;
    case UI_MSG_PARTY_STATUS_TEXT:
        if (wparam)
            CreateMessageBox(hdr.frameId, CONTROL_PARTY_STATUS, PARTY_STATUS_STYLE,
                             ((const PartyCliUiCodeText*)wparam)->text);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiGetState() {
    uint32_t answer = UI_STATE_NONE;
    FrameBroadcastMessage(UI_MSG_GET_STATE, (uintptr_t)&answer, 0);
    return answer;
}

uint32_t UiGameGetFlags() {
    return s_flags;
}

void IUiGameSetFlags(uint32_t flags) {
    s_flags = flags;
}

void IUiGameSetCharCreateProc(FrameProc proc) {
    s_charCreateProc = proc ? proc : CharCreateFrameProc;
}

void IUiGameSetPregameProc(FrameProc proc) {
    s_pregameProc = proc ? proc : UiPregameFrameProc;
}

void IUiGameSetMissionConnectFlags(uint32_t flags) {
    s_missionConnectFlags = flags;
}

unsigned IUiGameGetPendingDownloadMode() {
    return s_downloadModeWaiting ? s_deferredDownloadMode : 0;
}
