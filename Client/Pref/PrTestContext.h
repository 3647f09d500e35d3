#pragma once
// For the preference tests: an event context of their own, in which the preferences run
// (their flush timers are timers of the current context), driven from the test thread;
// and a recorder of the broadcasts the preferences send.

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Time.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace prtest {

constexpr unsigned TEST_WORKER = 100;

struct Broadcast {
    uint32_t msgId;
    uintptr_t param1;
    uintptr_t param2;
    bool operator==(const Broadcast&) const = default;
};

inline std::vector<Broadcast> s_broadcasts;
inline const uint32_t s_recorded[] = {UI_MSG_PREF_ENUM_CHANGED, UI_MSG_PREF_FLAG_CHANGED, UI_MSG_PREF_VALUE_CHANGED,
                                      UI_MSG_PREF_WINDOW_CHANGED, FRAME_MSG_KEY_MAPPING_CHANGED};

inline void Record(void*, uint32_t msgId, uintptr_t param1, uintptr_t param2) {
    s_broadcasts.push_back({msgId, param1, param2});
}

// Work posted to the context and whether it ran: the pool's idle procs may run the context
// on a worker thread too, so the poster waits for the flag, not for its own pump.
struct RunWork {
    std::function<void()> work;
    std::atomic<bool> done{false};
};

inline void OnMessage(const EventHeader* header, const void* data) {
    EventMessage message = {};
    if (!EventMessageGet(data, header->bytes, &message) || message.bytes != sizeof(void*))
        return;
    RunWork* work;
    memcpy(&work, message.data, sizeof(work));
    work->work();
    work->done.store(true);
}

inline void OnCreate(const EventHeader*, const void*) {
    EventSetHandler(EVENT_MESSAGE, OnMessage, 0);
}

// One context and one archive per test; the preferences are initialised in SetUp.
class PrefFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ParamReset();
        m_data.MakeFolder("PrefTest");
        OpenArchive();
        EventContextParams params = {};
        params.createHandler = OnCreate;
        m_context = EventContextCreate(&params);
        ASSERT_TRUE(m_context);
        Pump();
        for (uint32_t id : s_recorded)
            FrameRegisterMessage(id, Record, nullptr);
        if (InitOnSetUp())
            Run([] { PrefInit(); });
        s_broadcasts.clear();
    }
    void TearDown() override {
        Run([] {
            PrefShutdown();
            EventContextQuit();
        });
        Pump();
        for (uint32_t id : s_recorded)
            FrameUnregisterMessage(id, Record, nullptr);
        PrefConstSetMappingProc(nullptr);
        PrefSetCharBlockSender(nullptr);
        CloseArchive();
    }
    virtual bool InitOnSetUp() { return true; }

    void OpenArchive() { ASSERT_TRUE(m_data.Open()); }
    void CloseArchive() {
        if (!m_data.Get())
            return;
        FileArchiveWaitCommitted(m_data.Get());
        m_data.Close();
    }
    // Runs work inside the context, now.
    void Run(std::function<void()> work) {
        RunWork run;
        run.work = std::move(work);
        RunWork* ptr = &run;
        ASSERT_TRUE(EventPost(m_context, 0, 1, &ptr, sizeof(ptr)));
        Pump();
        for (int i = 0; i < 20000 && !run.done.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Pump();
        }
        ASSERT_TRUE(run.done.load());
    }
    void Pump() { EventRunContexts(TimeGetSystemMs(), TEST_WORKER); }
    // Moves the clock on by ms and lets due timers fire.
    void Advance(uint32_t ms) {
        ExeTimeTestSetMs(TimeGetSystemMs() + ms);
        Pump();
    }

    TestDataArchive m_data;
    EventContext* m_context = nullptr;
};

}  // namespace prtest
