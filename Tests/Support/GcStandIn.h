#pragma once
// Stand-ins for the client API's tests: the authentication and game servers, each a
// MsgStandIn over the client's own protocol tables with its connection header, and the
// application event context the client runs on, driven by the test thread.
//
// The test thread pumps the context itself (it is bound to it), so code it runs through
// TestAppContext::Run runs on the context as the client's does, and the result messages
// the client posts are collected for the test to read between pumps.

#include "Tests/Support/MsgStandIn.h"

#include <functional>
#include <stdint.h>
#include <string>
#include <vector>

struct EventContext;

// A result message as the application context received it.
struct GcTestEvent {
    unsigned id = 0;
    std::vector<uint8_t> bytes;
    uint32_t U32(unsigned offset) const;
};

class TestAppContext {
public:
    // The one application context of the test process, created on first use.
    static TestAppContext& Get();

    // Runs fn on the context, between its events.
    void Run(const std::function<void()>& fn);
    // Pumps until pred holds; false when timeoutMs passed first.
    bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = MSG_STAND_IN_PATIENCE_MS);
    void PumpFor(int ms);
    // The next collected message with this id (taken); false when none came in time.
    bool WaitEvent(unsigned id, GcTestEvent* event, int timeoutMs = MSG_STAND_IN_PATIENCE_MS);
    std::vector<GcTestEvent>& Events() { return m_events; }

    EventContext* m_context = nullptr;
    std::vector<GcTestEvent> m_events;
    std::vector<std::function<void()>> m_calls;
};

// The authentication server: every client is greeted with link ready once its two set-up
// messages have come.
class GcAuthStandIn {
public:
    explicit GcAuthStandIn(const MsgStandInOptions& options = {});
    NetAddr Address() const { return m_server.Address(); }
    MsgStandIn& Server() { return m_server; }

    // The waits pump the application context meanwhile.
    bool WaitClient(unsigned client);
    bool WaitClosed(unsigned client);
    // Reads the set-up messages 1 and 2 and the language if any, answers link ready
    // {linkId, value}. False when the client never came.
    bool Greet(unsigned client, uint32_t linkId, uint32_t value = 0);
    // The next message of the id from client, skipping keep-alives and the data file CRC.
    bool Expect(unsigned client, unsigned id, MsgStandInRecord* record);
    void SendFields(unsigned client, std::initializer_list<MsgWord> words);

private:
    MsgStandIn m_server;
};

class GcGameStandIn {
public:
    GcGameStandIn();
    // Also speaks a state module's tables (the client's send and receive tables of it).
    GcGameStandIn(const MsgSendDef* moduleSend, unsigned moduleSendCount, const MsgRecvDef* moduleRecv,
                  unsigned moduleRecvCount, const MsgStandInOptions& options = {});
    NetAddr Address() const { return m_server.Address(); }
    MsgStandIn& Server() { return m_server; }
    bool WaitClient(unsigned client);
    bool WaitClosed(unsigned client);
    bool Expect(unsigned client, unsigned id, MsgStandInRecord* record);
    void SendFields(unsigned client, std::initializer_list<MsgWord> words);

private:
    // The core tables with the module's, before the server that copies them.
    std::vector<MsgSendDef> m_send;
    std::vector<MsgRecvDef> m_recv;
    MsgStandIn m_server;
};

uint32_t GcTestRecordU32(const MsgStandInRecord& record, unsigned offset);
// A fixed field of chars UTF-16LE units, up to its first zero.
std::u16string GcTestRecordString(const uint8_t* at, unsigned chars);
