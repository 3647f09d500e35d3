// The stand-ins' generated world (Tests/Support/TnWorld.h) as the composites see it: its
// character builds as a player composite from the composite data and the model files the
// build generated, expanded from their shipped form as the download leaves them.

#include "Client/Composite/CpsPlayer.h"
#include "Client/Composite/CpsTestWorld.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/ModelQuery.h"
#include "Tests/Support/TnStandIns.h"
#include "Tests/Support/TnWorld.h"
#include "Tests/Support/TnWorldFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CpsWorldTest : public CpsTestWorld {
protected:
    // Every file of the world stored and expanded in the index's order (dependencies first);
    // the composite data parsed.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CpsTestWorld::SetUp());
        std::vector<TnWorldFile> files;
        std::string error;
        ASSERT_TRUE(TnWorldFilesRead(TnStandIns::WorldData(), &files, &error)) << error;
        for (const TnWorldFile& file : files) {
            ASSERT_TRUE(TestModelWriteArchive(file.baseId, 0, file.bytes));
            ASSERT_EQ(ModelFileBloat(file.baseId, (uint32_t)file.bytes.size(), file.bytes.data(), nullptr), 1)
                << file.what;
            if (file.baseId == TN_WORLD_COMPOSITE_FILE_ID) {
                ASSERT_TRUE(CompositeDataParse((uint32_t)file.bytes.size(), file.bytes.data()));
            }
        }
        ASSERT_GT(CompositeDataGetRaceCount(), 0u);
    }
};

// The appearance the game stand-in sends finds every part it needs: the skeleton with its
// sequences, and the face, hair and base parts as the model's composite geometry.
TEST_F(CpsWorldTest, TheGeneratedCharacterBuildsAsAPlayer) {
    m_log.Read();
    HModel model = nullptr;
    float scale = 0;
    HCompositePlayer player = CompositeCreatePlayer(0, 0, TN_WORLD_APPEARANCE, {0, 0, 0}, &model, &scale);
    ASSERT_TRUE(player);
    ASSERT_TRUE(model);
    for (int i = 0; i < 10 && ICompositeIsDirty(ICompositeGetPlayer(player)); ++i)
        CompositeUpdate();
    CICompositePlayer* composite = ICompositeGetPlayer(player);
    EXPECT_EQ(composite->GetProfession(), TN_WORLD_PROFESSION);
    EXPECT_FALSE(composite->m_noParts);
    EXPECT_GT(composite->m_geometryCount, 0u);
    EXPECT_FLOAT_EQ(scale, CompositePlayerGetScale(TN_WORLD_PROFESSION, 0, 0));
    for (const std::string& line : m_log.Read())
        EXPECT_EQ(line.find("Composite:"), std::string::npos) << line;
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{});
    HandleClose(model);
    HandleClose(player);
}

}  // namespace
