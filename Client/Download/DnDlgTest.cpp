#include "Client/Download/DnDlg.h"

#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnSplash.h"
#include "Client/Download/DnTrack.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdlib.h>
#include <thread>
#include <vector>

namespace {

TEST(DnDlgDeathTest, SettingAControlTheScreenLacksStops) {
    DnDlg dlg(DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT);
    EXPECT_DEATH(dlg.SetText(3, "text"), "control");
}

class DnDlgX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_x.Start(96))
            GTEST_SKIP() << m_x.Reason();
        ASSERT_TRUE(OsSdlAcquire());
    }
    void TearDown() override {
        if (OsSdlIsHeld())
            OsSdlRelease();
    }
    void Settle() {
        for (int i = 0; i < 60; ++i) {
            OsWindowPump(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Within a tolerance of the committed reference; MG_WRITE_REFERENCES=1 writes it.
    void CheckPicture(const TestXWindow& shown, const char* name);
    TestXvfb m_x;
};

void DnDlgX::CheckPicture(const TestXWindow& shown, const char* name) {
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(m_x.Screenshot(shown.x, shown.y, shown.width, shown.height, &pixels));
    Coord2u dims = {(uint32_t)shown.width, (uint32_t)shown.height};
    std::string path = std::string(MG_DOWNLOAD_TEST_DATA) + "/" + name;
    const char* write = getenv("MG_WRITE_REFERENCES");
    if (write && write[0] == '1') {
        void** image = GrImageCreate(GR_FORMAT_RGB_888, dims, 1, nullptr);
        MemCopy(image[0], pixels.data(), pixels.size());
        TArray<uint8_t> file;
        ASSERT_TRUE(GrImageSaveToMemory(&file, u"shot.bmp", (const void* const*)image, nullptr, GR_FORMAT_RGB_888,
                                        dims, 1));
        GrImageFree(image);
        TestWriteFile(path, std::string((const char*)file.Ptr(), file.Count()));
        return;
    }
    TestExpectMatchesReference(path, pixels, dims);
}

// The archive layer's reports make the window, move its bar and, at the last, close it.
TEST_F(DnDlgX, TheRepairWindowFollowsTheRepair) {
    DnDlgRepairProgress(1, 4);
    DnDlg* dlg = IDnDlgGetRepairWindow();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Find(DNDLG_ID_PROGRESS)->value, DNTRACK_VALUE_MAX / 4);
    DnDlgRepairProgress(3, 4);
    EXPECT_EQ(dlg->Find(DNDLG_ID_PROGRESS)->value, DNTRACK_VALUE_MAX * 3 / 4);
    TestXWindow shown;
    ASSERT_TRUE(m_x.FindWindow(ConstTxtEmbGet(52), &shown));
    EXPECT_EQ(shown.width, DNDLG_CLASSIC_WIDTH);
    Settle();
    CheckPicture(shown, "Repair.bmp");
    DnDlgRepairProgress(4, 4);
    EXPECT_EQ(IDnDlgGetRepairWindow(), nullptr);
    Settle();
    EXPECT_FALSE(m_x.HasWindow(ConstTxtEmbGet(52)));
}

}  // namespace

namespace {

// With host names that resolve to nothing the update window shows its failure screen; its
// OK button ends the update with false. The user's side runs on a thread of its own while
// the window's runs here.
TEST_F(DnDlgX, TheUpdateWindowShowsTheConnectionFailureAndOkEndsIt) {
    IoInit();
    std::filesystem::path folder = TestMakeTempFolder("DnDlgTest");
    std::string name = folder.string();
    std::u16string wide(name.begin(), name.end());
    IDnArchiveSetFolder(wide.c_str());
    ASSERT_TRUE(DnArchiveOpen(true));
    std::string settings = FileSrvStandIn::Settings(1, 1, {}, 300);
    HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
    FileWrite(file, settings.data(), (uint32_t)settings.size());
    HandleClose(file);
    DownloadSetMode(true);

    std::atomic<bool> clicked{false};
    std::thread user([&] {
        TestXWindow shown;
        if (!m_x.FindWindow(ConstTxtEmbGet(52), &shown))
            return;
        for (int i = 0; i < 500 && IDnSplashGetScreen() != DNSPLASH_SCREEN_CONNECT_FAILED; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CheckPicture(shown, "UpdateFailed.bmp");
        clicked = m_x.Click(shown.x + 416, shown.y + 232);
    });
    EXPECT_FALSE(DownloadStartUpdate(false, false, true, 0));
    user.join();
    EXPECT_TRUE(clicked);
    DownloadShutdown();
    IDnArchiveSetFolder(nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace
