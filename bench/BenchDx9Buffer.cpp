#include "Engine/Gr/Dx9/Dx9Buffer.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Entry.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMatrix.h"
#include "Platform/Loader/Loader.h"
#include "Platform/D3d9/StandIn/D3d9StandIn.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string.h>
#include <vector>

// A frame's transient geometry on the recording stand-in: 500 provider items filled in place
// and 500 geosets skinned on the CPU, each allocated, locked and written, then the frame step;
// beside memcpy of the bytes those items write.
constexpr unsigned BENCH_DX9_ITEMS = 1000;
constexpr uint32_t BENCH_DX9_VERTICES = 64;
constexpr uint32_t BENCH_DX9_INDICES = 96;
constexpr uint32_t BENCH_DX9_GROUPS = 16;
constexpr uint32_t BENCH_DX9_PROVIDER_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);
constexpr uint32_t BENCH_DX9_SKIN_FVF = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(1);

namespace {

struct BenchDx9World {
    std::vector<uint8_t> providerVertices;
    std::vector<uint8_t> skinVertices;
    std::vector<uint16_t> indices;
    std::vector<GrMatrix> matrices;
};

BenchDx9World& World() {
    static BenchDx9World s_world;
    return s_world;
}

void Fill(uint32_t vertexCount, void* vertices, uint32_t fvf, uint32_t indexCount, uint16_t* indices, uint32_t,
          uint32_t, const GrMatrix*, uint32_t* outFlag, uint32_t) {
    memcpy(vertices, World().providerVertices.data(), (size_t)vertexCount * GrFvfGetVertexSize(fvf));
    memcpy(indices, World().indices.data(), (size_t)indexCount * 2);
    *outFlag = 0;
}

struct BenchDx9Device {
    std::unique_ptr<CD3d9StandIn> standIn;
    HLoaderModule library = nullptr;
    IDirect3D9* d3d = nullptr;
    Dx9Context context{};

