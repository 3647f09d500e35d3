#include "Tests/Support/MsgStandIn.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/IoSock.h"
#include "Base/Os/Linux/Exe/Nt/NtSocket.h"
#include "Base/Services/BigNum.h"
#include "Net/GameLib/Entropy.h"
#include "Net/Msg/MsgKey.h"
#include "Tests/Support/MsgStandInKey.h"
#include "Tests/Support/MsgTestRecord.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <string.h>
#include <utility>

constexpr unsigned MSG_STAND_IN_MODULUS_OFFSET = 8;

// Across every stand-in of the process: the order in which their links ended.
static std::atomic<uint64_t> s_closedOrder{0};

struct MsgStandIn::Client {
    MsgStandIn* owner = nullptr;
    NtSocket* sock = nullptr;
    MsgConn* conn = nullptr;
    std::vector<uint8_t> in;  // handshake bytes so far
    std::vector<uint8_t> header;
    std::vector<uint8_t> publicValue;
    std::vector<uint8_t> shared;
    std::vector<uint8_t> key;
    bool answered = false;
    bool keyed = false;
    bool broken = false;
    bool closed = false;
    uint64_t closedOrder = 0;  // see ClosedOrder
    // The connection's send cipher, to recover what it wrote, and the stream's own, which
    // also enciphers the bytes tests inject.
    MsgCipher connCipher = {};
    MsgCipher wireCipher = {};
    std::vector<uint8_t>* capture = nullptr;
    std::deque<MsgStandInRecord> records;
};

// Accepted sockets reach their stand-in through the listening port.
static std::mutex s_registryLock;
static std::vector<std::pair<unsigned, MsgStandIn*>> s_registry;

MsgStandIn::MsgStandIn(unsigned protocol, const MsgSendDef* clientSend, unsigned clientSendCount,
                       const MsgRecvDef* clientRecv, unsigned clientRecvCount, const MsgStandInOptions& options)
    : m_protocol(protocol), m_options(options) {
    for (unsigned i = 0; i < clientRecvCount; ++i)
        m_sendFields.emplace_back(clientRecv[i].fields, clientRecv[i].fields + clientRecv[i].count);
    for (unsigned i = 0; i < clientSendCount; ++i)
        m_recvFields.emplace_back(clientSend[i].fields, clientSend[i].fields + clientSend[i].count);
    for (const std::vector<MsgField>& fields : m_sendFields)
        m_sendTable.push_back({fields.data(), (unsigned)fields.size()});
    for (const std::vector<MsgField>& fields : m_recvFields)
        m_recvTable.push_back({fields.data(), (unsigned)fields.size(), Collect});
    MsgChannelRegister(protocol, this, m_sendTable.data(), (unsigned)m_sendTable.size(), m_recvTable.data(),
                       (unsigned)m_recvTable.size());

    IoInit();
    NetAddr local;
    AddrFromString(&local, options.address, 0);
    // The registry must know the port before the first accept can look for it.
    std::lock_guard<std::mutex> guard(s_registryLock);
    m_listen = IoListen(options.port, Notify, 0, 0, &local);
    if (!m_listen)
        return;
    m_port = m_listen->port;
    s_registry.emplace_back(m_port, this);
}

MsgStandIn::~MsgStandIn() {
    {
        std::lock_guard<std::mutex> guard(s_registryLock);
        std::erase_if(s_registry, [this](const std::pair<unsigned, MsgStandIn*>& entry) { return entry.second == this; });
    }
    if (m_listen)
        IoListenClose(m_listen);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (std::unique_ptr<Client>& client : m_clients)
        if (!client->closed)
            IoSockDisconnect(client->sock, 0);
    m_changed.wait_for(lock, std::chrono::milliseconds(MSG_STAND_IN_PATIENCE_MS), [this] {
        for (std::unique_ptr<Client>& client : m_clients)
            if (!client->closed)
                return false;
        return true;
    });
    // A link that never ended keeps its client: freeing it would pull it from under its I/O.
    for (std::unique_ptr<Client>& client : m_clients) {
        if (!client->closed) {
            client.release();
            continue;
        }
        MsgConnDestroy(client->conn, false, 0);
        IoSockDelete(client->sock);
    }
    lock.unlock();
    MsgChannelUnregister(m_protocol, this);
}

NetAddr MsgStandIn::Address() const {
    NetAddr addr;
    AddrFromString(&addr, m_options.address, m_port);
    return addr;
}

