#include "Client/Download/DnArchive.h"

#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Os/Linux/OsPatchTestHome.h"
#include "Base/Rtl/Str.h"
#include "Client/Download/DnTestSupport.h"
#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::u16string Ini(const char* body) {
    std::u16string text(1, u'\xFEFF');
    text += u"[CDROM]\r\n";
    for (const char* p = body; *p; ++p)
        text.push_back((char16_t)*p);
    return text;
}

TEST(DnArchiveDiscInfo, ValuesDefaultAndAreRead) {
    DnDiscInfo info;
    std::u16string text = Ini("Bytes=1000,5000\r\nDisc=2,3\r\nChapter=4\r\n");
    ASSERT_TRUE(DnArchiveParseDiscInfo(text.c_str(), (unsigned)text.size(), &info));
    EXPECT_EQ(info.discBytes, 1000u);
    EXPECT_EQ(info.seriesBytes, 5000u);
    EXPECT_EQ(info.disc, 2u);
    EXPECT_EQ(info.discCount, 3u);
    EXPECT_EQ(info.chapter, 4u);
    text = Ini("");
    ASSERT_TRUE(DnArchiveParseDiscInfo(text.c_str(), (unsigned)text.size(), &info));
    EXPECT_EQ(info.disc, 1u);
    EXPECT_EQ(info.discCount, 1u);
    EXPECT_EQ(info.discBytes, 1u);
    EXPECT_EQ(info.seriesBytes, 1u);
    EXPECT_EQ(info.chapter, 0u);
}

// The description comes from a disc: values no series can have fail it instead of driving
// the installation (a division by zero bytes, a loop over four thousand million discs).
TEST(DnArchiveDiscInfo, ValuesNoSeriesCanHaveFailTheDescription) {
    const char* cases[] = {
        "Disc=0,1", "Disc=1,0", "Disc=3,2", "Disc=1,4000000000", "Bytes=0,100", "Bytes=100,0", "Bytes=200,100",
    };
    for (const char* body : cases) {
        std::u16string text = Ini(body);
        DnDiscInfo info;
        EXPECT_FALSE(DnArchiveParseDiscInfo(text.c_str(), (unsigned)text.size(), &info)) << body;
    }
}

