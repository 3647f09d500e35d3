#include "Engine/Gr/Dx9/Dx9ShaderStage.h"

#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTexture.h"
#include "Tests/Support/TestDx9Context.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <map>
#include <string.h>
#include <vector>

// Stage shaders: the translation of a pass into its words and blocks, read back as state
// maps, then whole shaders built from a scripted pass service and applied on the stand-in.

namespace {

using States = std::map<uint32_t, uint32_t>;

// A translated pass, its blocks decoded.
struct Decoded {
    uint32_t bufferOp, passFlags, shaderFlags;
    std::vector<uint32_t> coords, layers, transforms;
    std::vector<States> stage, sampler;  // one per record, the end record's empty
    States render;
    size_t words;  // the words the decoding read, which must be all
};

const uint32_t* ReadBlock(const uint32_t* p, uint32_t maskWords, States* out) {
    const uint32_t* values = p + maskWords;
    for (uint32_t w = 0; w < maskWords; ++w)
        for (uint32_t bits = p[w]; bits; bits &= bits - 1)
            (*out)[w * 32 + (uint32_t)std::countr_zero(bits)] = *values++;
    return values;
}

Decoded Decode(const uint32_t* words, uint32_t k) {
    Decoded d{};
    const uint32_t* p = words;
    d.bufferOp = *p++;
    d.passFlags = *p++;
    d.shaderFlags = *p++;
    d.coords.assign(p, p + k);
    d.layers.assign(p + k, p + 2 * k);
    d.transforms.assign(p + 2 * k, p + 3 * k);
    p += 3 * k;
    d.stage.resize(k);
    d.sampler.resize(k);
    for (uint32_t s = 0; s < k; ++s) {
        p = ReadBlock(p, 1, &d.stage[s]);
        p = ReadBlock(p, 1, &d.sampler[s]);
    }
    p = ReadBlock(p, 2, &d.render);
    d.words = (size_t)(p - words);
    return d;
}

GrStageRecord Rec(uint32_t argMask, uint32_t colorOp, uint32_t alphaOp, uint32_t flags, int32_t layer, int32_t uv = 0,
                  int32_t transform = -1) {
    return {argMask, colorOp, alphaOp, flags, layer, layer < 0 ? GR_STAGE_NO_UV_SET : uv, transform, -1, -1};
}
GrStageRecord EndRec(uint32_t bufferOp, uint32_t flags = 0) {
    return {0, bufferOp, GR_TEXOPS, flags, -1, GR_STAGE_NO_UV_SET, -1, -1, -1};
}
// The end record of explicit passes: every input, no coordinates.
GrStageRecord PassEnd(uint32_t bufferOp = 0) {
    return {0x7FFFFFFF, bufferOp, GR_TEXOPS, 0, -1, GR_STAGE_NO_UV_SET, GR_STAGE_NO_UV_SET, -1, -1};
}
// The plain textured stage of the tests: texture colour, alpha kept.
GrStageRecord Tex(uint32_t flags = 0) {
    return Rec(GR_STAGE_ARG_TEXTURE, GR_TEXOP_LOAD, GR_TEXOP_FIRST_EFFECT, flags, 0);
}

DxStageEnv Env(uint32_t caps = 0, uint32_t compat = 0, uint32_t anisotropic = 0, uint32_t trilinear = 0) {
    return {4, caps, compat, anisotropic, trilinear};
}

constexpr uint32_t CULL = GR_SHADER_CULL_DEFAULT;  // the shader flags that leave cull mode at its default

bool Translate(const std::vector<GrStageRecord>& records, Decoded* out, uint32_t shaderFlags = CULL,
               const DxStageEnv& env = Env(), uint32_t pass = 0) {
    TArray<uint32_t> words;
    if (!DxStageTranslatePass(records.data(), (uint32_t)records.size(), pass, shaderFlags, env, &words))
        return false;
    *out = Decode(words.Ptr(), (uint32_t)records.size());
    EXPECT_EQ(out->words, words.Count());
    return true;
}

Decoded Translated(const std::vector<GrStageRecord>& records, uint32_t shaderFlags = CULL,
                   const DxStageEnv& env = Env(), uint32_t pass = 0) {
    Decoded d{};
    EXPECT_TRUE(Translate(records, &d, shaderFlags, env, pass));
    return d;
}

uint32_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

TEST(Dx9StageTranslate, OneTexturedStageKeepsOnlyWhatDiffersFromTheDefaults) {
    Decoded d = Translated({Tex(), EndRec(GR_TEXOP_LOAD)});
    EXPECT_EQ(d.bufferOp, 0u);
    EXPECT_EQ(d.passFlags, 0u);
    EXPECT_EQ(d.shaderFlags, 0u);
    EXPECT_EQ(d.coords, (std::vector<uint32_t>{0, 0xFFFFFFFF}));
    EXPECT_EQ(d.layers, (std::vector<uint32_t>{0, 0xFFFFFFFF}));
    EXPECT_EQ(d.transforms, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(d.stage[0], (States{{1, 2}, {4, 3}}));
    EXPECT_EQ(d.sampler[0], (States{{5, 2}, {6, 2}, {7, 1}}));
    EXPECT_EQ(d.stage[1], States{});
    EXPECT_EQ(d.sampler[1], States{});
    EXPECT_EQ(d.render, States{});
}

TEST(Dx9StageTranslate, BufferOpsBlendAndAlphaTest) {
    GrStageRecord cutout = Rec(GR_STAGE_ARG_TEXTURE | GR_STAGE_ARG_TEXTURE_ALPHA, GR_TEXOP_LOAD, GR_TEXOP_LOAD,
                               GR_TEXFLAG_CUTOUT_ALPHA, 0);
    GrStageRecord plain = Rec(GR_STAGE_ARG_TEXTURE | GR_STAGE_ARG_TEXTURE_ALPHA, GR_TEXOP_LOAD, GR_TEXOP_LOAD, 0, 0);
    struct Case {
        uint32_t op;
        bool cutout;
        States render;
    };
    // 15 test enable, 19/20 blends, 24 reference, 25 function, 27 blend enable.
    const Case cases[] = {
        {GR_TEXOP_BLEND, false, {{15, 1}, {19, 5}, {20, 6}, {24, 1}, {25, 7}, {27, 1}}},
        {GR_TEXOP_BLEND, true, {{15, 1}, {19, 5}, {20, 6}, {24, 0xC0}, {25, 7}, {27, 1}}},
        {GR_TEXOP_ALPHA_TEST_INVERSE, false, {{15, 1}, {24, 0x7F}, {25, 4}, {27, 1}}},
        {GR_TEXOP_ALPHA_TEST_INVERSE, true, {{15, 1}, {24, 0x3F}, {25, 4}, {27, 1}}},
        {GR_TEXOP_ALPHA_TEST, false, {{15, 1}, {24, 0x80}, {25, 7}, {27, 1}}},
        {GR_TEXOP_BLEND_INVERSE, false, {{15, 1}, {19, 6}, {20, 5}, {24, 254}, {25, 4}, {27, 1}}},
        // reference 0 is the default and is dropped
        {GR_TEXOP_ADD_SCALED_PREVIOUS, true, {{15, 1}, {20, 5}, {25, 7}, {27, 1}}},
        {GR_TEXOP_ADD, false, {{20, 2}, {27, 1}}},
        {GR_TEXOP_MODULATE_2X, false, {{19, 9}, {20, 3}, {27, 1}}},
        {GR_TEXOP_FIRST_EFFECT, false, {{19, 1}, {20, 2}, {27, 1}}},
        {GR_TEXOP_BUMP_ENV, false, {{19, 1}, {27, 1}}},
    };
    for (const Case& c : cases) {
        Decoded d = Translated({c.cutout ? cutout : plain, EndRec(c.op)});
        EXPECT_EQ(d.bufferOp, c.op);
        EXPECT_EQ(d.render, c.render) << "op " << c.op << " cutout " << c.cutout;
    }
}

TEST(Dx9StageTranslate, LastAlphaStageDecidesTheCutOut) {
    GrStageRecord cutout = Rec(0x3, GR_TEXOP_LOAD, GR_TEXOP_LOAD, GR_TEXFLAG_CUTOUT_ALPHA, 0);
    GrStageRecord plain = Rec(0x3, GR_TEXOP_MODULATE, GR_TEXOP_MODULATE, 0, 1);
    GrStageRecord keeps = Rec(0x1, GR_TEXOP_MODULATE, GR_TEXOP_FIRST_EFFECT, 0, 1);
    EXPECT_EQ(Translated({cutout, plain, EndRec(GR_TEXOP_BLEND)}).render[24], 1u);
    EXPECT_EQ(Translated({plain, cutout, EndRec(GR_TEXOP_BLEND)}).render[24], 0xC0u);
    // a stage that keeps the alpha below does not decide
    EXPECT_EQ(Translated({cutout, keeps, EndRec(GR_TEXOP_BLEND)}).render[24], 0xC0u);
}

TEST(Dx9StageTranslate, OpsTheStagesCannotExpressAreRefused) {
    const uint32_t refused[] = {1, 2, 4, 8, 9, 10, 12, 17, 18, 20, 24, 25, 0xFFFFFFFF};
    Decoded d;
    for (uint32_t op : refused) {
        EXPECT_FALSE(Translate({Rec(0x1, op, GR_TEXOP_FIRST_EFFECT, 0, 0), EndRec(0)}, &d)) << "colour op " << op;
        EXPECT_FALSE(Translate({Rec(0x3, GR_TEXOP_LOAD, op, 0, 0), EndRec(0)}, &d)) << "alpha op " << op;
    }
    EXPECT_FALSE(Translate({Tex(), EndRec(GR_TEXOPS)}, &d)) << "buffer op beyond the table";
    GrStageRecord bump = Rec(0x1, GR_TEXOP_BUMP_ENV, GR_TEXOP_FIRST_EFFECT, GR_TEXFLAG_BUMP_STAGE, 0);
    EXPECT_TRUE(Translate({bump, Tex(), EndRec(0)}, &d));
    EXPECT_FALSE(Translate({bump, Tex(), EndRec(0)}, &d, CULL, Env(0, 0x400)));
    GrStageRecord bumpAlpha = Rec(0x3, GR_TEXOP_LOAD, GR_TEXOP_BUMP_ENV, 0, 0);
    EXPECT_FALSE(Translate({bumpAlpha, EndRec(0)}, &d, CULL, Env(0, 0x400)));
    GrStageRecord program = EndRec(0);
    program.pixelProgram = 5;
    EXPECT_FALSE(Translate({Tex(), program}, &d));
    program = EndRec(0);
    program.vertexProgram = 3;
    EXPECT_FALSE(Translate({Tex(), program}, &d));
}

TEST(Dx9StageTranslate, StageOpsAndArguments) {
    struct Case {
        const char* name;
        GrStageRecord second;  // stage 1, over a plain textured stage 0
        States stage;
    };
    // 1 colour op, 2/3 colour arguments, 4 alpha op, 5/6 alpha arguments
    const Case cases[] = {
        {"modulate texture by current", Rec(0x1, 13, 16, 0, 1), {{1, 4}, {4, 3}}},
        {"modulate inverse complements its first argument", Rec(0x1, 15, 16, 0, 1), {{1, 4}, {2, 0x12}, {4, 3}}},
        {"an inverted input undoes it", Rec(0x41, 15, 16, 0, 1), {{1, 4}, {4, 3}}},
        {"inverted texture", Rec(0x41, 13, 16, 0, 1), {{1, 4}, {2, 0x12}, {4, 3}}},
        {"diffuse first", Rec(0x10, 3, 16, 0, -1), {{1, 7}, {2, 0}, {4, 3}}},
        {"factor first", Rec(0x4, 6, 16, 0, -1), {{1, 11}, {2, 3}, {4, 3}}},
        {"current first", Rec(0x400, 11, 16, 0, -1), {{1, 15}, {2, 1}, {3, 0}, {4, 3}}},
        {"second diffuse inverted", Rec(0x1401, 7, 16, 0, 1), {{1, 13}, {3, 0x10}, {4, 3}}},
        {"second factor", Rec(0x101, 14, 16, 0, 1), {{1, 5}, {3, 3}, {4, 3}}},
        {"swapped", Rec(0x101, 19, 16, 0, 1), {{1, 18}, {2, 3}, {3, 2}, {4, 3}}},
        {"blend reversed swaps", Rec(0x1, 22, 16, 0, 1), {{1, 16}, {2, 1}, {3, 2}, {4, 3}}},
        {"select current", Rec(0x0, 16, 16, 0, -1), {{1, 3}, {2, 1}, {4, 3}}},
        {"alpha from texture", Rec(0x3, 13, 13, 0, 1), {{1, 4}, {4, 4}}},
        {"alpha diffuse by factor, inverted", Rec(0x2221, 13, 13, 0, 1), {{1, 4}, {4, 4}, {5, 0}, {6, 0x13}}},
        {"alpha factor, inverted, by diffuse", Rec(0x889, 13, 13, 0, 1), {{1, 4}, {4, 4}, {5, 0x13}, {6, 0}}},
        {"alpha swapped", Rec(0x203, 19, 19, 0, 1), {{1, 18}, {2, 1}, {3, 2}, {4, 18}, {5, 3}, {6, 2}}},
        {"alpha load", Rec(0x3, 0, 0, 0, 1), {{1, 2}, {4, 2}}},
    };
    for (const Case& c : cases) {
        Decoded d = Translated({Tex(), c.second, EndRec(0)});
        EXPECT_EQ(d.stage[1], c.stage) << c.name;
    }
}

TEST(Dx9StageTranslate, StageZeroReadingTheCurrentColourIsAFault) {
    EXPECT_ASSERT(Translated({Rec(0x400, GR_TEXOP_MODULATE, 16, 0, -1), EndRec(0)}), "stage");
}

TEST(Dx9StageTranslate, SamplerFilters) {
    struct Case {
        const char* name;
        uint32_t flags;
        DxStageEnv env;
        States sampler;
    };
    const uint32_t AN4 = DX9_CAP_ANISOTROPY_4, AN8 = DX9_CAP_ANISOTROPY_8, AN16 = DX9_CAP_ANISOTROPY_16;
    const Case cases[] = {
        {"metric 12 gives 8x and linear mips", 0, Env(AN4 | AN8, 0, 1), {{5, 2}, {6, 3}, {7, 2}, {10, 8}}},
        {"16x", GR_TEXFLAG_ANISOTROPIC, Env(AN4 | AN8 | AN16), {{5, 2}, {6, 3}, {7, 1}, {10, 16}}},
        {"4x", GR_TEXFLAG_ANISOTROPIC, Env(AN4), {{5, 2}, {6, 3}, {7, 1}, {10, 4}}},
        {"no anisotropy without the capability", GR_TEXFLAG_ANISOTROPIC, Env(AN8 | AN16), {{5, 2}, {6, 2}, {7, 1}}},
        {"the trilinear option", 0, Env(0, 0, 0, 1), {{5, 2}, {6, 2}, {7, 2}}},
        {"linear mips by flag", GR_TEXFLAG_MIP_LINEAR, Env(), {{5, 2}, {6, 2}, {7, 2}}},
        {"point mips win", GR_TEXFLAG_MIP_POINT | GR_TEXFLAG_MIP_LINEAR, Env(0, 0, 1, 1), {{5, 2}, {6, 2}, {7, 1}}},
        {"bias down", GR_TEXFLAG_LOD_BIAS_DOWN | GR_TEXFLAG_LOD_BIAS_UP, Env(),
         {{5, 2}, {6, 2}, {7, 1}, {8, Bits(-0.5f)}}},
        {"bias up", GR_TEXFLAG_LOD_BIAS_UP, Env(), {{5, 2}, {6, 2}, {7, 1}, {8, Bits(0.5f)}}},
        {"clamp", GR_TEXFLAG_CLAMP_U | GR_TEXFLAG_CLAMP_V, Env(), {{1, 3}, {2, 3}, {5, 2}, {6, 2}, {7, 1}}},
    };
    for (const Case& c : cases) {
        Decoded d = Translated({Tex(c.flags), EndRec(0)}, CULL, c.env);
        EXPECT_EQ(d.sampler[0], c.sampler) << c.name;
    }
    // A bump stage is never filtered anisotropically; an untextured stage is never clamped.
    DxStageEnv an8 = Env(AN4 | AN8, 0, 1);
    GrStageRecord bump = Rec(0x1, GR_TEXOP_BUMP_ENV, 16, GR_TEXFLAG_BUMP_STAGE, 0);
    GrStageRecord untextured = Rec(0x10, GR_TEXOP_LOAD, 16, GR_TEXFLAG_CLAMP_U, -1);
    Decoded d = Translated({bump, Tex(), untextured, EndRec(0)}, CULL, an8);
    EXPECT_EQ(d.sampler[0], (States{{5, 2}, {6, 2}, {7, 2}}));
    EXPECT_EQ(d.sampler[1], (States{{5, 2}, {6, 3}, {7, 2}, {10, 8}}));
    EXPECT_EQ(d.sampler[2], (States{{5, 2}, {6, 3}, {7, 2}, {10, 8}}));
}

TEST(Dx9StageTranslate, CoordinatesAndTransforms) {
    const uint32_t P3 = DDI_TEXFLAG_PROCEDURAL_3D;
    struct Case {
        const char* name;
        GrStageRecord stage;
        uint32_t coord, transform, passFlags;
        uint32_t ttff;  // texture-transform flags of the stage, 0 when left at the default
    };
    const Case cases[] = {
        {"set 1", Rec(0x1, 0, 16, 0, 0, 1), 1, 0xFFFFFFFF, 0, 0},
        {"set 2 transformed", Rec(0x1, 0, 16, 0, 0, 2, 3), 0x8002, 3, 0x800, 0},
        {"view position", Rec(0x1, 0, 16, P3, 0, -1), 0x22C, 0xFFFFFFFF, 0, 0},
        {"view normal", Rec(0x1, 0, 16, P3, 0, -2), 0x22B, 0xFFFFFFFF, 0, 0},
        {"reflection", Rec(0x1, 0, 16, P3, 0, -3), 0x2228, 0xFFFFFFFF, 0, 0},
        {"reflection transformed", Rec(0x1, 0, 16, P3, 0, -3, 1), 0x12028, 1, 0x800, 0},
        {"procedural", Rec(0x1, 0, 16, P3 | GR_TEXFLAG_PROCEDURAL, 0, -1, 0), 0x1012C, 0, 0x800, 0x100},
        {"bump transformed", Rec(0x1, 0, 16, GR_TEXFLAG_BUMP_STAGE, 0, 0, 2), 0x8000, 0x102, 0xC00, 0},
        // the bump mark alone is no transform reference
        {"bump without transform", Rec(0x1, 0, 16, GR_TEXFLAG_BUMP_STAGE, 0, 0), 0, 0xFFFFFFFF, 0, 0},
    };
    for (const Case& c : cases) {
        Decoded d = Translated({c.stage, EndRec(0)});
        EXPECT_EQ(d.coords[0], c.coord) << c.name;
        EXPECT_EQ(d.transforms[0], c.transform) << c.name;
        EXPECT_EQ(d.passFlags, c.passFlags) << c.name;
        EXPECT_EQ(d.stage[0].count(24) ? d.stage[0][24] : 0u, c.ttff) << c.name;
    }
    // An untextured stage has no coordinates, whatever its set says.
    GrStageRecord untextured = Rec(0x10, GR_TEXOP_LOAD, 16, 0, -1);
    untextured.texArray = 5;
    EXPECT_EQ(Translated({untextured, EndRec(0)}).coords[0], 0xFFFFFFFFu);
}

TEST(Dx9StageTranslate, UnknownGeneratedCoordinatesAreRefused) {
    Decoded d;
    for (int32_t uv : {-4, -5, -0x7FFFFFFF - 1})
        EXPECT_FALSE(Translate({Rec(0x1, 0, 16, DDI_TEXFLAG_PROCEDURAL_3D, 0, uv), EndRec(0)}, &d)) << uv;
}

TEST(Dx9StageTranslate, ProceduralStagesNeedTheirGeneratedSource) {
    EXPECT_ASSERT(Translated({Rec(0x1, 0, 16, GR_TEXFLAG_PROCEDURAL, 0, -1), EndRec(0)}),
                  "texFlags & DDI_TEXFLAG_PROCEDURAL_3D");
    EXPECT_ASSERT(Translated({Rec(0x1, 0, 16, GR_TEXFLAG_PROCEDURAL | DDI_TEXFLAG_PROCEDURAL_3D, 0, 1), EndRec(0)}),
                  "texArray < 0");
}

TEST(Dx9StageTranslate, PassAndShaderFlags) {
    struct Case {
        const char* name;
        std::vector<GrStageRecord> records;
        uint32_t shaderFlags, pass;
        uint32_t passFlags, usesDiffuse;
    };
    const GrStageRecord carry = Tex(GR_TEXFLAG_CARRY_MARK);
    const Case cases[] = {
        {"first pass", {Tex(), EndRec(7)}, CULL | GR_SHADER_TRANSLUCENT, 0, 0, 0},
        {"later translucent pass", {Tex(), EndRec(7)}, CULL | GR_SHADER_TRANSLUCENT, 1, 0x10, 0},
        {"later wireframe pass", {Tex(), EndRec(7)}, CULL | GR_SHADER_WIREFRAME, 2, 0x10, 0},
        {"carried mark", {carry, EndRec(7)}, CULL | GR_SHADER_TRANSLUCENT, 1, 0, 0},
        {"carried mark on the end record only", {Tex(), EndRec(7, GR_TEXFLAG_CARRY_MARK)},
         CULL | GR_SHADER_TRANSLUCENT, 1, 0x10, 0},
        {"alpha write", {Tex(), EndRec(0)}, CULL | 0x20 | 0x40, 0, 0x4, 0},
        {"alpha write by stencil", {Tex(), EndRec(0)}, CULL | 0x1000000, 0, 0x4, 0},
        {"colour write", {Tex(), EndRec(0)}, CULL | 0x40, 0, 0x8, 0},
        {"diffuse input", {Rec(0x11, 13, 16, 0, 0), EndRec(0)}, CULL, 0, 0, 1},
        {"diffuse alpha input", {Rec(0x21, 0, 13, 0, 0), EndRec(0)}, CULL, 0, 0, 1},
        {"second diffuse is not read", {Rec(0xC01, 0, 16, 0, 0), EndRec(0)}, CULL, 0, 0, 0},
        {"diffuse layer argument", {Tex(GR_TEXFLAG_ARG_COLOR_DIFFUSE), EndRec(0)}, CULL, 0, 0, 1},
        {"diffuse alpha on the end record", {Tex(), EndRec(0, GR_TEXFLAG_ARG_ALPHA_DIFFUSE)}, CULL, 0, 0, 1},
        {"the end record's transform mark", {Tex(), PassEnd()}, CULL, 0, 0, 1},
        {"an untextured stage's transform", {Rec(0x10, 0, 16, 0, -1, 0, 2), EndRec(0)}, CULL, 0, 0x800, 1},
    };
    for (const Case& c : cases) {
        Decoded d = Translated(c.records, c.shaderFlags, Env(), c.pass);
        EXPECT_EQ(d.passFlags, c.passFlags) << c.name;
        EXPECT_EQ(d.shaderFlags, c.usesDiffuse) << c.name;
    }
}

TEST(Dx9StageTranslate, CullingStencilAndFill) {
    struct Case {
        const char* name;
        uint32_t shaderFlags, endFlags;
        States render;
    };
    const Case cases[] = {
        {"default culling", GR_SHADER_CULL_DEFAULT | GR_SHADER_CULL_REVERSED, 0, {}},
        {"reversed", GR_SHADER_CULL_REVERSED, 0, {{22, 2}}},
        {"none", GR_SHADER_CULL_NONE, 0, {{22, 1}}},
        {"increment", CULL | 0x800000 | 0x1000000, 0, {{55, 4}}},
        {"decrement", CULL | 0x1000000 | 0x2000000, 0, {{55, 5}}},
        {"less and replace", CULL | 0x2000000, 0, {{55, 3}, {56, 2}}},
        {"wireframe", CULL, GR_TEXFLAG_WIREFRAME, {{8, 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Translated({Tex(), EndRec(0, c.endFlags)}, c.shaderFlags).render, c.render) << c.name;
}

TEST(Dx9StageTranslate, EveryStageGetsItsBlocks) {
    GrStageRecord second = Rec(0x3, GR_TEXOP_MODULATE, GR_TEXOP_MODULATE, GR_TEXFLAG_CLAMP_U, 1, 1);
    Decoded d = Translated({Tex(), second, Rec(0x10, GR_TEXOP_MODULATE, 16, 0, -1), EndRec(GR_TEXOP_ADD)},
                           GR_SHADER_CULL_NONE);
    EXPECT_EQ(d.coords, (std::vector<uint32_t>{0, 1, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(d.layers, (std::vector<uint32_t>{0, 1, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(d.stage[1], (States{{1, 4}, {4, 4}}));
    EXPECT_EQ(d.sampler[1], (States{{1, 3}, {5, 2}, {6, 2}, {7, 1}}));
    EXPECT_EQ(d.stage[2], (States{{1, 4}, {2, 0}, {4, 3}}));
    EXPECT_EQ(d.stage[3], States{});
    EXPECT_EQ(d.sampler[3], States{});
    EXPECT_EQ(d.render, (States{{20, 2}, {22, 1}, {27, 1}}));
    EXPECT_EQ(d.shaderFlags, 1u);
}

TEST(Dx9StageTranslate, HazeColourByBufferOp) {
    const uint32_t haze = 0xFF405060;
    struct Case {
        uint32_t op, color;
    };
    const Case cases[] = {{0, haze},       {3, 0},  {7, haze},  {10, 0xFFFFFFFF}, {13, 0xFFFFFFFF},
                          {14, 0xFF7F7F7F}, {15, 0}, {16, haze}, {22, haze},       {23, haze}};
    for (const Case& c : cases)
        EXPECT_EQ(DxStageHazeColor(c.op, haze), c.color) << c.op;
}

// The pass service as a script: what it answers for (pass, capacity), and what it was asked.
struct PassScript {
    // Fills records and returns their count, 0 to fail; last as the service's.
    std::function<uint32_t(uint32_t pass, uint32_t capacity, GrStageRecord* records, bool* last)> answer;
    uint32_t shaderFlags = CULL;
    uint32_t anisotropic = 0;
    std::vector<std::pair<uint32_t, uint32_t>> asked;  // pass, capacity
    std::vector<uint32_t> earlierCounts;  // the count entry of pass 0 when a later pass is asked
    std::vector<std::pair<uint32_t, uint32_t>> marked;  // kind, id
};

PassScript& Script() {
    static PassScript s_script;
    return s_script;
}

// Every pass the same records.
void AnswerAlways(std::vector<GrStageRecord> records, uint32_t passCount = 1) {
    Script().answer = [records, passCount](uint32_t pass, uint32_t capacity, GrStageRecord* out, bool* last) {
        if (records.size() > capacity)
            return 0u;
        std::copy(records.begin(), records.end(), out);
        *last = pass + 1 == passCount;
        return (uint32_t)records.size();
    };
}

class Dx9ShaderStageTest : public Dx9TestContext {
protected:
    void SetUp() override {
        Dx9TestContext::SetUp();
        Script() = PassScript();
        m_context.adapter.textureStages = 4;
        m_context.adapter.caps = DX9_CAP_ANISOTROPY_4 | DX9_CAP_ANISOTROPY_8;
        IGrDdiServices services = Dx9Services();
        services.shaderIsBinary = [](uint32_t) { return 0u; };
        services.shaderGetPassData = [](uint32_t, uint32_t pass, uint32_t* counts, GrStageRecord* records,
                                        uint32_t* shaderFlags, uint32_t* targets, uint32_t* last) -> uint32_t {
            Script().asked.push_back({pass, counts[pass]});
            if (pass)
                Script().earlierCounts.push_back(counts[0]);
            *shaderFlags = Script().shaderFlags;
            *targets = 0;
            bool isLast = false;
            uint32_t count = Script().answer(pass, counts[pass], records, &isLast);
            if (!count)
                return 0;
            counts[pass] = count;
            *last = isLast;
            return 1;
        };
        services.deviceGetMetric = [](uint32_t, uint32_t metric, uint32_t* value) {
            if (metric != 12)
                return false;
            *value = Script().anisotropic;
            return true;
        };
        services.idMarkCreated = [](uint32_t, uint32_t kind, uint32_t id) { Script().marked.push_back({kind, id}); };
        Dx9EntrySetServices(&services);
        Dx9ShaderInitState(&m_context);
        m_standIn->ClearCalls();
    }
    void TearDown() override {
        Dx9ShaderDestroyAll(&m_context);
        Dx9TestContext::TearDown();
    }

    DxShaderStage* Get(uint32_t id = 3) {
        return static_cast<DxShaderStage*>(Dx9ShaderGet(&m_context, id));
    }
    Decoded PassWords(DxShaderStage* shader, uint32_t pass) {
        return Decode(shader->m_stream.Ptr() + shader->m_stateOffset[pass], shader->m_stageCount[pass]);
    }
    const D3d9StandInDeviceState& Device() { return m_standIn->DeviceState(0); }
    uint32_t RenderState(uint32_t state) { return Device().renderStates.at(state); }
};

TEST_F(Dx9ShaderStageTest, AsksForTheDeviceStagesAndTheEndRecord) {
    AnswerAlways({Tex(), EndRec(0)});
    struct Case {
        uint32_t stages, capacity;
    };
    for (Case c : {Case{2, 3}, Case{1, 2}, Case{6, 7}, Case{8, 7}}) {
        m_context.adapter.textureStages = c.stages;
        Script().asked.clear();
        DxShaderStage* shader = Get(c.stages);
        EXPECT_EQ(Script().asked, (std::vector<std::pair<uint32_t, uint32_t>>{{0, c.capacity}})) << c.stages;
        EXPECT_TRUE(shader->IsValid());
        EXPECT_EQ(shader->GetPassCount(), 1u);
        EXPECT_EQ(shader->m_stream.Capacity(), shader->m_stream.Count());
    }
    EXPECT_EQ(Script().marked, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 2}, {7, 1}, {7, 6}, {7, 8}}));
}

TEST_F(Dx9ShaderStageTest, AnOpNoStageTakesIsRefusedAtEveryCapacity) {
    AnswerAlways({Rec(0x1, GR_TEXOP_ADD_WEIGHTED, 16, 0, 0), EndRec(0)});
    DxShaderStage* shader = Get();
    EXPECT_EQ(Script().asked, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}, {0, 4}, {0, 3}, {0, 2}}));
    EXPECT_FALSE(shader->IsValid());
    EXPECT_EQ(shader->GetPassCount(), 0u);
    EXPECT_EQ(shader->m_stream.Count(), 0u);
    EXPECT_EQ(Dx9ShaderValidate(&m_context, 3), (uint32_t)DDI_RESULT_UNAVAILABLE);
    DxPassSetup setup{};
    EXPECT_EQ(shader->BeginPass(0, &setup), 0u);
}

TEST_F(Dx9ShaderStageTest, FewerStagesSplitTheMaterialIntoPasses) {
    // Two stages the device cannot combine in one pass; one a pass, blended by modulation.
    Script().answer = [](uint32_t pass, uint32_t capacity, GrStageRecord* out, bool* last) -> uint32_t {
        if (capacity >= 3) {
            out[0] = Tex();
            out[1] = Rec(0x1, GR_TEXOP_ADD_WEIGHTED, 16, 0, 1);
            out[2] = EndRec(0);
            *last = true;
            return 3;
        }
        out[0] = Rec(0x1, GR_TEXOP_LOAD, 16, 0, (int32_t)pass);
        out[1] = EndRec(pass ? GR_TEXOP_MODULATE : GR_TEXOP_LOAD);
        *last = pass == 1;
        return 2;
    };
    m_context.adapter.textureStages = 2;
    DxShaderStage* shader = Get();
    EXPECT_EQ(Script().asked, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {0, 2}, {1, 3}, {1, 2}}));
    EXPECT_EQ(Script().earlierCounts, (std::vector<uint32_t>{2, 2}));
    ASSERT_EQ(shader->GetPassCount(), 2u);
    Decoded second = PassWords(shader, 1);
    EXPECT_EQ(second.bufferOp, (uint32_t)GR_TEXOP_MODULATE);
    EXPECT_EQ(second.layers, (std::vector<uint32_t>{1, 0xFFFFFFFF}));
    EXPECT_EQ(second.render, (States{{19, 9}, {27, 1}}));
    EXPECT_EQ(shader->m_stateOffset[1], (uint32_t)PassWords(shader, 0).words);
    EXPECT_EQ(shader->m_stateOffset[1] + second.words, shader->m_stream.Count());
}

TEST_F(Dx9ShaderStageTest, PassesThatCannotBeHadLeaveNoPasses) {
    struct Case {
        const char* name;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"failing service", [] { Script().answer = [](uint32_t, uint32_t, GrStageRecord*, bool*) { return 0u; }; }},
        {"a program pass", [] {
             GrStageRecord end = EndRec(0);
             end.pixelProgram = 2;
             AnswerAlways({Tex(), end});
         }},
        {"a later pass refused", [] {
             Script().answer = [](uint32_t pass, uint32_t capacity, GrStageRecord* out, bool* last) -> uint32_t {
                 if (capacity < 3)
                     return 0;
                 out[0] = Tex();
                 out[1] = pass ? Rec(0x1, GR_TEXOP_ADD_WEIGHTED, 16, 0, 0) : Tex();
                 out[2] = EndRec(0);
                 *last = pass == 1;
                 return 3;
             };
         }},
        // material files may fold into more passes than a shader holds
        {"nine passes", [] { AnswerAlways({Tex(), EndRec(GR_TEXOP_ADD)}, 9); }},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        c.script();
        DxShaderStage* shader = Get(id++);
        EXPECT_FALSE(shader->IsValid()) << c.name;
        EXPECT_EQ(shader->GetPassCount(), 0u) << c.name;
    }
    // eight passes fit
    AnswerAlways({Tex(), EndRec(GR_TEXOP_ADD)}, 8);
    EXPECT_EQ(Get(id)->GetPassCount(), 8u);
}

TEST_F(Dx9ShaderStageTest, BeginPassAppliesTheBlocks) {
    GrStageRecord second = Rec(0x3, GR_TEXOP_MODULATE, GR_TEXOP_MODULATE, GR_TEXFLAG_CLAMP_U | GR_TEXFLAG_CUTOUT_ALPHA,
                               2, 1, 4);
    Script().shaderFlags = GR_SHADER_CULL_NONE;
    AnswerAlways({Tex(), second, EndRec(GR_TEXOP_BLEND)});
    DxShaderStage* shader = Get();
    ASSERT_TRUE(shader->IsValid());
    DxPassSetup setup{};
    EXPECT_EQ(shader->BeginPass(0, &setup), 1u);
    EXPECT_EQ(setup.bindingCount, 0u);
    ASSERT_EQ(setup.samplerCount, 2u);
    EXPECT_EQ(setup.samplerLayers[0], 0u);
    EXPECT_EQ(setup.samplerLayers[1], 2u);
    ASSERT_EQ(setup.texCoordCount, 2u);
    EXPECT_EQ(setup.texCoords[0], 0u);
    EXPECT_EQ(setup.texCoords[1], 0x8001u);
    EXPECT_EQ(setup.transforms[0], 0xFFFFFFFFu);
    EXPECT_EQ(setup.transforms[1], 4u);
    EXPECT_EQ(setup.passFlags, (uint32_t)DX_PASS_FLAG_TRANSFORM);

    EXPECT_EQ(Device().stageStates[0].at(1), 2u);
    EXPECT_EQ(Device().stageStates[0].at(4), 3u);
    EXPECT_EQ(Device().stageStates[1].at(1), 4u);
    EXPECT_EQ(Device().stageStates[1].at(4), 4u);
    EXPECT_EQ(Device().stageStates[2].at(1), 1u);  // the end record's stage disables the rest
    EXPECT_EQ(Device().samplerStates[0].at(5), 2u);
    EXPECT_EQ(Device().samplerStates[1].at(1), 3u);
    EXPECT_EQ(Device().samplerStates[1].at(6), 2u);
    EXPECT_EQ(RenderState(27), 1u);
    EXPECT_EQ(RenderState(19), 5u);
    EXPECT_EQ(RenderState(20), 6u);
    EXPECT_EQ(RenderState(15), 1u);
    EXPECT_EQ(RenderState(24), 0xC0u);
    EXPECT_EQ(RenderState(22), 1u);

    // A plain pass afterwards returns everything the first one changed.
    Script().shaderFlags = CULL;
    AnswerAlways({Tex(), EndRec(0)});
    EXPECT_EQ(Get(4)->BeginPass(0, &setup), 1u);
    EXPECT_EQ(Device().stageStates[1].at(1), 1u);
    EXPECT_EQ(Device().stageStates[1].at(4), 1u);
    EXPECT_EQ(Device().samplerStates[1].at(1), 1u);
    EXPECT_EQ(RenderState(27), 0u);
    EXPECT_EQ(RenderState(19), 2u);
    EXPECT_EQ(RenderState(15), 0u);
    EXPECT_EQ(RenderState(24), 0u);
    EXPECT_EQ(RenderState(22), 3u);
    // and applying it again changes nothing
    m_standIn->ClearCalls();
    EXPECT_EQ(Get(4)->BeginPass(0, &setup), 1u);
    EXPECT_EQ(m_standIn->CallCount("SetRenderState") + m_standIn->CallCount("SetTextureStageState") +
                  m_standIn->CallCount("SetSamplerState"),
              0u);
}

TEST_F(Dx9ShaderStageTest, AnisotropicMetricFiltersEveryStage) {
    Script().anisotropic = 1;
    AnswerAlways({Tex(), Tex(), EndRec(0)});
    DxPassSetup setup{};
    ASSERT_EQ(Get()->BeginPass(0, &setup), 1u);
    for (uint32_t s = 0; s < 2; ++s) {
        EXPECT_EQ(Device().samplerStates[s].at(6), 3u) << s;
        EXPECT_EQ(Device().samplerStates[s].at(10), 8u) << s;
        EXPECT_EQ(Device().samplerStates[s].at(7), 2u) << s;
    }
}

TEST_F(Dx9ShaderStageTest, FogColourFollowsTheBufferOp) {
    m_context.hazeColorArgb = 0xFF336699;
    struct Case {
        uint32_t op, fog;
    };
    const Case cases[] = {{GR_TEXOP_LOAD, 0xFF336699}, {GR_TEXOP_ADD, 0}, {GR_TEXOP_MODULATE_2X, 0xFF7F7F7F},
                          {GR_TEXOP_MODULATE, 0xFFFFFFFF}, {GR_TEXOP_BLEND, 0xFF336699}};
    uint32_t id = 20;
    m_context.hazeOn = 1;
    for (const Case& c : cases) {
        AnswerAlways({Tex(), EndRec(c.op)});
        DxPassSetup setup{};
        ASSERT_EQ(Get(id++)->BeginPass(0, &setup), 1u);
        EXPECT_EQ(RenderState(34), c.fog) << c.op;
    }
    // The fog colour rides in the render-state block: a pass that sets nothing else keeps it.
    AnswerAlways({Tex(), EndRec(GR_TEXOP_LOAD)});
    DxShaderStage* plain = Get(id++);
    DxPassSetup setup{};
    plain->BeginPass(0, &setup);
    m_standIn->ClearCalls();
    plain->BeginPass(0, &setup);
    EXPECT_EQ(m_standIn->CallCount("SetRenderState"), 0u);
    EXPECT_EQ(RenderState(34), 0xFF336699u);
    // Without haze it is of no use and returns to its default with the rest.
    m_context.hazeOn = 0;
    plain->BeginPass(0, &setup);
    EXPECT_EQ(RenderState(34), 0u);
}

TEST_F(Dx9ShaderStageTest, BeginPassUnbindsAPixelShader) {
    AnswerAlways({Tex(), EndRec(0)});
    DxShaderStage* shader = Get();
    DxPassSetup setup{};
    shader->BeginPass(0, &setup);
    EXPECT_EQ(m_standIn->CallCount("SetPixelShader"), 0u);
    const uint32_t tokens[] = {0xFFFF0200, 0x0000FFFF};
    IDirect3DPixelShader9* pixelShader = nullptr;
    ASSERT_EQ(m_context.device->CreatePixelShader(tokens, &pixelShader), D3D_OK);
    ASSERT_EQ(m_context.device->SetPixelShader(pixelShader), D3D_OK);
    m_context.curPixelShader = pixelShader;
    shader->BeginPass(0, &setup);
    EXPECT_EQ(m_context.curPixelShader, nullptr);
    EXPECT_EQ(Device().pixelShader, nullptr);
    pixelShader->Release();
}

TEST_F(Dx9ShaderStageTest, PassInfoAndFreeing) {
    Script().answer = [](uint32_t pass, uint32_t, GrStageRecord* out, bool* last) -> uint32_t {
        out[0] = Rec(0x11, GR_TEXOP_MODULATE, 16, DDI_TEXFLAG_PROCEDURAL_3D, 0, pass ? -2 : 1);
        out[1] = EndRec(pass ? (uint32_t)GR_TEXOP_ADD : 0u);
        *last = pass == 1;
        return 2;
    };
    DxShaderStage* shader = Get(5);
    ASSERT_EQ(shader->GetPassCount(), 2u);
    DxPassInfo info{};
    shader->GetPassInfo(1, &info);
    EXPECT_EQ(info.vertexShaderId, -1);
    EXPECT_EQ(info.shaderFlags, 1u);
    ASSERT_EQ(info.texCoordCount, 1u);
    EXPECT_EQ(info.texCoords[0], 0x22Bu);
    shader->GetPassInfo(0, &info);
    EXPECT_EQ(info.texCoords[0], 1u);
    Dx9ShaderFree(&m_context, 5);
    EXPECT_EQ(Dx9ShaderEntry(&m_context, 5), nullptr);
    // the id makes a new object on its next use
    Script().asked.clear();
    EXPECT_TRUE(Get(5)->IsValid());
    EXPECT_EQ(Script().asked.size(), 2u);
}

// Materials of the material module, asked through its own pass service.
class Dx9ShaderStageMaterialTest : public Dx9TestContext {
protected:
    void SetUp() override {
        Dx9TestContext::SetUp();
        m_prop = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_prop);
        // no engine device behind the context: its metrics are unset
        IGrDdiServices services = Dx9Services();
        services.deviceGetMetric = [](uint32_t, uint32_t, uint32_t*) { return false; };
        Dx9EntrySetServices(&services);
        Dx9ShaderInitState(&m_context);
    }
    void TearDown() override {
        Dx9ShaderDestroyAll(&m_context);
        for (HGrMaterial m : m_materials)
            HandleClose(m);
        for (HGrTexture t : m_textures)
            HandleClose(t);
        IGrMaterialConstantShutdown();
        IGrPerfShutdown();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_prop);
        Dx9TestContext::TearDown();
    }
    HGrTexture Texture() {
        m_textures.push_back(GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0));
        return m_textures.back();
    }
    uint32_t ShaderId(HGrMaterial m) {
        m_materials.push_back(m);
        uint32_t shaderId = 0, shaderFlags = 0, setId = 0, flags = 0, order = 0;
        IGrMaterialGetDrawInfo(IGrMaterialGet(m), &shaderId, &shaderFlags, &setId, &flags, &order);
        return shaderId;
    }

    PropContext* m_prop = nullptr;
    std::vector<HGrTexture> m_textures;
    std::vector<HGrMaterial> m_materials;
};

