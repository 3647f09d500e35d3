#include "Engine/Model/ModelMtl.h"

#include "Base/Rtl/File.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelEffect.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTex.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMmetFile.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t BOXES_FILE = 0x2300;
constexpr uint32_t LAYERED_FILE = 0x2301;
constexpr uint32_t EFFECTS_FILE = 0x2310;

// A layered material of the texture names' layers: each {op, path index, slot byte}.
TestModelLayeredMtl Layered(const std::vector<std::array<uint8_t, 3>>& layers) {
    TestModelLayeredMtl m;
    for (const auto& l : layers) {
        TestModelShader s;
        s.texOp = l[0];
        s.texPathIndex = l[1];
        s.texSlot = l[2];
        m.shaders.push_back(s);
    }
    return m;
}

std::string LayeredFile(uint32_t layers, const std::filesystem::path& folder) {
    TestModelGeometry g = ModelTestBoxes(1);
    std::vector<std::array<uint8_t, 3>> list(layers, {0, 0, 0});
    // The second layer draws from blit slot 3 (stored one higher).
    if (layers > 1)
        list[1] = {8, 1, 4};
    g.layered = {Layered(list)};
    g.slotModeFlag = 1;
    const TestModelSkeleton s;
    TestModelNames names;
    names.textures = {(folder / "base.tga").u16string(), (folder / "blit.tga").u16string()};
    return TestModelExpanded(&g, &s, names);
}

class ModelMaterials : public ModelTestFixture {
protected:
    ModelMaterials() : ModelTestFixture("ModelMtlTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        m_retained = ModelGetRetainUnused();
        ModelSetRetainUnused(1);
        const TestModelGeometry boxes = ModelTestBoxes(3);
        const TestModelSkeleton s;
        ASSERT_TRUE(TestModelWriteArchive(BOXES_FILE, 2, TestModelExpanded(&boxes, &s)));
        m_folder = TestMakeTempFolder("modelmtl");
        for (const char* name : {"base.tga", "blit.tga"}) {
            const Coord2u dims = {8, 8};
            void** levels = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
            memset(levels[0], name[1] == 'a' ? 0xC0 : 0x40, 8 * 8 * 4);
            ASSERT_TRUE(GrImageSaveToFile((m_folder / name).u16string().c_str(), levels, nullptr, GR_FORMAT_ARGB_8888,
                                          dims, 1));
            GrImageFree(levels);
        }
        ASSERT_TRUE(TestModelWriteArchive(LAYERED_FILE, 2, LayeredFile(2, m_folder)));
    }
    void TearDown() override {
        ModelSetRetainUnused(m_retained);
        ModelSetMaterialMode(0);
        ModelTestFixture::TearDown();
    }
    static HModel Create(uint32_t fileId, uint32_t flags = 0) {
        return ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, flags, nullptr);
    }
    static GrMaterial* Drawn(HModel model, uint32_t submodel) {
        return IGrModelGet(IModelGet(model)->m_grModel)->m_submodel[submodel].m_material;
    }
    static GrMaterial* Of(const CModelMtls* set, uint32_t index) { return IGrMaterialGet(set->mtls[index]); }

    bool m_retained = false;
    std::filesystem::path m_folder;
    TestLogLines m_log;
};

}  // namespace

// Two instances of one geometry share their sets; a blit texture of one gives it sets of its
// own and leaves the other's alone.
TEST_F(ModelMaterials, OneGeometrySharesASetUntilABlitTextureDiffers) {
    HModel a = Create(BOXES_FILE);
    HModel b = Create(BOXES_FILE);
    ASSERT_TRUE(ModelIsBuilt(a));
    CModelMtls* shared = IModelGet(a)->m_iOpaqueMtls;
    EXPECT_EQ(IModelGet(b)->m_iOpaqueMtls, shared);
    EXPECT_EQ(shared->refCount, 2u);
    EXPECT_EQ(IModelGet(a)->m_iTranslucentMtls, IModelGet(b)->m_iTranslucentMtls);
    HGrTexture red = GrBuildColorTexture(0xFFFF0000);
    ModelSetBlitTexture(b, 3, red);
    EXPECT_NE(IModelGet(b)->m_iOpaqueMtls, shared);
    EXPECT_EQ(IModelGet(a)->m_iOpaqueMtls, shared);
    EXPECT_EQ(shared->refCount, 1u);
    EXPECT_EQ(IGrTextureGet(IModelGet(b)->m_iOpaqueMtls->blitTexs[3]), IGrTextureGet(red));
    EXPECT_EQ(Drawn(b, 0), Of(IModelGet(b)->m_iOpaqueMtls, 0)) << "the graphics model draws the new set";
    // A slot layer gives every instance its own copy of the blit source, and so its own sets.
    HModel c = Create(LAYERED_FILE);
    HModel d = Create(LAYERED_FILE);
    EXPECT_NE(IModelGet(c)->m_iOpaqueMtls, IModelGet(d)->m_iOpaqueMtls);
    HandleClose(c);
    HandleClose(d);
    HandleClose(red);
    HandleClose(a);
    HandleClose(b);
}

