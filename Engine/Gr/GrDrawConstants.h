#pragma once
// The engine-constant values of a draw entry, as both drivers' draws load them: its lights
// (ambient, the directional and point lights, zeros for a missing first light), its model
// colour, the world matrix of its part matrices and what is made from it, its bone palette,
// haze, texture and bump matrices, what a pixel-shader binding of an engine constant reads,
// its material constants and the textures of its material's layers; the depth states of
// its pass, the oblique near plane of a clipped frustum and grTime. The two drivers load
// the same values in the same order; only where a value goes differs (a register write
// against a uniform location), so each hands the small calls that write one value.

#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDrawList.h"
#include "Engine/Gr/GrMatrix4.h"
#include "Engine/Gr/GrTransformServices.h"

#include <algorithm>
#include <string.h>

#include <stdint.h>

struct IGrDdiServices;

// A word of a constant map: first register (or location) in bits 0-15, register count in
// bits 16-31; GR_DRAW_NO_WORD for a constant the shader does not read.
constexpr uint32_t GR_DRAW_NO_WORD = 0xFFFFFFFFu;

inline bool GrDrawMapped(uint32_t word) {
    return word != GR_DRAW_NO_WORD;
}

// Where an entry's constants go: the words of the engine constants (GrDrawIds), and the
// driver's writes of one register and of the word's count of registers.
struct GrDrawConstantSink {
    void* driver;
    const uint32_t* map;
    void (*set)(void* driver, uint32_t word, const float value[4]);
    void (*setRun)(void* driver, uint32_t word, const float* values);
};

// One light slot as the constants read it; pointW is the fourth value of a point light's
// position.
struct GrDrawLightValue {
    const float* vector;
    const float* color;
    float pointW;
    float range;
};

// The lights an entry gathered (GrDrawGatherLights), read out of the driver's slots.
struct GrDrawLightPick {
    const float* ambient;
    uint32_t dirCount, pointCount;
    const int32_t* dirLights;
    const int32_t* pointLights;
    const void* slots;
    GrDrawLightValue (*read)(const void* slots, int32_t slot);
};

// What the engine constants of an entry read besides its lights' table.
struct GrDrawEntryValues {
    const float* ambient;
    uint32_t dirCount;
    const float* firstDirVector;  // the first directional light's, when dirCount
    const float* firstDirColor;
    uint32_t materialFlags;
    uint32_t color;
    const float* hazeColor;
};

// ARGB as red, green, blue and alpha from 0 to 1.
void GrDrawModelColor(uint32_t color, float out[4]);
// grTime of a TimeGet64 value: the seconds of an eight-hour cycle.
float GrDrawTimeSeconds(uint64_t ticks);

// A row-major matrix acting on row vectors, transposed for the shader's column reading:
// at most the word's first four registers.
void GrDrawLoadMatrix(const GrDrawConstantSink& sink, uint32_t word, const float* m);
// Ambient, then each directional light's direction and colour, each point light's position
// and colour with its range; zeros for the first directional light when there is none.
void GrDrawLoadLights(const GrDrawConstantSink& sink, const GrDrawLightPick& pick);
// The part matrices (3 x 4 rows) as far as the shader's palette holds them.
void GrDrawLoadBones(const GrDrawConstantSink& sink, uint32_t groups, const float* matrices);
// World, world-view and world-view-projection; the last two only when read.
void GrDrawLoadWorld(const GrDrawConstantSink& sink, const float world[16], const float view[16],
                     const float viewProj[16]);
// The texture matrices of the first `count` coordinate sets that have a transform.
void GrDrawLoadTextureTransforms(const GrDrawConstantSink& sink, const IGrDdiServices& services, uint32_t modelId,
                                 uint32_t count, const uint32_t* texCoords, const uint32_t* transforms);

// The part matrices of a submodel; false, logged, when it has none: it is not drawn.
bool GrDrawPartMatrices(const DdiCmdBatchSubmodel& item, uint32_t* groups, const float** matrices);
// The log line of a submodel without part matrices.
void GrDrawLogNoPartMatrices(const DdiCmdBatchSubmodel& item);
// The world matrix of the first part matrix (3 x 4, one row a column).
void GrDrawWorldMatrix(const float* parts, float world[16]);
// The user clip plane `plane` (world space) in place of the projection's near plane.
void GrDrawObliqueProjection(const float view[16], float proj[16], const float plane[4]);

// The value a pixel-shader binding of engine constant `id` reads (ambient, the first
// directional light, model colour, haze colour), made in `scratch` where it must be;
// nullptr for the others.
const float* GrDrawBindingValue(uint32_t id, const GrDrawEntryValues& values, float scratch[4]);
// Material constant k of an item: its own, else the device's; nullptr when neither has it.
const float* GrDrawMaterialConstant(const IGrDdiServices& services, uint32_t devIndex,
                                    const DdiCmdBatchSubmodel& item, uint32_t k);

