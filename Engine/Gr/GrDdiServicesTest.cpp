#include "Engine/Gr/GrDdiServices.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeometry.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureAccess.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace {

const IGrDdiServices& S() {
    return *IGrDdiServicesGet();
}

// A provider that writes a counted pattern and remembers what it was given.
class TestGeometry : public CIGrGeometry {
public:
    uint32_t GetVertexFormat() override { return GR_FVF_POSITION; }
    uint32_t GetIndexCount() override { return 6; }
    uint32_t GetVertexCount() override { return 4; }
    void OutputVertices(uint32_t vertexCount, void* vertices, uint32_t, uint32_t indexCount, uint16_t* indices,
                        const GrMatrix*, const GrMatrix* view, uint32_t* outFlag, uint32_t materialFlags) override {
        for (uint32_t i = 0; i < vertexCount * 3; ++i)
            ((float*)vertices)[i] = (float)i;
        for (uint32_t i = 0; i < indexCount; ++i)
            indices[i] = (uint16_t)i;
        seenView = view;
        seenMaterialFlags = materialFlags;
        *outFlag = 1;
    }
    const GrMatrix* seenView = nullptr;
    uint32_t seenMaterialFlags = 0;
};

// Describes pass 0 with one stage; any other pass it cannot.
class TestShader : public GrShader {
public:
    TestShader() : GrShader(0x80000, 0x3, 1, 0) {}
    bool GetPass(uint32_t pass, uint32_t* stageCounts, GrStageRecord* records, uint32_t* lastPass) override {
        if (pass)
            return false;
        records[0] = {1, 0, 16, 0, 0, 0, -1, -1, -1};
        records[1] = {0, 0, 24, 0, -1, 0x7FFFFFFF, -1, -1, -1};
        stageCounts[0] = 2;
        *lastPass = 1;
        return true;
    }
};

class GrDdiServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
    }
    void TearDown() override {
        IGrMaterialConstantShutdown();
        IGrPerfShutdown();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

}  // namespace

TEST(GrDdiServices, OneTableOfFortyFourSlots) {
    static_assert(sizeof(IGrDdiServices) == 352);
    const void* const* slots = (const void* const*)IGrDdiServicesGet();
    EXPECT_EQ(IGrDdiServicesGet(), IGrDdiServicesGet());
    for (unsigned slot = 0; slot < GR_DDI_SERVICES; ++slot)
        EXPECT_NE(slots[slot], nullptr) << "slot " << slot;
    EXPECT_EQ(slots[0], (const void*)&IGrMaterialGetTextures);
    EXPECT_EQ(slots[18], (const void*)&IGrIdMarkCreated);
    EXPECT_EQ(slots[20], (const void*)&IGrPerfAddCounter);
    EXPECT_EQ(slots[24], (const void*)&GrMaterialConstantRegister);
    // Two program services, one per program kind.
    EXPECT_EQ(slots[27], (const void*)&IGrProgramGetData<DDI_ID_PIXEL_PROGRAM>);
    EXPECT_EQ(slots[28], (const void*)&IGrProgramGetData<DDI_ID_VERTEX_PROGRAM>);
    EXPECT_NE(slots[27], slots[28]);
    EXPECT_EQ(slots[37], (const void*)&IGrTextureExists);
    EXPECT_EQ(slots[43], (const void*)S().modelGetTextureMatrices);
    S().none();
}