// A layer of slot 3 draws the instance's blit texture there, else the geometry's blit source,
// which every instance gets a copy of.
TEST_F(ModelMaterials, ASlotLayerTakesTheBlitTextureOrTheSource) {
    HModel a = Create(LAYERED_FILE);
    CModel* m = IModelGet(a);
    HGrTexture source = ModelTexGetBlitSource(m->m_geom, 3, false);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(m->m_blitTexs[3], nullptr) << "a copy of the source";
    EXPECT_EQ(ModelTexGetBlitSource(m->m_geom, 0, false), nullptr) << "no layer uses slot 0";
    HGrTexture green = GrBuildColorTexture(0xFF00FF00);
    ModelSetBlitTexture(a, 3, green);
    EXPECT_EQ(IGrTextureGet(m->m_blitTexs[3]), IGrTextureGet(green));
    ModelSetBlitTexture(a, 3, nullptr);
    EXPECT_NE(m->m_blitTexs[3], nullptr) << "the source's copy again";
    EXPECT_NE(IGrTextureGet(m->m_blitTexs[3]), IGrTextureGet(green));
    EXPECT_DEATH(ModelSetBlitTexture(a, 6, green), "blitTexId < MODEL_NUM_TEX_BLITIDS");
    HandleClose(green);
    HandleClose(a);
}

// A set let go waits 1,000,000 ticks for a new user, then goes; the material mode flushes
// idle sets only when it changes.
TEST_F(ModelMaterials, IdleSetsWaitTheirTimeAndGoWithANewMaterialMode) {
    HandleClose(Create(BOXES_FILE));
    const uint32_t live = IModelMtlsGetLiveCount(), built = IModelMtlsGetBuildCount();
    EXPECT_EQ(live, 2u);
    ModelMtlsAge(999999);
    HModel again = Create(BOXES_FILE);
    EXPECT_EQ(IModelMtlsGetBuildCount(), built) << "reused";
    HandleClose(again);
    ModelMtlsAge(999999);
    EXPECT_EQ(IModelMtlsGetLiveCount(), 2u);
    ModelMtlsAge(1);
    EXPECT_EQ(IModelMtlsGetLiveCount(), 0u) << "idle for 1,000,000 ticks";
    HandleClose(Create(BOXES_FILE));
    EXPECT_EQ(IModelMtlsGetBuildCount(), built + 2) << "rebuilt";
    ModelSetMaterialMode(0);
    EXPECT_EQ(IModelMtlsGetLiveCount(), 2u) << "the same mode keeps them";
    ModelSetMaterialMode(1);
    EXPECT_EQ(ModelGetMaterialMode(), 1);
    EXPECT_EQ(IModelMtlsGetLiveCount(), 0u);
    // A clock that would run backwards frees every idle set.
    HandleClose(Create(BOXES_FILE));
    ModelMtlsAge(-0x7FFFFFFF);
    ModelMtlsAge(-0x7FFFFFFF);
    EXPECT_EQ(IModelMtlsGetLiveCount(), 0u);
}

// Below 255 the geosets draw the translucent set, unless the effect keeps the model opaque;
// back at 255 the opaque set.
TEST_F(ModelMaterials, SeeThroughModelsDrawTheTranslucentSet) {
    HModel model = Create(BOXES_FILE);
    CModel* m = IModelGet(model);
    EXPECT_EQ(m->m_iTranslucentMtls->key, MODEL_MTL_KEY_TRANSLUCENT);
    ModelSetAlpha(model, 100);
    for (uint32_t s = 0; s < 3; ++s)
        EXPECT_EQ(Drawn(model, s), Of(m->m_iTranslucentMtls, 0)) << s;
    ModelSetAlpha(model, 50);
    EXPECT_EQ(Drawn(model, 0), Of(m->m_iTranslucentMtls, 0)) << "below 255 both";
    ModelSetAlpha(model, 255);
    EXPECT_EQ(Drawn(model, 0), Of(m->m_iOpaqueMtls, 0));
    m->m_flags |= MODEL_INSTANCE_FLAG_MATERIAL_MODE_2;
    ModelSetAlpha(model, 10);
    EXPECT_EQ(Drawn(model, 0), Of(m->m_iOpaqueMtls, 0));
    HandleClose(model);
}

// The complexity view colours by the count of submodel sources, from white through green and
// yellow to red, capped at 15.
TEST_F(ModelMaterials, TheComplexityViewColoursByTheSourceCount) {
    const struct {
        uint32_t n, colour;
    } cases[] = {{0, 0xFFFFFFFF}, {3, 0xFF66FF66}, {5, 0xFF00FF00}, {8, 0xFF99FF00},
                 {10, 0xFFFFFF00}, {12, 0xFFFF9900}, {15, 0xFFFF0000}, {20, 0xFFFF0000}};
    for (const auto& c : cases)
        EXPECT_EQ(ModelMtlComplexityColour(c.n), c.colour) << c.n;
    HModel model = Create(BOXES_FILE);
    CModel* m = IModelGet(model);
    EXPECT_TRUE(ModelSetMaterialDebugMode(model, 2));
    EXPECT_EQ(m->m_iOpaqueMtls->key, MODEL_MTL_KEY_COMPLEXITY_VIEW);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_MATERIAL_MODE_2);
    EXPECT_EQ(IGrModelGet(m->m_grModel)->m_submodel[1].m_color, 0xFF66FF66u) << "three geosets";
    EXPECT_EQ(Drawn(model, 0), IGrMaterialGet(ModelTexGetDefaults().debugWhite));
    EXPECT_FALSE(ModelSetMaterialDebugMode(model, 3));
    EXPECT_EQ(m->m_materialDebugMode, 2u);
    EXPECT_TRUE(ModelSetMaterialDebugMode(model, 1));
    EXPECT_EQ(m->m_iOpaqueMtls->key, MODEL_MTL_KEY_MIP_VIEW);
    EXPECT_TRUE(ModelSetMaterialDebugMode(model, 0));
    EXPECT_EQ(m->m_iOpaqueMtls->key, 0u);
    HandleClose(model);
}

