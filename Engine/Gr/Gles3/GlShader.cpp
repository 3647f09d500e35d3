#include "Engine/Gr/Gles3/GlShader.h"

#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlFragmentLean.h"
#include "Engine/Gr/Gles3/GlFragmentProgram.h"
#include "Engine/Gr/Gles3/GlProgramRegistry.h"
#include "Engine/Gr/Gles3/GlRenderState.h"
#include "Engine/Gr/Gles3/GlShaderBinary.h"
#include "Engine/Gr/Gles3/GlShaderStage.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"
#include "Engine/Gr/Gles3/GlVertexProgram.h"

#include <algorithm>
#include <stdio.h>
#include <string.h>
#include <vector>

// Open addressing keyed by (vertex shader, fragment shader); the slot count stays a power
// of two with at most half the slots used, so a probe always ends at an empty slot.
struct GlProgramSet {
    std::vector<GlProgram*> slots;
    uint32_t count;
};

constexpr uint32_t PROGRAM_SET_FIRST_SLOTS = 8;

static uint32_t PairHash(GLuint vertexShader, GLuint fragmentShader) {
    uint64_t key = ((uint64_t)vertexShader << 32 | fragmentShader) * 0x9E3779B97F4A7C15ull;
    return (uint32_t)(key >> 32);
}

static GlProgram** ProgramSlot(GlProgramSet* set, GLuint vertexShader, GLuint fragmentShader) {
    uint32_t mask = (uint32_t)set->slots.size() - 1;
    for (uint32_t i = PairHash(vertexShader, fragmentShader) & mask;; i = (i + 1) & mask) {
        GlProgram*& slot = set->slots[i];
        if (!slot || (slot->vertexShader == vertexShader && slot->fragmentShader == fragmentShader))
            return &slot;
    }
}

static void ProgramSetAdd(GlProgramSet* set, GlProgram* program) {
    if (2 * (set->count + 1) > set->slots.size()) {
        std::vector<GlProgram*> old(set->slots.size() * 2, nullptr);
        old.swap(set->slots);
        for (GlProgram* p : old)
            if (p)
                *ProgramSlot(set, p->vertexShader, p->fragmentShader) = p;
    }
    *ProgramSlot(set, program->vertexShader, program->fragmentShader) = program;
    ++set->count;
}

GlShader::GlShader(GlContext* context, uint32_t shaderId)
    : m_context(context),
      m_shaderId(shaderId),
      m_programs(new GlProgramSet{std::vector<GlProgram*>(PROGRAM_SET_FIRST_SLOTS, nullptr), 0}) {
    if (shaderId >= context->shaderArray.Count())
        AssertFail("shaderId < context->shaderArray.Count()", ASSERT_FILE, __LINE__);
    context->shaderArray[shaderId] = this;
    context->shaders.Link(this);
}

GlShader::~GlShader() {
    if (m_context->shaderArray[m_shaderId] != this)
        AssertFail("m_context->shaderArray[m_shaderId] == this", ASSERT_FILE, __LINE__);
    m_context->shaderArray[m_shaderId] = nullptr;
    GlDrawState& selected = m_context->drawSelected;
    for (GlProgram* program : m_programs->slots) {
        if (!program)
            continue;
        if (!program->isDefault)
            GL_CALL(glDeleteProgram)(program->name);
        // GL keeps a deleted current program alive until another is used; the next
        // selection must not take it for current.
        if (selected.program == program)
            selected.program = nullptr;
        delete program;
    }
    delete m_programs;
    if (selected.shader == this)
        selected.shader = nullptr;
    m_link.Unlink();
}

GlShader* GlShaderGet(GlContext* context, uint32_t shaderId) {
    if (context->shaderArray.Count() <= shaderId)
        context->shaderArray.SetCountZero(shaderId + 1);
    if (GlShader* shader = context->shaderArray[shaderId])
        return shader;
    if (GlServices().shaderIsBinary(shaderId)) {
        GlShader* binary = GlShaderBinaryCreate(context, shaderId);
        if (binary->GetPassCount() == 0) {
            delete binary;
            if (context->shaderArray[shaderId])
                AssertFail("!shader", ASSERT_FILE, __LINE__);
        }
    }
    if (!context->shaderArray[shaderId])
        GlShaderStageCreate(context, shaderId);
    GlShader* shader = context->shaderArray[shaderId];
    if (!shader)
        AssertFail("shader", ASSERT_FILE, __LINE__);
    return shader;
}

uint32_t GlSelectPass(GlContext* context, uint32_t shaderId, uint32_t passIndex, DxPassSetup* out, uint32_t* last) {
    GlShader* shader = GlShaderGet(context, shaderId);
    uint32_t count = shader->GetPassCount();
    if (count == 0)
        return 0;
    *last = count == passIndex + 1;
    context->drawSelected.shader = shader;
    context->drawSelected.pass = passIndex;
    return shader->BeginPass(passIndex, out);
}

