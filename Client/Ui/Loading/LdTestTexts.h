#pragma once
// The loading screen's tests read texts 0 to LD_TEST_STRINGS - 1 from one string file of
// language 0 ("s<id>"), which covers every text id the screen shows.

#include "Engine/Controls/CtlTestTexts.h"

#include <string>
#include <vector>

constexpr uint32_t LD_TEST_STRINGS = 1024;

struct LdTestTexts {
    CTestTextFileLoader loader;
    std::u16string path = TestArchivePath(1000);
    std::vector<std::u16string> strings;

    void Load() {
        strings.clear();
        for (uint32_t id = 0; id < LD_TEST_STRINGS; ++id) {
            std::string text = "s" + std::to_string(id);
            strings.emplace_back(text.begin(), text.end());
        }
        std::vector<const char16_t*> pointers;
        for (const std::u16string& s : strings)
            pointers.push_back(s.c_str());
        CtlTestLoadStrings(&loader, path, pointers.data(), LD_TEST_STRINGS, LD_TEST_STRINGS);
    }
};
