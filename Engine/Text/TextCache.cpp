#include "Engine/Text/TextCache.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Text/TextContext.h"
#include "Engine/Text/TextFile.h"

#define arrsize(a) (sizeof(a) / sizeof((a)[0]))

// The answer to a string id that no file holds: an empty UTF-16 text.
static const uint8_t EMPTY_RECORD[sizeof(StringHeader)] = {sizeof(StringHeader), 0, 0, 0, 16, 0};

static TextCache* CacheGet() {
    return &TextContextGet()->m_cache;
}

static unsigned RecordBytes(const uint8_t* record) {
    return StringHeaderRead(record).bytes;
}

static void FreeEntry(TextCache* cache, TextCacheEntry* entry) {
    cache->m_entryHash.Unlink(entry);
    MemFree(entry->record);
    delete entry;
}

void TextCacheDestroy(TextCache* cache) {
    while (TextCacheEntry* entry = cache->m_entryHash.Head())
        FreeEntry(cache, entry);
    for (TArray<TextFileEntry>& files : cache->m_fileArray) {
        for (unsigned i = 0; i < files.Count(); ++i) {
            if (files[i].file)
                cache->m_loader->Close(files[i].file);
        }
        files.Clear();
    }
    cache->m_readyList.UnlinkAll();
    cache->m_pendingList.UnlinkAll();
}

void TextCacheSetDownloadFunc(TextDownloadFunc func, uint32_t stringsPerFile) {
    TextCache* cache = CacheGet();
    cache->m_downloadFunc = func;
    cache->m_stringsPerFile = stringsPerFile;
}

void TextCacheSetLanguageFiles(uint32_t language, unsigned count, const char16_t* const* paths) {
    TextCache* cache = CacheGet();
    ASSERT(language < LANGUAGES);
    auto& m_fileArray = cache->m_fileArray;
    ASSERT(!m_fileArray[language].Count());
    const uint32_t m_stringsPerFile = cache->m_stringsPerFile;
    ASSERT(m_stringsPerFile);
    // Set once: the pending list links these entries where they lie.
    m_fileArray[language].SetCountZero(count);
    for (unsigned i = 0; i < count; ++i) {
        TextFileEntry& file = m_fileArray[language][i];
        file.path = paths[i];
        file.language = language;
        file.firstId = i * m_stringsPerFile;
        file.endId = (i + 1) * m_stringsPerFile;
    }
}

void TextCacheSetFileLoader(CTextFileLoader* loader) {
    TextCache* cache = CacheGet();
    ASSERT(!cache->m_pendingList.Head());
    cache->m_loader = loader;
}

static TextCacheEntry* FindEntry(TextCache* cache, uint32_t language, uint32_t stringId) {
    return cache->m_entryHash.Find(TextCacheKey{stringId, language});
}

static TextCacheEntry* CreateEntry(TextCache* cache, uint32_t language, uint32_t stringId) {
    TextCacheEntry* entry = new TextCacheEntry();
    entry->stringId = stringId;
    entry->language = language;
    cache->m_entryHash.Add(entry);
    return entry;
}

// Marks the entry used now: it moves to the end of the full list.
static void TouchEntry(TextCache* cache, TextCacheEntry* entry) {
    entry->lastUse = cache->m_clock;
    cache->m_entryHash.Unlink(entry);
    cache->m_entryHash.Add(entry);
}

static void StoreRecord(TextCache* cache, uint32_t language, uint32_t stringId, const uint8_t* record) {
    const unsigned bytes = RecordBytes(record);
    TextCacheEntry* entry = FindEntry(cache, language, stringId);
    if (!entry) {
        // Empty texts are not kept unless asked for.
        if (bytes <= sizeof(StringHeader))
            return;
        entry = CreateEntry(cache, language, stringId);
    }
    TouchEntry(cache, entry);
    if (entry->record)
        return;
    entry->record = (uint8_t*)MEM_ALLOC(bytes, 0);
    MemCopy(entry->record, record, bytes);
}

static void DeliverEntry(TextCache* cache, TextCacheEntry* entry) {
    ASSERT(entry->record);
    // A handler may start decodes whose ticks age entries: this one counts as used now.
    entry->lastUse = cache->m_clock;
    while (entry->waiters.Count()) {
        TextCacheWaiter* waiter = entry->waiters.Pop();
        waiter->onRecord(waiter, entry->stringId, entry->record);
    }
    entry->waiters.Clear();
    cache->m_readyList.Unlink(entry);
}

