#pragma once
// A bare Direct3D 9 context on the recording stand-in for the tests of one driver module:
// a windowed device made straight on the stand-in, and the engine's services table with
// the geoset, provider, texture, model, frustum and counter services answered from the
// fixture.

#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Entry.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"
#include "Platform/Loader/Loader.h"
#include "Platform/D3d9/StandIn/D3d9StandIn.h"

#include <gtest/gtest.h>

#include <map>
#include <string.h>
#include <utility>
#include <memory>
#include <vector>

struct Dx9TestGeoset {
    uint32_t fvf;
    uint32_t vertexCount;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t drawnVertexCount;
};

struct Dx9TestTexture {
    uint32_t type = 0;  // 0 two-dimensional, 2 cube
    uint32_t width = 64, height = 64, levels = 1, flags = 0;
    std::vector<std::pair<uint32_t, uint32_t>> candidates = {{0, 32}};  // GR_FORMAT, bits
};

// What the fixture's services answer and what they were told.
struct Dx9TestWorld {
    std::map<uint32_t, Dx9TestGeoset> geosets;
    std::vector<GrMatrix> transforms;  // the submodel's group matrices
    uint32_t matrixCount = 0;          // what the 3 x 4 matrix service reports
    std::vector<GrVec4> depthPlanes;   // one per group
    std::map<uint32_t, uint32_t> counters;
    std::vector<uint32_t> markedGeosets;
    // The provider: one geometry, filled with vertex i's first word = i and indices counting up.
    uint32_t providerFvf = 0;
    uint32_t providerVertices = 0;
    uint32_t providerIndices = 0;
    uint32_t providerWorldSpace = 0;
    unsigned fillCalls = 0;
    std::map<uint32_t, Dx9TestTexture> textures;
    std::vector<std::pair<uint32_t, uint32_t>> blts;  // texture id, level
    std::vector<std::vector<uint32_t>> bltRects;  // id, destination x, y, rectangle, levels
    std::vector<uint32_t> transferred;
    unsigned indexDataCalls = 0;
    unsigned vertexDataCalls = 0;
};

class Dx9TestContext : public ::testing::Test {
protected:
    static Dx9TestWorld& World() {
        static Dx9TestWorld s_world;
        return s_world;
    }
    void SetUp() override {
        World() = Dx9TestWorld();
        D3d9StandInConfig config;
        config.adapters.push_back(D3d9StandInAdapterFixture(0x10DE, 0x0400, D3d9StandInDriverVersion(6, 14, 11, 6921),
                                                            "Stand-in Adapter"));
        m_standIn = std::make_unique<CD3d9StandIn>(std::move(config));
        m_library = LoaderOpen("d3d9.dll");
        auto create = reinterpret_cast<PFN_Direct3DCreate9>(LoaderGetExport(m_library, "Direct3DCreate9"));
        ASSERT_NE(create, nullptr);
        m_d3d = create(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = 1;
        params.EnableAutoDepthStencil = 1;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        Configure(&params);
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                      &m_context.device),
                  D3D_OK);
        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(m_context.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        backBuffer->GetDesc(&m_context.backBufferDesc);
        backBuffer->Release();
        m_context.displayMode.Format = D3DFMT_X8R8G8B8;
        m_context.multiSampleType = params.MultiSampleType;
        m_context.depthFormat = D3DFMT_D24S8;
        m_context.devRenderTarget = DDI_INVALID_ID;
        m_context.clipFrustumId = DDI_INVALID_ID;
        m_context.maxSkinGroups = 67;
        IGrDdiServices services = *IGrDdiServicesGet();
        services.geosetGetIndexData = IndexData;
        services.geosetGetVertexData = VertexData;
        services.modelGetSubmodelTransform = SubmodelTransform;
        services.modelGetSubmodelMatrices = SubmodelMatrices;
        services.frustumGetDepthPlanes = DepthPlanes;
        services.perfAddCounter = AddCounter;
        services.idMarkCreated = MarkCreated;
        services.geometryGetFormat = [](uint32_t) { return World().providerFvf; };
        services.geometryGetVertexCount = [](uint32_t) { return World().providerVertices; };
        services.geometryGetIndexCount = [](uint32_t) { return World().providerIndices; };
        services.geometryFill = GeometryFill;
        services.textureIdGetType = [](uint32_t id) { return World().textures.at(id).type; };
        services.textureGetDesc = [](uint32_t id, uint32_t dims[2], uint32_t* levels, uint32_t* flags) {
            const Dx9TestTexture& t = World().textures.at(id);
            dims[0] = t.width;
            dims[1] = t.height;
            *levels = t.levels;
            *flags = t.flags;
        };
        services.textureGetFormat = [](uint32_t id, uint32_t attempt, uint32_t* format, uint32_t* bits) -> uint32_t {
            const Dx9TestTexture& t = World().textures.at(id);
            if (attempt >= t.candidates.size()) {
                *format = 27;
                *bits = 0;
                return 0;
            }
            *format = t.candidates[attempt].first;
            *bits = t.candidates[attempt].second;
            return 1;
        };
        services.textureBlt = [](uint32_t id, void* dest, uint32_t, uint32_t pitch, uint32_t level) {
            World().blts.push_back({id, level});
            memset(dest, (int)(level + 1), pitch);  // the first row
        };
        services.textureCubeBlt = [](uint32_t id, uint32_t, void*, uint32_t, uint32_t, uint32_t level) {
            World().blts.push_back({id, level});
        };
        services.textureBltRect = [](uint32_t id, void* const*, uint32_t, const uint32_t pos[2], const uint32_t*,
                                     const uint32_t*, const uint32_t rect[4], uint32_t levels) {
            World().bltRects.push_back({id, pos[0], pos[1], rect[0], rect[1], rect[2], rect[3], levels});
        };
        services.textureTransferDone = [](uint32_t id) { World().transferred.push_back(id); };
        Dx9EntrySetServices(&services);
        m_standIn->ClearCalls();
    }
    // Changes the presentation settings of the device before it is made.
    virtual void Configure(D3DPRESENT_PARAMETERS*) {}
    void TearDown() override {
        if (m_context.device)
            m_context.device->Release();
        if (m_d3d)
            m_d3d->Release();
        LoaderClose(m_library);
        // The driver's own Direct3D object (format checks) belongs to this stand-in.
        Dx9BindShutdown();
        m_standIn.reset();
    }

