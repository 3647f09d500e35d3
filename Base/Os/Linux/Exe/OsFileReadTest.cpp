#include "Base/Os/Linux/Exe/OsFileRead.h"

#include "Base/Rtl/Mem.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

class OsFileReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        m_dir = fs::temp_directory_path() / ("OsFileReadTest." + std::to_string(random()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::u16string Write(const char* name, const std::string& bytes) {
        fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        std::string text = path.string();
        return std::u16string(text.begin(), text.end());
    }

    fs::path m_dir;
};

TEST_F(OsFileReadTest, ReadsTheWholeFileFollowedByZeros) {
    std::string big(100000, 'x');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (char)(i * 7);
    const std::string contents[] = {"", "a", std::string("\xFF\xFE-\0l\0", 6), big};
    for (const std::string& content : contents) {
        std::u16string path = Write("file.txt", content);
        unsigned bytes = 99;
        uint8_t* data = (uint8_t*)OsFileReadAll(path.c_str(), &bytes);
        ASSERT_TRUE(data) << content.size();
        ASSERT_EQ(bytes, content.size());
        EXPECT_EQ(std::string((char*)data, bytes), content);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(data[bytes + i], 0);
        MemFree(data);
    }
}

TEST_F(OsFileReadTest, ProgramPathsWithBackslashesWork) {
    std::u16string path = Write("name.rsp", "-log");
    for (char16_t& ch : path)
        if (ch == '/')
            ch = '\\';
    unsigned bytes;
    void* data = OsFileReadAll(path.c_str(), &bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(bytes, 4u);
    MemFree(data);
}

TEST_F(OsFileReadTest, WhatIsNoReadableFileGivesNull) {
    std::string dir = m_dir.string();
    const std::u16string paths[] = {
        u"",
        std::u16string(dir.begin(), dir.end()),
        std::u16string(dir.begin(), dir.end()) + u"/missing.rsp",
    };
    for (const std::u16string& path : paths) {
        unsigned bytes = 99;
        EXPECT_EQ(OsFileReadAll(path.c_str(), &bytes), nullptr);
        EXPECT_EQ(bytes, 0u);
    }
}
