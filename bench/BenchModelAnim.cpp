// The model update pass: the pose of a 60-bone skeleton against glm computing the same
// matrices; ModelAnimate of 10,000 unchanged instances against a loop appending their
// graphics models, with the heap allocations of a steady frame; and the key search against
// std::upper_bound over the same times.

#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelAnim.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestModelFile.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchModelFixture.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t BENCH_BONES = 60;
constexpr uint32_t BENCH_KEYS = 8;
constexpr uint32_t BENCH_MODELS = 10000;

struct BenchBoneKeys {
    float pivot[3];
    std::vector<int32_t> times;
    std::vector<float> t, r;
};

// A chain of bones whose every fourth pops back to the root's child, each with translation
// and rotation keys.
std::vector<BenchBoneKeys> MakeBones() {
    std::vector<BenchBoneKeys> bones(BENCH_BONES);
    for (uint32_t b = 0; b < BENCH_BONES; ++b) {
        BenchBoneKeys& k = bones[b];
        for (int c = 0; c < 3; ++c)
            k.pivot[c] = 0.1f * (float)(b % 7) + (float)c;
        for (uint32_t i = 0; i < BENCH_KEYS; ++i) {
            k.times.push_back((int32_t)(i * 100000 / (BENCH_KEYS - 1)));
            k.t.insert(k.t.end(), {0.01f * (float)i, 0.02f * (float)b, -0.01f * (float)i});
            const float a = 0.1f * (float)(i + b), s = sinf(a / 2);
            const float axis[3] = {0.6f, 0, 0.8f};
            k.r.insert(k.r.end(), {s * axis[0], s * axis[1], s * axis[2], cosf(a / 2)});
        }
    }
    return bones;
}

uint32_t PopOf(uint32_t b) {
    return b && b % 4 == 0 ? 3 : 0;
}

// A box on every bone, so that every bone's matrix is stored.
std::string PoseFile(const std::vector<BenchBoneKeys>& bones) {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    for (uint32_t b = 0; b < BENCH_BONES; ++b) {
        const float minPoint[3] = {(float)b, 0, 0}, maxPoint[3] = {(float)b + 1, 1, 1};
        geometry.geosets.push_back(TestModelBoxOnBone(minPoint, maxPoint, 0, b));
    }
    TestModelSkeleton skeleton;
    skeleton.bones.clear();
    uint32_t depth = 0;
    for (uint32_t b = 0; b < BENCH_BONES; ++b) {
        TestModelBone bone;
        bone.boneFlags = PopOf(b);
        for (int c = 0; c < 3; ++c)
            bone.pivot[c] = bones[b].pivot[c];
        bone.times[0] = bone.times[1] = bones[b].times;
        bone.values[0] = bones[b].t;
        bone.values[1] = bones[b].r;
        skeleton.bones.push_back(bone);
        depth = depth + 1 - PopOf(b);
    }
    skeleton.chunkFlags = depth;
    return TestModelExpanded(&geometry, &skeleton);
}

class CBenchModelAnim {
public:
    CBenchModelAnim() : m_bones(MakeBones()), m_fixture(PoseFile(m_bones)) {
        ModelSetRetainUnused(1);
        m_model = ModelCreateFromFile(m_fixture.Path(), {0, 0, 0});
    }
    ~CBenchModelAnim() {
        for (HModel model : m_many)
            HandleClose(model);
        HandleClose(m_model);
    }

    bool Built() const { return ModelIsBuilt(m_model); }
    CModel* Model() const { return IModelGet(m_model); }
    void MakeMany() {
        for (uint32_t i = 0; i < BENCH_MODELS; ++i)
            m_many.push_back(ModelCreateFromFile(m_fixture.Path(), {(float)i, 0, 0}));
    }
    const std::vector<HModel>& Many() const { return m_many; }

private:
    std::vector<BenchBoneKeys> m_bones;
    CBenchModelFixture m_fixture;
    HModel m_model = nullptr;
    std::vector<HModel> m_many;
};

void BenchModelBuildPose(benchmark::State& state) {
    CBenchModelAnim bench;
    if (!bench.Built()) {
        state.SkipWithError("the fixture does not build");
        return;
    }
    CModel* model = bench.Model();
    model->m_seqState.time = 37000;
    for (auto _ : state) {
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        BuildPose(model, 0);
        benchmark::ClobberMemory();
    }
    // The ratio is of the matrices made: 48 bytes a bone.
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_BONES * 48);
}

