#pragma once
// For the tests of the shader objects: a device on Mesa whose material services answer from
// the test's tables (shader data chunks per shader id, one stage pass per listed id) while
// the rest stay the front end's.

#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/Gles3/GlEntry.h"
#include "Engine/Gr/Gles3/GlProgramRegistry.h"
#include "Engine/Gr/Gles3/GlShader.h"
#include "Engine/Gr/Gles3/GlShaderTestSupport.h"
#include "Tests/Support/TestMaterialBlock.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct GlFakeMaterials {
    std::map<uint32_t, std::vector<uint32_t>> chunks;  // binary shader ids; empty: no chunk
    std::set<uint32_t> stagePasses;                     // ids whose pass data has one pass
    uint32_t layerMask = 0;
    uint32_t shaderFlags = 0;
    std::vector<uint32_t> transforms;
    std::vector<uint32_t> marked;  // shader ids marked created
};

inline GlFakeMaterials& GlFake() {
    static GlFakeMaterials s_fake;
    return s_fake;
}

// A pixel shader that writes its one constant, grHazeColor.
inline TestDx9sShader GlTestPixelShader() {
    Bytecode ps(BcPs(2, 0));
    ps.Op(1, {BcDst(T_COLOROUT, 0), BcSrc(T_CONST, 0)}).End();
    return {ps.tokens, {{"grHazeColor", 0 | 1u << 16}}};
}

// One technique of one pass drawn by GlTestPixelShader.
inline TestDx9s GlTestShaderData() {
    TestDx9s d;
    d.shaders = {GlTestPixelShader()};
    d.techniques[0].psVersion = 0x200;
    d.techniques[0].vsVersion = 0x200;
    return d;
}

// One pass with its own vertex shader (dcl_position v0; m4x4 oPos, v0, c0; mov oD0, c4):
// grWorldViewProj at c0 and the material constant matTint at c4 colouring the quad; the pixel
// shader (ps 1.1 mov r0, v0) passes the colour on, so the link keeps matTint.
inline TestDx9s GlTestTintShaderData() {
    TestDx9s d = GlTestShaderData();
    Bytecode vs(BcVs(2, 0));
    vs.DclInput(0, 0, 0)
        .Op(20, {BcDst(T_RAST, 0), BcSrc(T_INPUT, 0), BcSrc(T_CONST, 0)})
        .Op(1, {BcDst(T_ATTR, 0), BcSrc(T_CONST, 4)})
        .End();
    d.shaders.push_back({vs.tokens, {{"matTint", 4 | 1u << 16}, {"grWorldViewProj", 0 | 4u << 16}}});
    Bytecode ps(BcPs(1, 1));
    ps.Op(1, {BcDst(T_TEMP, 0), BcSrc(T_INPUT, 0)}).End();
    d.shaders[0] = {ps.tokens, {}};
    d.techniques[0].passes[0].vertexShader = 1;
    return d;
}

class GlShaderObjectTest : public GlShaderGlTest {
protected:
    void SetUp() override {
        GlShaderGlTest::SetUp();
        if (HasFatalFailure())
            return;
        GlFake() = GlFakeMaterials();
        m_saved = GlServices();
        IGrDdiServices services = m_saved;
        m_restore = true;
        services.shaderIsBinary = [](uint32_t id) -> uint32_t { return GlFake().chunks.count(id); };
        services.shaderGetProgramData = [](uint32_t id, uint32_t code, uint32_t* flags, uint32_t* layers,
                                           uint32_t* count, const uint32_t** table) -> const void* {
            *flags = GlFake().shaderFlags;
            *layers = GlFake().layerMask;
            *count = (uint32_t)GlFake().transforms.size();
            *table = GlFake().transforms.data();
            auto it = GlFake().chunks.find(id);
            if (code != DX_SHADER_DATA_CHUNK || it == GlFake().chunks.end() || it->second.empty())
                return nullptr;
            return it->second.data();
        };
        services.shaderGetPassData = [](uint32_t id, uint32_t pass, uint32_t* stageCounts, GrStageRecord* records,
                                        uint32_t* shaderFlags, uint32_t* layers, uint32_t* lastPass) -> uint32_t {
            if (pass != 0 || !GlFake().stagePasses.count(id))
                return 0;
            stageCounts[pass] = 2;
            records[0] = {GR_STAGE_ARG_DIFFUSE, GR_TEXOP_LOAD, GR_TEXOP_FIRST_EFFECT, 0, -1, GR_STAGE_NO_UV_SET,
                          -1, -1, -1};
            records[1] = {0, 0, GR_TEXOPS, 0, -1, GR_STAGE_NO_UV_SET, -1, -1, -1};
            *shaderFlags = GR_SHADER_CULL_DEFAULT;
            *layers = 0;
            *lastPass = 1;
            return 1;
        };
        services.idMarkCreated = [](uint32_t, uint32_t type, uint32_t id) {
            if (type == DDI_ID_SHADER)
                GlFake().marked.push_back(id);
        };
        GlEntrySetServices(&services);
        m_context->shaderQuality = 3;
    }
    void TearDown() override {
        if (m_context) {
            while (GlShader* shader = m_context->shaders.Head())
                delete shader;
        }
        if (m_restore)
            GlEntrySetServices(&m_saved);
        // Constant names that are not the engine's were registered as material constants.
        IGrMaterialConstantShutdown();
        GlShaderGlTest::TearDown();
    }


    void SetData(uint32_t shaderId, const TestDx9s& d) {
        std::string bytes = TestDx9sChunk(d);
        std::vector<uint32_t>& words = GlFake().chunks[shaderId];
        words.assign((bytes.size() + 3) / 4, 0);
        memcpy(words.data(), bytes.data(), bytes.size());
    }
    GlShaderCache* Cache() const { return m_context->programRegistry->shaderCache; }

    IGrDdiServices m_saved{};
    bool m_restore = false;
};