    static void IndexData(uint32_t id, uint32_t* count, const uint16_t** indices, uint32_t* drawn) {
        Dx9TestGeoset& g = World().geosets.at(id);
        ++World().indexDataCalls;
        *count = (uint32_t)g.indices.size();
        *indices = g.indices.data();
        *drawn = g.drawnVertexCount;
    }
    static void VertexData(uint32_t id, uint32_t* count, const void** vertices, uint32_t* fvf) {
        Dx9TestGeoset& g = World().geosets.at(id);
        ++World().vertexDataCalls;
        *count = g.vertexCount;
        *vertices = g.vertices.data();
        *fvf = g.fvf;
    }
    static void SubmodelTransform(uint32_t, uint32_t, const GrMatrix** matrices) {
        *matrices = World().transforms.data();
    }
    static void SubmodelMatrices(uint32_t, uint32_t, uint32_t* count, const float** matrices) {
        *count = World().matrixCount;
        *matrices = nullptr;
    }
    static void DepthPlanes(uint32_t, uint32_t, uint32_t, const float** planes) {
        *planes = (const float*)World().depthPlanes.data();
    }
    static uint32_t AddCounter(uint32_t counter, uint32_t amount) {
        return World().counters[counter] += amount;
    }
    static void GeometryFill(uint32_t vertexCount, void* vertices, uint32_t fvf, uint32_t indexCount,
                             uint16_t* indices, uint32_t, uint32_t, const GrMatrix*, uint32_t* outFlag, uint32_t) {
        ++World().fillCalls;
        uint32_t size = GrFvfGetVertexSize(fvf);
        for (uint32_t i = 0; i < vertexCount; ++i)
            memcpy((uint8_t*)vertices + (size_t)i * size, &i, sizeof(i));
        for (uint32_t i = 0; i < indexCount; ++i)
            indices[i] = (uint16_t)(i % vertexCount);
        *outFlag = World().providerWorldSpace;
    }
    static void MarkCreated(uint32_t, uint32_t type, uint32_t id) {
        if (type == DDI_ID_GEOSET)
            World().markedGeosets.push_back(id);
    }

    std::unique_ptr<CD3d9StandIn> m_standIn;
    HLoaderModule m_library = nullptr;
    IDirect3D9* m_d3d = nullptr;
    Dx9Context m_context{};
};
