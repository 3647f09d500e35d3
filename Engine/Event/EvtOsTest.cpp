#include "Engine/Event/EvtOs.h"

#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtQueue.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

struct Event {
    unsigned id;
    std::vector<uint32_t> words;
    std::string bytes;  // the whole payload
};

uint32_t F(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

std::string Show(const std::vector<Event>& events) {
    std::string text;
    for (const Event& e : events) {
        text += std::to_string(e.id) + "{";
        for (size_t i = 0; i < e.words.size(); ++i)
            text += (i ? "," : "") + std::to_string(e.words[i]);
        text += "} ";
    }
    return text;
}

// A live queue as the interactive context's: events are read back and noted, as the
// context's dispatch notes them.
class EvtOsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventOsReset();
        EvtQueueInit(&m_queue, true);
    }
    void TearDown() override {
        EvtQueueDestroy(&m_queue);
        EventOsReset();
    }
    std::vector<Event> Take() {
        std::vector<Event> events;
        EvtQueueReader reader;
        EvtQueueBeginRead(&m_queue, &reader);
        EvtQueueEvent e;
        while (EvtQueueReadNext(&reader, &e)) {
            EXPECT_TRUE(e.live);
            Event got{e.id, {}, std::string((const char*)e.data, e.bytes)};
            for (unsigned i = 0; i + 4 <= e.bytes; i += 4)
                got.words.push_back(EventGetU32(e.data, i / 4));
            EventOsNote(e.id, e.data);
            events.push_back(got);
        }
        EvtQueueEndRead(&reader);
        return events;
    }
    std::vector<Event> Convert(OsInputMsg record) {
        EventOsConvert(&m_queue, &record);
        return Take();
    }
    std::vector<Event> Record(uint32_t kind, int x = 0, int y = 0, int code = 0, int flags = 0) {
        return Convert(OsInputMsg{kind, x, y, code, flags, nullptr});
    }
    // A 200 by 100 client area.
    void Size() { ASSERT_EQ(Record(OS_MSG_SIZE, 200, 100).size(), 1u); }

    EvtQueue m_queue;
};

