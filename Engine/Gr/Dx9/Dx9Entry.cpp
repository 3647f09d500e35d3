#include "Engine/Gr/Dx9/Dx9Entry.h"

#include "Engine/Gr/GrDdi.h"

uint32_t Dx9DdiEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_NO_LIBRARY;
}
