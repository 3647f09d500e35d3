// The frame system on a real event context: a playback context whose recording the test
// writes as it goes, so each engine event reaches the frame handlers exactly as a replayed
// one does (the event system notes the window size and DPI it carries, and gives every
// render event its frame report). The device is the recording driver's: no pixels.
//
// An interactive context lasts for the rest of its process, so every test runs in a child
// process of its own.

#include "Engine/Frame/FrApi.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Event/EvtRec.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned TEST_WORKER = 100;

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

// Hands the test's records to the replay queue.
class CTestSource : public CEvtSource {
public:
    void Attach(EventContext* context) override { m_context = context; }
    bool Supply(unsigned pendingBytes) override {
        unsigned bytes = (unsigned)m_records.size();
        if (bytes) {
            EXPECT_TRUE(EventPostStream(m_context, m_records.data(), &bytes));
            m_records.erase(m_records.begin(), m_records.begin() + bytes);
        }
        m_pending = pendingBytes + bytes;
        return true;
    }

    EventContext* m_context = nullptr;
    std::vector<uint8_t> m_records;
    unsigned m_pending = 0;
};

// What a listening frame heard of a message.
struct Heard {
    uint32_t msgId;
    float f[2];
    uint32_t u[2];
    uintptr_t pointer;
    std::string text;
};

struct System {
    std::unique_ptr<CGrDdiRecorder> driver;
    HGrDevice device = nullptr;
    EventContext* context = nullptr;
    CTestSource* source = nullptr;
    PropContext* prop = nullptr;
    std::vector<Heard> heard;
};

System* s_system;

void Send(unsigned id, const void* data, unsigned bytes);
void Pump();

void OnCreate(const EventHeader*, const void*) {
    s_system->prop = PropContextGet();
    FrameSystemInit(s_system->device);
}

// With capture, the current folder holds a "Capture" folder and is returned for the test to
// remove; otherwise it is an empty one that goes when the process does.
std::filesystem::path Start(bool capture = false) {
    std::filesystem::path folder = TestMakeTempFolder("FrSystemTest");
    if (capture)
        std::filesystem::create_directory(folder / "Capture");
    EXPECT_EQ(chdir(folder.c_str()), 0);
    if (!capture)
        std::filesystem::remove(folder);
    s_system = new System;
    s_system->driver = std::make_unique<CGrDdiRecorder>(GR_INTERFACE_DX9);
    s_system->device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    EXPECT_NE(s_system->device, nullptr);
    s_system->source = new CTestSource;
    EventContextParams params = {};
    params.flags = EVENT_CONTEXT_FLAG_INTERACTIVE | EVENT_CONTEXT_FLAG_PLAYBACK;
    params.createHandler = OnCreate;
    params.source = s_system->source;
    s_system->context = EventContextCreate(&params);
    EXPECT_NE(s_system->context, nullptr);
    EXPECT_TRUE(FrameSystemIsInitialized());
    PropContextSet(s_system->prop);
    // The recording's clock: a file time and a millisecond count; the time steps advance it.
    uint8_t timeSet[EVENT_TIME_SET_HEAD_BYTES] = {};
    const uint64_t fileTime = 133000000000000000ull;
    const uint32_t ms = 0x10000000;
    memcpy(timeSet, &fileTime, 8);
    memcpy(timeSet + 8, &ms, 4);
    Send(EVENT_TIME_SET, timeSet, sizeof(timeSet));
    Pump();
    return folder;
}

void Send(unsigned id, const void* data, unsigned bytes) {
    std::vector<uint8_t>& records = s_system->source->m_records;
    records.push_back((uint8_t)id);
    if (EvtRecGetSize(id) == -1) {
        records.push_back((uint8_t)bytes);
        records.push_back((uint8_t)(bytes >> 8));
    } else {
        ASSERT_EQ(EvtRecGetSize(id), (int)bytes);
    }
    records.insert(records.end(), (const uint8_t*)data, (const uint8_t*)data + bytes);
}

void Send(unsigned id, std::vector<uint32_t> words) {
    Send(id, words.data(), (unsigned)(words.size() * 4));
}