TEST_F(EvtOsTest, RecordsBecomeTheirEvents) {
    struct Case {
        const char* name;
        OsInputMsg record;
        std::vector<Event> want;
    };
    const Case cases[] = {
        {"char", {OS_MSG_CHAR, 0, 0, 0x4E2D, 0x4000, nullptr}, {{EVENT_CHAR, {0x4E2D, 0x4000, 0}, {}}}},
        {"ime char", {OS_MSG_IME_CHAR, 0, 0, 'a', 0, nullptr}, {{EVENT_IME_CHAR, {'a', 0, 0}, {}}}},
        {"device change", {OS_MSG_DEVICE_CHANGE, 0, 0, 1, 0, nullptr}, {}},
        {"timer", {OS_MSG_TIMER, 0, 0, 0, 0, nullptr}, {}},
        {"driver error", {OS_MSG_APP_0, 0, 0, 0, 0, nullptr}, {{EVENT_DRIVER_ERROR, {}, {}}}},
        {"wake", {OS_MSG_APP_1, 0, 0, 0, 0, nullptr}, {{EVENT_WINDOW_WAKE, {}, {}}}},
        {"dpi", {OS_MSG_DPI, 144, 120, 0, 0, nullptr}, {{EVENT_DPI_CHANGED, {144, 120}, {}}}},
        {"candidates closed", {OS_MSG_IME_CANDIDATE_CLOSE, 0, 0, 0, 0, nullptr}, {{EVENT_IME_CANDIDATE_CLOSE, {}, {}}}},
        {"ime state", {OS_MSG_IME_STATE, 1, 9, 1, 4, nullptr}, {{EVENT_IME_STATE, {1, 1, 4}, {}}}},
        {"reading closed", {OS_MSG_IME_READING_CLOSE, 0, 0, 0, 0, nullptr}, {{EVENT_IME_READING_CLOSE, {}, {}}}},
        {"selection", {OS_MSG_IME_SELECTION, 3, 0, 1, 5, nullptr}, {{EVENT_IME_SELECTION, {3, 1, 5}, {}}}},
        {"focus lost", {OS_MSG_FOCUS_LOST, 0, 0, 0, 0, nullptr}, {{EVENT_FOCUS_LOST, {}, {}}}},
        {"leave", {OS_MSG_MOUSE_LEAVE, 0, 0, 0, 0, nullptr}, {{EVENT_MOUSE_LEAVE, {}, {}}}},
        {"moved", {OS_MSG_MOVE, -20, 30, 0, 0, nullptr}, {{EVENT_WINDOW_MOVED, {(uint32_t)-20, 30}, {}}}},
        {"ime notify", {OS_MSG_IME_NOTIFY, 0, 0, 0, 0, nullptr}, {{EVENT_IME_NOTIFY, {}, {}}}},
        {"activate app", {OS_MSG_ACTIVATE_APP, 0, 0, 7, 0, nullptr}, {{EVENT_ACTIVATE_APP, {1}, {}}}},
        {"deactivate app", {OS_MSG_ACTIVATE_APP, 0, 0, 0, 0, nullptr}, {{EVENT_ACTIVATE_APP, {0}, {}}}},
        {"window activated", {OS_MSG_ACTIVATE, 0, 0, 1, 0, nullptr}, {}},
        {"focus gained", {OS_MSG_FOCUS_GAINED, 0, 0, 0, 0, nullptr}, {{EVENT_FOCUS_GAINED, {}, {}}}},
        {"client size", {OS_MSG_SIZE, 640, 480, 0, 0, nullptr}, {{EVENT_CLIENT_SIZE, {640, 480}, {}}}},
        {"unknown kind", {99, 1, 2, 3, 4, nullptr}, {}},
        {"key code out of range", {OS_MSG_KEY_DOWN, 0, 0, 117, 0, nullptr}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Event> got = Convert(c.record);
        ASSERT_EQ(got.size(), c.want.size()) << c.name << ": " << Show(got);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].id, c.want[i].id) << c.name;
            EXPECT_EQ(got[i].words, c.want[i].words) << c.name;
        }
    }
    // The state the queries read.
    uint32_t pair[2];
    EventOsGetDpi(pair);
    EXPECT_EQ(pair[0], 144u);
    EXPECT_EQ(pair[1], 120u);
    EventOsGetClientSize(pair);
    EXPECT_EQ(pair[0], 640u);
    EXPECT_EQ(pair[1], 480u);
    EventOsGetImeState(pair);
    EXPECT_EQ(pair[0], 1u);
    EXPECT_EQ(pair[1], 4u);
}

TEST_F(EvtOsTest, KeysKeepTheirStateAndTheModifiers) {
    std::vector<Event> got = Record(OS_MSG_KEY_DOWN, 0, 0, 2);  // Shift
    ASSERT_EQ(Show(got), "26{2,0,4} ");
    got = Record(OS_MSG_KEY_DOWN, 0, 0, 65, OS_MSG_FLAG_REPEAT);
    ASSERT_EQ(Show(got), "26{65,16384,4} ");
    EXPECT_TRUE(EventIsKeyDown(65));
    EXPECT_TRUE(EventIsKeyDown(2));
    EXPECT_EQ(EventOsGetModifiers(), EVENT_MOD_SHIFT);
    EXPECT_EQ(Show(Record(OS_MSG_CHAR, 0, 0, 'A')), "3{65,0,4} ");
    EXPECT_EQ(Show(Record(OS_MSG_KEY_UP, 0, 0, 2)), "27{2,0,0} ");
    EXPECT_EQ(Show(Record(OS_MSG_KEY_UP, 0, 0, 65)), "27{65,0,0} ");
    EXPECT_FALSE(EventIsKeyDown(65));

    // A key-up of a key that is not down is dropped; print screen has no key-down of its
    // own, so its lone key-up raises one first.
    EXPECT_EQ(Show(Record(OS_MSG_KEY_UP, 0, 0, 66)), "");
    EXPECT_EQ(Show(Record(OS_MSG_KEY_UP, 0, 0, 16)), "26{16,0,0} 27{16,0,0} ");
    EXPECT_FALSE(EventIsKeyDown(16));
}

