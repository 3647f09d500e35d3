// The store's image files over a download module with an archive of its own: one download
// request per file, id 0 never cached, the single ready broadcast and the closing, and the
// prefetch by store locale.

#include "Client/Ui/Store/StoreFile.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnBloat.h"
#include "Client/Ui/Store/StoreFixture.h"
#include "Net/FileCli/FcArchive.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

std::vector<uint32_t> s_ready;

void HearReady(void*, uint32_t, uintptr_t wparam, uintptr_t) {
    s_ready.push_back((uint32_t)wparam);
}

class StoreFileTest : public StoreFixture {
protected:
    void SetUp() override {
        IoInit();
        m_folder = TestMakeTempFolder("StoreFileTest");
        std::string name = m_folder.string();
        std::u16string folder(name.begin(), name.end());
        IDnArchiveSetFolder(folder.c_str());
        ASSERT_TRUE(DnArchiveOpen(true));
        m_open = true;
        DnBloatInstall();
        DownloadSetMode(true);
        StoreFixture::SetUp();
        s_ready.clear();
        FrameRegisterMessage(STORE_MSG_FILE_READY, HearReady, nullptr);
    }
    void TearDown() override {
        StoreFileFreeAll();
        FrameUnregisterMessage(STORE_MSG_FILE_READY, HearReady, nullptr);
        StoreFixture::TearDown();
        if (m_open)
            DownloadShutdown();
        FcArchiveSetBloatProcs(nullptr);
        IDnArchiveSetFolder(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    // The download module's task count moves by one per request it takes.
    uint32_t Probe() {
        const uint32_t probe = 0x5000;
        return DownloadRequest(1, &probe, DOWNLOAD_FLAG_HIGH_PRIORITY);
    }
    static void Put(uint32_t fileId) {
        HFile file = FileOpenId(fileId, FILE_OPEN_WRITE, nullptr);
        ASSERT_NE(file, nullptr);
        const char bytes[] = "picture";
        EXPECT_TRUE(FileWrite(file, bytes, sizeof(bytes)));
        HandleClose(file);
    }
    // Asked until ready, as the frames ask once a tick; the reads run on the I/O threads, which
    // a loaded machine may keep waiting for seconds.
    static bool AskUntilReady(uint32_t fileId, bool closeWhenReady) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (StoreFileRequest(fileId, closeWhenReady))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::filesystem::path m_folder;
    bool m_open = false;
};

TEST_F(StoreFileTest, AMissingFileAskedTwiceIsRequestedOnceAndIdZeroIsNeverCached) {
    uint32_t first = Probe();
    ASSERT_NE(first, 0u);
    ASSERT_NE(first, UINT32_MAX);
    EXPECT_FALSE(StoreFileIsReady(0x7001));
    EXPECT_FALSE(StoreFileRequest(0x7001, false));
    EXPECT_EQ(Probe(), first + 2) << "one task between the probes";
    EXPECT_FALSE(StoreFileRequest(0, false));
    EXPECT_FALSE(IStoreFileIsCached(0));
    EXPECT_EQ(IStoreFileCount(), 1u);
    EXPECT_TRUE(s_ready.empty());
}

TEST_F(StoreFileTest, APageAskingAfterThePrefetchClosesTheFileWithOneBroadcast) {
    const uint32_t id = 0x7002;
    Put(id);
    // The prefetch keeps the file open while it reads.
    EXPECT_TRUE(AskUntilReady(id, false));
    EXPECT_TRUE(IStoreFileIsOpen(id));
    EXPECT_EQ(s_ready, std::vector<uint32_t>{id});
    // Ready is final: later requests say so at once and broadcast nothing more.
    EXPECT_TRUE(StoreFileIsReady(id));
    EXPECT_EQ(s_ready.size(), 1u);
    EXPECT_FALSE(IStoreFileIsOpen(id)) << "a page's request closes what the prefetch kept open";

    const uint32_t other = 0x7003;
    Put(other);
    StoreFileRequest(other, false);
    EXPECT_TRUE(AskUntilReady(other, true));
    EXPECT_FALSE(IStoreFileIsOpen(other)) << "closed once read";
    EXPECT_EQ(s_ready, (std::vector<uint32_t>{id, other}));
    StoreFileFreeAll();
    EXPECT_EQ(IStoreFileCount(), 0u);
    // A new visit asks the download module again.
    uint32_t before = Probe();
    StoreFileRequest(other, true);
    EXPECT_EQ(Probe(), before + 2);
}

TEST_F(StoreFileTest, ThePrefetchSkipsRowsOfAnotherLocale) {
    uint32_t locale = StoreGetLocale();
    std::set<uint32_t> offered, foreign;
    for (unsigned category = 0; category < ConstStoreGetCategoryCount() && category < 2; ++category) {
        const ConstStoreCategory& rows = *ConstStoreGetCategory(category);
        StoreFilePrefetch(rows);
        for (uint32_t slot = rows.first; slot <= rows.last; ++slot) {
            const ConstStoreItem* item = ConstStoreGetSortedItem(slot);
            bool own = item->locale == 0 || item->locale == locale;
            for (uint32_t id : {item->picture, item->previewFiles[0], item->previewFiles[1], item->previewFiles[2]})
                if (id)
                    (own ? offered : foreign).insert(id);
        }
    }
    ASSERT_FALSE(offered.empty());
    for (uint32_t id : offered)
        EXPECT_TRUE(IStoreFileIsCached(id)) << id;
    unsigned skipped = 0;
    for (uint32_t id : foreign)
        if (!offered.count(id)) {
            EXPECT_FALSE(IStoreFileIsCached(id)) << id;
            ++skipped;
        }
    EXPECT_GT(skipped, 0u) << "the table has rows of other locales";
    EXPECT_FALSE(IStoreFileIsCached(0));
}

}  // namespace
