// A Direct3D 9 draw batch of 2,000 geoset items on the recording stand-in: eight cached
// geosets of two formats, one stage shader with a generated vertex shader, a material change
// every 50 items and two lights; beside a bare walk of the same records that only reads each
// one. Both count the batch's bytes, so the ratio is the cost per item against the walk.

#include "Engine/Gr/Dx9/Dx9Buffer.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Decl.h"
#include "Engine/Gr/Dx9/Dx9Draw.h"
#include "Engine/Gr/Dx9/Dx9Entry.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Dx9/Dx9Texture.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Platform/Loader/Loader.h"
#include "Platform/D3d9/StandIn/D3d9StandIn.h"

#include "bench/BenchDrawBatch.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string.h>
#include <vector>

constexpr unsigned BENCH_DRAW_ITEMS = 2000;
constexpr uint32_t BENCH_DRAW_GEOSETS = 8;
constexpr uint32_t BENCH_DRAW_VERTICES = 48;
constexpr uint32_t BENCH_DRAW_INDICES = 72;

namespace {

struct BenchDrawWorld {
    std::vector<uint8_t> vertices[2];
    std::vector<uint16_t> indices;
    uint32_t textures[2] = {500, 501};
};

BenchDrawWorld& World() {
    static BenchDrawWorld s_world;
    return s_world;
}

uint32_t GeosetFvf(uint32_t geoset) {
    return geoset & 1 ? GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(1) : GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
}

uint32_t PassData(uint32_t, uint32_t pass, uint32_t* stageCounts, GrStageRecord* records, uint32_t* shaderFlags,
                  uint32_t* targets, uint32_t* lastPass) {
    stageCounts[pass] = 2;
    records[0] = {GR_STAGE_ARG_TEXTURE | GR_STAGE_ARG_DIFFUSE, GR_TEXOP_LOAD, GR_TEXOP_FIRST_EFFECT, 0, 0, 0, -1, -1,
                  -1};
    records[1] = {0, 0, GR_TEXOPS, 0, -1, GR_STAGE_NO_UV_SET, -1, -1, -1};
    *shaderFlags = GR_SHADER_CULL_DEFAULT;
    *targets = 0;
    *lastPass = 1;
    return 1;
}

struct BenchDrawDevice {
    std::unique_ptr<CD3d9StandIn> standIn;
    HLoaderModule library = nullptr;
    IDirect3D9* d3d = nullptr;
    Dx9Context context{};
    CGrModel* model = nullptr;
    std::vector<uint8_t> batch;

    BenchDrawDevice() {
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
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = 1;
        params.EnableAutoDepthStencil = 1;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &context.device);
        context.displayMode.Format = D3DFMT_X8R8G8B8;
        context.depthFormat = D3DFMT_D24S8;
        context.devRenderTarget = DDI_INVALID_ID;
        context.clipFrustumId = DDI_INVALID_ID;
        context.maxSkinGroups = 67;
        context.adapter.textureStages = 4;
        context.lightSlots[1] = {0, {0, 0, 1}, {1, 1, 1, 0}, {0.1f, 0.1f, 0.1f, 0}, 1, 32};
        context.lightSlots[4] = {1, {5, 5, 5}, {1, 0.5f, 0.5f, 0}, {0.1f, 0.1f, 0.1f, 0}, 1, 32};

        BenchDrawWorld& w = World();
        for (uint32_t f = 0; f < 2; ++f) {
            uint32_t size = GrFvfGetVertexSize(GeosetFvf(f));
            w.vertices[f].assign((size_t)BENCH_DRAW_VERTICES * size, 0);
            for (uint32_t v = 0; v < BENCH_DRAW_VERTICES; ++v) {
                float x = (float)v;
                memcpy(&w.vertices[f][(size_t)v * size], &x, 4);
            }
        }
        w.indices.resize(BENCH_DRAW_INDICES);
        for (uint32_t i = 0; i < BENCH_DRAW_INDICES; ++i)
            w.indices[i] = (uint16_t)(i % BENCH_DRAW_VERTICES);

