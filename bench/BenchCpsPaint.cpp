// Painting one full player composite: eight components, each a dyed skin texture (through its
// mask) and a dyed armour texture, into the skin, armour and tabard blit textures, and the
// team colour into the tabard, through the texture modifications, against libsquish
// compressing the same pixels (the three blit textures at full size with its range fit). The
// tabard's shape art is in a temporary archive; the work textures exist before the timing
// starts; the heap blocks per paint are counted (none are expected).

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Client/Composite/CpsCache.h"
#include "Client/Composite/CpsTex.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Model/ModelApi.h"

#include "Client/Const/Programmer/ConstGuild.h"
#include "Engine/Gr/GrImage.h"
#include "Base/Rtl/File.h"
#include "Tests/Support/TestModelFile.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"
#include "bench/BenchModelFixture.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <filesystem>
#include <vector>

constexpr unsigned BENCH_CPS_PROFESSION = 1;
constexpr unsigned BENCH_CPS_COMPONENTS = 8;

namespace {

HGrTexture Plain(const Coord2u& dims, uint32_t colour) {
    std::vector<uint32_t> pixels((size_t)dims.x * dims.y, colour);
    void* bits[1] = {pixels.data()};
    return GrTextureCreate(bits, GR_FORMAT_ARGB_8888, dims, 1, GR_TEXTURE_ENABLE_MODIFICATION | GR_TEXTURE_ONE_LEVEL);
}

std::string BoxFile() {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    const float low[3] = {-1, -1, -2}, high[3] = {1, 1, 0};
    geometry.geosets.push_back(TestModelBox(low, high, 0));
    const TestModelSkeleton skeleton;
    return TestModelExpanded(&geometry, &skeleton);
}

// A one-level ARGB DDS file of one colour.
std::string ImageFile(const Coord2u& dims, uint32_t colour) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (uint32_t i = 0; i < dims.x * dims.y; ++i)
        ((uint32_t*)slots[0])[i] = colour;
    TArray<uint8_t> file;
    GrImageSaveToMemory(&file, u"image.dds", slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1);
    GrImageFree(slots);
    return std::string((const char*)file.Ptr(), file.Count());
}

class BenchCpsWorld {
public:
    BenchCpsWorld() : m_fixture(BoxFile()) {
        // The tabard's shape art in an archive of its own, as the game has it.
        char folder[] = "/tmp/BenchCpsPaint.XXXXXX";
        if (!mkdtemp(folder))
            abort();
        m_folder = folder;
        const std::string name = m_folder + "/Tn.dat";
        const std::u16string path(name.begin(), name.end());
        PropContext* context = PropContextGet();
        PropContextSet(nullptr);
        m_archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        if (!m_archive)
            abort();
        FileSetDefaultArchive(m_archive);
        PropContextSet(context);
        for (unsigned k = 0; k < 2; ++k)
            if (uint32_t file = ConstGuildGetTabardBaseFiles(0)[k])
                TestModelWriteArchive(file, 0, ImageFile({256, 128}, 0xFFA06040));
        GrTextureSetModificationLimit(0);
        HGrTexture blits[6] = {};
        for (unsigned id = 0; id < 3; ++id)
            blits[id] = CompositeTexCreateBlank(id, 0, 0);
        m_model = ModelCreate(m_fixture.Path(), {0, 0, 0}, 0, blits);
        m_tabard = blits[COMPOSITE_BLIT_TABARD];
        for (unsigned id = 0; id < 2; ++id)
            HandleClose(blits[id]);
        m_skin = Plain({512, 512}, 0xFFC08060);
        m_armour = Plain({512, 512}, 0xFF808080);
        m_mask = Plain({512, 512}, 0xFFFFFFFF);
        m_colour.adjust = {0.1f, 1.1f, 0.5f, 0.8f, 1.0f};
        Paint();  // the work textures are made here
    }
    ~BenchCpsWorld() {
        for (HGrTexture texture : {m_skin, m_armour, m_mask, m_tabard})
            HandleClose(texture);
        HandleClose(m_model);
        ICompositeTexClearWork();
        CompositeCacheClear();
        GrTextureSetModificationLimit(1);
        PropContext* context = PropContextGet();
        PropContextSet(nullptr);
        FileSetDefaultArchive(nullptr);
        HandleClose(m_archive);
        PropContextSet(context);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    void Paint() {
        for (unsigned c = 0; c < BENCH_CPS_COMPONENTS; ++c) {
            CompositeTexBlitDyed(m_model, COMPOSITE_BLIT_SKIN, m_skin, m_mask, m_colour, BENCH_CPS_PROFESSION, 0, c, 0,
                                 COMPOSITE_BLT_BLEND);
            CompositeTexBlitDyed(m_model, COMPOSITE_BLIT_ARMOUR, m_armour, m_mask, m_colour, BENCH_CPS_PROFESSION, 0,
                                 c, 0, COMPOSITE_BLT_COPY);
        }
        CompositeTexMakeTabard(m_tabard, 0, 3, nullptr);
    }

    CBenchModelFixture m_fixture;
    std::string m_folder;
    HArchive m_archive = nullptr;
    HModel m_model = nullptr;
    HGrTexture m_tabard = nullptr, m_skin = nullptr, m_armour = nullptr, m_mask = nullptr;
    CompositeColor m_colour;
};

}  // namespace

static void BenchCpsPaintPlayer(benchmark::State& state) {
    BenchCpsWorld world;
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        world.Paint();
        allocs += BenchAllocCount() - before;
    }
    state.counters["allocs/paint"] = (double)allocs / (double)state.iterations();
}

static void BenchCpsSquishSamePixels(benchmark::State& state) {
    struct Target {
        int width, height, flags;
    } const targets[] = {{512, 256, squish::kDxt1}, {512, 512, squish::kDxt5}, {256, 128, squish::kDxt5}};
    std::vector<uint8_t> rgba((size_t)512 * 512 * 4, 0x80);
    std::vector<uint8_t> out((size_t)512 * 512);
    for (auto _ : state) {
        for (const Target& t : targets)
            squish::CompressImage(rgba.data(), t.width, t.height, out.data(), t.flags | squish::kColourRangeFit);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BenchCpsPaintPlayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchCpsSquishSamePixels)->Unit(benchmark::kMillisecond);