MsgStandIn::Client* MsgStandIn::Get(unsigned client) {
    ASSERT(client < m_clients.size());
    return m_clients[client].get();
}

// A client whose link carries messages.
MsgStandIn::Client* MsgStandIn::Ready(unsigned client) {
    Client* c = Get(client);
    ASSERT(c->keyed);
    return c;
}

const std::vector<MsgField>* MsgStandIn::Fields(unsigned id) const {
    for (const std::vector<MsgField>& fields : m_recvFields)
        if (fields[0] == id)
            return &fields;
    return nullptr;
}

bool MsgStandIn::WaitClient(unsigned client, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return client < m_clients.size() && (m_clients[client]->answered || m_clients[client]->broken);
    });
    return client < m_clients.size() && m_clients[client]->answered;
}

unsigned MsgStandIn::Clients() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return (unsigned)m_clients.size();
}

std::vector<uint8_t> MsgStandIn::Header(unsigned client) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return Get(client)->header;
}

std::vector<uint8_t> MsgStandIn::PublicValue(unsigned client) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return Get(client)->publicValue;
}

std::vector<uint8_t> MsgStandIn::Shared(unsigned client) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return Get(client)->shared;
}

std::vector<uint8_t> MsgStandIn::Key(unsigned client) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return Get(client)->key;
}

// What the connection flushes: recovered from its cipher and enciphered again as the
// stream's next bytes.
static void StandInWrite(void* user, const void* data, unsigned bytes) {
    MsgStandIn::Client* client = (MsgStandIn::Client*)user;
    std::vector<uint8_t> wire(bytes);
    MsgCipherProcess(&client->connCipher, wire.data(), data, bytes);
    MsgCipherProcess(&client->wireCipher, wire.data(), wire.data(), bytes);
    if (client->capture)
        client->capture->insert(client->capture->end(), wire.begin(), wire.end());
    else if (!client->closed)
        IoSockWrite(client->sock, wire.data(), bytes);
}

void MsgStandIn::Send(unsigned client, const void* record, unsigned bytes) {
    std::lock_guard<std::mutex> guard(m_mutex);
    Client* c = Ready(client);
    MsgConnSend(c->conn, bytes, record);
    MsgConnFlush(c->conn);
}

void MsgStandIn::SendFields(unsigned client, const MsgWord* words, unsigned count) {
    std::lock_guard<std::mutex> guard(m_mutex);
    Client* c = Ready(client);
    MsgConnSendFields(c->conn, words, count);
    MsgConnFlush(c->conn);
}

std::vector<uint8_t> MsgStandIn::Pack(unsigned client, const void* record, unsigned bytes) {
    std::lock_guard<std::mutex> guard(m_mutex);
    Client* c = Ready(client);
    std::vector<uint8_t> wire;
    MsgConnFlush(c->conn);
    c->capture = &wire;
    MsgConnSend(c->conn, bytes, record);
    MsgConnFlush(c->conn);
    c->capture = nullptr;
    return wire;
}

size_t MsgStandIn::Flood(unsigned client, const void* record, unsigned bytes, unsigned count) {
    std::lock_guard<std::mutex> guard(m_mutex);
    Client* c = Ready(client);
    std::vector<uint8_t> wire;
    MsgConnFlush(c->conn);
    c->capture = &wire;
    for (unsigned i = 0; i < count; ++i)
        MsgConnSend(c->conn, bytes, record);
    MsgConnFlush(c->conn);
    c->capture = nullptr;
    if (!c->closed)
        IoSockWrite(c->sock, wire.data(), (unsigned)wire.size());
    return wire.size();
}

void MsgStandIn::SendPlain(unsigned client, const void* data, unsigned bytes) {
    std::lock_guard<std::mutex> guard(m_mutex);
    Client* c = Ready(client);
    MsgConnFlush(c->conn);
    std::vector<uint8_t> wire(bytes);
    MsgCipherProcess(&c->wireCipher, wire.data(), data, bytes);
    if (!c->closed)
        IoSockWrite(c->sock, wire.data(), bytes);
}

void MsgStandIn::SendRaw(unsigned client, const void* data, unsigned bytes) {
    std::lock_guard<std::mutex> guard(m_mutex);
    Client* c = Get(client);
    if (!c->closed)
        IoSockWrite(c->sock, data, bytes);
}