// Every service that names an object by id stops when the id names nothing (id 0 is never
// given out) or an object of another kind.
TEST_F(GrDdiServicesTest, ServicesStopOnAFreeIdOrAnotherKind) {
    uint32_t u = 0, u2 = 0, u3 = 0;
    const void* p = nullptr;
    const uint32_t* pu = nullptr;
    const uint16_t* pi = nullptr;
    const float* pf = nullptr;
    const GrMatrix* pm = nullptr;
    const GrVec4* pv = nullptr;
    const char* const* names = nullptr;
    GrStageRecord records[4];
    uint32_t stageCounts[2] = {8, 8};
    uint32_t dims[2];
    float floats[40];
    uint8_t buffer[256];
    uint16_t indices[8];
    const int32_t index = 0;
    const uint32_t zero[4] = {0, 0, 0, 0};
    struct Case {
        const char* name;
        std::function<void(uint32_t id)> call;
        const char* stop = "ptr";
    } cases[] = {
        {"0 material textures", [&](uint32_t id) { S().materialGetTextures(id, &u, &pu); }},
        {"2 device constants", [&](uint32_t id) { S().deviceGetConstants(id, &u, &pv); }},
        {"3 device metric", [&](uint32_t id) { S().deviceGetMetric(id, 0, &u); }},
        {"4 device mode", [&](uint32_t id) { S().deviceGetMode(id, &u); }},
        {"5 parent window", [&](uint32_t id) { S().deviceGetParentWindow(id); }},
        {"6 title", [&](uint32_t id) { S().deviceGetTitle(id); }},
        {"7 set metric", [&](uint32_t id) { S().deviceSetMetric(id, 0, 0, 0, false); }},
        {"8 set mode", [&](uint32_t id) { S().deviceSetMode(id, 0, false); }},
        {"9 notify reset", [&](uint32_t id) { S().deviceNotifyReset(id); }},
        {"10 geometry format", [&](uint32_t id) { S().geometryGetFormat(id); }},
        {"11 geometry indices", [&](uint32_t id) { S().geometryGetIndexCount(id); }},
        {"12 geometry vertices", [&](uint32_t id) { S().geometryGetVertexCount(id); }},
        {"13 geometry fill", [&](uint32_t id) { S().geometryFill(1, buffer, 1, 1, indices, id, id, nullptr, &u, 0); }},
        {"16 geoset indices", [&](uint32_t id) { S().geosetGetIndexData(id, &u, &pi, &u2); }},
        {"17 geoset vertices", [&](uint32_t id) { S().geosetGetVertexData(id, &u, &p, &u2); }},
        {"18 mark created", [&](uint32_t id) { S().idMarkCreated(id, DDI_ID_TEXTURE, 1); },
         "deviceId && deviceId != DDI_INVALID_ID"},
        {"19 model debug id", [&](uint32_t id) { S().modelGetDebugId(id); }},
        {"22 graph toggles", [&](uint32_t id) { S().perfGraphSetToggleMask(id, 1); }},
        {"23 pass data", [&](uint32_t id) { S().shaderGetPassData(id, 0, stageCounts, records, &u, &u2, &u3); }},
        {"26 program data", [&](uint32_t id) { S().shaderGetProgramData(id, 0, &u, &u2, &u3, &pu); }},
        {"27 pixel program", [&](uint32_t id) { S().pixelProgramGetData(id, &u, &p, &u2, &names); }},
        {"28 vertex program", [&](uint32_t id) { S().vertexProgramGetData(id, &u, &p, &u2, &names); }},
        {"29 shader is binary", [&](uint32_t id) { S().shaderIsBinary(id); }},
        {"30 transfer done", [&](uint32_t id) { S().textureTransferDone(id); }},
        {"31 texture blt", [&](uint32_t id) { S().textureBlt(id, buffer, 0, 16, 0); }},
        {"33 cube blt", [&](uint32_t id) { S().textureCubeBlt(id, 0, buffer, 0, 16, 0); }},
        {"34 texture desc", [&](uint32_t id) { S().textureGetDesc(id, dims, &u, &u2); }},
        {"35 texture format", [&](uint32_t id) { S().textureGetFormat(id, 0, &u, &u2); }},
        {"36 texture type", [&](uint32_t id) { S().textureIdGetType(id); }},
        {"38 frustum data", [&](uint32_t id) { S().frustumGetData(id, floats, floats + 16, floats + 32); }},
        {"39 depth planes", [&](uint32_t id) { S().frustumGetDepthPlanes(id, id, 0, &pf); }},
        {"40 submodel transform", [&](uint32_t id) { S().modelGetSubmodelTransform(id, 0, &pm); }},
        {"41 submodel matrices", [&](uint32_t id) { S().modelGetSubmodelMatrices(id, 0, &u, &pf); }},
        {"42 bump matrices", [&](uint32_t id) { S().modelGetBumpMatrices(id, 1, &index, &pf); }},
        {"43 texture matrices", [&](uint32_t id) { S().modelGetTextureMatrices(id, 1, &index, zero, &pf); }},
    };
    for (const Case& c : cases)
        EXPECT_ASSERT(c.call(0), c.stop) << c.name;

    // Ids that were in use and are free again.
    HGrTexture texture = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0);
    uint32_t textureId = IGrTextureGet(texture)->m_data->m_id;
    HandleClose(texture);
    CIGrGeoset* geoset = IGrGeosetCreate(0, GR_FVF_POSITION, nullptr, 0, nullptr, 0);
    uint32_t geosetId = geoset->m_id;
    geoset->DecRef();
    TestShader* shader = new TestShader;
    shader->IncRef();
    uint32_t shaderId = shader->m_id;
    shader->DecRef();
    auto slot = [&](const char* name) -> const std::function<void(uint32_t)>& {
        for (const Case& c : cases)
            if (c.name == std::string(name))
                return c.call;
        ADD_FAILURE() << name;
        return cases[0].call;
    };
    for (const char* name : {"30 transfer done", "31 texture blt", "34 texture desc", "36 texture type"})
        EXPECT_ASSERT(slot(name)(textureId), "!index || m_refArray[index]") << name;
    EXPECT_ASSERT(slot("16 geoset indices")(geosetId), "!index || m_refArray[index]");
    EXPECT_ASSERT(slot("23 pass data")(shaderId), "!index || m_refArray[index]");

    // An object whose kind is not the service's.
    TestShader* live = new TestShader;
    live->IncRef();
    EXPECT_ASSERT((live->m_type = DDI_ID_MATERIAL, slot("23 pass data")(live->m_id)), "ptr->m_type == type");
    EXPECT_ASSERT((live->m_type = DDI_ID_GEOSET, slot("29 shader is binary")(live->m_id)), "ptr->m_type == type");
    CIGrGeoset* liveGeoset = IGrGeosetCreate(0, GR_FVF_POSITION, nullptr, 0, nullptr, 0);
    EXPECT_ASSERT((liveGeoset->m_type = DDI_ID_SHADER, slot("17 geoset vertices")(liveGeoset->m_id)), "ptr->m_type == type");
    liveGeoset->DecRef();
    live->DecRef();
    // A two-dimensional texture is not a cube.
    HGrTexture flat = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0);
    EXPECT_ASSERT(slot("33 cube blt")(IGrTextureGet(flat)->m_data->m_id), "data.GetType() == DDI_TEXTURE_CUBE");
    HandleClose(flat);
}

