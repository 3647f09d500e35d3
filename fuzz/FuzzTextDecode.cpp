// Decoding coded text from the servers against string files from the file server: any coded
// text that passes the check decodes without stopping, calls back at most once (exactly once
// unless cancelled) with a terminated text free of control characters.
// Input: one byte of flags (bit 0: cancel once TextDecodeAsync returns), one byte n, n 16-bit
// little-endian words of coded text, then the string file.

#include "Base/Rtl/Prop.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextContext.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <vector>

constexpr uint32_t FUZZ_STRINGS_PER_FILE = 64;

static void Check(bool condition) {
    if (!condition)
        abort();
}

class CFuzzLoader : public CTextFileLoader {
public:
    const uint8_t* m_data = nullptr;
    unsigned m_bytes = 0;

    uint32_t GetArchiveFileId(const char16_t*) override { return 0; }
    void* Open(const char16_t*) override { return this; }
    bool IsReadDone(void*) override { return true; }
    const uint8_t* ReadAll(void*, unsigned* bytes) override {
        *bytes = m_bytes;
        return m_data;
    }
    void ReleaseData(void*, const uint8_t*) override {}
    void Close(void*) override {}
};

static unsigned s_calls;

static void OnResult(uintptr_t, const char16_t* text) {
    ++s_calls;
    for (const char16_t* p = text; *p; ++p)
        Check(*p == u'\n' || *p >= 0x20);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const bool cancel = data[0] & 1;
    const size_t words = data[1];
    if (size < 2 + 2 * words)
        return 0;
    std::vector<char16_t> coded;
    for (size_t i = 0; i < words; ++i)
        coded.push_back((char16_t)(data[2 + 2 * i] | data[3 + 2 * i] << 8));
    coded.push_back(TERM_FINAL);

    CFuzzLoader loader;
    loader.m_data = data + 2 + 2 * words;
    loader.m_bytes = (unsigned)(size - 2 - 2 * words);

    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    static const char16_t* const s_paths[] = {u"strings.dat"};
    TextSetDownloadFunc(nullptr, FUZZ_STRINGS_PER_FILE);
    TextSetLanguageFiles(0, 1, s_paths);
    TextSetFileLoader(&loader);

    s_calls = 0;
    if (TextValidateCoded(coded.data())) {
        TextDecodeAsync(coded.data(), OnResult, 1);
        // The decode may have ended inside TextDecodeAsync already: the file is read at once.
        const unsigned before = s_calls;
        if (cancel)
            TextDecodeCancel(OnResult, 1);
        TextCacheTick(0);
        TextCacheTick(200);
        Check(s_calls <= 1);
        if (cancel)
            Check(s_calls == before);
    }

    PropContextSet(nullptr);
    PropContextDestroy(context);
    return 0;
}
