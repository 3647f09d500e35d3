// The stored form of an archive stream as the file objects read it: payload, then trailer
// records (the uncompressed size and others, some mandatory), decompressed when they say
// so. Input: [u16 trailer bytes][stored bytes], stored as file 1 of an archive on disk
// whose CRCs are right. Whatever the stream holds, the read gives data followed by two
// zero bytes, and stored bytes without a trailer come back as they are.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Exe/ExeFile.h"
#include "Tests/Support/ArchiveImage.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

// Larger inputs cost time without reaching other paths.
constexpr size_t FUZZ_STORED_CAP = 1 << 16;

static std::string ArchivePath() {
    static std::string path;
    if (path.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/FuzzArchiveTrailer.XXXXXX";
        if (!mkdtemp(pattern.data()))
            abort();
        path = pattern + "/trailer.dat";
        IoInit();
    }
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size - 2 > FUZZ_STORED_CAP)
        return 0;
    uint16_t extraBytes;
    memcpy(&extraBytes, data, 2);
    std::string stored((const char*)data + 2, size - 2);
    TestArchiveImage image;
    image.AddStream(0, 1, 0, stored, extraBytes);
    image.Commit(1);
    std::string path = ArchivePath();
    if (!image.Save(path))
        abort();
    std::u16string wide(path.begin(), path.end());
    ExeFile* archive = ExeFileArchiveOpen(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr, nullptr);
    // A trailer longer than the stream is refused with the table.
    if (!archive) {
        if (extraBytes <= stored.size())
            __builtin_trap();
        return 0;
    }
    uintptr_t opened = 0;
    if (!ExeFileArchiveOpenFile(archive, 1, 0, FILE_OPEN_READ, &opened))
        __builtin_trap();
    // The second read meets what the first left in the stream object.
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t bytes = 0;
        const uint8_t* out = (const uint8_t*)ExeFileArchiveReadFile(archive, 1, 0, &bytes);
        if (out[bytes] || out[bytes + 1] || bytes > FILE_MAX_UNCOMPRESSED)
            __builtin_trap();
        if (!extraBytes && (bytes != stored.size() || memcmp(out, stored.data(), bytes)))
            __builtin_trap();
        ExeFileFreeData((void*)out);
    }
    ExeFileArchiveCloseFile(archive, 1, 0, &opened);
    ExeFileArchiveRelease(archive);
    return 0;
}
