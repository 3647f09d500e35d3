#include "Client/Ui/UiError.h"

#include "Base/Os/Linux/OsPatch.h"
#include "Base/Rtl/Log.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Text/Text.h"

namespace {

struct NamedCode {
    uint32_t code;
    uint32_t textId;
};
constexpr NamedCode NAMED_CODES[] = {{25, 1273}, {29, 1274}, {31, 1275}};

constexpr uint32_t CODE_UPDATE = 58;
constexpr uint32_t TEXT_UPDATE = 79557;
constexpr uint32_t TEXT_YES = 23, TEXT_NO = 24;
constexpr uint32_t UPDATE_CHILD_BOX = 0;
constexpr uint32_t UPDATE_FRAME_STYLE = 160;

void QuitProgram() {
    EventQuit();
}

bool (*s_startUpdate)() = OsPatchRestart;
void (*s_quit)() = QuitProgram;

// The program is out of date for this character: one choice starts the update (and the
// program ends once it has started), the other dismisses the box. An update that does not
// start dismisses it too, so the screen is never left under a box that does nothing.
uint32_t UpdateBoxProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        UiErrorCreateChoiceBox(hdr.frameId, UPDATE_CHILD_BOX, *(const char16_t* const*)wparam, TEXT_YES, TEXT_NO);
        break;
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode != UPDATE_CHILD_BOX || (n.code != DLG_MSG_NOTIFY_BTN5 && n.code != DLG_MSG_NOTIFY_BTN2))
            break;
        uint32_t frame = hdr.frameId;
        if (n.code == DLG_MSG_NOTIFY_BTN5) {
            if (s_startUpdate()) {
                s_quit();
                break;
            }
            LogWrite(LOG_TYPE_ERROR, "The program's update could not be started");
        }
        FrameNotify(frame, UI_ERROR_NOTIFY_OK, 0, 0);
        if (FrameIsValid(frame))
            FrameDestroy(frame);
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

}  // namespace

void IUiErrorSetUpdateHooks(bool (*startUpdate)(), void (*quit)()) {
    s_startUpdate = startUpdate ? startUpdate : OsPatchRestart;
    s_quit = quit ? quit : QuitProgram;
}

uint32_t UiErrorCreateForCharCreate(uint32_t parentId, uint32_t childCode, uint32_t code, const char16_t* name) {
    if (code == CODE_UPDATE) {
        TArray<char16_t> shown;
        UiErrorShownText(&shown, TextBuildCoded(TEXT_UPDATE), code);
        return FrameCreate(parentId, UPDATE_FRAME_STYLE, childCode, UpdateBoxProc, (uintptr_t)shown.Ptr(), nullptr);
    }
    for (const NamedCode& named : NAMED_CODES) {
        if (named.code == code) {
            const char16_t* text = TextBuildCodedArgs(named.textId, {{TEXT_PARAM_STR1, name ? name : u""}});
            return UiErrorShow(parentId, childCode, text, code);
        }
    }
    return UiErrorCreateForCode(parentId, childCode, code);
}
