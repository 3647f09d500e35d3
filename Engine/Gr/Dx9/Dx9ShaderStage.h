#pragma once
// Stage shaders: a material without usable shader data is drawn from its passes as stage
// records (GrStage.h), each pass translated once into a stream of state blocks that drawing
// it only applies. The translation of one pass is a pure function, shared with the OpenGL ES
// stage programs, which map stage records the same way.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Dx9/Dx9StageTranslate.h"
#include "Engine/Gr/GrStage.h"

#include <stdint.h>

struct Dx9Context;

constexpr uint32_t SHADER_MAX_STAGES = 7;  // records of a pass, the end record included

class DxShaderStage : public DxShader {
public:
    DxShaderStage(Dx9Context* context, uint32_t shaderId);
    ~DxShaderStage() override;

    uint32_t BeginPass(uint32_t passIndex, DxPassSetup* out) override;
    uint32_t GetPassCount() const override { return m_passCount; }
    void GetPassInfo(uint32_t passIndex, DxPassInfo* out) const override;
    bool IsValid() const override { return m_passCount != 0; }

    // Builds pass pass with the capacity retries; false when it cannot be had.
    bool BuildPass(uint32_t pass, bool* last);

    uint32_t m_shaderId;
    uint32_t m_passCount;  // 0 until the last pass has been built
    uint32_t m_stageCount[SHADER_MAX_PASSES];
    uint32_t m_stateOffset[SHADER_MAX_PASSES];
    TArray<uint32_t> m_stream;
};

// Makes the stage shader of a shader id, stores it in the id's table entry (which must be
// within the table) and builds every pass it can; an object without passes is not valid.
DxShader* IDxShaderStageCreate(Dx9Context* context, uint32_t shaderId);
// The adapter and metric facts of a context the translation reads.
DxStageEnv DxStageEnvOf(const Dx9Context* context);
