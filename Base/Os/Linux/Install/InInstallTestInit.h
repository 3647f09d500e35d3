#pragma once
// The install strings of the tests, set once per process as start-up sets them.

#include "Base/Os/Linux/Install/InInstall.h"

inline void TestInstallInit() {
    static const char* const strings[IN_STRINGS] = {
        "Tarnwold", "&Location", "&Folders", "Select installation folder", "Invalid folder name",
        "Error: unable to create folder.", "OK", "Cancel", "C:\\Program Files", "Tarnwold Web Site",
        "Tarnwold Support Web Site", "https://www.tarnwold.example/", "https://support.tarnwold.example/",
        "Not enough space: %u MB, %u MB", "Uninstall Successful",
    };
    static bool s_done = [] {
        InInstallInit(strings);
        return true;
    }();
    (void)s_done;
}
