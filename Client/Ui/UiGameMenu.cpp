#include "Client/Ui/UiGameMenu.h"

#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiRoot.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

constexpr uint32_t TEXT_MENU_TITLE = 1145;
// Buttons 1 to 4 by child code; 2 only in the world.
static const uint32_t s_buttonTexts[] = {79596, 58772, 79595, 79594};
constexpr float MENU_MARGIN = 10;
constexpr float MENU_BUTTON_WIDTH = 150;
constexpr uint32_t MENU_CHILD_TITLE = 0;

namespace {

class CGameMenu : public CCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlDefDlgProc; }

    void OnCreate(uintptr_t state) {
        uint32_t frame = ThisFrame();
        FrameCreate(frame, 0, MENU_CHILD_TITLE, CtlTextProc, (uintptr_t)TextBuildCoded(TEXT_MENU_TITLE), nullptr);
        m_layout.BeginColumn(Ui::CLayout::PLACE_CENTER, Ui::CLayout::PLACE_TOP, true)
            ->SetMargins({MENU_MARGIN, MENU_MARGIN, MENU_MARGIN, MENU_MARGIN});
        m_layout.AddFrame(MENU_CHILD_TITLE, Ui::CLayout::PLACE_CENTER, Ui::CLayout::PLACE_TOP, true);
        for (uint32_t code = 1; code <= 4; ++code) {
            if (code == 2 && state != UI_STATE_GAME)
                continue;
            uint32_t button = FrameCreate(frame, CTL_STYLE_TAB_STOP, code, CtlBtnProc, 0, nullptr);
            CtlBtnSetCodedText(button, TextBuildCoded(s_buttonTexts[code - 1]));
            m_layout.AddSpace(MENU_MARGIN, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
            m_layout.AddFrame(code, Ui::CLayout::PLACE_CENTER, Ui::CLayout::PLACE_TOP, true)
                ->SetDims({MENU_BUTTON_WIDTH, 0}, Ui::CLayout::DIMS_EXACT);
        }
        m_layout.End();
    }

    void OnChildNotify(const FrameNotification& n) {
        if (n.code == FRAME_NOTIFY_EX && n.childCode >= 1 && n.childCode <= 4)
            FrameNotify(ThisFrame(), FRAME_NOTIFY_EX + n.childCode - 1, 0, 0);
    }
};

}  // namespace

uint32_t UiGameMenuProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CGameMenu>(hdr, wparam, lparam);
}

bool UiGameMenuOnNotify(uint32_t rootId, uint32_t code) {
    uint32_t state = UiGetState();
    if (state == UI_STATE_PREGAME_LOGIN || state == UI_STATE_LOADING || state == UI_STATE_GAME_LEAVING)
        return false;
    uint32_t menu = FrameGetChild(rootId, UI_ROOT_CHILD_GAME_MENU);
    switch (code) {
    case UI_GAME_MENU_RESUME:
        FrameDestroy(menu);
        return true;
    case UI_GAME_MENU_CHAR_SELECT:
    case UI_GAME_MENU_LOG_OUT: {
        FrameDestroy(menu);
        if (code == UI_GAME_MENU_CHAR_SELECT) {
            MissionCliClearTravelTarget();
        } else {
            PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, 0);
            PrefSetFlag(PREF_FLAG_PLATFORM_AUTO_LOGIN, false);
        }
        uint32_t leave[2] = {1, code == UI_GAME_MENU_CHAR_SELECT ? 1u : 0u};
        FrameBroadcastMessage(UI_MSG_GAME_LEAVE, (uintptr_t)leave, 0);
        if (uint32_t options = FrameGetChild(rootId, UI_ROOT_CHILD_OPTIONS))
            FrameDestroy(options);
        return true;
    }
    case UI_GAME_MENU_QUIT:
        EventQuit();
        return true;
    default:
        return false;
    }
}
