#include "Engine/Event/EvtApi.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The worker number the test thread drives the contexts as.
constexpr unsigned TEST_WORKER = 100;

// Each scenario runs in a process of its own: a quit request and the pool's exit event
// last for the rest of the process.
// The child's failures are not printed by the test framework: they go to standard error,
// which the parent shows when the exit code says the scenario failed.
void RunAlone(void (*scenario)()) {
    scenario();
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed())
            fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "", part.line_number(),
                    part.message());
    }
    fflush(stdout);
    fflush(stderr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

#define EXPECT_SCENARIO(scenario) EXPECT_EXIT(RunAlone(scenario), ::testing::ExitedWithCode(0), "")

std::mutex s_logLock;
std::vector<std::string> s_log;

void Log(const std::string& line) {
    std::lock_guard<std::mutex> guard(s_logLock);
    s_log.push_back(line);
}

std::vector<std::string> TakeLog() {
    std::lock_guard<std::mutex> guard(s_logLock);
    std::vector<std::string> log;
    log.swap(s_log);
    return log;
}

unsigned Pump() {
    return EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
}

std::string MessageText(const void* data, uint32_t bytes) {
    EventMessage message = {};
    EXPECT_TRUE(EventMessageGet(data, bytes, &message));
    return std::to_string(message.messageId) + ":" + std::string((const char*)message.data, message.bytes);
}

void OnTick(const EventHeader*, const void* data) {
    Log("tick:" + std::to_string(EventGetU32(data, 0)));
}

void OnMessage(const EventHeader* header, const void* data) {
    Log("message:" + MessageText(data, header->bytes));
}

void OnFrame(const EventHeader* header, const void* data) {
    uint32_t* report = (uint32_t*)header->param;
    EXPECT_EQ(report[0], 0u);
    report[0] = 1;
    report[1] = EventGetU32(data, 0);
    Log("frame");
}

void OnQuit(const EventHeader*, const void*) {
    Log("quit");
}

void OnTimer(const EventHeader*, const void* data) {
    EventTimerData timer;
    memcpy(&timer, data, sizeof(timer));
    Log("timer:" + std::to_string(timer.param));
}

void OnFree() {
    Log("free");
}

// The create handler of most scenarios: logs the time-set with its extra data, and sets the
// handlers above.
void OnTimeSet(const EventHeader* header, const void* data) {
    EXPECT_EQ(header->flags, EVENT_HEADER_FLAG_FROM_QUEUE | EVENT_HEADER_FLAG_LIVE);
    EXPECT_EQ(EventGetU32(data, 2), TimeGetMs());
    uint32_t extra = EventGetU32(data, 3);
    EXPECT_EQ(header->bytes, EVENT_TIME_SET_HEAD_BYTES + extra);
    Log("time-set:" + std::string((const char*)data + EVENT_TIME_SET_HEAD_BYTES, extra));
    EventSetHandler(EVENT_TICK, OnTick, 0);
    EventSetHandler(EVENT_MESSAGE, OnMessage, 0);
    EventSetHandler(EVENT_FRAME, OnFrame, 0);
    EventSetHandler(EVENT_QUIT, OnQuit, 0);
}

void OnTimeSetWithTimer(const EventHeader* header, const void* data) {
    OnTimeSet(header, data);
    EventSetTimer(0.0f, OnTimer, 7);
}

std::vector<std::string> WithoutTicks(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind("tick:", 0) != 0)
            out.push_back(line);
    return out;
}

void ScenarioPumpOrder() {
    EXPECT_EQ(TimeGetClockMode(), TIME_CLOCK_MODE_SYSTEM);
    EventContext* app = EventCreateAppContext(OnTimeSetWithTimer, 5, "extra", nullptr);
    ASSERT_TRUE(app);
    EXPECT_EQ(TimeGetClockMode(), TIME_CLOCK_MODE_CONTEXTS);
    EXPECT_TRUE(PropIsDefault());
    EventSetFreeHook(OnFree);

    // The first pump only sets the clock; from then on each pump ticks, reads the queue,
    // runs the due timers and raises a frame.
    EXPECT_EQ(Pump(), 0u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"time-set:extra"}));
    EXPECT_TRUE(EventPost(app, 0, 10, "one", 3));
    EXPECT_TRUE(EventPost(app, 0, 11, "two", 3));
    EXPECT_EQ(Pump(), 0u);
    EXPECT_EQ(WithoutTicks(TakeLog()),
              (std::vector<std::string>{"message:10:one", "message:11:two", "timer:7", "frame"}));
    EXPECT_EQ(EventContextGetFlags(app) & EVENT_CONTEXT_FLAG_TIME_SET, EVENT_CONTEXT_FLAG_TIME_SET);

    EventQuit();
    Pump();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"quit", "free"}));
    EXPECT_EQ(TimeGetClockMode(), TIME_CLOCK_MODE_ENDED);
    EXPECT_EQ(Pump(), IO_INFINITE);
}