// Replays everything sent; the test body then goes on inside the context.
void Pump() {
    unsigned pumps = 0;
    do
        EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
    while ((!s_system->source->m_records.empty() || s_system->source->m_pending) && ++pumps < 100000);
    EXPECT_LT(pumps, 100000u) << "the context stopped replaying";
    PropContextSet(s_system->prop);
}

void Tick(uint32_t ms, unsigned count = 1) {
    for (unsigned i = 0; i < count; ++i) {
        Send(EVENT_TICK, {ms});
        Send(EVENT_FRAME, {ms});
    }
    Pump();
}

void Resize(uint32_t width, uint32_t height) {
    Send(EVENT_CLIENT_SIZE, {width, height});
    Pump();
}

uint32_t ListenerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    Heard heard = {hdr.msgId, {0, 0}, {0, 0}, 0, {}};
    switch (hdr.msgId) {
        case FRAME_MSG_FRAME_TIME: {
            const FrameTimeMsg* msg = (const FrameTimeMsg*)wparam;
            heard.f[0] = msg->smoothed;
            heard.f[1] = msg->raw;
            break;
        }
        case FRAME_MSG_UPDATE: {
            const FrameUpdateMsg* msg = (const FrameUpdateMsg*)wparam;
            heard.f[0] = msg->smoothed;
            heard.f[1] = msg->raw;
            heard.pointer = (uintptr_t)msg->param;
            break;
        }
        case FRAME_MSG_PREPARE:
            heard.f[0] = *(const float*)wparam;
            break;
        case FRAME_MSG_IME_STATUS:
            heard.u[0] = ((const FrameImeStatusMsg*)wparam)->oldStatus;
            heard.u[1] = ((const FrameImeStatusMsg*)wparam)->newStatus;
            break;
        case FRAME_MSG_LANGUAGE:
            heard.u[0] = ((const FrameLanguageMsg*)wparam)->language;
            heard.u[1] = ((const FrameLanguageMsg*)wparam)->flag;
            break;
        case FRAME_MSG_POSTED: {
            const FramePostedMsg* msg = (const FramePostedMsg*)wparam;
            heard.u[0] = msg->messageId;
            heard.u[1] = msg->bytes;
            heard.pointer = msg->target;
            heard.text.assign((const char*)msg->data, msg->bytes);
            break;
        }
        case FRAME_MSG_ENGINE_EVENT_37:
        case FRAME_MSG_RENDER_DONE:
        case FRAME_MSG_ROOT_RESIZED:
        case FRAME_MSG_GAMEPAD_MODE:
        case FRAME_MSG_LAYOUT:
            heard.u[0] = (uint32_t)wparam;
            heard.u[1] = (uint32_t)lparam;
            break;
        default:
            return FrameDefProc(hdr, wparam, lparam);
    }
    s_system->heard.push_back(heard);
    return FrameDefProc(hdr, wparam, lparam);
}

// A frame that fills the root and hears the frame system's broadcasts.
uint32_t MakeListener() {
    uint32_t frame = FrameCreate(0, 0, 0, ListenerProc, 0, nullptr);
    FrameSetRectEx(frame, {0, 0}, FrameGetRootSize(),
                   FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM | FRAME_PLACE_RIGHT | FRAME_PLACE_TOP);
    for (uint32_t msg : {FRAME_MSG_UPDATE, FRAME_MSG_FRAME_TIME, FRAME_MSG_GAMEPAD_MODE, FRAME_MSG_IME_STATUS,
                         FRAME_MSG_LANGUAGE, FRAME_MSG_POSTED, FRAME_MSG_ENGINE_EVENT_37, FRAME_MSG_PREPARE,
                         FRAME_MSG_RENDER_DONE, FRAME_MSG_ROOT_RESIZED})
        FrameRegisterMessage(frame, msg);
    return frame;
}

// The messages heard since the last call, only those of msgIds when given.
std::vector<Heard> TakeHeard(std::vector<uint32_t> msgIds = {}) {
    std::vector<Heard> taken;
    for (const Heard& heard : s_system->heard) {
        bool wanted = msgIds.empty();
        for (uint32_t id : msgIds)
            wanted = wanted || heard.msgId == id;
        if (wanted)
            taken.push_back(heard);
    }
    s_system->heard.clear();
    return taken;
}

