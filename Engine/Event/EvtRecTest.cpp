#include "Engine/Event/EvtRec.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Install/InFolder.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtTypes.h"
#include "Tests/Support/TestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

class CCollectStream : public CEvtStream {
public:
    void Attach(EventContext*) override {}
    void Write(unsigned bytes, const void* data) override {
        writes.push_back(bytes);
        bytesSeen.insert(bytesSeen.end(), (const uint8_t*)data, (const uint8_t*)data + bytes);
    }

    std::vector<unsigned> writes;
    std::vector<uint8_t> bytesSeen;
};

struct Event {
    unsigned id;
    std::vector<uint8_t> payload;
    bool live;
};

const std::vector<Event>& SampleEvents() {
    static const std::vector<Event> s_events = {
        {EVENT_TICK, {16, 0, 0, 0}, true},
        {EVENT_MESSAGE, {1, 2, 3}, false},
        {EVENT_QUIT, {}, true},
        {EVENT_TIME_SET, std::vector<uint8_t>(300, 7), true},
        {EVENT_FRAME_REPORT, {1, 2, 3, 4, 5, 6, 7, 8}, false},
        {EVENT_MESSAGE, {}, true},
    };
    return s_events;
}

std::vector<uint8_t> Flatten(EvtRecBuffer* buffer) {
    CCollectStream stream;
    EvtRecFlush(buffer, &stream);
    return std::vector<uint8_t>(stream.bytesSeen.begin() + EVT_REC_HEADER_BYTES, stream.bytesSeen.end());
}

TEST(EvtRecTest, AppendedEventsParseBack) {
    EvtRecBuffer buffer;
    for (const Event& event : SampleEvents())
        ASSERT_TRUE(EvtRecAppend(&buffer, event.id, (unsigned)event.payload.size(), event.payload.data(), event.live));
    // id byte, a count for variable sizes, the payload
    EXPECT_EQ(buffer.used, 5u + 6 + 1 + 303 + 9 + 3);

    std::vector<uint8_t> body = Flatten(&buffer);
    ASSERT_EQ(body.size(), 327u);
    EXPECT_EQ(body[0], EVENT_TICK | HDR_ID_FLAG_SOURCE);
    EXPECT_EQ(body[5], EVENT_MESSAGE);
    EXPECT_EQ(body[6], 3);
    EXPECT_EQ(body[7], 0);

    const uint8_t* cursor = body.data();
    const uint8_t* end = cursor + body.size();
    for (const Event& expected : SampleEvents()) {
        EvtRecEvent event;
        ASSERT_EQ(EvtRecParseNext(&cursor, end, &event), EVT_REC_PARSE_OK);
        EXPECT_EQ(event.id, expected.id);
        EXPECT_EQ(event.live, expected.live);
        ASSERT_EQ(event.bytes, expected.payload.size());
        EXPECT_EQ(std::vector<uint8_t>(event.data, event.data + event.bytes), expected.payload);
    }
    EvtRecEvent event;
    EXPECT_EQ(EvtRecParseNext(&cursor, end, &event), EVT_REC_PARSE_END);
    EvtRecFree(&buffer);
}

TEST(EvtRecTest, AppendStopsAtTheLimit) {
    EvtRecBuffer buffer;
    buffer.limit = 12;
    uint32_t elapsed = 1;
    EXPECT_TRUE(EvtRecAppend(&buffer, EVENT_TICK, 4, &elapsed, true));
    EXPECT_TRUE(EvtRecAppend(&buffer, EVENT_TICK, 4, &elapsed, true));
    EXPECT_FALSE(EvtRecAppend(&buffer, EVENT_TICK, 4, &elapsed, true));
    EXPECT_TRUE(EvtRecAppend(&buffer, EVENT_QUIT, 0, nullptr, true));
    EXPECT_EQ(buffer.used, 11u);
    EvtRecFree(&buffer);
}

