#include "Client/Main/MainInst.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Install/InInstall.h"
#include "Base/Os/Linux/OsPatch.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"
#include "Client/Download/DnError.h"
#include "Client/Download/DnSplash.h"
#include "Client/Param/Param.h"

// The installation-choice window's answers.
enum : unsigned {
    INST_USE_INSTALLED = 0,
    INST_CONTINUE = 1,
    INST_UNINSTALL = 2,
    INST_ABORT = 3,
};

static bool s_installed;

bool MainInstIsInstalled() {
    return s_installed;
}

// The file beside the program named after the product with this extension.
static void BesideProgram(const char16_t* program, const char16_t* extension, char16_t* path) {
    const char16_t* name = PathFindFileName(program);
    StrPrintf(path, MAX_PATH, u"%.*s%s%s", (int)(name - program), program, ProductGetShortName(), extension);
}

bool MainInstCheck(unsigned arg, bool* failed) {
    ASSERT(failed);
    *failed = false;
    char16_t installed[MAX_PATH];
    if (!InGetInstallPath(MAX_PATH, installed))
        return true;
    char16_t program[MAX_PATH];
    if (!PathGetProgramName(program, MAX_PATH))
        return true;
    char16_t path[MAX_PATH];
    BesideProgram(program, u".snapshot", path);
    if (OsFileExists(path)) {
        s_installed = true;
        return true;
    }
    bool uninstall = ParamGetFlag(PARAM_UNINSTALL) != 0;
    // The program file has no extension: a copy that has one is the self-update's
    // temporary copy or a spare, which never asks.
    if (*PathFindExtension(program))
        return true;
    if (!uninstall) {
        // Names differing only in case are different files here.
        if (!StrCmp(program, installed)) {
            s_installed = true;
            return true;
        }
        BesideProgram(program, u".dat", path);
        if (OsFileExists(path)) {
            s_installed = true;
            return true;
        }
    }
    // An installation is always the user's own: nothing here needs raised rights. Without a
    // display nobody could answer the window: this copy goes on, and an uninstall that
    // nobody confirmed removes nothing.
    unsigned inst;
    if (OsSdlHasDisplay()) {
        inst = DnSplashChoose(installed, uninstall, arg != 0);
    } else {
        LogWriteW(LOG_TYPE_ERROR, u"No display to ask about the installed copy %s: %s", installed,
                  uninstall ? u"nothing is uninstalled" : u"this copy goes on");
        if (uninstall)
            *failed = true;
        inst = uninstall ? INST_ABORT : INST_CONTINUE;
    }
    switch (inst) {
        case INST_USE_INSTALLED:
            if (!OsFileExists(installed))
                return true;
            if (!OsPatchLaunch(installed, false)) {
                LogWriteW(LOG_TYPE_ERROR, u"The installed copy %s could not be started", installed);
                *failed = true;
            }
            return false;
        case INST_CONTINUE:
            s_installed = false;
            return true;
        case INST_UNINSTALL:
            if (InUninstall())
                DnErrorShow(InStrGet(IN_STR_UNINSTALLED));
            return false;
        case INST_ABORT:
            return false;
        default:
            ASSERT_SWITCH(inst);
    }
    return false;
}