std::vector<uint32_t> Ids(const std::vector<Heard>& heard) {
    std::vector<uint32_t> ids;
    for (const Heard& h : heard)
        ids.push_back(h.msgId);
    return ids;
}

// Font 0 of group 0 is 14 pixels high at size level 0 and 21 at level 1, so a DPI scale of
// 1.5 selects level 1 and a text scale of 1.5.
void RegisterTwoSizeLevels() {
    FrameFontRegister(0, 0, 0, 0, {14, 14}, 0, nullptr, nullptr, 0);
    FrameFontRegister(0, 1, 0, 0, {21, 21}, 0, nullptr, nullptr, 0);
}

// ---- Root sizes

struct RootCase {
    const char* what;
    bool dpiScaling;
    uint32_t dpi;
    uint32_t width, height;
    float rootWidth, rootHeight;
    float unitsPerPixel;
};

void ScenarioRootSizes() {
    Start();
    RegisterTwoSizeLevels();
    MakeListener();
    const RootCase cases[] = {
        {"large", false, 96, 1600, 1200, 1600, 1200, 1},
        {"small: shown as at least 792 x 536", false, 96, 640, 480, 792, 594, 1},
        {"diagonal of exactly 1280", false, 96, 1024, 768, 1024, 768, 1},
        {"diagonal under 1280: texts one tenth smaller", false, 96, 1024, 767, 1024 / 0.9f, 767 / 0.9f, 1 / 0.9f},
        {"DPI 144, scaling off", false, 144, 1600, 1200, 1600, 1200, 1},
        {"DPI 144: text scale 1.5", true, 144, 1600, 1200, 1600 / 1.5f, 1200 / 1.5f, 1 / 1.5f},
        {"a scale below 1 counts as 1", true, 48, 1600, 1200, 1600, 1200, 1},
    };
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.what);
        FrameSetDpiScaling(c.dpiScaling, 0);
        // The new DPI is noted while the window has no size, then the size applies it.
        Resize(0, 0);
        Send(EVENT_DPI_CHANGED, {c.dpi, c.dpi});
        Resize(c.width, c.height);
        Vec2 root = FrameGetRootSize();
        EXPECT_NEAR(root.x, c.rootWidth, 0.01f);
        EXPECT_NEAR(root.y, c.rootHeight, 0.01f);
        EXPECT_NEAR(FrameGetUnitsPerPixel(), c.unitsPerPixel, 1e-5f);
    }
    TakeHeard();

    // Every coordinate rounds up to a pixel of 1/0.9 units, with a hundredth of tolerance.
    Resize(1024, 767);
    const float rect[4] = {0.5f, 1.12f, 2.2f, -0.5f};
    float out[4];
    FrameRoundRectToPixel(rect, out);
    const float pixel = 1 / 0.9f;
    EXPECT_NEAR(out[0], pixel, 1e-5f);
    EXPECT_NEAR(out[1], pixel, 1e-5f);
    EXPECT_NEAR(out[2], 2 * pixel, 1e-5f);
    EXPECT_NEAR(out[3], 0, 1e-5f);
}

TEST(FrameSystem, RootSizesFollowTheWindowSizeAndTheDpi) {
    EXPECT_SCENARIO(ScenarioRootSizes);
}

