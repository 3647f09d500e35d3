#include "Engine/Gr/Gles3/GlFragmentLean.h"

#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"

#include <atomic>
#include <string.h>
#include <unordered_map>

struct GlFragmentLeanSet {
    std::unordered_map<GLuint, GLuint> twins;  // full shader -> twin (itself when none)
};

namespace {

// Set by a test thread, read by the render thread.
std::atomic<bool> s_enabled{true};

// The epilogue's fog step, which the twin keeps.
const char FOG_STEP[] = "    // Handle fog shading\n";

}  // namespace

bool GlFragmentLeanText(const std::string& full, std::string* lean) {
    const size_t at = full.rfind(GL_FRAGMENT_EPILOGUE_TEXT);
    if (at == std::string::npos)
        return false;
    const char* fog = strstr(GL_FRAGMENT_EPILOGUE_TEXT, FOG_STEP);
    if (!fog)
        return false;
    const size_t discards = (size_t)(fog - GL_FRAGMENT_EPILOGUE_TEXT);
    *lean = full.substr(0, at) + full.substr(at + discards);
    return true;
}

GLuint GlFragmentLean(GlContext* context, GLuint fragmentShader) {
    if (!fragmentShader)
        return fragmentShader;
    if (!context->fragmentLean)
        context->fragmentLean = new GlFragmentLeanSet;
    auto [it, added] = context->fragmentLean->twins.emplace(fragmentShader, fragmentShader);
    if (!added)
        return it->second;
    GLint length = 0;
    GL_CALL(glGetShaderiv)(fragmentShader, GL_SHADER_SOURCE_LENGTH, &length);
    if (length <= 1)
        return fragmentShader;
    std::string full((size_t)length, '\0');
    GLsizei written = 0;
    GL_CALL(glGetShaderSource)(fragmentShader, length, &written, full.data());
    full.resize((size_t)written);
    std::string lean;
    if (!GlFragmentLeanText(full, &lean))
        return fragmentShader;
    if (GLuint twin = CompileShaderText(GL_FRAGMENT_SHADER, (int)lean.size(), lean.c_str()))
        it->second = twin;
    return it->second;
}

void GlFragmentLeanForget(GlContext* context, GLuint fragmentShader) {
    if (!context->fragmentLean)
        return;
    auto it = context->fragmentLean->twins.find(fragmentShader);
    if (it == context->fragmentLean->twins.end())
        return;
    if (it->second != fragmentShader)
        GL_CALL(glDeleteShader)(it->second);
    context->fragmentLean->twins.erase(it);
}

void GlFragmentLeanDestroy(GlContext* context) {
    if (!context->fragmentLean)
        return;
    for (auto& [full, twin] : context->fragmentLean->twins)
        if (twin != full)
            GL_CALL(glDeleteShader)(twin);
    delete context->fragmentLean;
    context->fragmentLean = nullptr;
}

void GlFragmentLeanEnable(bool on) {
    s_enabled.store(on, std::memory_order_relaxed);
}

bool GlFragmentLeanEnabled() {
    return s_enabled.load(std::memory_order_relaxed);
}
