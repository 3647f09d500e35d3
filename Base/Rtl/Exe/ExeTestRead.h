#pragma once
// One stream of an archive's file read whole through the file object, for the tests of
// both: "<missing>" when it does not open.

#include "Base/Rtl/Exe/ExeFile.h"

#include <stdint.h>
#include <string>

inline std::string ReadArchiveFile(ExeFile* archive, uint32_t fileId, unsigned stream = 0) {
    uintptr_t opened = 0;
    if (!ExeFileArchiveOpenFile(archive, fileId, stream, FILE_OPEN_READ, &opened))
        return "<missing>";
    uint32_t bytes = 0;
    void* data = ExeFileArchiveReadStream(opened, &bytes);
    std::string out((const char*)data, bytes);
    ExeFileFreeData(data);
    ExeFileArchiveCloseFile(archive, fileId, stream, &opened);
    return out;
}
