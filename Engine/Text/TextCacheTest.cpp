#include "Engine/Text/TextCache.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextContext.h"
#include "Engine/Text/TextFile.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t STRINGS_PER_FILE = 1024;
constexpr uint32_t FIRST_FILE_ID = 500;

std::vector<uint32_t> s_downloads;

void OnDownload(uint32_t fileId) {
    s_downloads.push_back(fileId);
}

// A decode's stand-in: keeps every text it receives, deciphered with its key.
struct Waiter : TextCacheWaiter {
    uint64_t key = 0;
    std::vector<std::pair<uint32_t, std::u16string>> received;
    std::function<void(Waiter*)> then;  // runs inside the handler, as a decode's next step

    Waiter() { onRecord = OnRecord; }
    static void OnRecord(TextCacheWaiter* waiter, uint32_t stringId, const uint8_t* record) {
        Waiter* self = static_cast<Waiter*>(waiter);
        self->received.push_back({stringId, TextDecodeRecord(record, self->key)});
        if (self->then)
            self->then(self);
    }
    std::u16string Only() const { return received.size() == 1 ? received[0].second : u"<not one record>"; }
};

std::u16string TextOf(uint32_t language, uint32_t stringId) {
    return u"text " + std::u16string(1, (char16_t)(u'A' + language)) + u" " +
           std::u16string(1, (char16_t)(0x4E00 + stringId % 1000));
}

// File index of a language: records of TextOf, every tenth one empty.
std::vector<uint8_t> WriteFile(uint32_t language, unsigned index, unsigned records = STRINGS_PER_FILE) {
    CTestTextFileWriter writer;
    for (unsigned i = 0; i < records; ++i) {
        uint32_t id = index * STRINGS_PER_FILE + i;
        if (id % 10 == 9)
            writer.AddEmpty();
        else
            writer.AddPacked(TextOf(language, id));
    }
    return writer.Bytes();
}

unsigned EntryCount() {
    unsigned count = 0;
    const auto& hash = TextContextGet()->m_cache.m_entryHash;
    for (TextCacheEntry* entry = hash.Head(); entry; entry = hash.Next(entry))
        ++count;
    return count;
}

class TextCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_downloads.clear();
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        m_log = LogQueueCreate(0);
        TextSetDownloadFunc(OnDownload, STRINGS_PER_FILE);
        TextSetFileLoader(&m_loader);
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        EXPECT_EQ(m_loader.m_openNow, 0) << "every file is closed";
        EXPECT_EQ(m_loader.m_dataHeldNow, 0) << "every read is given back";
        LogQueueDestroy(m_log);
    }

    // Language files with archive paths; those in present are in the loader already.
    void SetFiles(uint32_t language, unsigned count, std::vector<unsigned> present = {}) {
        std::vector<const char16_t*>& pointers = m_pointers[language];
        for (unsigned i = 0; i < count; ++i)
            m_paths[language].push_back(TestArchivePath(FileId(language, i)));
        for (const std::u16string& path : m_paths[language])
            pointers.push_back(path.c_str());
        TextSetLanguageFiles(language, count, pointers.data());
        for (unsigned index : present)
            m_loader.AddFile(m_paths[language][index], WriteFile(language, index));
    }
    static uint32_t FileId(uint32_t language, unsigned index) { return FIRST_FILE_ID + language * 100 + index; }

    std::vector<std::u16string> LogLines() {
        std::vector<std::u16string> lines;
        int severity;
        while (const char16_t* line = LogQueueRead(m_log, &severity))
            lines.push_back(line);
        return lines;
    }

    PropContext* m_context = nullptr;
    LogQueue* m_log = nullptr;
    CTestTextFileLoader m_loader;
    std::vector<std::u16string> m_paths[LANGUAGES];
    std::vector<const char16_t*> m_pointers[LANGUAGES];
};

}  // namespace

