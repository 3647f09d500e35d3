// Environment chunks: any bytes import or fail, and a failed or destroyed environment gives
// back every name it pooled.
//
// Input: a byte giving how many names (0 to 7) the Dependencies list holds, then the chunk.

#include "Engine/Map/Environment/Env.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size || size > 0xFFFFFFFF)
        return 0;
    static const char16_t NAMES[] = u"a.dds\0B.dds\0b.DDS\0sky/c.dds\0w.dds\0p.dds\0s.dds\0";
    // The list of the first n names: cut at the n-th name's end, which a NUL then ends.
    char16_t list[sizeof(NAMES) / sizeof(NAMES[0]) + 1];
    unsigned count = data[0] & 7, at = 0;
    for (unsigned n = 0; n < count; ++at)
        if (!(list[at] = NAMES[at]))
            ++n;
    list[at] = 0;
    unsigned before = EnvNameCount();
    Environment* env = EnvImport((uint32_t)(size - 1), data + 1, list);
    if (env) {
        for (unsigned i = 0; i < env->envArray.Count(); ++i)
            if (env->envArray[i]->index != -1 || (env->envArray[i]->sky.skyTexture &&
                                                  !EnvNameRefs(env->envArray[i]->sky.skyTexture)))
                abort();
        EnvDestroy(env);
    }
    if (EnvNameCount() != before)
        abort();
    return 0;
}
