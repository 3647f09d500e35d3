// An OpenGL ES draw batch of 2,000 geoset items on Mesa's software rasteriser (a pbuffer of
// SDL's off-screen driver): eight cached geosets of one format, one layer material, items in
// runs of ten on one geoset; beside a bare loop of the same glDrawElements calls, with the
// vertex array bound at each change of geoset as any draw of these items must. Both wait for
// the rasteriser at the end of each batch; the triangles lie outside the view, so the ratio
// is the cost per item of the draw path against the calls alone.

#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Gles3/GlBuffer.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlDraw.h"
#include "Engine/Gr/Gles3/GlEntry.h"

#include "bench/BenchDrawBatch.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>
#include <vector>

constexpr unsigned BENCH_GL_ITEMS = 2000;
constexpr uint32_t BENCH_GL_GEOSETS = 8;
constexpr uint32_t BENCH_GL_RUN = 10;  // consecutive items on one geoset

namespace {

struct BenchGlDevice {
    PropContext* prop = nullptr;
    HGrDevice device = nullptr;
    GlContext* context = nullptr;
    std::vector<HandleRec*> handles;
    std::vector<CIGrGeoset*> geosets;
    CGrModel* model = nullptr;
    CGrFrustum* frustum = nullptr;
    std::vector<uint8_t> batch;
    uint32_t texels[16];

    BenchGlDevice() {
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        prop = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(prop);
        // grTime reads the clock, which may run per context.
        TimeSetRealTime(133000000000000000ull, 0);
        if (!OsSdlAcquire())
            return;
        device = GrDeviceCreate(GR_INTERFACE_GLES, 0, nullptr);
        if (!device)
            return;
        GrDeviceSetMode(device, GR_MODE_WINDOWED);
        GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 64);
        GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 64);
        if (!GrDeviceValidate(device))
            return;
        context = GlEntryGetContext(IGrDeviceGet(device)->m_id);

        // Triangles beyond the right edge of the view: the rasteriser drops them at once.
        const uint32_t fvf = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
        const uint32_t size = GrFvfGetVertexSize(fvf);
        std::vector<uint8_t> vertices((size_t)size * 4, 0);
        const float corners[4][3] = {{2, 0, 0.5f}, {3, 0, 0.5f}, {3, -1, 0.5f}, {2, -1, 0.5f}};
        for (uint32_t v = 0; v < 4; ++v)
            memcpy(&vertices[(size_t)v * size], corners[v], sizeof(corners[v]));
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        for (uint32_t g = 0; g < BENCH_GL_GEOSETS; ++g) {
            HGrGeoset geoset = GrGeosetCreate(4, fvf, vertices.data(), 6, indices, 0);
            handles.push_back(geoset);
            geosets.push_back(static_cast<CIGrGeoset*>(HandleGetObject(geoset, GR_GEOSET_ACCESS_KEY)));
        }
        for (uint32_t& t : texels)
            t = 0xFF808080;
        void* bits[1] = {texels};
        HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 1, 0);
        handles.push_back(texture);
        const uint32_t op = GR_TEXOP_LOAD, flags = 0;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, 0);
        handles.push_back(material);
        uint32_t shaderId = 0, shaderFlags = 0, setId = 0, materialFlags = 0, order = 0;
        IGrMaterialGetDrawInfo(IGrMaterialGet(material), &shaderId, &shaderFlags, &setId, &materialFlags, &order);

        model = BenchIdentityModel();
        IGrTransformResetStacks();
        frustum = IGrTransformGetFrustum();
        frustum->IncRef();

        DdiCmdDrawBatch hdr = {{sizeof(DdiCmdDrawBatch), DDI_CMD_DRAW_BATCH}, 0, 0};
        BenchBatchPut(&batch, hdr);
        BenchBatchPut(&batch,
                      DdiCmdBatchShader{{sizeof(DdiCmdBatchShader), DDI_CMD_BATCH_SHADER}, shaderId, shaderFlags});
        BenchBatchPut(&batch, DdiCmdBatchMaterial{{sizeof(DdiCmdBatchMaterial), DDI_CMD_BATCH_MATERIAL}, setId, 1.0f});
        for (unsigned i = 0; i < BENCH_GL_ITEMS; ++i) {
            DdiCmdBatchSubmodel item = {};
            item.hdr = {sizeof(DdiCmdBatchSubmodel), DDI_CMD_BATCH_GEOSET_SUBMODEL};
            item.modelId = model->m_id;
            item.geometryId = geosets[i / BENCH_GL_RUN % BENCH_GL_GEOSETS]->m_id;
            item.frustumId = frustum->m_id;
            item.materialFlags = materialFlags;
            item.color = 0xFFFFFFFF;
            item.sequence = 1;
            BenchBatchPut(&batch, item);
        }
        BenchBatchClose(&batch);
    }
    ~BenchGlDevice() {
        if (frustum)
            IGrTransformReleaseFrustum(frustum);
        if (model)
            model->DecRef();
        for (auto it = handles.rbegin(); it != handles.rend(); ++it)
            HandleClose(*it);
        if (device)
            HandleClose(device);
        IGrTransformResetStacks();
        IGrTransformShutdown();
        IGrIdShutdown();
        if (OsSdlIsHeld())
            OsSdlRelease();
        PropContextSet(nullptr);
        PropContextDestroy(prop);
    }
};

void BenchGlDrawBatch(benchmark::State& state) {
    BenchGlDevice device;
    if (!device.context) {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(GlDrawBatch(device.context, device.batch.data()));
        GL_CALL(glFinish)();
    }
    if (GlDrawCallCount() != BENCH_GL_ITEMS)
        state.SkipWithError("the batch did not draw every item");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)device.batch.size());
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_GL_ITEMS);
}
BENCHMARK(BenchGlDrawBatch)->Unit(benchmark::kMicrosecond);

// The draw calls the batch makes, with what they draw already bound: its program and
// textures as the batch left them, each geoset's vertex array and index range.
void BenchGlDrawCalls(benchmark::State& state) {
    BenchGlDevice device;
    if (!device.context) {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GlDrawBatch(device.context, device.batch.data());
    struct Call {
        GLuint array;
        GLsizei count;
        uintptr_t offset;
    };
    std::vector<Call> calls;
    for (CIGrGeoset* geoset : device.geosets) {
        const GlGeosetArray& entry = device.context->geosetArray[geoset->m_id];
        uint32_t first = 0, count = 0;
        GlBufferGetRange(entry.cachedIndex, &first, &count);
        calls.push_back({entry.array, (GLsizei)count, (uintptr_t)first * 2});
    }
    for (auto _ : state) {
        GLuint bound = 0;
        for (unsigned i = 0; i < BENCH_GL_ITEMS; ++i) {
            const Call& c = calls[i / BENCH_GL_RUN % BENCH_GL_GEOSETS];
            if (c.array != bound) {
                GL_CALL(glBindVertexArray)(c.array);
                bound = c.array;
            }
            GL_CALL(glDrawElements)(GL_TRIANGLES, c.count, GL_UNSIGNED_SHORT, (const void*)c.offset);
        }
        GL_CALL(glFinish)();
    }
    // The driver's cache of the bound array.
    device.context->bufferActiveArray = calls.back().array;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)device.batch.size());
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_GL_ITEMS);
}
BENCHMARK(BenchGlDrawCalls)->Unit(benchmark::kMicrosecond);

const bool s_ratio = (BenchAddRatio("BenchGlDrawBatch", "BenchGlDrawCalls"), true);

}  // namespace
