// A steady frame of the second chapter's pre-game scene (landscape, platform, aura, sky, the
// flock with its ten birds, the water's update and a selected preview) against animating the
// same models into one list alone; with the heap allocations a steady frame asks for (there
// should be none: the render lists are emptied, not freed).

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Pregame/PreEnvironment.h"
#include "Client/Ui/UiCharModel.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestModelFile.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"
#include "bench/BenchModelFixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr float FRAME = 1.0f / 60;
// The second chapter's model files, and its flock's.
constexpr uint32_t SCENE_FILES[] = {386797, 164374, 386747, 386815};
constexpr uint32_t FLOCK_FILE = 164367;

const bool s_ratio = (BenchAddRatio("BenchPreChapter2Frame", "BenchPreChapter2Animate"), true);

std::string BoxFile(const std::vector<ModelFileActionPoint>& points) {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    const float minPoint[3] = {-1, -1, -2}, maxPoint[3] = {1, 1, 0};
    geometry.geosets = {TestModelBox(minPoint, maxPoint, 0)};
    TestModelSkeleton skeleton;
    skeleton.actionPoints = points;
    skeleton.sequences = {ModelFileSequence{0, PRE_FLOCK_SEQUENCE, 0, 100000, 0, 0, 0, 0},
                          ModelFileSequence{0, PRE_BIRD_SEQUENCE, 0, 50000, 0, 0, 0, 0}};
    return TestModelExpanded(&geometry, &skeleton);
}

class BenchPreWorld {
public:
    BenchPreWorld() : m_fixture(BoxFile({})) {
        char folder[] = "/tmp/BenchPreChapter.XXXXXX";
        if (!mkdtemp(folder))
            abort();
        m_folder = folder;
        const std::string name = m_folder + "/Pre.dat";
        const std::u16string path(name.begin(), name.end());
        PropContext* context = PropContextGet();
        PropContextSet(nullptr);
        m_archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        if (!m_archive)
            abort();
        FileSetDefaultArchive(m_archive);
        PropContextSet(context);
        for (uint32_t file : SCENE_FILES)
            TestModelWriteArchive(file, 2, BoxFile({{PRE_PLACEMENT_KEY, {0, 0, 0}, 0, 0}}));
        std::vector<ModelFileActionPoint> birds;
        for (unsigned i = 0; i < PRE_BIRD_MODELS; ++i)
            birds.push_back({i % 2 ? PRE_BIRD_KEY_SECOND : PRE_BIRD_KEY_FIRST, {(float)i * 10, 0, -200}, 0, 0});
        TestModelWriteArchive(FLOCK_FILE, 2, BoxFile(birds));
        m_preview = UiChModel::Create();
        m_preview->AddRef();
    }
    ~BenchPreWorld() {
        m_preview->Release();
        PropContext* context = PropContextGet();
        PropContextSet(nullptr);
        FileSetDefaultArchive(nullptr);
        HandleClose(m_archive);
        PropContextSet(context);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    CBenchModelFixture m_fixture;
    std::string m_folder;
    HArchive m_archive = nullptr;
    UiChModel* m_preview = nullptr;
};

void BenchPreChapter2Frame(benchmark::State& state) {
    BenchPreWorld world;
    PreEnvironment* scene = PreChapterCreate(2);
    scene->Start();
    scene->Activate();
    scene->SetFocusModel(world.m_preview);
    const Vec3 eye{0, -300, -100}, target{0, 0, -50};
    // Past the lists' first growth.
    for (int i = 0; i < 3; ++i)
        scene->Render(FRAME, eye, target);
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        ModelUpdateTime(FRAME);
        scene->Render(FRAME, eye, target);
        allocs += BenchAllocCount() - before;
    }
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    state.counters["models drawn"] = (double)scene->LastRenderCount();
    scene->Destroy();
}
BENCHMARK(BenchPreChapter2Frame);

// The scene's models and its birds animated into one reused list, without the scene.
void BenchPreChapter2Animate(benchmark::State& state) {
    BenchPreWorld world;
    std::vector<HModel> models;
    char16_t path[FILE_ID_MAX_PATH];
    for (uint32_t file : SCENE_FILES) {
        MakeArchiveFilePath(path, file);
        models.push_back(ModelCreate(path, Vec3{0, 0, 0}, PRE_MODEL_FLAGS, nullptr));
    }
    MakeArchiveFilePath(path, FLOCK_FILE);
    for (unsigned i = 0; i <= PRE_BIRD_MODELS; ++i)
        models.push_back(ModelCreate(path, Vec3{0, 0, 0}, PRE_MODEL_FLAGS, nullptr));
    TArray<HGrModel> list{64};
    for (auto _ : state) {
        ModelUpdateTime(FRAME);
        list.SetCount(0);
        for (HModel model : models)
            ModelAnimate(model, FRAME, &list, 0);
        benchmark::DoNotOptimize(list.Ptr());
    }
    for (HModel model : models)
        HandleClose(model);
}
BENCHMARK(BenchPreChapter2Animate);

}  // namespace