bool MsgStandIn::WaitRecord(unsigned client, MsgStandInRecord* record, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            return client < m_clients.size() && !m_clients[client]->records.empty();
        }))
        return false;
    Client* c = m_clients[client].get();
    *record = std::move(c->records.front());
    c->records.pop_front();
    return true;
}

unsigned MsgStandIn::Pending(unsigned client) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return (unsigned)Get(client)->records.size();
}

bool MsgStandIn::Broken(unsigned client) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return Get(client)->broken;
}

void MsgStandIn::Close(unsigned client) {
    std::lock_guard<std::mutex> guard(m_mutex);
    Client* c = Get(client);
    if (c->closed)
        return;
    // Ended here and now, before the client can know of it.
    if (!c->closedOrder)
        c->closedOrder = ++s_closedOrder;
    IoSockDisconnect(c->sock, 0);
}

uint64_t MsgStandIn::ClosedOrder(unsigned client) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return client < m_clients.size() ? m_clients[client]->closedOrder : 0;
}

bool MsgStandIn::WaitClosed(unsigned client, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return client < m_clients.size() && m_clients[client]->closed; });
}

static int StandInConnected(void*, unsigned code) {
    return code == 0;
}

int MsgStandIn::Collect(const void* record, void* param) {
    Client* client = (Client*)param;
    MsgStandInRecord got;
    memcpy(&got.id, record, 4);
    const std::vector<MsgField>* fields = client->owner->Fields(got.id);
    ASSERT(fields);
    unsigned bytes = MsgTestRecordBytes(fields->data(), (unsigned)fields->size());
    got.bytes.assign((const uint8_t*)record, (const uint8_t*)record + bytes);
    MsgTestRecordCanonical(fields->data(), (unsigned)fields->size(), got.bytes.data());
    client->records.push_back(std::move(got));
    client->owner->m_changed.notify_all();
    return 1;
}

// The server's half of the key agreement, then the answer the options ask for. False
// refuses the client.
bool MsgStandIn::Answer(Client* client) {
    if (client->publicValue.empty())
        return false;
    if (m_options.answer == MsgStandInAnswer::SILENT)
        return true;
    if (m_options.answer == MsgStandInAnswer::ERROR) {
        uint8_t record[MSGCONN_ERROR_RECORD_MIN_BYTES] = {MSGCONN_RECORD_ERROR, MSGCONN_ERROR_RECORD_MIN_BYTES};
        for (unsigned k = 0; k < 4; ++k)
            record[2 + k] = (uint8_t)(m_options.errorCode >> (8 * k));
        IoSockWrite(client->sock, record, sizeof(record));
        return true;
    }

    BigNum modulus, exponent, clientValue, secret;
    BigNumSetBytes(&modulus, MSGCONN_PUBLIC_MAX_BYTES, MSGCONN_KEY_BLOCK_DEFAULT + MSG_STAND_IN_MODULUS_OFFSET);
    BigNumSetBytes(&exponent, sizeof(MSG_STAND_IN_KEY_PRIVATE), MSG_STAND_IN_KEY_PRIVATE);
    BigNumSetBytes(&clientValue, (unsigned)client->publicValue.size(), client->publicValue.data());
    BigNumModExp(&secret, clientValue, exponent, modulus);
    const void* secretBytes;
    unsigned secretCount = BigNumGetByteCount(secret, &secretBytes);
    client->shared.assign(MSGCONN_KEY_BYTES, 0);
    memcpy(client->shared.data(), secretBytes, secretCount < MSGCONN_KEY_BYTES ? secretCount : MSGCONN_KEY_BYTES);

    client->key.resize(MSGCONN_KEY_BYTES);
    if (m_options.key)
        memcpy(client->key.data(), m_options.key, MSGCONN_KEY_BYTES);
    else
        EntropyRandom(MSGCONN_KEY_BYTES, client->key.data());

    uint8_t record[MSGCONN_SERVER_KEY_RECORD_BYTES] = {MSGCONN_RECORD_SERVER_KEY, MSGCONN_SERVER_KEY_RECORD_BYTES};
    for (unsigned k = 0; k < MSGCONN_KEY_BYTES; ++k)
        record[2 + k] = client->key[k] ^ client->shared[k];
    IoSockWrite(client->sock, record, sizeof(record));

    // The stand-in's own connection agreed on nothing (its shared value is zero), so the
    // bare key switches it on with the same cipher state as the client's.
    memcpy(record + 2, client->key.data(), MSGCONN_KEY_BYTES);
    if (!MsgConnReceive(client->conn, record, sizeof(record), client))
        return false;
    MsgConnCipherInit(&client->connCipher, client->key.data(), MSGCONN_KEY_BYTES);
    client->wireCipher = client->connCipher;
    MsgConnSetWriteProc(client->conn, StandInWrite, client);
    client->keyed = true;
    return true;
}

