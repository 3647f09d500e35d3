#pragma once
// The controls' screen tests read their texts from one string file of language 0, handed to
// the text system by the test loader. The text system keeps the loader and the path, so both
// must outlive the test.

#include "Engine/Text/Text.h"
#include "Tests/Support/TestTextFiles.h"

#include <stdint.h>
#include <string>

// Texts 0 to count - 1; the file's record, for a test that changes how it is served.
inline CTestTextFileLoader::File& CtlTestLoadStrings(CTestTextFileLoader* loader, const std::u16string& path,
                                                     const char16_t* const* strings, uint32_t count,
                                                     uint32_t stringsPerFile = 32) {
    TextSetDownloadFunc([](uint32_t) {}, stringsPerFile);
    TextSetFileLoader(loader);
    const char16_t* paths[] = {path.c_str()};
    TextSetLanguageFiles(0, 1, paths);
    CTestTextFileWriter writer;
    for (uint32_t id = 0; id < count; ++id)
        writer.AddUtf16(strings[id]);
    CTestTextFileLoader::File& file = loader->AddFile(path, writer.Bytes());
    TextSetLanguage(0);
    return file;
}
