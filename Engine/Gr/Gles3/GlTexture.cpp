#include "Engine/Gr/Gles3/GlTexture.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlDevice.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureDriver.h"

#include <algorithm>
#include <math.h>
#include <stdlib.h>
#include <vector>

#define GLTX_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

namespace {

constexpr uint32_t TEX_TYPE_3D = 1;
constexpr uint32_t FORMAT_COUNT = 27;

constexpr GlTextureFormat NONE = {GL_INVALID_ENUM, GL_INVALID_ENUM, GL_INVALID_ENUM, 0, 0};
constexpr GlTextureFormat DXT = {GL_INVALID_ENUM, GL_INVALID_ENUM, GL_INVALID_ENUM, 0, GL_TEXTURE_FORMAT_COMPRESSED};
// Every other format reaches one of these along its fallback chain, converted by the services.
const GlTextureFormat FORMAT_TABLE[FORMAT_COUNT] = {
    NONE, NONE, NONE, NONE, NONE, NONE, NONE,
    {GL_R32F, GL_RED, GL_FLOAT, 32, 0},
    NONE, NONE, NONE, NONE, NONE, NONE, NONE,
    DXT, DXT, DXT, DXT, DXT, DXT, DXT, DXT,
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 32, GL_TEXTURE_FORMAT_RENDER_TARGET},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 32, GL_TEXTURE_FORMAT_RENDER_TARGET},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 24, GL_TEXTURE_FORMAT_RENDER_TARGET},
    {GL_RG8_SNORM, GL_RG, GL_BYTE, 16, 0},
};

uint32_t Max1(uint32_t v) {
    return v ? v : 1;
}

GLenum TargetOf(uint32_t type) {
    switch (type) {
    case DDI_TEXTURE_2D:
        return GL_TEXTURE_2D;
    case TEX_TYPE_3D:
        return GL_TEXTURE_3D;
    case DDI_TEXTURE_CUBE:
        return GL_TEXTURE_CUBE_MAP;
    default:
        AssertFail("No valid case for switch variable 'type'", ASSERT_FILE, __LINE__);
    }
}

void Grow(GlContext* context, uint32_t count) {
    if (context->texArray.Count() < count)
        context->texArray.SetCountZero(count);
}

void ActiveUnit(GlContext* context, uint32_t unit) {
    if (context->activeTextureUnit != unit) {
        GL_CALL(glActiveTexture)(GL_TEXTURE0 + unit);
        context->activeTextureUnit = unit;
    }
}

// Creation, updates and depth textures bind on the active unit; that unit gets back what
// the unit records say it holds, so a later bind is not skipped wrongly.
void RestoreActiveUnit(GlContext* context, GLenum target) {
    uint32_t unit = context->activeTextureUnit;
    GLuint name = 0;
    if (unit < context->texBoundCount && context->texBoundIds[unit] != DDI_INVALID_ID) {
        GlTexture* bound = GlTextureFind(context, context->texBoundIds[unit]);
        if (bound && TargetOf(bound->m_type) == target)
            name = bound->name;
    }
    GL_CALL(glBindTexture)(target, name);
}

void ComputeBytes(GlTexture* t) {
    t->bytes = GrTextureByteEstimate(t->width, t->height, t->bits, t->levels, t->firstLevel);
}

void SetFirstLevel(GlTexture* t, uint32_t detail) {
    t->firstLevel = GrTextureFirstLevel(detail, (t->flags & GR_TEXTURE_REDUCE_LESS) != 0, t->levels);
    ComputeBytes(t);
}

void MarkUsed(GlContext* context, GlTexture* t, float distance) {
    if (t->frame != context->frameNumber) {
        t->frame = context->frameNumber;
        context->textureBytesThisFrame += t->bytes;
        t->nearestDistance = distance;
    } else {
        t->nearestDistance = std::min(t->nearestDistance, distance);
    }
}

void MoveToTail(GlContext* context, GlTexture* t) {
    t->m_link.Unlink();
    context->texList.Link(t);
}

