#pragma once
// The loading screen's tests read texts 0 to LD_TEST_STRINGS - 1 from one string file of
// a language of its own ("s<id>", language 0 unless a fixture has loaded that one), which
// covers every text id the screen shows.

#include "Engine/Controls/CtlTestTexts.h"

#include <string>
#include <vector>

constexpr uint32_t LD_TEST_STRINGS = 1024;

struct LdTestTexts {
    CTestTextFileLoader loader;
    std::u16string path = TestArchivePath(1000);
    std::vector<std::u16string> strings;

    void Load(uint32_t language = 0) {
        strings.clear();
        for (uint32_t id = 0; id < LD_TEST_STRINGS; ++id) {
            std::string text = "s" + std::to_string(id);
            strings.emplace_back(text.begin(), text.end());
        }
        std::vector<const char16_t*> pointers;
        for (const std::u16string& s : strings)
            pointers.push_back(s.c_str());
        if (!language) {
            CtlTestLoadStrings(&loader, path, pointers.data(), LD_TEST_STRINGS, LD_TEST_STRINGS);
            return;
        }
        TextSetDownloadFunc([](uint32_t) {}, LD_TEST_STRINGS);
        TextSetFileLoader(&loader);
        const char16_t* paths[] = {path.c_str()};
        TextSetLanguageFiles(language, 1, paths);
        CTestTextFileWriter writer;
        for (const std::u16string& s : strings)
            writer.AddUtf16(s);
        loader.AddFile(path, writer.Bytes());
        TextSetLanguage(language);
    }
};
