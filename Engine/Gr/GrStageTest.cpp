#include "Engine/Gr/GrStage.h"

#include "Engine/Gr/GrMaterialTestFixture.h"

namespace {

struct Layer {
    uint32_t op;
    uint32_t flags;
};

constexpr uint32_t MOD_DIFFUSE = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE;
constexpr uint32_t MOD_CONSTANT = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_CONSTANT;
constexpr uint32_t IDENTITY_CONSTANT = GR_TEXFLAG_TEXTURE_IDENTITY | MOD_CONSTANT;
constexpr uint32_t WIRE = GR_TEXFLAG_WIREFRAME;
constexpr uint32_t CARRY = GR_TEXFLAG_CARRY_MARK;

class GrStage : public GrMaterialFixture {
protected:
    HGrMaterial Layers(const std::vector<Layer>& layers) {
        std::vector<HGrTexture> textures = Textures((unsigned)layers.size());
        std::vector<uint32_t> ops, flags;
        for (const Layer& l : layers) {
            ops.push_back(l.op);
            flags.push_back(l.flags);
        }
        return Keep(GrMaterialCreate((uint32_t)layers.size(), textures.data(), ops.data(), flags.data(), nullptr,
                                     nullptr, 0, 0));
    }
};

}  // namespace

TEST_F(GrStage, LayersFoldIntoTheExpectedRecords) {
    struct Case {
        const char* name;
        std::vector<Layer> layers;
        uint32_t capacity;
        Passes passes;
    } cases[] = {
        {"one load", {{GR_TEXOP_LOAD, 0}}, 8, {{Stage(0x1, 0, 16, 0, 0), End(0)}}},
        {"one blend loads colour and alpha", {{GR_TEXOP_BLEND, 0}}, 8, {{Stage(0x3, 0, 0, 0, 0), End(7)}}},
        {"load modulate modulate",
         {{GR_TEXOP_LOAD, 0}, {GR_TEXOP_MODULATE, 0}, {GR_TEXOP_MODULATE, 0}},
         8,
         {{Stage(0x1, 0, 16, 0, 0), Stage(0x1, 13, 16, 0, 1), Stage(0x1, 13, 16, 0, 2), End(0)}}},
        {"one stage per pass",
         {{GR_TEXOP_LOAD, 0}, {GR_TEXOP_MODULATE, 0}, {GR_TEXOP_MODULATE, 0}},
         2,
         {{Stage(0x1, 0, 16, 0, 0), End(0)}, {Stage(0x1, 0, 16, 0, 1), End(13)}, {Stage(0x1, 0, 16, 0, 2), End(13)}}},
        {"a pass based on a load goes on into the next run",
         {{GR_TEXOP_LOAD, 0}, {GR_TEXOP_BLEND, 0}, {GR_TEXOP_BLEND, 0}},
         8,
         {{Stage(0x1, 0, 16, 0, 0), Stage(0x1, 7, 16, 0, 1), Stage(0x1, 7, 16, 0, 2), End(0)}}},
        {"a blend by the vertex colour is loaded first and the base reversed onto it",
         {{GR_TEXOP_LOAD, 0}, {GR_TEXOP_BLEND, MOD_DIFFUSE}},
         8,
         {{Stage(0x403, 13, 0, MOD_DIFFUSE, 1), Stage(0x1, 22, 16, 0, 0), End(0)}}},
        {"a modulate by the constant is loaded first",
         {{GR_TEXOP_LOAD, 0}, {GR_TEXOP_MODULATE, MOD_CONSTANT}},
         8,
         {{Stage(0x101, 13, 16, MOD_CONSTANT, 1), Stage(0x1, 13, 16, 0, 0), End(0)}}},
        {"a wireframe layer begins its own pass",
         {{GR_TEXOP_LOAD, 0}, {GR_TEXOP_MODULATE, WIRE}},
         8,
         {{Stage(0x1, 0, 16, 0, 0), End(0)}, {Stage(0x1, 0, 16, WIRE, 1), End(13, WIRE)}}},
        {"a textureless constant below a textured modulate",
         {{GR_TEXOP_LOAD, IDENTITY_CONSTANT}, {GR_TEXOP_MODULATE, 0}},
         8,
         {{Stage(0x4, 0, 16, IDENTITY_CONSTANT, -1), Stage(0x1, 13, 16, 0, 1), End(0)}}},
        {"the carried mark spreads to later stages and end records",
         {{GR_TEXOP_LOAD, CARRY}, {GR_TEXOP_MODULATE, 0}, {GR_TEXOP_MODULATE, 0}},
         3,
         {{Stage(0x1, 0, 16, CARRY, 0), Stage(0x1, 13, 16, CARRY, 1), End(0, CARRY)},
          {Stage(0x1, 0, 16, CARRY, 2), End(13, CARRY)}}},
    };
    for (const Case& c : cases) {
        HGrMaterial m = Layers(c.layers);
        EXPECT_EQ(GetPasses(m, c.capacity), c.passes) << c.name;
    }
}

