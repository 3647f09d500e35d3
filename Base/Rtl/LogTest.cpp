#include "Base/Rtl/Log.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

struct Message {
    int severity;
    std::u16string text;
    bool operator==(const Message&) const = default;
};

static std::vector<Message> ReadAll(LogQueue* logQ) {
    std::vector<Message> messages;
    int severity;
    while (const char16_t* text = LogQueueRead(logQ, &severity))
        messages.push_back({severity, text});
    EXPECT_EQ(severity, LOG_TYPE_NONE);
    return messages;
}

static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static std::u16string ToU16(const fs::path& path) {
    std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Test processes run side by side: each gets a folder of its own.
        std::random_device random;
        m_dir = fs::temp_directory_path() / ("LogTest." + std::to_string(random()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(LogTest, ReadersSeeMessagesInOrderFromWhereTheyStart) {
    LogQueue* first = LogQueueCreate(0);
    LogWrite(LOG_TYPE_DEBUG, "one %d", 1);
    LogWriteW(LOG_TYPE_ERROR, u"two %s %S", u"wide", "narrow");

    LogQueue* fromHead = LogQueueCreate(LOG_QUEUE_FLAG_FROM_HEAD);
    LogQueue* fromTail = LogQueueCreate(0);
    LogWrite(LOG_TYPE_FATAL, "three");

    const std::vector<Message> all = {
        {LOG_TYPE_DEBUG, u"one 1"}, {LOG_TYPE_ERROR, u"two wide narrow"}, {LOG_TYPE_FATAL, u"three"}};
    EXPECT_EQ(ReadAll(fromHead), all);
    EXPECT_EQ(ReadAll(fromTail), std::vector<Message>({{LOG_TYPE_FATAL, u"three"}}));
    EXPECT_EQ(ReadAll(first), all);
    EXPECT_TRUE(ReadAll(first).empty());

    LogQueueDestroy(fromHead);
    LogQueueDestroy(fromTail);
    LogQueueDestroy(first);
}

TEST_F(LogTest, ReadTextStaysValidUntilTheReadersNextRead) {
    LogQueue* logQ = LogQueueCreate(0);
    LogWrite(LOG_TYPE_PERF, "kept");
    int severity;
    const char16_t* text = LogQueueRead(logQ, &severity);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(severity, LOG_TYPE_PERF);
    for (int i = 0; i < 20; ++i)
        LogWrite(LOG_TYPE_DEBUG, "more %d", i);
    EXPECT_EQ(std::u16string(text), u"kept");
    EXPECT_EQ(ReadAll(logQ).size(), 20u);
    LogQueueDestroy(logQ);
}

TEST_F(LogTest, MessagesReadByEveryReaderAreDropped) {
    LogQueue* logQ = LogQueueCreate(0);
    LogWrite(LOG_TYPE_DEBUG, "a");
    LogWrite(LOG_TYPE_DEBUG, "b");
    ReadAll(logQ);
    // A reader from the head now finds nothing left before it.
    LogQueue* late = LogQueueCreate(LOG_QUEUE_FLAG_FROM_HEAD);
    EXPECT_TRUE(ReadAll(late).empty());
    LogQueueDestroy(late);
    LogQueueDestroy(logQ);

    // With no reader at all nothing is queued.
    LogWrite(LOG_TYPE_DEBUG, "unheard");
    logQ = LogQueueCreate(LOG_QUEUE_FLAG_FROM_HEAD);
    EXPECT_TRUE(ReadAll(logQ).empty());
    LogQueueDestroy(logQ);
}

TEST_F(LogTest, HeldWalkSeesQueuedMessagesWithoutConsumingThem) {
    LogQueue* logQ = LogQueueCreate(0);
    LogWrite(LOG_TYPE_ERROR, "first");
    LogWrite(LOG_TYPE_DEBUG, "second");
    std::vector<Message> seen;
    auto collect = [](int severity, const char16_t* text, void* param) {
        ((std::vector<Message>*)param)->push_back({severity, text});
    };
    EXPECT_TRUE(LogQueueWalkHeld(collect, &seen));
    const std::vector<Message> both = {{LOG_TYPE_ERROR, u"first"}, {LOG_TYPE_DEBUG, u"second"}};
    EXPECT_EQ(seen, both);
    EXPECT_EQ(ReadAll(logQ), both);

    seen.clear();
    EXPECT_TRUE(LogQueueWalkHeld(collect, &seen));
    EXPECT_TRUE(seen.empty());
    LogQueueDestroy(logQ);
}

TEST_F(LogTest, LongMessagesAreCutTo1023Characters) {
    LogQueue* logQ = LogQueueCreate(0);
    std::string narrow(2000, 'n');
    std::u16string wide(2000, u'w');
    LogWrite(LOG_TYPE_DEBUG, "%s", narrow.c_str());
    LogWriteW(LOG_TYPE_DEBUG, u"%s", wide.c_str());
    std::vector<Message> messages = ReadAll(logQ);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, std::u16string(1023, u'n'));
    EXPECT_EQ(messages[1].text, std::u16string(1023, u'w'));
    LogQueueDestroy(logQ);
}

static void WriteV(int severity, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    LogWriteV(severity, format, args);
    va_end(args);
}

TEST_F(LogTest, NarrowTextIsWidenedAndArgumentListsAreTaken) {
    LogQueue* logQ = LogQueueCreate(0);
    LogWrite(LOG_TYPE_DEBUG, "caf\xC3\xA9 \xF0\x9F\x98\x80");
    WriteV(LOG_TYPE_PERF, u"%u-%s", 7u, u"x");
    const std::vector<Message> expected = {{LOG_TYPE_DEBUG, u"caf\u00E9 \U0001F600"}, {LOG_TYPE_PERF, u"7-x"}};
    EXPECT_EQ(ReadAll(logQ), expected);
    LogQueueDestroy(logQ);
}

TEST_F(LogTest, ThrottledCallsDropRepeatsWithinTenSeconds) {
    static const char* const FILE_A = "a.cpp";
    static const char* const FILE_B = "b.cpp";
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
    TimeSetRealTime(126227808000000000ull, 0xFFFFF000);  // the 32-bit wrap lies inside the window
    LogQueue* logQ = LogQueueCreate(0);

    LogWriteThrottled(LOG_TYPE_ERROR, FILE_A, 10, "lost %d", 1);
    TimeAdvance(9999);
    LogWriteThrottled(LOG_TYPE_ERROR, FILE_A, 10, "lost %d", 1);
    LogWriteThrottled(LOG_TYPE_ERROR, FILE_A, 10, "lost %d", 2);
    LogWriteThrottled(LOG_TYPE_ERROR, FILE_A, 11, "lost %d", 1);
    LogWriteThrottledW(LOG_TYPE_ERROR, FILE_B, 10, u"lost %d", 1);
    TimeAdvance(1);
    LogWriteThrottled(LOG_TYPE_ERROR, FILE_A, 10, "lost %d", 1);
    // The formatted text is logged as it is: its "%" is not read again.
    LogWriteThrottled(LOG_TYPE_PERF, FILE_A, 20, "%s", "100%d");

    EXPECT_EQ(ReadAll(logQ), std::vector<Message>({{LOG_TYPE_ERROR, u"lost 1"},
                                                   {LOG_TYPE_ERROR, u"lost 2"},
                                                   {LOG_TYPE_ERROR, u"lost 1"},
                                                   {LOG_TYPE_ERROR, u"lost 1"},
                                                   {LOG_TYPE_ERROR, u"lost 1"},
                                                   {LOG_TYPE_PERF, u"100%d"}}));
    LogQueueDestroy(logQ);
    TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

TEST_F(LogTest, FileSinkWritesOneFlushedLinePerMessage) {
    fs::path path = m_dir / "Tn.log";
    unsigned number = LogFileOpen(ToU16(path).c_str());
    ASSERT_EQ(number, 1u);
    LogWrite(LOG_TYPE_DEBUG, "one");
    LogWrite(LOG_TYPE_PERF, "two %d", 2);
    LogWriteW(LOG_TYPE_ERROR, u"three \U0001F600");
    LogWrite(LOG_TYPE_FATAL, "four");
    // Read while the file is still open: every line is already on disk.
    EXPECT_EQ(ReadFile(path), "Debug: one\nPerf: two 2\nError: three \xF0\x9F\x98\x80\nFatal: four\n");
    LogFileClose(number);
    LogWrite(LOG_TYPE_DEBUG, "after");
    EXPECT_EQ(ReadFile(path).find("after"), std::string::npos);
}

TEST_F(LogTest, LogFilesAreTheOwnersOnlyAndNeverWrittenThroughALink) {
    // An older log is begun afresh, and loses any wider rights it had.
    fs::path path = m_dir / "Tn.log";
    TestWriteFile(path, "older run\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    unsigned number = LogFileOpen(ToU16(path).c_str());
    ASSERT_EQ(number, 1u);
    LogWrite(LOG_TYPE_DEBUG, "this run");
    EXPECT_EQ(ReadFile(path), "Debug: this run\n");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    LogFileClose(number);

    // A name planted in a shared folder, pointing at someone's file.
    fs::path target = m_dir / "target";
    TestWriteFile(target, "precious");
    fs::create_symlink(target, m_dir / "planted.log");
    EXPECT_EQ(LogFileOpen(ToU16(m_dir / "planted.log").c_str()), 0u);
    fs::create_symlink(m_dir / "absent", m_dir / "dangling.log");
    EXPECT_EQ(LogFileOpen(ToU16(m_dir / "dangling.log").c_str()), 0u);
    LogWrite(LOG_TYPE_DEBUG, "nowhere");
    EXPECT_EQ(ReadFile(target), "precious");
    EXPECT_FALSE(fs::exists(m_dir / "absent"));
}

TEST_F(LogTest, ClosingAFileMovesTheLastIntoItsNumber) {
    fs::path first = m_dir / "first.log";
    fs::path second = m_dir / "second.log";
    // Program paths with "\" separators are accepted too.
    std::u16string secondPath = ToU16(second);
    for (char16_t& ch : secondPath)
        if (ch == '/')
            ch = '\\';
    EXPECT_EQ(LogFileOpen(ToU16(first).c_str()), 1u);
    EXPECT_EQ(LogFileOpen(secondPath.c_str()), 2u);
    LogWrite(LOG_TYPE_DEBUG, "both");
    LogFileClose(1);
    LogFileClose(0);
    LogFileClose(2);
    LogWrite(LOG_TYPE_DEBUG, "second");
    LogFileClose(1);
    LogWrite(LOG_TYPE_DEBUG, "none");
    EXPECT_EQ(ReadFile(first), "Debug: both\n");
    EXPECT_EQ(ReadFile(second), "Debug: both\nDebug: second\n");

    EXPECT_EQ(LogFileOpen(ToU16(m_dir / "missing" / "x.log").c_str()), 0u);
}

TEST_F(LogTest, SinksCanBeRemoved) {
    LogQueue* logQ = LogQueueCreate(0);
    fs::path path = m_dir / "removed.log";
    unsigned number = LogFileOpen(ToU16(path).c_str());
    LogWrite(LOG_TYPE_DEBUG, "kept");
    LogRemoveSink(nullptr);
    LogWrite(LOG_TYPE_DEBUG, "kept too");
    EXPECT_EQ(ReadAll(logQ).size(), 2u);
    EXPECT_EQ(ReadFile(path), "Debug: kept\nDebug: kept too\n");
    LogFileClose(number);
    LogQueueDestroy(logQ);
    EXPECT_STREQ(LogGetTypeName(LOG_TYPE_PERF), "Perf");
    EXPECT_EQ(LogGetTypeName(LOG_NUM_LOGTYPES), nullptr);
}

TEST_F(LogTest, ManyThreadsLogWhileOneReads) {
    constexpr int THREADS = 8;
    constexpr int MESSAGES = 500;
    LogQueue* logQ = LogQueueCreate(0);
    std::atomic<bool> done{false};
    std::vector<unsigned> seen(THREADS);
    std::thread reader([&] {
        int severity;
        for (;;) {
            bool finished = done.load();
            while (const char16_t* text = LogQueueRead(logQ, &severity))
                ++seen[text[0] - u'a'];
            if (finished)
                break;
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < MESSAGES; ++i)
                LogWrite(LOG_TYPE_DEBUG, "%c %d", 'a' + t, i);
        });
    for (std::thread& writer : writers)
        writer.join();
    done = true;
    reader.join();
    for (unsigned count : seen)
        EXPECT_EQ(count, (unsigned)MESSAGES);
    LogQueueDestroy(logQ);
}

TEST(Log, MisuseStops) {
    EXPECT_ASSERT(LogWrite(LOG_TYPE_DEBUG, nullptr), "format");
    EXPECT_ASSERT(LogWriteW(LOG_NUM_LOGTYPES, u"x"), "severity >= 0 && severity < LOG_NUM_LOGTYPES");
    EXPECT_ASSERT(LogWrite(-1, "x"), "severity >= 0 && severity < LOG_NUM_LOGTYPES");
    EXPECT_ASSERT(LogWriteThrottled(LOG_TYPE_DEBUG, "f", 1, nullptr), "format");
    EXPECT_ASSERT(LogWriteV(LOG_TYPE_DEBUG, u"x", nullptr), "argListPtr");
    EXPECT_ASSERT(LogQueueDestroy(nullptr), "logQ");
}
