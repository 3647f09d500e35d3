#pragma once
// The OpenGL ES texture objects: one per texture id a context uses, made on demand from the
// texture services (format from the fallback chain, every level uploaded into immutable
// storage), a kept copy of the levels for rectangle updates, render targets with depth
// textures shared by size, and the bindings of a pass's texture units.

#include "Base/Rtl/List.h"
#include "Engine/Gr/Gles3/GlBind.h"

#include <stdint.h>

struct GlContext;

constexpr uint32_t GL_TEXTURE_FORMAT_NONE = 27;  // GR_FORMATS: not chosen

// A GR format's GL storage; internalFormat is GL_INVALID_ENUM where this driver has none.
struct GlTextureFormat {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    uint32_t bits;
    uint32_t flags;  // GL_TEXTURE_FORMAT_COMPRESSED, GL_TEXTURE_FORMAT_RENDER_TARGET
};
constexpr uint32_t GL_TEXTURE_FORMAT_COMPRESSED = 0x2;
constexpr uint32_t GL_TEXTURE_FORMAT_RENDER_TARGET = 0x4;
const GlTextureFormat& GlTextureGetFormat(uint32_t grFormat);

// Shared by every render target of one size.
struct GlDepthTexture {
    int32_t width, height;
    uint32_t m_refCount;
    GLuint name;
};

struct GlTexture {
    GLuint name;  // 0 when GL refused the storage
    uint8_t* m_buffer;  // every level back to back, for rectangle updates; 2-D, not targets
    GlContext* context;
    float nearestDistance;  // smallest material distance bound with this frame
    GlDepthTexture* depth;
    uint32_t width, height;
    uint32_t flags;
    uint32_t m_format;
    uint32_t bits;
    uint32_t frame;  // of the last use
    uint32_t levels;
    uint32_t firstLevel;  // from the texture detail setting; only the estimate uses it
    uint32_t m_textureId;
    uint32_t m_type;
    uint32_t bytes;  // estimate from the first level down
    TLink m_link;  // in the texture list, least recently used first
};

// Makes the object of an id whose entry is empty; null when the engine has no such texture.
GlTexture* GlTextureCreate(GlContext* context, uint32_t textureId);
GlTexture* GlTextureFind(const GlContext* context, uint32_t textureId);
// DDI_CMD_CREATE_TEXTURES and DDI_CMD_UPDATE_TEXTURE, records as the stream holds them.
uint32_t GlCreateTextures(GlContext* context, const void* record);
uint32_t GlUpdateTexture(GlContext* context, const void* record);
// DDI_CMD_FREE_ID of a texture.
void GlFreeTexture(GlContext* context, uint32_t textureId);
// The render target's colour texture and, when depth is not null, its shared depth
// texture: DDI_RESULT_OK, DDI_RESULT_UNAVAILABLE (a target required, not one) or
// DDI_RESULT_NO_MEMORY (no GL texture).
uint32_t GlTextureGetTarget(GlContext* context, uint32_t textureId, bool requireTarget, uint32_t* format,
                            int32_t* width, int32_t* height, GLuint* color, GLuint* depth);
// The size of the id's object; false (and 0) when there is none.
bool GlTextureGetSize(GlContext* context, uint32_t textureId, int32_t* width, int32_t* height);
// For the draw: count <= SHADER_MAX_STAGES ids (DDI_INVALID_ID: none) at a material distance.
void GlBindTextures(GlContext* context, uint32_t count, const uint32_t* textureIds, float distance);
void GlUnbindTextures(GlContext* context);
// At every surface re-creation: the supported sets again, and objects without a GL texture
// made again (render targets first, then priority textures, then the largest).
void GlTexturesRecreate(GlContext* context);
// At destruction, with all: every object and the table.
void GlTexturesDestroyAll(GlContext* context, uint32_t all);
// Metric 13: only the byte estimates change; uploads always hold every level.
void GlSetTextureDetail(GlContext* context, uint32_t detail);

