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