TEST_F(GrStage, OpClasses) {
    const uint32_t reverse[16] = {0, 18, 17, 3, 20, 19, 6, 22, 21, 10, 9, 12, 11, 13, 14, 24};
    for (uint32_t op = 0; op < 16; ++op) {
        EXPECT_EQ(GrTexOpReverse(op), reverse[op]) << op;
        EXPECT_EQ(CheckLoadOp(op), op <= 2) << op;
        bool needsAlpha = reverse[op] > 15 || op == 11 || op == 12;
        EXPECT_EQ(StageNeedsAlpha(op), needsAlpha) << op;
    }
    EXPECT_TRUE(StageNeedsAlpha(16));
    EXPECT_EQ(GrTexFlagsArgOp(GR_TEXFLAG_ADD_ARG | GR_TEXFLAG_DXTL), (uint32_t)GR_TEXOP_ADD);
    EXPECT_EQ(GrTexFlagsArgOp(GR_TEXFLAG_DXTL | GR_TEXFLAG_MODULATE_ARG), (uint32_t)GR_TEXOP_BLEND);
    EXPECT_EQ(GrTexFlagsArgOp(GR_TEXFLAG_MODULATE_2X_ARG), (uint32_t)GR_TEXOP_MODULATE_2X);
    EXPECT_EQ(GrTexFlagsArgOp(GR_TEXFLAG_ARG_COLOR_CONSTANT), (uint32_t)GR_TEXOPS);
}

TEST_F(GrStage, UvSetsDecideTheProceduralBits) {
    HGrTexture textures[2] = {Texture(), Texture()};
    const uint32_t ops[2] = {GR_TEXOP_LOAD, GR_TEXOP_MODULATE};
    const uint32_t flags[2] = {GR_TEXFLAG_PROCEDURAL, GR_TEXFLAG_PROCEDURAL | GR_TEXFLAG_TRANSFORM};
    const int32_t uv[2] = {0, -2};
    const int32_t transforms[2] = {5, 3};
    HGrMaterial m = Keep(GrMaterialCreate(2, textures, ops, flags, uv, transforms, 0, 0));
    Passes expected = {{Stage(0x1, 0, 16, 0, 0, 0, -1),
                        Stage(0x1, 13, 16, GR_TEXFLAG_PROCEDURAL | GR_TEXFLAG_TRANSFORM | DDI_TEXFLAG_PROCEDURAL_3D, 1,
                              -2, 3),
                        End(0)}};
    EXPECT_EQ(GetPasses(m, 8), expected);
    GrMaterial* material = IGrMaterialGet(m);
    EXPECT_EQ(IGrMaterialGetUvSetCount(material), 1u);
    EXPECT_EQ(IGrMaterialGetShaderValue(material), 4u);  // the transform count
    EXPECT_TRUE(material->m_shader->m_flags & GR_SHADER_GENERATED_COORDS);
}

TEST(GrStageFold, LayersFromDataThatCannotFoldFailInsteadOfStopping) {
    GrStageRecord records[8];
    uint32_t last = 0;
    // A textureless layer without argument op; and a capacity with no room for a stage.
    const uint32_t ops[2] = {GR_TEXOP_LOAD, GR_TEXOP_MODULATE};
    const uint32_t identity[2] = {GR_TEXFLAG_TEXTURE_IDENTITY, 0};
    const uint32_t plain[2] = {0, 0};
    uint32_t counts[4] = {8};
    EXPECT_FALSE(IGrStageGetPass(2, ops, identity, 0, counts, records, &last, false));
    counts[0] = 1;
    EXPECT_FALSE(IGrStageGetPass(2, ops, plain, 0, counts, records, &last, false));
    // An earlier pass's count that the folding does not give.
    uint32_t wrong[2] = {5, 8};
    EXPECT_FALSE(IGrStageGetPass(2, ops, plain, 1, wrong, records, &last, false));
    EXPECT_ASSERT(IGrStageGetPass(2, ops, identity, 0, counts, records, &last, true), "colorOp != GR_TEXOPS");
}