TEST_F(GrDdiServicesTest, TheThreeTolerantServicesTakeIdsThatAreGone) {
    HGrTexture texture = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0);
    uint32_t id = IGrTextureGet(texture)->m_data->m_id;
    EXPECT_EQ(S().textureExists(id), 1u);
    HandleClose(texture);
    for (uint32_t gone : {0u, id, id + 50}) {
        EXPECT_EQ(S().textureExists(gone), 0u);
        uint8_t buffer[64];
        memset(buffer, 0x5A, sizeof(buffer));
        void* dest[1] = {buffer};
        const uint32_t pos[2] = {0, 0}, size[2] = {4, 4}, pitch[1] = {16}, rect[4] = {0, 0, 4, 4};
        S().textureBltRect(gone, dest, GR_FORMAT_ARGB_8888, pos, size, pitch, rect, 1);
        EXPECT_EQ(buffer[0], 0x5A);
        uint32_t series = 9, toggles = 9, mask = 7;
        const char16_t* title = nullptr;
        S().perfGraphGetData(gone, &title, &series, nullptr, nullptr, nullptr, &toggles, nullptr, &mask);
        EXPECT_EQ(series, 0u);
        EXPECT_EQ(toggles, 0u);
        EXPECT_EQ(mask, 7u);
    }
}

