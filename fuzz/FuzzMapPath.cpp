// Dependencies chunks of map components: any bytes read or fail with a log line, and a list
// that reads is written back to the same names.
//
// Input: the Dependencies chunk.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Services/MapPath.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!data || size > 0xFFFFFFFF)
        return 0;
    TArray<char16_t> names;
    if (!MapPathRead((uint32_t)size, data, &names))
        return 0;
    names.Add(0);
    TArray<uint8_t> written;
    MapPathWrite(names.Ptr(), &written);
    TArray<char16_t> again;
    if (!MapPathRead(written.Count(), written.Ptr(), &again))
        abort();
    again.Add(0);
    if (again.Count() != names.Count() || memcmp(again.Ptr(), names.Ptr(), names.Count() * sizeof(char16_t)))
        abort();
    return 0;
}
