#include "Client/Ui/Game/GmViewCustomize.h"

#include "Base/Rtl/Log.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewPlace.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Dialog/DlgDevSound.h"
#include "Client/Ui/Dialog/DlgDevText.h"
#include "Client/Ui/Dialog/DlgCustomize.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

namespace {

struct Elements {
    uint32_t host = 0;
    unsigned count = 0;
    uint32_t firstFreeCode = 0;
    uint32_t codes[GM_VIEW_CUSTOMIZE_MAX_ELEMENTS];
    uint32_t flags[GM_VIEW_CUSTOMIZE_MAX_ELEMENTS];
    uint32_t prefs[GM_VIEW_CUSTOMIZE_MAX_ELEMENTS];
};
Elements s_elements;
bool s_listening;

void OnQuery(void*, uint32_t, uintptr_t record, uintptr_t) {
    if (!s_elements.count || !FrameIsValid(s_elements.host))
        return;
    UiCustomizeQuery& query = *(UiCustomizeQuery*)record;
    query.frameId = s_elements.host;
    query.count = s_elements.count;
    query.codes = s_elements.codes;
    query.flags = s_elements.flags;
    query.prefs = s_elements.prefs;
    query.firstFreeCode = s_elements.firstFreeCode;
}

void OnPrefChanged(void*, uint32_t, uintptr_t pref, uintptr_t) {
    GmViewCustomizeApply((uint32_t)pref);
}

void Listen(bool on) {
    if (on == s_listening)
        return;
    s_listening = on;
    if (on) {
        FrameRegisterMessage(UI_MSG_CUSTOMIZE_QUERY, OnQuery, nullptr);
        FrameRegisterMessage(UI_MSG_PREF_WINDOW_CHANGED, OnPrefChanged, nullptr);
    } else {
        FrameUnregisterMessage(UI_MSG_CUSTOMIZE_QUERY, OnQuery, nullptr);
        FrameUnregisterMessage(UI_MSG_PREF_WINDOW_CHANGED, OnPrefChanged, nullptr);
    }
}

}  // namespace

void GmViewCustomizeSetElements(uint32_t hostFrame, const GmViewCustomizeElement* elements, unsigned count,
                                uint32_t firstFreeCode) {
    if (count > GM_VIEW_CUSTOMIZE_MAX_ELEMENTS) {
        LogWrite(LOG_TYPE_ERROR, "GmViewCustomize: %u elements, the last %u dropped.", count,
                 count - GM_VIEW_CUSTOMIZE_MAX_ELEMENTS);
        count = GM_VIEW_CUSTOMIZE_MAX_ELEMENTS;
    }
    s_elements.host = hostFrame;
    s_elements.count = count;
    s_elements.firstFreeCode = firstFreeCode;
    for (unsigned i = 0; i < count; ++i) {
        s_elements.codes[i] = elements[i].code;
        s_elements.flags[i] = elements[i].flags;
        s_elements.prefs[i] = elements[i].pref;
    }
    Listen(count != 0);
}

void GmViewCustomizeClear() {
    s_elements.count = 0;
    s_elements.host = 0;
    Listen(false);
}

void GmViewCustomizeApply(uint32_t pref) {
    // The interface may have gone before its elements were taken back.
    if (!FrameIsValid(s_elements.host))
        return;
    for (unsigned i = 0; i < s_elements.count; ++i) {
        if (s_elements.prefs[i] != pref)
            continue;
        uint32_t element = FrameGetChild(s_elements.host, s_elements.codes[i]);
        if (!element)
            continue;
        const PrefWindow* record = PrefGetWindow(pref);
        // An element the player may not hide shows whatever its preference says; a fixed child
        // of the view hides by the customisation's show type, so a cinematic still hides it.
        bool shown = (s_elements.flags[i] & GM_VIEW_PLACEMENT_ALWAYS_SHOWN) || (record->flags & 1);
        if (s_elements.codes[i] < GM_VIEW_FIXED_CHILDREN)
            GmViewShowControl(s_elements.host, s_elements.codes[i], shown, GM_VIEW_SHOW_CUSTOMIZE);
        else
            FrameShow(element, shown);
        FramePosition position;
        PrefWindowToPosition(record, &position);
        if (!(position.flags & FRAME_PLACE_FORM))
            FrameSetPlacement(element, {position.flags, position.coords[0], position.coords[1], position.coords[2],
                                        position.coords[3]});
    }
}

void GmViewDeveloperKey(uint32_t gameView, unsigned dialog) {
    if (MissionCliIsGameMaster())
        GmViewOpenDeveloperDialog(gameView, dialog);
}

uint32_t GmViewOpenDeveloperDialog(uint32_t gameView, unsigned dialog) {
    constexpr uint32_t DIALOG_STYLE = 32;
    if (dialog == GM_VIEW_DEV_DIALOG_SOUND) {
        if (uint32_t open = FrameGetChild(gameView, GM_VIEW_CHILD_DEV_SOUND)) {
            FrameDestroy(open);
            return 0;
        }
        uint32_t frame = FrameCreate(gameView, DIALOG_STYLE, GM_VIEW_CHILD_DEV_SOUND, DlgDevSoundProc, 0, nullptr);
        FrameSubclass(frame, UiCtlDlgProc, GM_VIEW_DEV_SOUND_CHROME);
        return frame;
    }
    if (uint32_t open = FrameGetChild(gameView, GM_VIEW_CHILD_DEV_TEXT))
        return open;
    uint32_t frame = FrameCreate(gameView, DIALOG_STYLE, GM_VIEW_CHILD_DEV_TEXT, DlgDevTextProc, 0, u"DevText");
    FrameSubclass(frame, UiCtlDlgProc, DLG_DEV_TEXT_CHROME);
    return frame;
}