TEST(EvtApiTest, PumpSetsTimeThenTicksReadsTimesAndFrames) {
    EXPECT_SCENARIO(ScenarioPumpOrder);
}

EventContext* s_activeInCreate;

void OnCreate(const EventHeader* header, const void* data) {
    EXPECT_EQ(header->flags, EVENT_HEADER_FLAG_LIVE);
    s_activeInCreate = EventContextGetActive();
    Log("create:" + std::to_string(EventGetU32(data, 0)));
    EventSetHandler(EVENT_TICK, OnTick, 0);
    EventSetHandler(EVENT_MESSAGE, OnMessage, 0);
}

void ScenarioCreate() {
    EventContextParams params = {};
    params.createHandler = OnCreate;
    params.createArg = 42;
    EventContext* context = EventContextCreate(&params);
    ASSERT_TRUE(context);
    EXPECT_EQ(s_activeInCreate, context);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"create:42"}));
    EXPECT_TRUE(PropIsDefault());
}

TEST(EvtApiTest, CreateHandlerRunsDuringCreationInTheNewContext) {
    EXPECT_SCENARIO(ScenarioCreate);
}

void ScenarioElapsed() {
    EventContextParams params = {};
    params.createHandler = OnCreate;
    EventContext* context = EventContextCreate(&params);
    Pump();
    TakeLog();
    // Ten minutes and more of silence report ten minutes.
    ExeTimeTestSetMs(TimeGetSystemMs() + 700000);
    Pump();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick:600000"}));
    // A clock that went back reports nothing elapsed.
    ExeTimeTestSetMs(TimeGetSystemMs() - 5000);
    EventPost(context, 0, 3, "", 0);
    Pump();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick:0", "message:3:"}));
}

TEST(EvtApiTest, ElapsedTimeIsClampedAndNeverNegative) {
    EXPECT_SCENARIO(ScenarioElapsed);
}

void ScenarioBoundWorker() {
    EventCreateAppContext(OnTimeSet, 0, nullptr, nullptr);
    uint32_t now = TimeGetSystemMs();
    EXPECT_EQ(EventRunContexts(now, 1), 0u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"time-set:"}));
    EXPECT_EQ(EventRunContexts(now, 2), 1u);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(EventRunContexts(now, 1), 0u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick:0", "frame"}));
}

TEST(EvtApiTest, InteractiveContextStaysOnItsFirstWorker) {
    EXPECT_SCENARIO(ScenarioBoundWorker);
}

void ScenarioPostWakes() {
    EventContextParams params = {};
    params.createHandler = OnCreate;
    EventContext* context = EventContextCreate(&params);
    Pump();
    TakeLog();
    // Nothing is due for ten minutes, yet the driver looks again within 16 ms.
    unsigned wait = Pump();
    EXPECT_GT(wait, 0u);
    EXPECT_LE(wait, 16u);
    EXPECT_TRUE(TakeLog().empty());
    std::thread([context] { EXPECT_TRUE(EventPost(context, 0, 5, "hi", 2)); }).join();
    Pump();
    std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "message:5:hi");
}

TEST(EvtApiTest, PostFromAnotherThreadWakesAContextAtOnce) {
    EXPECT_SCENARIO(ScenarioPostWakes);
}

void ScenarioQuitWithoutContexts() {
    IoInit();
    EventQuit();
    IoRun();
}

TEST(EvtApiTest, QuitWithNoContextSetsTheExitEvent) {
    EXPECT_SCENARIO(ScenarioQuitWithoutContexts);
}

// The application context ends by itself after three frames; the other context, made by
// it, is told to quit then.
int s_appFrames;

void OnOtherCreate(const EventHeader*, const void*) {
    Log("other-created");
    EventSetHandler(EVENT_QUIT, [](const EventHeader*, const void*) { Log("other-quit"); }, 0);
}

