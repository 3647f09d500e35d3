#include "Base/Rtl/Exe/ExeFileText.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/StrConv.h"

#include <stdint.h>

static const uint8_t UTF8_BOM[3] = {0xEF, 0xBB, 0xBF};

char16_t* ExeFileBytesToText(void* data, unsigned bytes, unsigned* textBytes) {
    ASSERT(data || !bytes);
    ASSERT(textBytes);
    const uint8_t* source = (const uint8_t*)data;
    if (bytes >= 2 && source[0] == 0xFF && source[1] == 0xFE) {
        *textBytes = bytes;
        return (char16_t*)data;
    }

    if (bytes >= 2 && source[0] == 0xFE && source[1] == 0xFF) {
        uint8_t* swapped = (uint8_t*)MEM_ALLOC((size_t)bytes + 2, 0);
        unsigned i = 0;
        for (; i + 1 < bytes; i += 2) {
            swapped[i] = source[i + 1];
            swapped[i + 1] = source[i];
        }
        if (i < bytes)
            swapped[i] = source[i];
        swapped[bytes] = 0;
        swapped[bytes + 1] = 0;
        MemFree(data);
        *textBytes = bytes;
        return (char16_t*)swapped;
    }

    size_t units = (size_t)bytes + 1;
    char16_t* text = (char16_t*)MEM_ALLOC((units + 1) * sizeof(char16_t), MEM_FLAG_ZERO);
    text[0] = UNICODE_BOM;
    unsigned skip = bytes >= 3 && MemCmp(source, UTF8_BOM, 3) == 0 ? 3 : 0;
    StrUtf8ToUtf16N(text + 1, (unsigned)units, (const char*)source + skip, bytes - skip);
    MemFree(data);
    *textBytes = (unsigned)(units * sizeof(char16_t));
    return text;
}
