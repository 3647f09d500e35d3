#include "Tests/Support/GcStandIn.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Engine/Event/EvtApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcConn.h"
#include "Net/Cli/GcGameCmd.h"

#include <chrono>
#include <stdlib.h>
#include <string.h>
#include <thread>

// The worker number the test thread pumps as.
constexpr unsigned GC_TEST_WORKER = 101;
// A message id no module posts: a call the test asked to run.
constexpr uint32_t GC_TEST_CALL = 0x7e570001;

uint32_t GcTestEvent::U32(unsigned offset) const {
    uint32_t value = 0;
    if (offset + 4 <= bytes.size())
        memcpy(&value, bytes.data() + offset, 4);
    return value;
}

std::u16string GcTestRecordString(const uint8_t* at, unsigned chars) {
    std::u16string text;
    for (unsigned i = 0; i < chars; ++i) {
        char16_t ch = (char16_t)(at[2 * i] | at[2 * i + 1] << 8);
        if (!ch)
            break;
        text.push_back(ch);
    }
    return text;
}

uint32_t GcTestRecordU32(const MsgStandInRecord& record, unsigned offset) {
    uint32_t value = 0;
    if (offset + 4 <= record.bytes.size())
        memcpy(&value, record.bytes.data() + offset, 4);
    return value;
}

static void OnTestMessage(const EventHeader* header, const void* data) {
    EventMessage message;
    if (!EventMessageGet(data, header->bytes, &message))
        return;
    TestAppContext& app = TestAppContext::Get();
    if (message.messageId == GC_TEST_CALL) {
        std::vector<std::function<void()>> calls;
        calls.swap(app.m_calls);
        for (std::function<void()>& call : calls)
            call();
        return;
    }
    GcTestEvent event;
    event.id = message.messageId;
    event.bytes.assign((const uint8_t*)message.data, (const uint8_t*)message.data + message.bytes);
    app.m_events.push_back(std::move(event));
}

static void OnTimeSet(const EventHeader*, const void*) {
    // Below the client's handler, which takes its own messages first.
    EventSetHandler(EVENT_MESSAGE, OnTestMessage, -100);
}

static bool s_contextGone;

static void OnContextFree() {
    s_contextGone = true;
}

// At exit, before the I/O layer's own shutdown (registered earlier): the context quits and
// is pumped until it is gone, so that no idle procedure is left behind.
static void EndAppContext() {
    TestAppContext& app = TestAppContext::Get();
    app.Run([] { EventContextQuit(); });
    app.PumpUntil([] { return s_contextGone; });
}

TestAppContext& TestAppContext::Get() {
    static TestAppContext* s_app = [] {
        IoInit();
        TestAppContext* app = new TestAppContext;
        app->m_context = EventCreateAppContext(OnTimeSet, 0, nullptr, nullptr);
        ASSERT(app->m_context);
        EventSetFreeHook(OnContextFree);
        // The first pump binds the context to the test thread.
        EventRunContexts(TimeGetSystemMs(), GC_TEST_WORKER);
        atexit(EndAppContext);
        return app;
    }();
    return *s_app;
}

