// Mannequins over the composite test world: each set dresses a new player composite (the old
// one and its model closed), placed where the last place said, in the mannequin's pose and
// size; removal closes both and keeps the place.

#include "Client/AgentView/AvMannequin.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnBloat.h"
#include "Client/AgentView/AvManager.h"
#include "Client/Char/CharData.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Composite/CpsTestWorld.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelTime.h"
#include "Net/FileCli/FcArchive.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

using namespace CpsTest;

namespace {

constexpr unsigned PROFESSION = 1;

class AvMannequinTest : public CpsTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CpsTestWorld::SetUp());
        // A skeleton for every race of the profession and two armour items.
        TestCompositeData data;
        data.races = 3;
        const uint16_t skeleton = data.Add({1, PROFESSION, 0, {{0, SKELETON_FILE}, {5, SKELETON_FILE}}});
        for (unsigned race = 0; race < 3; ++race)
            data.lists[{race, PROFESSION, 1}] = {skeleton};
        m_item = data.Add({15, PROFESSION, 0, {{0, PART_FILE}, {1, ARMOUR_TEXTURE}, {5, PART_FILE}}});
        m_overlay = data.Add({17, PROFESSION, 0x4000, {{0, PART_FILE}, {1, ARMOUR_TEXTURE}}});
        const std::string bytes = data.Bytes();
        ASSERT_TRUE(CompositeDataParse((uint32_t)bytes.size(), bytes.data()));
        m_log.Read();
    }
    void TearDown() override {
        AvMannequinShutdown();
        CpsTestWorld::TearDown();
    }
    static uint32_t Look() { return CharDataAppearanceMake(3, (int32_t)PROFESSION); }
    void Set(uint32_t slot, unsigned count) {
        const uint32_t ids[AV_MANNEQUIN_ITEMS] = {m_item, m_overlay, 0, 0, 0};
        const uint32_t colours[AV_MANNEQUIN_ITEMS] = {NO_DYE, NO_DYE, 0, 0, 0};
        const uint8_t dyes[AV_MANNEQUIN_ITEMS] = {};
        AvMannequinSet(slot, Look(), count, ids, colours, dyes);
    }
    static CICompositePlayer* Player(uint32_t slot) {
        const AvMannequinRecord* record = AvMannequinFind(slot);
        return record ? ICompositeGetPlayer(record->composite) : nullptr;
    }

    uint16_t m_item = 0, m_overlay = 0;
};

TEST_F(AvMannequinTest, APlaceBeforeTheSetIsWhereTheDressedModelStands) {
    const float point[3] = {10, 20, 30}, facing[2] = {0, -1};
    AvMannequinPlace(3, point, facing);
    ASSERT_NE(AvMannequinFind(3), nullptr);
    EXPECT_EQ(AvMannequinFind(3)->composite, nullptr);
    EXPECT_EQ(ICompositeGetLiveCount(), 0u);

    Set(3, 2);
    const AvMannequinRecord* record = AvMannequinFind(3);
    ASSERT_TRUE(record->composite);
    ASSERT_TRUE(record->model);
    const CModel* model = IModelGet(record->model);
    EXPECT_EQ(model->m_position.x, 10.0f);
    EXPECT_EQ(model->m_position.y, 20.0f);
    EXPECT_EQ(model->m_position.z, 30.0f);
    EXPECT_EQ(model->m_forward.y, -1.0f);
    EXPECT_EQ(model->m_forward.z, 0.0f);
    // The appearance's own scale is replaced by the mannequin's.
    EXPECT_FLOAT_EQ(ModelGetScale(record->model), AV_MANNEQUIN_SCALE);
    // The model is the composite's own.
    HModel own = CompositeGetModel(record->composite);
    EXPECT_EQ(IModelGet(own), model);
    HandleClose(own);
    // Both items are worn, each on its component.
    CICompositePlayer* player = Player(3);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_componentItem[3].m_id, m_item);
    EXPECT_EQ(player->m_componentItem[2].m_id, m_overlay);
    EXPECT_TRUE(m_log.ReadErrors().empty());

    // The server's items: an id of 0 or one that names no item is logged and left off.
    const uint32_t ids[AV_MANNEQUIN_ITEMS] = {0, 9999, m_item};
    const uint32_t colours[AV_MANNEQUIN_ITEMS] = {NO_DYE, NO_DYE, NO_DYE};
    const uint8_t dyes[AV_MANNEQUIN_ITEMS] = {};
    AvMannequinSet(3, Look(), 3, ids, colours, dyes);
    player = Player(3);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_componentItem[3].m_id, m_item);
    EXPECT_FALSE(player->m_componentItem[2].IsSet());
    EXPECT_FALSE(m_log.ReadErrors().empty());
    record = AvMannequinFind(3);
    model = IModelGet(record->model);

    // A place moves nothing until the next set.
    const float later[3] = {50, 60, 70}, ahead[2] = {1, 0};
    AvMannequinPlace(3, later, ahead);
    EXPECT_EQ(model->m_position.x, 10.0f);
}