void ComputeSupported(GlContext* context) {
    context->texSupported = context->texSupportedRenderTargets = 0;
    for (uint32_t i = 0; i < FORMAT_COUNT; ++i) {
        if (FORMAT_TABLE[i].internalFormat == GL_INVALID_ENUM)
            continue;
        context->texSupported |= 1u << i;
        if (FORMAT_TABLE[i].flags & GL_TEXTURE_FORMAT_RENDER_TARGET)
            context->texSupportedRenderTargets |= 1u << i;
    }
}

uint32_t ChooseFormat(GlContext* context, GlTexture* t, bool renderTarget) {
    if (!context->texSupported)
        ComputeSupported(context);
    uint32_t format = GL_TEXTURE_FORMAT_NONE, bits = 0;
    for (uint32_t attempt = 0; GlServices().textureGetFormat(t->m_textureId, attempt, &format, &bits); ++attempt) {
        if (format >= FORMAT_COUNT)
            continue;
        if (renderTarget) {
            if (bits != 16 && (context->texSupportedRenderTargets & (1u << format)))
                return format;
        } else if (context->texSupported & (1u << format)) {
            return format;
        }
    }
    return GL_TEXTURE_FORMAT_NONE;
}

// Drops a failed storage: the object stays, without a GL texture.
bool StorageFailed(GlTexture* t, GLenum target) {
    if (GL_CALL(glGetError)() == GL_NO_ERROR)
        return false;
    GL_CALL(glBindTexture)(target, 0);
    GL_CALL(glDeleteTextures)(1, &t->name);
    t->name = 0;
    return true;
}

size_t LevelBytes(const GlTexture* t, uint32_t level) {
    return (size_t)Max1(t->width >> level) * Max1(t->height >> level) * t->bits / 8;
}

void Upload(GlTexture* t, uint8_t* scratch) {
    const IGrDdiServices& services = GlServices();
    const GlTextureFormat& row = FORMAT_TABLE[t->m_format];
    // The services write rows packed tight; 24- and 16-bit rows of odd widths are not
    // multiples of GL's default of 4 bytes.
    GL_CALL(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    if (t->m_type == DDI_TEXTURE_CUBE) {
        for (uint32_t face = 0; face < 6; ++face) {
            for (uint32_t i = 0; i < t->levels; ++i) {
                uint32_t w = Max1(t->width >> i), h = Max1(t->height >> i);
                services.textureCubeBlt(t->m_textureId, face, scratch, t->m_format, w * t->bits / 8, i);
                GL_CALL(glTexSubImage2D)(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, (GLint)i, 0, 0, (GLsizei)w,
                                         (GLsizei)h, row.format, row.type, scratch);
            }
        }
    } else {
        uint8_t* dest = t->m_buffer ? t->m_buffer : scratch;
        for (uint32_t i = 0; i < t->levels; ++i) {
            uint32_t w = Max1(t->width >> i), h = Max1(t->height >> i);
            uint32_t pitch = w * t->bits / 8;
            services.textureBlt(t->m_textureId, dest, t->m_format, pitch, i);
            GL_CALL(glTexSubImage2D)(GL_TEXTURE_2D, (GLint)i, 0, 0, (GLsizei)w, (GLsizei)h, row.format, row.type,
                                     dest);
            if (t->m_buffer)
                dest += (size_t)pitch * h;
        }
    }
    GL_CALL(glPixelStorei)(GL_UNPACK_ALIGNMENT, 4);
}

void MakePlaceholder(GlTexture* t, GLenum target) {
    if (t->m_type == TEX_TYPE_3D)
        AssertFail("0", ASSERT_FILE, __LINE__);
    t->flags &= ~(uint32_t)DDI_TEXTURE_RENDER_TARGET;
    if (target == GL_TEXTURE_CUBE_MAP) {
        for (GLenum face = 0; face < 6; ++face)
            GL_CALL(glTexImage2D)(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA4, 4, 4, 0, GL_RGBA,
                                  GL_UNSIGNED_SHORT_4_4_4_4, nullptr);
    } else {
        GL_CALL(glTexImage2D)(target, 0, GL_RGBA4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, nullptr);
    }
}

void ReleaseDepth(GlContext* context, GlTexture* t) {
    GlDepthTexture* depth = t->depth;
    t->depth = nullptr;
    if (!depth || --depth->m_refCount)
        return;
    GL_CALL(glDeleteTextures)(1, &depth->name);
    if (context->targetDepthTexture.texture == depth->name)
        context->targetDepthTexture = {};
    context->depthTextures.erase((uint64_t)(uint32_t)depth->height << 32 | (uint32_t)depth->width);
    delete depth;
}

void Destroy(GlTexture* t) {
    GlContext* context = t->context;
    GLTX_CHECK(t == context->texArray[t->m_textureId], "this == m_context->texArray[m_textureId]");
    context->texArray[t->m_textureId] = nullptr;
    // GL unbinds a deleted texture; the unit records follow, or a new object of the same id
    // would be taken for the one bound.
    for (uint32_t i = 0; i < context->texBoundCount; ++i)
        if (context->texBoundIds[i] == t->m_textureId)
            context->texBoundIds[i] = DDI_INVALID_ID;
    if (t->name)
        GL_CALL(glDeleteTextures)(1, &t->name);
    free(t->m_buffer);
    ReleaseDepth(context, t);
    t->m_link.Unlink();
    delete t;
}

// The object of an id, made when absent; null for an id the engine does not know.
GlTexture* Obtain(GlContext* context, uint32_t textureId) {
    Grow(context, textureId + 1);
    GlTexture* t = context->texArray[textureId];
    if (!t)
        t = GlTextureCreate(context, textureId);
    return t;
}

}  // namespace