TEST_F(Dx9ShaderStageMaterialTest, LayersFoldIntoAsManyPassesAsTheStagesNeed) {
    HGrTexture t[3] = {Texture(), Texture(), Texture()};
    const uint32_t ops[3] = {GR_TEXOP_LOAD, GR_TEXOP_MODULATE, GR_TEXOP_MODULATE};
    uint32_t shaderId = ShaderId(GrMaterialCreate(3, t, ops, nullptr, nullptr, nullptr, 0, 0));
    struct Case {
        uint32_t stages;
        std::vector<uint32_t> bufferOps, recordCounts;
    };
    const Case cases[] = {{4, {0}, {4}}, {2, {0, 13}, {3, 2}}, {1, {0, 13, 13}, {2, 2, 2}}};
    for (const Case& c : cases) {
        m_context.adapter.textureStages = c.stages;
        Dx9ShaderDestroyAll(&m_context);
        Dx9ShaderInitState(&m_context);
        DxShaderStage* shader = static_cast<DxShaderStage*>(Dx9ShaderGet(&m_context, shaderId));
        ASSERT_EQ(shader->GetPassCount(), c.bufferOps.size()) << c.stages;
        std::vector<uint32_t> layers;
        for (uint32_t p = 0; p < shader->GetPassCount(); ++p) {
            Decoded d = Decode(shader->m_stream.Ptr() + shader->m_stateOffset[p], shader->m_stageCount[p]);
            EXPECT_EQ(d.bufferOp, c.bufferOps[p]) << c.stages << " pass " << p;
            EXPECT_EQ(shader->m_stageCount[p], c.recordCounts[p]) << c.stages << " pass " << p;
            layers.insert(layers.end(), d.layers.begin(), d.layers.end() - 1);
        }
        EXPECT_EQ(layers, (std::vector<uint32_t>{0, 1, 2})) << c.stages;
        EXPECT_EQ(Dx9ShaderValidate(&m_context, shaderId), (uint32_t)DDI_RESULT_OK);
    }
}