TEST_F(TextCacheTest, ARequestedRecordArrivesFromTheTick) {
    SetFiles(0, 3, {0, 1, 2});
    Waiter waiter;
    TextCacheRequest(0, 5, &waiter);
    EXPECT_TRUE(waiter.received.empty()) << "never from inside the request";
    TextCachePump(0);
    ASSERT_EQ(waiter.received.size(), 1u);
    EXPECT_EQ(waiter.received[0].first, 5u);
    EXPECT_EQ(waiter.received[0].second, TextOf(0, 5));
    EXPECT_EQ(s_downloads, (std::vector<uint32_t>{FileId(0, 0)}));
    EXPECT_EQ(m_loader.m_reads, 1u);

    // The file's other records are kept: no second read.
    Waiter other;
    TextCacheRequest(0, 7, &other);
    TextCachePump(0);
    EXPECT_EQ(other.Only(), TextOf(0, 7));
    EXPECT_EQ(m_loader.m_reads, 1u);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TextCacheTest, StringIdsMapToFilesAndRecords) {
    SetFiles(3, 99, {0, 1, 98});
    const uint32_t ids[] = {0, 1023, 1024, 2047, 98 * 1024, 98 * 1024 + 1023};
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        Waiter waiter;
        TextCacheRequest(3, id, &waiter);
        TextCachePump(0);
        EXPECT_EQ(waiter.Only(), id % 10 == 9 ? u"" : TextOf(3, id));
    }
    EXPECT_EQ(s_downloads, (std::vector<uint32_t>{FileId(3, 0), FileId(3, 1), FileId(3, 98)}));
}

TEST_F(TextCacheTest, EmptyRecordsAreKeptOnlyWhenAskedFor) {
    SetFiles(0, 1, {0});
    Waiter waiter;
    TextCacheRequest(0, 19, &waiter);
    TextCachePump(0);
    EXPECT_EQ(waiter.Only(), u"");
    // 1024 records, 102 of them empty; the one asked for is kept.
    EXPECT_EQ(EntryCount(), 1024u - 102u + 1u);
}

// A decode that, on its record, asks for an empty record of the same file (a coded text whose
// argument is an empty string) gets it from the file's next read; the first delivery stopped.
TEST_F(TextCacheTest, AnEmptyRecordAskedForWhileItsFileDeliversComesWithTheNextRead) {
    SetFiles(0, 1, {0});
    Waiter outer, nested;
    outer.then = [&](Waiter*) { TextCacheRequest(0, 19, &nested); };
    TextCacheRequest(0, 3, &outer);
    TextCachePump(0);
    EXPECT_EQ(outer.Only(), TextOf(0, 3));
    for (int i = 0; i < 4 && nested.received.empty(); ++i)
        TextCachePump(0);
    EXPECT_EQ(nested.Only(), u"");
}