// The root-resized broadcast goes out when the pixel size changes, not when only the scale
// does; a DPI change while the window has no size waits for the size.
void ScenarioRootResized() {
    Start();
    RegisterTwoSizeLevels();
    MakeListener();
    FrameSetDpiScaling(true, 0);
    Resize(1600, 1200);
    std::vector<Heard> resized = TakeHeard({FRAME_MSG_ROOT_RESIZED});
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].u[0], 0u);
    EXPECT_EQ(resized[0].u[1], 0u);

    Send(EVENT_DPI_CHANGED, {144, 144});
    Pump();
    EXPECT_NEAR(FrameGetRootSize().x, 1600 / 1.5f, 0.01f);
    EXPECT_TRUE(TakeHeard({FRAME_MSG_ROOT_RESIZED}).empty());

    // A forced DPI wins over the window's.
    FrameSetDpiScaling(true, 96);
    EXPECT_NEAR(FrameGetRootSize().x, 1600, 0.01f);
    FrameSetDpiScaling(true, 0);
    Resize(800, 600);
    EXPECT_NEAR(FrameGetRootSize().x, 800 / (1.5f * 0.9f), 0.01f);
    EXPECT_EQ(TakeHeard({FRAME_MSG_ROOT_RESIZED}).size(), 1u);

    // The interface size class: -1 is a text scale of 0.9.
    FrameSetDpiScaling(false, 0);
    Resize(1600, 1200);
    FrameSetInterfaceSize(-1);
    EXPECT_EQ(FrameGetInterfaceSize(), -1);
    EXPECT_FALSE(FrameIsInterfaceSizeAuto());
    EXPECT_NEAR(FrameGetRootSize().x, 1600 / 0.9f, 0.01f);
    EXPECT_NEAR(FrameGetUnitsPerPixel(), 1 / 0.9f, 1e-5f);
    FrameSetInterfaceSize(0);
    EXPECT_NEAR(FrameGetRootSize().x, 1600, 0.01f);
}

TEST(FrameSystem, TheRootResizedBroadcastFollowsThePixelSize) {
    EXPECT_SCENARIO(ScenarioRootResized);
}

// ---- The time step

void ScenarioSmoothing() {
    Start();
    MakeListener();
    struct Step {
        uint32_t ms;
        float smoothed;
    };
    // From the start average of 0.03 s; hand-computed.
    const Step steps[] = {
        {16, 0.02825f},     // average 0.02825, carry -0.01225
        {300, 0.28775f},    // a hitch: raw plus the carry, which is spent
        {16, 0.0267188f},   // average 0.02671875, no carry left to add
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.ms);
        Send(EVENT_TICK, {step.ms});
        Pump();
        std::vector<Heard> heard = TakeHeard({FRAME_MSG_FRAME_TIME});
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_NEAR(heard[0].f[0], step.smoothed, 1e-6f);
        EXPECT_NEAR(heard[0].f[1], step.ms / 1000.0f, 1e-7f);
        EXPECT_NEAR(FrameGetFrameTime(), step.smoothed, 1e-6f);
    }
    for (int i = 0; i < 200; ++i)
        Send(EVENT_TICK, {16});
    Pump();
    std::vector<Heard> heard = TakeHeard({FRAME_MSG_FRAME_TIME});
    ASSERT_EQ(heard.size(), 200u);
    EXPECT_NEAR(heard.back().f[0], 0.016f, 1e-5f);
    EXPECT_FLOAT_EQ(FrameGetRawFrameTime(), 0.016f);
}

TEST(FrameSystem, TheTimeStepSmoothsJitterAndPassesHitchesThrough) {
    EXPECT_SCENARIO(ScenarioSmoothing);
}

// The time step gives destroyed frames' ids back; a step that smooths to nothing does not.
void ScenarioIdsComeBackAtTheTimeStep() {
    Start();
    uint32_t frame = FrameCreate(0, 0, 0, nullptr, 0, nullptr);
    FrameDestroy(frame);
    Tick(16);
    EXPECT_EQ(FrameCreate(0, 0, 0, nullptr, 0, nullptr), frame);
}

TEST(FrameSystem, TheTimeStepGivesDestroyedIdsBack) {
    EXPECT_SCENARIO(ScenarioIdsComeBackAtTheTimeStep);
}

// ---- The render tick