TEST_F(GrDdiServicesTest, DeviceMetricAndModeBeforeAnySetting) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    // The context creation carries the table.
    DdiCmdCreateContext create = driver.Records()[0].As<DdiCmdCreateContext>();
    uint32_t id = IGrDeviceGet(device)->m_id;
    uint32_t mode = 77;
    if (create.services) {
        EXPECT_EQ(create.services, IGrDdiServicesGet());
    }
    EXPECT_FALSE(S().deviceGetMode(id, &mode));
    S().deviceSetMode(id, 2, false);
    ASSERT_TRUE(S().deviceGetMode(id, &mode));
    EXPECT_EQ(mode, 2u);
    uint32_t value = 1234;
    EXPECT_FALSE(S().deviceGetMetric(id, 0, &value));
    EXPECT_EQ(value, 1234u);
    S().deviceSetMetric(id, 2, 5, 4, false);
    ASSERT_TRUE(S().deviceGetMetric(id, 5, &value));
    EXPECT_EQ(value, 4u);
    EXPECT_STREQ(S().deviceGetTitle(id), "Untitled");
    EXPECT_EQ(S().deviceGetParentWindow(id), nullptr);
    HandleClose(device);
}

TEST_F(GrDdiServicesTest, PassDataFallsBackToTheDefaultPass) {
    TestShader* shader = new TestShader;
    shader->IncRef();
    GrStageRecord records[4];
    uint32_t stageCounts[2] = {8, 8}, flags = 0, targets = 0, last = 0;
    EXPECT_EQ(S().shaderGetPassData(shader->m_id, 0, stageCounts, records, &flags, &targets, &last), 1u);
    EXPECT_EQ(stageCounts[0], 2u);
    EXPECT_EQ(records[0].argMask, 1u);
    EXPECT_EQ(flags, 0x80000u);
    EXPECT_EQ(targets, 3u);

    memset(records, 0x33, sizeof(records));
    EXPECT_EQ(S().shaderGetPassData(shader->m_id, 1, stageCounts, records, &flags, &targets, &last), 0u);
    EXPECT_EQ(stageCounts[1], 2u);
    const uint32_t expected[18] = {0x10, 0, 16, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                   0,    0, 24, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_EQ(memcmp(records, expected, sizeof(expected)), 0);
    EXPECT_EQ(((const uint32_t*)records)[18], 0x33333333u);  // two records, no more
    EXPECT_EQ(S().shaderIsBinary(shader->m_id), 0u);
    uint32_t u = 0, u2 = 0, u3 = 0;
    const uint32_t* table = nullptr;
    EXPECT_ASSERT(S().shaderGetProgramData(shader->m_id, 0x53395844, &u, &u2, &u3, &table), "shader->IsBinary()");
    shader->DecRef();
}

TEST_F(GrDdiServicesTest, TextureSetsGiveTheirTexturesIds) {
    HGrTexture a = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0);
    HGrTexture b = GrTextureCreateEmpty(GR_FORMAT_RGB_565, Coord2u{8, 8}, 0, 0);
    CIGrTexture* textures[2] = {IGrTextureGet(b), IGrTextureGet(a)};
    GrTextureSet* set = new GrTextureSet(2, textures);
    set->IncRef();
    EXPECT_EQ(set->m_type, DDI_ID_MATERIAL);
    // The set keeps its textures alive.
    HandleClose(a);
    HandleClose(b);
    uint32_t count = 0;
    const uint32_t* ids = nullptr;
    const uint32_t* returned = S().materialGetTextures(set->m_id, &count, &ids);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(returned, ids);
    EXPECT_EQ(ids[0], IGrTextureGetId(textures[0]));
    EXPECT_EQ(ids[1], IGrTextureGetId(textures[1]));
    EXPECT_EQ(S().textureIdGetType(ids[0]), DDI_TEXTURE_2D);
    EXPECT_EQ(set->m_cubeMask, 0u);
    set->DecRef();
    EXPECT_EQ(IGrTextureGetCount(), 0u);
}