// Parameter 0 colours the submodels while the effect keeps the model opaque; parameter 3 is
// the colour and its scale; another index stops.
TEST_F(ModelMaterials, MaterialParametersLandInTheirFields) {
    HModel model = Create(BOXES_FILE);
    CModel* m = IModelGet(model);
    const float rgb[4] = {1.0f, 0.5f, 0.0f, 0};
    uint32_t words[4];
    memcpy(words, rgb, sizeof(words));
    m->m_flags |= MODEL_INSTANCE_FLAG_MATERIAL_MODE_2;
    ModelSetMaterialParam(model, 0, words);
    EXPECT_EQ(IGrModelGet(m->m_grModel)->m_submodel[2].m_color, 0xFFFF7F00u);
    m->m_flags &= ~MODEL_INSTANCE_FLAG_ALPHA_DIRTY;
    ModelSetMaterialParam(model, 3, words);
    EXPECT_EQ(m->m_colour[1], 0.5f);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_ALPHA_DIRTY);
    EXPECT_DEATH(ModelSetMaterialParam(model, 4, words), "No valid case for switch variable 'param'");
    HandleClose(model);
}

// Forcing full textures nests, and while it is on the sets are made without fading in and
// every model is ready.
TEST_F(ModelMaterials, ForcedFullTexturesNestAndMakeModelsReady) {
    const int before = ModelGetFullTexturesCount();
    ModelForceFullTextures(true);
    ModelForceFullTextures(true);
    ModelForceFullTextures(false);
    EXPECT_EQ(ModelGetFullTexturesCount(), before + 1);
    EXPECT_EQ(ModelMtlsSetFlags(0), 0u);
    HModel model = Create(BOXES_FILE);
    EXPECT_TRUE(IModelMtlsReady(IModelGet(model)));
    ModelForceFullTextures(false);
    EXPECT_EQ(ModelMtlsSetFlags(0), MODEL_MTLS_FLAG_FADE_IN);
    EXPECT_EQ(ModelMtlsSetFlags(MODEL_INSTANCE_FLAG_NO_FADE_IN | MODEL_INSTANCE_FLAG_IMPOSTOR_OPTION |
                                MODEL_INSTANCE_FLAG_BLIT_MATERIALS | MODEL_INSTANCE_FLAG_MATERIAL_OPTION),
              MODEL_MTLS_FLAG_IMPOSTOR_OPTION | MODEL_MTLS_FLAG_BLIT_MATERIALS | MODEL_MTLS_FLAG_MATERIAL_OPTION);
    HandleClose(model);
}

// ---- Effects

// The ids stay in descending order, at most four, 0 marking an empty place.
TEST(ModelEffectIds, InsertAndRemoveKeepTheDescendingOrder) {
    uint8_t ids[4] = {};
    EXPECT_TRUE(ModelEffectInsertId(ids, 7));
    EXPECT_TRUE(ModelEffectInsertId(ids, 3));
    EXPECT_TRUE(ModelEffectInsertId(ids, 9));
    EXPECT_EQ(std::vector<uint8_t>(ids, ids + 4), (std::vector<uint8_t>{9, 7, 3, 0}));
    EXPECT_FALSE(ModelEffectInsertId(ids, 7)) << "already there";
    EXPECT_FALSE(ModelEffectInsertId(ids, 0));
    uint8_t full[4] = {9, 7, 3, 2};
    EXPECT_FALSE(ModelEffectInsertId(full, 1));
    EXPECT_TRUE(ModelEffectInsertId(full, 8));
    EXPECT_EQ(std::vector<uint8_t>(full, full + 4), (std::vector<uint8_t>{9, 8, 7, 3}));
    EXPECT_TRUE(ModelEffectRemoveId(ids, 7));
    EXPECT_EQ(std::vector<uint8_t>(ids, ids + 4), (std::vector<uint8_t>{9, 3, 0, 0}));
    EXPECT_EQ(ModelEffectPackKey(ids), 0x00000309u);
    EXPECT_FALSE(ModelEffectRemoveId(ids, 7));
    const uint8_t pair[4] = {200, 5, 0, 0};
    EXPECT_EQ(ModelEffectPackKey(pair), 0x000005C8u);
}

