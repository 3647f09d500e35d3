#include "Engine/Gr/Gles3/GlEntry.h"

#include "Engine/Gr/GrDdi.h"

uint32_t GlDdiEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_NO_LIBRARY;
}