TEST_F(GrDdiServicesTest, TextureDescriptionFormatsAndPlaceholder) {
    void** bits = ImgMemAlloc(GR_FORMAT_DXT1, Coord2u{16, 8}, 0, nullptr);
    memset(bits[0], 0, 64);
    HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_DXT1, Coord2u{16, 8}, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
    uint32_t id = IGrTextureGet(texture)->m_data->m_id;
    uint32_t dims[2] = {0, 0}, levels = 0, flags = 0;
    S().textureGetDesc(id, dims, &levels, &flags);
    EXPECT_EQ(dims[0], 16u);
    EXPECT_EQ(dims[1], 8u);
    EXPECT_EQ(levels, 5u);
    EXPECT_EQ(flags, IGrTextureGet(texture)->m_data->m_flags);

    // A DXT1 texture's formats, then the end of its chain.
    const uint32_t chain[6] = {GR_FORMAT_DXT1, GR_FORMAT_DXT3, GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_4444,
                               GR_FORMAT_ARGB_8888, GR_FORMAT_ABGR_8888};
    for (uint32_t attempt = 0; attempt < 6; ++attempt) {
        uint32_t format = 99, bitCount = 99;
        ASSERT_EQ(S().textureGetFormat(id, attempt, &format, &bitCount), 1u) << attempt;
        EXPECT_EQ(format, chain[attempt]);
        EXPECT_EQ(bitCount, ImgFmtGetBitCount(chain[attempt]));
    }
    uint32_t format = 99, bitCount = 99;
    EXPECT_EQ(S().textureGetFormat(id, 6, &format, &bitCount), 0u);
    EXPECT_EQ(format, (uint32_t)GR_FORMATS);
    EXPECT_EQ(bitCount, 0u);
    HandleClose(texture);

    // A texture without pixels yet is described and drawn as the transparent 4 x 4
    // placeholder, whatever its own format.
    HGrTexture empty = GrTextureCreateEmpty(GR_FORMAT_RGB_565, Coord2u{16, 8}, 0, 0);
    id = IGrTextureGet(empty)->m_data->m_id;
    S().textureGetDesc(id, dims, &levels, &flags);
    EXPECT_EQ(dims[0], 4u);
    EXPECT_EQ(dims[1], 4u);
    EXPECT_EQ(levels, 1u);
    ASSERT_EQ(S().textureGetFormat(id, 0, &format, &bitCount), 1u);
    EXPECT_EQ(format, (uint32_t)GR_FORMAT_DXT1);
    uint32_t level0[4 * 5];  // one spare word after each row
    for (uint32_t& p : level0)
        p = 0x12345678;
    S().textureBlt(id, level0, GR_FORMAT_ARGB_8888, 20, 0);
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(level0[i], i % 5 == 4 ? 0x12345678u : level0[0]) << i;
    EXPECT_EQ(level0[0] >> 24, 0u);  // transparent
    HandleClose(empty);
}

namespace {

uint32_t ReadPixel(const uint8_t* p, unsigned bits) {
    uint32_t v = 0;
    memcpy(&v, p, bits / 8);
    return v;
}

bool IsPacked(uint32_t format) {
    return ImgFmtClassify(format) & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE);
}

}  // namespace

