#pragma once
// Stage programs: a material without usable shader data is drawn from its passes as stage
// records (GrStage.h). Each pass is translated once, by the same mapping as the Direct3D 9
// stage shaders, into a stream of Direct3D-numbered state blocks; applying a pass hands its
// stage blocks to the fragment program generator and its sampler and render states to the
// driver's state mapping.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/Dx9/Dx9StageTranslate.h"  // the pass translation and SHADER_MAX_PASSES
#include "Engine/Gr/Gles3/GlContext.h"       // SHADER_MAX_STAGES: records of a pass, the end record included
#include "Engine/Gr/Gles3/GlShader.h"

#include <stdint.h>

class GlShaderStage : public GlShader {
public:
    GlShaderStage(GlContext* context, uint32_t shaderId);
    ~GlShaderStage() override;

    uint32_t BeginPass(uint32_t passIndex, DxPassSetup* out) override;
    uint32_t GetPassCount() const override { return m_passCount; }
    void GetPassShaders(uint32_t passIndex, int32_t* vertexShaderId, uint32_t* samplerCount) const override;
    void GetPassInfo(uint32_t passIndex, DxPassInfo* out) const override;
    bool IsValid() const override { return m_passCount != 0; }

    // Builds pass pass, retrying with fewer records until the mapping takes it; false when
    // the pass service has no data for it or no count can be expressed.
    bool BuildPass(uint32_t pass, bool* last);

    // The masks BeginPass hands the fragment program generator.
    uint32_t FlipMask(uint32_t passIndex) const;
    uint32_t ProjectedMask(uint32_t passIndex) const;

    uint32_t m_passCount;  // 0 until the last pass has been built
    uint32_t m_stageCount[SHADER_MAX_PASSES];
    uint32_t m_stateOffset[SHADER_MAX_PASSES];
    uint32_t m_layerMask;  // layers drawn flipped, as the pass data reports them
    // Each pass's words as DxStageTranslatePass lays them out (DX_PASS_WORD_*); the pass
    // flags word also carries the fragment program's GL_TSS_PROGRAM_HALF_TEXEL.
    TArray<uint32_t> m_stream{64};
};

// Makes the stage shader of a shader id (below the context's shader table count), stores it
// there and builds every pass it can; an object without passes is not valid.
GlShader* GlShaderStageCreate(GlContext* context, uint32_t shaderId);
