#pragma once
// For the fuzz targets that keep data archives: a temporary folder of the process's own,
// gone at exit, and files written and read by id. The I/O layer starts with the folder.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"

#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// Never destroyed: the removal at exit still reads it.
inline const std::string& FuzzArchiveFolder() {
    static const std::string& s_folder = *new std::string([] {
        IoInit();
        char folder[] = "/tmp/FuzzArchive.XXXXXX";
        if (!mkdtemp(folder))
            abort();
        atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FuzzArchiveFolder(), ignored);
        });
        return std::string(folder);
    }());
    return s_folder;
}

// An archive in the folder, opened (or made) and the default; aborts when it cannot be.
inline HArchive FuzzArchiveOpen(const char* name) {
    std::string path = FuzzArchiveFolder() + "/" + name;
    std::u16string wide(path.begin(), path.end());
    HArchive archive = FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (!archive)
        abort();
    FileSetDefaultArchive(archive);
    return archive;
}

// Closes the default archive and waits until the worker pool has closed its file.
inline void FuzzArchiveClose(HArchive archive) {
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
    for (int i = 0; i < 10000 && IoPerfCounterGet(IOPERF_FILE_OBJECTS); ++i)
        usleep(1000);
}

inline void FuzzArchiveWrite(uint32_t id, const void* data, size_t bytes) {
    HFile file = FileOpenId(id, FILE_OPEN_WRITE, nullptr);
    if (!file)
        abort();
    FileWrite(file, data, (uint32_t)bytes);
    HandleClose(file);
}

// "<missing>" when the archive holds no such file.
inline std::string FuzzArchiveRead(HArchive archive, uint32_t id) {
    std::string out = "<missing>";
    if (HFile file = FileOpenArchiveId(archive, id, 0, FILE_OPEN_READ, nullptr)) {
        uint32_t bytes = 0;
        void* data = FileReadAll(file, &bytes);
        out.assign((const char*)data, bytes);
        FileReleaseData(file, data);
        HandleClose(file);
    }
    return out;
}