void OnAppFrame(const EventHeader*, const void*) {
    if (++s_appFrames == 3)
        EventContextQuit();
}

void OnAppTimeSet(const EventHeader*, const void*) {
    EventSetHandler(EVENT_FRAME, OnAppFrame, 0);
    EventSetHandler(EVENT_QUIT, OnQuit, 0);
    EventSetFrameRate(60);
    EventContextParams params = {};
    params.createHandler = OnOtherCreate;
    EXPECT_TRUE(EventContextCreate(&params));
}

void ScenarioAppEndsOthers() {
    EventCreateAppContext(OnAppTimeSet, 0, nullptr, nullptr);
    EventSetFreeHook(OnFree);
    IoRun();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"other-created", "quit", "free", "other-quit"}));
    EXPECT_EQ(s_appFrames, 3);
    EXPECT_EQ(TimeGetClockMode(), TIME_CLOCK_MODE_ENDED);
}

TEST(EvtApiTest, EndOfTheApplicationContextEndsEveryContext) {
    EXPECT_SCENARIO(ScenarioAppEndsOthers);
}

// Contexts that came and went before the application's (a tool's, a benchmark's) ended the
// pool's run then; the application's own run must still last until it quits.
int s_laterFrames;

void OnLaterTimeSet(const EventHeader*, const void*) {
    EventSetHandler(
        EVENT_FRAME,
        [](const EventHeader*, const void*) {
            if (++s_laterFrames == 3)
                EventContextQuit();
        },
        0);
    EventSetFrameRate(60);
}

void ScenarioRunAfterEarlierContextsEnded() {
    PropContext* early = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(early);
    PropContextSet(nullptr);
    PropContextDestroy(early);
    EventCreateAppContext(OnLaterTimeSet, 0, nullptr, nullptr);
    IoRun();
    EXPECT_EQ(s_laterFrames, 3);
    EXPECT_EQ(TimeGetClockMode(), TIME_CLOCK_MODE_ENDED);
}

TEST(EvtApiTest, ARunAfterEarlierContextsEndedLastsUntilItsQuit) {
    EXPECT_SCENARIO(ScenarioRunAfterEarlierContextsEnded);
}

// The whole run on the worker pool: a paced application context, posts from several
// threads to it and to a second context, handlers by priority, timers, and a quit that
// ends both contexts and releases the main thread.
namespace full {

constexpr uint32_t SENDERS = 4, POSTS = 300, OTHER_POSTS = 200;

std::mutex s_lock;
std::vector<uint32_t> s_next(SENDERS);
uint32_t s_received, s_outOfOrder, s_priorityFaults, s_frames;
uint32_t s_firstHandlerSaw = 0xFFFFFFFF;
std::vector<uintptr_t> s_timers;
std::set<std::thread::id> s_frameThreads;
std::atomic<uint32_t> s_otherReceived;
std::atomic<bool> s_quitRequested, s_appQuit, s_otherQuit;
std::vector<std::thread> s_posters;

void OnMessageFirst(const EventHeader*, const void* data) {
    s_firstHandlerSaw = EventGetU32(data, 0);
}

void OnMessageSecond(const EventHeader* header, const void* data) {
    EventMessage message;
    ASSERT_TRUE(EventMessageGet(data, header->bytes, &message));
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_firstHandlerSaw != message.messageId)
        ++s_priorityFaults;
    uint32_t sender = (uint32_t)message.target;
    uint32_t sequence = EventGetU32(message.data, 0);
    if (sender >= SENDERS || sequence != s_next[sender])
        ++s_outOfOrder;
    else
        ++s_next[sender];
    ++s_received;
}

void OnTimer(const EventHeader*, const void* data) {
    EventTimerData timer;
    memcpy(&timer, data, sizeof(timer));
    std::lock_guard<std::mutex> guard(s_lock);
    s_timers.push_back(timer.param);
}

void OnFrame(const EventHeader*, const void*) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_frameThreads.insert(std::this_thread::get_id());
    ++s_frames;
    bool done = s_received == SENDERS * POSTS && s_otherReceived == OTHER_POSTS && s_timers.size() == 4 &&
                s_frames >= 5;
    if (done && !s_quitRequested.exchange(true))
        EventQuit();
}

void OnOtherCreate(const EventHeader*, const void*) {
    EventSetHandler(EVENT_MESSAGE, [](const EventHeader*, const void*) { ++s_otherReceived; }, 0);
    EventSetHandler(EVENT_QUIT, [](const EventHeader*, const void*) { s_otherQuit = true; }, 0);
}

