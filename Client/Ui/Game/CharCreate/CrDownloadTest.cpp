// The preview's downloads: the readiness cache over a real data archive (asked, requested,
// then ready once the file is there and read), and the strip's icons per waiting slot.

#include "Client/Ui/Game/CharCreate/CrDownload.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Exe/ExeFile.h"
#include "Base/Rtl/Prop.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Tests/Support/TestDataArchive.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t FILE_ID = 0x7701;

class CrDownloadTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        PropContext* context = PropContextGet();
        PropContextSet(nullptr);
        ASSERT_TRUE(m_archive.Create("CrDownloadTest"));
        PropContextSet(context);
        CrFileCacheClear();
    }
    void TearDown() override {
        CrFileCacheClear();
        UiDialogFixture::TearDown();
        PropContextSet(nullptr);
        m_archive.Close();
    }
    void WriteFile(uint32_t fileId) {
        HFile file = FileOpenId(fileId, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        const char bytes[] = "model bytes";
        ASSERT_TRUE(FileWrite(file, bytes, sizeof bytes));
        HandleClose(file);
        ASSERT_TRUE(FileArchiveWaitCommitted(m_archive.Get()));
    }
    // The read completes on the I/O threads: asked again until it is done.
    bool ReadyWithin(uint32_t fileId, int tries) {
        for (int i = 0; i < tries; ++i) {
            if (CrFileReady(fileId, true))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TestDataArchive m_archive;
};

TEST_F(CrDownloadTest, AFileIsAskedForThenReadyOnceItIsHere) {
    EXPECT_FALSE(CrFileReady(FILE_ID, true)) << "not in the archive";
    EXPECT_EQ(CrFileCacheCount(), 1u) << "remembered, requested once";
    EXPECT_FALSE(CrFileReady(FILE_ID, true)) << "still missing: opened again, fails again";
    EXPECT_EQ(CrFileCacheCount(), 1u);
    WriteFile(FILE_ID);
    ASSERT_TRUE(ReadyWithin(FILE_ID, 1000));
    EXPECT_TRUE(CrFileCacheIsReady(FILE_ID));
    EXPECT_TRUE(CrFileReady(FILE_ID, false)) << "ready stays ready";
    // Another file is a node of its own; clearing forgets both.
    EXPECT_FALSE(CrFileReady(FILE_ID + 1, false));
    EXPECT_EQ(CrFileCacheCount(), 2u);
    CrFileCacheClear();
    EXPECT_EQ(CrFileCacheCount(), 0u);
    EXPECT_FALSE(CrFileCacheIsReady(FILE_ID));
}

TEST_F(CrDownloadTest, AFileKeptOpenIsClosedByTheClear) {
    WriteFile(FILE_ID);
    // Kept open after its read: the clear must close it (the archive then closes cleanly).
    for (int i = 0; i < 1000 && !CrFileReady(FILE_ID, false); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(CrFileCacheIsReady(FILE_ID));
    CrFileCacheClear();
    EXPECT_EQ(CrFileCacheCount(), 0u);
}

TEST(CrDownloadIcons, WeaponsHaveNoIcon) {
    const uint32_t want[9] = {CR_DOWNLOAD_NO_ICON, CR_DOWNLOAD_NO_ICON, 2, 3, 4, 5, 6, 2, 2};
    for (uint32_t slot = 0; slot < 9; ++slot)
        EXPECT_EQ(CrDownloadIcon(slot), want[slot]) << slot;
    EXPECT_EQ(CrDownloadIcon(9), CR_DOWNLOAD_NO_ICON);
}

class CrDownloadStripTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        m_strip = FrameCreate(m_parent, 0, 0, CrDownloadProc, 0, u"Download");
        ASSERT_TRUE(m_strip);
        FrameSetRect(m_strip, Vec2{0, 0}, Vec2{400, 24});
        FrameLayoutPass();
    }
    std::vector<uint32_t> Slots() {
        uint32_t slots[9] = {};
        uint32_t n = FrameSendMessage(m_strip, CR_DOWNLOAD_MSG_GET_SLOTS, (uintptr_t)slots, 0);
        return std::vector<uint32_t>(slots, slots + n);
    }
    uint32_t Icon(uint32_t slot) { return FrameGetChild(m_strip, CR_DOWNLOAD_CHILD_ICON0 + slot); }
    void Prepare(float seconds) {
        IFrameSendMessage(IFrameGet(m_strip), FRAME_MSG_PREPARE, (uintptr_t)&seconds, 0);
        FrameLayoutPass();
    }

    uint32_t m_strip = 0;
};

TEST_F(CrDownloadStripTest, IconsComeAndGoPerSlot) {
    FrameSendMessage(m_strip, CR_DOWNLOAD_MSG_ADD, 2, 0);
    FrameSendMessage(m_strip, CR_DOWNLOAD_MSG_ADD, 2, 0);  // one icon per slot
    FrameSendMessage(m_strip, CR_DOWNLOAD_MSG_ADD, 0, 0);  // a weapon: no icon
    FrameSendMessage(m_strip, CR_DOWNLOAD_MSG_ADD, 9, 0);  // no such slot
    FrameSendMessage(m_strip, CR_DOWNLOAD_MSG_ADD, 5, 0);
    EXPECT_EQ(Slots(), (std::vector<uint32_t>{2, 5}));
    ASSERT_TRUE(Icon(2));
    ASSERT_TRUE(Icon(5));
    EXPECT_FALSE(Icon(0));
    Prepare(1);
    FrameBox text = FrameGetFrameRect(FrameGetChild(m_strip, CR_DOWNLOAD_CHILD_TEXT));
    float first = (text.x1 - text.x0) + 4;
    EXPECT_NEAR(FrameGetFrameRect(Icon(2)).x0, first, 0.01f);
    EXPECT_NEAR(FrameGetFrameRect(Icon(5)).x0, first + CR_DOWNLOAD_ICON_PITCH, 0.01f);

    // The first goes: the second slides into its place over a second.
    FrameSendMessage(m_strip, CR_DOWNLOAD_MSG_REMOVE, 2, 0);
    EXPECT_EQ(Slots(), (std::vector<uint32_t>{5}));
    Prepare(0.5f);
    EXPECT_NEAR(FrameGetFrameRect(Icon(5)).x0, first + CR_DOWNLOAD_ICON_PITCH / 2, 0.01f);
    Prepare(0.5f);
    EXPECT_NEAR(FrameGetFrameRect(Icon(5)).x0, first, 0.01f);
    FrameSendMessage(m_strip, CR_DOWNLOAD_MSG_REMOVE, 5, 0);
    FrameSendMessage(m_strip, CR_DOWNLOAD_MSG_REMOVE, 5, 0);  // gone already
    EXPECT_TRUE(Slots().empty());
    // Waiting again while its old icon still fades out: one icon, the new one.
    FrameSendMessage(m_strip, CR_DOWNLOAD_MSG_ADD, 5, 0);
    EXPECT_EQ(Slots(), (std::vector<uint32_t>{5}));
    ASSERT_TRUE(Icon(5));
    EXPECT_FALSE(FrameIsDestroying(Icon(5)));
    unsigned icons = 0;
    for (uint32_t child = FrameGetRelative(m_strip, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(m_strip, FRAME_RELATION_NEXT_SIBLING, child))
        icons += FrameGetChildCode(child) == CR_DOWNLOAD_CHILD_ICON0 + 5;
    EXPECT_EQ(icons, 1u);
}

}  // namespace