TEST_F(EvtOsTest, DeactivationReleasesEveryHeldKey) {
    Record(OS_MSG_KEY_DOWN, 0, 0, 90);
    Record(OS_MSG_KEY_DOWN, 0, 0, 1);  // Control
    Record(OS_MSG_KEY_DOWN, 0, 0, 33);
    EXPECT_EQ(EventOsGetModifiers(), EVENT_MOD_CONTROL);
    // Lowest key first, with no modifiers.
    EXPECT_EQ(Show(Record(OS_MSG_ACTIVATE, 0, 0, 0)), "27{1,0,0} 27{33,0,0} 27{90,0,0} ");
    for (unsigned key = 0; key < EVENT_KEYS; ++key)
        EXPECT_FALSE(EventIsKeyDown(key)) << key;
    EXPECT_EQ(EventOsGetModifiers(), 0u);
    EXPECT_EQ(Show(Record(OS_MSG_ACTIVATE, 0, 0, 0)), "");
}

TEST_F(EvtOsTest, MouseRecordsAreNormalisedAndFiltered) {
    // Before the client size is known positions read as 0.
    EXPECT_EQ(Show(Record(OS_MSG_MOUSE_MOVE, 50, 24)), "");
    Size();
    // Column 50 of 200 is 0.25; row 24 of 100 is 1 - 25/100 from the bottom.
    const std::string at = std::to_string(F(0.25f)) + "," + std::to_string(F(0.75f));
    EXPECT_EQ(Show(Record(OS_MSG_MOUSE_MOVE, 50, 24)), "32{5,0," + at + ",0,0} ");
    EXPECT_EQ(Show(Record(OS_MSG_MOUSE_MOVE, 50, 24)), "");  // the same position
    EXPECT_EQ(Show(Record(OS_MSG_BUTTON_DOWN, 50, 24, 2, OS_MSG_FLAG_DOUBLE_CLICK)), "30{2,1," + at + ",4,0} ");
    EXPECT_TRUE(EventIsButtonDown(2));
    EXPECT_FALSE(EventIsButtonDown(0));
    // A second button-down of a held button is dropped.
    EXPECT_EQ(Show(Record(OS_MSG_BUTTON_DOWN, 10, 10, 2)), "");
    EXPECT_EQ(Show(Record(OS_MSG_BUTTON_DOWN, 0, 99, 0)),
              "30{0,0," + std::to_string(F(0.0f)) + "," + std::to_string(F(0.0f)) + ",5,0} ");
    EXPECT_EQ(Show(Record(OS_MSG_BUTTON_DOWN, 0, 0, 5)), "");  // no such button
    EXPECT_EQ(Show(Record(OS_MSG_BUTTON_UP, 0, 0, 4)), "");    // not held
    EXPECT_EQ(Show(Record(OS_MSG_BUTTON_UP, 50, 24, 0)), "33{0,0," + at + ",4,0} ");
    EXPECT_EQ(Show(Record(OS_MSG_WHEEL, 50, 24, -240)), "34{" + std::to_string(F(-240.0f)) + ",0," + at + ",4,0} ");
    // Relative motion as fractions of the client size, y up.
    EXPECT_EQ(Show(Record(OS_MSG_MOUSE_DELTA, -20, 10)),
              "29{5,0," + std::to_string(F(-0.1f)) + "," + std::to_string(F(-0.1f)) + ",4,0} ");
    Record(OS_MSG_BUTTON_DOWN, 50, 24, 3);
    // A lost capture releases every held button, lowest first.
    EXPECT_EQ(Show(Record(OS_MSG_CAPTURE_LOST)), "33{2,0," + at + ",8,0} 33{3,0," + at + ",0,0} ");
    EXPECT_FALSE(EventIsButtonDown(2));
    EXPECT_EQ(Show(Record(OS_MSG_CAPTURE_LOST)), "");
}

