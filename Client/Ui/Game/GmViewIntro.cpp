#include "Client/Ui/Game/GmViewIntro.h"

#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewHud.h"
#include "Client/Ui/Game/Map/GmMapWindow.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrRelation.h"

void GmViewShowMapIntro(uint32_t view, bool show) {
    uint32_t intro = FrameGetChild(view, GM_VIEW_CHILD_MAP_INTRO);
    if (show == (intro != 0))
        return;
    if (show)
        FrameCreate(view, 0, GM_VIEW_CHILD_MAP_INTRO, MapIntroProc, 0, u"MapIntro");
    else
        FrameDestroy(intro);
    GmViewShowControlRange(view, GM_VIEW_SHOW_MAP_INTRO, !show);
}

void GmViewToggleMapIntro(uint32_t view) { GmViewShowMapIntro(view, !FrameGetChild(view, GM_VIEW_CHILD_MAP_INTRO)); }