void ScenarioRenderTick() {
    Start();
    MakeListener();
    // No size yet: the update broadcast and the timers, no drawing.
    Tick(16, 3);
    std::vector<Heard> heard = TakeHeard({FRAME_MSG_UPDATE, FRAME_MSG_PREPARE, FRAME_MSG_RENDER_DONE});
    ASSERT_EQ(Ids(heard), (std::vector<uint32_t>{FRAME_MSG_UPDATE, FRAME_MSG_UPDATE, FRAME_MSG_UPDATE}));
    EXPECT_NE(heard[0].pointer, 0u);  // the frame report
    float unsized = heard[0].f[0] + heard[1].f[0] + heard[2].f[0];

    // The first drawn tick is given the time spent unsized.
    Resize(800, 600);
    Tick(16);
    heard = TakeHeard({FRAME_MSG_UPDATE, FRAME_MSG_PREPARE, FRAME_MSG_RENDER_DONE, FRAME_MSG_LAYOUT});
    ASSERT_EQ(Ids(heard), (std::vector<uint32_t>{FRAME_MSG_UPDATE, FRAME_MSG_LAYOUT, FRAME_MSG_PREPARE,
                                                 FRAME_MSG_RENDER_DONE}));
    EXPECT_NEAR(heard[2].f[0], unsized, 1e-6f);
    Tick(16);
    heard = TakeHeard({FRAME_MSG_UPDATE, FRAME_MSG_PREPARE});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FLOAT_EQ(heard[1].f[0], heard[0].f[0]);

    // Minimised: no drawing, and the restore does not jump by more than a second.
    Resize(0, 0);
    Tick(16, 100);
    EXPECT_TRUE(TakeHeard({FRAME_MSG_PREPARE, FRAME_MSG_RENDER_DONE}).empty());
    Resize(800, 600);
    Tick(16);
    heard = TakeHeard({FRAME_MSG_PREPARE, FRAME_MSG_RENDER_DONE});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FLOAT_EQ(heard[0].f[0], 1.0f);
    Tick(16);
    heard = TakeHeard({FRAME_MSG_PREPARE});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_LT(heard[0].f[0], 0.02f);
}

TEST(FrameSystem, RenderTicksDrawOnlyWhileTheWindowHasASize) {
    EXPECT_SCENARIO(ScenarioRenderTick);
}

// Set and re-armed from the timer's own message, a 0-second timer fires once per tick.
uint32_t s_timerFires;

uint32_t TimerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_TIMER) {
        ++s_timerFires;
        FrameSetTimer(hdr.frameId, 1, 0);
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void ScenarioTimersRunInTheTick() {
    Start();
    uint32_t frame = FrameCreate(0, 0, 0, TimerProc, 0, nullptr);
    FrameSetTimer(frame, 1, 0);
    Tick(16, 5);
    EXPECT_EQ(s_timerFires, 5u);
    // A time step alone runs no timers.
    Send(EVENT_TICK, {16});
    Pump();
    EXPECT_EQ(s_timerFires, 5u);
}

TEST(FrameSystem, TimersRunOncePerRenderTick) {
    EXPECT_SCENARIO(ScenarioTimersRunInTheTick);
}

// ---- Settings

void ScenarioSettingsResetTheLayoutOnlyWhenTheyChange() {
    Start();
    uint32_t listener = MakeListener();
    Resize(800, 600);
    Tick(16);
    TakeHeard();
    struct Case {
        const char* what;
        void (*change)();
        bool laidOut;
    };
    const Case cases[] = {
        {"DPI scaling on", [] { FrameSetDpiScaling(true, 0); }, true},
        {"the same again", [] { FrameSetDpiScaling(true, 0); }, false},
        {"a forced DPI", [] { FrameSetDpiScaling(true, 120); }, true},
        {"the same again", [] { FrameSetDpiScaling(true, 120); }, false},
        {"the size offset", [] { FrameSetSizeOffset(1); }, true},
        {"the language", [] { FrameSetLanguage(0, 0); }, true},
        {"the language without the fonts", [] { FrameSetLanguage(0, 1); }, false},
        {"nothing", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        Tick(16);
        EXPECT_EQ(TakeHeard({FRAME_MSG_LAYOUT}).size(), c.laidOut ? 1u : 0u);
    }
    EXPECT_TRUE(FrameIsValid(listener));
}

TEST(FrameSystem, SettingsResetTheLayoutOnlyWhenTheyChange) {
    EXPECT_SCENARIO(ScenarioSettingsResetTheLayoutOnlyWhenTheyChange);
}

void ScenarioInterfaceHiding() {
    Start();
    uint32_t listener = MakeListener();
    uint32_t always = FrameCreate(0, 0, 0, nullptr, 0, nullptr);
    FrameSetRect(always, {10, 10}, {10, 10});
    IFrameSetState(IFrameGet(always), 0, FRAME_STATE_INTERFACE, 0);
    Resize(800, 600);
    Tick(16);
    auto drawn = [] {
        uint32_t count;
        const uint32_t* ids;
        FrameGetDrawList(&count, &ids);
        return std::vector<uint32_t>(ids, ids + count);
    };
    const uint32_t root = 1;
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{root, listener, always}));

    FrameShowInterface(false);
    FrameShowInterface(false);
    FrameShowInterface(true);
    EXPECT_FALSE(FrameIsInterfaceShown());
    Tick(16);
    EXPECT_EQ(drawn(), std::vector<uint32_t>{always});
    FrameShowInterface(true);
    EXPECT_TRUE(FrameIsInterfaceShown());
    Tick(16);
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{root, listener, always}));
}