void TextCacheRequest(uint32_t language, uint32_t index, TextCacheWaiter* waiter) {
    TextCache* cache = CacheGet();
    auto& m_fileArray = cache->m_fileArray;
    const uint32_t m_stringsPerFile = cache->m_stringsPerFile;
    ASSERT(language < arrsize(m_fileArray));
    // Coded text from the servers may name any string id: one that no file holds reads as
    // an empty text. A language without files is the program's own mistake.
    const bool beyondFiles = m_fileArray[language].Count() && index / m_stringsPerFile >= m_fileArray[language].Count();
    if (!beyondFiles)
        ASSERT(index < m_stringsPerFile * m_fileArray[language].Count());

    TextCacheEntry* entry = FindEntry(cache, language, index);
    if (!entry) {
        entry = CreateEntry(cache, language, index);
        if (beyondFiles) {
            LogWrite(LOG_TYPE_ERROR, "Text: string %u lies beyond the string files of language %u", index, language);
            entry->record = (uint8_t*)MEM_ALLOC(sizeof(EMPTY_RECORD), 0);
            MemCopy(entry->record, EMPTY_RECORD, sizeof(EMPTY_RECORD));
        }
    }
    TouchEntry(cache, entry);
    entry->waiters.Add(waiter);
    if (entry->record)
        cache->m_readyList.Link(entry);
    else
        cache->m_pendingList.Link(&m_fileArray[language][index / m_stringsPerFile]);
}

// Reads the whole file into the cache; false when a record is malformed.
static bool ReadRecords(TextCache* cache, TextFileEntry* file, const uint8_t* data, unsigned bytes) {
    unsigned offset = 0;
    for (uint32_t id = file->firstId; id < file->endId; ++id) {
        unsigned recordBytes = StringRecordCheck(data, bytes, offset);
        if (!recordBytes) {
            LogWrite(LOG_TYPE_ERROR, "Invalid text string file data at language %u string %u", file->language, id);
            return false;
        }
        StoreRecord(cache, file->language, id, data + offset);
        offset += recordBytes;
    }
    return true;
}

// Polls once every 32 ms for the first 256 ms of waiting, then once every 128 ms.
static bool IsPollDue(TextFileEntry* file, uint32_t elapsedMs) {
    const uint32_t before = file->elapsed;
    const uint32_t after = before + elapsedMs;
    file->elapsed = after;
    if (!before)
        return true;
    const uint32_t step = before <= 256 ? 31 : 127;
    return ((before ^ after) & ~step) != 0;
}

static void PollFile(TextCache* cache, TextFileEntry* file, uint32_t elapsedMs) {
    if (!IsPollDue(file, elapsedMs))
        return;
    CTextFileLoader* loader = cache->m_loader;
    if (!loader)
        return;
    if (uint32_t fileId = loader->GetArchiveFileId(file->path); fileId && !file->downloadRequested) {
        file->downloadRequested = 1;
        ASSERT(cache->m_downloadFunc);
        cache->m_downloadFunc(fileId);
    }
    if (!file->file) {
        file->file = loader->Open(file->path);
        if (!file->file)
            return;
    }
    if (!loader->IsReadDone(file->file))
        return;

    unsigned bytes = 0;
    const uint8_t* data = loader->ReadAll(file->file, &bytes);
    bool read = ReadRecords(cache, file, data, bytes);
    loader->ReleaseData(file->file, data);
    loader->Close(file->file);
    file->file = nullptr;
    file->elapsed = 0;
    cache->m_pendingList.Unlink(file);
    if (!read)
        return;

    // A handler may ask for an empty record of this file that was not kept: its entry has no
    // record yet and waits for the file's next read, which the request queued.
    for (uint32_t id = file->firstId; id < file->endId; ++id) {
        TextCacheEntry* entry = FindEntry(cache, file->language, id);
        if (entry && entry->record)
            DeliverEntry(cache, entry);
    }
}

static void AgeEntries(TextCache* cache) {
    for (unsigned freed = 0; freed < TEXT_CACHE_AGE_FREE_MAX; ++freed) {
        TextCacheEntry* entry = cache->m_entryHash.Head();
        if (!entry || !entry->record || entry->waiters.Count() || cache->m_clock - entry->lastUse <= TEXT_CACHE_AGE_MS)
            return;
        FreeEntry(cache, entry);
    }
}

void TextCachePump(uint32_t elapsedMs) {
    TextCache* cache = CacheGet();
    cache->m_clock += elapsedMs;
    AgeEntries(cache);
    for (TextFileEntry* file = cache->m_pendingList.Head(); file;) {
        TextFileEntry* next = cache->m_pendingList.Next(file);
        PollFile(cache, file, elapsedMs);
        // Records delivered by the poll may have started decodes whose own ticks read the
        // next file already.
        if (next && !next->m_pendingLink.IsLinked())
            break;
        file = next;
    }
    while (TextCacheEntry* entry = cache->m_readyList.Head())
        DeliverEntry(cache, entry);
}