TEST_F(EvtOsTest, TouchContactsAreTracked) {
    Size();
    const std::string at = std::to_string(F(0.5f)) + "," + std::to_string(F(0.5f));
    EXPECT_EQ(Show(Record(OS_MSG_TOUCH_UP, 100, 49, 3)), "");  // never down
    EXPECT_EQ(Show(Record(OS_MSG_TOUCH_DOWN, 100, 49, 3, 7)), "43{3," + at + ",7,8} ");
    EXPECT_EQ(Show(Record(OS_MSG_TOUCH_DOWN, 100, 49, 3, 7)), "");  // already down
    EXPECT_EQ(Show(Record(OS_MSG_TOUCH_DOWN, 100, 49, 31)), "43{31," + at + ",0,2147483656} ");
    EXPECT_EQ(Show(Record(OS_MSG_TOUCH_DOWN, 100, 49, 32)), "");  // beyond the mask
    EXPECT_EQ(Show(Record(OS_MSG_TOUCH_MOVE, 100, 49, 3)), "44{3," + at + ",0,2147483656} ");
    EXPECT_EQ(Show(Record(OS_MSG_TOUCH_UP, 100, 49, 31)), "45{31," + at + ",0,8} ");
    Record(OS_MSG_TOUCH_DOWN, 100, 49, 0);
    EXPECT_EQ(Show(Record(OS_MSG_TOUCH_CANCEL, 100, 49)), "45{0," + at + ",0,0} 45{3," + at + ",0,0} ");
    EXPECT_EQ(Show(Record(OS_MSG_TOUCH_UP, 100, 49, 3)), "");
}

// A payload block as the input-method layer hands it over: head words, then data.
void* Block(std::vector<uint32_t> head, const std::string& data) {
    size_t bytes = head.size() * 4 + data.size();
    uint8_t* block = (uint8_t*)MEM_ALLOC(bytes, 0);
    memcpy(block, head.data(), head.size() * 4);
    memcpy(block + head.size() * 4, data.data(), data.size());
    return block;
}

TEST_F(EvtOsTest, InputMethodPayloadsTravelWithTheirData) {
    // Composition: eight words, then the text and the runs; the event's head adds the
    // size of what follows. The block is freed (the leak checker would say otherwise).
    std::string text("a\0b\0", 4), runs(12, '\x01');
    std::vector<Event> got = Convert({OS_MSG_IME_COMPOSITION, 0, 0, 0, 0, Block({0, 2, 1, 1, 0, 1, 4, 12}, text + runs)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, EVENT_IME_COMPOSITION);
    ASSERT_EQ(got[0].bytes.size(), 36u + 16u);
    EXPECT_EQ(std::vector<uint32_t>(got[0].words.begin(), got[0].words.begin() + 9),
              (std::vector<uint32_t>{0, 2, 1, 1, 0, 1, 4, 12, 16}));
    EXPECT_EQ(got[0].bytes.substr(36), text + runs);

    // Candidates: eight words, the eighth the strings' bytes.
    std::string strings("x\0\0\0y\0\0\0", 8);
    for (uint32_t kind : {OS_MSG_IME_CANDIDATE_OPEN, OS_MSG_IME_CANDIDATE_CHANGE}) {
        got = Convert({kind, 0, 0, 0, 0, Block({1, 2, 1, 0xFFFFFFFF, 0, 9, 2, 8}, strings)});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].id, kind == OS_MSG_IME_CANDIDATE_OPEN ? EVENT_IME_CANDIDATE_OPEN : EVENT_IME_CANDIDATE_CHANGE);
        EXPECT_EQ(got[0].bytes.size(), 40u);
        EXPECT_EQ(got[0].bytes.substr(32), strings);
    }
    // Reading: four words, the fourth the characters' bytes.
    std::string chars("k\0\0\0", 4);
    got = Convert({OS_MSG_IME_READING, 0, 0, 0, 0, Block({1, 1, 0xFFFFFFFF, 4}, chars)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, EVENT_IME_READING);
    EXPECT_EQ(got[0].bytes.size(), 20u);
    EXPECT_EQ(got[0].bytes.substr(16), chars);
    // A payload record without its block raises nothing.
    EXPECT_TRUE(Record(OS_MSG_IME_COMPOSITION).empty());
}

TEST_F(EvtOsTest, WindowMessagesArePolledIntoEvents) {
    OsWindowMsg msgs[] = {
        {0, OS_WM_SIZE, 0, OsInputPackPoint(200, 100), nullptr},
        {0, OS_WM_KEY_DOWN, SDL_SCANCODE_LSHIFT, 0, nullptr},
        {0, OS_WM_CHAR, 'Q', 0, nullptr},
        {0, OS_WM_KEY_UP, SDL_SCANCODE_PRINTSCREEN, 0, nullptr},
        {0, OS_WM_TIMER, 0, 0, nullptr},
    };
    for (const OsWindowMsg& m : msgs)
        OsInputPost(&m);
    EventOsPoll(&m_queue);
    EXPECT_EQ(Show(Take()), "39{200,100} 26{2,0,4} 3{81,0,4} 26{16,0,4} 27{16,0,4} ");
    EventOsPoll(&m_queue);
    EXPECT_TRUE(Take().empty());
}

