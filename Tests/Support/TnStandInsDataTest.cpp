// The stand-in's share of the generated world: files the download can carry are served and
// listed in the dependency table; the ones under ids no download may carry (the font table's
// and the licence table's files) are written into the run folder's archive instead, where the
// program's font loader and agreement dialog open them.

#include "Base/Rtl/File.h"
#include "Client/Const/Const.h"
#include "Client/Const/Programmer/ConstEula.h"
#include "Client/Const/Programmer/ConstFont.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TnStandIns.h"
#include "Tests/Support/TnStandInsData.h"
#include "Tests/Support/TnWorldFiles.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class TnStandInsDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(TnWorldFilesRead(TnStandIns::WorldData(), &m_files, &error)) << error;
    }
    std::vector<TnWorldFile> m_files;
};

// No placeholder id reaches the dependency table (the file client would refuse each with an
// error line), and every other file is served.
TEST_F(TnStandInsDataTest, OnlyDownloadableFilesAreServed) {
    FileSrvStandIn server({1});
    std::string table;
    std::vector<uint32_t> served = TnStandInsServeWorld(TnStandIns::WorldData(), &server, &table);
    unsigned placeholders = 0;
    for (const TnWorldFile& file : m_files)
        placeholders += ConstFileIdIsPlaceholder(file.baseId);
    EXPECT_GT(placeholders, 0u);
    EXPECT_EQ(served.size(), m_files.size() - placeholders);
    for (uint32_t id : served)
        EXPECT_FALSE(ConstFileIdIsPlaceholder(id)) << std::hex << id;
    EXPECT_EQ(TnStandIns::WorldFiles(), served);
    for (size_t at = 0; at + 4 <= table.size(); at += 4) {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
            word |= (uint32_t)(uint8_t)table[at + i] << (8 * i);
        EXPECT_LT(word, 0x80000000u) << "table word " << at / 4;
    }
}

// The installed files are in the archive under their own ids, byte for byte, and open by the
// paths the font table and the licence table name.
TEST_F(TnStandInsDataTest, TheFontsAndLicencesAreInstalledIntoTheArchive) {
    TestDataArchive archive;
    archive.MakeFolder("TnStandInsDataTest");
    ASSERT_TRUE(TnStandInsInstallWorld(TnStandIns::WorldData(), archive.Folder()));
    ASSERT_TRUE(archive.Open());
    unsigned installed = 0;
    for (const TnWorldFile& file : m_files) {
        if (ConstFileIdIsPlaceholder(file.baseId)) {
            EXPECT_EQ(archive.Read(file.baseId), file.bytes) << std::hex << file.baseId;
            ++installed;
        } else {
            EXPECT_TRUE(archive.Read(file.baseId).empty()) << "served, not installed: " << std::hex << file.baseId;
        }
    }
    EXPECT_GT(installed, 0u);
    for (const char16_t* path : {ConstFontGet(0)->files[0], ConstFontGet(39)->files[2], ConstEulaGet(0)->files[0],
                                 ConstEulaGet(6)->files[5]}) {
        HFile file = FileOpenPath(path, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
        EXPECT_TRUE(file) << std::hex << ExtractArchiveFileId(path, nullptr);
        if (file)
            HandleClose(file);
    }
}

// Without a generated world there is nothing to install, and that is no failure.
TEST_F(TnStandInsDataTest, NoWorldInstallsNothing) {
    TestDataArchive archive;
    archive.MakeFolder("TnStandInsDataTest");
    EXPECT_TRUE(TnStandInsInstallWorld(archive.Folder() / "no-world", archive.Folder()));
}

}  // namespace
