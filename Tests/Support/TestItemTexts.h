#pragma once
// String files for the item name tests: every text id up to ITEM_TEST_STRINGS reads "t<id>",
// except the templates below, which show their arguments, so that a composed name or
// description decodes to text a test can read. Decoding runs in the current property
// context's text system, whose records are always at hand.

#include "Engine/Text/Text.h"
#include "Tests/Support/TestTextFiles.h"

#include <map>
#include <stdint.h>
#include <string>
#include <vector>

constexpr uint32_t ITEM_TEST_STRINGS_PER_FILE = 4096;
constexpr uint32_t ITEM_TEST_FILES = 25;  // ids below 102400
constexpr uint32_t ITEM_TEST_BASE_SWORD = 99000;  // "Sword"
constexpr uint32_t ITEM_TEST_LITERAL = 99001;     // its literal argument alone

inline const std::map<uint32_t, std::u16string>& ItemTestTemplates() {
    static const std::map<uint32_t, std::u16string> s_templates = {
        {2, u" | "},
        {2430, u"%str1% -%num1%"},
        {2431, u"%str1% -%num1%%%"},
        {2436, u"%str1% +%num1%"},
        {2437, u"%str1% +%num1%%%"},
        {2438, u"%str1%: %num1%"},
        {2440, u"%str1%: %num1%-%num2%"},
        {2441, u"%str2% %str1%: %num1%-%num2%"},
        {2442, u"%str1% %str2%"},
        {2443, u"%str1% %str2%"},
        {2472, u" (%str1%)"},
        {2473, u"%str1% %num1%"},
        {2475, u", "},
        {2498, u"%num1%g"},
        {2499, u"%num1%k"},
        {2500, u"%num1%k%num2%g"},
        {2501, u"%num1%k %num2%g"},
        {2503, u"Inscription: %str1%"},
        {2352, u"%str2% %str1%"},
        {2353, u"%str2% %str1% %str3%"},
        {2354, u"%str2% %str1% %str3% (dyed)"},
        {2355, u"%str1% %str2%"},
        {2356, u"%str1% %str2% (dyed)"},
        {2357, u"%num1% %str1%"},
        {2358, u"%num1% %str2% %str1%"},
        {2359, u"%num1% %str2% %str1% %str3%"},
        {2360, u"%num1% %str2% %str1% %str3% (dyed)"},
        {2361, u"%num1% %str1% %str2%"},
        {2362, u"%num1% %str1% %str2% (dyed)"},
        {56261, u"*%str1%*"},
        {37404, u"For %str1%"},
        {56363, u"%str1% (inscribed)"},
        {2372, u"Damage"},
        {2071, u"Armor"},
        {2069, u"Health"},
        {2383, u"Energy"},
        {ITEM_TEST_BASE_SWORD, u"Sword"},
        {ITEM_TEST_LITERAL, u"%str1%"},
    };
    return s_templates;
}

// Colour texts wrap their one argument in a tag that names them.
inline bool ItemTestIsColorText(uint32_t id) {
    static const uint32_t COLORS[] = {2363, 2364, 2365, 2366, 2367, 2368, 2369, 2370, 2371, 65820, 71727};
    for (uint32_t c : COLORS) {
        if (c == id)
            return true;
    }
    return false;
}

inline std::u16string ItemTestText(uint32_t id) {
    auto found = ItemTestTemplates().find(id);
    if (found != ItemTestTemplates().end())
        return found->second;
    std::string text = ItemTestIsColorText(id) ? "<c" + std::to_string(id) + ">%str1%</c>" : "t" + std::to_string(id);
    return std::u16string(text.begin(), text.end());
}

struct ItemTestTexts {
    CTestTextFileLoader loader;
    std::vector<std::u16string> paths;

    // Into the current property context's text system, language 0; extra texts take the
    // place of the fixture's.
    void Load(const std::map<uint32_t, std::u16string>& extra = {}) {
        TextSetDownloadFunc([](uint32_t) {}, ITEM_TEST_STRINGS_PER_FILE);
        TextSetFileLoader(&loader);
        std::vector<const char16_t*> pointers;
        paths.clear();
        for (uint32_t file = 0; file < ITEM_TEST_FILES; ++file)
            paths.push_back(TestArchivePath(2000 + file));
        for (uint32_t file = 0; file < ITEM_TEST_FILES; ++file) {
            CTestTextFileWriter writer;
            for (uint32_t i = 0; i < ITEM_TEST_STRINGS_PER_FILE; ++i) {
                uint32_t id = file * ITEM_TEST_STRINGS_PER_FILE + i;
                auto found = extra.find(id);
                writer.AddUtf16(found != extra.end() ? found->second : ItemTestText(id));
            }
            loader.AddFile(paths[file], writer.Bytes());
            pointers.push_back(paths[file].c_str());
        }
        TextSetLanguageFiles(0, ITEM_TEST_FILES, pointers.data());
        TextSetLanguage(0);
    }

    struct Result {
        std::u16string text;
        bool done = false;
    };
    static void OnDecoded(uintptr_t arg, const char16_t* text) {
        Result* r = (Result*)arg;
        r->text = text;
        r->done = true;
    }

    // The decoded text; "(none)" for null.
    static std::u16string Decode(const char16_t* coded) {
        if (!coded)
            return u"(none)";
        Result result;
        TextDecodeAsync(coded, OnDecoded, (uintptr_t)&result);
        for (unsigned i = 0; i < 20 && !result.done; ++i)
            TextCacheTick(200);
        if (!result.done) {
            TextDecodeCancel(OnDecoded, (uintptr_t)&result);
            return u"(pending)";
        }
        return result.text;
    }
};

// Coded text of a base name that decodes to the literal text, laid out as the server sends
// it, so that it needs no text context.
inline std::u16string ItemTestCodedName(const char16_t* literal) {
    TArray<char16_t> buffer;
    TextEncodeValue(&buffer, ITEM_TEST_LITERAL);
    buffer.Add((char16_t)(WORD_VALUE_BASE + TEXT_PARAM_STR1));
    for (const char16_t* c = literal; *c; ++c)
        buffer.Add(*c);
    buffer.Add(TERM_INTERMEDIATE);
    buffer.Add(TERM_FINAL);
    return buffer.Ptr();
}