// The bump matrices of the first `count` coordinate sets whose transform asks for one:
// `stage` gets each set's four values, unset ones 0 and the others within -1 to 1.
void GrDrawBumpMatrices(const IGrDdiServices& services, uint32_t modelId, uint32_t count, const uint32_t* transforms,
                        void (*stage)(void* driver, uint32_t index, const float values[4]), void* driver);
// The texture ids of a pass's samplers from the material's layers (none without a
// material): a layer the material does not have binds nothing. `distance` is the
// material's sort distance, 0 without one.
void GrDrawLayerTextures(const IGrDdiServices& services, const DdiCmdBatchMaterial* material, uint32_t samplers,
                         const uint32_t* samplerLayers, uint32_t* ids, float* distance);

enum : uint32_t {
    GR_DRAW_DEPTH_LESS_EQUAL,
    GR_DRAW_DEPTH_EQUAL,
    GR_DRAW_DEPTH_ALWAYS,
};
// The depth states of an entry's pass; offsetUnits pulls later passes of wireframe shaders
// towards the eye so that their lines win.
struct GrDrawDepth {
    uint32_t func;
    uint32_t write;
    uint32_t test;
    float offsetUnits;
};
GrDrawDepth GrDrawDepthRule(bool depthDisabled, uint32_t materialFlags, uint32_t shaderFlags, uint32_t passFlags,
                            uint32_t pass);

// The calls above that run for every entry and pass, always inline: the driver's calls they
// make are then known where they are made, and cost no more than the drivers' own code did.

namespace GrDrawDetail {

inline constexpr float ZERO[4] = {0, 0, 0, 0};

[[gnu::always_inline]] inline void Set(const GrDrawConstantSink& sink, uint32_t id, const float value[4]) {
    const uint32_t word = sink.map[id];
    if (GrDrawMapped(word))
        sink.set(sink.driver, word, value);
}

}  // namespace GrDrawDetail

[[gnu::always_inline]] inline void GrDrawModelColor(uint32_t color, float out[4]) {
    const float scale = 1.0f / 255.0f;
    out[0] = (float)(color >> 16 & 0xFF) * scale;
    out[1] = (float)(color >> 8 & 0xFF) * scale;
    out[2] = (float)(color & 0xFF) * scale;
    out[3] = (float)(color >> 24) * scale;
}

[[gnu::always_inline]] inline void GrDrawLoadMatrix(const GrDrawConstantSink& sink, uint32_t word, const float* m) {
    if (!GrDrawMapped(word))
        return;
    float t[16];
    memcpy(t, m, sizeof(t));
    GrMatrix4Transpose(t);
    const uint32_t count = std::min(word >> 16, 4u);
    sink.setRun(sink.driver, (word & 0xFFFF) | count << 16, t);
}

[[gnu::always_inline]] inline void GrDrawLoadLights(const GrDrawConstantSink& sink, const GrDrawLightPick& pick) {
    using namespace GrDrawIds;
    GrDrawDetail::Set(sink, C_LIGHT_AMBIENT, pick.ambient);
    for (uint32_t i = 0; i < pick.dirCount; ++i) {
        const GrDrawLightValue light = pick.read(pick.slots, pick.dirLights[i]);
        const float dir[4] = {light.vector[0], light.vector[1], light.vector[2], 0.0f};
        GrDrawDetail::Set(sink, C_LIGHT_DIR_DIR0 + i, dir);
        GrDrawDetail::Set(sink, C_LIGHT_DIR_DIFFUSE0 + i, light.color);
    }
    for (uint32_t i = 0; i < pick.pointCount; ++i) {
        const GrDrawLightValue light = pick.read(pick.slots, pick.pointLights[i]);
        const float pos[4] = {light.vector[0], light.vector[1], light.vector[2], light.pointW};
        GrDrawDetail::Set(sink, C_LIGHT_PT_POS0 + i, pos);
        const float diffuse[4] = {light.color[0], light.color[1], light.color[2], light.range};
        GrDrawDetail::Set(sink, C_LIGHT_PT_DIFFUSE0 + i, diffuse);
    }
    if (!pick.dirCount) {
        GrDrawDetail::Set(sink, C_LIGHT_DIR_DIR0, GrDrawDetail::ZERO);
        GrDrawDetail::Set(sink, C_LIGHT_DIR_DIFFUSE0, GrDrawDetail::ZERO);
    }
}

