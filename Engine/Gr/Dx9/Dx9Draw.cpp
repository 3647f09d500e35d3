#include "Engine/Gr/Dx9/Dx9Draw.h"

#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Frame.h"
#include "Engine/Gr/GrDdi.h"

void Dx9DrawStateInit(Dx9Context* context) {
    context->drawStateValid = 1;
}

void Dx9DrawClearVertexFormat(Dx9Context*) {}

uint32_t Dx9DrawBatch(Dx9Context* context, const void*) {
    uint32_t result = Dx9EnsureScene(context);
    if (result != DDI_RESULT_OK)
        return result;
    return DDI_RESULT_NOT_IMPLEMENTED;
}
