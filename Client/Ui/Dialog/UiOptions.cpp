#include "Client/Ui/Dialog/UiOptions.h"

#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Text/Text.h"

constexpr uint32_t UI_OPTIONS_CHILD_TITLE = 0;

uint32_t UiOptionsFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefDlgProc;
        return 0;
    case FRAME_MSG_CREATE:
        FrameCreate(hdr.frameId, 0, UI_OPTIONS_CHILD_TITLE, CtlTextProc,
                    (uintptr_t)TextBuildCoded(UI_OPTIONS_TEXT_TITLE), u"Title");
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiOptionsCreate(uint32_t parentId, uint32_t style, uint32_t childCode) {
    uint32_t frame = FrameCreate(parentId, style, childCode, UiOptionsFrameProc, 0, u"Options");
    FrameSubclass(frame, UiCtlDlgProc, UI_OPTIONS_CHROME);
    FrameSetForm(frame, u"UiOptions");
    return frame;
}
