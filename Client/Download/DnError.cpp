#include "Client/Download/DnError.h"

#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Log.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Client/Download/DnDlg.h"

constexpr unsigned TEXT_OK = 13;

void DnErrorShow(const char* message) {
    // Without a display nobody could see or close the window: the log carries the message.
    if (!OsSdlHasDisplay()) {
        LogWrite(LOG_TYPE_ERROR, "%s", message ? message : "");
        return;
    }
    DnDlgSdl sdl;
    if (!sdl.Ok())
        return;
    DnDlg dlg(DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT);
    DnDlgAddClassicBackground(&dlg);
    dlg.Add(DnCtlLabel(0, {28, 196, 484, 300}, DNDLG_TEXT_COLOUR, OS_TEXT_WRAP, message ? message : ""));
    dlg.Add(DnCtlButton(DNDLG_ID_OK, {402, 314, 484, 342}, ConstTxtEmbGet(TEXT_OK)));
    if (!dlg.Open(false))
        return;
    while (!dlg.IsDone() && dlg.IsOpen() && OsWindowPump(true)) {
    }
    dlg.Destroy();
}
