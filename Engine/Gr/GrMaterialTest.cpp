#include "Engine/Gr/GrMaterial.h"

#include "Engine/Gr/GrMaterialData.h"
#include "Engine/Gr/GrMaterialTestFixture.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestMaterialBlock.h"

namespace {

class GrMaterials : public GrMaterialFixture {
protected:
    HGrMaterial One(uint32_t op, uint32_t flags = 0, uint32_t materialFlags = 0, uint32_t sortOrder = 0,
                    HGrTexture texture = nullptr) {
        HGrTexture t = texture ? texture : Texture();
        return Keep(GrMaterialCreate(1, &t, &op, &flags, nullptr, nullptr, materialFlags, sortOrder));
    }
    HGrMaterial Two(uint32_t op0, uint32_t op1, uint32_t flags1 = 0, uint32_t materialFlags = 0) {
        HGrTexture t[2] = {Texture(), Texture()};
        const uint32_t ops[2] = {op0, op1};
        const uint32_t flags[2] = {0, flags1};
        return Keep(GrMaterialCreate(2, t, ops, flags, nullptr, nullptr, materialFlags, 0));
    }
    static uint32_t ShaderFlags(HGrMaterial m) { return IGrMaterialGet(m)->m_shader->m_flags; }
};

}  // namespace

TEST_F(GrMaterials, EqualRequestsShareOneMaterialAndOneSetOfIds) {
    HGrTexture t[2] = {Texture(), Texture()};
    const uint32_t ops[2] = {GR_TEXOP_LOAD, GR_TEXOP_MODULATE};
    HGrMaterial a = Keep(GrMaterialCreate(2, t, ops, nullptr, nullptr, nullptr, 0, 2));
    HGrMaterial b = Keep(GrMaterialCreate(2, t, ops, nullptr, nullptr, nullptr, 0, 2));
    HGrMaterial other = Keep(GrMaterialCreate(2, t, ops, nullptr, nullptr, nullptr, 0x1, 2));
    EXPECT_NE(a, b);
    EXPECT_EQ(IGrMaterialGet(a), IGrMaterialGet(b));
    EXPECT_NE(IGrMaterialGet(a), IGrMaterialGet(other));
    // Other flags: another shader, the same texture set.
    EXPECT_EQ(IGrMaterialGet(a)->m_textureSet, IGrMaterialGet(other)->m_textureSet);
    EXPECT_NE(IGrMaterialGet(a)->m_shader, IGrMaterialGet(other)->m_shader);

    uint32_t shaderId, shaderFlags, setId, flags, order;
    IGrMaterialGetDrawInfo(IGrMaterialGet(a), &shaderId, &shaderFlags, &setId, &flags, &order);
    uint32_t count = 0;
    const uint32_t* ids = nullptr;
    IGrMaterialGetTextures(setId, &count, &ids);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(ids[1], IGrTextureGetId(IGrTextureGet(t[1])));
    EXPECT_EQ(order, 2u);
    EXPECT_EQ(IGrShaderIsBinary(shaderId), 0u);

    // Once every handle is gone the parts go too, and their ids with them.
    HandleClose(a);
    HandleClose(b);
    HandleClose(other);
    m_materials.clear();
    EXPECT_DEATH(IGrShaderIsBinary(shaderId), "");
}

TEST_F(GrMaterials, TheTopmostLoadHidesTheLayersBelow) {
    std::vector<HGrTexture> t = Textures(4);
    const uint32_t ops[4] = {GR_TEXOP_LOAD, GR_TEXOP_MODULATE, GR_TEXOP_LOAD, GR_TEXOP_ADD};
    GrMaterial* m = IGrMaterialGet(Keep(GrMaterialCreate(4, t.data(), ops, nullptr, nullptr, nullptr, 0, 0)));
    ASSERT_EQ(m->m_textureSet->m_texture.Count(), 2u);
    EXPECT_EQ(m->m_textureSet->m_texture[0], IGrTextureGet(t[2]));
    EXPECT_EQ(m->m_textureSet->m_texture[1], IGrTextureGet(t[3]));
    // A single layer keeps its op, whatever it is.
    EXPECT_EQ(IGrMaterialGet(One(GR_TEXOP_BLEND))->m_textureSet->m_texture.Count(), 1u);
}