TEST(EvtRecTest, IncompleteRecordsWaitForMoreBytes) {
    // A fixed-size record cut short, a variable one missing its count, one missing payload.
    const std::vector<uint8_t> cases[] = {{EVENT_TICK, 1, 2, 3}, {EVENT_MESSAGE, 4}, {EVENT_MESSAGE, 4, 0, 1, 2, 3}};
    for (const std::vector<uint8_t>& bytes : cases) {
        const uint8_t* cursor = bytes.data();
        EvtRecEvent event;
        EXPECT_EQ(EvtRecParseNext(&cursor, bytes.data() + bytes.size(), &event), EVT_REC_PARSE_END);
        EXPECT_EQ(cursor, bytes.data());
    }
}

TEST(EvtRecTest, UnknownIdEndsParsingWithALog) {
    LogQueue* log = LogQueueCreate(0);
    const uint8_t bytes[] = {0xB0, 0, 0, 0, 0};
    const uint8_t* cursor = bytes;
    EvtRecEvent event;
    EXPECT_EQ(EvtRecParseNext(&cursor, bytes + sizeof(bytes), &event), EVT_REC_PARSE_INVALID);
    EXPECT_EQ(cursor, bytes);
    int severity;
    const char16_t* text = LogQueueRead(log, &severity);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::u16string(text), u"Event log file invalid");
    EXPECT_EQ(severity, LOG_TYPE_ERROR);
    LogQueueDestroy(log);
}

TEST(EvtRecTest, HeaderCheck) {
    uint32_t build = RtlGetBuildId();
    auto header = [](uint32_t buildId) {
        std::vector<uint8_t> bytes = {'r', 't', 'v', 'e'};
        for (int i = 0; i < 4; ++i)
            bytes.push_back((uint8_t)(buildId >> (8 * i)));
        return bytes;
    };
    struct Case {
        std::vector<uint8_t> bytes;
        unsigned result;
    };
    const Case cases[] = {
        {header(build), EVT_REC_HEADER_OK},
        {header(build + 1), EVT_REC_HEADER_OTHER_BUILD},
        {{'r', 't', 'v', 'e', 0, 0, 0}, EVT_REC_HEADER_INVALID},
        {{'e', 'v', 't', 'r', 0, 0, 0, 0}, EVT_REC_HEADER_INVALID},
    };
    for (const Case& c : cases) {
        uint32_t found = 0;
        EXPECT_EQ(EvtRecCheckHeader(c.bytes.data(), c.bytes.data() + c.bytes.size(), &found), c.result);
        if (c.result == EVT_REC_HEADER_OTHER_BUILD) {
            EXPECT_EQ(found, build + 1);
        }
    }
}

TEST(EvtRecTest, StreamGetsTheHeaderOnceAndEachEventOnce) {
    EvtRecBuffer buffer;
    CCollectStream stream;
    uint32_t elapsed = 5;
    EvtRecAppend(&buffer, EVENT_TICK, 4, &elapsed, true);
    EvtRecFlush(&buffer, &stream);
    std::vector<uint8_t> big(9000, 1);
    EvtRecAppend(&buffer, EVENT_MESSAGE, (unsigned)big.size(), big.data(), true);
    EvtRecAppend(&buffer, EVENT_QUIT, 0, nullptr, true);
    EvtRecFlush(&buffer, &stream);
    EvtRecFlush(&buffer, &stream);
    EXPECT_EQ(stream.writes, (std::vector<unsigned>{EVT_REC_HEADER_BYTES, 5, 9004}));
    EXPECT_EQ(buffer.used, 0u);
    EvtRecFree(&buffer);
}

TEST(EvtRecTest, FileHoldsHeaderAndRecords) {
    EvtRecBuffer buffer;
    for (const Event& event : SampleEvents())
        EvtRecAppend(&buffer, event.id, (unsigned)event.payload.size(), event.payload.data(), event.live);
    std::string path = TestRunPath("EvtRecTest-file.rtve");
    std::u16string widePath(path.begin(), path.end());
    ASSERT_TRUE(EvtRecWriteFile(&buffer, widePath.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t found;
    ASSERT_EQ(EvtRecCheckHeader(bytes.data(), bytes.data() + bytes.size(), &found), EVT_REC_HEADER_OK);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + EVT_REC_HEADER_BYTES, bytes.end()), Flatten(&buffer));
    std::remove(path.c_str());
    EvtRecFree(&buffer);
}