TEST_F(TextCacheTest, WaitersOfOneRecordAreAnsweredLastFirst) {
    SetFiles(0, 1, {0});
    std::vector<int> order;
    Waiter first, second;
    first.key = second.key = 0;
    first.then = [&](Waiter*) { order.push_back(1); };
    second.then = [&](Waiter*) { order.push_back(2); };
    TextCacheRequest(0, 3, &first);
    TextCacheRequest(0, 3, &second);
    TextCachePump(0);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST_F(TextCacheTest, EncipheredRecordsAreDecodedWithTheReferencesKey) {
    const uint64_t key = 0xFEDCBA9876543210ull;
    SetFiles(0, 1);
    CTestTextFileWriter writer;
    writer.AddPacked(u"plain");
    writer.AddPacked(u"enciphered %str1%", key);
    writer.AddUtf16(u"\u79D8\u5BC6", key);
    while (writer.RecordCount() < STRINGS_PER_FILE)
        writer.AddEmpty();
    m_loader.AddFile(m_paths[0][0], writer.Bytes());

    Waiter plain, packed, utf16, wrongKey;
    packed.key = utf16.key = key;
    wrongKey.key = key ^ 1;
    TextCacheRequest(0, 0, &plain);
    TextCacheRequest(0, 1, &packed);
    TextCacheRequest(0, 2, &utf16);
    TextCacheRequest(0, 1, &wrongKey);
    TextCachePump(0);
    EXPECT_EQ(plain.Only(), u"plain");
    EXPECT_EQ(packed.Only(), u"enciphered %str1%");
    EXPECT_EQ(utf16.Only(), u"\u79D8\u5BC6");
    ASSERT_EQ(wrongKey.received.size(), 1u);
    EXPECT_NE(wrongKey.received[0].second, u"enciphered %str1%");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TextCacheTest, MalformedFilesFailTheirRecordsWithALogLine) {
    struct Case {
        const char* name;
        std::function<void(CTestTextFileWriter*)> bad;  // written as record 4
        bool truncate;                                  // the file ends inside record 4
    };
    const Case cases[] = {
        {"zero bits per character", [](CTestTextFileWriter* w) { w->AddRaw(8, 0x20, 0, {1, 2}); }, false},
        {"17 bits per character", [](CTestTextFileWriter* w) { w->AddRaw(8, 0x20, 17, {1, 2}); }, false},
        {"zero bytes, a record that does not advance", [](CTestTextFileWriter* w) { w->AddRaw(0, 0, 8, {}); }, false},
        {"shorter than its header", [](CTestTextFileWriter* w) { w->AddRaw(5, 0, 8, {}); }, false},
        {"longer than the file", [](CTestTextFileWriter* w) { w->AddRaw(60000, 0, 8, {1}); }, false},
        {"header past the end", [](CTestTextFileWriter* w) { w->AddPacked(u"cut"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_loader = CTestTextFileLoader();
        m_paths[0].clear();
        m_pointers[0].clear();
        SetUp();
        SetFiles(0, 1);
        CTestTextFileWriter writer;
        for (int i = 0; i < 4; ++i)
            writer.AddPacked(TextOf(0, i));
        size_t goodBytes = writer.Bytes().size();
        c.bad(&writer);
        for (unsigned i = 5; i < STRINGS_PER_FILE; ++i)
            writer.AddPacked(TextOf(0, i));
        std::vector<uint8_t> bytes = writer.Bytes();
        if (c.truncate)
            bytes.resize(goodBytes + 3);
        m_loader.AddFile(m_paths[0][0], bytes);

        Waiter before, after;
        TextCacheRequest(0, 2, &before);
        TextCacheRequest(0, 700, &after);
        TextCachePump(0);
        EXPECT_TRUE(before.received.empty());
        EXPECT_TRUE(after.received.empty());
        EXPECT_EQ(LogLines(), (std::vector<std::u16string>{u"Invalid text string file data at language 0 string 4"}));

        // The records before the bad one are kept; asking again delivers to both waiters.
        Waiter again;
        TextCacheRequest(0, 2, &again);
        TextCachePump(0);
        EXPECT_EQ(again.Only(), TextOf(0, 2));
        EXPECT_EQ(before.Only(), TextOf(0, 2));
        EXPECT_EQ(m_loader.m_reads, 1u);
        // A record after it reads the file again, without a second download.
        TextCacheRequest(0, 701, &again);
        TextCachePump(0);
        EXPECT_EQ(m_loader.m_reads, 2u);
        EXPECT_EQ(s_downloads.size(), 1u);
        EXPECT_EQ(LogLines().size(), 1u);
        EXPECT_TRUE(after.received.empty());
    }
}

TEST_F(TextCacheTest, StringIdsBeyondTheFilesAreAnsweredEmpty) {
    SetFiles(0, 2, {0, 1});
    const uint32_t ids[] = {2048, 100297, 0xFFFFFFFF};
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        Waiter waiter;
        TextCacheRequest(0, id, &waiter);
        EXPECT_TRUE(waiter.received.empty());
        TextCachePump(0);
        EXPECT_EQ(waiter.Only(), u"");
        std::vector<std::u16string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(u"beyond the string files"), std::u16string::npos);
    }
    EXPECT_EQ(m_loader.m_reads, 0u);
    EXPECT_TRUE(s_downloads.empty());
}

TEST_F(TextCacheTest, AFileNotYetDownloadedIsPolledAtAThrottledPace) {
    SetFiles(0, 1, {0});
    m_loader.FindFile(m_paths[0][0])->present = false;
    Waiter waiter;
    TextCacheRequest(0, 1, &waiter);
    // Ticks of 16 ms for 992 ms: polls at 0, 32, 64, ..., 256, then 384, 512, 640, 768, 896.
    for (int tick = 0; tick < 62; ++tick)
        TextCacheTick(16);
    EXPECT_EQ(m_loader.m_openFailures, 9u + 5u);
    EXPECT_EQ(s_downloads.size(), 1u) << "one download request";

    m_loader.FindFile(m_paths[0][0])->present = true;
    TextCacheTick(16);
    EXPECT_TRUE(waiter.received.empty()) << "1008 ms: no poll due";
    TextCacheTick(16);
    EXPECT_EQ(waiter.Only(), TextOf(0, 1));
    EXPECT_EQ(s_downloads.size(), 1u);
}

TEST_F(TextCacheTest, AFileIsPolledAtOnceOnlyWhenItWasNeverPolled) {
    SetFiles(0, 1, {0});
    m_loader.FindFile(m_paths[0][0])->present = false;
    Waiter waiter;
    TextCacheRequest(0, 1, &waiter);
    TextCachePump(16);
    EXPECT_EQ(m_loader.m_openFailures, 1u);
    TextCacheRequest(0, 2, &waiter);
    TextCachePump(0);
    EXPECT_EQ(m_loader.m_openFailures, 1u) << "waits for its next step";
    TextCachePump(16);
    EXPECT_EQ(m_loader.m_openFailures, 2u);
}

TEST_F(TextCacheTest, AReadInProgressIsPolledUntilDone) {
    SetFiles(0, 1, {0});
    m_loader.FindFile(m_paths[0][0])->pollsUntilRead = 2;
    Waiter waiter;
    TextCacheRequest(0, 1, &waiter);
    TextCacheTick(32);
    TextCacheTick(32);
    EXPECT_TRUE(waiter.received.empty());
    EXPECT_EQ(m_loader.m_opens, 1u) << "opened once";
    TextCacheTick(32);
    EXPECT_EQ(waiter.Only(), TextOf(0, 1));
}

TEST_F(TextCacheTest, RecordsAgeOutAMinuteAfterTheirLastUse) {
    SetFiles(0, 1, {0});
    Waiter waiter;
    TextCacheRequest(0, 1, &waiter);
    TextCachePump(0);
    const unsigned kept = EntryCount();
    TextCacheTick(60000);
    EXPECT_EQ(EntryCount(), kept) << "60000 ms is kept";
    TextCacheTick(1);
    EXPECT_EQ(EntryCount(), kept - 128) << "at most 128 per tick";
}

TEST_F(TextCacheTest, AgeingTakesThreeTicksForThreeHundredEntries) {
    SetFiles(0, 1);
    CTestTextFileWriter writer;
    for (unsigned i = 0; i < STRINGS_PER_FILE; ++i) {
        if (i < 300)
            writer.AddPacked(u"x");
        else
            writer.AddEmpty();
    }
    m_loader.AddFile(m_paths[0][0], writer.Bytes());
    Waiter waiter;
    TextCacheRequest(0, 0, &waiter);
    TextCachePump(0);
    ASSERT_EQ(EntryCount(), 300u);
    TextCacheTick(60001);
    EXPECT_EQ(EntryCount(), 172u);
    TextCacheTick(0);
    EXPECT_EQ(EntryCount(), 44u);
    TextCacheTick(0);
    EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(TextCacheTest, EntriesThatStillWaitStopTheAgeing) {
    SetFiles(0, 2, {1});
    Waiter waiting, done;
    TextCacheRequest(0, 3, &waiting);  // file 0 is not there: no record, oldest entry
    TextCacheRequest(0, 1025, &done);
    TextCachePump(0);
    EXPECT_EQ(done.Only(), TextOf(0, 1025));
    const unsigned count = EntryCount();
    TextCacheTick(120000);
    EXPECT_EQ(EntryCount(), count);
}

TEST_F(TextCacheTest, HandlersMayAskForMoreRecordsAndRunTheTick) {
    SetFiles(0, 2, {0, 1});
    Waiter inner;
    Waiter outer;
    outer.then = [&](Waiter* self) {
        if (self->received.size() == 1) {
            TextCacheRequest(0, 1030, &inner);
            TextCacheRequest(0, 4, self);
            TextCachePump(0);
        }
    };
    TextCacheRequest(0, 3, &outer);
    TextCachePump(0);
    ASSERT_EQ(outer.received.size(), 2u);
    EXPECT_EQ(outer.received[1].second, TextOf(0, 4));
    EXPECT_EQ(inner.Only(), TextOf(0, 1030));
}

TEST_F(TextCacheTest, ARecordBeingDeliveredIsNotAgedByATickInsideItsHandler) {
    SetFiles(0, 1);
    CTestTextFileWriter writer;
    writer.AddPacked(TextOf(0, 0));
    writer.AddPacked(TextOf(0, 1));
    for (unsigned i = 2; i < STRINGS_PER_FILE; ++i)
        writer.AddEmpty();
    m_loader.AddFile(m_paths[0][0], writer.Bytes());
    Waiter first;
    TextCacheRequest(0, 0, &first);
    TextCachePump(0);

    // A long frame: record 0 is requested again and a tick of 70 s delivers it; the
    // handler asks for record 1, which has aged out meanwhile, and its own tick ages what
    // is older than a minute: record 0 is in use.
    Waiter later, next;
    later.then = [&](Waiter*) {
        TextCacheRequest(0, 1, &next);
        TextCachePump(0);
    };
    TextCacheRequest(0, 0, &later);
    TextCacheTick(70000);
    EXPECT_EQ(later.Only(), TextOf(0, 0));
    EXPECT_EQ(next.Only(), TextOf(0, 1));
}

TEST_F(TextCacheTest, DestroyingTheContextClosesAFileBeingRead) {
    SetFiles(0, 1, {0});
    m_loader.FindFile(m_paths[0][0])->pollsUntilRead = 1000;
    Waiter waiter;
    TextCacheRequest(0, 1, &waiter);
    TextCachePump(0);
    EXPECT_EQ(m_loader.m_openNow, 1);
    // TearDown checks that it was closed.
}

TEST_F(TextCacheTest, WithoutALoaderFilesStayPending) {
    TextSetFileLoader(nullptr);
    SetFiles(0, 1, {0});
    Waiter waiter;
    TextCacheRequest(0, 1, &waiter);
    TextCacheTick(1000);
    EXPECT_TRUE(waiter.received.empty());
    EXPECT_EQ(m_loader.m_opens, 0u);
}

TEST_F(TextCacheTest, MisuseIsAProgramError) {
    SetFiles(0, 1, {0});
    Waiter waiter;
    EXPECT_ASSERT(TextCacheRequest(18, 0, &waiter), "language < arrsize(m_fileArray)");
    EXPECT_ASSERT(TextCacheRequest(11, 0, &waiter), "index < m_stringsPerFile * m_fileArray[language].Count()");
    EXPECT_ASSERT(SetFiles(0, 1), "!m_fileArray[language].Count()");
    EXPECT_ASSERT(TextSetLanguageFiles(18, 1, m_pointers[0].data()), "language < LANGUAGES");
    TextCacheRequest(0, 1, &waiter);
    EXPECT_ASSERT(TextSetFileLoader(nullptr), "!cache->m_pendingList.Head()");
    TextCachePump(0);
}

TEST(TextCacheDeathTest, FilesNeedTheirCountOfStringsFirst) {
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    static const char16_t* const s_paths[] = {u"strings.dat"};
    EXPECT_ASSERT(TextSetLanguageFiles(0, 1, s_paths), "m_stringsPerFile");
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

TEST_F(TextCacheTest, TheFileLayerServesStringFilesByDefault) {
    for (uint32_t fileId : {1u, 2u, 65280u, 65281u, 1000000u})
        EXPECT_EQ(TextFileLoaderGetDefault()->GetArchiveFileId(TestArchivePath(fileId).c_str()), fileId);

    const std::string path = TestRunPath("TextCacheTest-strings.dat");
    const std::vector<uint8_t> bytes = WriteFile(4, 0);
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    const std::u16string widePath(path.begin(), path.end());
    const char16_t* paths[] = {widePath.c_str()};
    TextSetFileLoader(TextFileLoaderGetDefault());
    TextSetLanguageFiles(4, 1, paths);

    Waiter waiter;
    TextCacheRequest(4, 8, &waiter);
    for (int tick = 0; tick < 5000 && waiter.received.empty(); ++tick) {
        TextCacheTick(32);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(waiter.Only(), TextOf(4, 8));
    EXPECT_TRUE(s_downloads.empty()) << "a stand-alone file is not downloaded";
    std::remove(path.c_str());
}