void TestAppContext::PumpFor(int ms) {
    uint32_t end = TimeGetSystemMs() + (uint32_t)ms;
    do {
        EventRunContexts(TimeGetSystemMs(), GC_TEST_WORKER);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while ((int32_t)(TimeGetSystemMs() - end) < 0);
}

bool TestAppContext::PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
    uint32_t end = TimeGetSystemMs() + (uint32_t)timeoutMs;
    for (;;) {
        EventRunContexts(TimeGetSystemMs(), GC_TEST_WORKER);
        if (pred())
            return true;
        if ((int32_t)(TimeGetSystemMs() - end) >= 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TestAppContext::Run(const std::function<void()>& fn) {
    bool done = false;
    m_calls.push_back([&] {
        fn();
        done = true;
    });
    EventPost(m_context, 0, GC_TEST_CALL, nullptr, 0);
    bool ran = PumpUntil([&] { return done; });
    ASSERT(ran);
}

bool TestAppContext::WaitEvent(unsigned id, GcTestEvent* event, int timeoutMs) {
    bool found = PumpUntil(
        [&] {
            for (const GcTestEvent& e : m_events)
                if (e.id == id)
                    return true;
            return false;
        },
        timeoutMs);
    if (!found)
        return false;
    for (size_t i = 0; i < m_events.size(); ++i) {
        if (m_events[i].id == id) {
            *event = m_events[i];
            m_events.erase(m_events.begin() + (ptrdiff_t)i);
            return true;
        }
    }
    return false;
}

static MsgStandInOptions WithHeader(MsgStandInOptions options, unsigned bytes) {
    options.headerBytes = bytes;
    return options;
}

static unsigned AuthSendCount() {
    unsigned count = 0;
    GcAuthGetSendTable(&count);
    return count;
}

static unsigned AuthRecvCount() {
    unsigned count = 0;
    GcAuthGetRecvTable(&count);
    return count;
}

static unsigned GameSendCount() {
    unsigned count = 0;
    GcGameGetSendTable(&count);
    return count;
}

static unsigned GameRecvCount() {
    unsigned count = 0;
    GcGameGetRecvTable(&count);
    return count;
}

static const MsgSendDef* AuthSend() {
    unsigned count;
    return GcAuthGetSendTable(&count);
}

static const MsgRecvDef* AuthRecv() {
    unsigned count;
    return GcAuthGetRecvTable(&count);
}

static const MsgSendDef* GameSend() {
    unsigned count;
    return GcGameGetSendTable(&count);
}

static const MsgRecvDef* GameRecv() {
    unsigned count;
    return GcGameGetRecvTable(&count);
}

// The connection headers: 16 bytes before an authentication link's key record, 64 before a
// game link's.
constexpr unsigned GC_AUTH_HEADER_BYTES = 16;

GcAuthStandIn::GcAuthStandIn(const MsgStandInOptions& options)
    : m_server(GC_PROTOCOL_AUTH, AuthSend(), AuthSendCount(), AuthRecv(), AuthRecvCount(),
               WithHeader(options, GC_AUTH_HEADER_BYTES)) {}

// The stand-in's waits pump the application context meanwhile: the client runs there.
static bool PumpRecord(MsgStandIn& server, unsigned client, MsgStandInRecord* record) {
    return TestAppContext::Get().PumpUntil([&] { return server.WaitRecord(client, record, 0); });
}

static bool PumpClient(MsgStandIn& server, unsigned client) {
    return TestAppContext::Get().PumpUntil([&] { return server.WaitClient(client, 0); });
}

static bool PumpClosed(MsgStandIn& server, unsigned client) {
    return TestAppContext::Get().PumpUntil([&] { return server.WaitClosed(client, 0); });
}

bool GcAuthStandIn::WaitClient(unsigned client) {
    return PumpClient(m_server, client);
}

bool GcAuthStandIn::WaitClosed(unsigned client) {
    return PumpClosed(m_server, client);
}

bool GcGameStandIn::WaitClient(unsigned client) {
    return PumpClient(m_server, client);
}

bool GcGameStandIn::WaitClosed(unsigned client) {
    return PumpClosed(m_server, client);
}

bool GcAuthStandIn::Expect(unsigned client, unsigned id, MsgStandInRecord* record) {
    while (PumpRecord(m_server, client, record)) {
        if (record->id == id)
            return true;
        if (record->id != GC_AUTH_CS_KEEP_ALIVE && record->id != GC_AUTH_CS_SERVER_FILE_CRC &&
            record->id != GC_AUTH_CS_LANGUAGE)
            return false;
    }
    return false;
}

bool GcAuthStandIn::Greet(unsigned client, uint32_t linkId, uint32_t value) {
    if (!WaitClient(client))
        return false;
    MsgStandInRecord record;
    if (!Expect(client, GC_AUTH_CS_USER, &record) || !Expect(client, GC_AUTH_CS_MACHINE, &record))
        return false;
    SendFields(client, {GC_AUTH_SC_LINK_READY, linkId, value});
    return true;
}

void GcAuthStandIn::SendFields(unsigned client, std::initializer_list<MsgWord> words) {
    m_server.SendFields(client, words.begin(), (unsigned)words.size());
}

GcGameStandIn::GcGameStandIn()
    : m_server(GC_PROTOCOL_GAME, GameSend(), GameSendCount(), GameRecv(), GameRecvCount(),
               WithHeader({}, GC_GAME_CONNECT_HEADER_BYTES)) {}

template <class T>
static std::vector<T> Joined(const T* core, unsigned coreCount, const T* module, unsigned moduleCount) {
    std::vector<T> all(core, core + coreCount);
    all.insert(all.end(), module, module + moduleCount);
    return all;
}

GcGameStandIn::GcGameStandIn(const MsgSendDef* moduleSend, unsigned moduleSendCount, const MsgRecvDef* moduleRecv,
                             unsigned moduleRecvCount, const MsgStandInOptions& options)
    : m_send(Joined(GameSend(), GameSendCount(), moduleSend, moduleSendCount)),
      m_recv(Joined(GameRecv(), GameRecvCount(), moduleRecv, moduleRecvCount)),
      m_server(GC_PROTOCOL_GAME, m_send.data(), (unsigned)m_send.size(), m_recv.data(), (unsigned)m_recv.size(),
               WithHeader(options, GC_GAME_CONNECT_HEADER_BYTES)) {}

bool GcGameStandIn::Expect(unsigned client, unsigned id, MsgStandInRecord* record) {
    while (PumpRecord(m_server, client, record))
        if (record->id == id)
            return true;
    return false;
}

void GcGameStandIn::SendFields(unsigned client, std::initializer_list<MsgWord> words) {
    m_server.SendFields(client, words.begin(), (unsigned)words.size());
}
