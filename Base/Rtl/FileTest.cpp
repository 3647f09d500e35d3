#include "Base/Rtl/File.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Tests/Support/TestSupport.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string TempFile(const char* name, const std::string& contents) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

TEST(FileTest, ReadsAStandAloneFileWhole) {
    const std::string contents("record\0file", 11);
    std::string path = TempFile("FileTest-read.bin", contents);
    uint32_t error = 99;
    HFile file = FileOpenPath(Wide(path).c_str(), FILE_OPEN_READ, &error);
    ASSERT_TRUE(file);
    EXPECT_EQ(error, FILE_SUCCESS);
    EXPECT_EQ(FileGetSize(file), contents.size());
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string((const char*)data, bytes), contents);
    FileReleaseData(file, data);
    HandleClose(file);
    std::remove(path.c_str());
}

TEST(FileTest, MissingFileGivesTheSystemError) {
    std::string path = ::testing::TempDir() + "FileTest-missing.bin";
    std::remove(path.c_str());
    uint32_t error = 0;
    EXPECT_FALSE(FileOpenPath(Wide(path).c_str(), FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_NOT_FOUND);
}

TEST(FileDeathTest, BuffersMustBeReleasedBeforeClosing) {
    std::string path = TempFile("FileTest-locked.bin", "abc");
    EXPECT_ASSERT(
        {
            HFile file = FileOpenPath(Wide(path).c_str(), FILE_OPEN_READ, nullptr);
            uint32_t bytes;
            FileReadAll(file, &bytes);
            HandleClose(file);
        },
        "!m_lockCount");
    EXPECT_ASSERT(FileOpenPath(nullptr, FILE_OPEN_READ, nullptr), "path");
    std::remove(path.c_str());
}

}  // namespace
