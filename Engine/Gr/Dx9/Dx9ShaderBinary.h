#pragma once
// The binary shader object of a material carrying shader data: one technique of the
// material's "DX9S" chunk, chosen for the device, turned into pass records that BeginPass
// applies. The chunk stays in the material's serialised block; it is read in place.

#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Dx9/Dx9ShaderData.h"

#include <stdint.h>

struct Dx9Context;

class DxShaderBinary : public DxShader {
public:
    DxShaderBinary(Dx9Context* context, uint32_t shaderId);
    ~DxShaderBinary() override;

    uint32_t BeginPass(uint32_t passIndex, DxPassSetup* out) override;
    uint32_t GetPassCount() const override;
    void GetPassInfo(uint32_t passIndex, DxPassInfo* out) const override;
    bool IsValid() const override;

    const uint8_t* m_data = nullptr;  // the validated chunk, or null
    uint32_t m_shaderId;
    DxPassArray m_passes;
    uint32_t m_technique = DX_SHADER_NO_TECHNIQUE;
};

// Makes the binary shader object of a shader id; it reports not valid (and the caller puts
// a stage shader in its place) when the material has no usable shader data.
DxShader* IDxShaderBinaryCreate(Dx9Context* context, uint32_t shaderId);