static uint32_t EngineConstantRows(GlContext* context, uint32_t id) {
    switch (id) {
    case 0:
    case 2:
    case 5:
        return 4;
    case 1:
    case 3:
    case 4:
        return 3;
    case GL_ENGINE_CONSTANT_BONES:
        return 3 * context->maxSkinGroups;
    default:
        return id >= 39 && id <= 46 ? 3 : 1;
    }
}

static const float* MaterialConstant(GlContext* context, uint32_t k, const DdiSubmodelConstant* constants,
                                     uint32_t constantCount) {
    const DdiSubmodelConstant* end = constants + constantCount;
    const DdiSubmodelConstant* it =
        std::lower_bound(constants, end, k, [](const DdiSubmodelConstant& c, uint32_t id) { return c.id < id; });
    if (it != end && it->id == k)
        return it->value;
    uint32_t count = 0;
    const GrVec4* values = nullptr;
    GlServices().deviceGetConstants(context->devIndex, &count, &values);
    return k < count && values ? &values[k].x : nullptr;
}

void GlSelectProgram(GlContext* context, uint32_t shaderId, uint32_t itemFlags, uint32_t passIndex,
                     uint32_t vertexFormat, uint32_t dirLightCount, uint32_t pointLightCount,
                     const DdiSubmodelConstant* constants, uint32_t constantCount, uint32_t* locations) {
    if (shaderId >= context->shaderArray.Count())
        AssertFail("shaderId < context->shaderArray.Count()", ASSERT_FILE, __LINE__);
    GlShader* shader = context->shaderArray[shaderId];
    if (!shader)
        AssertFail("shader", ASSERT_FILE, __LINE__);

    DxPassInfo info = {};
    shader->GetPassInfo(passIndex, &info);
    uint32_t flags = info.shaderFlags;
    if (itemFlags & 0x800)
        flags |= 0x8;
    const uint32_t hazeMode = !context->hazeOn || (itemFlags & 0x100) ? 2 : context->hazeHeightOn ? 1 : 0;
    // Three bits per light count: the draw gathers at most seven lights of a kind, and an
    // eighth would wrap the field to none.
    const uint32_t state =
        flags << 8 | hazeMode << 6 | std::min(pointLightCount, 7u) << 3 | std::min(dirLightCount, 7u);

    GlProgramRegistryCreate(context);
    GLuint vertexShader = 0;
    const std::vector<GlConstantBinding>* bindings = nullptr;
    GetVertexProgram(context->programRegistry->shaderCache, (uint32_t)info.vertexShaderId, state, vertexFormat,
                     info.texCoordCount, info.texCoords, context->maxSkinGroups, &vertexShader, &bindings);
    if (!vertexShader || !bindings)
        AssertFail("vertexShader", ASSERT_FILE, __LINE__);
    GlDrawState& selected = context->drawSelected;
    selected.vertexShader = vertexShader;
    if (!selected.shader)
        AssertFail("context->drawSelected.shader", ASSERT_FILE, __LINE__);
    if (!selected.fragmentShader)
        AssertFail("context->drawSelected.fragmentShader", ASSERT_FILE, __LINE__);

    // A draw that cannot discard takes the twin without the discard tests, linked as a
    // program of its own; the pass's shader stays selected for the next draw.
    const GLuint fragmentShader = selected.fragmentShader;
    if (!selected.fragmentDiscards && GlFragmentLeanEnabled())
        selected.fragmentShader = GlFragmentLean(context, fragmentShader);
    GlProgram* program = GlShaderGetProgram(shader);
    selected.fragmentShader = fragmentShader;
    if (program != selected.program) {
        selected.program = program;
        GL_CALL(glUseProgram)(program->name);
    }

    for (uint32_t i = 0; i < GL_ENGINE_CONSTANTS; ++i)
        locations[i] = 0xFFFFFFFFu;
    const char* (*constantName)(uint32_t) = GlServices().materialConstantGetName;
    for (const GlConstantBinding& b : *bindings) {
        if (b.id < GL_ENGINE_CONSTANTS) {
            GLint location = GL_CALL(glGetUniformLocation)(program->name, GlEngineConstantName(b.id));
            if (location >= 0)
                locations[b.id] = (uint32_t)location | EngineConstantRows(context, b.id) << 16;
            continue;
        }
        const char* name = constantName ? constantName(b.id - GL_ENGINE_CONSTANTS) : nullptr;
        if (!name)
            continue;
        GLint location = GL_CALL(glGetUniformLocation)(program->name, name);
        if (location < 0)
            continue;
        if (const float* value = MaterialConstant(context, b.id - GL_ENGINE_CONSTANTS, constants, constantCount))
            GlUniform4Cached(context, (uint32_t)location, value);
    }
}