TEST_F(Dx9ShaderStageMaterialTest, BumpPassesNeedTheDeviceToBumpMap) {
    HGrTexture t[2] = {Texture(), Texture()};
    const uint32_t bufferOp[1] = {GR_TEXOP_LOAD};
    const uint32_t stageCount[1] = {2};
    const uint32_t argMask[2] = {0x1, 0x1};
    const uint32_t colorOp[2] = {GR_TEXOP_BUMP_ENV, GR_TEXOP_MODULATE};
    const uint32_t alphaOp[2] = {16, 16};
    const uint32_t flags[2] = {GR_TEXFLAG_TRANSFORM, 0};
    const int32_t uv[2] = {0, 0};
    const int32_t transforms[2] = {1, -1};
    uint32_t shaderId = ShaderId(GrMaterialCreatePasses(1, bufferOp, stageCount, 2, argMask, t, colorOp, alphaOp,
                                                        flags, uv, transforms, 0, 0));
    m_context.adapter.textureStages = 4;
    DxShaderStage* shader = static_cast<DxShaderStage*>(Dx9ShaderGet(&m_context, shaderId));
    ASSERT_EQ(shader->GetPassCount(), 1u);
    Decoded d = Decode(shader->m_stream.Ptr(), shader->m_stageCount[0]);
    EXPECT_EQ(d.stage[0].at(1), 22u);
    EXPECT_EQ(d.transforms[0], 0x101u);
    EXPECT_EQ(d.passFlags, 0xC00u);
    DxPassSetup setup{};
    ASSERT_EQ(shader->BeginPass(0, &setup), 1u);
    EXPECT_EQ(m_standIn->DeviceState(0).stageStates[0].at(1), 22u);

    m_context.adapter.compatFlags = 0x400;
    Dx9ShaderDestroyAll(&m_context);
    Dx9ShaderInitState(&m_context);
    EXPECT_EQ(Dx9ShaderValidate(&m_context, shaderId), (uint32_t)DDI_RESULT_UNAVAILABLE);
}

}  // namespace