void Post(EventContext* context, uint32_t sender, uint32_t posts) {
    for (uint32_t i = 0; i < posts; ++i)
        EXPECT_TRUE(EventPost(context, sender, 1000 + sender, &i, sizeof(i)));
}

void OnTimeSet(const EventHeader*, const void*) {
    EventSetHandler(EVENT_MESSAGE, OnMessageSecond, 0);
    EventSetHandler(EVENT_MESSAGE, OnMessageFirst, 1);
    EventSetHandler(EVENT_FRAME, OnFrame, 0);
    EventSetHandler(EVENT_QUIT, [](const EventHeader*, const void*) { s_appQuit = true; }, 0);
    EventSetFrameRate(60);
    const float seconds[] = {0.05f, 0.02f, 0.05f, 0.02f};
    for (uintptr_t i = 0; i < 4; ++i)
        EventSetTimer(seconds[i], OnTimer, i);

    EventContextParams params = {};
    params.createHandler = OnOtherCreate;
    EventContext* other = EventContextCreate(&params);
    EventContext* app = EventContextGetActive();
    for (uint32_t sender = 0; sender < SENDERS; ++sender)
        s_posters.emplace_back(Post, app, sender, POSTS);
    s_posters.emplace_back(Post, other, SENDERS, OTHER_POSTS);
}

void Scenario() {
    ASSERT_TRUE(EventCreateAppContext(OnTimeSet, 0, nullptr, nullptr));
    IoRun();
    for (std::thread& poster : s_posters)
        poster.join();
    EXPECT_EQ(s_received, SENDERS * POSTS);
    EXPECT_EQ(s_outOfOrder, 0u);
    EXPECT_EQ(s_priorityFaults, 0u);
    EXPECT_EQ(s_otherReceived, OTHER_POSTS);
    EXPECT_EQ(s_timers, (std::vector<uintptr_t>{1, 3, 0, 2}));
    EXPECT_EQ(s_frameThreads.size(), 1u);
    EXPECT_TRUE(s_appQuit);
    EXPECT_TRUE(s_otherQuit);
    EXPECT_EQ(TimeGetClockMode(), TIME_CLOCK_MODE_ENDED);
}

}  // namespace full

TEST(EvtApiTest, ApplicationRunsOnThePoolUntilQuit) {
    EXPECT_SCENARIO(full::Scenario);
}

// Recording and playback. The recording child writes the record file and its handler
// log; the replaying child must see the same log, waiting at the recorded signal until
// the same signal is raised in its own run.
// One file per test and run of it.
std::string RecordPath() {
    const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return TestRunPath(std::string("EvtApiTest-") + test + ".rtve");
}

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

void SaveLog(const std::string& path, const std::vector<std::string>& log) {
    std::ofstream out(path);
    for (const std::string& line : log)
        out << line << "\n";
}

std::vector<std::string> LoadLog(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> log;
    for (std::string line; std::getline(in, line);)
        log.push_back(line);
    return log;
}

constexpr unsigned RECORD_SIGNAL = 37;

void ScenarioRecord() {
    std::u16string path = Wide(RecordPath());
    EventContext* app = EventCreateAppContext(OnTimeSet, 3, "abc", path.c_str());
    Pump();
    EventPost(app, 1, 1, "one", 3);
    Pump();
    EventSignal(app, RECORD_SIGNAL);
    EventPost(app, 1, 2, "two", 3);
    Pump();
    Pump();
    EventQuit();
    Pump();
    SaveLog(RecordPath() + ".log", TakeLog());
}

void OnReplayTimeSet(const EventHeader* header, const void* data) {
    EXPECT_TRUE(EventIsPlayback());
    EXPECT_EQ(EventContextGetFlags(EventContextGetActive()) & EVENT_CONTEXT_FLAG_NO_PACING,
              EVENT_CONTEXT_FLAG_NO_PACING);
    OnTimeSet(header, data);
}

size_t LogSize() {
    std::lock_guard<std::mutex> guard(s_logLock);
    return s_log.size();
}

