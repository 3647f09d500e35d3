// The item model file table against the download module and a file-server stand-in on
// loopback: the items' model files are asked for once, and with notices on each item that
// brought new files is announced once its files are in the archive.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Time.h"
#include "Base/Rtl/Prop.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnBloat.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Net/FileCli/FcArchive.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t DEP_TABLE_FILE_ID = 0x7F000001;
// The stand-in serves versions under their base id moved up.
constexpr uint32_t VERSION_OFFSET = 0x01000000;
constexpr uint32_t MODEL_A = 0x2101;
constexpr uint32_t MODEL_B = 0x2102;

void AddWord(std::string* bytes, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back((char)(w >> (8 * i)));
}

std::vector<uint32_t> s_ready;

void OnReady(void*, uint32_t, uintptr_t param, uintptr_t) {
    s_ready.push_back(*(const uint32_t*)param);
}

// A fresh data archive as the program's, the download module on, and a context with the item
// slot current.
class ItemFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool s_registered = (ItemCliRegisterSlot(), true);
        ASSERT_TRUE(s_registered);
        IoInit();
        m_folder = TestMakeTempFolder("ItCliFileTest");
        std::string name = m_folder.string();
        std::u16string folder(name.begin(), name.end());
        IDnArchiveSetFolder(folder.c_str());
        ASSERT_TRUE(DnArchiveOpen(true));
        m_open = true;
        DnBloatInstall();
        DownloadSetMode(true);
        m_previous = PropContextGet();
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        // The download module reads the context's clock, which no event loop advances here.
        TimeSetRealTime(ExeTimeGetSystemTime(), 0);
        FrameRegisterMessage(UI_MSG_ITEM_FILES_READY, OnReady, nullptr);
        s_ready.clear();
    }
    void TearDown() override {
        if (m_context) {
            FrameUnregisterMessage(UI_MSG_ITEM_FILES_READY, OnReady, nullptr);
            PropContextSet(m_previous);
            PropContextDestroy(m_context);
        }
        if (m_open)
            DownloadShutdown();
        FcArchiveSetBloatProcs(nullptr);
        IDnArchiveSetFolder(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    void WriteSettings(const std::string& settings) {
        HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        FileWrite(file, settings.data(), (uint32_t)settings.size());
        HandleClose(file);
    }
    static void Item(uint32_t itemId, uint32_t fileId) {
        ItemCliGeneral g = {itemId, fileId | ITEM_FILE_REGISTER, 0, 0, 0, 0, 0, 0, 0};
        bool existed;
        IItemCliSetGeneral(IItemCliGetContext(), g, &existed);
    }

    std::filesystem::path m_folder;
    bool m_open = false;
    PropContext* m_previous = nullptr;
    PropContext* m_context = nullptr;
};

TEST_F(ItemFileTest, ItemsAreAnnouncedOnceTheirFilesAreIn) {
    FileSrvStandIn srv({2});
    srv.SetIds(ConstManifestGetProgramFileId(), DEP_TABLE_FILE_ID);
    std::string table;
    AddWord(&table, 0);
    for (uint32_t id : {MODEL_A, MODEL_B}) {
        AddWord(&table, id + VERSION_OFFSET);
        AddWord(&table, id);
        AddWord(&table, 0);
        srv.SetFile(id + VERSION_OFFSET, "model " + std::to_string(id));
    }
    srv.SetFile(DEP_TABLE_FILE_ID, table);
    srv.Hold(true);
    WriteSettings(FileSrvStandIn::Settings(srv.Port(), srv.Port(), {{1, 2}}));
    DownloadStartSelfUpdate(false, 0);
    ItemCliEnableFileNotify();
    Item(1, MODEL_A);
    Item(2, MODEL_A);  // nothing new: asked once, not waited for
    Item(3, MODEL_B);
    EXPECT_TRUE(DownloadIsActive());
    EXPECT_EQ(IItemCliGetContext()->fileTable.pendingItems, (std::vector<uint32_t>{1, 3}));
    DownloadProgress progress;
    for (int i = 0; i < 20; ++i) {
        DownloadGetProgress(&progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(s_ready.empty()) << "held by the server";
    srv.Hold(false);
    for (int i = 0; i < 3000 && s_ready.empty(); ++i) {
        DownloadGetProgress(&progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(s_ready, (std::vector<uint32_t>{1, 3}));
    EXPECT_TRUE(FileArchiveHasFile(nullptr, MODEL_A + VERSION_OFFSET, 0));
    EXPECT_TRUE(FileArchiveHasFile(nullptr, MODEL_B + VERSION_OFFSET, 0));
    EXPECT_FALSE(IItemCliGetContext()->fileTable.callback);
    EXPECT_EQ(IItemCliGetContext()->fileTable.files[MODEL_B].loaded, 1u);
    // Without notices nothing waits: the file is still asked for.
    ItemCliReset();
    Item(4, MODEL_B);
    EXPECT_TRUE(IItemCliGetContext()->fileTable.pendingItems.empty());
    EXPECT_TRUE(ItemCliIsFileRequested(MODEL_B));
    for (int i = 0; i < 20; ++i)
        DownloadGetProgress(&progress);
    EXPECT_EQ(s_ready.size(), 2u);
    std::vector<uint32_t> asked;
    for (const FileSrvStandInRequest& r : srv.Requests()) {
        if (r.fileId == MODEL_A + VERSION_OFFSET)
            asked.push_back(r.fileId);
    }
    EXPECT_EQ(asked.size(), 1u) << "one file for two items, asked once";
}

}  // namespace