[[gnu::always_inline]] inline void GrDrawLoadBones(const GrDrawConstantSink& sink, uint32_t groups, const float* matrices) {
    using namespace GrDrawIds;
    const uint32_t word = sink.map[C_BONES];
    if (!GrDrawMapped(word))
        return;
    // The shader's palette bounds the run.
    const uint32_t count = std::min(3 * groups, word >> 16);
    sink.setRun(sink.driver, (word & 0xFFFF) | count << 16, matrices);
}

[[gnu::always_inline]] inline void GrDrawLoadWorld(const GrDrawConstantSink& sink, const float world[16], const float view[16],
                            const float viewProj[16]) {
    using namespace GrDrawIds;
    GrDrawLoadMatrix(sink, sink.map[C_WORLD], world);
    if (GrDrawMapped(sink.map[C_WORLD_VIEW])) {
        float m[16];
        GrMatrix4Multiply(m, world, view);
        GrDrawLoadMatrix(sink, sink.map[C_WORLD_VIEW], m);
    }
    if (GrDrawMapped(sink.map[C_WORLD_VIEW_PROJ])) {
        float m[16];
        GrMatrix4Multiply(m, world, viewProj);
        GrDrawLoadMatrix(sink, sink.map[C_WORLD_VIEW_PROJ], m);
    }
}

[[gnu::always_inline]] inline void GrDrawWorldMatrix(const float* parts, float world[16]) {
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 3; ++c)
            world[4 * r + c] = parts[4 * c + r];
        world[4 * r + 3] = r == 3 ? 1.0f : 0.0f;
    }
}

[[gnu::always_inline]] inline const float* GrDrawBindingValue(uint32_t id, const GrDrawEntryValues& values, float scratch[4]) {
    using namespace GrDrawIds;
    switch (id) {
    case C_LIGHT_AMBIENT:
        return values.ambient;
    case C_LIGHT_DIR_DIFFUSE0:
        return values.dirCount && !(values.materialFlags & MATERIAL_NO_DIRECTIONAL_LIGHTS) ? values.firstDirColor
                                                                                            : GrDrawDetail::ZERO;
    case C_LIGHT_DIR_DIR0:
        if (!values.dirCount)
            return GrDrawDetail::ZERO;
        scratch[0] = values.firstDirVector[0];
        scratch[1] = values.firstDirVector[1];
        scratch[2] = values.firstDirVector[2];
        scratch[3] = 0.0f;
        return scratch;
    case C_MODEL_COLOR:
        GrDrawModelColor(values.color, scratch);
        return scratch;
    case C_HAZE_COLOR:
        return values.hazeColor;
    default:
        return nullptr;
    }
}

[[gnu::always_inline]] inline GrDrawDepth GrDrawDepthRule(bool depthDisabled, uint32_t materialFlags, uint32_t shaderFlags,
                                   uint32_t passFlags, uint32_t pass) {
    using namespace GrDrawIds;
    GrDrawDepth d;
    d.test = 1;
    if (depthDisabled) {
        d.func = GR_DRAW_DEPTH_ALWAYS;
        d.write = 0;
    } else {
        d.func = pass == 0 || (passFlags & PASS_LESS_EQUAL) || (materialFlags & MATERIAL_DEPTH_ALWAYS_LESS_EQUAL)
                     ? GR_DRAW_DEPTH_LESS_EQUAL
                     : GR_DRAW_DEPTH_EQUAL;
        d.write = 1;
        if (shaderFlags & SHADER_DEPTH_WRITE_OFF_MASK)
            d.write = 0;
        else if ((shaderFlags & SHADER_TRANSLUCENT) &&
                 (!(shaderFlags & SHADER_ORDER_DEPENDENT) || (materialFlags & MATERIAL_SORT_MASK)))
            d.write = 0;
    }
    if ((shaderFlags & SHADER_NO_DEPTH_WRITE) || (passFlags & PASS_NO_DEPTH_WRITE))
        d.write = 0;
    if ((shaderFlags & SHADER_NO_DEPTH_TEST) || (passFlags & PASS_NO_DEPTH_TEST))
        d.test = 0;
    if (materialFlags & MATERIAL_DEPTH_EQUAL)
        d.func = GR_DRAW_DEPTH_EQUAL;
    d.offsetUnits = pass > 0 && (shaderFlags & SHADER_WIREFRAME) ? -(float)pass : 0.0f;
    return d;
}

[[gnu::always_inline]] inline bool GrDrawPartMatrices(const DdiCmdBatchSubmodel& item, uint32_t* groups,
                                                      const float** matrices) {
    *groups = 0;
    *matrices = nullptr;
    IGrModelGetSubmodelMatrices3x4(item.modelId, item.submodel, groups, matrices);
    if (!*groups || !*matrices) {
        GrDrawLogNoPartMatrices(item);
        return false;
    }
    return true;
}
