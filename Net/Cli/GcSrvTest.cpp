#include "Net/Cli/GcSrv.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtApi.h"
#include "Net/Cli/GcConn.h"
#include "Tests/Support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr unsigned TEST_WORKER = 100;
bool s_framed;

// Connection events may come from a recording: one naming a protocol that is not ours
// is logged and dropped, never taken as the program's own mistake.
void ScenarioForeignProtocol() {
    LogQueue* log = LogQueueCreate(0);
    EventContext* app = EventCreateAppContext([](const EventHeader*, const void*) {
        GcSrvInit();
        EventSetHandler(EVENT_FRAME, [](const EventHeader*, const void*) { s_framed = true; }, 0);
    }, 0, nullptr, nullptr);
    EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
    uint32_t protocol = 99;
    EventPost(app, 1, GC_EVENT_CONN_FAILED, &protocol, sizeof(protocol));
    GcConnUp up = {};
    up.protocol = 99;
    up.connId = 7;
    EventPost(app, 1, GC_EVENT_CONN_UP, &up, sizeof(up));
    s_framed = false;
    EventRunContexts(TimeGetSystemMs(), TEST_WORKER);
    EXPECT_TRUE(s_framed);
    unsigned logged = 0;
    int severity;
    while (const char16_t* line = LogQueueRead(log, &severity))
        logged += std::u16string(line) == u"Connection event for unknown protocol 99";
    EXPECT_EQ(logged, 2u);
    LogQueueDestroy(log);
    fflush(stderr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(GcSrvTest, ConnectionEventsOfAnUnknownProtocolAreDropped) {
    EXPECT_EXIT(ScenarioForeignProtocol(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