const GlTextureFormat& GlTextureGetFormat(uint32_t grFormat) {
    static const GlTextureFormat none = NONE;
    return grFormat < FORMAT_COUNT ? FORMAT_TABLE[grFormat] : none;
}

GlTexture* GlTextureFind(const GlContext* context, uint32_t textureId) {
    return textureId < context->texArray.Count() ? context->texArray[textureId] : nullptr;
}

GlTexture* GlTextureCreate(GlContext* context, uint32_t textureId) {
    const IGrDdiServices& services = GlServices();
    Grow(context, textureId + 1);
    ASSERT(!context->texArray[textureId]);
    // The stream names ids the engine made; one already gone has nothing to read.
    if (!services.textureExists(textureId)) {
        LogWrite(LOG_TYPE_DEBUG, "GlTextureCreate: texture %u does not exist", textureId);
        return nullptr;
    }
    GlTexture* t = new GlTexture{};
    t->context = context;
    t->m_textureId = textureId;
    t->nearestDistance = INFINITY;
    t->m_format = GL_TEXTURE_FORMAT_NONE;
    t->frame = context->frameNumber;
    GrTextureReadDesc(services, textureId, &t->m_type, &t->width, &t->height, &t->levels, &t->flags);
    t->levels = Max1(t->levels);
    bool renderTarget = (t->flags & DDI_TEXTURE_RENDER_TARGET) != 0;
    t->m_format = ChooseFormat(context, t, renderTarget);
    if (t->m_format == GL_TEXTURE_FORMAT_NONE)
        AssertFail("m_format != GR_FORMATS", ASSERT_FILE, __LINE__);
    if (renderTarget && !(context->texSupportedRenderTargets & (1u << t->m_format)))
        AssertFail("context->texSupportedRenderTargets & (1 << m_format)", ASSERT_FILE, __LINE__);
    const GlTextureFormat& row = FORMAT_TABLE[t->m_format];
    t->bits = row.bits;
    GLenum target = TargetOf(t->m_type);
    GL_CALL(glGetError)();
    GL_CALL(glGenTextures)(1, &t->name);
    GL_CALL(glBindTexture)(target, t->name);
    uint8_t* scratch = nullptr;
    if (row.internalFormat == GL_INVALID_ENUM) {
        MakePlaceholder(t, target);
    } else if (target != GL_TEXTURE_3D) {
        GL_CALL(glTexStorage2D)(target, (GLsizei)t->levels, row.internalFormat, (GLsizei)t->width,
                                (GLsizei)t->height);
        if (!StorageFailed(t, target) && !renderTarget) {
            if (t->m_type == DDI_TEXTURE_2D && !(t->flags & DDI_TEXTURE_TRANSFER_DEVICE)) {
                size_t total = 0;
                for (uint32_t i = 0; i < t->levels; ++i)
                    total += LevelBytes(t, i);
                t->m_buffer = (uint8_t*)malloc(total);
            } else {
                scratch = (uint8_t*)malloc(LevelBytes(t, 0));
            }
            Upload(t, scratch);
        }
    }
    if (t->name)
        RestoreActiveUnit(context, target);
    if (t->name && !(t->flags & DDI_TEXTURE_RENDER_TARGET) && (t->flags & DDI_TEXTURE_TRANSFER_DEVICE))
        services.textureTransferDone(textureId);
    free(scratch);
    SetFirstLevel(t, context->textureDetail);
    context->texArray[textureId] = t;
    context->texList.Link(t);
    services.idMarkCreated(context->devIndex, DDI_ID_TEXTURE, textureId);
    return t;
}