// The same matrices in glm: parent × translation × rotation × translation by −pivot.
void BenchModelPoseGlm(benchmark::State& state) {
    const std::vector<BenchBoneKeys> bones = MakeBones();
    std::vector<glm::mat4> levels(BENCH_BONES + 1), out(BENCH_BONES);
    const int32_t time = 37000;
    for (auto _ : state) {
        uint32_t depth = 0;
        levels[0] = glm::mat4(1);
        for (uint32_t b = 0; b < BENCH_BONES; ++b) {
            const BenchBoneKeys& k = bones[b];
            depth = depth - PopOf(b);
            const auto at = std::upper_bound(k.times.begin(), k.times.end(), time);
            const size_t i = (size_t)(at - k.times.begin()) - 1;
            const float f = (float)(time - k.times[i]) / (float)(k.times[i + 1] - k.times[i]);
            const glm::vec3 t0(k.t[3 * i], k.t[3 * i + 1], k.t[3 * i + 2]);
            const glm::vec3 t1(k.t[3 * i + 3], k.t[3 * i + 4], k.t[3 * i + 5]);
            const glm::quat q0(k.r[4 * i + 3], k.r[4 * i], k.r[4 * i + 1], k.r[4 * i + 2]);
            const glm::quat q1(k.r[4 * i + 7], k.r[4 * i + 4], k.r[4 * i + 5], k.r[4 * i + 6]);
            const glm::vec3 pivot(k.pivot[0], k.pivot[1], k.pivot[2]);
            const glm::quat q = glm::normalize(q0 * (1 - f) + q1 * f);
            glm::mat4 m = glm::mat4_cast(q);
            m[3] = glm::vec4(pivot + glm::mix(t0, t1, f), 1);
            m = levels[depth] * m;
            m[3] -= m[0] * pivot.x + m[1] * pivot.y + m[2] * pivot.z;
            out[b] = m;
            levels[++depth] = m;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The ratio is of the matrices made: 48 bytes a bone.
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_BONES * 48);
}

void RunQueue(benchmark::State& state, bool ours) {
    CBenchModelAnim bench;
    if (!bench.Built()) {
        state.SkipWithError("the fixture does not build");
        return;
    }
    bench.MakeMany();
    TArray<HGrModel> queue;
    std::vector<HGrModel> models;
    for (HModel model : bench.Many()) {
        queue.Clear();
        // Held at the end of its sequence, the model is posed once and unchanged afterwards.
        ModelPlaySequence(model, 1, MODEL_SEQ_ONCE | MODEL_SEQ_NO_CROSSFADE | MODEL_SEQ_START_AT_END);
        ModelAnimate(model, 0, &queue, MODEL_ANIM_NO_LOD);
        models.push_back(IModelGet(model)->m_grModel);
    }
    queue.Clear();
    queue.SetCapacity(BENCH_MODELS);
    const uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state) {
        queue.Trim(0);
        if (ours) {
            for (HModel model : bench.Many())
                ModelAnimate(model, 0, &queue, MODEL_ANIM_NO_LOD);
        } else {
            for (HGrModel model : models)
                queue.Add(model);
        }
        benchmark::DoNotOptimize(queue.Ptr());
    }
    const uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    // The ratio is of the queue entries appended.
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_MODELS * (int64_t)sizeof(HGrModel));
}

void BenchModelAnimateUnchanged(benchmark::State& state) {
    RunQueue(state, true);
}

void BenchModelQueueAppend(benchmark::State& state) {
    RunQueue(state, false);
}

std::vector<int32_t> SearchTimes() {
    std::vector<int32_t> times(64);
    for (size_t i = 0; i < times.size(); ++i)
        times[i] = (int32_t)(i * 1500 + (i * i) % 700);
    return times;
}

void BenchModelFindKey(benchmark::State& state) {
    const std::vector<int32_t> times = SearchTimes();
    int32_t t = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        t = (t + 7919) % times.back();
        sum += ModelFindKey(times.data(), (uint32_t)times.size(), t);
    }
    benchmark::DoNotOptimize(sum);
    // The ratio is of the key times searched for.
    state.SetBytesProcessed(state.iterations() * (int64_t)sizeof(int32_t));
}

void BenchModelUpperBound(benchmark::State& state) {
    const std::vector<int32_t> times = SearchTimes();
    int32_t t = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        t = (t + 7919) % times.back();
        sum += (uint32_t)(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    }
    benchmark::DoNotOptimize(sum);
    // The ratio is of the key times searched for.
    state.SetBytesProcessed(state.iterations() * (int64_t)sizeof(int32_t));
}

}  // namespace

BENCHMARK(BenchModelBuildPose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchModelPoseGlm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchModelAnimateUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchModelQueueAppend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchModelFindKey);
BENCHMARK(BenchModelUpperBound);
static const bool s_ratios = (BenchAddRatio("BenchModelBuildPose", "BenchModelPoseGlm"),
                              BenchAddRatio("BenchModelAnimateUnchanged", "BenchModelQueueAppend"),
                              BenchAddRatio("BenchModelFindKey", "BenchModelUpperBound"), true);