TEST(FrameSystem, HiddenInterfaceFramesLeaveTheDrawOrder) {
    EXPECT_SCENARIO(ScenarioInterfaceHiding);
}

// ---- The other broadcasts

void ScenarioBroadcasts() {
    Start();
    MakeListener();
    TestLogLines log;

    FrameSetLanguage(7, 2);
    FrameSetLanguage(8, 1);
    std::vector<Heard> heard = TakeHeard({FRAME_MSG_LANGUAGE});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].u[0], 7u);
    EXPECT_EQ(heard[0].u[1], 1u);
    EXPECT_EQ(heard[1].u[0], 8u);
    EXPECT_EQ(heard[1].u[1], 0u);

    // Input-method status 3 with a first word of 0 turns the device's input-method metrics on.
    Send(EVENT_IME_STATE, {0, 0, 3});
    Send(EVENT_IME_STATE, {0, 0, 3});
    Send(EVENT_IME_STATE, {1, 0, 1});
    Pump();
    heard = TakeHeard({FRAME_MSG_IME_STATUS});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].u[0], 0u);
    EXPECT_EQ(heard[0].u[1], 3u);
    EXPECT_EQ(heard[1].u[0], 3u);
    EXPECT_EQ(heard[1].u[1], 1u);
    EXPECT_EQ(GrDeviceGetModeMetric(s_system->device, GR_MODE_FULL_SCREEN, 2), 1u);

    // A posted event: its three header words and its payload.
    std::vector<uint8_t> posted(EVENT_MESSAGE_HEAD_BYTES);
    const uint32_t messageId = 0x10000007, bytes = 5;
    const uintptr_t target = 0x1234;
    memcpy(posted.data(), &messageId, 4);
    memcpy(posted.data() + 4, &target, sizeof(target));
    memcpy(posted.data() + 4 + sizeof(target), &bytes, 4);
    for (char c : std::string("hello"))
        posted.push_back((uint8_t)c);
    Send(EVENT_MESSAGE, posted.data(), (unsigned)posted.size());
    // A recorded one too short for its header, and one whose data is shorter than it says:
    // both dropped and logged.
    Send(EVENT_MESSAGE, posted.data(), 6);
    Send(EVENT_MESSAGE, posted.data(), (unsigned)posted.size() - 1);
    Send(EVENT_IME_NOTIFY, nullptr, 0);
    Pump();
    heard = TakeHeard({FRAME_MSG_POSTED, FRAME_MSG_ENGINE_EVENT_37});
    ASSERT_EQ(Ids(heard), (std::vector<uint32_t>{FRAME_MSG_POSTED, FRAME_MSG_ENGINE_EVENT_37}));
    EXPECT_EQ(heard[0].u[0], messageId);
    EXPECT_EQ(heard[0].pointer, target);
    EXPECT_EQ(heard[0].text, "hello");
    EXPECT_EQ(heard[1].u[0], 0u);
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("posted event dropped: 6 data bytes"), std::string::npos) << errors[0];

    // Gamepad mode is only switched while gamepad input is enabled.
    FrameSetGamepadMode(true, 0);
    EXPECT_FALSE(FrameIsGamepadMode());
    EXPECT_TRUE(TakeHeard({FRAME_MSG_GAMEPAD_MODE}).empty());
}