void GlFreeTexture(GlContext* context, uint32_t textureId) {
    GlTexture* t = GlTextureFind(context, textureId);
    if (!t)
        return;
    if ((t->flags & DDI_TEXTURE_RENDER_TARGET) && textureId == IGlDeviceGetRenderTarget(context))
        AssertFail("textureId != IGlDeviceGetRenderTarget(context)", ASSERT_FILE, __LINE__);
    Destroy(t);
    ASSERT(!context->texArray[textureId]);
}

uint32_t GlCreateTextures(GlContext* context, const void* record) {
    DdiCmdCreateTextures cmd = DdiRead<DdiCmdCreateTextures>(record);
    // The words follow the header; a count past the record is the front end's mistake.
    ASSERT(sizeof(cmd) + (uint64_t)cmd.wordCount * 4 <= cmd.hdr.size);
    Grow(context, 32 * cmd.wordCount + 1);
    const uint8_t* words = (const uint8_t*)record + sizeof(cmd);
    for (uint32_t w = 0; w < cmd.wordCount; ++w) {
        uint32_t word = DdiRead<uint32_t>(words + 4 * w);
        for (uint32_t b = 0; b < 32; ++b) {
            if (!(word >> b & 1))
                continue;
            GlTexture* t = Obtain(context, 32 * w + b);
            if (!t)
                continue;
            if (t->frame != context->frameNumber) {
                t->frame = context->frameNumber;
                context->textureBytesThisFrame += t->bytes;
            }
            MoveToTail(context, t);
        }
    }
    return DDI_RESULT_OK;
}

