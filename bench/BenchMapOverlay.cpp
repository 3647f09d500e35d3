// Ground overlays per frame: 1,000 visible overlays of two layers (one fading and turning, one
// pulsing) animated by the map's overlay pass, against a bare loop that sets the same texture
// transforms and colours on the same models; and the heap blocks a steady frame asks for
// (none).

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Overlay/MapOverlay.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <vector>

constexpr unsigned BENCH_OVERLAYS = 1000;
constexpr float FRAME_SECONDS = 1 / 60.f;

static uint32_t BenchOverlayEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

namespace {

// The default map on a device that accepts every command, with the overlays laid out on a
// grid of 40 x 25 across its middle.
class CBenchOverlays {
public:
    CBenchOverlays() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, BenchOverlayEntry);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrTransformResetStacks();
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-3000, -3000, 3000, 3000}, 20000);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, {0, -1500, -1500}, {0, 0, 0}, {0, 0, -1});
        MapCreate(u"Missing.map", 0, nullptr, nullptr);
        m_map = MapGetCurrent();
        // The terrain's window about the origin: the overlays lie on its chunks.
        const float eye[3] = {0, 0, -1500}, target[3] = {0, 100, 0};
        TerrainUpdate(m_map->terrain, eye, target, true);
        m_textures[0] = GrBuildColorTexture(0xFFFF8040);
        m_textures[1] = GrBuildColorTexture(0x80FFFFFF);
        const uint32_t flags[2] = {MAP_OVERLAY_LAYER_FADE | MAP_OVERLAY_LAYER_TURN, MAP_OVERLAY_LAYER_SIZE};
        for (unsigned i = 0; i < BENCH_OVERLAYS; ++i) {
            HMapOverlay o = MapOverlayCreate(60, 2, m_textures, flags);
            float x = -2400 + 120.0f * (float)(i % 40), y = -1500 + 120.0f * (float)(i / 40);
            MapOverlayUpdate(o, PathPosition{{x, y}, 0, nullptr}, cosf((float)i), sinf((float)i));
            m_overlays.push_back(o);
        }
        m_models.SetGrowthStep(BENCH_OVERLAYS);
        Frame();
        for (HMapOverlay o : m_overlays)
            m_objects.push_back(MapOverlayGet(o));
    }
    ~CBenchOverlays() {
        for (HMapOverlay o : m_overlays)
            MapOverlayClose(o);
        HandleClose(m_textures[0]);
        HandleClose(m_textures[1]);
        MapDestroy();
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    unsigned Frame() {
        m_models.Trim(0);
        MapOverlaysRender(&m_map->overlays, m_map, FRAME_SECONDS, &m_models);
        return m_models.Count();
    }
    // The same colours and texture transforms at the same clock, straight onto the models.
    unsigned Bare() {
        m_models.Trim(0);
        m_clock += FRAME_SECONDS;
        const double t = m_clock;
        for (MapOverlay* o : m_objects) {
            const MapOverlayLayer& fade = o->m_layerArray[0];
            const MapOverlayLayer& size = o->m_layerArray[1];
            double f = 1 - (cos((t + fade.params[1]) * fade.params[2] * 6.283185307179586) + 1) * fade.params[0] / 2;
            GrModelSetSubmodelColor(o->model, 0, (o->color & 0x00FFFFFF) | (uint32_t)lround(f * 255) << 24);
            double g = 2 / (2 - (cos((size.params[4] + t) * size.params[5] * 6.283185307179586) + 1) * size.params[3]);
            for (unsigned i = 0; i < 2; ++i) {
                float c = i ? o->direction[0] : (float)cos(t * fade.params[6]);
                float s = i ? o->direction[1] : (float)sin(t * fade.params[6]);
                float u = o->uFactor * (i ? (float)g : 1), v = o->vFactor * (i ? (float)g : 1);
                GrTransformPush(GR_TRANSFORM_TEXTURE);
                GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
                GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, Vec3{u, v, 1}, Vec3{0.5f - 0.5f * u, 0.5f - 0.5f * v, 0});
                GrTransformMultiplyRows(GR_TRANSFORM_TEXTURE, GrVec4{s, -c, 0, 0}, GrVec4{c, s, 0, 0},
                                        GrVec4{0, 0, 1, 0});
                GrTransformTranslate(GR_TRANSFORM_TEXTURE, Vec3{-o->position.position.x, -o->position.position.y, 0});
                GrTransformMultiplyInverseView(GR_TRANSFORM_TEXTURE);
                GrModelSetTextureTransform(o->model, i);
                GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
            }
            m_models.Add(o->model);
        }
        return m_models.Count();
    }

private:
    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
    MapObject* m_map = nullptr;
    HGrTexture m_textures[2] = {};
    std::vector<HMapOverlay> m_overlays;
    std::vector<MapOverlay*> m_objects;
    TArray<HGrModel> m_models;
    double m_clock = 0;
};

}  // namespace

static void BenchMapOverlayFrame(benchmark::State& state) {
    CBenchOverlays b;
    uint64_t allocs = 0;
    unsigned drawn = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        drawn = b.Frame();
        allocs += BenchAllocCount() - before;
        benchmark::ClobberMemory();
    }
    state.counters["drawn"] = drawn;
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_OVERLAYS);
}

static void BenchMapOverlayBare(benchmark::State& state) {
    CBenchOverlays b;
    unsigned drawn = 0;
    for (auto _ : state) {
        drawn = b.Bare();
        benchmark::ClobberMemory();
    }
    state.counters["drawn"] = drawn;
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_OVERLAYS);
}

BENCHMARK(BenchMapOverlayFrame);
BENCHMARK(BenchMapOverlayBare);

static const bool s_overlayRatios = [] {
    BenchAddRatio("BenchMapOverlayFrame", "BenchMapOverlayBare");
    return true;
}();
