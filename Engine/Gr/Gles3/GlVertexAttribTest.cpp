#include "Engine/Gr/Gles3/GlVertexAttrib.h"

#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/Gles3/GlShaderTestSupport.h"

namespace {

struct Attribute {
    GLuint location;
    GLint components;
    GLenum type;
    GLint normalised;
    uint32_t offset;
};

struct FormatCase {
    const char* what;
    uint32_t fvf;
    GLint stride;
    std::vector<Attribute> attributes;
};

}  // namespace

// Each present element takes the next location, pointed at its offset in the vertex.
TEST_F(GlShaderGlTest, VertexFormatsBindTheirElementsInOrder) {
    const GLenum F = GL_FLOAT, B = GL_UNSIGNED_BYTE;
    const std::vector<FormatCase> cases = {
        {"position, group, diffuse, two sets",
         GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(2),
         36,
         {{0, 3, F, 0, 0}, {1, 4, B, 1, 12}, {2, 4, B, 1, 16}, {3, 2, F, 0, 20}, {4, 2, F, 0, 28}}},
        {"position, normal, diffuse, tangent",
         GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_DIFFUSE | GR_FVF_TANGENT,
         40,
         {{0, 3, F, 0, 0}, {1, 3, F, 0, 12}, {2, 4, B, 1, 24}, {3, 3, F, 0, 28}}},
        {"position, group, packed frame, one set",
         GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_TANGENT_FRAME | GR_FVF_TEXCOORDS(1),
         36,
         {{0, 3, F, 0, 0}, {1, 4, B, 1, 12}, {2, 4, B, 1, 16}, {3, 4, B, 1, 20}, {4, 4, B, 1, 24},
          {5, 2, F, 0, 28}}},
        {"everything but the frame",
         GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_DIFFUSE | GR_FVF_TANGENT | GR_FVF_BITANGENT |
             GR_FVF_TEXCOORDS(3),
         80,
         {{0, 3, F, 0, 0}, {1, 4, B, 1, 12}, {2, 3, F, 0, 16}, {3, 4, B, 1, 28}, {4, 3, F, 0, 32},
          {5, 3, F, 0, 44}, {6, 2, F, 0, 56}, {7, 2, F, 0, 64}, {8, 2, F, 0, 72}}},
    };
    static const char s_base[256] = {};
    GL_CALL(glBindBuffer)(GL_ARRAY_BUFFER, 0);
    for (const FormatCase& c : cases) {
        BindVertexAttributes(c.fvf, s_base);
        for (const Attribute& a : c.attributes) {
            GLint enabled = 0, size = 0, type = 0, normalised = -1, stride = 0;
            GL_CALL(glGetVertexAttribiv)(a.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            GL_CALL(glGetVertexAttribiv)(a.location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
            GL_CALL(glGetVertexAttribiv)(a.location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
            GL_CALL(glGetVertexAttribiv)(a.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalised);
            GL_CALL(glGetVertexAttribiv)(a.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
            void* pointer = nullptr;
            GL_CALL(glGetVertexAttribPointerv)(a.location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
            EXPECT_EQ(enabled, 1) << c.what << " " << a.location;
            EXPECT_EQ(size, a.components) << c.what << " " << a.location;
            EXPECT_EQ((GLenum)type, a.type) << c.what << " " << a.location;
            EXPECT_EQ(normalised, a.normalised) << c.what << " " << a.location;
            EXPECT_EQ(stride, c.stride) << c.what << " " << a.location;
            EXPECT_EQ(pointer, s_base + a.offset) << c.what << " " << a.location;
            // The translator declares the same location for the element.
        }
        for (GLuint location = 0; location < 16; ++location)
            GL_CALL(glDisableVertexAttribArray)(location);
    }
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
}

TEST(GlVertexAttribTest, LocationsCountThePresentElements) {
    const uint32_t fvf = GR_FVF_POSITION | GR_FVF_TANGENT_FRAME | GR_FVF_TEXCOORD0 | (GR_FVF_TEXCOORD0 << 1);
    EXPECT_EQ(GlVertexAttribLocation(fvf, GR_FVF_POSITION), 0);
    EXPECT_EQ(GlVertexAttribLocation(fvf, GR_FVF_TANGENT_FRAME), 1);
    EXPECT_EQ(GlVertexAttribLocation(fvf, GR_FVF_TEXCOORD0), 4);
    EXPECT_EQ(GlVertexAttribLocation(fvf, GR_FVF_TEXCOORD0 << 1), 5);
    EXPECT_EQ(GlVertexAttribLocation(fvf, GR_FVF_NORMAL), -1);
    EXPECT_EQ(GlVertexAttribLocation(fvf, GR_FVF_TEXCOORD0 << 2), -1);
}

TEST(GlVertexAttribDeathTest, AFrameWithSeparateDirectionsStops) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(BindVertexAttributes(GR_FVF_POSITION | GR_FVF_TANGENT_FRAME | GR_FVF_NORMAL, nullptr),
                  "!(fvf & GR_FVF_TANGENT_FRAME) || !(fvf & (GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT))");
}
