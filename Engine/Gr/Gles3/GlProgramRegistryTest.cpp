#include "Engine/Gr/Gles3/GlProgramRegistry.h"

#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/Gles3/GlShaderTestSupport.h"
#include "Engine/Gr/Gles3/GlVertexAttrib.h"

namespace {

struct Entry {
    Bytecode bc;
    BcConstants constants;
    GlShaderEntry Get() const {
        return {(uint32_t)bc.tokens.size(), bc.tokens.data(), (uint32_t)constants.names.size(), constants.words.data(),
                constants.names.data()};
    }
};

Entry PixelEntry(uint32_t colourRegister, BcConstants constants = {}) {
    Bytecode bc(BcPs(2, 0));
    bc.Op(1, {BcDst(T_COLOROUT, 0), BcSrc(T_CONST, colourRegister)}).End();
    return {bc, constants};
}

class GlProgramRegistryTest : public GlShaderCacheGlTest {};

}  // namespace

// One entry registered twice shares an id; the last release frees it for the next entry.
TEST_F(GlProgramRegistryTest, EqualEntriesShareAnIdUntilTheLastRelease) {
    Entry a = PixelEntry(0, {{"grHazeColor", 0 | 1 << 16}});
    Entry sameAsA = PixelEntry(0, {{"grHazeColor", 0 | 1 << 16}});
    Entry otherName = PixelEntry(0, {{"grModelColor", 0 | 1 << 16}});
    Entry b = PixelEntry(1);
    GlShaderEntry ea = a.Get(), eSame = sameAsA.Get(), eOther = otherName.Get(), eb = b.Get();

    uint32_t id = RegisterShader(m_cache, &ea);
    EXPECT_EQ(RegisterShader(m_cache, &eSame), id);
    EXPECT_EQ(GlShaderCacheGetRefCount(m_cache, id), 2u);
    uint32_t other = RegisterShader(m_cache, &eOther);
    EXPECT_NE(other, id);

    // The same tokens as a vertex shader are another kind, with an id of their own.
    Bytecode vertex(BcVs(1, 1));
    vertex.tokens = a.bc.tokens;
    vertex.tokens[0] = BcVs(2, 0);
    GlShaderEntry ev = {(uint32_t)vertex.tokens.size(), vertex.tokens.data(), 0, nullptr, nullptr};
    uint32_t vertexId = RegisterShader(m_cache, &ev);
    EXPECT_NE(vertexId, id);

    ReleaseShader(m_cache, id);
    EXPECT_EQ(GlShaderCacheGetRefCount(m_cache, id), 1u);
    GLuint shader;
    const std::vector<GlConstantBinding>* bindings;
    GetPixelProgram(m_cache, id, 0, 0, &shader, &bindings);
    EXPECT_NE(shader, 0u);
    ReleaseShader(m_cache, id);
    EXPECT_EQ(GlShaderCacheGetRefCount(m_cache, id), 0u);
    EXPECT_EQ(RegisterShader(m_cache, &eb), id);  // last released, first reused
    EXPECT_EQ(RegisterShader(m_cache, &ea), vertexId + 1);
    ReleaseShader(m_cache, other);
    ReleaseShader(m_cache, vertexId);
}

// Engine constants bind by their ids, material constants at 54 + their id, by rising id.
TEST_F(GlProgramRegistryTest, BindingListsSortEngineBeforeMaterialConstants) {
    uint32_t material = GlServices().materialConstantRegister("matGlow", 2);
    Entry e = PixelEntry(0, {{"matGlow", 1 | 2 << 16}, {"grHazeColor", 0 | 1 << 16}});
    GlShaderEntry entry = e.Get();
    uint32_t id = RegisterShader(m_cache, &entry);
    GLuint shader;
    const std::vector<GlConstantBinding>* bindings;
    GetPixelProgram(m_cache, id, 0, 0, &shader, &bindings);
    ASSERT_EQ(bindings->size(), 2u);
    EXPECT_EQ((*bindings)[0].id, 50u);
    EXPECT_EQ((*bindings)[0].registerWord, 0u | 1u << 16);
    EXPECT_EQ((*bindings)[1].id, 54u + material);
    EXPECT_EQ((*bindings)[1].registerWord, 1u | 2u << 16);
    EXPECT_NE(shader, GetDefaultFragmentShader(m_cache));

    EXPECT_EQ(GlEngineConstantFind("grProjection"), 0);
    EXPECT_EQ(GlEngineConstantFind("grLightDirDiffuse7"), 14);
    EXPECT_EQ(GlEngineConstantFind("grLightPtPos0"), 31);
    EXPECT_EQ(GlEngineConstantFind("grTexTrans7"), 46);
    EXPECT_EQ(GlEngineConstantFind("grBones"), 53);
    EXPECT_EQ(GlEngineConstantFind("grbones"), -1);
    EXPECT_EQ(GlEngineConstantFind("matGlow"), -1);
    ReleaseShader(m_cache, id);
}

