#pragma once
// The text cache of a text context: it fetches the string files of each language, keeps
// their records for a minute after their last use and hands them to the decodes that wait
// for them. Records arrive from the cache tick, never from inside a request. A file whose
// records are malformed delivers nothing; its waiters wait until a later request reads it
// again.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/List.h"
#include "Engine/Text/TextFileLoader.h"
#include "Engine/Text/TextLanguage.h"

#include <stdint.h>

// Called with a data-archive file id to have that file downloaded; once per file.
using TextDownloadFunc = void (*)(uint32_t fileId);

// Whoever waits for a record: called once per request with the record's bytes, header
// included, which stay valid during the call.
struct TextCacheWaiter;
using TextRecordHandler = void (*)(TextCacheWaiter* waiter, uint32_t stringId, const uint8_t* record);
struct TextCacheWaiter {
    TextRecordHandler onRecord;
};

// Records are freed this long after their last use, at most this many per tick.
constexpr uint32_t TEXT_CACHE_AGE_MS = 60000;
constexpr unsigned TEXT_CACHE_AGE_FREE_MAX = 128;
constexpr unsigned TEXT_CACHE_WAITER_GROWTH_STEP = 64;

struct TextCacheKey {
    uint32_t stringId;
    uint32_t language;

    unsigned GetHash() const { return stringId ^ (language << 24); }
    bool operator==(const TextCacheKey& other) const {
        return stringId == other.stringId && language == other.language;
    }
};

struct TextCacheEntry : TextCacheKey {
    TArray<TextCacheWaiter*> waiters{TEXT_CACHE_WAITER_GROWTH_STEP};
    uint8_t* record = nullptr;  // a copy of exactly its byte count
    uint32_t lastUse = 0;
    THashLink m_hashLink;       // its full list is in order of last use, least recent first
    TLink m_readyLink;
};

struct TextFileEntry {
    uint32_t downloadRequested = 0;
    uint32_t elapsed = 0;  // milliseconds since polling began
    const char16_t* path = nullptr;  // the caller's
    void* file = nullptr;            // the loader's, while open
    uint32_t language = 0;
    uint32_t firstId = 0;
    uint32_t endId = 0;
    TLink m_pendingLink;
};

struct TextCache {
    TextDownloadFunc m_downloadFunc;
    TList<TextCacheEntry> m_readyList{&TextCacheEntry::m_readyLink};
    THash<TextCacheEntry, TextCacheKey> m_entryHash{&TextCacheEntry::m_hashLink};
    TArray<TextFileEntry> m_fileArray[LANGUAGES];
    TList<TextFileEntry> m_pendingList{&TextFileEntry::m_pendingLink};
    uint32_t m_stringsPerFile;
    uint32_t m_clock;  // milliseconds, wrapping
    CTextFileLoader* m_loader;
};

// Every entry and file entry; an open file is closed.
void TextCacheDestroy(TextCache* cache);

// These work on the current thread's text context.
void TextCacheSetDownloadFunc(TextDownloadFunc func, uint32_t stringsPerFile);
// File i of language holds string ids i * stringsPerFile up to the next file's first.
void TextCacheSetLanguageFiles(uint32_t language, unsigned count, const char16_t* const* paths);
// The file layer's loader until set; null: files cannot be read. Set while no file is
// waiting to be read.
void TextCacheSetFileLoader(CTextFileLoader* loader);

// Asks for a record for waiter, delivered from a later tick. A string id beyond the
// language's files, which text from the servers may name, is answered with an empty record.
void TextCacheRequest(uint32_t language, uint32_t index, TextCacheWaiter* waiter);
// The tick: ages entries, polls the waiting files and delivers what is ready.
void TextCachePump(uint32_t elapsedMs);
