// The local preference profile (archive file 3) as a disk or a tamperer may leave it: any
// bytes load, and what the preferences then save loads back to the very same profile.
//
// Input: the profile file.

#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrData.h"
#include "fuzz/FuzzArchive.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static HArchive s_archive;

// Before the I/O layer's own exit handler, which stops at a file still open.
static void CloseArchive() {
    FuzzArchiveClose(s_archive);
}

static void SetUp() {
    s_archive = FuzzArchiveOpen("Tn.dat");
    atexit(CloseArchive);
    if (!PrefIsInitialized())
        PrefInit();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool s_ready = (SetUp(), true);
    (void)s_ready;
    if (size > 65536)
        return 0;
    FuzzArchiveWrite(PREF_LOCAL_FILE_ID, data, size);
    PrefLoadLocal();
    Check(PrefSaveLocal());
    std::string first = FuzzArchiveRead(s_archive, PREF_LOCAL_FILE_ID);
    PrefLoadLocal();
    Check(PrefSaveLocal());
    Check(FuzzArchiveRead(s_archive, PREF_LOCAL_FILE_ID) == first);
    return 0;
}
