#include "Engine/Model/MdlCombine.h"
#include "Engine/Model/ModelLoad.h"
#include "Tests/Support/TestModelFile.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <array>
#include <memory>
#include <string.h>
#include <string>
#include <vector>

// A composite of 8 parts of 5,000 vertices each, stacked so that each part's last row is the
// next part's first, marked as seams: ModelCombineParts (groups, seams, one welded geoset of
// the shared material, the reduced skeleton) against meshoptimizer's meshopt_generateVertexRemap
// welding the same vertices by their bytes, with the vertex and index buffers remapped. Both
// report vertices in per second (the ratio) and the vertices they leave.
namespace {

constexpr uint32_t PARTS = 8;
constexpr uint32_t COLUMNS = 50, ROWS = 100;  // 5,000 vertices a part
constexpr uint32_t BONES = 2 * PARTS + 1;
constexpr uint32_t VERTEX = 36;              // position, group, normal, one texture set
constexpr uint32_t MODEL_FVF = 0x7 | 0x10;

struct PartBytes {
    std::string vertices;
    std::vector<uint16_t> indices;
    std::vector<std::array<uint32_t, 3>> seams;
};

// Row r of part p lies at y = p (ROWS - 1) + r; its lower half is skinned to bone 2p, its upper
// half to bone 2p + 1.
PartBytes MakePart(uint32_t p) {
    PartBytes out;
    for (uint32_t r = 0; r < ROWS; ++r)
        for (uint32_t c = 0; c < COLUMNS; ++c) {
            const float x = (float)c, y = (float)(p * (ROWS - 1) + r);
            const uint32_t group = r < ROWS / 2 ? 0 : 1;
            const float v[9] = {x, y, 0, 0, 0, 0, 1, x / (COLUMNS - 1), y / 1000};
            std::string bytes((const char*)v, sizeof(v));
            memcpy(&bytes[12], &group, 4);
            out.vertices += bytes;
        }
    for (uint32_t r = 0; r + 1 < ROWS; ++r)
        for (uint32_t c = 0; c + 1 < COLUMNS; ++c) {
            const uint16_t a = (uint16_t)(r * COLUMNS + c), b = (uint16_t)(a + 1), d = (uint16_t)(a + COLUMNS),
                           e = (uint16_t)(d + 1);
            out.indices.insert(out.indices.end(), {a, b, e, a, e, d});
        }
    for (uint32_t c = 0; c < COLUMNS; ++c)
        out.seams.push_back({c, p, c});
    for (uint32_t c = 0; c < COLUMNS; ++c)
        out.seams.push_back({(ROWS - 1) * COLUMNS + c, p + 1, c});
    return out;
}

struct Fixture {
    std::vector<std::unique_ptr<ModelGeometry>> parts;
    std::vector<std::u16string> textures = {u"skin.dds"};
    std::string skeletonChunk;
    std::vector<uint8_t> allVertices;  // the parts' vertices one after another
    std::vector<uint32_t> allIndices;

    Fixture() {
        TestModelSkeleton skeleton;
        skeleton.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
        skeleton.bones.assign(BONES, TestModelBone{});
        skeletonChunk = skeleton.Chunk();
        for (uint32_t p = 0; p < PARTS; ++p) {
            const PartBytes bytes = MakePart(p);
            TestModelGeometry g;
            TestModelLayeredMtl mtl;
            mtl.shaders = {TestModelShader{}};
            g.layered = {mtl};
            TestModelGeoset geoset;
            geoset.modelFvf = MODEL_FVF;
            geoset.vertexCount = COLUMNS * ROWS;
            geoset.vertices = bytes.vertices;
            geoset.indices = bytes.indices;
            geoset.groupBoneCounts = {1, 1};
            geoset.boneIndices = {2 * p, 2 * p + 1};
            geoset.seams = bytes.seams;
            g.geosets = {geoset};
            auto part = std::make_unique<ModelGeometry>(u"C:\\art\\parts\\part.mdl");
            part->texturePaths.count = 1;
            part->texturePaths.block.reset(new uint8_t[sizeof(char16_t*)]);
            part->texturePaths.names = (const char16_t**)part->texturePaths.block.get();
            part->texturePaths.names[0] = textures[0].c_str();
            const std::string chunk = g.Chunk();
            if (ModelFileParseGeometry(part.get(), chunk.data(), (uint32_t)chunk.size()))
                abort();
            parts.push_back(std::move(part));
            const uint32_t base = (uint32_t)(allVertices.size() / VERTEX);
            allVertices.insert(allVertices.end(), bytes.vertices.begin(), bytes.vertices.end());
            for (uint16_t i : bytes.indices)
                allIndices.push_back(base + i);
        }
    }
    uint32_t VertexCount() const { return PARTS * COLUMNS * ROWS; }
};

const Fixture& Parts() {
    static Fixture fixture;
    return fixture;
}

void BenchModelCombineParts(benchmark::State& state) {
    const Fixture& f = Parts();
    std::vector<ModelGeometry*> parts;
    for (const auto& p : f.parts)
        parts.push_back(p.get());
    const HGrTexture blit[6] = {};
    uint32_t result[PARTS];
    uint32_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto skeleton = std::make_unique<ModelSkeleton>(u"C:\\art\\hero.mdl");
        ModelFileParseSkeleton(skeleton.get(), f.skeletonChunk.data(), (uint32_t)f.skeletonChunk.size());
        auto combined = std::make_unique<ModelGeometry>(u"");
        state.ResumeTiming();
        ModelCombineParts(combined.get(), PARTS, parts.data(), skeleton.get(), blit, result);
        benchmark::DoNotOptimize(combined->m_geoHdrs.records);
        state.PauseTiming();
        ModelFileGeoset h = {};
        if (combined->m_geoCount)
            memcpy(&h, combined->m_geoHdrs.records[0], sizeof(h));
        left = h.vertexCount;
        combined.reset();
        skeleton.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * f.VertexCount());
    state.counters["vertices left"] = left;
}

void BenchMeshoptVertexRemap(benchmark::State& state) {
    const Fixture& f = Parts();
    std::vector<unsigned> remap(f.VertexCount());
    std::vector<uint8_t> vertices(f.allVertices.size());
    std::vector<unsigned> indices(f.allIndices.size());
    size_t left = 0;
    for (auto _ : state) {
        left = meshopt_generateVertexRemap(remap.data(), f.allIndices.data(), f.allIndices.size(), f.allVertices.data(),
                                           f.VertexCount(), VERTEX);
        meshopt_remapVertexBuffer(vertices.data(), f.allVertices.data(), f.VertexCount(), VERTEX, remap.data());
        meshopt_remapIndexBuffer(indices.data(), f.allIndices.data(), f.allIndices.size(), remap.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * f.VertexCount());
    state.counters["vertices left"] = (double)left;
}

}  // namespace

BENCHMARK(BenchModelCombineParts)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchMeshoptVertexRemap)->Unit(benchmark::kMillisecond);
static const bool s_ratio = (BenchAddRatio("BenchModelCombineParts", "BenchMeshoptVertexRemap"), true);