// Level 1 of an 8 x 8 texture of every format (a 4 x 4 level in a row pitch with spare bytes)
// reaches each candidate of the format's chain as a pixel-by-pixel conversion gives it.
TEST_F(GrDdiServicesTest, EveryFormatReachesEachCandidateOfItsChain) {
    const Coord2u dims = {8, 8};
    uint32_t seed = 99;
    for (uint32_t f = 0; f < GR_FORMATS; ++f) {
        // INTZ is a depth format with nothing to convert; P 8 cannot be a texture. BGR 888
        // has no converters in the image library yet and meets the placeholder rule below.
        if (f == GR_FORMAT_INTZ || f == GR_FORMAT_P_8)
            continue;
        void** bits = ImgMemAlloc(f, dims, 0, nullptr);
        for (uint32_t level = 0; level < 4; ++level) {
            uint8_t* p = (uint8_t*)bits[level];
            uint64_t size = ImgCalcFormatLevelSize(f, dims, level);
            for (uint64_t i = 0; i < size; ++i) {
                seed = seed * 1103515245 + 12345;
                p[i] = (uint8_t)(seed >> 16);
            }
        }
        if (f == GR_FORMAT_R_32F)  // finite floats from 0 to 1
            for (uint32_t i = 0; i < 16; ++i)
                ((float*)bits[1])[i] = (float)i / 15;
        HGrTexture texture = GrTextureCreate(bits, f, dims, 4, 0);
        uint32_t id = IGrTextureGet(texture)->m_data->m_id;
        const Coord2u level1 = {4, 4};
        // Compressed colour levels decoded once; the normal-map format keeps its own rules.
        bool decode = (ImgFmtClassify(f) & IMG_FMT_COMPRESSED) && f != GR_FORMAT_DXTN;
        std::vector<uint8_t> argb(64);
        void* argbSlot = argb.data();
        if (decode)
            ImgBltLevels(&argbSlot, nullptr, GR_FORMAT_ARGB_8888, nullptr, (const void* const*)&bits[1], nullptr, f,
                         nullptr, level1, 1, 0, nullptr);
        for (uint32_t attempt = 0;; ++attempt) {
            uint32_t candidate = IGrTextureGetFallbackFormat(f, attempt);
            if (candidate == GR_FORMATS)
                break;
            SCOPED_TRACE(std::to_string(f) + " as " + std::to_string(candidate));
            Coord2u block;
            ImgFmtGetBlockSize(&block, candidate);
            unsigned rowBytes = ImgFmtGetBitCount(candidate) * 4 * block.y / 8;
            unsigned pitch = rowBytes + 8, rows = 4 / block.y;
            std::vector<uint8_t> got(pitch * rows, 0xCD), want(pitch * rows, 0xCD);
            S().textureBlt(id, got.data(), candidate, pitch, 1);
            if (candidate == f) {
                // Its own format: the rows as they are.
                for (unsigned row = 0; row < rows; ++row)
                    memcpy(&want[row * pitch], (const uint8_t*)bits[1] + row * rowBytes, rowBytes);
            } else if (!IGrTextureCanBlt(candidate, f, 0)) {
                // The image library has no conversion for the pair: the placeholder.
                HGrTexture empty = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, level1, 0, GR_TEXTURE_ONE_LEVEL);
                S().textureBlt(IGrTextureGet(empty)->m_data->m_id, want.data(), candidate, pitch, 0);
                HandleClose(empty);
            } else if (IsPacked(candidate) && (IsPacked(f) || decode)) {
                uint32_t from = decode ? (uint32_t)GR_FORMAT_ARGB_8888 : f;
                unsigned sourceBits = ImgFmtGetBitCount(from);
                const uint8_t* source = decode ? argb.data() : (const uint8_t*)bits[1];
                unsigned destBytes = ImgFmtGetBitCount(candidate) / 8;
                ImgFmtMasks masks;
                ImgFmtGetMasks(&masks, candidate);
                uint32_t used = masks.blue | masks.green | masks.red | masks.alpha;
                for (uint32_t i = 0; i < 16; ++i) {
                    uint32_t v = ImgFmtConvertPixel(candidate, from, ReadPixel(source + i * sourceBits / 8, sourceBits));
                    uint8_t* at = &got[(i / 4) * pitch + (i % 4) * destBytes];
                    // Bits no channel uses are free to hold anything.
                    uint32_t g = ReadPixel(at, destBytes * 8);
                    EXPECT_EQ(g & used, v & used) << "pixel " << i;
                    memcpy(at, &v, destBytes);
                    memcpy(&want[(i / 4) * pitch + (i % 4) * destBytes], &v, destBytes);
                }
            } else {
                void* wantSlot = want.data();
                ImgBltLevels(&wantSlot, nullptr, candidate, &pitch, (const void* const*)&bits[1], nullptr, f, nullptr,
                             level1, 1, 0, nullptr);
            }
            EXPECT_EQ(got, want);  // and nothing written past a row
        }
        HandleClose(texture);
        MemFree(bits);
    }
}