TEST(FrameSystem, EngineEventsBecomeBroadcasts) {
    EXPECT_SCENARIO(ScenarioBroadcasts);
}

// ---- Start and end

// Played back with a "Capture" folder at hand: the device goes to its 640 x 480 hidden mode,
// and every drawn tick is saved as the next 24-bit BMP file.
void ScenarioCapture() {
    std::filesystem::path folder = Start(true);
    EXPECT_EQ(GrDeviceGetMode(s_system->device), (uint32_t)GR_MODE_HIDDEN);
    EXPECT_EQ(GrDeviceGetModeMetric(s_system->device, GR_MODE_HIDDEN, GR_METRIC_WIDTH), 640u);
    EXPECT_EQ(GrDeviceGetModeMetric(s_system->device, GR_MODE_HIDDEN, GR_METRIC_HEIGHT), 480u);
    Tick(16);  // not sized: nothing drawn, nothing saved
    Resize(640, 480);
    Tick(16, 2);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Capture"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"00000000.bmp", "00000001.bmp"}));
    // The file layer's workers write the file after the tick: wait for the whole picture.
    const std::filesystem::path first = folder / "Capture" / "00000000.bmp";
    const uintmax_t full = 54u + 640 * 480 * 3;
    std::error_code missing;  // a missing file ends the wait; the read below then fails
    for (int i = 0; i < 2000 && std::filesystem::file_size(first, missing) < full; ++i)
        usleep(5000);
    std::string bmp = TestReadFile(first.string());
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    int32_t width, height;
    memcpy(&width, bmp.data() + 18, 4);
    memcpy(&height, bmp.data() + 22, 4);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(abs(height), 480);
    EXPECT_EQ((uint8_t)bmp[28], 24);  // bits per pixel
    EXPECT_GE(bmp.size(), 54u + 640 * 480 * 3);
    std::filesystem::remove_all(folder);
}

TEST(FrameSystem, PlaybackWithACaptureFolderSavesEveryDrawnTick) {
    EXPECT_SCENARIO(ScenarioCapture);
}

void ScenarioShutdownAndStartAgain() {
    Start();
    uint32_t frame = FrameCreate(0, 0, 0, nullptr, 0, nullptr);
    FrameSystemShutdown();
    EXPECT_FALSE(FrameSystemIsInitialized());
    EXPECT_FALSE(FrameIsValid(frame));
    EXPECT_EQ(IFrameGetRoot(), nullptr);
    FrameSystemShutdown();

    // Started again on the same context, with the device it still holds: one set of handlers.
    FrameSystemInit(s_system->device);
    EXPECT_EQ(IFrameGetId(IFrameGetRoot()), 1u);
    MakeListener();
    Tick(16);
    EXPECT_EQ(TakeHeard({FRAME_MSG_FRAME_TIME}).size(), 1u);
}

TEST(FrameSystem, ShutdownDestroysTheTreeAndTheSystemStartsAgain) {
    EXPECT_SCENARIO(ScenarioShutdownAndStartAgain);
}

void ScenarioStartTwice() {
    Start();
    FrameSystemInit(s_system->device);
}

TEST(FrameSystem, MisuseStops) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(ScenarioStartTwice(), "!s_initialized");
    EXPECT_ASSERT(FrameSystemInit(nullptr), "device");
    EXPECT_ASSERT(FrameIsMouseButtonDown(EVENT_BUTTONS), "button < BUTTONS");
    EXPECT_ASSERT(FrameIsKeyDown(EVENT_KEYS), "key < KEYS");
    EXPECT_ASSERT(FrameIsKeyToggled(EVENT_KEYS), "key < KEYS");
    EXPECT_FALSE(FrameIsKeyDown(EVENT_KEYS - 1));
    EXPECT_FALSE(FrameIsMouseButtonDown(EVENT_BUTTONS - 1));
}

}  // namespace
