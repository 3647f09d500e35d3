#include "Engine/Model/ModelPreload.h"

#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestModelFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr uint32_t FIRST_FILE = 0x6200;
constexpr uint32_t FILES = 40;

class ModelPreloads : public ModelTestFixture {
protected:
    ModelPreloads() : ModelTestFixture("ModelPreloadTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        const TestModelGeometry g = ModelTestBoxes(1);
        const TestModelSkeleton s;
        const std::string bytes = TestModelExpanded(&g, &s);
        for (uint32_t i = 0; i < FILES; ++i)
            ASSERT_TRUE(TestModelWriteArchive(FIRST_FILE + i, 2, bytes));
    }
    // Asks until the preload answers 1; the background read takes its time on a loaded machine.
    static bool WaitReady(uint32_t fileId) {
        const std::u16string path = PathOf(fileId);
        for (int i = 0; i < 2000; ++i) {
            if (ModelPreload(path.c_str()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

}  // namespace

// An ordinary path, and a file id whose expanded data the archive lacks, answer 1 with no
// record; a file already cached answers 1 as well.
TEST_F(ModelPreloads, NothingToPreloadAnswersOne) {
    EXPECT_EQ(ModelPreload(u"models/tree.mdl"), 1);
    EXPECT_EQ(ModelPreload(PathOf(0x6299).c_str()), 1);
    EXPECT_EQ(IModelPreloadGetCount(), 0u);
    HModel model = ModelCreate(PathOf(FIRST_FILE).c_str(), {0, 0, 0}, 0, nullptr);
    ASSERT_TRUE(ModelIsBuilt(model));
    EXPECT_EQ(ModelPreload(PathOf(FIRST_FILE).c_str()), 1);
    EXPECT_EQ(IModelPreloadGetCount(), 0u);
    HandleClose(model);
}

// A ready preload keeps the model's data cached: the later creation finds them.
TEST_F(ModelPreloads, AReadyPreloadKeepsTheDataCached) {
    ASSERT_TRUE(WaitReady(FIRST_FILE));
    EXPECT_TRUE(IModelPreloadHas(FIRST_FILE));
    EXPECT_TRUE(ModelFileIsLoaded(MODEL_FILE_KIND_GEOMETRY, PathOf(FIRST_FILE).c_str()));
    ModelFileDestroyUnused();
    EXPECT_TRUE(ModelFileIsLoaded(MODEL_FILE_KIND_GEOMETRY, PathOf(FIRST_FILE).c_str()));
}

// With 40 ready, the update keeps the 32 most recently asked for; asking again makes a record
// the most recent. A trimmed one asked again answers 1 while its data wait in the cache, and
// starts a new record once they are gone.
TEST_F(ModelPreloads, TheUpdateKeepsTheMostRecent) {
    for (uint32_t i = 0; i < FILES; ++i)
        ASSERT_TRUE(WaitReady(FIRST_FILE + i)) << i;
    // The first file asked again is now the most recent.
    EXPECT_EQ(ModelPreload(PathOf(FIRST_FILE).c_str()), 1);
    EXPECT_EQ(IModelPreloadGetCount(), FILES);
    ModelUpdateTime(0.01f);
    EXPECT_EQ(IModelPreloadGetCount(), MODEL_PRELOAD_KEEP);
    EXPECT_TRUE(IModelPreloadHas(FIRST_FILE));
    for (uint32_t i = 1; i <= FILES - MODEL_PRELOAD_KEEP; ++i)
        EXPECT_FALSE(IModelPreloadHas(FIRST_FILE + i)) << i;
    for (uint32_t i = FILES - MODEL_PRELOAD_KEEP + 1; i < FILES; ++i)
        EXPECT_TRUE(IModelPreloadHas(FIRST_FILE + i)) << i;

    const uint32_t trimmed = FIRST_FILE + 1;
    EXPECT_EQ(ModelPreload(PathOf(trimmed).c_str()), 1);
    EXPECT_FALSE(IModelPreloadHas(trimmed)) << "its data are still cached";
    ModelFileDestroyUnused();
    ASSERT_TRUE(WaitReady(trimmed));
    EXPECT_TRUE(IModelPreloadHas(trimmed));
    ModelUpdateTime(0.01f);
    EXPECT_EQ(IModelPreloadGetCount(), MODEL_PRELOAD_KEEP);
    EXPECT_TRUE(IModelPreloadHas(trimmed));
}
