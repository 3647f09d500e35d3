#include "Base/Rtl/File.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Tests/Support/TestSupport.h"

#include <cstdio>
#include <functional>
#include <fstream>
#include <string>

namespace {

std::string TempFile(const char* name, const std::string& contents) {
    std::string path = TestRunPath(name);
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
    std::string path = TestRunPath("FileTest-missing.bin");
    std::remove(path.c_str());
    uint32_t error = 0;
    EXPECT_FALSE(FileOpenPath(Wide(path).c_str(), FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_NOT_FOUND);
}

TEST(FileTest, EveryTextFormBecomesMarkedUtf16) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;  // after the mark
        uint32_t textBytes;
    };
    const Case cases[] = {
        {"UTF-16 with its mark", std::string("\xFF\xFE-\0l\0o\0g\0", 10), u"-log", 10},
        {"UTF-16 swapped", std::string("\xFE\xFF\0-\0l\0o\0g", 10), u"-log", 10},
        {"UTF-16 swapped, odd length", std::string("\xFE\xFF\0-\0", 5), u"-", 5},
        {"UTF-8", "-name=J\xC3\xBCrgen", u"-name=J\u00FCrgen", 2 * 13 + 2},
        {"UTF-8 with its own mark", "\xEF\xBB\xBF-log", u"-log", 2 * 7 + 2},
        {"UTF-8 up to a zero byte", std::string("-a\0-b", 5), u"-a", 2 * 5 + 2},
        {"one byte", "x", u"x", 4},
        {"nothing", "", u"", 2},
    };
    for (const Case& c : cases) {
        std::string path = TempFile("FileTest-text.txt", c.bytes);
        HFile file = FileOpenPath(Wide(path).c_str(), FILE_OPEN_READ, nullptr);
        ASSERT_TRUE(file) << c.name;
        uint32_t textBytes = 0;
        char16_t* text = FileReadText(file, &textBytes);
        EXPECT_EQ(text[0], 0xFEFF) << c.name;
        EXPECT_EQ(std::u16string(text + 1), c.text) << c.name;
        EXPECT_EQ(textBytes, c.textBytes) << c.name;
        FileReleaseData(file, text);
        HandleClose(file);
        std::remove(path.c_str());
    }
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

// Each misuse stops with the check's own text, not the way the code reaches the member.
TEST(FileDeathTest, AccessAndArchiveChecksNameTheirMembers) {
    std::string path = TempFile("FileTest-checks.bin", "abc");
    std::u16string wide = Wide(path);
    std::u16string archivePath = Wide(TestRunPath("FileTest-checks.dat"));
    auto openRead = [&] { return FileOpenPath(wide.c_str(), FILE_OPEN_READ, nullptr); };
    auto openWrite = [&] { return FileOpenPath(wide.c_str(), FILE_OPEN_WRITE, nullptr); };
    struct Case {
        const char* what;
        std::function<void()> misuse;
        const char* expression;
    };
    const Case cases[] = {
        {"writing a file opened for reading", [&] { FileWrite(openRead(), "x", 1); }, "m_flags & FILE_OPEN_WRITE"},
        {"reading a file opened for writing",
         [&] {
             uint32_t bytes;
             FileReadAll(openWrite(), &bytes);
         },
         "m_flags & FILE_OPEN_READ"},
        {"releasing into a file opened for writing", [&] { FileReleaseData(openWrite(), nullptr); },
         "m_flags & FILE_OPEN_READ"},
        {"asking a file opened for writing whether its read is done", [&] { FileIsReadDone(openWrite()); },
         "m_flags & FILE_OPEN_READ"},
        {"releasing more than was read", [&] { FileReleaseData(openRead(), nullptr); }, "m_lockCount"},
        {"a stand-alone file as the default archive", [&] { FileSetDefaultArchive(openRead()); }, "m_archive"},
        {"registering a stand-alone file", [&] { FileRegisterArchive(openRead()); }, "m_archive"},
        {"a stand-alone file as an archive", [&] { FileArchiveHasFile(openRead(), 1, 0); }, "m_archive"},
        {"no default archive", [&] { FileArchiveDelete(nullptr, 1); }, "archivePtr"},
        {"an archive handle read as a file",
         [&] {
             IoInit();
             HArchive archive = FileOpenArchive(archivePath.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                                nullptr);
             if (archive)
                 FileIsReadDone(archive);
         },
         "m_fileId"},
    };
    for (const Case& c : cases)
        EXPECT_ASSERT(c.misuse(), c.expression) << c.what;
    std::remove(path.c_str());
    std::remove(std::string(archivePath.begin(), archivePath.end()).c_str());
}

}  // namespace