void MsgStandIn::OnData(Client* client, const uint8_t* data, unsigned bytes) {
    if (client->closed || client->broken)
        return;
    std::vector<uint8_t> rest;
    if (!client->answered) {
        client->in.insert(client->in.end(), data, data + bytes);
        size_t at = m_options.headerBytes;
        if (client->in.size() < at + 2)
            return;
        unsigned type = client->in[at];
        unsigned length = client->in[at + 1];
        if (type != MSGCONN_RECORD_CLIENT_KEY || length < 2 || length - 2 > MSGCONN_PUBLIC_MAX_BYTES ||
            (length - 2) % 4) {
            client->broken = true;
        } else {
            if (client->in.size() < at + length)
                return;
            client->header.assign(client->in.begin(), client->in.begin() + (ptrdiff_t)at);
            client->publicValue.assign(client->in.begin() + (ptrdiff_t)at + 2,
                                       client->in.begin() + (ptrdiff_t)(at + length));
            rest.assign(client->in.begin() + (ptrdiff_t)(at + length), client->in.end());
            client->in.clear();
            client->broken = !Answer(client);
            client->answered = !client->broken;
        }
        m_changed.notify_all();
        if (client->broken) {
            IoSockDisconnect(client->sock, 0);
            return;
        }
        data = rest.data();
        bytes = (unsigned)rest.size();
    }
    // Without a key of its own the stand-in cannot read what the client sends.
    if (!client->keyed || !bytes)
        return;
    if (!MsgConnReceive(client->conn, data, bytes, client)) {
        client->broken = true;
        m_changed.notify_all();
        IoSockDisconnect(client->sock, 0);
    }
}

int MsgStandIn::Notify(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord) {
    if (code == IO_SOCK_NOTIFY_ACCEPTED) {
        unsigned port = (unsigned)((IoSockConnectInfo*)info)->userValue;
        // Held until the client is on the stand-in's list, which a destructor waits for.
        std::lock_guard<std::mutex> registryGuard(s_registryLock);
        MsgStandIn* standIn = nullptr;
        for (const std::pair<unsigned, MsgStandIn*>& entry : s_registry)
            if (entry.first == port)
                standIn = entry.second;
        if (!standIn)
            return 0;
        std::unique_ptr<Client> client(new Client);
        client->owner = standIn;
        client->sock = sock;
        static const uint8_t seed[MSGCONN_SEED_BYTES] = {};
        client->conn = MsgConnCreateOwned(standIn, nullptr, standIn->m_protocol, StandInConnected, 0, nullptr,
                                          sizeof(seed), seed);
        ASSERT(client->conn);
        // Messages go out one by one, as the tests write them.
        IoSockSetNagle(sock, false);
        std::lock_guard<std::mutex> guard(standIn->m_mutex);
        *userWord = (uintptr_t)client.get();
        standIn->m_clients.push_back(std::move(client));
        standIn->m_changed.notify_all();
        return 1;
    }
    Client* client = (Client*)*userWord;
    if (!client) {
        // Accepted after its stand-in went away.
        if (code == IO_SOCK_NOTIFY_DISCONNECTED)
            IoSockDelete(sock);
        return 0;
    }
    MsgStandIn* standIn = client->owner;
    std::lock_guard<std::mutex> guard(standIn->m_mutex);
    switch (code) {
        case IO_SOCK_NOTIFY_DATA: {
            IoSockReadInfo* read = (IoSockReadInfo*)info;
            read->consumed = read->bytes;
            standIn->OnData(client, read->buffer, read->bytes);
            return !client->closed && !client->broken;
        }
        case IO_SOCK_NOTIFY_DISCONNECTED:
            client->closed = true;
            if (!client->closedOrder)
                client->closedOrder = ++s_closedOrder;
            standIn->m_changed.notify_all();
            return 0;
        default:
            return 1;
    }
}
