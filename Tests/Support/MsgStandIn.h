#pragma once
// A stand-in game or authentication server on loopback, for the tests of the message
// connection and of everything that talks through one. It listens on 127.0.0.1 (a port the
// system picks), accepts any number of clients through the program's socket layer and speaks
// the server's side of the link: it reads the client key record, agrees on the shared value
// with the test server's private exponent, answers with a key record for a key of its own
// (or an error record), and from then on packs and unpacks enciphered messages with the
// program's own message connection over the mirror of the client's tables.
//
// The client's send table is the stand-in's receive table and the other way round; the
// stand-in registers both with itself as owner and runs its connections on that channel, so
// the field limits hold the server's way round (below protocol 128 it receives fields of at
// most 512 bytes and sends up to 4096). Each stand-in is a channel of its own: several may
// serve one protocol at once.
//
// Everything it receives is kept per client, as records in canonical form (see
// Tests/Support/MsgTestRecord.h) that tests compare byte for byte. Any thread may call it.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdint.h>
#include <vector>

struct MsgConn;
struct NtListenSocket;
struct NtSocket;

// Waits of the stand-in and its tests give up after this long.
constexpr int MSG_STAND_IN_PATIENCE_MS = 20000;

enum class MsgStandInAnswer {
    KEY,     // a server key record
    ERROR,   // an error record with MsgStandInOptions::errorCode
    SILENT,  // nothing: the test writes its own records with SendRaw
};

struct MsgStandInOptions {
    // Bytes of connection header that come before the client key record.
    unsigned headerBytes = 0;
    MsgStandInAnswer answer = MsgStandInAnswer::KEY;
    uint32_t errorCode = 0;
    // The cipher key to hand out (20 bytes); null draws one from the entropy pool.
    const uint8_t* key = nullptr;
    // Where it listens: a loopback address of 127.0.0.0/8 and a port (0: one the system picks).
    // A game server shares the file servers' port, on an address of its own.
    const char16_t* address = u"127.0.0.1";
    uint16_t port = 0;
};

// One message as the stand-in or a test client received it: the record (u32 id first)
// in canonical form.
struct MsgStandInRecord {
    unsigned id = 0;
    std::vector<uint8_t> bytes;
};

class MsgStandIn {
public:
    // clientSend / clientRecv: the client's tables for protocol (the handlers are not used).
    MsgStandIn(unsigned protocol, const MsgSendDef* clientSend, unsigned clientSendCount, const MsgRecvDef* clientRecv,
               unsigned clientRecvCount, const MsgStandInOptions& options = {});
    ~MsgStandIn();
    MsgStandIn(const MsgStandIn&) = delete;
    MsgStandIn& operator=(const MsgStandIn&) = delete;

    // 0 when listening failed.
    unsigned Port() const { return m_port; }
    NetAddr Address() const;

    // Clients are numbered from 0 in the order they connected. True once client has been
    // answered (key or error record; with SILENT, once its key record has arrived); false
    // when its key record was refused or none came in time.
    bool WaitClient(unsigned client, int timeoutMs = MSG_STAND_IN_PATIENCE_MS);
    unsigned Clients();
    std::vector<uint8_t> Header(unsigned client);     // the connection header it sent
    std::vector<uint8_t> PublicValue(unsigned client);  // the body of its key record
    // The shared value and key of an answered client (20 bytes each).
    std::vector<uint8_t> Shared(unsigned client);
    std::vector<uint8_t> Key(unsigned client);

    // Messages to the client, packed by the stand-in's connection and written at once.
    void Send(unsigned client, const void* record, unsigned bytes);
    void SendFields(unsigned client, const MsgWord* words, unsigned count);
    // The enciphered bytes Send would write, not written: the cipher has moved past them,
    // so the test must write them (in pieces if it likes) with SendRaw before anything else.
    std::vector<uint8_t> Pack(unsigned client, const void* record, unsigned bytes);
    // The message count times over, packed and written in one write: a flooding server.
    // Returns the bytes written.
    size_t Flood(unsigned client, const void* record, unsigned bytes, unsigned count);
    // Bytes enciphered as the next bytes of the stream, then written: for malformed messages.
    void SendPlain(unsigned client, const void* data, unsigned bytes);
    // Bytes written as they stand: handshake records, captured streams, garbage.
    void SendRaw(unsigned client, const void* data, unsigned bytes);

    // The next message received from client; false when none comes within timeoutMs.
    bool WaitRecord(unsigned client, MsgStandInRecord* record, int timeoutMs = MSG_STAND_IN_PATIENCE_MS);
    // Messages received and not yet taken.
    unsigned Pending(unsigned client);
    // The stand-in's own parse of client's stream failed (it then closed the link).
    bool Broken(unsigned client);

    // Ends the link from the server's side.
    void Close(unsigned client);
    // True once the link has ended, from either side.
    bool WaitClosed(unsigned client, int timeoutMs = MSG_STAND_IN_PATIENCE_MS);
    // 0 while the link is up; then its place among the links of every stand-in in this process
    // in the order they ended (1 the first): when Close ended it, or when the socket layer
    // reported the client's end, rather than when a stand-in's loop next looks.
    uint64_t ClosedOrder(unsigned client);

    struct Client;

private:
    static int Notify(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord);
    static int Collect(const void* record, void* param);
    Client* Get(unsigned client);
    Client* Ready(unsigned client);
    void OnData(Client* client, const uint8_t* data, unsigned bytes);
    bool Answer(Client* client);
    const std::vector<MsgField>* Fields(unsigned id) const;

    unsigned m_protocol;
    MsgStandInOptions m_options;
    NtListenSocket* m_listen = nullptr;
    unsigned m_port = 0;
    // Copies of the descriptor arrays the tables point at, and the tables.
    std::vector<std::vector<MsgField>> m_sendFields;  // what the stand-in sends, by id
    std::vector<std::vector<MsgField>> m_recvFields;  // what it receives, by id
    std::vector<MsgSendDef> m_sendTable;
    std::vector<MsgRecvDef> m_recvTable;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<Client>> m_clients;
};
