#include "Client/Main/MainTick.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtApi.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

// The worker number the tick thread pumps the interactive context as; the pool's workers
// have smaller ones.
constexpr unsigned MAIN_TICK_WORKER = 0x7A11;
constexpr uint32_t MAIN_TICK_MOST_MS = 100;
// Without a pump for this long (the context's own pacing held it back), the clock moves on
// by a millisecond so that the context becomes due.
constexpr uint32_t MAIN_TICK_STALL_MS = 50;

static uint32_t s_tickMs;
static std::atomic<uint32_t> s_ticks;
static std::atomic<bool> s_stop;
static std::thread s_thread;

uint32_t MainTickInstall() {
    const char* text = getenv("TN_TEST_TICK_MS");
    if (!text || !text[0])
        return 0;
    char* end = nullptr;
    unsigned long ms = strtoul(text, &end, 10);
    if (*end || !ms || ms > MAIN_TICK_MOST_MS) {
        LogWrite(LOG_TYPE_ERROR, "TN_TEST_TICK_MS=\"%s\" is no tick length from 1 to %u ms: ticks stay real", text,
                 MAIN_TICK_MOST_MS);
        return 0;
    }
    s_tickMs = (uint32_t)ms;
    IEventTestSetWorker(MAIN_TICK_WORKER);
    LogWrite(LOG_TYPE_DEBUG, "Fixed ticks of %u ms", s_tickMs);
    return s_tickMs;
}

uint32_t MainTickGetMs() {
    return s_tickMs;
}

uint32_t MainTickGetCount() {
    return s_ticks.load();
}

void MainTickOnTick() {
    if (!s_tickMs)
        return;
    s_ticks.fetch_add(1);
    EventSetFrameRate(0);
}

void MainTickHoldPacing() {
    if (s_tickMs)
        EventSetFrameRate(0);
}

static void TickThread() {
    uint32_t now = TimeGetSystemMs();
    uint32_t realStart = now, virtualStart = now;
    uint32_t lastPumpReal = now;
    while (!s_stop.load()) {
        uint32_t before = s_ticks.load();
        EventRunContexts(now, MAIN_TICK_WORKER);
        uint32_t real = TimeGetSystemMs();
        if (s_ticks.load() != before) {
            now += s_tickMs;
            lastPumpReal = real;
        } else if ((int32_t)(real - lastPumpReal) > (int32_t)MAIN_TICK_STALL_MS) {
            ++now;
        }
        // Never ahead of the real clock.
        int32_t ahead = (int32_t)((now - virtualStart) - (real - realStart));
        std::this_thread::sleep_for(std::chrono::milliseconds(ahead > 0 ? ahead : 1));
    }
}

void MainTickStart() {
    if (!s_tickMs)
        return;
    s_stop = false;
    s_thread = std::thread(TickThread);
}

void MainTickStop() {
    if (!s_thread.joinable())
        return;
    s_stop = true;
    s_thread.join();
}
