// Cloth steps of a 32 x 32 grid hung by two corners, against Bullet's soft body on the same
// grid: the nodes and links Bullet's patch builder makes become the cloth's vertices and
// constraints, both relax them the same number of times per step, and both step at 1/30 s
// under the same gravity. Reported per vertex and iteration; the ratio is the cloth's
// vertex-iterations per second over Bullet's.

#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/GrModel.h"

#include "bench/BenchMain.h"

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <benchmark/benchmark.h>

#include <math.h>
#include <vector>

namespace {

constexpr int GRID = 32;
constexpr int ITERATIONS = 8;
constexpr float SIZE = 31;  // one unit between neighbours
const btVector3 GRAVITY(0, -9.8f, 0);

// Bullet's patch: corners 00 and 10 fixed, links along rows, columns and one diagonal a cell.
struct BulletPatch {
    BulletPatch() {
        info.m_gravity = GRAVITY;
        info.m_sparsesdf.Initialize();
        body = btSoftBodyHelpers::CreatePatch(info, btVector3(0, 0, 0), btVector3(SIZE, 0, 0),
                                              btVector3(0, -SIZE, 0), btVector3(SIZE, -SIZE, 0), GRID, GRID, 1 + 2,
                                              true);
        body->m_cfg.piterations = ITERATIONS;
        body->m_cfg.viterations = 0;
        body->m_cfg.diterations = 0;
        body->m_cfg.citerations = 0;
        body->m_cfg.collisions = 0;
    }
    ~BulletPatch() { delete body; }
    void Step() {
        body->predictMotion(1.0f / 30);
        body->solveConstraints();
        body->integrateMotion();
    }

    btSoftBodyWorldInfo info;
    btSoftBody* body;
};

// The same nodes and links as a cloth, the fixed nodes moved to the front as locked vertices.
struct ClothPatch {
    ClothPatch() : context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(context);
        BulletPatch patch;
        const btSoftBody* b = patch.body;
        const int nodes = b->m_nodes.size();
        std::vector<int> order, place(nodes);
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < nodes; ++i)
                if ((b->m_nodes[i].m_im == 0) == (pass == 0))
                    order.push_back(i);
        uint32_t locked = 0;
        std::vector<float> vertices;
        for (int k = 0; k < nodes; ++k) {
            const btSoftBody::Node& n = b->m_nodes[order[k]];
            place[order[k]] = k;
            locked += n.m_im == 0;
            vertices.insert(vertices.end(), {(float)n.m_x.x(), (float)n.m_x.y(), (float)n.m_x.z(), 0, 0});
        }
        std::vector<uint16_t> indices, pairs;
        std::vector<float> lengths;
        for (int f = 0; f < b->m_faces.size(); ++f)
            for (int c = 0; c < 3; ++c)
                indices.push_back((uint16_t)place[b->m_faces[f].m_n[c] - &b->m_nodes[0]]);
        for (int l = 0; l < b->m_links.size(); ++l) {
            const btSoftBody::Link& link = b->m_links[l];
            pairs.push_back((uint16_t)place[link.m_n[0] - &b->m_nodes[0]]);
            pairs.push_back((uint16_t)place[link.m_n[1] - &b->m_nodes[0]]);
            lengths.push_back((float)link.m_rl);
        }
        vertexCount = (uint32_t)nodes;
        linkCount = (uint32_t)lengths.size();
        cloth = GrClothCreate(1, vertexCount, vertices.data(), (uint32_t)indices.size(), indices.data(), locked,
                              nullptr, 0, nullptr, 0, nullptr, 0);
        GrClothSetConstraints(cloth, 0, linkCount, pairs.data(), lengths.data());
        material = GrBuildColorMaterial(0xFF808080);
        model = GrModelCreate(1, &cloth, &material, nullptr, nullptr);
    }
    ~ClothPatch() {
        HandleClose(model);
        HandleClose(material);
        HandleClose(cloth);
        IGrModelShutdown();
        IGrClothShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(context);
    }
    void Step() {
        GrClothUpdate(cloth, 1.0f / 30, ITERATIONS, model, 0, {(float)GRAVITY.x(), (float)GRAVITY.y(),
                      (float)GRAVITY.z()}, 1);
    }

    PropContext* context;
    HGrCloth cloth;
    HGrMaterial material;
    HGrModel model;
    uint32_t vertexCount;
    uint32_t linkCount;
};

void Report(benchmark::State& state, uint32_t vertices, uint32_t links) {
    const double work = (double)vertices * ITERATIONS;
    // Bytes stand for vertex-iterations so that the ratio compares them.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)work);
    state.counters["s/vertex-iteration"] =
        benchmark::Counter(work, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["vertices"] = vertices;
    state.counters["links"] = links;
}

}  // namespace

static void BenchGrClothStep(benchmark::State& state) {
    ClothPatch patch;
    for (int i = 0; i < 30; ++i)
        patch.Step();
    for (auto _ : state)
        patch.Step();
    Report(state, patch.vertexCount, patch.linkCount);
}
BENCHMARK(BenchGrClothStep);

static void BenchBulletSoftBodyStep(benchmark::State& state) {
    BulletPatch patch;
    for (int i = 0; i < 30; ++i)
        patch.Step();
    for (auto _ : state)
        patch.Step();
    Report(state, (uint32_t)patch.body->m_nodes.size(), (uint32_t)patch.body->m_links.size());
}
BENCHMARK(BenchBulletSoftBodyStep);

static const bool s_ratio = (BenchAddRatio("BenchGrClothStep", "BenchBulletSoftBodyStep"), true);