// Replays run on the worker pool: reading the record file goes through the pool's I/O,
// which wakes its workers.
void ScenarioReplay() {
    std::vector<std::string> recorded = LoadLog(RecordPath() + ".log");
    auto one = std::find(recorded.begin(), recorded.end(), "message:1:one");
    ASSERT_NE(one, recorded.end());
    ASSERT_LT(one + 3, recorded.end());
    // The replay stops at the signal, which came after the next tick.
    std::vector<std::string> beforeSignal(recorded.begin(), one + 3);

    std::u16string path = Wide(RecordPath());
    EventContext* playback = EventCreatePlaybackContext(OnReplayTimeSet, path.c_str());
    ASSERT_TRUE(playback);
    // Posts without a target are dropped during playback.
    EXPECT_TRUE(EventPost(playback, 0, 9, "dropped", 7));

    std::vector<std::string> atSignal;
    std::thread signaller([&] {
        for (int i = 0; i < 10000 && LogSize() < beforeSignal.size(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Long enough for a replay that did not wait to run past the signal.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
            std::lock_guard<std::mutex> guard(s_logLock);
            atSignal = s_log;
        }
        EventSignal(playback, RECORD_SIGNAL);
    });
    IoRun();
    signaller.join();
    EXPECT_EQ(atSignal, beforeSignal);
    EXPECT_EQ(TakeLog(), recorded);
    EXPECT_EQ(TimeGetClockMode(), TIME_CLOCK_MODE_ENDED);
}

TEST(EvtApiTest, RecordingReplaysTheSameEvents) {
    EXPECT_SCENARIO(ScenarioRecord);
    EXPECT_SCENARIO(ScenarioReplay);
    std::remove(RecordPath().c_str());
    std::remove((RecordPath() + ".log").c_str());
}

// A replay whose frames report other values than the recorded ones is told so.
void OnMismatchFrame(const EventHeader* header, const void*) {
    uint32_t* report = (uint32_t*)header->param;
    report[0] = 99;
}

void OnMismatchTimeSet(const EventHeader*, const void*) {
    EventSetHandler(EVENT_FRAME, OnMismatchFrame, 0);
    EventSetHandler(EVENT_FRAME_MISMATCH, [](const EventHeader* header, const void* data) {
        EXPECT_EQ(header->bytes, 16u);
        Log("mismatch:" + std::to_string(EventGetU32(data, 0)) + "/" + std::to_string(EventGetU32(data, 2)));
    }, 0);
}

void ScenarioRecordFrames() {
    std::u16string path = Wide(RecordPath());
    EventCreateAppContext(OnTimeSet, 0, nullptr, path.c_str());
    for (int i = 0; i < 3; ++i)
        Pump();
    EventQuit();
    Pump();
}

void ScenarioReplayMismatch() {
    std::u16string path = Wide(RecordPath());
    EventCreatePlaybackContext(OnMismatchTimeSet, path.c_str());
    IoRun();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"mismatch:1/99", "mismatch:1/99"}));
}

TEST(EvtApiTest, ReplayReportsFramesThatDiffer) {
    EXPECT_SCENARIO(ScenarioRecordFrames);
    EXPECT_SCENARIO(ScenarioReplayMismatch);
    std::remove(RecordPath().c_str());
}

void ScenarioEmptyRecording() {
    std::string path = RecordPath();
    {
        uint32_t build = RtlGetBuildId();
        std::ofstream out(path, std::ios::binary);
        out.write("rtve", 4);
        out.write((const char*)&build, 4);
    }
    std::u16string wide = Wide(path);
    EventCreatePlaybackContext(OnTimeSet, wide.c_str());
    IoRun();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{}));
    EXPECT_EQ(TimeGetClockMode(), TIME_CLOCK_MODE_ENDED);
}

TEST(EvtApiTest, EmptyRecordingEndsThePlaybackAtOnce) {
    EXPECT_SCENARIO(ScenarioEmptyRecording);
    std::remove(RecordPath().c_str());
}

// What a crash report learns about the context the crashing thread pumps.
std::string s_crashText;

void OnCrashTimeSet(const EventHeader*, const void*) {
    EventSetMapId(880);
    char text[256];
    unsigned bytes = EventWriteCrashContext(text, sizeof(text));
    s_crashText.assign(text, bytes);
}

void ScenarioCrashContext() {
    std::string path = RecordPath();
    std::remove(path.c_str());
    std::u16string wide = Wide(path);
    EventCreateAppContext(OnCrashTimeSet, 0, nullptr, wide.c_str());
    ExeTimeTestSetMs(TimeGetSystemMs() + 3723000);
    Pump();
    // Interactive, time set, dispatching a live event from the queue; the recording so far
    // is saved, and the report names it.
    EXPECT_EQ(s_crashText, "MapId: 880\r\nFlags: 0x341\r\nElapsedTime: 01:02:03\r\nSaved game record '" + path +
                               "'\r\n");
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), "rtve");
    char text[64];
    EXPECT_EQ(EventWriteCrashContext(text, sizeof(text)), 0u);
}

