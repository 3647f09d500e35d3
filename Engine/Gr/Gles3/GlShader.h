#pragma once
// The OpenGL ES shader objects and programs: one object per material shader id, binary
// (from the material's shader data) or stage (from its texture stages), the GL programs
// that link a pass's vertex and fragment shaders, the per-draw choice of pass and program,
// and the cached uniform uploads. Destroying them takes the program registry and the
// render-state samplers along, as every shader rebuild and the device's end need.

#include "Base/Rtl/List.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"  // DxPassSetup, DxPassInfo: the pass outputs both drivers share
#include "Engine/Gr/Gles3/GlBind.h"

#include <stdint.h>

struct GlContext;
struct GlProgramSet;

constexpr uint32_t GL_UNIFORM_CACHE_ENTRIES = 256;

// The GL program of one shader object and (vertex shader, fragment shader) pair, with the
// last values uploaded to each of its uniform locations 0-255 (zero at first).
struct GlProgram {
    GLuint vertexShader;
    GLuint fragmentShader;
    GLuint name;
    bool isDefault;  // the registry's default program, drawn with when the pair did not link
    float pixelCache[GL_UNIFORM_CACHE_ENTRIES][4];
    float vertexCache[GL_UNIFORM_CACHE_ENTRIES][4];
};

// The base of the driver's shader objects. The constructor stores the object at its id in
// the context's shader table and links it into the context's list; the destructor undoes
// both and deletes the object's programs.
class GlShader {
public:
    GlShader(GlContext* context, uint32_t shaderId);
    virtual ~GlShader();
    GlShader(const GlShader&) = delete;
    GlShader& operator=(const GlShader&) = delete;

    // Applies pass passIndex and makes its fragment shader current; 0 when passIndex is not
    // below the pass count.
    virtual uint32_t BeginPass(uint32_t passIndex, DxPassSetup* out) = 0;
    virtual uint32_t GetPassCount() const = 0;
    // The pass's vertex shader id (-1: generated) and its sampler count.
    virtual void GetPassShaders(uint32_t passIndex, int32_t* vertexShaderId, uint32_t* samplerCount) const = 0;
    virtual void GetPassInfo(uint32_t passIndex, DxPassInfo* out) const = 0;
    virtual bool IsValid() const = 0;

    GlContext* m_context;
    uint32_t m_shaderId;
    TLink m_link;
    GlProgramSet* m_programs;
};

struct DdiSubmodelConstant;

constexpr uint32_t GL_ENGINE_CONSTANT_BONES = 53;  // grBones: 3 rows per skin group

// The object of a shader id, made on first use: a binary object when the material carries
// shader data with passes for this device, else a stage object. Grows the shader table.
GlShader* GlShaderGet(GlContext* context, uint32_t shaderId);
// Applies pass passIndex of the shader of the id; 0 when the shader has no passes, else
// BeginPass's result, with *last = 1 on the shader's last pass.
uint32_t GlSelectPass(GlContext* context, uint32_t shaderId, uint32_t passIndex, DxPassSetup* out, uint32_t* last);
// After GlSelectPass: chooses the pass's vertex program for the item's format, flags and
// light counts (at most 7 of each kind count), makes the program of the pair current, loads
// the item's material constants and fills locations (GL_ENGINE_CONSTANTS words) with
// location | rows << 16 of each engine constant the program reads, -1 for the others.
void GlSelectProgram(GlContext* context, uint32_t shaderId, uint32_t itemFlags, uint32_t passIndex,
                     uint32_t vertexFormat, uint32_t dirLightCount, uint32_t pointLightCount,
                     const DdiSubmodelConstant* constants, uint32_t constantCount, uint32_t* locations);
// The object's program of the current vertex and fragment shaders, linked on first use (the
// default program when the pair does not link).
GlProgram* GlShaderGetProgram(GlShader* shader);
// For tests: the number of programs the object has linked.
uint32_t GlShaderProgramCount(const GlShader* shader);

// DDI_CMD_FREE_ID of a shader; an id without an object does nothing.
void GlFreeShader(GlContext* context, uint32_t shaderId);
// DDI_CMD_VALIDATE_MATERIAL on a working device: DDI_RESULT_OK when the shader of the id can
// draw, else DDI_RESULT_UNAVAILABLE.
uint32_t GlValidateMaterial(GlContext* context, uint32_t shaderId);
// Destroys every shader object, the fragment programs, the program registry and the
// render-state samplers.
void GlReleaseShaders(GlContext* context);

// Uniform uploads through the current program's caches of locations 0-255: a value equal
// to the cached one is not sent again; locations beyond are always sent. The vertex side
// compares words, the pixel side floats. registerWord: location | rows << 16.
void GlUniform4Cached(GlContext* context, uint32_t location, const float* value);
void GlUniform4CachedPixel(GlContext* context, uint32_t location, const float* value);
void GlUniformArrayCached(GlContext* context, uint32_t registerWord, const float* values);

// The engine constant id of a name (0-53), or 54 for a name that is none; the names are
// GlEngineConstantName's (GlProgramRegistry.h), the Direct3D 9 driver's table.
uint32_t GlEngineConstantId(const char* name);