        IGrDdiServices services = *IGrDdiServicesGet();
        services.geosetGetIndexData = [](uint32_t, uint32_t* count, const uint16_t** indices, uint32_t* drawn) {
            *count = BENCH_DRAW_INDICES;
            *indices = World().indices.data();
            *drawn = BENCH_DRAW_VERTICES;
        };
        services.geosetGetVertexData = [](uint32_t id, uint32_t* count, const void** vertices, uint32_t* fvf) {
            *count = BENCH_DRAW_VERTICES;
            *vertices = World().vertices[id & 1].data();
            *fvf = GeosetFvf(id);
        };
        services.perfAddCounter = [](uint32_t, uint32_t amount) { return amount; };
        services.idMarkCreated = [](uint32_t, uint32_t, uint32_t) {};
        services.shaderIsBinary = [](uint32_t) -> uint32_t { return 0; };
        services.shaderGetPassData = PassData;
        services.deviceGetMetric = [](uint32_t, uint32_t, uint32_t*) { return false; };
        services.deviceGetConstants = [](uint32_t, uint32_t* count, const GrVec4** values) {
            *count = 0;
            *values = nullptr;
        };
        services.materialGetTextures = [](uint32_t material, uint32_t* count, const uint32_t** ids) -> const uint32_t* {
            *count = 1;
            *ids = &World().textures[material & 1];
            return *ids;
        };
        services.frustumGetData = [](uint32_t, float* view, float* proj, float* eye) {
            static const float s_identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            memcpy(view, s_identity, 64);
            memcpy(proj, s_identity, 64);
            eye[0] = eye[1] = eye[2] = 0;
        };
        services.textureIdGetType = [](uint32_t) -> uint32_t { return 0; };
        services.textureGetDesc = [](uint32_t, uint32_t dims[2], uint32_t* levels, uint32_t* flags) {
            dims[0] = dims[1] = 16;
            *levels = 1;
            *flags = 0;
        };
        services.textureGetFormat = [](uint32_t, uint32_t attempt, uint32_t* format, uint32_t* bits) -> uint32_t {
            *format = attempt ? 27 : 0;
            *bits = attempt ? 0 : 32;
            return attempt ? 0 : 1;
        };
        services.textureBlt = [](uint32_t, void*, uint32_t, uint32_t, uint32_t) {};
        services.textureTransferDone = [](uint32_t) {};
        Dx9EntrySetServices(&services);
        Dx9ShaderInitState(&context);
        Dx9DrawStateInit(&context);

        model = BenchIdentityModel();

        DdiCmdDrawBatch hdr = {{sizeof(DdiCmdDrawBatch), DDI_CMD_DRAW_BATCH}, 0xFF202020, 0};
        BenchBatchPut(&batch, hdr);
        BenchBatchPut(&batch,
                      DdiCmdBatchShader{{sizeof(DdiCmdBatchShader), DDI_CMD_BATCH_SHADER}, 1, GR_SHADER_USES_DIFFUSE});
        for (unsigned i = 0; i < BENCH_DRAW_ITEMS; ++i) {
            if (i % 50 == 0)
                BenchBatchPut(&batch,
                              DdiCmdBatchMaterial{{sizeof(DdiCmdBatchMaterial), DDI_CMD_BATCH_MATERIAL}, i / 50, 1.0f});
            DdiCmdBatchSubmodel item = {};
            item.hdr = {sizeof(DdiCmdBatchSubmodel), DDI_CMD_BATCH_GEOSET_SUBMODEL};
            item.modelId = model->m_id;
            item.geometryId = i % BENCH_DRAW_GEOSETS;
            item.frustumId = 2;
            item.color = 0xFFFFFFFF;
            item.sequence = 1 + i / 200;
            item.lightMask = 1u << 1 | 1u << 4;
            BenchBatchPut(&batch, item);
        }
        BenchBatchClose(&batch);
    }
    ~BenchDrawDevice() {
        Dx9ShaderDestroyAll(&context);
        Dx9UnbindTextures(&context);
        Dx9ReleaseTextures(&context, true);
        Dx9BufferDestroyAll(&context);
        Dx9VertexDeclCacheDestroy(&context);
        model->DecRef();
        context.device->Release();
        d3d->Release();
        LoaderClose(library);
    }
};

void BenchDx9DrawBatch(benchmark::State& state) {
    BenchDrawDevice device;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Dx9DrawBatch(&device.context, device.batch.data()));
        // The stand-in's call log would otherwise grow with every batch.
        device.standIn->ClearCalls();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)device.batch.size());
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_DRAW_ITEMS);
}
BENCHMARK(BenchDx9DrawBatch)->Unit(benchmark::kMicrosecond);

// The same records read one by one, as the list building must at the least.
void BenchDx9DrawWalk(benchmark::State& state) {
    BenchDrawDevice device;
    const uint8_t* begin = device.batch.data();
    const uint8_t* end = begin + device.batch.size();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const uint8_t* at = begin + sizeof(DdiCmdDrawBatch); at < end;) {
            DdiCmd hdr = DdiRead<DdiCmd>(at);
            if (hdr.type == DDI_CMD_BATCH_GEOSET_SUBMODEL)
                sum += DdiRead<DdiCmdBatchSubmodel>(at).sequence;
            at += hdr.size;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)device.batch.size());
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_DRAW_ITEMS);
}
BENCHMARK(BenchDx9DrawWalk)->Unit(benchmark::kMicrosecond);

const bool s_ratio = (BenchAddRatio("BenchDx9DrawBatch", "BenchDx9DrawWalk"), true);

}  // namespace
