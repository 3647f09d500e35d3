#include "Engine/Gr/GrFvf.h"
#include "Engine/Services/MeshReduce/MeshReduce.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Halving a 50,000-triangle height field: our adjacency and MeshReduceToCount against
// meshoptimizer's meshopt_simplify on the same mesh. Both report triangles in per second (the
// ratio) and the vertical error of what they leave, largest and mean, over the input's
// grid points.
namespace {

constexpr unsigned GRID = 158;  // 158 x 158 quads: 49,928 triangles
constexpr float SIZE = 100;

struct BenchMesh {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<uint16_t> indices;

    BenchMesh() {
        for (unsigned j = 0; j <= GRID; ++j) {
            for (unsigned i = 0; i <= GRID; ++i) {
                float x = SIZE * i / GRID, y = SIZE * j / GRID;
                float z = 3 * std::sin(x * 0.11f) * std::cos(y * 0.07f) + 0.8f * std::sin(x * 0.5f + y * 0.3f);
                positions.insert(positions.end(), {x, y, z});
            }
        }
        for (unsigned j = 0; j < GRID; ++j) {
            for (unsigned i = 0; i < GRID; ++i) {
                uint16_t a = (uint16_t)(j * (GRID + 1) + i);
                uint16_t b = (uint16_t)(a + 1), c = (uint16_t)(a + GRID + 2), d = (uint16_t)(a + GRID + 1);
                indices.insert(indices.end(), {a, b, c, a, c, d});
            }
        }
    }
    unsigned VertexCount() const { return (unsigned)positions.size() / 3; }
    unsigned Triangles() const { return (unsigned)indices.size() / 3; }
};

const BenchMesh& Mesh() {
    static BenchMesh mesh;
    return mesh;
}

// Heights of the reduced surface at every grid point its triangles cover, against the input's.
void ReportError(benchmark::State& state, const std::vector<unsigned>& reduced) {
    const BenchMesh& mesh = Mesh();
    const float* p = mesh.positions.data();
    double cell = SIZE / GRID, worst = 0, sum = 0;
    unsigned covered = 0;
    for (size_t t = 0; t < reduced.size(); t += 3) {
        const float* a = p + 3 * reduced[t];
        const float* b = p + 3 * reduced[t + 1];
        const float* c = p + 3 * reduced[t + 2];
        double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        if (area == 0)
            continue;
        int i0 = (int)std::floor(std::min({a[0], b[0], c[0]}) / cell), i1 = (int)std::ceil(std::max({a[0], b[0], c[0]}) / cell);
        int j0 = (int)std::floor(std::min({a[1], b[1], c[1]}) / cell), j1 = (int)std::ceil(std::max({a[1], b[1], c[1]}) / cell);
        for (int j = std::max(j0, 0); j <= std::min(j1, (int)GRID); ++j) {
            for (int i = std::max(i0, 0); i <= std::min(i1, (int)GRID); ++i) {
                const float* q = p + 3 * (j * (GRID + 1) + i);
                double wa = ((b[0] - q[0]) * (c[1] - q[1]) - (b[1] - q[1]) * (c[0] - q[0])) / area;
                double wb = ((c[0] - q[0]) * (a[1] - q[1]) - (c[1] - q[1]) * (a[0] - q[0])) / area;
                double wc = 1 - wa - wb;
                if (wa < -1e-6 || wb < -1e-6 || wc < -1e-6)
                    continue;
                double error = std::fabs(wa * a[2] + wb * b[2] + wc * c[2] - q[2]);
                worst = std::max(worst, error);
                sum += error;
                ++covered;
            }
        }
    }
    state.counters["triangles"] = (double)reduced.size() / 3;
    state.counters["max error"] = worst;
    state.counters["mean error"] = covered ? sum / covered : 0;
}

void BenchMeshReduceToCount(benchmark::State& state) {
    const BenchMesh& mesh = Mesh();
    TArray<uint16_t> out;
    for (auto _ : state) {
        MeshReduceAdjacency adjacency;
        MeshReduceBuildAdjacency(12, mesh.VertexCount(), mesh.positions.data(), (unsigned)mesh.indices.size(),
                                 mesh.indices.data(), 0.1f, &adjacency);
        out.SetCount(0);
        MeshReduceToCount(GR_FVF_POSITION, mesh.VertexCount(), mesh.positions.data(), (unsigned)mesh.indices.size(),
                          mesh.indices.data(), 0, nullptr, adjacency, mesh.Triangles() / 2, 100, 100, &out);
        benchmark::DoNotOptimize(out.Ptr());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * mesh.Triangles());
    ReportError(state, std::vector<unsigned>(out.Ptr(), out.Ptr() + out.Count()));
}

void BenchMeshoptSimplify(benchmark::State& state) {
    const BenchMesh& mesh = Mesh();
    std::vector<unsigned> indices(mesh.indices.begin(), mesh.indices.end());
    std::vector<unsigned> out(indices.size());
    size_t count = 0;
    for (auto _ : state) {
        count = meshopt_simplify(out.data(), indices.data(), indices.size(), mesh.positions.data(), mesh.VertexCount(),
                                 12, indices.size() / 2, 1.0f, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * mesh.Triangles());
    out.resize(count);
    ReportError(state, out);
}

}  // namespace

BENCHMARK(BenchMeshReduceToCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchMeshoptSimplify)->Unit(benchmark::kMillisecond);
static const bool s_ratio = (BenchAddRatio("BenchMeshReduceToCount", "BenchMeshoptSimplify"), true);
