// User-interface picture files from outside: a container whose image chunk carries a header
// and an image. Any input either gives no texture, or one texture that holds a decoded image
// of a valid description, or the white stand-in; nothing may stop or read or write out of
// bounds, and closing the texture leaves none behind.
// Input: the file.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Img/ImgCalc.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

void Check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        fprintf(stderr, "check failed at line %d\n", line);
        abort();
    }
}

// Textures belong to the interactive context.
void UseInteractiveContext() {
    static PropContext* s_context = [] {
        PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(context);
        return context;
    }();
    (void)s_context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UseInteractiveContext();
    if (size > UINT32_MAX)
        return 0;
    HGrTexture texture = IGrTextureLoadUiContainer(data, (uint32_t)size, GR_TEXTURE_ONE_LEVEL);
    if (texture) {
        const CIGrTexture2dData* d = IGrTextureGet(texture)->m_data;
        Check(d->m_format < GR_FORMATS);
        Check(d->m_dims[0] >= 1 && d->m_dims[0] <= IMG_FILE_MAX_SIDE);
        Check(d->m_dims[1] >= 1 && d->m_dims[1] <= IMG_FILE_MAX_SIDE);
        Check(d->m_levels >= 1);
        HandleClose(texture);
    }
    Check(IGrTextureGetCount() == 0);
    return 0;
}