// Layers are added while the material has fewer than 16; the rest are dropped.
TEST(ModelEffectLayers, LayersPastSixteenAreDropped) {
    TestMmetFile f;
    f.effects = {{5, 3, {{0, 2, 0, 0, 0}, {1, 0, 0, 0, 0}, {4, 2, 0, 0, -2}}}};
    f.colors = {0xFF00FF00};
    const std::string bytes = f.Write();
    ModelEffectTable table;
    ASSERT_TRUE(MmetParse((const uint8_t*)bytes.data(), bytes.size(), &table.data, nullptr));
    table.loaded = true;
    table.colorTextures = {GrBuildColorTexture(0xFF00FF00)};
    HGrTexture textures[17] = {};
    uint32_t ops[17] = {}, flags[17] = {}, outFlags = 0;
    int32_t args[17] = {}, transforms[17] = {};
    const MmetEffect* record = nullptr;
    uint32_t count = 14;
    ASSERT_TRUE(ModelEffectAppendLayers(&table, 5, &count, textures, ops, flags, args, transforms, 6, &outFlags,
                                        &record));
    EXPECT_EQ(count, 16u);
    EXPECT_EQ(ops[15], 1u);
    EXPECT_EQ(transforms[14], 6) << "the record asks for the texture transform";
    EXPECT_EQ(outFlags, MODEL_INSTANCE_FLAG_MATERIAL_MODE_2 | MODEL_INSTANCE_FLAG_EFFECT_TEX_TRANSFORM);
    count = 16;
    ASSERT_TRUE(ModelEffectAppendLayers(&table, 5, &count, textures, ops, flags, args, transforms, 6, &outFlags,
                                        &record));
    EXPECT_EQ(count, 16u) << "a full material takes none";
    EXPECT_FALSE(ModelEffectAppendLayers(&table, 6, &count, textures, ops, flags, args, transforms, 6, &outFlags,
                                         &record));
    HandleClose(table.colorTextures[0]);
}

// Effects exist only on built models, and id 0 is never one; a built model's key chooses its
// set, and a key without a record draws the error material.
TEST_F(ModelMaterials, EffectsChangeTheKeyOfBuiltModels) {
    TestMmetFile f;
    f.effects = {{7, 0, {{1, 0, 0, 0, 0}}}};
    f.colors = {0xFF0000FF};
    ASSERT_TRUE(TestModelWriteArchive(EFFECTS_FILE, 0, f.Write()));
    ModelEffectsLoad(EFFECTS_FILE, nullptr);
    ASSERT_TRUE(ModelEffectGetTableById()->loaded);
    EXPECT_FALSE(ModelEffectGetTableByName()->loaded);
    HModel model = Create(LAYERED_FILE);
    CModel* m = IModelGet(model);
    ModelAddEffect(model, 0);
    EXPECT_EQ(IModelEffectKey(m), 0u);
    ModelAddEffect(model, 7);
    EXPECT_EQ(IModelEffectKey(m), 7u);
    EXPECT_EQ(m->m_iOpaqueMtls->key, 7u);
    EXPECT_EQ(Drawn(model, 0), Of(m->m_iOpaqueMtls, 0));
    EXPECT_NE(Of(m->m_iOpaqueMtls, 0), IGrMaterialGet(ModelTexGetDefaults().error));
    ModelAddEffect(model, 9);
    EXPECT_EQ(IModelEffectKey(m), 0x709u);
    EXPECT_EQ(Of(m->m_iOpaqueMtls, 0), IGrMaterialGet(ModelTexGetDefaults().error));
    EXPECT_EQ(m_log.Read(), std::vector<std::string>{"1:no effect found for 0x709"});
    ModelRemoveEffect(model, 9);
    ModelRemoveEffect(model, 7);
    EXPECT_EQ(m->m_iOpaqueMtls->key, 0u);
    EXPECT_DEATH(ModelAddEffect(model, 256), "id <= MODEL_EFFECT_ID_MAX");
    HandleClose(model);
    // Unbuilt: nothing.
    HModel placeholder = ModelCreate(u"nowhere.mdl", {0, 0, 0}, 0, nullptr);
    ModelAddEffect(placeholder, 7);
    EXPECT_EQ(IModelEffectKey(IModelGet(placeholder)), 0u);
    HandleClose(placeholder);
    m_log.Read();
}

// A table whose file is missing or malformed is logged once and stays empty.
TEST_F(ModelMaterials, AMalformedEffectsFileLeavesItsTableEmpty) {
    TestMmetFile f;
    f.effects = {{7, 0, {{1, 0, 3, 0, 0}}}};  // a colour beyond the colours
    ASSERT_TRUE(TestModelWriteArchive(EFFECTS_FILE, 0, f.Write()));
    ModelEffectsLoad(EFFECTS_FILE, nullptr);
    EXPECT_FALSE(ModelEffectGetTableById()->loaded);
    EXPECT_TRUE(ModelEffectGetTableById()->data.keys.empty());
    const auto errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].rfind("ModelEffectsInitialize() failed on file '", 0), 0u) << errors[1];
}

