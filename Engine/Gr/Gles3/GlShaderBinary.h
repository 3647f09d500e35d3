#pragma once
// The binary shader objects: built from the compiled shader data (the "DX9S" chunk) of a
// material, one technique chosen by the context's shader quality, its passes' shaders
// registered in the program registry. An object without a usable technique has no passes,
// and GlShaderGet replaces it with a stage object.

#include "Engine/Gr/Gles3/GlShader.h"

#include <stdint.h>

struct GlContext;

GlShader* GlShaderBinaryCreate(GlContext* context, uint32_t shaderId);

#include "Engine/Gr/Dx9/Dx9ShaderData.h"

#include <vector>

class GlShaderBinary : public GlShader {
public:
    GlShaderBinary(GlContext* context, uint32_t shaderId);
    ~GlShaderBinary() override;

    uint32_t BeginPass(uint32_t passIndex, DxPassSetup* out) override;
    uint32_t GetPassCount() const override { return m_passes.Count(); }
    void GetPassShaders(uint32_t passIndex, int32_t* vertexShaderId, uint32_t* samplerCount) const override;
    void GetPassInfo(uint32_t passIndex, DxPassInfo* out) const override;
    bool IsValid() const override { return m_technique != DX_SHADER_NO_TECHNIQUE; }

    // The masks BeginPass asks the pixel program for: samplers whose layer is drawn
    // flipped, and coordinates that are projected.
    uint32_t FlipMask(uint32_t passIndex) const;
    uint32_t ProjectedMask(uint32_t passIndex) const;

    const uint8_t* m_data = nullptr;  // the validated chunk; null without passes
    DxPassArray m_passes;
    uint32_t m_technique = DX_SHADER_NO_TECHNIQUE;
    uint32_t m_layerMask = 0;  // layers drawn flipped, as the material reports them
    // Per pass: the pixel program's bindings in the form the draw reads.
    std::vector<std::vector<DxShaderBinding>> m_bindings;

private:
    DxDataPass PassData(uint32_t passIndex) const;
};
