#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Model/ModelLoad.h"
#include "Tests/Support/TestModelFile.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

// A model file of 20 geosets of 2,000 vertices each (position, group, normal and two
// texture sets) loaded from a file in the page cache, beside memcpy of the file's bytes.

namespace {

constexpr uint32_t BENCH_MODEL_GEOSETS = 20;
constexpr uint32_t BENCH_MODEL_VERTICES = 2000;

std::string BenchModelFile() {
    TestModelGeometry g;
    g.layered.push_back({0, 0, 0, 0, {TestModelShader{}}});
    TestModelGeoset geo;
    geo.modelFvf = 0x37;
    geo.vertexCount = BENCH_MODEL_VERTICES;
    geo.indices.clear();
    for (uint32_t i = 0; i + 2 < BENCH_MODEL_VERTICES; ++i)
        geo.indices.insert(geo.indices.end(), {(uint16_t)i, (uint16_t)(i + 1), (uint16_t)(i + 2)});
    geo.lod1.assign(geo.indices.begin(), geo.indices.begin() + geo.indices.size() / 2);
    geo.groupBoneCounts = {1, 1, 1, 1};
    geo.boneIndices = {0, 1, 2, 3};
    geo.groupVertexCounts.assign(4, BENCH_MODEL_VERTICES / 4);
    g.geosets.assign(BENCH_MODEL_GEOSETS, geo);
    TestModelSkeleton s;
    s.bones.assign(4, TestModelBone{});
    return TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_TEXTURE_PATHS, TestModelNameList({u"tex.dds"})},
                                           {MODEL_CHUNK_GEOMETRY, g.Chunk()},
                                           {MODEL_CHUNK_SKELETON, s.Chunk()}});
}

class CBenchModelFile {
public:
    CBenchModelFile() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)), m_bytes(BenchModelFile()) {
        IoInit();
        PropContextSet(m_context);
        char folder[] = "/tmp/BenchModelLoad.XXXXXX";
        if (!mkdtemp(folder))
            abort();
        m_folder = folder;
        m_file = m_folder + "/bench.mdl";
        FILE* file = fopen(m_file.c_str(), "wb");
        if (!file || fwrite(m_bytes.data(), 1, m_bytes.size(), file) != m_bytes.size())
            abort();
        fclose(file);
        m_path.assign(m_file.begin(), m_file.end());
    }
    ~CBenchModelFile() {
        ModelFileCacheShutdown();
        unlink(m_file.c_str());
        rmdir(m_folder.c_str());
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    const std::u16string& Path() const { return m_path; }
    const std::string& Bytes() const { return m_bytes; }

private:
    PropContext* m_context;
    std::string m_bytes;
    std::string m_folder;
    std::string m_file;
    std::u16string m_path;
};

void BenchModelFileLoad(benchmark::State& state) {
    CBenchModelFile file;
    for (auto _ : state) {
        ModelGeometry* geometry = nullptr;
        ModelSkeleton* skeleton = nullptr;
        ModelFileLoad(file.Path().c_str(), &geometry, &skeleton, nullptr);
        if (geometry->m_geoCount != BENCH_MODEL_GEOSETS || !skeleton->IsValid()) {
            state.SkipWithError("the fixture does not load");
            break;
        }
        benchmark::DoNotOptimize(geometry->m_geoHdrs.records);
        state.PauseTiming();
        ModelFileCacheShutdown();
        state.ResumeTiming();
    }
    state.counters["bytes"] = (double)file.Bytes().size();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.Bytes().size());
}

void BenchModelFileMemcpy(benchmark::State& state) {
    const std::string bytes = BenchModelFile();
    std::vector<char> copy(bytes.size());
    for (auto _ : state) {
        memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}

}  // namespace

BENCHMARK(BenchModelFileLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchModelFileMemcpy)->Unit(benchmark::kMicrosecond);
static const bool s_ratio = (BenchAddRatio("BenchModelFileLoad", "BenchModelFileMemcpy"), true);
