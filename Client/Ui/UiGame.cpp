#include "Client/Ui/UiGame.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Game/GmApi.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/Hud/DnStat.h"
#include "Client/Ui/Loading/LdFrame.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Net/Cli/GcApi.h"

static unsigned s_instance;
static uint32_t s_flags;
// The flags word of the last map file; bit 0: a cinematic opens the map, so the cinematic
// rather than the first agent report dismisses the loading screen.
static uint32_t s_missionConnectFlags;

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

uint32_t UiGameFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        ASSERT(!s_instance++);
        s_flags = 0;
        GmApiIconCacheAcquire();
        for (uint32_t msg : {(uint32_t)UI_MSG_GET_STATE, (uint32_t)UI_MSG_GAME_LEAVE, (uint32_t)UI_MSG_GAME_LOADING_INFO,
                             (uint32_t)UI_MSG_AGENT_INIT_REPORTING, (uint32_t)UI_MSG_PLAYER_AGENT_RESET,
                             (uint32_t)UI_MSG_CINEMATIC_RUNNING})
            FrameRegisterMessage(hdr.frameId, msg);
        break;
    case FRAME_MSG_DESTROY:
        ASSERT(s_instance--);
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

void IUiGameSetMissionConnectFlags(uint32_t flags) {
    s_missionConnectFlags = flags;
}
