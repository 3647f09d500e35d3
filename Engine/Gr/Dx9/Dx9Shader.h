#pragma once
// The Direct3D 9 shader state of a context: its shader objects (one per shader id) and the
// device state they drive. Binary shaders (material shader data) and stage shaders
// implement DxShader; the draw batch reaches them through the functions below.

#include "Base/Rtl/List.h"
#include "Engine/Gr/GrPassSetup.h"

#include <stdint.h>

struct Dx9Context;

// The base of the driver's shader objects. The constructor links the object into the
// context's list; the destructor of the base unlinks it.
class DxShader {
public:
    explicit DxShader(Dx9Context* context);
    virtual ~DxShader();
    DxShader(const DxShader&) = delete;
    DxShader& operator=(const DxShader&) = delete;

    // Applies pass passIndex to the device; 0 when passIndex is not below the pass count.
    virtual uint32_t BeginPass(uint32_t passIndex, DxPassSetup* out) = 0;
    virtual uint32_t GetPassCount() const = 0;
    virtual void GetPassInfo(uint32_t passIndex, DxPassInfo* out) const = 0;
    virtual bool IsValid() const = 0;

    Dx9Context* m_context;
    TLink m_link;
};

// The context's table entry of a shader id, which must be within the table (Dx9ShaderGet
// grows it). Shader objects store themselves here when made and clear it when destroyed.
DxShader*& Dx9ShaderEntry(Dx9Context* context, uint32_t shaderId);
// The object of a shader id, made on first use: a binary shader when the material carries
// usable shader data, else a stage shader.
DxShader* Dx9ShaderGet(Dx9Context* context, uint32_t shaderId);

// State blocks in the material data's encoding: a render-state block is {mask of states
// 0-31, mask of states 32-63, values}, a sampler or texture-stage block {mask, values}.
// States a block leaves out return to their defaults; each returns the word past the block.
const uint32_t* Dx9SetRenderStateBlock(Dx9Context* context, uint32_t wordCount, const uint32_t* block);
const uint32_t* Dx9SetSamplerBlock(Dx9Context* context, uint32_t sampler, uint32_t wordCount, const uint32_t* block);
const uint32_t* Dx9SetStageBlock(Dx9Context* context, uint32_t stage, uint32_t wordCount, const uint32_t* block);
void Dx9SetRenderState(Dx9Context* context, uint32_t renderState, uint32_t value);

// Defaults of the cached states; DX9_STATE_NO_DEFAULT for a state that has none.
constexpr uint32_t DX9_STATE_NO_DEFAULT = 0xFFFFFFFFu;
uint32_t Dx9DefaultRenderState(uint32_t state);
uint32_t Dx9DefaultSamplerState(uint32_t state);
uint32_t Dx9DefaultStageState(uint32_t stage, uint32_t state);

// The engine constant id of a name (0-53), or 54 when the name is not an engine constant;
// material constants bind as 54 + their material constant id.
constexpr uint32_t DX9_ENGINE_CONSTANTS = 54;
uint32_t Dx9EngineConstantId(const char* name);
// The name of engine constant id (below 54).
const char* Dx9EngineConstantName(uint32_t id);

// Applies pass passIndex of the shader of the id (which must have an object); 0 when the
// shader has no passes, else BeginPass's result, with last = 1 on the shader's last pass.
uint32_t Dx9ShaderSelectPass(Dx9Context* context, uint32_t shaderId, uint32_t passIndex, DxPassSetup* out,
                             uint32_t* last);

struct DdiSubmodelConstant;
// Chooses, sets and binds the vertex shader of a pass for the Direct3D format word and the
// item's light counts (at most 7 of each kind are drawn), loads the item's material
// constants and fills registerMap (DX9_ENGINE_CONSTANTS words) with the register words of
// the engine constants the shader reads, -1 for the others. false when the pass has no
// vertex shader on this device: it is not to be drawn.
bool Dx9ShaderSetVertexShader(Dx9Context* context, uint32_t shaderId, uint32_t materialFlags, uint32_t passIndex,
                              uint32_t vertexFormat, uint32_t dirLightCount, uint32_t pointLightCount,
                              const DdiSubmodelConstant* constants, uint32_t constantCount, uint32_t* registerMap);

// Vertex constant registers 0-52 and pixel constant registers 0-7 go through shadows, so
// that equal values are not sent again; registers beyond are sent as they come.
constexpr uint32_t DX9_VS_SHADOW_REGISTERS = 53;
constexpr uint32_t DX9_PS_SHADOW_REGISTERS = 8;
void Dx9SetVertexConstants(Dx9Context* context, uint32_t firstRegister, const float* values, uint32_t registerCount);
void Dx9SetPixelConstants(Dx9Context* context, uint32_t firstRegister, const float* values, uint32_t registerCount);

void Dx9ShaderDestroyAll(Dx9Context* context);
// Sets the device state the shaders start from (after a reset and on quality changes).
void Dx9ShaderInitState(Dx9Context* context);
void Dx9ShaderResetState(Dx9Context* context);
// DDI_CMD_FREE_ID of a shader.
void Dx9ShaderFree(Dx9Context* context, uint32_t shaderId);
// DDI_CMD_VALIDATE_MATERIAL on a working device: 0 when the shader of the id has passes to
// draw, else DDI_RESULT_UNAVAILABLE.
uint32_t Dx9ShaderValidate(Dx9Context* context, uint32_t shaderId);
