#include "Engine/Gr/Dx9/Dx9Decl.h"

#include "Engine/Gr/Dx9/Dx9Context.h"

void Dx9VertexDeclCacheDestroy(Dx9Context* context) {
    context->declCacheLive = 0;
}
