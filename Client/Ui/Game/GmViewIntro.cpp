#include "Client/Ui/Game/GmViewIntro.h"

#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewHud.h"
#include "Client/Ui/Game/Map/GmMapWindow.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"

namespace {
constexpr uint32_t INTRO_STYLE = 160;
// The intro's control message: 1 shown, 0 hidden.
constexpr uint32_t INTRO_SHOW = 85;
}  // namespace

bool GmViewIsMapIntroShowing(uint32_t view) {
    uint32_t intro = FrameGetChild(view, GM_VIEW_CHILD_MAP_INTRO);
    return intro && FrameGetUserData(intro) != GM_VIEW_INTRO_FADING_OUT;
}

void GmViewShowMapIntro(uint32_t view, bool show) {
    uint32_t intro = FrameGetChild(view, GM_VIEW_CHILD_MAP_INTRO);
    if (show) {
        if (GmViewIsMapIntroShowing(view))
            return;
        if (!intro) {
            intro = FrameCreate(view, INTRO_STYLE, GM_VIEW_CHILD_MAP_INTRO, MapIntroProc, 0, u"MapIntro");
            if (!intro)
                return;
            FrameSetOpacity(intro, 0);
        }
        FrameSetUserData(intro, GM_VIEW_INTRO_FADING_IN);
        FrameFade(intro, GM_VIEW_INTRO_FADE_SECONDS, FrameGetOpacity(intro), 1, 0);
        FrameSetTimer(view, GM_VIEW_TIMER_MAP_INTRO, GM_VIEW_INTRO_FADE_SECONDS);
        FrameSendMessage(intro, INTRO_SHOW, 1, 0);
        return;
    }
    if (!GmViewIsMapIntroShowing(view))
        return;
    if (FrameGetUserData(intro) == GM_VIEW_INTRO_FADING_IN) {
        FrameStopTimer(view, GM_VIEW_TIMER_MAP_INTRO);
    } else {
        GmViewSetFlag(GM_VIEW_FLAG_INTRO_SHOWN, false);
        GmViewShowControlRange(view, GM_VIEW_SHOW_MAP_INTRO, true);
    }
    FrameSendMessage(intro, INTRO_SHOW, 0, 0);
    FrameSetUserData(intro, GM_VIEW_INTRO_FADING_OUT);
    FrameFade(intro, GM_VIEW_INTRO_FADE_SECONDS, FrameGetOpacity(intro), 0, 0);
}

void GmViewToggleMapIntro(uint32_t view) { GmViewShowMapIntro(view, !GmViewIsMapIntroShowing(view)); }

void GmViewMapIntroShown(uint32_t view) {
    uint32_t intro = FrameGetChild(view, GM_VIEW_CHILD_MAP_INTRO);
    if (!intro || FrameGetUserData(intro) != GM_VIEW_INTRO_FADING_IN)
        return;
    FrameSetUserData(intro, GM_VIEW_INTRO_SHOWN);
    GmViewSetFlag(GM_VIEW_FLAG_INTRO_SHOWN, true);
    GmViewShowControlRange(view, GM_VIEW_SHOW_MAP_INTRO, false);
}