TEST_F(AvMannequinTest, ASetTwiceClosesTheOldCompositeAndModel) {
    Set(5, 1);
    Set(6, 1);
    EXPECT_EQ(ICompositeGetLiveCount(), 2u);
    HModel first = HandleDuplicate(AvMannequinFind(5)->model);
    const CModel* firstModel = IModelGet(first);
    // The composite's and the record's handles go with the old composite; ours stays.
    const int32_t held = firstModel->GetRefCount();

    Set(5, 0);
    EXPECT_EQ(ICompositeGetLiveCount(), 2u) << "the old composite is gone";
    EXPECT_EQ(firstModel->GetRefCount(), held - 2);
    EXPECT_NE(IModelGet(AvMannequinFind(5)->model), firstModel);
    HandleClose(first);
    // A count of 0 is the bare appearance: no item parts.
    CICompositePlayer* player = Player(5);
    ASSERT_NE(player, nullptr);
    for (const CompositeComponent& part : player->m_componentItem)
        EXPECT_FALSE(part.IsSet());
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

TEST_F(AvMannequinTest, RemovalClosesBothAndKeepsThePlace) {
    const float point[3] = {1, 2, 3}, facing[2] = {1, 0};
    AvMannequinPlace(7, point, facing);
    Set(7, 2);
    AvMannequinRemove(7);
    AvMannequinRemove(8);  // never used: nothing happens
    EXPECT_EQ(ICompositeGetLiveCount(), 0u);
    const AvMannequinRecord* record = AvMannequinFind(7);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->composite, nullptr);
    EXPECT_EQ(record->model, nullptr);
    EXPECT_EQ(record->position.z, 3.0f);
    EXPECT_EQ(AvMannequinFind(8), nullptr);
    EXPECT_TRUE(m_log.ReadErrors().empty());

    // Dressed again where it stood; shutdown lets go of everything.
    Set(7, 1);
    EXPECT_EQ(IModelGet(AvMannequinFind(7)->model)->m_position.x, 1.0f);
    AvMannequinShutdown();
    EXPECT_EQ(ICompositeGetLiveCount(), 0u);
    EXPECT_EQ(AvMannequinFind(7), nullptr);
}

