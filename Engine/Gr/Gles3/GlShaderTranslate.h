#pragma once
// Direct3D 9 shader bytecode (shader models 1.x to 3.0) into GLSL ES 3.00 text, and the
// compile and link steps every OpenGL ES shader goes through. The bytecode comes from
// material files, so the translation reads only within the token count it is given and
// refuses (no text, no shader) any stream outside what it understands instead of guessing.

#include "Engine/Gr/Gles3/GlBind.h"

#include <stdint.h>
#include <string>

// The fragment programs' uniform block and epilogue, shared with the stage-state programs.
extern const char GL_FRAGMENT_UNIFORM_BLOCK_TEXT[];
extern const char GL_FRAGMENT_EPILOGUE_TEXT[];

// Named constant i occupies registers (registerWords[i] & 0xFFFF) and the
// (registerWords[i] >> 16) - 1 that follow. fvf is the vertex format of a vertex shader's
// data (attribute locations), 0 for pixel shaders; the masks are for pixel shaders only.
struct GlTranslateInput {
    const uint32_t* tokens;
    uint32_t tokenCount;
    uint32_t constantCount;
    const char* const* names;
    const uint32_t* registerWords;
    uint32_t fvf;
    uint32_t flipMask;       // bit s: sampler s is a render target, flip V
    uint32_t projectedMask;  // bit s: sampler s divides by w (pixel versions 1.0-1.3)
};

// The text only, no GL; false (and a logged reason) for a stream it does not accept.
bool TranslateShaderText(const GlTranslateInput& input, std::string* text);
// Translates and compiles: a vertex or fragment shader object, or 0.
GLuint TranslateShader(const GlTranslateInput& input);

// A failed compile or link logs the info log once and gives 0.
GLuint CompileShaderText(GLenum type, int length, const char* text);
GLuint LinkProgram(GLuint vertexShader, GLuint fragmentShader);

// A float as a GLSL literal that reads back as the same float whatever the C locale:
// "%f" form when that is exact, else the shortest exact form with an exponent;
// infinities and NaNs by their bits. fixedOnly writes the "%f" form always.
void GlShaderWriteFloat(float value, std::string* out, bool fixedOnly = false);