uint32_t GlUpdateTexture(GlContext* context, const void* record) {
    DdiCmdUpdateTexture cmd = DdiRead<DdiCmdUpdateTexture>(record);
    GlTexture* t = GlTextureFind(context, cmd.textureId);
    if (!t || !t->name)
        return DDI_RESULT_OK;
    GLTX_CHECK(t->m_buffer, "m_buffer");
    GLTX_CHECK(t->m_type == DDI_TEXTURE_2D, "m_type == DDI_TEXTURE_2D");
    const GlTextureFormat& row = FORMAT_TABLE[t->m_format];
    GLTX_CHECK(!(row.flags & GL_TEXTURE_FORMAT_COMPRESSED), "!(format.flags & FORMAT_COMPRESSED)");
    uint32_t rect[4] = {cmd.change[0], cmd.change[1], std::min(cmd.change[2], t->width),
                        std::min(cmd.change[3], t->height)};
    if (rect[0] >= rect[2] || rect[1] >= rect[3])
        return DDI_RESULT_OK;
    std::vector<void*> levels(t->levels);
    std::vector<uint32_t> pitches(t->levels);
    uint8_t* level = t->m_buffer;
    for (uint32_t i = 0; i < t->levels; ++i) {
        levels[i] = level;
        pitches[i] = Max1(t->width >> i) * t->bits / 8;
        level += LevelBytes(t, i);
    }
    const uint32_t pos[2] = {rect[0], rect[1]};
    const uint32_t dims[2] = {t->width, t->height};
    GlServices().textureBltRect(t->m_textureId, levels.data(), t->m_format, pos, dims, pitches.data(), rect,
                                t->levels);
    GL_CALL(glBindTexture)(GL_TEXTURE_2D, t->name);
    GL_CALL(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    // The rectangle of each level covers every texel the changed texels of level 0 reach:
    // the far edges round up, as the copy into the kept levels does.
    uint32_t x1 = rect[2], y1 = rect[3];
    for (uint32_t i = 0; i < t->levels; ++i) {
        uint32_t w = Max1(t->width >> i), h = Max1(t->height >> i);
        uint32_t x0 = std::min(rect[0] >> i, w - 1), y0 = std::min(rect[1] >> i, h - 1);
        uint32_t right = std::max(std::min(x1, w), x0 + 1), bottom = std::max(std::min(y1, h), y0 + 1);
        GL_CALL(glPixelStorei)(GL_UNPACK_ROW_LENGTH, (GLint)w);
        const uint8_t* source = (const uint8_t*)levels[i] + (size_t)y0 * pitches[i] + (size_t)x0 * t->bits / 8;
        GL_CALL(glTexSubImage2D)(GL_TEXTURE_2D, (GLint)i, (GLint)x0, (GLint)y0, (GLsizei)(right - x0),
                                 (GLsizei)(bottom - y0), row.format, row.type, source);
        x1 = (x1 + 1) >> 1;
        y1 = (y1 + 1) >> 1;
    }
    GL_CALL(glPixelStorei)(GL_UNPACK_ROW_LENGTH, 0);
    GL_CALL(glPixelStorei)(GL_UNPACK_ALIGNMENT, 4);
    RestoreActiveUnit(context, GL_TEXTURE_2D);
    return DDI_RESULT_OK;
}

uint32_t GlTextureGetTarget(GlContext* context, uint32_t textureId, bool requireTarget, uint32_t* format,
                            int32_t* width, int32_t* height, GLuint* color, GLuint* depth) {
    *color = 0;
    if (depth)
        *depth = 0;
    *format = GL_TEXTURE_FORMAT_NONE;
    *width = *height = 0;
    GlTexture* t = Obtain(context, textureId);
    if (!t)
        return DDI_RESULT_NO_MEMORY;
    *format = t->m_format;
    *width = (int32_t)t->width;
    *height = (int32_t)t->height;
    if (requireTarget && !(t->flags & DDI_TEXTURE_RENDER_TARGET))
        return DDI_RESULT_UNAVAILABLE;
    GLTX_CHECK(t->m_type == DDI_TEXTURE_2D, "m_type == DDI_TEXTURE_2D");
    if (!t->name)
        return DDI_RESULT_NO_MEMORY;
    *color = t->name;
    if (!depth)
        return DDI_RESULT_OK;
    if (!t->depth) {
        uint64_t key = (uint64_t)t->height << 32 | t->width;
        auto found = context->depthTextures.find(key);
        GlDepthTexture* shared = found != context->depthTextures.end() ? found->second : nullptr;
        if (!shared) {
            shared = new GlDepthTexture{(int32_t)t->width, (int32_t)t->height, 0, 0};
            GL_CALL(glGenTextures)(1, &shared->name);
            GL_CALL(glBindTexture)(GL_TEXTURE_2D, shared->name);
            GL_CALL(glTexStorage2D)(GL_TEXTURE_2D, 1, GL_DEPTH24_STENCIL8, (GLsizei)t->width, (GLsizei)t->height);
            RestoreActiveUnit(context, GL_TEXTURE_2D);
            context->depthTextures[key] = shared;
        }
        ++shared->m_refCount;
        t->depth = shared;
    }
    *depth = t->depth->name;
    return DDI_RESULT_OK;
}

bool GlTextureGetSize(GlContext* context, uint32_t textureId, int32_t* width, int32_t* height) {
    const GlTexture* t = GlTextureFind(context, textureId);
    *width = t ? (int32_t)t->width : 0;
    *height = t ? (int32_t)t->height : 0;
    return t != nullptr;
}

void GlBindTextures(GlContext* context, uint32_t count, const uint32_t* textureId, float distance) {
    uint32_t samplerCount = count;
    ASSERT(samplerCount <= SHADER_MAX_STAGES);
    while (context->texBoundCount < count)
        context->texBoundIds[context->texBoundCount++] = DDI_INVALID_ID;
    for (uint32_t i = context->texBoundCount; i-- > 0;) {
        if ((i >= count || textureId[i] == DDI_INVALID_ID) && context->texBoundIds[i] != DDI_INVALID_ID) {
            ActiveUnit(context, i);
            GL_CALL(glBindTexture)(GL_TEXTURE_2D, 0);
            context->texBoundIds[i] = DDI_INVALID_ID;
        }
    }
    for (uint32_t index = count; index-- > 0;) {
        uint32_t id = textureId[index];
        if (id == context->texBoundIds[index])
            continue;
        ASSERT(textureId[index] != DDI_INVALID_ID);
        GlTexture* t = Obtain(context, id);
        if (!t) {
            // Nothing to draw from: the unit is left empty.
            ActiveUnit(context, index);
            GL_CALL(glBindTexture)(GL_TEXTURE_2D, 0);
            context->texBoundIds[index] = DDI_INVALID_ID;
            continue;
        }
        MarkUsed(context, t, distance);
        MoveToTail(context, t);
        if (t->name) {
            ActiveUnit(context, index);
            GL_CALL(glBindTexture)(TargetOf(t->m_type), t->name);
        }
        context->texBoundIds[index] = id;
    }
}

void GlUnbindTextures(GlContext* context) {
    for (uint32_t i = context->texBoundCount; i-- > 0;) {
        if (context->texBoundIds[i] != DDI_INVALID_ID) {
            ActiveUnit(context, i);
            GL_CALL(glBindTexture)(GL_TEXTURE_2D, 0);
        }
    }
    context->texBoundCount = 0;
}

void GlTexturesRecreate(GlContext* context) {
    ComputeSupported(context);
    std::vector<GlTexture*> lost;
    for (GlTexture* t = context->texList.Head(); t; t = context->texList.Next(t))
        if (!t->name)
            lost.push_back(t);
    std::stable_sort(lost.begin(), lost.end(), [](const GlTexture* a, const GlTexture* b) {
        return GrTextureRecreatesBefore(a->flags & DDI_TEXTURE_RENDER_TARGET, a->flags & GR_TEXTURE_PRIORITY,
                                        a->bytes, b->flags & DDI_TEXTURE_RENDER_TARGET,
                                        b->flags & GR_TEXTURE_PRIORITY, b->bytes);
    });
    std::vector<uint32_t> ids;
    for (GlTexture* t : lost)
        ids.push_back(t->m_textureId);
    for (uint32_t id : ids) {
        Destroy(context->texArray[id]);
        GlTextureCreate(context, id);
    }
}

void GlTexturesDestroyAll(GlContext* context, uint32_t all) {
    if (!all)
        return;
    while (GlTexture* t = context->texList.Head())
        Destroy(t);
    context->texArray.Clear();
    context->texBoundCount = 0;
}

void GlSetTextureDetail(GlContext* context, uint32_t detail) {
    if (detail == context->textureDetail)
        return;
    context->textureDetail = detail;
    for (GlTexture* t = context->texList.Head(); t; t = context->texList.Next(t))
        SetFirstLevel(t, detail);
}