// Only the mannequins within the draw distance of the eye are collected, wherever the eye is;
// undressed ones never are.
TEST_F(AvMannequinTest, OnlyDressedMannequinsNearTheEyeAreCollected) {
    const float facing[2] = {1, 0};
    const float near[3] = {100, 0, 0}, far[3] = {AV_MANNEQUIN_DRAW_DISTANCE + 100, 0, 0};
    AvMannequinPlace(1, near, facing);
    AvMannequinPlace(2, far, facing);
    AvMannequinPlace(3, near, facing);
    Set(1, 1);
    Set(2, 1);
    TArray<HGrModel> one;
    AvManagerSetViewPoint({0, 0, 0});
    AvMannequinCollect(0.5f, &one);
    ASSERT_GT(one.Count(), 0u) << "the near one";
    const struct {
        const char* what;
        Vec3 eye;
        unsigned mannequins;
    } cases[] = {
        {"eye at the origin", {0, 0, 0}, 1},
        {"eye between them", {AV_MANNEQUIN_DRAW_DISTANCE / 2 + 100, 0, 0}, 2},
        {"eye past the far one", {3 * AV_MANNEQUIN_DRAW_DISTANCE, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AvManagerSetViewPoint(c.eye);
        TArray<HGrModel> models;
        AvMannequinCollect(0.5f, &models);
        EXPECT_EQ(models.Count(), c.mannequins * one.Count());
    }
    AvManagerSetViewPoint({0, 0, 0});
}

// The download module's own archive, fed by the file-server stand-in on loopback: a
// mannequin's item whose texture is not local is asked for, and the composite, painted with
// the stand-in meanwhile, repaints once the file is in.
class AvMannequinFileTest : public AvMannequinTest {
protected:
    static constexpr uint32_t DEP_TABLE_FILE_ID = 0x7F000001;
    // The stand-in serves versions under their base id moved up.
    static constexpr uint32_t VERSION_OFFSET = 0x01000000;
    static constexpr uint32_t LATE_TEXTURE = 0x7851;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvMannequinTest::SetUp());
        // The archives belong to no context.
        PropContextSet(nullptr);
        m_archive.Close();
        m_folder = TestMakeTempFolder("AvMannequinFileTest");
        const std::string name = m_folder.string();
        const std::u16string folder(name.begin(), name.end());
        IDnArchiveSetFolder(folder.c_str());
        const bool opened = DnArchiveOpen(true);
        PropContextSet(m_context);
        ASSERT_TRUE(opened);
        m_open = true;
        DnBloatInstall();
        DownloadSetMode(true);
        // The models again, in the download module's archive, and the late texture's
        // low-resolution variant, which stands in for it until it arrives.
        ASSERT_TRUE(WriteModels());
        ASSERT_TRUE(TestModelWriteArchive(LATE_TEXTURE + 1, 0, GrTestImageFile({256, 256}, 0xFF303030)));
        TestCompositeData data;
        data.races = 3;
        const uint16_t skeleton = data.Add({1, PROFESSION, 0, {{0, SKELETON_FILE}, {5, SKELETON_FILE}}});
        for (unsigned race = 0; race < 3; ++race)
            data.lists[{race, PROFESSION, 1}] = {skeleton};
        m_late = data.Add({15, PROFESSION, 0, {{3, LATE_TEXTURE}}});
        const std::string bytes = data.Bytes();
        CompositeDataFree();
        ASSERT_TRUE(CompositeDataParse((uint32_t)bytes.size(), bytes.data()));
        m_log.Read();
    }
    void TearDown() override {
        AvMannequinShutdown();
        CompositeShutdown();
        PropContextSet(nullptr);
        if (m_open)
            DownloadShutdown();
        PropContextSet(m_context);
        FcArchiveSetBloatProcs(nullptr);
        IDnArchiveSetFolder(nullptr);
        AvMannequinTest::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    static void AddWord(std::string* bytes, uint32_t w) {
        for (int i = 0; i < 4; ++i)
            bytes->push_back((char)(w >> (8 * i)));
    }

    std::filesystem::path m_folder;
    bool m_open = false;
    uint16_t m_late = 0;
};

TEST_F(AvMannequinFileTest, TheFilesAreFetchedAndTheFigureRepaints) {
    FileSrvStandIn srv({2});
    srv.SetIds(ConstManifestGetProgramFileId(), DEP_TABLE_FILE_ID);
    std::string table;
    AddWord(&table, 0);
    AddWord(&table, LATE_TEXTURE + VERSION_OFFSET);
    AddWord(&table, LATE_TEXTURE);
    AddWord(&table, 0);
    srv.SetFile(LATE_TEXTURE + VERSION_OFFSET, GrTestImageFile({512, 512}, 0xFFC0C0C0));
    srv.SetFile(DEP_TABLE_FILE_ID, table);
    srv.Hold(true);
    HFile settings = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(settings);
    const std::string text = FileSrvStandIn::Settings(srv.Port(), srv.Port(), {{1, 2}});
    FileWrite(settings, text.data(), (uint32_t)text.size());
    HandleClose(settings);
    DownloadStartSelfUpdate(false, 0);

    const uint32_t ids[AV_MANNEQUIN_ITEMS] = {m_late};
    const uint32_t colours[AV_MANNEQUIN_ITEMS] = {NO_DYE};
    const uint8_t dyes[AV_MANNEQUIN_ITEMS] = {};
    AvMannequinSet(1, Look(), 1, ids, colours, dyes);
    CICompositePlayer* player = Player(1);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(DownloadIsActive());
    EXPECT_EQ(player->m_pending, 0x8u) << "the item's texture is not local yet";
    for (int frame = 0; frame < 3; ++frame) {
        CompositeUpdate();
        EXPECT_TRUE(ICompositeIsDirty(player));
    }

    srv.Hold(false);
    DownloadProgress progress;
    for (int i = 0; i < 3000 && !ICompositeFileIsLocal(LATE_TEXTURE); ++i) {
        DownloadGetProgress(&progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ICompositeFileIsLocal(LATE_TEXTURE));
    std::set<uint32_t> asked;
    for (const FileSrvStandInRequest& r : srv.Requests())
        asked.insert(r.fileId);
    EXPECT_TRUE(asked.count(LATE_TEXTURE + VERSION_OFFSET));
    // The file's arrival is seen at the next frames' updates.
    for (int frame = 0; frame < 100 && ICompositeIsDirty(player); ++frame) {
        for (CompositeComponent& part : player->m_componentItem)
            for (HGrTexture texture : part.m_texture)
                if (texture)
                    IGrTexturePrepare(IGrTextureGet(texture));
        CompositeUpdate();
    }
    EXPECT_EQ(player->m_pending, 0u);
    EXPECT_FALSE(ICompositeIsDirty(player));
}

}  // namespace
