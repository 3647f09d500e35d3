// The counting libGLESv2 of TestGlCounting.h: linked against Mesa's, so that a look-up in
// this library finds every other entry point there.
#include "Tests/Support/TestGlCalls.h"

#include <GLES3/gl3.h>

#include <dlfcn.h>

extern "C" {
__attribute__((visibility("default"))) TestGlCalls g_testGlCalls;
}

namespace {

template <class F>
F Real(const char* name) {
    static void* s_library = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_NOLOAD);
    return reinterpret_cast<F>(s_library ? dlsym(s_library, name) : nullptr);
}

}  // namespace

// An entry point that counts its call in g_testGlCalls.field and passes it on; params is the
// parenthesised parameter list, args the call's arguments.
#define TEST_GL_COUNTED(ret, fn, field, params, args)            \
    GL_APICALL ret GL_APIENTRY fn params {                       \
        ++g_testGlCalls.field;                                   \
        static auto s_real = Real<decltype(&fn)>(#fn);           \
        return s_real args;                                      \
    }

extern "C" {

TEST_GL_COUNTED(void, glUniform1i, uniform1i, (GLint location, GLint v0), (location, v0))
TEST_GL_COUNTED(void, glUniform4f, uniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3),
                (location, v0, v1, v2, v3))
TEST_GL_COUNTED(void, glUniform4fv, uniform4fv, (GLint location, GLsizei count, const GLfloat* value),
                (location, count, value))
TEST_GL_COUNTED(void, glUniformMatrix4fv, uniformMatrix4fv,
                (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),
                (location, count, transpose, value))
TEST_GL_COUNTED(void, glUseProgram, useProgram, (GLuint program), (program))
TEST_GL_COUNTED(void, glLinkProgram, linkProgram, (GLuint program), (program))
TEST_GL_COUNTED(GLint, glGetUniformLocation, getUniformLocation, (GLuint program, const GLchar* name),
                (program, name))
TEST_GL_COUNTED(void, glEnable, enable, (GLenum cap), (cap))
TEST_GL_COUNTED(void, glDisable, disable, (GLenum cap), (cap))
TEST_GL_COUNTED(void, glBlendFunc, blendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))
TEST_GL_COUNTED(void, glBlendFuncSeparate, blendFuncSeparate,
                (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha),
                (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha))
TEST_GL_COUNTED(void, glBlendEquation, blendEquation, (GLenum mode), (mode))
TEST_GL_COUNTED(void, glDepthFunc, depthFunc, (GLenum func), (func))
TEST_GL_COUNTED(void, glDepthMask, depthMask, (GLboolean flag), (flag))
TEST_GL_COUNTED(void, glDepthRangef, depthRangef, (GLfloat n, GLfloat f), (n, f))
TEST_GL_COUNTED(void, glCullFace, cullFace, (GLenum mode), (mode))
TEST_GL_COUNTED(void, glFrontFace, frontFace, (GLenum mode), (mode))
TEST_GL_COUNTED(void, glColorMask, colorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha),
                (red, green, blue, alpha))
TEST_GL_COUNTED(void, glPolygonOffset, polygonOffset, (GLfloat factor, GLfloat units), (factor, units))
TEST_GL_COUNTED(void, glStencilFunc, stencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))
TEST_GL_COUNTED(void, glStencilOp, stencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))
TEST_GL_COUNTED(void, glStencilMask, stencilMask, (GLuint mask), (mask))
TEST_GL_COUNTED(void, glScissor, scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
TEST_GL_COUNTED(void, glViewport, viewport, (GLint x, GLint y, GLsizei width, GLsizei height),
                (x, y, width, height))
TEST_GL_COUNTED(void, glActiveTexture, activeTexture, (GLenum texture), (texture))
TEST_GL_COUNTED(void, glBindTexture, bindTexture, (GLenum target, GLuint texture), (target, texture))
TEST_GL_COUNTED(void, glBindSampler, bindSampler, (GLuint unit, GLuint sampler), (unit, sampler))
TEST_GL_COUNTED(void, glSamplerParameteri, samplerParameteri, (GLuint sampler, GLenum pname, GLint param),
                (sampler, pname, param))
TEST_GL_COUNTED(void, glSamplerParameterf, samplerParameterf, (GLuint sampler, GLenum pname, GLfloat param),
                (sampler, pname, param))
TEST_GL_COUNTED(void, glTexParameteri, texParameteri, (GLenum target, GLenum pname, GLint param),
                (target, pname, param))
TEST_GL_COUNTED(void, glBindBuffer, bindBuffer, (GLenum target, GLuint buffer), (target, buffer))
TEST_GL_COUNTED(void, glBindBufferBase, bindBufferBase, (GLenum target, GLuint index, GLuint buffer),
                (target, index, buffer))
TEST_GL_COUNTED(void, glBindBufferRange, bindBufferRange,
                (GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size),
                (target, index, buffer, offset, size))
TEST_GL_COUNTED(void, glBufferData, bufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
                (target, size, data, usage))
TEST_GL_COUNTED(void, glBufferSubData, bufferSubData,
                (GLenum target, GLintptr offset, GLsizeiptr size, const void* data), (target, offset, size, data))
TEST_GL_COUNTED(void*, glMapBufferRange, mapBufferRange,
                (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access),
                (target, offset, length, access))
TEST_GL_COUNTED(void, glBindVertexArray, bindVertexArray, (GLuint array), (array))
TEST_GL_COUNTED(void, glVertexAttribPointer, vertexAttribPointer,
                (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),
                (index, size, type, normalized, stride, pointer))
TEST_GL_COUNTED(void, glEnableVertexAttribArray, enableVertexAttribArray, (GLuint index), (index))
TEST_GL_COUNTED(void, glDisableVertexAttribArray, disableVertexAttribArray, (GLuint index), (index))
TEST_GL_COUNTED(void, glVertexAttrib4f, vertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w),
                (index, x, y, z, w))
TEST_GL_COUNTED(void, glVertexAttrib4fv, vertexAttrib4fv, (GLuint index, const GLfloat* v), (index, v))
TEST_GL_COUNTED(void, glBindFramebuffer, bindFramebuffer, (GLenum target, GLuint framebuffer),
                (target, framebuffer))
TEST_GL_COUNTED(void, glDrawElements, drawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),
                (mode, count, type, indices))
TEST_GL_COUNTED(void, glDrawArrays, drawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))

}  // extern "C"