TEST_F(EvtOsTest, RepliedEventsAreNoted) {
    // Replayed events reach the state only through the notes.
    const uint32_t key[3] = {70, 0, 6};
    EventOsNote(EVENT_KEY_DOWN, key);
    EXPECT_TRUE(EventIsKeyDown(70));
    EXPECT_EQ(EventOsGetModifiers(), 6u);
    EventOsNote(EVENT_KEY_UP, key);
    EXPECT_FALSE(EventIsKeyDown(70));
    const uint32_t badKey[3] = {5000, 0, 0xFFFFFFFF};  // from a file: ignored, never out of bounds
    EventOsNote(EVENT_KEY_DOWN, badKey);
    EXPECT_EQ(EventOsGetModifiers(), 7u);
    const uint32_t mouse[6] = {1, 0, F(0.5f), F(0.5f), 2, 0};
    EventOsNote(EVENT_MOUSE_DOWN, mouse);
    EXPECT_TRUE(EventIsButtonDown(1));
    const uint32_t size[2] = {800, 600};
    EventOsNote(EVENT_CLIENT_SIZE, size);
    EventOsNote(EVENT_DPI_CHANGED, size);
    uint32_t pair[2];
    EventOsGetClientSize(pair);
    EXPECT_EQ(pair[1], 600u);
    EventOsGetDpi(pair);
    EXPECT_EQ(pair[0], 800u);
}

TEST_F(EvtOsTest, AResetForgetsTheEditFieldsInputMethodStatus) {
    const uint32_t on[2] = {7, 5};
    EvtOsSetImeStatus(on);
    uint32_t status[2] = {};
    EvtOsGetImeStatus(status);
    EXPECT_EQ(status[1], 5u);
    EventOsReset();
    EvtOsGetImeStatus(status);
    EXPECT_EQ(status[0], 0u);
    EXPECT_EQ(status[1], 0u);
}

TEST_F(EvtOsTest, QueriesCheckTheirArguments) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(EventIsKeyDown(117), "key < EVENT_KEYS");
    EXPECT_ASSERT(EventIsKeyToggled(117), "key < EVENT_KEYS");
    EXPECT_ASSERT(EventIsButtonDown(5), "button < EVENT_BUTTONS");
    // Locking the mouse needs a button down.
    EXPECT_ASSERT(EventOsLockMouse(0), "s_asyncState.buttonState");
    EXPECT_FALSE(EventIsKeyToggled(65));
}

// Recording and replay: the events raised from input are recorded, and a replay raises
// the same events and the same input state, without any input.
constexpr unsigned TEST_WORKER = 100;

// Named by the parent in the environment, which both scenario processes inherit however
// death tests start them.
std::string RecordPath() {
    const char* path = getenv("EVTOS_TEST_RECORD");
    return path ? path : "";
}

std::vector<std::string> s_log;

void LogInput(const EventHeader* header, const void* data) {
    std::string line = std::to_string(header->id) + ":";
    for (unsigned i = 0; i + 4 <= header->bytes; i += 4)
        line += std::to_string(EventGetU32(data, i / 4)) + ",";
    // The state the handler sees is the state after the event.
    line += EventIsKeyDown(16) ? " print" : "";
    line += EventIsKeyDown(2) ? " shift" : "";
    line += EventIsButtonDown(0) ? " left" : "";
    s_log.push_back(line);
}

void OnTimeSet(const EventHeader*, const void*) {
    for (unsigned id : {EVENT_KEY_DOWN, EVENT_KEY_UP, EVENT_MOUSE_DOWN, EVENT_MOUSE_UP, EVENT_CLIENT_SIZE})
        EventSetHandler(id, LogInput, 0);
}

// The child's failures go to standard error, which the parent shows when the exit code
// says the scenario failed.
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