TEST(DnArchiveDiscInfo, TheDiscBarStopsAtOneHundred) {
    const struct {
        uint64_t start, done, total, disc, series;
        unsigned percent;
    } cases[] = {
        {0, 0, 100, 600, 1000, 0},      {0, 50, 100, 600, 1000, 30},  {600, 100, 200, 400, 1000, 80},
        {600, 200, 200, 400, 1000, 100}, {5, 90, 100, 10, 10, 100},    {0, 10, 0, 10, 10, 0},
        {0, 1, 1, 1, 0, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IDnArchiveDiscPercent(c.start, c.done, c.total, c.disc, c.series), c.percent)
            << c.start << " " << c.done;
}

// Installation discs in a folder of their own: "media/CDROM.ini" describes the disc in the
// drive, whose archives are in "media/Data"; the product's registry names that folder.
class DnDiscX : public DnTestX {
protected:
    DnDiscX() : m_home("DnDiscTest") {}
    void SetUp() override {
        DnTestX::SetUp();
        if (IsSkipped())
            return;
        OpenArchive("DnDiscArchive");
        m_media = m_home.Root() / "media";
        std::filesystem::create_directories(m_media / "Data");
        OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
        ASSERT_NE(key, nullptr);
        std::string data = (m_media / "Data").string(), program = (m_home.Root() / "game/Tn").string();
        OsRegWriteString(key, u"CD", std::u16string(data.begin(), data.end()).c_str());
        OsRegWriteString(key, u"Path", std::u16string(program.begin(), program.end()).c_str());
        OsRegClose(key);
    }
    void TearDown() override {
        DnArchiveClose();
        DnTestX::TearDown();
    }
    void Describe(const std::string& body) {
        std::u16string text = Ini(body.c_str());
        std::string bytes;
        for (char16_t c : text) {
            bytes.push_back((char)c);
            bytes.push_back((char)(c >> 8));
        }
        TestWriteFile(m_media / "CDROM.ini", bytes);
    }
    void MakeDisc(const char* name, const std::vector<uint32_t>& ids) {
        std::string path = (m_media / "Data" / name).string();
        std::u16string wide(path.begin(), path.end());
        HArchive archive = FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        ASSERT_TRUE(archive);
        for (uint32_t id : ids) {
            HFile file = FileOpenArchiveId(archive, id, 0, FILE_OPEN_WRITE, nullptr);
            ASSERT_TRUE(file);
            std::string bytes = "file " + std::to_string(id);
            FileWrite(file, bytes.data(), (uint32_t)bytes.size());
            HandleClose(file);
        }
        FileArchiveWaitCommitted(archive);
        HandleClose(archive);
    }
    std::string Chapter(const char16_t* name) {
        OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
        char16_t value[64] = {};
        OsRegReadString(key, name, 64, value);
        OsRegClose(key);
        return std::string(value, value + StrLen(value));
    }
    // The user's side: waits for the prompt, fixes the disc, presses OK.
    std::thread User(std::function<void()> insert, const char* picture) {
        return std::thread([=, this] {
            TestXWindow prompt;
            if (!m_x.FindWindow(DnTestTitle(), &prompt, 20000, 360))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (picture)
                CheckPicture(prompt, picture);
            insert();
            m_clicked = m_x.Click(prompt.x + 300, prompt.y + 110);
        });
    }

    TestHome m_home;
    std::filesystem::path m_media;
    std::atomic<bool> m_clicked{false};
};

// Disc 1 is "Tn.dat", disc 2 "Tn2.dat"; the second is asked for, and the chapter recorded.
TEST_F(DnDiscX, TheDiscsAreCopiedOneAfterTheOtherAndTheChapterIsRecorded) {
    Describe("Bytes=600,1000\r\nDisc=1,2\r\nChapter=3\r\n");
    MakeDisc("Tn.dat", {0x100, 0x101});
    std::thread user = User(
        [&] {
            Describe("Bytes=400,1000\r\nDisc=2,2\r\nChapter=3\r\n");
            MakeDisc("Tn2.dat", {0x200});
        },
        "DiscPrompt.bmp");
    EXPECT_TRUE(DnArchiveInstallFromDisc());
    user.join();
    EXPECT_TRUE(m_clicked);
    for (uint32_t id : {0x100u, 0x101u, 0x200u})
        EXPECT_TRUE(FileArchiveHasFile(nullptr, id, 0)) << id;
    EXPECT_EQ(Chapter(u"Chapter 3"), "1");
}

// A description of another disc, or of another chapter, brings the prompt back.
TEST_F(DnDiscX, ADescriptionOfAnotherDiscBringsThePromptBack) {
    Describe("Bytes=600,1000\r\nDisc=2,2\r\nChapter=3\r\n");
    MakeDisc("Tn.dat", {0x100});
    std::thread user = User([&] { Describe("Bytes=1000,1000\r\nDisc=1,1\r\nChapter=3\r\n"); }, nullptr);
    EXPECT_TRUE(DnArchiveInstallFromDisc());
    user.join();
    EXPECT_TRUE(m_clicked);
    EXPECT_TRUE(FileArchiveHasFile(nullptr, 0x100, 0));
}

TEST_F(DnDiscX, WithoutADiscFolderThereIsNothingToInstall) {
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
    OsRegWriteString(key, u"CD", u"");
    OsRegClose(key);
    EXPECT_TRUE(DnArchiveInstallFromDisc());
    EXPECT_FALSE(m_x.HasWindow(DnTestTitle()));
    EXPECT_EQ(Chapter(u"Chapter 0"), "");
}

}  // namespace
