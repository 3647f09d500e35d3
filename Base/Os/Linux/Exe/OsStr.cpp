#include "Base/Os/Linux/Exe/OsStr.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/StrConv.h"

#include <stddef.h>

unsigned OsStrWideToAnsi(char* dest, const char16_t* source, unsigned destChars) {
    ASSERT(destChars != (unsigned)-1);
    if (!destChars)
        return 0;
    ASSERT(dest != NULL);
    return StrUtf16ToUtf8(dest, destChars, source);
}

unsigned OsStrAnsiToWide(char16_t* dest, const char* source, unsigned destChars) {
    ASSERT(destChars != (unsigned)-1);
    if (!destChars)
        return 0;
    ASSERT(dest != NULL);
    return StrUtf8ToUtf16(dest, destChars, source);
}
