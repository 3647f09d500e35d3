// String files as the file server sends them: the text cache must read any bytes without
// stopping, keep only records that decode, and every record it delivers must decode to a
// terminated text within the record text array, enciphered or not.
// Input: one byte of flags (bit 0: decipher with the key), eight bytes of key, then the
// string file.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCache.h"
#include "Engine/Text/TextContext.h"
#include "Engine/Text/TextFile.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

// Few strings per file, so that short inputs reach the end of the walk.
constexpr uint32_t FUZZ_STRINGS_PER_FILE = 64;

static void Check(bool condition) {
    if (!condition)
        abort();
}

class CFuzzLoader : public CTextFileLoader {
public:
    const uint8_t* m_data = nullptr;
    unsigned m_bytes = 0;
    bool m_open = false;

    uint32_t GetArchiveFileId(const char16_t*) override { return 0; }
    void* Open(const char16_t*) override {
        Check(!m_open);
        m_open = true;
        return this;
    }
    bool IsReadDone(void*) override { return true; }
    const uint8_t* ReadAll(void*, unsigned* bytes) override {
        *bytes = m_bytes;
        return m_data;
    }
    void ReleaseData(void*, const uint8_t*) override {}
    void Close(void*) override {
        Check(m_open);
        m_open = false;
    }
};

struct FuzzWaiter : TextCacheWaiter {
    uint64_t key = 0;
    unsigned delivered = 0;
};

static void OnRecord(TextCacheWaiter* waiter, uint32_t, const uint8_t* record) {
    FuzzWaiter* self = (FuzzWaiter*)waiter;
    ++self->delivered;
    const char16_t* text = TextDecodeRecord(record, self->key);
    const TArray<char16_t>& words = TextContextGet()->m_recordText;
    Check(text == words.Ptr());
    Check(StrLen(text) < words.Count());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9)
        return 0;
    uint64_t key = 0;
    for (unsigned i = 0; i < 8; ++i)
        key |= (uint64_t)data[1 + i] << (8 * i);
    CFuzzLoader loader;
    loader.m_data = data + 9;
    loader.m_bytes = (unsigned)(size - 9);

    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    static const char16_t* const s_paths[] = {u"strings.dat"};
    TextSetDownloadFunc(nullptr, FUZZ_STRINGS_PER_FILE);
    TextSetLanguageFiles(0, 1, s_paths);
    TextSetFileLoader(&loader);

    FuzzWaiter waiters[4];
    const uint32_t ids[4] = {0, 1, FUZZ_STRINGS_PER_FILE - 1, FUZZ_STRINGS_PER_FILE};
    for (unsigned i = 0; i < 4; ++i) {
        waiters[i].onRecord = OnRecord;
        waiters[i].key = (data[0] & 1) ? key : 0;
        TextCacheRequest(0, ids[i], &waiters[i]);
    }
    TextCachePump(0);
    // The file is read whole or fails: all three are delivered or none.
    Check(waiters[0].delivered == waiters[2].delivered);
    Check(waiters[0].delivered <= 1);
    // No file holds that string id: an empty text answers it.
    Check(waiters[3].delivered == 1);
    Check(!loader.m_open);

    // Every record the walk accepts decodes.
    for (unsigned offset = 0, bytes; (bytes = StringRecordCheck(loader.m_data, loader.m_bytes, offset)); offset += bytes) {
        const char16_t* text = TextDecodeRecord(loader.m_data + offset, waiters[0].key);
        Check(StrLen(text) < TextContextGet()->m_recordText.Count());
    }

    PropContextSet(nullptr);
    PropContextDestroy(context);
    return 0;
}