TEST(EvtRecDeathTest, FixedSizesAreChecked) {
    EvtRecBuffer buffer;
    uint32_t word = 0;
    EXPECT_ASSERT(EvtRecAppend(&buffer, EVENT_NUM_IDS, 0, nullptr, true), "id < arrsize(s_sizeof)");
    EXPECT_ASSERT(EvtRecAppend(&buffer, EVENT_TICK, 2, &word, true), "bytes == (unsigned)fixed");
    EXPECT_ASSERT(EvtRecWriteFile(&buffer, nullptr), "filename");
}


std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned Mode(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? (unsigned)(info.st_mode & 0777) : ~0u;
}

// Typed text is recorded too: the file is its owner's alone whatever the umask, and a name
// planted as a link elsewhere is not followed.
TEST(EvtRecTest, RecordFileIsItsOwnersAlone) {
    std::filesystem::path folder = TestMakeTempFolder("EvtRecTest");
    std::string target = (folder / "elsewhere").string();
    TestWriteFile(target, "keep");
    struct Case {
        const char* name;
        const char* before;  // "" none, "file" an older wide-open file of ours, "link" to target
        bool written;
    };
    const Case cases[] = {
        {"a new file", "", true},
        {"an older file of ours is narrowed and emptied", "file", true},
        {"a planted link is refused", "link", false},
    };
    mode_t old = umask(0);
    EvtRecBuffer buffer;
    uint32_t elapsed = 5;
    EvtRecAppend(&buffer, EVENT_TICK, 4, &elapsed, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (folder / c.name).string();
        if (std::string(c.before) == "file") {
            TestWriteFile(path, std::string(100, 'x'));
            chmod(path.c_str(), 0666);
        } else if (std::string(c.before) == "link") {
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        }
        std::u16string wide(path.begin(), path.end());
        EXPECT_EQ(EvtRecWriteFile(&buffer, wide.c_str()), c.written);
        if (c.written) {
            EXPECT_EQ(Mode(path), 0600u);
            EXPECT_EQ(ReadAll(path).size(), EVT_REC_HEADER_BYTES + 5);
        }
    }
    umask(old);
    EXPECT_EQ(ReadAll(target), "keep");
    EvtRecFree(&buffer);
    std::filesystem::remove_all(folder);
}

TEST(EvtRecTest, RecordingAndPlaybackAreAskedForByTheEnvironment) {
    struct Case {
        const char* record;  // null: unset
        const char* playback;
        unsigned request;
        std::u16string file;
    };
    const Case cases[] = {
        {nullptr, nullptr, EVT_REC_REQUEST_NONE, u""},
        {"", "", EVT_REC_REQUEST_NONE, u""},
        {"/tmp/run.rtve", nullptr, EVT_REC_REQUEST_RECORD, u"\\tmp\\run.rtve"},
        {nullptr, "old.rtve", EVT_REC_REQUEST_PLAYBACK, u"old.rtve"},
        {"new.rtve", "old.rtve", EVT_REC_REQUEST_PLAYBACK, u"old.rtve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        c.record ? setenv(EVT_REC_ENV_RECORD, c.record, 1) : unsetenv(EVT_REC_ENV_RECORD);
        c.playback ? setenv(EVT_REC_ENV_PLAYBACK, c.playback, 1) : unsetenv(EVT_REC_ENV_PLAYBACK);
        char16_t file[EVENT_RECORD_NAME_CHARS] = u"stale";
        EXPECT_EQ(EvtRecGetRequest(file, EVENT_RECORD_NAME_CHARS), c.request);
        EXPECT_EQ(std::u16string(file), c.file);
    }
    unsetenv(EVT_REC_ENV_PLAYBACK);
    setenv(EVT_REC_ENV_RECORD, std::string(EVENT_RECORD_NAME_CHARS, 'a').c_str(), 1);
    char16_t file[EVENT_RECORD_NAME_CHARS];
    EXPECT_EQ(EvtRecGetRequest(file, EVENT_RECORD_NAME_CHARS), EVT_REC_REQUEST_NONE);
    unsetenv(EVT_REC_ENV_RECORD);
    unsetenv(EVT_REC_ENV_PLAYBACK);
}

// A whole run: an interactive context takes injected input (posted messages, as typed text
// arrives), its frames report what they have seen, and the recording replays to the same
// frame reports. Each run is a process of its own: a quit lasts for the process.

constexpr unsigned TEST_WORKER = 100;
std::mutex s_lock;
std::vector<std::string> s_log;
uint32_t s_seen;

void Log(const std::string& line) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_log.push_back(line);
}

