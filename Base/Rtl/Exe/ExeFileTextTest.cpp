#include "Base/Rtl/Exe/ExeFileText.h"

#include "Base/Rtl/Mem.h"
#include "Tests/Support/TestSupport.h"

#include <string>

// A heap block of the bytes with two zero bytes after them, as whole-file reads leave it.
static void* HeapBytes(const std::string& bytes) {
    uint8_t* data = (uint8_t*)MEM_ALLOC(bytes.size() + 2, 0);
    MemCopy(data, bytes.data(), bytes.size());
    data[bytes.size()] = data[bytes.size() + 1] = 0;
    return data;
}

TEST(ExeFileText, EveryFormBecomesMarkedUtf16) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;  // after the mark
        unsigned textBytes;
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
        unsigned textBytes = 0;
        char16_t* text = ExeFileBytesToText(HeapBytes(c.bytes), (unsigned)c.bytes.size(), &textBytes);
        EXPECT_EQ(text[0], UNICODE_BOM) << c.name;
        EXPECT_EQ(std::u16string(text + 1), c.text) << c.name;
        EXPECT_EQ(textBytes, c.textBytes) << c.name;
        MemFree(text);
    }
}

TEST(ExeFileText, MarkedUtf16IsTakenAsItIs) {
    void* data = HeapBytes(std::string("\xFF\xFEx\0", 4));
    unsigned textBytes;
    EXPECT_EQ(ExeFileBytesToText(data, 4, &textBytes), data);
    MemFree(data);
}
