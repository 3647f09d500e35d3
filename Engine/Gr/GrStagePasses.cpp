#include "Engine/Gr/GrStagePasses.h"

uint32_t GrStageBuildPasses(bool (*build)(void* shader, uint32_t pass, bool* last), void* shader, uint32_t maxPasses,
                            TArray<uint32_t>* stream) {
    for (uint32_t pass = 0; pass < maxPasses; ++pass) {
        bool last = false;
        if (!build(shader, pass, &last))
            return 0;
        if (last) {
            stream->SetCapacity(stream->Count());
            return pass + 1;
        }
    }
    return 0;
}