void RunAlone(void (*scenario)()) {
    scenario();
    fflush(stdout);
    fflush(stderr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

// The scenarios run in child processes: the test's own name prefix reaches them by the
// environment.
std::string RunPath(const char* what) {
    if (!getenv("EVT_REC_TEST_PREFIX"))
        setenv("EVT_REC_TEST_PREFIX", (::testing::TempDir() + "EvtRecTest-" + std::to_string(getpid()) + "-").c_str(), 1);
    return getenv("EVT_REC_TEST_PREFIX") + std::string(what);
}

void OnInput(const EventHeader* header, const void* data) {
    EventMessage message;
    if (!EventMessageGet(data, header->bytes, &message))
        return;
    for (uint32_t i = 0; i < message.bytes; ++i)
        s_seen = s_seen * 31 + ((const uint8_t*)message.data)[i];
    Log("input:" + std::string((const char*)message.data, message.bytes));
}

void OnFrame(const EventHeader* header, const void*) {
    uint32_t* report = (uint32_t*)header->param;
    report[0] = s_seen;
    Log("frame:" + std::to_string(s_seen));
}

void OnTimeSet(const EventHeader*, const void*) {
    EventSetHandler(EVENT_MESSAGE, OnInput, 0);
    EventSetHandler(EVENT_FRAME, OnFrame, 0);
    EventSetHandler(EVENT_FRAME_MISMATCH, [](const EventHeader*, const void* data) {
        Log("mismatch:" + std::to_string(EventGetU32(data, 0)) + "/" + std::to_string(EventGetU32(data, 2)));
    }, 0);
}

void SaveLog(const std::string& path) {
    std::ofstream out(path);
    for (const std::string& line : s_log)
        out << line << "\n";
}

void ScenarioRecordInput() {
    umask(0);
    std::string path = RunPath("input.rtve");
    std::u16string wide(path.begin(), path.end());
    EventContext* app = EventCreateAppContext(OnTimeSet, 0, nullptr, wide.c_str());
    ASSERT_TRUE(app);
    EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
    for (const char* typed : {"s", "e", "cret"}) {
        EventPost(app, 1, 1, typed, (unsigned)strlen(typed));
        EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
    }
    EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
    EventQuit();
    EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
    SaveLog(path + ".log");
}

void ScenarioReplayInput() {
    std::string path = RunPath(getenv("EVT_REC_TEST_REPLAY"));
    std::u16string wide(path.begin(), path.end());
    LogQueue* log = LogQueueCreate(0);
    EventCreatePlaybackContext(OnTimeSet, wide.c_str());
    IoRun();
    int severity;
    while (const char16_t* line = LogQueueRead(log, &severity))
        if (std::u16string(line).find(u"Event log file invalid") != std::u16string::npos)
            Log("invalid");
    LogQueueDestroy(log);
    SaveLog(path + ".replay");
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(EvtRecTest, AnInteractiveRunWithInputReplaysToTheSameFrameReports) {
    std::string path = RunPath("input.rtve");
    EXPECT_EXIT(RunAlone(ScenarioRecordInput), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Mode(path), 0600u);
    std::vector<std::string> recorded = Lines(path + ".log");
    ASSERT_GE(recorded.size(), 7u);
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "input:cret"), recorded.end());

    setenv("EVT_REC_TEST_REPLAY", "input.rtve", 1);
    EXPECT_EXIT(RunAlone(ScenarioReplayInput), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Lines(path + ".replay"), recorded);

    // The third input's record gets an id past the table: the replay stops there, says
    // why, and what came before it replays the same.
    std::string bytes = ReadAll(path);
    const uint8_t* cursor = (const uint8_t*)bytes.data() + EVT_REC_HEADER_BYTES;
    const uint8_t* end = (const uint8_t*)bytes.data() + bytes.size();
    EvtRecEvent event;
    unsigned messages = 0;
    size_t at = 0;
    while (EvtRecParseNext(&cursor, end, &event) == EVT_REC_PARSE_OK)
        if (event.id == EVENT_MESSAGE && ++messages == 3)
            at = (size_t)(event.data - 3 - (const uint8_t*)bytes.data());
    ASSERT_EQ(messages, 3u);
    bytes[at] = (char)0xB0;
    TestWriteFile(path + ".bad", bytes);
    setenv("EVT_REC_TEST_REPLAY", "input.rtve.bad", 1);
    EXPECT_EXIT(RunAlone(ScenarioReplayInput), ::testing::ExitedWithCode(0), "");
    std::vector<std::string> replayed = Lines(path + ".bad.replay");
    auto third = std::find(recorded.begin(), recorded.end(), "input:cret");
    std::vector<std::string> before(recorded.begin(), third);
    before.push_back("invalid");
    EXPECT_EQ(replayed, before);
    for (const char* suffix : {"", ".log", ".replay", ".bad", ".bad.replay"})
        std::remove((path + suffix).c_str());
}


// A fatal signal in a pump: the report saves the recording so far and names it.
volatile uintptr_t s_nowhere = 16;  // unmapped, and not null for the undefined-behaviour checks

void ScenarioCrashInAPump() {
    std::string home = RunPath("crash.home");
    std::filesystem::create_directories(home);
    std::u16string wideHome(home.begin(), home.end());
    OsSetUserDataFolder(wideHome.c_str());
    EdErrorSetDumpFolder(wideHome.c_str());
    EdErrorInstall();
    std::string path = RunPath("crash.rtve");
    std::u16string wide(path.begin(), path.end());
    // The frame after the input faults.
    EventContext* app = EventCreateAppContext([](const EventHeader*, const void*) {
        EventSetHandler(EVENT_MESSAGE, OnInput, 0);
        EventSetHandler(EVENT_FRAME, [](const EventHeader*, const void*) {
            if (s_seen)
                *(volatile int*)s_nowhere = 1;
        }, 0);
    }, 0, nullptr, wide.c_str());
    EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
    EventPost(app, 1, 1, "typed", 5);
    EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
}

TEST(EvtRecDeathTest, ACrashInAPumpSavesTheRecording) {
    setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:allow_user_segv_handler=1:detect_leaks=0", 1);
    std::string path = RunPath("crash.rtve");
    EXPECT_EXIT(RunAlone(ScenarioCrashInAPump), ::testing::ExitedWithCode(1), "SIGSEGV");
    EXPECT_EQ(Mode(path), 0600u);
    std::string bytes = ReadAll(path);
    const uint8_t* cursor = (const uint8_t*)bytes.data();
    const uint8_t* end = cursor + bytes.size();
    uint32_t build;
    ASSERT_EQ(EvtRecCheckHeader(cursor, end, &build), EVT_REC_HEADER_OK);
    cursor += EVT_REC_HEADER_BYTES;
    EvtRecEvent event;
    bool typed = false;
    while (EvtRecParseNext(&cursor, end, &event) == EVT_REC_PARSE_OK) {
        EventMessage message;
        if (event.id == EVENT_MESSAGE && EventMessageGet(event.data, event.bytes, &message))
            typed |= std::string((const char*)message.data, message.bytes) == "typed";
    }
    EXPECT_TRUE(typed);
    // The report names it.
    bool named = false;
    for (const auto& entry : std::filesystem::directory_iterator(RunPath("crash.home")))
        named |= ReadAll(entry.path().string()).find("Saved game record '" + path + "'") != std::string::npos;
    EXPECT_TRUE(named);
    std::remove(path.c_str());
    std::filesystem::remove_all(RunPath("crash.home"));
}

}  // namespace
