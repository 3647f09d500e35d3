#include "Client/Ui/UiGame.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Game/GmApi.h"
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

static uint32_t StateOf(uint32_t frameId) {
    if (ChildExists(frameId, CONTROL_ACCOUNT_CREATE))
        return UI_STATE_ACCOUNT;
    if (ChildExists(frameId, CONTROL_CHAR_CREATE))
        return UI_STATE_CHAR_CREATE;
    if (ChildExists(frameId, CONTROL_STORE))
        return UI_STATE_STORE;
    if (ChildExists(frameId, CONTROL_LOADING))
        return UI_STATE_LOADING;
    if (ChildExists(frameId, CONTROL_GAME_VIEW))
        return (s_flags & UI_GAME_FLAG_LEAVING) ? UI_STATE_GAME_LEAVING : UI_STATE_GAME;
    if (ChildExists(frameId, CONTROL_PREGAME)) {
        uint32_t answer = UI_STATE_NONE;
        FrameSendMessage(FrameGetChild(frameId, CONTROL_PREGAME), UI_PREGAME_MSG_GET_STATE, 0, (uintptr_t)&answer);
        return answer;
    }
    return UI_STATE_NONE;
}

uint32_t UiGameFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        ASSERT(!s_instance++);
        s_flags = 0;
        GmApiIconCacheAcquire();
        FrameRegisterMessage(hdr.frameId, UI_MSG_GET_STATE);
        break;
    case FRAME_MSG_DESTROY:
        ASSERT(s_instance--);
        GmApiIconCacheRelease();
        break;
    case UI_MSG_GET_STATE:
        *(uint32_t*)wparam = StateOf(hdr.frameId);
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