TEST_F(GrMaterials, SortOrdersFollowTranslucency) {
    struct Case {
        uint32_t op, materialFlags, sortOrder, expected;
        const char* logged;
    } cases[] = {
        {GR_TEXOP_LOAD, 0, 0, 2, nullptr},
        {GR_TEXOP_BLEND, 0, 0, 11, nullptr},
        {GR_TEXOP_BLEND, 0, 1, 11, "Sort order 1 not valid for translucent material"},
        {GR_TEXOP_LOAD, 0, 5, 2, "Sort order 5 not valid for opaque material"},
        {GR_TEXOP_LOAD, 0, 13, 13, nullptr},
        {GR_TEXOP_BLEND, 0, 16, 16, nullptr},
        {GR_TEXOP_LOAD, 0x100000 | 0x200000, 0, 12, nullptr},
        {GR_TEXOP_LOAD, 0x200000 | 0x400000, 0, 13, nullptr},
        {GR_TEXOP_BLEND, 0x400000, 0, 14, nullptr},
    };
    for (const Case& c : cases) {
        Logged();
        GrMaterial* m = IGrMaterialGet(One(c.op, 0, c.materialFlags, c.sortOrder));
        EXPECT_EQ(m->m_sortOrder, c.expected) << c.op << " " << c.sortOrder;
        std::vector<std::string> expected;
        if (c.logged)
            expected.push_back(c.logged);
        EXPECT_EQ(Logged(), expected);
    }
    EXPECT_ASSERT(One(GR_TEXOP_LOAD, 0, 0, 17), "sortOrder < GR_SORTS");
}

TEST_F(GrMaterials, TranslucencyOrderDependenceAndTriangleSorting) {
    const uint32_t sortTris = GR_MATERIAL_SORT_TRIS_AVERAGE;
    struct Case {
        const char* name;
        HGrMaterial material;
        bool translucent, orderDependent;
    } cases[] = {
        {"two adds", Two(GR_TEXOP_ADD, GR_TEXOP_ADD, 0, sortTris), true, false},
        {"two modulates", Two(GR_TEXOP_MODULATE, GR_TEXOP_MODULATE, 0, sortTris), true, false},
        {"add then modulate", Two(GR_TEXOP_ADD, GR_TEXOP_MODULATE, 0, sortTris), true, true},
        {"blend", One(GR_TEXOP_BLEND, 0, sortTris), true, true},
        {"cut-out blend", One(GR_TEXOP_BLEND, GR_TEXFLAG_CUTOUT_ALPHA, sortTris), false, false},
        {"load", One(GR_TEXOP_LOAD, 0, sortTris), false, false},
        {"blend under an alpha test", Two(GR_TEXOP_BLEND, GR_TEXOP_ALPHA_TEST, 0, sortTris), false, false},
    };
    for (const Case& c : cases) {
        GrMaterial* m = IGrMaterialGet(c.material);
        EXPECT_EQ((m->m_shader->m_flags & GR_SHADER_TRANSLUCENT) != 0, c.translucent) << c.name;
        EXPECT_EQ((m->m_shader->m_flags & GR_SHADER_ORDER_DEPENDENT) != 0, c.orderDependent) << c.name;
        EXPECT_EQ((m->m_flags & sortTris) != 0, c.orderDependent) << c.name;
        EXPECT_EQ(m->m_sortOrder, c.translucent ? 11u : 2u) << c.name;
    }
    // A cut-out alpha counts only on ops that select by the alpha.
    EXPECT_TRUE(ShaderFlags(One(GR_TEXOP_ADD, GR_TEXFLAG_CUTOUT_ALPHA)) & GR_SHADER_TRANSLUCENT);
}