TEST(GrTextureAccess, FallbackChains) {
    struct Case {
        uint32_t format;
        std::vector<uint32_t> chain;
    } cases[] = {
        {GR_FORMAT_ARGB_8888, {0, 2, 24}},
        {GR_FORMAT_L_8, {11, 8, 5, 6, 3, 2, 4, 1, 0, 25, 24}},
        {GR_FORMAT_AL_88, {8, 8, 2, 0, 24}},  // offered again
        {GR_FORMAT_VU_88, {14, 26}},
        {GR_FORMAT_UV_88, {26}},
        {GR_FORMATS, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        for (uint32_t attempt = 0; attempt < 20; ++attempt) {
            uint32_t f = IGrTextureGetFallbackFormat(c.format, attempt);
            if (f == GR_FORMATS)
                break;
            got.push_back(f);
        }
        EXPECT_EQ(got, c.chain) << "format " << c.format;
    }
}

TEST_F(GrDdiServicesTest, GeosetsAndProvidersGiveTheirData) {
    const float vertices[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint16_t indices[3] = {0, 2, 1};
    HGrGeoset handle = GrGeosetCreate(3, GR_FVF_POSITION, vertices, 3, indices, 0);
    CIGrGeoset* geoset = static_cast<CIGrGeoset*>(HandleGetObject(handle, GR_GEOSET_ACCESS_KEY));
    uint32_t count = 0, drawn = 0, fvf = 0;
    const uint16_t* gotIndices = nullptr;
    const void* gotVertices = nullptr;
    S().geosetGetIndexData(geoset->m_id, &count, &gotIndices, &drawn);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(drawn, 3u);
    EXPECT_EQ(gotIndices[1], 2u);
    S().geosetGetVertexData(geoset->m_id, &count, &gotVertices, &fvf);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(fvf, (uint32_t)GR_FVF_POSITION);
    EXPECT_EQ(memcmp(gotVertices, vertices, sizeof(vertices)), 0);
    EXPECT_NE(gotVertices, (const void*)vertices);
    HandleClose(handle);

    TestGeometry* geometry = new TestGeometry;
    geometry->IncRef();
    CGrFrustum* frustum = new CGrFrustum;
    IGrIdObjectAssignId(frustum, DDI_ID_FRUSTUM);
    frustum->IncRef();
    EXPECT_EQ(S().geometryGetFormat(geometry->m_id), (uint32_t)GR_FVF_POSITION);
    EXPECT_EQ(S().geometryGetIndexCount(geometry->m_id), 6u);
    EXPECT_EQ(S().geometryGetVertexCount(geometry->m_id), 4u);
    float out[12];
    uint16_t outIndices[6];
    uint32_t flag = 0;
    S().geometryFill(4, out, GR_FVF_POSITION, 6, outIndices, geometry->m_id, frustum->m_id, nullptr, &flag, 0x2000);
    EXPECT_EQ(out[11], 11.0f);
    EXPECT_EQ(outIndices[5], 5u);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(geometry->seenView, IGrFrustumGetViewMatrix(frustum));
    EXPECT_EQ(geometry->seenMaterialFlags, 0x2000u);
    EXPECT_EQ(geometry->Reserved(), 0u);
    EXPECT_EQ(geometry->m_transformCount, 1u);
    frustum->DecRef();
    geometry->DecRef();
}

TEST_F(GrDdiServicesTest, ProgramsAreSharedByBytecodeAndKind) {
    const uint8_t code[8] = {0, 2, 0xFF, 0xFF, 1, 2, 3, 4};
    const char* first[2] = {"grConstColor", "grFog"};
    const char* second[1] = {"other"};
    HGrMaterialProgram a = GrMaterialProgramCreate(GR_MATERIAL_PROGRAM_PIXEL, 8, code, 2, first);
    HGrMaterialProgram b = GrMaterialProgramCreate(GR_MATERIAL_PROGRAM_PIXEL, 8, code, 1, second);
    HGrMaterialProgram v = GrMaterialProgramCreate(1, 8, code, 0, nullptr);
    GrMaterialProgram* pa = IGrMaterialProgramGet(a);
    EXPECT_EQ(pa, IGrMaterialProgramGet(b));
    EXPECT_NE(pa, IGrMaterialProgramGet(v));
    EXPECT_EQ(pa->m_type, DDI_ID_PIXEL_PROGRAM);
    EXPECT_EQ(IGrMaterialProgramGet(v)->m_type, DDI_ID_VERTEX_PROGRAM);

    uint32_t bytes = 0, constants = 0;
    const void* data = nullptr;
    const char* const* names = nullptr;
    S().pixelProgramGetData(pa->m_id, &bytes, &data, &constants, &names);
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(memcmp(data, code, 8), 0);
    ASSERT_EQ(constants, 2u);
    EXPECT_STREQ(names[1], "grFog");
    uint32_t vertexId = IGrMaterialProgramGet(v)->m_id;
    S().vertexProgramGetData(vertexId, &bytes, &data, &constants, &names);
    EXPECT_EQ(constants, 0u);
    EXPECT_EQ(names, nullptr);
    HandleClose(a);
    HandleClose(b);
    HandleClose(v);
    EXPECT_ASSERT(GrMaterialProgramCreate(0, 0, code, 0, nullptr), "size");
    EXPECT_ASSERT(GrMaterialProgramCreate(0, 8, code, 1, nullptr), "!constantCount || constants");
}

TEST_F(GrDdiServicesTest, NamedConstants) {
    LogQueue* log = LogQueueCreate(0);
    EXPECT_EQ(S().materialConstantRegister("grProjection", 4), 0u);
    EXPECT_EQ(S().materialConstantRegister("grConstColor", 4), 1u);
    EXPECT_EQ(S().materialConstantRegister("grConstColor", 1), 1u);
    EXPECT_EQ(GrMaterialConstantGetRegisterCount(1), 1u);
    EXPECT_EQ(S().materialConstantRegister("grConstColor", 4), 1u);
    EXPECT_EQ(GrMaterialConstantGetRegisterCount(1), 1u);  // the smaller stays
    EXPECT_EQ(GrMaterialConstantGet("grconstcolor"), 2u);  // names are case-sensitive
    EXPECT_STREQ(S().materialConstantGetName(1), "grConstColor");
    EXPECT_STREQ(S().materialConstantGetName(3), "");
    std::vector<std::u16string> lines;
    int severity;
    while (const char16_t* text = LogQueueRead(log, &severity))
        if (severity == LOG_TYPE_ERROR)
            lines.push_back(text);
    LogQueueDestroy(log);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"Constant grConstColor already specified as 4 registers not 1.",
                                                  u"Constant grConstColor already specified as 1 registers not 4."}));
}