void ScenarioRecordInput() {
    std::string path = RecordPath() + ".rtve";
    std::u16string wide(path.begin(), path.end());
    EventContext* app = EventCreateAppContext(OnTimeSet, 0, nullptr, wide.c_str());
    ASSERT_TRUE(app);
    EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
    OsWindowMsg msgs[] = {
        {0, OS_WM_SIZE, 0, OsInputPackPoint(200, 100), nullptr},
        {0, OS_WM_KEY_DOWN, SDL_SCANCODE_LSHIFT, 0, nullptr},
        {0, OS_WM_KEY_UP, SDL_SCANCODE_PRINTSCREEN, 0, nullptr},
        {0, OS_WM_BUTTON_DOWN, 0, OsInputPackPoint(10, 10), nullptr},
        {0, OS_WM_BUTTON_DOWN, 0, OsInputPackPoint(20, 20), nullptr},
        {0, OS_WM_ACTIVATE, 0, 0, nullptr},
        {0, OS_WM_BUTTON_UP, 0, OsInputPackPoint(30, 30), nullptr},
    };
    for (const OsWindowMsg& m : msgs)
        OsInputPost(&m);
    EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
    EventQuit();
    EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
    std::ofstream out(RecordPath() + ".log");
    for (const std::string& line : s_log)
        out << line << "\n";
}

void ScenarioReplayInput() {
    std::vector<std::string> recorded;
    std::ifstream in(RecordPath() + ".log");
    for (std::string line; std::getline(in, line);)
        recorded.push_back(line);
    ASSERT_EQ(recorded.size(), 7u);
    const float at = 1.0f - 11.0f / 100.0f;
    const std::vector<std::string> want = {
        "39:200,100,",
        "26:2,0,4, shift",
        "26:16,0,4, print shift",
        "27:16,0,4, shift",
        "30:0,0," + std::to_string(F(0.05f)) + "," + std::to_string(F(at)) + ",1,4, shift left",
        // the second button-down is dropped
        "27:2,0,0, left",  // deactivation: the held Shift goes up with no modifiers
        "33:0,0," + std::to_string(F(0.15f)) + "," + std::to_string(F(1.0f - 31.0f / 100.0f)) + ",0,0,",
    };
    EXPECT_EQ(recorded, want);

    std::string path = RecordPath() + ".rtve";
    std::u16string wide(path.begin(), path.end());
    ASSERT_TRUE(EventCreatePlaybackContext(OnTimeSet, wide.c_str()));
    IoRun();
    EXPECT_EQ(s_log, recorded);
}

TEST(EvtOsReplay, InputEventsReplayWithTheirState) {
    setenv("EVTOS_TEST_RECORD", (::testing::TempDir() + "EvtOsTest-" + std::to_string(getpid())).c_str(), 0);
    EXPECT_EXIT(RunAlone(ScenarioRecordInput), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunAlone(ScenarioReplayInput), ::testing::ExitedWithCode(0), "");
    std::remove((RecordPath() + ".rtve").c_str());
    std::remove((RecordPath() + ".log").c_str());
}

// Under a private X display: gamepads through SDL's virtual joysticks, and keys typed
// through the display.
class EvtOsX : public EvtOsTest {
protected:
    void SetUp() override {
        EvtOsTest::SetUp();
        if (!m_x.Start())
            GTEST_SKIP() << m_x.Reason();
        ASSERT_TRUE(OsSdlAcquire());
    }
    void TearDown() override {
        if (OsSdlIsHeld())
            OsSdlRelease();
        EvtOsTest::TearDown();
    }
    std::vector<Event> Poll() {
        EventOsPoll(&m_queue);
        return Take();
    }

    TestXvfb m_x;
};

TEST_F(EvtOsX, PadsAreComparedPollByPoll) {
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test Pad";
    int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    EXPECT_EQ(Show(Poll()), "11{0} ");
    EXPECT_EQ(Show(Poll()), "");

    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    std::vector<Event> got = Poll();
    ASSERT_EQ(got.size(), 3u) << Show(got);
    EXPECT_EQ(got[0].id, EVENT_PAD_AXIS);
    EXPECT_EQ(got[0].words[0], 0u);
    EXPECT_EQ(got[0].words[1], 0u);
    EXPECT_NEAR(EventGetF32(got[0].bytes.data(), 2), 1.0f, 0.001f);
    EXPECT_NEAR(EventGetF32(got[0].bytes.data(), 3), 0.0f, 0.001f);
    EXPECT_EQ(Show({got[1], got[2]}), "14{0,2} 14{0,15} ");  // B, then up, lowest bit first
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 0);
    EXPECT_EQ(Show(Poll()), "15{0,2} ");

    // Unplugged with the stick deflected and a button held: back to rest, then gone.
    SDL_JoystickDetachVirtual(device);
    EXPECT_EQ(Show(Poll()), "13{0,0," + std::to_string(F(0.0f)) + "," + std::to_string(F(0.0f)) + "} 15{0,15} 12{0} ");
    EXPECT_EQ(Show(Poll()), "");
}

