// Text files as the program reads them (response files, profiles): any file converts to
// UTF-16 led by U+FEFF without stopping. UTF-16 little-endian with its mark comes back as it
// is, big-endian with its mark byte-swapped, and anything else is UTF-8 (its own mark
// dropped) widened into twice its bytes and two more, zeros after the text.
// Input: the file's bytes, written to a real file and read through the file API.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/StrConv.h"
#include "fuzz/FuzzInputFile.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static const FuzzInputFile s_input("FuzzFileText");

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    s_input.Write(data, size);

    const char16_t* path = s_input.Path();
    HFile handle = FileOpenPath(path, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
    Check(handle);
    s_input.Remove();  // read through the open file from here on
    uint32_t bytes = 0;
    char16_t* text = FileReadText(handle, &bytes);
    Check(text && bytes >= 2 && text[0] == 0xFEFF);
    const uint8_t* out = (const uint8_t*)text;

    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        Check(bytes == size && !memcmp(out, data, size));
    } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        Check(bytes == size);
        for (size_t i = 0; i + 1 < size; i += 2)
            Check(out[i] == data[i + 1] && out[i + 1] == data[i]);
        if (size & 1)
            Check(out[size - 1] == data[size - 1]);
    } else {
        Check(bytes == 2 * size + 2);
        size_t skip = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
        // The text ends at the file's first zero byte; what plain ASCII it begins with is kept.
        size_t end = skip;
        while (end < size && data[end])
            ++end;
        unsigned units = bytes / 2;
        unsigned length = 1;
        while (length < units && text[length])
            ++length;
        Check(length - 1 <= end - skip);
        for (unsigned i = length; i < units; ++i)
            Check(!text[i]);
        for (size_t i = skip; i < end && data[i] < 0x80; ++i)
            Check(text[1 + i - skip] == data[i]);
        // Well-formed or not, it reads as the shared converter reads it.
        std::u16string expected(end - skip + 1, 0);
        unsigned written = StrUtf8ToUtf16N(expected.data(), (unsigned)expected.size(), (const char*)data + skip,
                                           (unsigned)(end - skip));
        Check(written == length - 1 && !memcmp(expected.data(), text + 1, written * sizeof(char16_t)));
    }
    FileReleaseData(handle, text);
    HandleClose(handle);
    return 0;
}
