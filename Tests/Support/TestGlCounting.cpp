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

extern "C" {

GL_APICALL void GL_APIENTRY glUniform1i(GLint location, GLint v0) {
    ++g_testGlCalls.uniform1i;
    static auto s_real = Real<decltype(&glUniform1i)>("glUniform1i");
    s_real(location, v0);
}

GL_APICALL void GL_APIENTRY glUniform4f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3) {
    ++g_testGlCalls.uniform4f;
    static auto s_real = Real<decltype(&glUniform4f)>("glUniform4f");
    s_real(location, v0, v1, v2, v3);
}

GL_APICALL void GL_APIENTRY glUniform4fv(GLint location, GLsizei count, const GLfloat* value) {
    ++g_testGlCalls.uniform4fv;
    static auto s_real = Real<decltype(&glUniform4fv)>("glUniform4fv");
    s_real(location, count, value);
}

GL_APICALL void GL_APIENTRY glUseProgram(GLuint program) {
    ++g_testGlCalls.useProgram;
    static auto s_real = Real<decltype(&glUseProgram)>("glUseProgram");
    s_real(program);
}

GL_APICALL void GL_APIENTRY glLinkProgram(GLuint program) {
    ++g_testGlCalls.linkProgram;
    static auto s_real = Real<decltype(&glLinkProgram)>("glLinkProgram");
    s_real(program);
}

}  // extern "C"