// By name, a material file is found by its path relative to the art root, folded to lower
// case; a listed name that differs from it only in letter case is another file.
TEST(ModelEffectEntries, ByNameTheLetterCaseMatters) {
    const auto folder = TestMakeTempFolder("modelart");
    const std::string root = folder.string() + "/";
    setenv("ArtRoot", root.c_str(), 1);
    TestMmetFile f;
    f.byFileId = false;
    f.effects = {{4, 0, {}}};
    f.materialNames = {u"fx\\Glow.mat", u"fx\\glow2.mat"};
    TestMmetEntry entry;
    entry.path = u"fx\\other.mat";
    f.entries = {{entry, entry}};
    TestWriteFile(folder / "fx.mmet", f.Write());
    ModelEffectsLoad(0, (folder / "fx.mmet").u16string().c_str());
    ASSERT_TRUE(ModelEffectGetTableByName()->loaded);
    const std::u16string model = (folder / "model.mdl").u16string();
    ModelGeometry g(model.c_str());
    g.m_geometryFlags = MODEL_GEOMETRY_FLAG_PATH;
    g.m_binaryMtls.mtlCount = 1;
    g.m_binaryMtls.mtls.reset(new ModelBinaryMtl[1]());
    const struct {
        const char16_t* name;
        ModelEffectEntryResult result;
    } cases[] = {{u"fx/Glow2.mat", MODEL_EFFECT_ENTRY_FOUND},
                 {u"fx/glow.mat", MODEL_EFFECT_ENTRY_NO_MATERIAL},
                 {u"fx/none.mat", MODEL_EFFECT_ENTRY_NO_MATERIAL}};
    for (const auto& c : cases) {
        const char16_t* names[1] = {c.name};
        g.materialPaths.count = 1;
        g.materialPaths.names = names;
        const MmetEntry* found = nullptr;
        char16_t rel[260];
        EXPECT_EQ(ModelEffectFindEntry(ModelEffectGetTable(&g), 4, &g, 0, &found, rel, 260), c.result);
        g.materialPaths = {};
        EXPECT_EQ(found != nullptr, c.result == MODEL_EFFECT_ENTRY_FOUND);
    }
    const MmetEntry* found = nullptr;
    EXPECT_EQ(ModelEffectFindEntry(ModelEffectGetTable(&g), 5, &g, 0, &found, nullptr, 0), MODEL_EFFECT_ENTRY_NO_RECORD);
    ModelEffectsClearAll();
    unsetenv("ArtRoot");
}

// ---- Textures