TEST_F(EvtOsX, TypedKeysBecomeKeyAndCharacterEvents) {
    SDL_Window* window = SDL_CreateWindow("typing", 0, 0, 200, 100, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr);
    SDL_SetWindowInputFocus(window);
    std::vector<Event> seen;
    for (int i = 0; i < 300 && SDL_GetKeyboardFocus() != window; ++i) {
        Poll();
        SDL_Delay(5);
    }
    ASSERT_EQ(SDL_GetKeyboardFocus(), window);
    SDL_StartTextInput();
    Poll();
    ASSERT_TRUE(m_x.TypeText("q"));
    for (int i = 0; i < 300; ++i) {
        std::vector<Event> got = Poll();
        seen.insert(seen.end(), got.begin(), got.end());
        if (!seen.empty() && seen.back().id == EVENT_KEY_UP)
            break;
        SDL_Delay(5);
    }
    std::vector<Event> keys;
    for (const Event& e : seen)
        if (e.id == EVENT_KEY_DOWN || e.id == EVENT_KEY_UP || e.id == EVENT_CHAR)
            keys.push_back(e);
    EXPECT_EQ(Show(keys), "26{81,0,0} 3{113,0,0} 27{81,0,0} ");
    SDL_DestroyWindow(window);
}

TEST_F(EvtOsX, HeldButtonsLockThePointerUntilReleased) {
    SDL_Window* window = SDL_CreateWindow("lock", 100, 100, 200, 100, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr);
    SDL_SetWindowInputFocus(window);
    ASSERT_TRUE(m_x.MoveTo(150, 150));
    for (int i = 0; i < 300 && SDL_GetKeyboardFocus() != window; ++i) {
        Poll();
        SDL_Delay(5);
    }
    ASSERT_EQ(SDL_GetKeyboardFocus(), window);
    Poll();
    Size();
    const std::string at = std::to_string(F(0.25f)) + "," + std::to_string(F(0.75f));
    ASSERT_EQ(Show(Record(OS_MSG_BUTTON_DOWN, 50, 24, 0)), "30{0,0," + at + ",1,0} ");
    ASSERT_TRUE(EventOsLockMouse(0));
    EXPECT_TRUE(OsInputIsMouseLocked());
    EXPECT_EQ(Show(Take()), "5{0} ");
    EXPECT_TRUE(EventOsLockMouse(0));  // already locked: nothing more
    EXPECT_TRUE(EventOsLockMouse(2));  // not held: nothing
    EXPECT_EQ(Show(Take()), "");
    // While locked a button-down has no position: x is infinite, y the last one; moves
    // are motion; the wheel is ignored.
    EXPECT_EQ(Show(Record(OS_MSG_BUTTON_DOWN, 10, 10, 1)),
              "30{1,0," + std::to_string(F(INFINITY)) + "," + std::to_string(F(0.75f)) + ",3,0} ");
    EXPECT_EQ(Show(Record(OS_MSG_WHEEL, 10, 10, 120)), "");
    EXPECT_EQ(Show(Record(OS_MSG_MOUSE_MOVE, 20, -10)),
              "29{5,0," + std::to_string(F(0.1f)) + "," + std::to_string(F(0.1f)) + ",3,0} ");
    // Releasing the locked button ends the lock before its button-up.
    std::vector<Event> got = Record(OS_MSG_BUTTON_UP, 60, 60, 0);
    ASSERT_EQ(got.size(), 2u) << Show(got);
    EXPECT_EQ(Show({got[0]}), "5{1} ");
    EXPECT_EQ(got[1].id, EVENT_MOUSE_UP);
    EXPECT_FALSE(OsInputIsMouseLocked());
    SDL_DestroyWindow(window);
}

}  // namespace