TEST_F(GrMaterials, MaterialFlagsTranslateIntoShaderFlags) {
    struct Case {
        uint32_t materialFlags, shaderFlags;
        bool program, data;
    } cases[] = {
        {0, GR_SHADER_CULL_DEFAULT, false, false},
        {0x1, 0x2 | 0x4, false, false},
        {0x8, 0x20 | 0x4, false, false},
        {0x10, 0x40 | 0x4, false, false},
        {0x20, 0x80 | 0x4, false, false},
        {0x40, 0x100 | 0x4, false, false},
        {0x80, GR_SHADER_CULL_NONE, false, false},
        {0x80 | 0x200000, GR_SHADER_CULL_NONE | 0x1000000, false, false},
        {0x200000, GR_SHADER_CULL_REVERSED | 0x1000000, false, false},
        {0x400, 0x800 | GR_SHADER_VERTEX_PROGRAM | 0x4, false, false},
        {0x4000, 0x4, false, false},
        {0x4000, 0x1000 | 0x4, false, true},
        {0x8000, 0x8000 | GR_SHADER_VERTEX_PROGRAM | 0x4, false, false},
        {0x10000, 0x10000 | 0x4, false, false},
        {0x10000 | 0x400000, 0x2000000 | 0x4, false, false},
        {0x100000 | 0x200000 | 0x400000, 0x800000 | 0x8, false, false},
        {0x800000 | 0x1000000, 0x4, false, false},
        {0x800000 | 0x1000000, GR_SHADER_USES_CONSTANT | GR_SHADER_USES_DIFFUSE | 0x4, true, false},
        {0x2000000, 0x80000000 | 0x4, false, false},
        {0x8 | 0x10 | 0x400 | 0x2000000, 0x4, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IGrMaterialTranslateFlags(c.materialFlags, 2, c.program, c.data), c.shaderFlags)
            << std::hex << c.materialFlags;
    EXPECT_EQ(IGrMaterialTranslateFlags(0, 1, false, false), GR_SHADER_CULL_DEFAULT | GR_SHADER_SORT_ORDER_1);
}

TEST_F(GrMaterials, LayerShadersDeriveTheirFlags) {
    EXPECT_TRUE(ShaderFlags(Two(GR_TEXOP_LOAD, GR_TEXOP_MODULATE, GR_TEXFLAG_MODULATE_ARG |
                                                                      GR_TEXFLAG_ARG_COLOR_CONSTANT)) &
                GR_SHADER_USES_CONSTANT);
    EXPECT_TRUE(ShaderFlags(Two(GR_TEXOP_LOAD, GR_TEXOP_MODULATE, GR_TEXFLAG_MODULATE_ARG |
                                                                      GR_TEXFLAG_ARG_ALPHA_DIFFUSE)) &
                GR_SHADER_USES_DIFFUSE);
    EXPECT_TRUE(ShaderFlags(Two(GR_TEXOP_LOAD, GR_TEXOP_MODULATE, GR_TEXFLAG_DXTL)) & GR_SHADER_USES_DXTL);
    EXPECT_TRUE(ShaderFlags(Two(GR_TEXOP_LOAD, GR_TEXOP_MODULATE, GR_TEXFLAG_WIREFRAME)) & GR_SHADER_WIREFRAME);
    EXPECT_TRUE(ShaderFlags(One(GR_TEXOP_ADD)) & GR_SHADER_BLENDS_DESTINATION);
    EXPECT_FALSE(ShaderFlags(One(GR_TEXOP_LOAD)) & GR_SHADER_BLENDS_DESTINATION);
}

TEST_F(GrMaterials, LayerChecksStopOnTheCallersMistakes) {
    struct Case {
        uint32_t flags;
        const char* expression;
    } cases[] = {
        {GR_TEXFLAG_TEXTURE_IDENTITY, "!(flags & GR_TEXFLAG_TEXTURE_IDENTITY) || (flags & GR_TEXFLAG_OP_ARG_MASK)"},
        {GR_TEXFLAG_MODULATE_ARG,
         "!(flags & GR_TEXFLAG_OP_ARG_MASK) || (flags & GR_TEXFLAG_ARG_COLOR_MASK) || (flags & "
         "GR_TEXFLAG_ARG_ALPHA_MASK)"},
        {GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_CONSTANT | GR_TEXFLAG_ARG_COLOR_DIFFUSE,
         "!(flags & GR_TEXFLAG_ARG_COLOR_MASK) || ((flags & GR_TEXFLAG_ARG_COLOR_MASK) == "
         "MathLowBitValue(flags & GR_TEXFLAG_ARG_COLOR_MASK))"},
        {GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_ALPHA_CONSTANT | GR_TEXFLAG_ARG_ALPHA_DIFFUSE,
         "!(flags & GR_TEXFLAG_ARG_ALPHA_MASK) || ((flags & GR_TEXFLAG_ARG_ALPHA_MASK) == "
         "MathLowBitValue(flags & GR_TEXFLAG_ARG_ALPHA_MASK))"},
        {GR_TEXFLAG_DXTL | GR_TEXFLAG_ADD_ARG | GR_TEXFLAG_ARG_COLOR_CONSTANT,
         "!(flags & GR_TEXFLAG_DXTL) || !(flags & GR_TEXFLAG_OP_ARG_MASK)"},
    };
    for (const Case& c : cases)
        EXPECT_ASSERT(One(GR_TEXOP_LOAD, c.flags), c.expression);
    HGrTexture t[2] = {Texture(), Texture()};
    const uint32_t ops[2] = {GR_TEXOP_LOAD, GR_TEXOP_BLEND_REVERSED};
    EXPECT_ASSERT(GrMaterialCreate(2, t, ops, nullptr, nullptr, nullptr, 0, 0), "texOp[layer] < GR_TEXOP_FIRST_EFFECT");
    EXPECT_ASSERT(GrMaterialCreate(0, t, ops, nullptr, nullptr, nullptr, 0, 0), "layerCount");
    // Data layers are checked too, but fail instead of stopping.
    const uint32_t dxtlAndConstant[2] = {GR_TEXFLAG_DXTL, GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_CONSTANT};
    EXPECT_FALSE(IGrMaterialCheckLayerFlags(2, dxtlAndConstant, false));
    const uint32_t fine[2] = {GR_TEXFLAG_DXTL, GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE};
    EXPECT_TRUE(IGrMaterialCheckLayerFlags(2, fine, false));
}

TEST_F(GrMaterials, ExplicitPassesKeepTheirRecords) {
    HGrTexture t[2] = {Texture(), Texture()};
    const uint32_t bufferOp[2] = {GR_TEXOP_BLEND_REVERSED, GR_TEXOP_ADD};
    const uint32_t stageCount[2] = {2, 1};
    const uint32_t argMask[3] = {0x1, 0x10, 0x3};
    HGrTexture textures[3] = {t[0], nullptr, t[1]};
    const uint32_t colorOp[3] = {GR_TEXOP_BUMP_ENV, GR_TEXOP_MODULATE, GR_TEXOP_LOAD};
    const uint32_t alphaOp[3] = {16, 16, GR_TEXOP_LOAD};
    const uint32_t flags[3] = {GR_TEXFLAG_CARRY_MARK | GR_TEXFLAG_PROCEDURAL, GR_TEXFLAG_TRANSFORM, 0};
    const int32_t uv[3] = {-1, 0, 0};
    const int32_t transforms[3] = {4, 2, 9};
    GrMaterial* m = IGrMaterialGet(Keep(GrMaterialCreatePasses(2, bufferOp, stageCount, 3, argMask, textures, colorOp,
                                                               alphaOp, flags, uv, transforms, 0, 0)));
    const uint32_t carry = GR_TEXFLAG_CARRY_MARK;
    Passes expected = {
        {{0x1, 23, 16, carry | GR_TEXFLAG_PROCEDURAL | DDI_TEXFLAG_PROCEDURAL_3D | GR_TEXFLAG_BUMP_STAGE, 0, -1, -1,
          -1, -1},
         {0x10, 13, 16, carry | GR_TEXFLAG_TRANSFORM, -1, 0, 2, -1, -1},
         {0x7FFFFFFF, 8, 24, carry, -1, 0x7FFFFFFF, 0x7FFFFFFF, -1, -1}},
        {{0x3, 0, 0, 0, 1, 0, -1, -1, -1}, {0x7FFFFFFF, 3, 24, 0, -1, 0x7FFFFFFF, 0x7FFFFFFF, -1, -1}},
    };
    EXPECT_EQ(GetPasses(m, 8), expected);
    uint32_t f = m->m_shader->m_flags;
    EXPECT_TRUE(f & GR_SHADER_BUMP);
    EXPECT_TRUE(f & GR_SHADER_USES_DIFFUSE);
    EXPECT_TRUE(f & GR_SHADER_TRANSLUCENT);
    EXPECT_TRUE(f & GR_SHADER_ORDER_DEPENDENT);
    EXPECT_TRUE(f & GR_SHADER_BLENDS_DESTINATION);
    EXPECT_EQ(m->m_shader->m_uvSetCount, 1u);
    EXPECT_EQ(m->m_shader->m_transformCount, 3u);
    EXPECT_EQ(m->m_textureSet->m_texture.Count(), 2u);

    // A pass too long for the driver gives the default pass of two records.
    uint32_t result = 1;
    Passes fallback = GetPasses(m, 2, &result);
    EXPECT_EQ(result, 0u);
    Passes defaultPass = {{{0x10, 0, 16, 0, -1, -1, -1, -1, -1}, {0, 0, 24, 0, -1, -1, -1, -1, -1}}};
    EXPECT_EQ(fallback, defaultPass);
}

TEST_F(GrMaterials, ExplicitPassesOpaqueWhenAPassReplaces) {
    HGrTexture t = Texture();
    const uint32_t bufferOp[1] = {GR_TEXOP_LOAD};
    const uint32_t stageCount[1] = {1};
    const uint32_t argMask[1] = {0x1};
    const uint32_t colorOp[1] = {GR_TEXOP_LOAD};
    const uint32_t alphaOp[1] = {16};
    GrMaterial* m = IGrMaterialGet(Keep(GrMaterialCreatePasses(1, bufferOp, stageCount, 1, argMask, &t, colorOp,
                                                               alphaOp, nullptr, nullptr, nullptr, 0, 0)));
    EXPECT_FALSE(m->m_shader->m_flags & ((uint32_t)GR_SHADER_TRANSLUCENT | GR_SHADER_BLENDS_DESTINATION));
    EXPECT_EQ(m->m_sortOrder, 2u);
    const uint32_t badOp[1] = {GR_TEXOPS};
    EXPECT_ASSERT(GrMaterialCreatePasses(1, bufferOp, stageCount, 1, argMask, &t, badOp, alphaOp, nullptr, nullptr,
                                         nullptr, 0, 0),
                  "texColorOp[stage] < GR_TEXOPS");
}

TEST_F(GrMaterials, ProgramMaterialsCarryTheirProgramsIds) {
    const uint8_t pixelCode[8] = {0, 2, 0xFF, 0xFF, 9, 9, 9, 9};
    const uint8_t vertexCode[8] = {0, 2, 0xFE, 0xFF, 9, 9, 9, 9};
    HGrMaterialProgram pixel = GrMaterialProgramCreate(GR_MATERIAL_PROGRAM_PIXEL, 8, pixelCode, 0, nullptr);
    HGrMaterialProgram vertex = GrMaterialProgramCreate(1, 8, vertexCode, 0, nullptr);
    HGrTexture t[2] = {Texture(), Texture()};
    const uint32_t textureCount[1] = {2};
    const uint32_t frameBlend[1] = {GR_TEXOP_BLEND};
    const int32_t uv[2] = {0, -3};
    HGrMaterial a = Keep(GrMaterialCreateFromProgram(1, &pixel, &vertex, textureCount, t, nullptr, uv, nullptr,
                                                     frameBlend, 0x800000, 0));
    HGrMaterial b = Keep(GrMaterialCreateFromProgram(1, &pixel, &vertex, textureCount, t, nullptr, uv, nullptr,
                                                     frameBlend, 0x800000, 0));
    EXPECT_EQ(IGrMaterialGet(a), IGrMaterialGet(b));
    GrMaterial* m = IGrMaterialGet(a);
    int32_t pixelId = (int32_t)IGrMaterialProgramGet(pixel)->m_id;
    int32_t vertexId = (int32_t)IGrMaterialProgramGet(vertex)->m_id;
    Passes expected = {{{0x3, 0, 16, 0, 0, 0, -1, -1, -1},
                        {0x3, 0, 16, DDI_TEXFLAG_PROCEDURAL_3D, 1, -3, -1, -1, -1},
                        {0x7FFFFFFF, 7, 24, 0, -1, 0x7FFFFFFF, 0x7FFFFFFF, pixelId, vertexId}}};
    EXPECT_EQ(GetPasses(m, 8), expected);
    uint32_t f = m->m_shader->m_flags;
    EXPECT_TRUE(f & GR_SHADER_PROGRAM);
    EXPECT_TRUE(f & GR_SHADER_VERTEX_PROGRAM);
    EXPECT_TRUE(f & GR_SHADER_USES_CONSTANT);
    EXPECT_TRUE(f & GR_SHADER_TRANSLUCENT);
    EXPECT_EQ(m->m_sortOrder, 11u);
    // The material keeps its programs alive.
    HandleClose(pixel);
    HandleClose(vertex);
    EXPECT_EQ(IGrShaderIsBinary(m->m_shader->m_id), 0u);
}

TEST_F(GrMaterials, ReadinessWaitsForTexturesOnlyWhenAsked) {
    HGrMaterial plain = One(GR_TEXOP_LOAD);
    HGrMaterial waiting = One(GR_TEXOP_LOAD, 0, GR_MATERIAL_WAIT_FOR_TEXTURES);
    EXPECT_EQ(GrMaterialIsReady(plain), 1u);
    GrMaterial* m = IGrMaterialGet(waiting);
    EXPECT_EQ(GrMaterialIsReady(waiting), IGrTextureIsReady(m->m_textureSet->m_texture[0]) ? 1u : 0u);
    EXPECT_EQ(IGrMaterialIsDrawable(m), 1u);
}

TEST_F(GrMaterials, DevicesValidateMaterialsThatAreReady) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    HGrMaterial ready = One(GR_TEXOP_LOAD);
    // A block asking for two textures, given one: never ready.
    TestMmatProperties p;
    p.textureCount = 2;
    std::string block = TestMmatSimple(p, {{0, 0, -1, 0, 0}});
    HGrTexture t = Texture();
    HGrMaterial undrawable = Keep(GrMaterialCreateFromData((uint32_t)block.size(), block.data(), 1, &t, 0, nullptr, 0));

    driver.Clear();
    driver.Script(DDI_CMD_VALIDATE_MATERIAL, DDI_RESULT_UNAVAILABLE);
    EXPECT_FALSE(GrDeviceValidateMaterial(device, ready));
    EXPECT_TRUE(GrDeviceValidateMaterial(device, ready));
    std::vector<GrDdiRecord> sent = driver.OfType(DDI_CMD_VALIDATE_MATERIAL);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].As<DdiCmdValidateMaterial>().shaderId, IGrMaterialGet(ready)->m_shader->m_id);
    driver.Clear();
    EXPECT_FALSE(GrDeviceValidateMaterial(device, undrawable));
    EXPECT_TRUE(driver.OfType(DDI_CMD_VALIDATE_MATERIAL).empty());
    EXPECT_ASSERT(GrDeviceValidateMaterial(device, nullptr), "materialPtr");
    HandleClose(device);
}