// Names of an archive model or a model without a folder stand as they are; relative names of
// a model by path join its folder and fold to lower case.
TEST(ModelTexNames, NamesResolveAgainstTheModelsFolder) {
    char16_t archive[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(archive, 0x4321);
    const struct {
        const char16_t* model;
        const char16_t* name;
        const char16_t* expected;
    } cases[] = {
        {archive, u"Tex/A.dds", u"Tex/A.dds"},
        {u"model.mdl", u"Tex/A.dds", u"Tex/A.dds"},
        {u"/data/models/m.mdl", u"Tex/A.dds", u"\\data\\models\\tex\\a.dds"},
        {u"/data/models/m.mdl", u"../Tex/A.dds", u"\\data\\tex\\a.dds"},
        {u"/data/models/m.mdl", u"/Abs/B.dds", u"/Abs/B.dds"},
    };
    for (const auto& c : cases) {
        char16_t out[260];
        ModelTexResolveName(out, 260, c.model, c.name);
        EXPECT_EQ(std::u16string(out), std::u16string(c.expected));
    }
}

// The mip view tints DXT1 levels 1, 2 and 3 on red, green and blue, keeping each block's
// mode, down to the level whose side reaches 1; levels of 15 pixels or fewer stay.
TEST(ModelTexMipView, LevelsAreTintedByTheirDepth) {
    const Coord2u dims = {256, 128};
    void** levels = GrImageCreate(GR_FORMAT_DXT1, dims, 0, nullptr);
    const uint32_t count = GrImageGetLevelCount(dims);
    ASSERT_EQ(count, 9u);
    uint32_t w = 256, h = 128;
    for (uint32_t l = 0; l < count; ++l, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        const size_t blocks = (size_t)((w + 3) / 4) * ((h + 3) / 4);
        uint16_t* b = (uint16_t*)levels[l];
        for (size_t i = 0; i < blocks; ++i) {
            // Odd blocks in the three-colour mode.
            b[4 * i] = i % 2 ? 0x1000 : 0x2000;
            b[4 * i + 1] = i % 2 ? 0x2000 : 0x1000;
        }
    }
    EXPECT_EQ(ModelTexTintLevels(levels, count, 256, 128, 8), 8u) << "down to 2 x 1";
    const uint16_t expected[][2] = {{0x2000, 0x1000}, {0xF800, 0xF000}, {0x07E0, 0x07D0}, {0x001F, 0x001E},
                                    {0x001F, 0x001E}, {0x001F, 0x001E}, {0x2000, 0x1000}, {0x2000, 0x1000}};
    for (uint32_t l = 0; l < 8; ++l) {
        const uint16_t* b = (const uint16_t*)levels[l];
        EXPECT_EQ(b[0], expected[l][0]) << l;
        EXPECT_EQ(b[1], expected[l][1]) << l;
        if (l >= 1 && l <= 5) {
            EXPECT_EQ(b[4], expected[l][1]) << "the three-colour block keeps its order " << l;
            EXPECT_EQ(b[5], expected[l][0]) << l;
        }
    }
    GrImageFree(levels);
}

TEST_F(ModelMaterials, AMipViewTextureOfBadSidesIsWhite) {
    const auto folder = TestMakeTempFolder("modelmip");
    const Coord2u dims = {100, 64};
    void** levels = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    memset(levels[0], 0x80, 100 * 64 * 4);
    const std::u16string file = (folder / "odd.tga").u16string();
    ASSERT_TRUE(GrImageSaveToFile(file.c_str(), levels, nullptr, GR_FORMAT_ARGB_8888, dims, 1));
    GrImageFree(levels);
    HGrTexture t = ModelTexLoadMipTinted((folder / "m.mdl").u16string().c_str(), u"odd.tga");
    EXPECT_EQ(IGrTextureGet(t), IGrTextureGet(ModelTexGetWhite()));
    const auto errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("MdlTex: Invalid texture dimensions for '", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("odd.tga'"), std::string::npos);
    HandleClose(t);
    HGrTexture none = ModelTexLoadMipTinted((folder / "m.mdl").u16string().c_str(), u"none.dds");
    EXPECT_EQ(IGrTextureGet(none), IGrTextureGet(ModelTexGetWhite()));
    EXPECT_EQ(m_log.ReadErrors().size(), 1u);
    HandleClose(none);
}

// ---- Build paths

namespace {

struct StageRow {
    uint32_t argMask, colourOp, alphaOp, flags;
    int32_t layer;
};

// The stages of each pass of a material, each pass ended by its buffer op.
std::vector<std::vector<StageRow>> Passes(HGrMaterial material) {
    std::vector<std::vector<StageRow>> out;
    GrShader* shader = IGrMaterialGet(material)->m_shader;
    uint32_t last = 0;
    // Each pass's count is its capacity in, what it holds out; later passes read the earlier.
    uint32_t counts[8] = {16, 16, 16, 16, 16, 16, 16, 16};
    for (uint32_t pass = 0; !last && pass < 8; ++pass) {
        GrStageRecord records[16];
        if (!shader->GetPass(pass, counts, records, &last))
            break;
        std::vector<StageRow> rows;
        for (uint32_t i = 0; i < counts[pass]; ++i)
            rows.push_back({records[i].argMask, records[i].colorOp, records[i].alphaOp, records[i].texFlags,
                            records[i].texLayer});
        out.push_back(rows);
    }
    return out;
}

}  // namespace

// The multi-pass emulation of program materials: layers 1 to 3 in the rows of their count,
// each pass ended by its buffer op (7 unless an opaque sort order 2; an add written as a
// weighted add), the third and fourth layers' stages told apart by an effect that keeps the
// model opaque.
TEST_F(ModelMaterials, TheMultiPassRowsOfProgramMaterials) {
    HGrTexture t[4] = {GrBuildColorTexture(0xFF000001), GrBuildColorTexture(0xFF000002),
                       GrBuildColorTexture(0xFF000003), GrBuildColorTexture(0xFF000004)};
    const uint32_t ops[4] = {0, 13, 3, 7};
    const uint32_t flags[4] = {0, 0x22, 0x22, 0x22};
    const struct {
        const char* name;
        uint32_t count, sortOrder;
        bool translucent, keepOpaque, mode;
        std::vector<std::vector<std::array<uint32_t, 5>>> passes;  // arg mask, colour op, alpha op, flags, layer
    } cases[] = {
        {"two layers", 2, 4, false, false, false, {{{0x603, 14, 14, 0x22, 1}, {0x7FFFFFFF, 7, 24, 0, 0}}}},
        {"two layers, opaque sort 2", 2, 2, false, false, false, {{{0x603, 14, 14, 0x22, 1}, {0x7FFFFFFF, 0, 24, 0, 0}}}},
        {"three layers",
         3, 4, false, false, false,
         {{{0xC03, 13, 14, 0x22, 1}, {0x7FFFFFFF, 7, 24, 0, 0}},
          {{3, 0, 16, 0x80022, 2}, {2, 16, 14, 0x80022, 1}, {0x7FFFFFFF, 4, 24, 0, 0}}}},
        {"three layers, kept opaque, mode",
         3, 2, true, true, true,
         {{{0xC03, 14, 14, 0x22, 1}, {0x7FFFFFFF, 7, 24, 0, 0}},
          {{0x303, 13, 16, 0x80022, 2}, {2, 16, 14, 0x80022, 1}, {0x7FFFFFFF, 4, 24, 0, 0}}}},
        {"four layers",
         4, 4, false, true, false,
         {{{0xC03, 13, 14, 0x22, 1}, {0x7FFFFFFF, 7, 24, 0, 0}},
          {{3, 0, 16, 0x80022, 2}, {2, 16, 14, 0x80022, 1}, {0x7FFFFFFF, 4, 24, 0, 0}},
          {{0x303, 13, 21, 0x80022, 3}, {2, 16, 14, 0x80022, 1}, {0x7FFFFFFF, 7, 24, 0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelSetMaterialMode(c.mode ? 1 : 0);
        HGrMaterial m = ModelMtlCreatePasses(c.count, t, ops, flags, nullptr, nullptr, 0, c.sortOrder, c.translucent,
                                             c.keepOpaque);
        ASSERT_NE(m, nullptr);
        const auto passes = Passes(m);
        ASSERT_EQ(passes.size(), c.passes.size());
        for (size_t p = 0; p < passes.size(); ++p) {
            ASSERT_EQ(passes[p].size(), c.passes[p].size()) << p;
            for (size_t s = 0; s < passes[p].size(); ++s) {
                const auto& want = c.passes[p][s];
                const StageRow& got = passes[p][s];
                EXPECT_EQ(got.argMask, want[0]) << p << " " << s;
                EXPECT_EQ(got.colourOp, want[1]) << p << " " << s;
                EXPECT_EQ(got.alphaOp, want[2]) << p << " " << s;
                if (want[0] != 0x7FFFFFFF) {
                    EXPECT_EQ(got.flags, want[3]) << p << " " << s;
                    EXPECT_EQ(IGrMaterialGet(m)->m_textureSet != nullptr, true);
                }
            }
        }
        HandleClose(m);
    }
    ModelSetMaterialMode(0);
    EXPECT_EQ(ModelMtlCreatePasses(1, t, ops, flags, nullptr, nullptr, 0, 4, false, false), nullptr)
        << "fewer than two layers";
    // Texture sets that leave a gap (layer 0, which takes no part, holds set 0) make no
    // material this way.
    const int32_t sets[4] = {0, 1, 0, 0};
    EXPECT_EQ(ModelMtlCreatePasses(2, t, ops, flags, sets, nullptr, 0, 4, false, false), nullptr);
    for (HGrTexture texture : t)
        HandleClose(texture);
}

namespace {

constexpr uint32_t RULES_FILE = 0x2320;

// Layered materials for the translucent rules: {stored op, stored flags} per layer.
TestModelLayeredMtl Rule(const std::vector<std::pair<uint8_t, uint16_t>>& layers, uint8_t pixelShader = 0) {
    TestModelLayeredMtl m;
    m.pixelShaderId = pixelShader;
    for (const auto& l : layers) {
        TestModelShader s;
        s.texOp = l.first;
        s.texFlags = l.second;
        m.shaders.push_back(s);
    }
    return m;
}

std::string RulesFile(const std::filesystem::path& folder) {
    TestModelGeometry g = ModelTestBoxes(1);
    g.layered = {
        Rule({{0, 0}, {6, 0}}),        // one pass: a load under a modulate
        Rule({{0, 0}, {3, 0xA}}),      // a load and a scaled add of diffuse-modulated layer 1
        Rule({{1, 0}, {1, 0}}),        // every layer an add
        Rule({{10, 0}, {0, 0}}),       // none of those: the plain material
        Rule({{0, 0}, {6, 0}}, 1),     // a program material
        Rule({{4, 0}, {6, 0}}),        // a blend first
    };
    const TestModelSkeleton s;
    TestModelNames names;
    names.textures = {(folder / "base.tga").u16string()};
    return TestModelExpanded(&g, &s, names);
}

}  // namespace

// The translucent set tries the program path, one pass, the two-layer scaled add, the
// all-add material and the plain material, in that order; the impostor set adds the clear
// layer that marks the sheet.
TEST_F(ModelMaterials, TheTranslucentRulesAndTheImpostorLayer) {
    ASSERT_TRUE(TestModelWriteArchive(RULES_FILE, 2, RulesFile(m_folder)));
    HModel model = Create(RULES_FILE);
    ASSERT_TRUE(ModelIsBuilt(model));
    const CModelMtls* set = IModelGet(model)->m_iTranslucentMtls;
    ASSERT_EQ(set->mtlCount, 6u);
    auto sort = [&](uint32_t i) { return IGrMaterialGet(set->mtls[i])->m_sortOrder; };
    // 1: one pass, stage words 0x221 and 1, the translucent sort order.
    auto one = Passes(set->mtls[0]);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].size(), 3u);
    EXPECT_EQ(one[0][0].argMask, 0x221u);
    EXPECT_EQ(one[0][0].colourOp, 0u);
    EXPECT_EQ(one[0][0].alphaOp, 13u);
    EXPECT_EQ(one[0][1].argMask, 1u);
    EXPECT_EQ(one[0][1].colourOp, 13u);
    EXPECT_EQ(one[0][1].alphaOp, 16u);
    EXPECT_EQ(one[0][2].colourOp, 7u) << "blended into the buffer";
    EXPECT_EQ(sort(0), 11u);
    // 2: the scaled add of layer 1 over layer 0.
    auto two = Passes(set->mtls[1]);
    ASSERT_EQ(two.size(), 1u);
    ASSERT_EQ(two[0].size(), 3u);
    EXPECT_EQ(two[0][0].argMask, 0xC03u);
    EXPECT_EQ(two[0][0].colourOp, 13u);
    EXPECT_EQ(two[0][1].argMask, 9u);
    EXPECT_EQ(two[0][1].colourOp, 19u);
    EXPECT_EQ(sort(1), 11u);
    // 3: every add a weighted add on the layer path.
    EXPECT_EQ(sort(2), 11u);
    // 4: the plain material, as the opaque set has it.
    EXPECT_EQ(set->mtls[3] != nullptr, true);
    EXPECT_EQ(sort(3), IGrMaterialGet(IModelGet(model)->m_iOpaqueMtls->mtls[3])->m_sortOrder);
    // 5: the program material on the translucent sort order of programs.
    EXPECT_EQ(sort(4), 15u);
    // A blend first: one pass on sort order 15.
    EXPECT_EQ(sort(5), 15u);
    EXPECT_EQ(Passes(set->mtls[5])[0][0].argMask, 0x203u);
    EXPECT_TRUE(IModelGet(model)->m_iTranslucentMtls->outFlags & MODEL_MTLS_OUT_TRANSLUCENT);

    // The impostor key: one more layer where the first op is not a load; a load first draws
    // one white layer.
    uint32_t flags = 0;
    CModelMtls* impostor = nullptr;
    ModelMtlsGet(IModelGet(model)->m_geom, MODEL_MTL_KEY_IMPOSTOR, nullptr, 0, &flags, &impostor);
    const CModelMtls* opaque = IModelGet(model)->m_iOpaqueMtls;
    size_t plainStages = 0, impostorStages = 0;
    for (const auto& pass : Passes(opaque->mtls[5]))
        plainStages += pass.size();
    for (const auto& pass : Passes(impostor->mtls[5]))
        impostorStages += pass.size();
    EXPECT_GT(impostorStages, plainStages) << "the clear layer";
    auto white = Passes(impostor->mtls[0]);
    ASSERT_EQ(white.size(), 1u);
    EXPECT_LE(white[0].size(), 2u) << "one layer";
    ModelMtlsRelease(impostor);
    HandleClose(model);
}

// A binary material is made from its own file (whose reading the graphics layer reports);
// with an effect key, a material the table does not list is logged and drawn as the error
// material, and a key without a record keeps the material's own file.
TEST_F(ModelMaterials, BinaryMaterialsThatCannotBeMadeAreTheErrorMaterial) {
    TestMmetFile f;
    f.effects = {{6, 0, {}}};
    f.materialIds = {0x9001};
    ASSERT_TRUE(TestModelWriteArchive(EFFECTS_FILE, 0, f.Write()));
    ModelEffectsLoad(EFFECTS_FILE, nullptr);
    const std::u16string model = (m_folder / "binary.mdl").u16string();
    const std::u16string missing = (m_folder / "missing.mat").u16string();
    ModelGeometry g(model.c_str());
    g.m_binaryMtls.mtlCount = 1;
    g.m_binaryMtls.mtls.reset(new ModelBinaryMtl[1]());
    const char16_t* names[1] = {missing.c_str()};
    g.materialPaths.count = 1;
    g.materialPaths.names = names;
    const HGrMaterial error = ModelTexGetDefaults().error;
    m_log.Read();
    for (uint32_t key : {0u, 6u, 7u}) {
        SCOPED_TRACE(key);
        uint32_t flags = 0;
        CModelMtls* set = nullptr;
        ModelMtlsGet(&g, key, nullptr, 0, &flags, &set);
        ASSERT_NE(set, nullptr);
        ASSERT_NE(set->mtls[0], nullptr);
        EXPECT_EQ(IGrMaterialGet(set->mtls[0]) == IGrMaterialGet(error), key == 6);
        const auto lines = m_log.Read();
        if (key == 6) {
            EXPECT_EQ(lines, std::vector<std::string>{"1:binary material 0x0 lacks effect entry for for 0x6"});
        }
        EXPECT_EQ(set->animStart[0], set->animEnd[0]) << "no constants";
        ModelMtlsRelease(set);
    }
    ModelMtlsFlushIdle();
    ModelMtlsDestroyGeometry(&g);
    g.materialPaths = {};
}

// The program path by the device's metric 19: the material blocks where it has 0x8000 alone,
// the glow program where it also has 0x200, the multi-pass emulation without 0x8000.
TEST_F(ModelMaterials, TheProgramPathFollowsTheDevicesMetric) {
    ASSERT_TRUE(TestModelWriteArchive(RULES_FILE, 2, RulesFile(m_folder)));
    const uint32_t device = GrDeviceGetDefaultId();
    IGrDeviceSetMode(device, GR_MODE_WINDOWED, false);
    const struct {
        uint32_t metric;
        bool binary, program;
    } cases[] = {{0x8000, true, false}, {0x8200, false, true}, {0x0200, false, false}, {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metric);
        IGrDeviceSetMetric(device, GR_MODE_WINDOWED, MODEL_MTL_METRIC_PROGRAMS, c.metric, false);
        HModel model = Create(RULES_FILE);
        GrShader* shader = IGrMaterialGet(IModelGet(model)->m_iOpaqueMtls->mtls[4])->m_shader;
        EXPECT_EQ(shader->IsBinary(), c.binary);
        EXPECT_EQ((shader->m_flags & GR_SHADER_PROGRAM) != 0, c.program);
        if (!c.binary && !c.program) {
            EXPECT_EQ(Passes(IModelGet(model)->m_iOpaqueMtls->mtls[4])[0][0].argMask, 0x603u) << "the two-layer row";
        }
        HandleClose(model);
        ModelMtlsFlushIdle();
    }
}