// A pixel shader that does not translate or compile draws with the magenta default.
TEST_F(GlProgramRegistryTest, AFailedPixelShaderGetsTheDefault) {
    GlTestLog log;
    Bytecode bad(BcPs(2, 0));
    bad.Op(0x1234).End();
    Bytecode untranslated(BcPs(1, 1));
    untranslated.Op(89, {BcDst(T_ADDR, 1), BcSrc(T_ADDR, 0), BcSrc(T_ADDR, 0)}).End();
    for (const Bytecode* bc : {&bad, &untranslated}) {
        GlShaderEntry entry = {(uint32_t)bc->tokens.size(), bc->tokens.data(), 0, nullptr, nullptr};
        uint32_t id = RegisterShader(m_cache, &entry);
        GLuint shader;
        const std::vector<GlConstantBinding>* bindings;
        GetPixelProgram(m_cache, id, 0, 0, &shader, &bindings);
        EXPECT_EQ(shader, GetDefaultFragmentShader(m_cache));
        EXPECT_TRUE(bindings->empty());
        GLuint again;
        GetPixelProgram(m_cache, id, 1, 1, &again, &bindings);
        EXPECT_EQ(again, shader);
        ReleaseShader(m_cache, id);
    }
    EXPECT_EQ(log.Read().size(), 2u);  // one reason per shader
}

// The default program draws magenta over the whole target.
TEST_F(GlProgramRegistryTest, TheDefaultProgramDrawsMagenta) {
    GLuint program = GetDefaultProgram(m_cache);
    ASSERT_NE(program, 0u);
    EXPECT_EQ(GetDefaultProgram(m_cache), program);
    const float triangle[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    GL_CALL(glBindBuffer)(GL_ARRAY_BUFFER, 0);
    GL_CALL(glUseProgram)(program);
    GL_CALL(glDisable)(GL_DEPTH_TEST);
    GL_CALL(glDisable)(GL_BLEND);
    GL_CALL(glDisable)(GL_CULL_FACE);
    BindVertexAttributes(GR_FVF_POSITION, triangle);
    GL_CALL(glDrawArrays)(GL_TRIANGLES, 0, 3);
    uint8_t pixel[4] = {};
    GL_CALL(glReadPixels)(3, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    GL_CALL(glDisableVertexAttribArray)(0);
    GL_CALL(glUseProgram)(0);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
}

TEST(GlProgramRegistryDeathTest, ReleasingAnIdWithoutARecordStops) {
    TestSupportUseSafeDeathTests();
    GlShaderCache* cache = GlShaderCacheCreate(nullptr);
    EXPECT_ASSERT(ReleaseShader(cache, 3), "ptr");
    GlShaderEntry empty = {0, nullptr, 0, nullptr, nullptr};
    EXPECT_ASSERT(RegisterShader(cache, &empty), "shader && shader->tokenCount");
    EXPECT_ASSERT(GetPixelProgram(cache, 0, 0, 0, nullptr, nullptr), "pixelShaderId < m_shaderData.Count()");
    Bytecode vertex(BcVs(1, 1));
    vertex.End();
    GlShaderEntry entry = {(uint32_t)vertex.tokens.size(), vertex.tokens.data(), 0, nullptr, nullptr};
    uint32_t id = RegisterShader(cache, &entry);
    EXPECT_ASSERT(GetPixelProgram(cache, id, 0, 0, nullptr, nullptr), "ptr->isPixelShader");
    ReleaseShader(cache, id);
    EXPECT_ASSERT(GetPixelProgram(cache, id, 0, 0, nullptr, nullptr), "ptr->id == pixelShaderId");
    GlShaderCacheDestroy(cache);
}