TEST_F(GrMaterials, TextureIdsFollowATextureThatMovesToItsOwnCopy) {
    HGrTexture original = Texture();
    HGrTexture modifiable = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, GR_TEXTURE_ENABLE_MODIFICATION);
    m_textures.push_back(modifiable);
    HGrTexture copy = GrTextureDuplicate(modifiable);
    m_textures.push_back(copy);
    HGrTexture t[2] = {original, copy};
    const uint32_t ops[2] = {GR_TEXOP_LOAD, GR_TEXOP_MODULATE};
    GrMaterial* m = IGrMaterialGet(Keep(GrMaterialCreate(2, t, ops, nullptr, nullptr, nullptr, 0, 0)));
    uint32_t count = 0;
    const uint32_t* ids = nullptr;
    IGrMaterialGetTextures(m->m_textureSet->m_id, &count, &ids);
    uint32_t before = ids[1];
    IGrTextureMakeWritable(IGrTextureGet(copy));
    uint32_t after = IGrTextureGetId(IGrTextureGet(copy));
    IGrMaterialGetTextures(m->m_textureSet->m_id, &count, &ids);
    EXPECT_EQ(ids[1], after);
    EXPECT_EQ(ids[0], IGrTextureGetId(IGrTextureGet(original)));
    EXPECT_NE(after, before);  // the duplicate moved to data of its own
}
