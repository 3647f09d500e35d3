// Registry files, which people may edit by hand: reading any text must end cleanly, and what
// a save writes must read back as the same entries, so that saving it again writes the
// same text.

#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Rtl/Array.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TArray<char> first;
    IOsRegRewrite((const char*)data, size, &first);
    TArray<char> second;
    IOsRegRewrite(first.Ptr(), first.Count(), &second);
    if (first.Count() != second.Count() || memcmp(first.Ptr(), second.Ptr(), first.Count()))
        abort();
    return 0;
}
