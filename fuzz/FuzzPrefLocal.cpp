// The local preference profile (archive file 3) as a disk or a tamperer may leave it: any
// bytes load, and what the preferences then save loads back to the very same profile.
//
// Input: the profile file.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrData.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static std::string s_folder;
static HArchive s_archive;

// Before the I/O layer's own exit handler, which stops at a file still open.
static void CloseArchive() {
    FileSetDefaultArchive(nullptr);
    HandleClose(s_archive);
    for (int i = 0; i < 10000 && IoPerfCounterGet(IOPERF_FILE_OBJECTS); ++i)
        usleep(1000);
    std::error_code ignored;
    std::filesystem::remove_all(s_folder, ignored);
}

static void SetUp() {
    IoInit();
    char folder[] = "/tmp/FuzzPrefLocal.XXXXXX";
    Check(mkdtemp(folder) != nullptr);
    s_folder = folder;
    std::string path = s_folder + "/Tn.dat";
    std::u16string wide(path.begin(), path.end());
    s_archive = FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    Check(s_archive != nullptr);
    FileSetDefaultArchive(s_archive);
    atexit(CloseArchive);
    if (!PrefIsInitialized())
        PrefInit();
}

static std::string ReadProfile() {
    std::string out;
    if (HFile file = FileOpenId(PREF_LOCAL_FILE_ID, FILE_OPEN_READ, nullptr)) {
        uint32_t bytes = 0;
        void* data = FileReadAll(file, &bytes);
        out.assign((const char*)data, bytes);
        FileReleaseData(file, data);
        HandleClose(file);
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool s_ready = (SetUp(), true);
    (void)s_ready;
    if (size > 65536)
        return 0;
    HFile file = FileOpenId(PREF_LOCAL_FILE_ID, FILE_OPEN_WRITE, nullptr);
    Check(file != nullptr);
    FileWrite(file, data, (uint32_t)size);
    HandleClose(file);
    PrefLoadLocal();
    Check(PrefSaveLocal());
    std::string first = ReadProfile();
    PrefLoadLocal();
    Check(PrefSaveLocal());
    Check(ReadProfile() == first);
    return 0;
}