GlProgram* GlShaderGetProgram(GlShader* shader) {
    GlContext* context = shader->m_context;
    GlDrawState& selected = context->drawSelected;
    GlProgram** slot = ProgramSlot(shader->m_programs, selected.vertexShader, selected.fragmentShader);
    if (*slot)
        return *slot;

    GlProgram* program = new GlProgram{};
    program->vertexShader = selected.vertexShader;
    program->fragmentShader = selected.fragmentShader;
    program->name = LinkProgram(selected.vertexShader, selected.fragmentShader);
    if (!program->name) {
        GlProgramRegistryCreate(context);
        program->name = GetDefaultProgram(context->programRegistry->shaderCache);
        program->isDefault = true;
    }
    ProgramSetAdd(shader->m_programs, program);

    selected.program = program;
    GL_CALL(glUseProgram)(program->name);
    int32_t vertexShaderId = -1;
    uint32_t samplerCount = 0;
    shader->GetPassShaders(selected.pass, &vertexShaderId, &samplerCount);
    for (uint32_t i = 0; i < samplerCount; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "s_tex%u", i);
        GLint location = GL_CALL(glGetUniformLocation)(program->name, name);
        if (location >= 0)
            GL_CALL(glUniform1i)(location, (GLint)i);
    }
    GLint depth = GL_CALL(glGetUniformLocation)(program->name, "s_fragmentDepth");
    if (depth >= 0)
        GL_CALL(glUniform1i)(depth, (GLint)GL_SAMPLER_UNITS);
    GLuint block = GL_CALL(glGetUniformBlockIndex)(program->name, "GlFragmentRenderState");
    if (block != GL_INVALID_INDEX)
        GL_CALL(glUniformBlockBinding)(program->name, block, 0);
    return program;
}

uint32_t GlShaderProgramCount(const GlShader* shader) {
    return shader->m_programs->count;
}

void GlFreeShader(GlContext* context, uint32_t shaderId) {
    if (shaderId >= context->shaderArray.Count())
        return;
    delete context->shaderArray[shaderId];
    if (context->shaderArray[shaderId])
        AssertFail("context->shaderArray[shaderId] == NULL", ASSERT_FILE, __LINE__);
}

uint32_t GlValidateMaterial(GlContext* context, uint32_t shaderId) {
    return GlShaderGet(context, shaderId)->IsValid() ? DDI_RESULT_OK : DDI_RESULT_UNAVAILABLE;
}

void GlReleaseShaders(GlContext* context) {
    while (GlShader* shader = context->shaders.Head())
        delete shader;
    // The stage objects' fragment programs, before the registry that owns their default.
    GlFragmentProgramsDestroy(context);
    GlProgramRegistryDestroy(context);
    GlRenderStateDeleteSamplers(context);
    GlDrawState& selected = context->drawSelected;
    selected.fragmentShader = 0;
    selected.vertexShader = 0;
}

static GlProgram* CurrentProgram(GlContext* context) {
    GlProgram* program = context->drawSelected.program;
    if (!program)
        AssertFail("context->drawSelected.program", ASSERT_FILE, __LINE__);
    return program;
}

void GlUniform4Cached(GlContext* context, uint32_t location, const float* value) {
    if (location < GL_UNIFORM_CACHE_ENTRIES) {
        float* entry = CurrentProgram(context)->vertexCache[location];
        if (!memcmp(entry, value, 4 * sizeof(float)))
            return;
        memcpy(entry, value, 4 * sizeof(float));
    }
    GL_CALL(glUniform4f)((GLint)location, value[0], value[1], value[2], value[3]);
}

void GlUniform4CachedPixel(GlContext* context, uint32_t location, const float* value) {
    if (location < GL_UNIFORM_CACHE_ENTRIES) {
        float* entry = CurrentProgram(context)->pixelCache[location];
        if (entry[0] == value[0] && entry[1] == value[1] && entry[2] == value[2] && entry[3] == value[3])
            return;
        memcpy(entry, value, 4 * sizeof(float));
    }
    GL_CALL(glUniform4f)((GLint)location, value[0], value[1], value[2], value[3]);
}

void GlUniformArrayCached(GlContext* context, uint32_t registerWord, const float* values) {
    const uint32_t location = registerWord & 0xFFFF;
    const uint32_t rows = registerWord >> 16;
    if (location < GL_UNIFORM_CACHE_ENTRIES) {
        // Rows past the cache's end are uploaded with the rest, never cached.
        const uint32_t cached = std::min(rows, GL_UNIFORM_CACHE_ENTRIES - location);
        float(*entries)[4] = CurrentProgram(context)->vertexCache + location;
        const size_t bytes = (size_t)cached * 4 * sizeof(float);
        if (cached == rows && !memcmp(entries, values, bytes))
            return;
        memcpy(entries, values, bytes);
    }
    GL_CALL(glUniform4fv)((GLint)location, (GLsizei)rows, values);
}

uint32_t GlEngineConstantId(const char* name) {
    return Dx9EngineConstantId(name);
}
