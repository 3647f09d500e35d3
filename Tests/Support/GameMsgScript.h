#pragma once
// A game server that plays scripted records to the client and reads back its requests, for the
// tests of the state modules. The client API is started against an authentication stand-in
// and linked to a game stand-in that speaks the game protocol's core tables and those of the
// module under test; once the link is up, the module's requests go to the stand-in and the
// stand-in's records reach the module's handlers through the client's own receive path.
//
// Records are given in the message connection's word form (Net/Msg/MsgConn.h), field by field
// as the module's tables list them; what the client sends arrives as canonical records
// (Tests/Support/MsgTestRecord.h). Code that must run on the client's context goes through
// Run; the waits pump that context.

#include "Tests/Support/GcStandIn.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdint.h>

class GameMsgScript {
public:
    // The module's tables as the client has them; the client must not be started yet.
    GameMsgScript(const MsgSendDef* moduleSend, unsigned moduleSendCount, const MsgRecvDef* moduleRecv,
                  unsigned moduleRecvCount, const MsgStandInOptions& options = {});
    ~GameMsgScript();
    GameMsgScript(const GameMsgScript&) = delete;
    GameMsgScript& operator=(const GameMsgScript&) = delete;

    // Starts the client, logs in and connects to the game stand-in: true once the game link is
    // up (or, with a silent stand-in, once the client's key record has come).
    bool Connect();
    // Connect's first half: the client started and logged in as the character "Trader One",
    // with no game link yet. The next transaction the client starts is LoginTrans() + 1.
    bool LogIn();
    uint32_t LoginTrans() const { return m_loginTrans; }
    // A server record in word form, id first.
    void Send(std::initializer_list<MsgWord> words);
    // The next record the client sent with this id, skipping the link's own reports.
    bool Expect(unsigned id, MsgStandInRecord* record);
    // True when the client sent nothing but the link's own messages: the stand-in asks for the
    // performance report and reads up to it, and the stream keeps the client's order.
    bool NothingSent();
    // Pumps the client until its game link has ended.
    bool WaitClosed();
    void Run(const std::function<void()>& fn);

    GcGameStandIn& Game() { return *m_game; }
    GcAuthStandIn& Auth() { return m_auth; }
    TestAppContext& App() { return *m_app; }

private:
    bool Next(unsigned wantedId, MsgStandInRecord* record);

    TestAppContext* m_app;
    GcAuthStandIn m_auth;
    std::unique_ptr<GcGameStandIn> m_game;
    bool m_started = false;
    uint32_t m_loginTrans = 0;
};
