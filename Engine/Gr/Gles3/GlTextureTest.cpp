#include "Engine/Gr/Gles3/GlTexture.h"

#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureCube.h"
#include "Engine/Gr/GrTextureDriver.h"
#include "Engine/Gr/Gles3/GlDevice.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <string.h>

namespace {

uint32_t Dispatch(GlContext* context, const void* record) {
    uint32_t advance;
    return GlDdiDispatch(context->devIndex, context, record, &advance);
}

uint32_t IdOf(HGrTexture texture) {
    return IGrTextureGetId(IGrTextureGet(texture));
}

CIGrTexture2dData* DataOf(HGrTexture texture) {
    return dynamic_cast<CIGrTexture2dData*>(IGrObjectGetData(IGrTextureGet(texture)));
}

// Deterministic bytes, different for every format and level.
void Fill(void* bits, size_t bytes, uint32_t seed) {
    uint32_t x = seed * 2654435761u + 12345;
    uint8_t* p = (uint8_t*)bits;
    for (size_t i = 0; i < bytes; ++i) {
        x = x * 1103515245u + 12345;
        p[i] = (uint8_t)(x >> 16);
    }
}

size_t LevelBytes(uint32_t format, Coord2u dims, uint32_t level) {
    Coord2u d = {std::max(1u, dims.x >> level), std::max(1u, dims.y >> level)};
    Coord2u block;
    ImgFmtGetBlockSize(&block, format);
    uint32_t bx = (d.x + block.x - 1) / block.x, by = (d.y + block.y - 1) / block.y;
    return (size_t)bx * by * block.x * block.y * ImgFmtGetBitCount(format) / 8;
}

GLuint Compile(GLenum type, const char* text) {
    GLuint shader = GL_CALL(glCreateShader)(type);
    GL_CALL(glShaderSource)(shader, 1, &text, nullptr);
    GL_CALL(glCompileShader)(shader);
    GLint ok = 0;
    GL_CALL(glGetShaderiv)(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok) << text;
    return shader;
}

// Draws texel (x, y) of a level of the texture on unit 0 into pixel (x, y) of an RGBA8
// target as texel * scale + bias, and reads the pixels back in texel order.
class TexelReader {
public:
    TexelReader() {
        const char* vs = "#version 300 es\n"
                         "void main() {\n"
                         "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
                         "  gl_Position = vec4(p, 0.0, 1.0);\n"
                         "}\n";
        const char* fs = "#version 300 es\n"
                         "precision highp float;\n"
                         "uniform highp sampler2D t;\n"
                         "uniform int level;\n"
                         "uniform vec4 scale, bias;\n"
                         "out vec4 color;\n"
                         "void main() { color = texelFetch(t, ivec2(gl_FragCoord.xy), level) * scale + bias; }\n";
        m_program = GL_CALL(glCreateProgram)();
        GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
        GL_CALL(glAttachShader)(m_program, v);
        GL_CALL(glAttachShader)(m_program, f);
        GL_CALL(glLinkProgram)(m_program);
        GL_CALL(glDeleteShader)(v);
        GL_CALL(glDeleteShader)(f);
        GL_CALL(glGenVertexArrays)(1, &m_vao);
        GL_CALL(glGenFramebuffers)(1, &m_framebuffer);
    }
    ~TexelReader() {
        GL_CALL(glDeleteProgram)(m_program);
        GL_CALL(glDeleteVertexArrays)(1, &m_vao);
        GL_CALL(glDeleteFramebuffers)(1, &m_framebuffer);
    }
    // Into the bound framebuffer, w x h pixels from its corner.
    void Draw(GlContext* context, GLuint texture, uint32_t level, uint32_t w, uint32_t h, const float scale[4],
              const float bias[4]) {
        GL_CALL(glActiveTexture)(GL_TEXTURE0);
        context->activeTextureUnit = 0;
        GL_CALL(glBindTexture)(GL_TEXTURE_2D, texture);
        GL_CALL(glViewport)(0, 0, (GLsizei)w, (GLsizei)h);
        // Whatever the driver's render states left on.
        GL_CALL(glDisable)(GL_BLEND);
        GL_CALL(glDisable)(GL_DEPTH_TEST);
        GL_CALL(glDisable)(GL_CULL_FACE);
        GL_CALL(glDisable)(GL_SCISSOR_TEST);
        GL_CALL(glDisable)(GL_STENCIL_TEST);
        GL_CALL(glColorMask)(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        GL_CALL(glBindSampler)(0, 0);
        GL_CALL(glUseProgram)(m_program);
        GL_CALL(glUniform1i)(GL_CALL(glGetUniformLocation)(m_program, "t"), 0);
        GL_CALL(glUniform1i)(GL_CALL(glGetUniformLocation)(m_program, "level"), (GLint)level);
        GL_CALL(glUniform4fv)(GL_CALL(glGetUniformLocation)(m_program, "scale"), 1, scale);
        GL_CALL(glUniform4fv)(GL_CALL(glGetUniformLocation)(m_program, "bias"), 1, bias);
        GL_CALL(glBindVertexArray)(m_vao);
        GL_CALL(glDrawArrays)(GL_TRIANGLES, 0, 3);
        GL_CALL(glBindVertexArray)(0);
        GL_CALL(glUseProgram)(0);
        GL_CALL(glBindTexture)(GL_TEXTURE_2D, 0);
    }
    // RGBA bytes of w x h texels.
    std::vector<uint8_t> Read(GlContext* context, GLuint texture, uint32_t level, uint32_t w, uint32_t h,
                              const float scale[4], const float bias[4]) {
        GLuint target = 0;
        GL_CALL(glGenTextures)(1, &target);
        GL_CALL(glActiveTexture)(GL_TEXTURE0);
        context->activeTextureUnit = 0;
        GL_CALL(glBindTexture)(GL_TEXTURE_2D, target);
        GL_CALL(glTexStorage2D)(GL_TEXTURE_2D, 1, GL_RGBA8, (GLsizei)w, (GLsizei)h);
        GL_CALL(glBindFramebuffer)(GL_FRAMEBUFFER, m_framebuffer);
        GL_CALL(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        EXPECT_EQ(GL_CALL(glCheckFramebufferStatus)(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
        Draw(context, texture, level, w, h, scale, bias);
        std::vector<uint8_t> pixels((size_t)w * h * 4);
        GL_CALL(glPixelStorei)(GL_PACK_ALIGNMENT, 1);
        GL_CALL(glReadPixels)(0, 0, (GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        GL_CALL(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        GL_CALL(glDeleteTextures)(1, &target);
        context->boundFramebuffer = 0;
        return pixels;
    }
    std::vector<uint8_t> Read(GlContext* context, GLuint texture, uint32_t level, uint32_t w, uint32_t h) {
        const float one[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 0};
        return Read(context, texture, level, w, h, one, zero);
    }

private:
    GLuint m_program = 0, m_vao = 0, m_framebuffer = 0;
};

// RGBA bytes of a level read back by attaching it to a framebuffer (colour-renderable only).
std::vector<uint8_t> ReadAttached(GLenum target, GLuint texture, uint32_t level, uint32_t w, uint32_t h) {
    GLuint framebuffer = 0;
    GL_CALL(glGenFramebuffers)(1, &framebuffer);
    GL_CALL(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    GL_CALL(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, (GLint)level);
    EXPECT_EQ(GL_CALL(glCheckFramebufferStatus)(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    std::vector<uint8_t> pixels((size_t)w * h * 4);
    GL_CALL(glPixelStorei)(GL_PACK_ALIGNMENT, 1);
    GL_CALL(glReadPixels)(0, 0, (GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    GL_CALL(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    GL_CALL(glDeleteFramebuffers)(1, &framebuffer);
    return pixels;
}

// The image library's conversion of one level into the stored format, as RGBA bytes (ABGR
// 8888, BGR 888 and UV 88 hold their first GL channel first; what a format lacks is 255).
std::vector<uint8_t> ReferenceRgba(void** bits, uint32_t format, uint32_t stored, Coord2u dims, uint32_t levels,
                                   uint32_t level) {
    void** converted = GrImageCreate(stored, dims, levels, nullptr);
    if (format == stored)
        for (uint32_t i = 0; i < levels; ++i)
            memcpy(converted[i], bits[i], LevelBytes(format, dims, i));
    else
        EXPECT_TRUE(GrImageBlt(converted, nullptr, stored, bits, nullptr, format, dims, levels, 0));
    Coord2u d = {std::max(1u, dims.x >> level), std::max(1u, dims.y >> level)};
    size_t count = (size_t)d.x * d.y;
    uint32_t bytes = ImgFmtGetBitCount(stored) / 8;
    std::vector<uint8_t> rgba(count * 4, 255);
    const uint8_t* p = (const uint8_t*)converted[level];
    for (size_t k = 0; k < count; ++k)
        memcpy(&rgba[k * 4], p + k * bytes, bytes);
    GrImageFree(converted);
    return rgba;
}

class GlTextureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GlTestUseOffscreen(); }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GlTestOpenDevice(16, 16, &m_device, &m_context));
    }
    void TearDown() override {
        for (HGrTexture texture : m_textures)
            HandleClose(texture);
        m_textures.clear();
        for (HGrTextureCube cube : m_cubes)
            HandleClose(cube);
        m_cubes.clear();
        if (m_device)
            HandleClose(m_device);
        EXPECT_EQ(GlEglGetRefCount(), 0u);
        IGrIdShutdown();
        OsSdlRelease();
    }
    HGrTexture Keep(HGrTexture texture) {
        m_textures.push_back(texture);
        return texture;
    }
    // A texture of random pixels; the level slots stay the caller's.
    // A texture of random pixels, one level or the full chain; the level slots stay the caller's.
    HGrTexture Make(uint32_t format, Coord2u dims, uint32_t levels, void*** bits) {
        *bits = GrImageCreate(format, dims, levels, nullptr);
        for (uint32_t i = 0; i < levels; ++i)
            Fill((*bits)[i], LevelBytes(format, dims, i), format * 16 + i);
        return Keep(GrTextureCreate(*bits, format, dims, levels, levels == 1 ? (uint32_t)GR_TEXTURE_ONE_LEVEL : 0u));
    }
    GlTexture* Object(HGrTexture texture) { return GlTextureFind(m_context, IdOf(texture)); }
    GlTexture* Create(HGrTexture texture) { return GlTextureCreate(m_context, IdOf(texture)); }
    GLuint BoundOn(uint32_t unit) {
        GLint name = 0;
        GL_CALL(glActiveTexture)(GL_TEXTURE0 + unit);
        GL_CALL(glGetIntegerv)(GL_TEXTURE_BINDING_2D, &name);
        GL_CALL(glActiveTexture)(GL_TEXTURE0 + m_context->activeTextureUnit);
        return (GLuint)name;
    }

    HGrDevice m_device = nullptr;
    GlContext* m_context = nullptr;
    std::vector<HGrTexture> m_textures;
    std::vector<HGrTextureCube> m_cubes;
};

}  // namespace

// The table: only R 32F, INTZ, ABGR 8888, BGR 888 and UV 88 have GL storage; INTZ and the
// two colour formats can be drawn into.
TEST_F(GlTextureTest, TheSupportedSetsFollowTheFormatTable) {
    EXPECT_EQ(m_context->texSupported, (1u << 7) | (1u << 23) | (1u << 24) | (1u << 25) | (1u << 26));
    EXPECT_EQ(m_context->texSupportedRenderTargets, (1u << 23) | (1u << 24) | (1u << 25));
    EXPECT_EQ(GlTextureGetFormat(26).internalFormat, (GLenum)GL_RG8_SNORM);
    EXPECT_EQ(GlTextureGetFormat(15).flags, GL_TEXTURE_FORMAT_COMPRESSED);
    EXPECT_EQ(GlTextureGetFormat(27).internalFormat, (GLenum)GL_INVALID_ENUM);
}

// Every format but INTZ goes through its fallback chain to a stored format, and each level
// sampled back on Mesa equals the image library's conversion of the source pixels. Odd
// sizes catch rows that GL would read 4-byte aligned.
TEST_F(GlTextureTest, EveryFormatIsUploadedThroughItsChainAndSampledBack) {
    struct Case {
        uint32_t format;
        uint32_t stored;
        Coord2u dims;
    };
    // P 8 is absent: textures are never paletted. Rows of the small levels (2 x 4 of 24 bits, 1 x 2 of 16 bits) are no multiple of 4 bytes.
    const Coord2u plain = {4, 8}, blocks = {8, 8};
    const Case cases[] = {
        {GR_FORMAT_ARGB_8888, 24, plain}, {GR_FORMAT_XRGB_8888, 25, plain}, {GR_FORMAT_ARGB_4444, 24, plain},
        {GR_FORMAT_ARGB_1555, 24, plain}, {GR_FORMAT_RGB_888, 25, plain},   {GR_FORMAT_RGB_565, 25, plain},
        {GR_FORMAT_RGB_555, 25, plain},   {GR_FORMAT_R_32F, 7, plain},      {GR_FORMAT_AL_88, 24, plain},
        {GR_FORMAT_AL_44, 24, plain},     {GR_FORMAT_AL_8, 24, plain},      {GR_FORMAT_L_8, 25, plain},
        {GR_FORMAT_A_8, 24, plain},       {GR_FORMAT_VU_88, 26, plain},
        {GR_FORMAT_DXT1, 24, blocks},     {GR_FORMAT_DXT2, 24, blocks},     {GR_FORMAT_DXT3, 24, blocks},
        {GR_FORMAT_DXT4, 24, blocks},     {GR_FORMAT_DXT5, 24, blocks},     {GR_FORMAT_DXTA, 24, blocks},
        {GR_FORMAT_DXTL, 25, blocks},     {GR_FORMAT_DXTN, 24, blocks},     {GR_FORMAT_ABGR_8888, 24, plain},
        {GR_FORMAT_BGR_888, 25, plain},   {GR_FORMAT_UV_88, 26, plain},
    };
    TexelReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        const uint32_t levels = GrImageGetLevelCount(c.dims);
        void** bits = nullptr;
        if (c.format == GR_FORMAT_R_32F) {
            // Values a byte can hold exactly, so the read-back compares bit for bit.
            bits = GrImageCreate(c.format, c.dims, levels, nullptr);
            for (uint32_t i = 0; i < levels; ++i) {
                float* f = (float*)bits[i];
                size_t n = LevelBytes(c.format, c.dims, i) / 4;
                for (size_t k = 0; k < n; ++k)
                    f[k] = (float)((k * 37 + i * 11) % 256) / 255.0f;
            }
            Keep(GrTextureCreate(bits, c.format, c.dims, levels, 0));
        } else {
            Make(c.format, c.dims, levels, &bits);
        }
        GlTexture* t = Create(m_textures.back());
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->name, 0u);
        EXPECT_EQ(t->m_format, c.stored);
        EXPECT_EQ(t->levels, levels);
        ASSERT_NE(t->m_buffer, nullptr);
        for (uint32_t level = 0; level < levels; ++level) {
            SCOPED_TRACE(testing::Message() << "level " << level);
            uint32_t w = std::max(1u, c.dims.x >> level), h = std::max(1u, c.dims.y >> level);
            if (c.stored == GR_FORMAT_UV_88) {
                // Signed bytes sampled as max(b / 127, -1), written as v / 2 + 1/2.
                const float half[4] = {0.5f, 0.5f, 0, 0}, offset[4] = {0.5f, 0.5f, 0, 1};
                std::vector<uint8_t> got = reader.Read(m_context, t->name, level, w, h, half, offset);
                std::vector<uint8_t> uv = ReferenceRgba(bits, c.format, GR_FORMAT_UV_88, c.dims, levels, level);
                const int8_t* s = (const int8_t*)uv.data();
                for (size_t k = 0; k < (size_t)w * h; ++k) {
                    for (int ch = 0; ch < 2; ++ch) {
                        float v = std::max(s[k * 4 + ch] / 127.0f, -1.0f) * 0.5f + 0.5f;
                        EXPECT_NEAR(got[k * 4 + ch], v * 255.0f, 1.0) << k << " " << ch;
                    }
                }
                continue;
            }
            std::vector<uint8_t> got = reader.Read(m_context, t->name, level, w, h);
            if (c.format == GR_FORMAT_R_32F) {
                const float* f = (const float*)bits[level];
                for (size_t k = 0; k < (size_t)w * h; ++k) {
                    EXPECT_EQ(got[k * 4], (uint8_t)lroundf(f[k] * 255.0f)) << k;
                    EXPECT_EQ(got[k * 4 + 3], 255) << k;
                }
                continue;
            }
            std::vector<uint8_t> want = ReferenceRgba(bits, c.format, c.stored, c.dims, levels, level);
            for (size_t k = 0; k < want.size(); ++k)
                EXPECT_EQ(got[k], want[k]) << "texel " << k / 4 << " channel " << k % 4;
        }
        GrImageFree(bits);
    }
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
}

// Every face and level of a cube texture reaches its GL face.
TEST_F(GlTextureTest, ACubeTextureUploadsEveryFace) {
    const Coord2u dims = {4, 4};
    void** faces[6];
    for (uint32_t f = 0; f < 6; ++f) {
        faces[f] = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 2, nullptr);
        for (uint32_t i = 0; i < 2; ++i)
            Fill(faces[f][i], LevelBytes(GR_FORMAT_ARGB_8888, dims, i), 40 + f * 2 + i);
    }
    std::vector<uint32_t> want[6][2];
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t i = 0; i < 2; ++i)
            want[f][i].assign((const uint32_t*)faces[f][i], (const uint32_t*)faces[f][i] + (16 >> (2 * i)));
    HGrTextureCube cube = GrTextureCubeCreate(faces, GR_FORMAT_ARGB_8888, dims, 2, 0);
    for (void** face : faces)
        GrImageFree(face);
    ASSERT_NE(cube, nullptr);
    m_cubes.push_back(cube);
    uint32_t id = IGrTextureGetId(IGrTextureCubeGet(cube));
    GlTexture* t = GlTextureCreate(m_context, id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_type, (uint32_t)DDI_TEXTURE_CUBE);
    EXPECT_EQ(t->m_buffer, nullptr);
    for (uint32_t f = 0; f < 6; ++f) {
        for (uint32_t level = 0; level < 2; ++level) {
            uint32_t w = dims.x >> level;
            std::vector<uint8_t> got = ReadAttached(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, t->name, level, w, w);
            for (size_t k = 0; k < (size_t)w * w; ++k) {
                uint32_t p = want[f][level][k];
                uint32_t abgr = got[k * 4] << 16 | got[k * 4 + 1] << 8 | got[k * 4 + 2] | (uint32_t)got[k * 4 + 3] << 24;
                EXPECT_EQ(abgr, p) << "face " << f << " level " << level << " texel " << k;
            }
        }
    }
}

// A render target never takes a 16-bit format: XRGB 8888 becomes BGR 888, ARGB 8888 ABGR 8888.
TEST_F(GlTextureTest, RenderTargetsTakeTheirFormatAlongTheChain) {
    struct Case {
        bool alpha;
        uint32_t stored;
        GLenum internalFormat;
    };
    for (const Case& c : {Case{false, 25, GL_RGB8}, Case{true, 24, GL_RGBA8}}) {
        HGrTexture target = Keep(GrTextureCreateRenderTarget({8, 4}, c.alpha));
        uint32_t format;
        int32_t width, height;
        GLuint color, depth;
        EXPECT_EQ(GlTextureGetTarget(m_context, IdOf(target), true, &format, &width, &height, &color, &depth),
                  DDI_RESULT_OK);
        EXPECT_EQ(format, c.stored);
        EXPECT_EQ(GlTextureGetFormat(format).internalFormat, c.internalFormat);
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 4);
        EXPECT_NE(color, 0u);
        EXPECT_NE(depth, 0u);
        EXPECT_EQ(Object(target)->m_buffer, nullptr);
    }
}

// One depth texture per size, shared, and deleted with its last target.
TEST_F(GlTextureTest, TargetsOfOneSizeShareOneDepthTexture) {
    HGrTexture a = Keep(GrTextureCreateRenderTarget({512, 512}, true));
    HGrTexture b = Keep(GrTextureCreateRenderTarget({512, 512}, false));
    HGrTexture c = Keep(GrTextureCreateRenderTarget({256, 512}, true));
    uint32_t format;
    int32_t width, height;
    GLuint color, depthA, depthB, depthC;
    ASSERT_EQ(GlTextureGetTarget(m_context, IdOf(a), true, &format, &width, &height, &color, &depthA), 0u);
    ASSERT_EQ(GlTextureGetTarget(m_context, IdOf(b), true, &format, &width, &height, &color, &depthB), 0u);
    ASSERT_EQ(GlTextureGetTarget(m_context, IdOf(c), true, &format, &width, &height, &color, &depthC), 0u);
    EXPECT_EQ(depthA, depthB);
    EXPECT_NE(depthA, depthC);
    EXPECT_EQ(m_context->depthTextures.size(), 2u);
    // Asking again takes no second reference.
    ASSERT_EQ(GlTextureGetTarget(m_context, IdOf(a), true, &format, &width, &height, &color, &depthA), 0u);
    EXPECT_EQ(Object(a)->depth->m_refCount, 2u);
    GlFreeTexture(m_context, IdOf(a));
    EXPECT_TRUE(GL_CALL(glIsTexture)(depthB));
    GlFreeTexture(m_context, IdOf(b));
    EXPECT_FALSE(GL_CALL(glIsTexture)(depthB));
    EXPECT_EQ(m_context->depthTextures.size(), 1u);
    EXPECT_EQ(Object(a), nullptr);
}

// Without a depth request no depth texture is made; a plain texture is no target (7); an id
// the engine does not know has no GL texture (8).
TEST_F(GlTextureTest, TargetRequestsThatAreRefused) {
    void** bits;
    HGrTexture plain = Make(GR_FORMAT_ARGB_8888, {4, 4}, 1, &bits);
    GrImageFree(bits);
    HGrTexture target = Keep(GrTextureCreateRenderTarget({4, 4}, true));
    uint32_t format;
    int32_t width, height;
    GLuint color = 1;
    EXPECT_EQ(GlTextureGetTarget(m_context, IdOf(plain), true, &format, &width, &height, &color, nullptr),
              DDI_RESULT_UNAVAILABLE);
    EXPECT_EQ(color, 0u);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(GlTextureGetTarget(m_context, IdOf(plain), false, &format, &width, &height, &color, nullptr),
              DDI_RESULT_OK);
    EXPECT_EQ(GlTextureGetTarget(m_context, IdOf(target), true, &format, &width, &height, &color, nullptr),
              DDI_RESULT_OK);
    EXPECT_TRUE(m_context->depthTextures.empty());
    EXPECT_EQ(GlTextureGetTarget(m_context, 5000, true, &format, &width, &height, &color, nullptr),
              DDI_RESULT_NO_MEMORY);
    EXPECT_EQ(GlTextureFind(m_context, 5000), nullptr);
}

// Updates re-upload the changed rectangle of every level from the kept copy: left >= right
// changes nothing, a rectangle beyond the texture is clamped, and a level's rectangle covers
// every texel the change reaches (its far edge rounds up).
TEST_F(GlTextureTest, UpdatesUploadTheChangedRectangleOfEveryLevel) {
    const Coord2u dims = {8, 8};
    void** bits;
    HGrTexture texture = Make(GR_FORMAT_ABGR_8888, dims, 4, &bits);
    GlTexture* t = Create(texture);
    ASSERT_NE(t, nullptr);
    CIGrTexture2dData* data = DataOf(texture);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->m_bits, nullptr);
    TexelReader reader;
    auto texel = [](const std::vector<uint8_t>& rgba, uint32_t w, uint32_t x, uint32_t y) {
        uint32_t v;
        memcpy(&v, &rgba[(y * w + x) * 4], 4);
        return v;
    };
    auto stored = [&](uint32_t level, uint32_t w, uint32_t x, uint32_t y) {
        return ((const uint32_t*)data->m_bits[level])[y * w + x];
    };
    auto update = [&](uint32_t l, uint32_t top, uint32_t r, uint32_t b) {
        DdiCmdUpdateTexture cmd = {{sizeof(cmd), DDI_CMD_UPDATE_TEXTURE}, IdOf(texture), {l, top, r, b}};
        EXPECT_EQ(Dispatch(m_context, &cmd), DDI_RESULT_OK);
    };
    std::vector<uint8_t> before0 = reader.Read(m_context, t->name, 0, 8, 8);
    std::vector<uint8_t> before1 = reader.Read(m_context, t->name, 1, 4, 4);
    // New pixels in the engine's copy, told in pieces.
    Fill(data->m_bits[0], 8 * 8 * 4, 777);
    Fill(data->m_bits[1], 4 * 4 * 4, 778);
    update(3, 0, 3, 8);
    EXPECT_EQ(reader.Read(m_context, t->name, 0, 8, 8), before0);
    EXPECT_EQ(reader.Read(m_context, t->name, 1, 4, 4), before1);
    update(1, 1, 100, 100);
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
    std::vector<uint8_t> after0 = reader.Read(m_context, t->name, 0, 8, 8);
    std::vector<uint8_t> after1 = reader.Read(m_context, t->name, 1, 4, 4);
    EXPECT_EQ(texel(after0, 8, 0, 0), texel(before0, 8, 0, 0));
    EXPECT_EQ(texel(after0, 8, 0, 5), texel(before0, 8, 0, 5));
    for (uint32_t y = 1; y < 8; ++y)
        for (uint32_t x = 1; x < 8; ++x)
            EXPECT_EQ(texel(after0, 8, x, y), stored(0, 8, x, y)) << x << "," << y;
    // Level 1 from the copy the services refreshed, its last column included.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(texel(after1, 4, x, y), ((const uint32_t*)t->m_buffer)[64 + y * 4 + x]) << x << "," << y;
    EXPECT_NE(texel(after1, 4, 3, 3), texel(before1, 4, 3, 3));
    GrImageFree(bits);
    GLint rowLength = -1;
    GL_CALL(glGetIntegerv)(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(rowLength, 0);
}

// An update of an id without an object does nothing.
TEST_F(GlTextureTest, AnUpdateOfAnUnknownIdDoesNothing) {
    DdiCmdUpdateTexture cmd = {{sizeof(cmd), DDI_CMD_UPDATE_TEXTURE}, 3000, {0, 0, 4, 4}};
    EXPECT_EQ(Dispatch(m_context, &cmd), DDI_RESULT_OK);
    EXPECT_EQ(GlTextureFind(m_context, 3000), nullptr);
}

// Binding (a, none) after (a, b, c) leaves unit 0 alone and empties units 1 and 2; a
// texture made meanwhile does not disturb the unit it was made on.
TEST_F(GlTextureTest, BindingsChangeOnlyTheUnitsThatDiffer) {
    HGrTexture textures[4];
    for (uint32_t i = 0; i < 4; ++i) {
        void** bits;
        textures[i] = Make(GR_FORMAT_ABGR_8888, {4, 4}, 1, &bits);
        GrImageFree(bits);
    }
    const uint32_t first[3] = {IdOf(textures[0]), IdOf(textures[1]), IdOf(textures[2])};
    GlBindTextures(m_context, 3, first, 10.0f);
    EXPECT_EQ(m_context->texBoundCount, 3u);
    for (uint32_t unit = 0; unit < 3; ++unit)
        EXPECT_EQ(BoundOn(unit), Object(textures[unit])->name) << unit;
    EXPECT_FLOAT_EQ(Object(textures[0])->nearestDistance, 10.0f);
    // Made on the active unit, which keeps its texture.
    uint32_t active = m_context->activeTextureUnit;
    ASSERT_NE(Create(textures[3]), nullptr);
    EXPECT_EQ(BoundOn(active), Object(textures[active])->name);

    const uint32_t second[2] = {IdOf(textures[0]), DDI_INVALID_ID};
    GlBindTextures(m_context, 2, second, 4.0f);
    EXPECT_EQ(BoundOn(0), Object(textures[0])->name);
    EXPECT_EQ(BoundOn(1), 0u);
    EXPECT_EQ(BoundOn(2), 0u);
    EXPECT_EQ(m_context->texBoundIds[0], first[0]);
    EXPECT_EQ(m_context->texBoundIds[1], DDI_INVALID_ID);
    EXPECT_EQ(m_context->texBoundIds[2], DDI_INVALID_ID);
    // Same frame, unit 0 skipped: the distance is not lowered by a bind that did not happen.
    EXPECT_FLOAT_EQ(Object(textures[0])->nearestDistance, 10.0f);
    // A bind that happened moves its texture to the end of the list, a skipped one does not.
    EXPECT_EQ(m_context->texList.Tail(), Object(textures[3]));
    GlBindTextures(m_context, 2, first + 1, 4.0f);
    EXPECT_EQ(m_context->texList.Tail(), Object(textures[1]));

    GlUnbindTextures(m_context);
    EXPECT_EQ(m_context->texBoundCount, 0u);
    EXPECT_EQ(BoundOn(0), 0u);
}

// A freed texture leaves the unit records; its id made again is bound again.
TEST_F(GlTextureTest, AFreedTextureLeavesTheUnitRecords) {
    void** bits;
    HGrTexture texture = Make(GR_FORMAT_ABGR_8888, {4, 4}, 1, &bits);
    GrImageFree(bits);
    const uint32_t ids[1] = {IdOf(texture)};
    GlBindTextures(m_context, 1, ids, 1.0f);
    DdiCmdFreeId free = {{sizeof(free), DDI_CMD_FREE_ID}, DDI_ID_TEXTURE, ids[0]};
    EXPECT_EQ(Dispatch(m_context, &free), DDI_RESULT_OK);
    EXPECT_EQ(Object(texture), nullptr);
    EXPECT_EQ(m_context->texBoundIds[0], DDI_INVALID_ID);
    GlBindTextures(m_context, 1, ids, 1.0f);
    ASSERT_NE(Object(texture), nullptr);
    EXPECT_EQ(BoundOn(0), Object(texture)->name);
    // Freeing what is gone is no error.
    EXPECT_EQ(Dispatch(m_context, &free), DDI_RESULT_OK);
    EXPECT_EQ(Dispatch(m_context, &free), DDI_RESULT_OK);
}

// The creation command makes the named objects, counts their bytes once per frame and moves
// them to the end of the list.
TEST_F(GlTextureTest, TheCreationCommandMakesAndCountsTextures) {
    void** bits;
    HGrTexture a = Make(GR_FORMAT_ABGR_8888, {16, 16}, 1, &bits);
    GrImageFree(bits);
    HGrTexture b = Make(GR_FORMAT_ABGR_8888, {8, 8}, 1, &bits);
    GrImageFree(bits);
    uint32_t idA = IdOf(a), idB = IdOf(b);
    uint32_t words = std::max(idA, idB) / 32 + 1;
    std::vector<uint8_t> record(sizeof(DdiCmdCreateTextures) + words * 4, 0);
    DdiCmdCreateTextures cmd = {{(uint32_t)record.size(), DDI_CMD_CREATE_TEXTURES}, words};
    memcpy(record.data(), &cmd, sizeof(cmd));
    uint32_t* bitWords = (uint32_t*)(record.data() + sizeof(cmd));
    bitWords[idB / 32] |= 1u << (idB % 32);
    bitWords[idA / 32] |= 1u << (idA % 32);
    uint32_t bytes = m_context->textureBytesThisFrame;
    EXPECT_EQ(Dispatch(m_context, record.data()), DDI_RESULT_OK);
    ASSERT_NE(Object(a), nullptr);
    ASSERT_NE(Object(b), nullptr);
    EXPECT_EQ(Object(a)->bytes, 16u * 16 * 4);
    // Made this frame: stamped, not counted again.
    EXPECT_EQ(m_context->textureBytesThisFrame, bytes);
    ++m_context->frameNumber;
    EXPECT_EQ(Dispatch(m_context, record.data()), DDI_RESULT_OK);
    EXPECT_EQ(m_context->textureBytesThisFrame, bytes + 16 * 16 * 4 + 8 * 8 * 4);
    EXPECT_EQ(Dispatch(m_context, record.data()), DDI_RESULT_OK);
    EXPECT_EQ(m_context->textureBytesThisFrame, bytes + 16 * 16 * 4 + 8 * 8 * 4);
    EXPECT_GE(m_context->texArray.Count(), 32 * words + 1);
}

// The detail setting moves the first level of the estimate, one less with REDUCE_LESS.
TEST_F(GlTextureTest, TheDetailSettingChangesOnlyTheEstimates) {
    void** bits;
    HGrTexture chain = Make(GR_FORMAT_ABGR_8888, {64, 32}, 7, &bits);
    GrImageFree(bits);
    bits = GrImageCreate(GR_FORMAT_ABGR_8888, {64, 32}, 7, nullptr);
    HGrTexture less = Keep(GrTextureCreate(bits, GR_FORMAT_ABGR_8888, {64, 32}, 7, GR_TEXTURE_REDUCE_LESS));
    GrImageFree(bits);
    bits = GrImageCreate(GR_FORMAT_ABGR_8888, {64, 32}, 1, nullptr);
    HGrTexture single = Keep(GrTextureCreate(bits, GR_FORMAT_ABGR_8888, {64, 32}, 1, GR_TEXTURE_ONE_LEVEL));
    GrImageFree(bits);
    GlTexture* tc = Create(chain);
    GlTexture* tl = Create(less);
    GlTexture* ts = Create(single);
    ASSERT_TRUE(tc && tl && ts);
    struct Case {
        uint32_t detail;
        uint32_t chainFirst, lessFirst;
    };
    ASSERT_EQ(tc->levels, 7u);
    ASSERT_EQ(ts->levels, 1u);
    for (const Case& c : {Case{0, 0, 0}, Case{2, 2, 1}, Case{9, 6, 6}, Case{1, 1, 0}}) {
        GlSetTextureDetail(m_context, c.detail);
        EXPECT_EQ(tc->firstLevel, c.chainFirst) << c.detail;
        EXPECT_EQ(tl->firstLevel, c.lessFirst) << c.detail;
        EXPECT_EQ(tc->bytes, (std::max(1u, 32u >> c.chainFirst) * std::max(1u, 64u >> c.chainFirst) * 4) * 4 / 3)
            << c.detail;
        EXPECT_EQ(ts->firstLevel, 0u);
        EXPECT_EQ(ts->bytes, 64u * 32 * 4);
    }
}

// A texture without a GL texture is made again at a surface re-creation; the others keep
// theirs.
TEST_F(GlTextureTest, RecreationRemakesOnlyTexturesWithoutAGlTexture) {
    void** bits;
    HGrTexture lost = Make(GR_FORMAT_ABGR_8888, {4, 4}, 1, &bits);
    GrImageFree(bits);
    HGrTexture kept = Make(GR_FORMAT_ABGR_8888, {4, 4}, 1, &bits);
    GrImageFree(bits);
    GlTexture* l = Create(lost);
    GlTexture* k = Create(kept);
    ASSERT_TRUE(l && k);
    GLuint keptName = k->name;
    GL_CALL(glDeleteTextures)(1, &l->name);
    l->name = 0;
    GlTexturesRecreate(m_context);
    EXPECT_EQ(Object(kept), k);
    EXPECT_EQ(k->name, keptName);
    ASSERT_NE(Object(lost), nullptr);
    EXPECT_NE(Object(lost)->name, 0u);
    EXPECT_TRUE(GrTextureRecreatesBefore(true, false, 1, false, true, 100));
    EXPECT_TRUE(GrTextureRecreatesBefore(false, true, 1, false, false, 100));
    EXPECT_TRUE(GrTextureRecreatesBefore(false, false, 100, false, false, 1));
}

// A texture render target drawn into and read back through the front end.
TEST_F(GlTextureTest, ATextureRenderTargetIsReadBack) {
    const Coord2u dims = {16, 16};
    void** bits = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    uint32_t* p = (uint32_t*)bits[0];
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            p[y * 16 + x] = 0xFF000000u | (x * 17) << 16 | (y * 17) << 8 | ((x / 4 + y / 4) % 2 ? 0xC0 : 0x20);
    HGrTexture source = Keep(GrTextureCreate(bits, GR_FORMAT_ARGB_8888, dims, 1, 0));
    GrImageFree(bits);
    HGrTexture target = Keep(GrTextureCreateRenderTarget(dims, true));
    GlTexture* s = Create(source);
    ASSERT_NE(s, nullptr);
    DdiCmdSetRenderTarget set = {{sizeof(set), DDI_CMD_SET_RENDER_TARGET}, IdOf(target), DDI_INVALID_ID, 1};
    ASSERT_EQ(Dispatch(m_context, &set), DDI_RESULT_OK);
    // The source drawn into the target, green halved; read back top row first.
    TexelReader reader;
    const float scale[4] = {1, 0.5f, 1, 1}, bias[4] = {0, 0, 0, 0};
    reader.Draw(m_context, s->name, 0, 16, 16, scale, bias);
    TestExpectDevicePicture(std::string(MG_GLES3_TEST_DATA) + "/TextureTarget.png", m_device, 16, 16, 2, 0);
    // The picture's top row is the target's last GL row: texel row 15 of the source.
    std::vector<uint32_t> shot = GlTestRead(m_device, 16, 16);
    for (uint32_t y : {0u, 5u, 15u}) {
        for (uint32_t x : {0u, 7u, 15u}) {
            uint32_t want = 0xFF000000u | (x * 17) << 16 | ((15 - y) * 17 + 1) / 2 << 8 |
                            ((x / 4 + (15 - y) / 4) % 2 ? 0xC0 : 0x20);
            EXPECT_NEAR((double)(shot[y * 16 + x] >> 8 & 255), (double)(want >> 8 & 255), 1.0) << x << "," << y;
            EXPECT_EQ(shot[y * 16 + x] & 0xFFFF00FFu, want & 0xFFFF00FFu) << x << "," << y;
        }
    }
    set.colorId = DDI_INVALID_ID;
    EXPECT_EQ(Dispatch(m_context, &set), DDI_RESULT_OK);
}

// Storage GL refuses leaves an object without a GL texture: it binds nothing, cannot be a
// target (8), and is tried again at the next surface re-creation.
TEST_F(GlTextureTest, RefusedStorageLeavesAnObjectWithoutAGlTexture) {
    GLint maxSize = 0;
    GL_CALL(glGetIntegerv)(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    HGrTexture huge = Keep(GrTextureCreateRenderTarget({(uint32_t)maxSize * 2, 4}, true));
    uint32_t format;
    int32_t width, height;
    GLuint color = 1, depth = 1;
    EXPECT_EQ(GlTextureGetTarget(m_context, IdOf(huge), true, &format, &width, &height, &color, &depth),
              DDI_RESULT_NO_MEMORY);
    EXPECT_EQ(color, 0u);
    EXPECT_EQ(depth, 0u);
    EXPECT_EQ(width, maxSize * 2);
    GlTexture* t = Object(huge);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, 0u);
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
    const uint32_t ids[1] = {IdOf(huge)};
    GlBindTextures(m_context, 1, ids, 1.0f);
    EXPECT_EQ(BoundOn(0), 0u);
    EXPECT_EQ(m_context->texBoundIds[0], ids[0]);
    GlUnbindTextures(m_context);
    GlTexturesRecreate(m_context);
    EXPECT_NE(Object(huge), nullptr);
    EXPECT_EQ(Object(huge)->name, 0u);
}

// Destruction with all frees every object, the shared depth textures and the table; without
// it nothing happens.
TEST_F(GlTextureTest, DestroyingAllFreesEveryObject) {
    HGrTexture target = Keep(GrTextureCreateRenderTarget({8, 8}, true));
    void** bits;
    HGrTexture plain = Make(GR_FORMAT_ABGR_8888, {4, 4}, 1, &bits);
    GrImageFree(bits);
    uint32_t format;
    int32_t width, height;
    GLuint color, depth;
    ASSERT_EQ(GlTextureGetTarget(m_context, IdOf(target), true, &format, &width, &height, &color, &depth), 0u);
    ASSERT_NE(Create(plain), nullptr);
    GLuint plainName = Object(plain)->name;
    GlTexturesDestroyAll(m_context, 0);
    EXPECT_NE(Object(plain), nullptr);
    GlTexturesDestroyAll(m_context, 1);
    EXPECT_EQ(m_context->texArray.Count(), 0u);
    EXPECT_EQ(m_context->texList.Head(), nullptr);
    EXPECT_TRUE(m_context->depthTextures.empty());
    EXPECT_FALSE(GL_CALL(glIsTexture)(plainName));
    EXPECT_FALSE(GL_CALL(glIsTexture)(depth));
    EXPECT_FALSE(GL_CALL(glIsTexture)(color));
}

using GlTextureDeathTest = GlTextureTest;

// The front end's mistakes stop the program.
TEST_F(GlTextureDeathTest, MisuseStops) {
    TestSupportUseSafeDeathTests();
    HGrTexture target = Keep(GrTextureCreateRenderTarget({8, 8}, true));
    DdiCmdSetRenderTarget set = {{sizeof(set), DDI_CMD_SET_RENDER_TARGET}, IdOf(target), DDI_INVALID_ID, 0};
    ASSERT_EQ(Dispatch(m_context, &set), DDI_RESULT_OK);
    EXPECT_ASSERT(GlFreeTexture(m_context, IdOf(target)), "textureId != IGlDeviceGetRenderTarget(context)");
    DdiCmdUpdateTexture update = {{sizeof(update), DDI_CMD_UPDATE_TEXTURE}, IdOf(target), {0, 0, 4, 4}};
    EXPECT_ASSERT(Dispatch(m_context, &update), "m_buffer");
    const uint32_t ids[8] = {};
    EXPECT_ASSERT(GlBindTextures(m_context, 8, ids, 1.0f), "samplerCount <= SHADER_MAX_STAGES");
    set.colorId = DDI_INVALID_ID;
    EXPECT_EQ(Dispatch(m_context, &set), DDI_RESULT_OK);
}
