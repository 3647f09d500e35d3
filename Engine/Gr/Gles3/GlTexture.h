#pragma once
// The OpenGL ES textures: GL texture objects by texture id, render targets and the shared
// depth textures. No texture object is made yet (creation and updates come later), so every
// texture id is one without a GL texture.

#include <stdint.h>

struct GlContext;

void GlTextureDeleteAll(GlContext* context);
// After a surface re-creation: textures that lost their GL object get one again.
void GlTextureRecreateMissing(GlContext* context);
void GlTextureFree(GlContext* context, uint32_t textureId);
// The size of the texture's GL object; false when it has none.
bool GlTextureGetSize(GlContext* context, uint32_t textureId, int32_t* width, int32_t* height);
// A render target's colour texture and, with useDepth, its shared depth texture: 0, or
// DDI_RESULT_UNAVAILABLE (not a target) or DDI_RESULT_NO_MEMORY (no GL texture).
uint32_t GlTextureGetTarget(GlContext* context, uint32_t textureId, bool useDepth, uint32_t* color, uint32_t* depth,
                            int32_t* width, int32_t* height);
uint32_t GlCreateTextures(GlContext* context, const void* record);
uint32_t GlUpdateTexture(GlContext* context, const void* record);