TEST(EvtApiTest, CrashContextNamesTheContext) {
    EXPECT_SCENARIO(ScenarioCrashContext);
    std::remove(RecordPath().c_str());
}

// A fatal signal in a handler ends the program through the error reporter: the handlers
// after it and the rest of the pump never run. A lone breakpoint only goes on.
// Unmapped, and not null so that the undefined-behaviour checks let the fault happen.
volatile uintptr_t s_nowhere = 16;

void OnFaultFrame(const EventHeader*, const void*) {
    *(volatile int*)s_nowhere = 1;
}

void OnBreakpointFrame(const EventHeader*, const void*) {
    __asm__ volatile("int3\n\tnop");
    Log("after-breakpoint");
}

// In the fault scenario (nothing logged) reaching this handler ends the child with its
// own exit code.
void OnLaterFrame(const EventHeader*, const void*) {
    if (s_log.empty())
        std::_Exit(3);
}

void OnSignalTimeSet(const EventHeader*, const void*) {
    EventSetHandler(EVENT_FRAME, s_log.empty() ? OnFaultFrame : OnBreakpointFrame, 1);
    EventSetHandler(EVENT_FRAME, OnLaterFrame, 0);
}

void InstallReporter() {
    std::string home = RecordPath() + ".home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    std::u16string wide = Wide(home);
    EdErrorSetDumpFolder(wide.c_str());
    EdErrorInstall();
}

void ScenarioFatalSignal() {
    InstallReporter();
    EventCreateAppContext(OnSignalTimeSet, 0, nullptr, nullptr);
    Pump();
    Pump();
}

void ScenarioBreakpoint() {
    InstallReporter();
    Log("breakpoint");
    EventCreateAppContext(OnSignalTimeSet, 0, nullptr, nullptr);
    Pump();
    Pump();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"breakpoint", "after-breakpoint"}));
}

TEST(EvtApiDeathTest, FatalSignalInAHandlerEndsTheProgram) {
    // Under the sanitizers the reporter's own handlers must see the signals.
    setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:allow_user_segv_handler=1:detect_leaks=0", 1);
    EXPECT_EXIT(RunAlone(ScenarioFatalSignal), ::testing::ExitedWithCode(1), "SIGSEGV");
    EXPECT_SCENARIO(ScenarioBreakpoint);
    std::filesystem::remove_all(RecordPath() + ".home");
}

TEST(EvtApiDeathTest, BadPlaybackFilesStopTheProgram) {
    std::string path = RecordPath();
    std::u16string wide = Wide(path);
    std::remove(path.c_str());
    EXPECT_ASSERT(EventCreatePlaybackContext(OnTimeSet, wide.c_str()),
                  ("Failed to open playback file '" + path + "'").c_str());

    uint32_t build = RtlGetBuildId() + 1;
    {
        std::ofstream out(path, std::ios::binary);
        out.write("rtve", 4);
        out.write((const char*)&build, 4);
    }
    std::string foreign = "Incorrect build id for playback file '" + path + "': found " + std::to_string(build) +
                          ", expected " + std::to_string(build - 1);
    EXPECT_ASSERT(EventCreatePlaybackContext(OnTimeSet, wide.c_str()), foreign.c_str());

    {
        std::ofstream out(path, std::ios::binary);
        out.write("evtr", 4);
    }
    EXPECT_ASSERT(EventCreatePlaybackContext(OnTimeSet, wide.c_str()),
                  ("Invalid playback file '" + path + "'").c_str());
    std::remove(path.c_str());
}

TEST(EvtApiDeathTest, ApplicationContextNeedsAThreadWithoutContext) {
    EXPECT_ASSERT(EventCreateAppContext(nullptr, 0, nullptr, nullptr), "timeSetHandler");
    EXPECT_ASSERT(
        {
            PropContextSet(PropContextCreate(PROP_CONTEXT_FLAG_NO_CONSTRUCT));
            EventCreateAppContext(OnTimeSet, 0, nullptr, nullptr);
        },
        "PropIsDefault()");
}

}  // namespace
