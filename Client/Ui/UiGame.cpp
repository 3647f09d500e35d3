#include "Client/Ui/UiGame.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Game/GmApi.h"
#include "Client/Ui/Game/Hud/DnStat.h"
#include "Client/Ui/Loading/LdFrame.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"

static unsigned s_instance;
static uint32_t s_flags;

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

uint32_t UiGameFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        ASSERT(!s_instance++);
        s_flags = 0;
        GmApiIconCacheAcquire();
        for (uint32_t msg : {(uint32_t)UI_MSG_GET_STATE, (uint32_t)UI_MSG_GAME_LEAVE, (uint32_t)UI_MSG_GAME_LOADING_INFO})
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
