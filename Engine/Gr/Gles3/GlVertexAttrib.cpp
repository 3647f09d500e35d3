#include "Engine/Gr/Gles3/GlVertexAttrib.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/Gles3/GlBind.h"

namespace {

// Locations each element takes, in element order; the texture sets follow.
struct Element {
    uint32_t bit;
    int locations;
    GLint components;
    GLenum type;
    GLboolean normalised;
};

constexpr Element s_elements[] = {
    {GR_FVF_POSITION, 1, 3, GL_FLOAT, GL_FALSE},
    {GR_FVF_GROUP, 1, 4, GL_UNSIGNED_BYTE, GL_TRUE},
    {GR_FVF_NORMAL, 1, 3, GL_FLOAT, GL_FALSE},
    {GR_FVF_DIFFUSE, 1, 4, GL_UNSIGNED_BYTE, GL_TRUE},
    {GR_FVF_TANGENT, 1, 3, GL_FLOAT, GL_FALSE},
    {GR_FVF_BITANGENT, 1, 3, GL_FLOAT, GL_FALSE},
    {GR_FVF_TANGENT_FRAME, 3, 4, GL_UNSIGNED_BYTE, GL_TRUE},
};

}  // namespace

int GlVertexAttribLocation(uint32_t fvf, uint32_t element) {
    if (!(fvf & element))
        return -1;
    int location = 0;
    for (const Element& e : s_elements) {
        if (e.bit == element)
            return location;
        if (fvf & e.bit)
            location += e.locations;
    }
    for (uint32_t k = 0; k < GR_FVF_TEXCOORD_SETS; ++k) {
        uint32_t bit = GR_FVF_TEXCOORD0 << k;
        if (bit == element)
            return location;
        if (fvf & bit)
            ++location;
    }
    return -1;
}

void BindVertexAttributes(uint32_t fvf, const void* base) {
    ASSERT(!(fvf & GR_FVF_TANGENT_FRAME) || !(fvf & (GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT)));
    const GLsizei stride = (GLsizei)GrFvfGetVertexSize(fvf);
    const char* bytes = static_cast<const char*>(base);
    GLuint location = 0;
    for (const Element& e : s_elements) {
        if (!(fvf & e.bit))
            continue;
        uint32_t offset = GrFvfGetElementOffset(fvf, e.bit);
        for (int i = 0; i < e.locations; ++i, ++location) {
            GL_CALL(glEnableVertexAttribArray)(location);
            GL_CALL(glVertexAttribPointer)(location, e.components, e.type, e.normalised, stride,
                                           bytes + offset + 4 * i);
        }
    }
    for (uint32_t k = 0; k < GR_FVF_TEXCOORD_COUNT(fvf); ++k) {
        uint32_t bit = GR_FVF_TEXCOORD0 << k;
        if (!(fvf & bit))
            continue;
        GL_CALL(glEnableVertexAttribArray)(location);
        GL_CALL(glVertexAttribPointer)(location, 2, GL_FLOAT, GL_FALSE, stride,
                                       bytes + GrFvfGetElementOffset(fvf, bit));
        ++location;
    }
}