    BenchDx9Device() {
        D3d9StandInConfig config;
        config.adapters.push_back(
            D3d9StandInAdapterFixture(0x10DE, 0x0400, D3d9StandInDriverVersion(6, 14, 11, 6921), "Bench Adapter"));
        standIn = std::make_unique<CD3d9StandIn>(std::move(config));
        library = LoaderOpen("d3d9.dll");
        auto create = reinterpret_cast<PFN_Direct3DCreate9>(LoaderGetExport(library, "Direct3DCreate9"));
        d3d = create(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 64;
        params.BackBufferHeight = 64;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = 1;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &context.device);
        context.maxSkinGroups = 1;  // every grouped geoset is skinned here

        BenchDx9World& w = World();
        w.providerVertices.assign((size_t)BENCH_DX9_VERTICES * GrFvfGetVertexSize(BENCH_DX9_PROVIDER_FVF), 0x3F);
        uint32_t skinSize = GrFvfGetVertexSize(BENCH_DX9_SKIN_FVF);
        w.skinVertices.assign((size_t)BENCH_DX9_VERTICES * skinSize, 0);
        for (uint32_t v = 0; v < BENCH_DX9_VERTICES; ++v) {
            float values[3] = {(float)v, 1.0f, 2.0f};
            memcpy(&w.skinVertices[(size_t)v * skinSize], values, sizeof(values));
            uint32_t group = v % BENCH_DX9_GROUPS;
            memcpy(&w.skinVertices[(size_t)v * skinSize + 12], &group, 4);
            float normal[3] = {0, 0, 1};
            memcpy(&w.skinVertices[(size_t)v * skinSize + 16], normal, sizeof(normal));
        }
        w.indices.resize(BENCH_DX9_INDICES);
        for (uint32_t i = 0; i < BENCH_DX9_INDICES; ++i)
            w.indices[i] = (uint16_t)(i % BENCH_DX9_VERTICES);
        for (uint32_t g = 0; g < BENCH_DX9_GROUPS; ++g) {
            GrMatrix m;
            GrMatrixSetIdentity(&m);
            m.m[0][1] = 0.5f;
            m.m[2][3] = (float)g;
            m.flags = GR_MATRIX_ROTATION;
            w.matrices.push_back(m);
        }

        IGrDdiServices services = *IGrDdiServicesGet();
        services.geometryGetFormat = [](uint32_t) { return BENCH_DX9_PROVIDER_FVF; };
        services.geometryGetVertexCount = [](uint32_t) { return BENCH_DX9_VERTICES; };
        services.geometryGetIndexCount = [](uint32_t) { return BENCH_DX9_INDICES; };
        services.geometryFill = Fill;
        services.geosetGetIndexData = [](uint32_t, uint32_t* count, const uint16_t** indices, uint32_t* drawn) {
            *count = BENCH_DX9_INDICES;
            *indices = World().indices.data();
            *drawn = BENCH_DX9_VERTICES;
        };
        services.geosetGetVertexData = [](uint32_t, uint32_t* count, const void** vertices, uint32_t* fvf) {
            *count = BENCH_DX9_VERTICES;
            *vertices = World().skinVertices.data();
            *fvf = BENCH_DX9_SKIN_FVF;
        };
        services.modelGetSubmodelTransform = [](uint32_t, uint32_t, const GrMatrix** matrices) {
            *matrices = World().matrices.data();
        };
        services.modelGetSubmodelMatrices = [](uint32_t, uint32_t, uint32_t* count, const float** matrices) {
            *count = BENCH_DX9_GROUPS;
            *matrices = nullptr;
        };
        services.perfAddCounter = [](uint32_t, uint32_t) { return 0u; };
        services.idMarkCreated = [](uint32_t, uint32_t, uint32_t) {};
        Dx9EntrySetServices(&services);
    }
    ~BenchDx9Device() {
        Dx9BufferDestroyAll(&context);
        context.device->Release();
        d3d->Release();
        LoaderClose(library);
    }
};

// Bytes the items of one frame write: provider vertices and indices, skinned vertices.
size_t FrameBytes() {
    size_t provider = (size_t)BENCH_DX9_VERTICES * GrFvfGetVertexSize(BENCH_DX9_PROVIDER_FVF) + BENCH_DX9_INDICES * 2;
    size_t skinned = (size_t)BENCH_DX9_VERTICES * GrFvfGetVertexSize(BENCH_DX9_SKIN_FVF & ~GR_FVF_GROUP);
    return BENCH_DX9_ITEMS / 2 * (provider + skinned);
}

void BenchDx9TransientFrame(benchmark::State& state) {
    BenchDx9Device device;
    DdiCmdBatchSubmodel item = {};
    uint32_t world, fvf, count;
    IDx9::DxBufferAlloc* vertex;
    IDx9::DxBufferAlloc* index;
    for (auto _ : state) {
        for (unsigned i = 0; i < BENCH_DX9_ITEMS / 2; ++i) {
            item.geometryId = i;
            Dx9PrepareProviderBuffers(&device.context, &item, &world, &fvf, &vertex, &index, &count);
            Dx9PrepareGeosetBuffers(&device.context, 0, &item, &world, &fvf, &vertex, &index, &count);
            benchmark::DoNotOptimize(vertex);
        }
        Dx9BufferFrameStep(&device.context);
        // The stand-in's call log would otherwise grow with every frame.
        device.standIn->ClearCalls();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)FrameBytes() * 2);
}
BENCHMARK(BenchDx9TransientFrame)->Unit(benchmark::kMicrosecond);

void BenchDx9TransientMemcpy(benchmark::State& state) {
    BenchRunMemcpy(state, FrameBytes() * 2);
}
BENCHMARK(BenchDx9TransientMemcpy)->Unit(benchmark::kMicrosecond);

const bool s_ratio = (BenchAddRatio("BenchDx9TransientFrame", "BenchDx9TransientMemcpy"), true);

}  // namespace
