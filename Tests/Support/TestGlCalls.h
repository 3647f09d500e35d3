#pragma once
// The counters of the counting libGLESv2 (TestGlCounting.h), one per counted entry point:
// the program and uniform calls, the state calls a draw may issue, and the draw calls.

#include <stdint.h>

struct TestGlCalls {
    uint32_t uniform1i;
    uint32_t uniform4f;
    uint32_t uniform4fv;
    uint32_t uniformMatrix4fv;
    uint32_t useProgram;
    uint32_t linkProgram;
    uint32_t getUniformLocation;
    uint32_t enable;
    uint32_t disable;
    uint32_t blendFunc;
    uint32_t blendFuncSeparate;
    uint32_t blendEquation;
    uint32_t depthFunc;
    uint32_t depthMask;
    uint32_t depthRangef;
    uint32_t cullFace;
    uint32_t frontFace;
    uint32_t colorMask;
    uint32_t polygonOffset;
    uint32_t stencilFunc;
    uint32_t stencilOp;
    uint32_t stencilMask;
    uint32_t scissor;
    uint32_t viewport;
    uint32_t activeTexture;
    uint32_t bindTexture;
    uint32_t bindSampler;
    uint32_t samplerParameteri;
    uint32_t samplerParameterf;
    uint32_t texParameteri;
    uint32_t bindBuffer;
    uint32_t bindBufferBase;
    uint32_t bindBufferRange;
    uint32_t bufferData;
    uint32_t bufferSubData;
    uint32_t mapBufferRange;
    uint32_t bindVertexArray;
    uint32_t vertexAttribPointer;
    uint32_t enableVertexAttribArray;
    uint32_t disableVertexAttribArray;
    uint32_t vertexAttrib4f;
    uint32_t vertexAttrib4fv;
    uint32_t bindFramebuffer;
    uint32_t drawElements;
    uint32_t drawArrays;
};

// The counted calls that change GL state or query it, by name: everything but the draw
// calls and the program link. A draw path that repeats an identical item should issue none
// of them a second time.
struct TestGlStateCall {
    const char* name;
    uint32_t TestGlCalls::*count;
};

inline constexpr TestGlStateCall TEST_GL_STATE_CALLS[] = {
    {"glUniform1i", &TestGlCalls::uniform1i},
    {"glUniform4f", &TestGlCalls::uniform4f},
    {"glUniform4fv", &TestGlCalls::uniform4fv},
    {"glUniformMatrix4fv", &TestGlCalls::uniformMatrix4fv},
    {"glUseProgram", &TestGlCalls::useProgram},
    {"glGetUniformLocation", &TestGlCalls::getUniformLocation},
    {"glEnable", &TestGlCalls::enable},
    {"glDisable", &TestGlCalls::disable},
    {"glBlendFunc", &TestGlCalls::blendFunc},
    {"glBlendFuncSeparate", &TestGlCalls::blendFuncSeparate},
    {"glBlendEquation", &TestGlCalls::blendEquation},
    {"glDepthFunc", &TestGlCalls::depthFunc},
    {"glDepthMask", &TestGlCalls::depthMask},
    {"glDepthRangef", &TestGlCalls::depthRangef},
    {"glCullFace", &TestGlCalls::cullFace},
    {"glFrontFace", &TestGlCalls::frontFace},
    {"glColorMask", &TestGlCalls::colorMask},
    {"glPolygonOffset", &TestGlCalls::polygonOffset},
    {"glStencilFunc", &TestGlCalls::stencilFunc},
    {"glStencilOp", &TestGlCalls::stencilOp},
    {"glStencilMask", &TestGlCalls::stencilMask},
    {"glScissor", &TestGlCalls::scissor},
    {"glViewport", &TestGlCalls::viewport},
    {"glActiveTexture", &TestGlCalls::activeTexture},
    {"glBindTexture", &TestGlCalls::bindTexture},
    {"glBindSampler", &TestGlCalls::bindSampler},
    {"glSamplerParameteri", &TestGlCalls::samplerParameteri},
    {"glSamplerParameterf", &TestGlCalls::samplerParameterf},
    {"glTexParameteri", &TestGlCalls::texParameteri},
    {"glBindBuffer", &TestGlCalls::bindBuffer},
    {"glBindBufferBase", &TestGlCalls::bindBufferBase},
    {"glBindBufferRange", &TestGlCalls::bindBufferRange},
    {"glBufferData", &TestGlCalls::bufferData},
    {"glBufferSubData", &TestGlCalls::bufferSubData},
    {"glMapBufferRange", &TestGlCalls::mapBufferRange},
    {"glBindVertexArray", &TestGlCalls::bindVertexArray},
    {"glVertexAttribPointer", &TestGlCalls::vertexAttribPointer},
    {"glEnableVertexAttribArray", &TestGlCalls::enableVertexAttribArray},
    {"glDisableVertexAttribArray", &TestGlCalls::disableVertexAttribArray},
    {"glVertexAttrib4f", &TestGlCalls::vertexAttrib4f},
    {"glVertexAttrib4fv", &TestGlCalls::vertexAttrib4fv},
    {"glBindFramebuffer", &TestGlCalls::bindFramebuffer},
};
