// A client connection over real loopback sockets against the stand-in server: the key
// exchange, messages both ways at their limits, a stream delivered a byte per read, and
// malformed server input, which must end the link and nothing else.

#include "Net/Msg/MsgConn.h"

#include "Base/Os/Linux/Exe/Nt/IoSock.h"
#include "Base/Rtl/Log.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgKey.h"
#include "Tests/Support/MsgStandIn.h"
#include "Tests/Support/MsgTestRecord.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string.h>
#include <string>
#include <vector>

constexpr unsigned LOOP_PROTOCOL = 0x21;
constexpr unsigned LIMIT_PROTOCOL = 0x22;

// Client to server: fields of at most 512 bytes.
enum : unsigned { CS_SCALARS = 1, CS_VARIABLE = 2, CS_REPEAT = 3, CS_EMPTY = 4 };
// Server to client: up to 4096.
enum : unsigned { SC_SCALARS = 1, SC_VARIABLE = 2, SC_REPEAT = 3, SC_EMPTY = 4, SC_REFUSED = 5, SC_WIDE = 6 };

constexpr unsigned CS_STRING_CHARS = 256;
constexpr unsigned CS_WORDS = 128;
constexpr unsigned SC_STRING_CHARS = 2048;
constexpr unsigned SC_SHORTS = 1000;
constexpr unsigned REPEAT_ITEMS = MSG_FIELD_MAX_STRUCT_COUNT;

static const MsgField s_scalars[] = {
    0,
    MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_U32X1, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_U32X2, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_U32X3, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 3),
    MSG_FIELD(MSG_FIELD_TYPE_INT_ALT, 0, 4),
};
#define SCALARS(id) \
    {id, s_scalars[1], s_scalars[2], s_scalars[3], s_scalars[4], s_scalars[5], s_scalars[6], s_scalars[7], s_scalars[8]}

static const MsgField s_csScalars[] = SCALARS(CS_SCALARS);
static const MsgField s_csVariable[] = {
    CS_VARIABLE,
    MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, CS_STRING_CHARS),
    MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 512),
    MSG_FIELD(MSG_FIELD_TYPE_COUNT, 2, CS_WORDS),
    MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_COUNT, 0, 512),
    MSG_FIELD(MSG_FIELD_TYPE_ARRAY_ALT, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_BYTES_ALT, 0, 7),
};
static const MsgField s_csRepeat[] = {
    CS_REPEAT,
    MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, REPEAT_ITEMS),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2),
    MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 4),
    MSG_FIELD(MSG_FIELD_TYPE_COUNT, 1, 3),
    MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0),
};
static const MsgField s_csEmpty[] = {CS_EMPTY};

static const MsgField s_scScalars[] = SCALARS(SC_SCALARS);
static const MsgField s_scVariable[] = {
    SC_VARIABLE,
    MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, SC_STRING_CHARS),
    MSG_FIELD(MSG_FIELD_TYPE_COUNT, 1, SC_SHORTS),
    MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 1000),
};
static const MsgField s_scRepeat[] = {
    SC_REPEAT,
    MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, REPEAT_ITEMS),
    MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 6),
    MSG_FIELD(MSG_FIELD_TYPE_BYTES_ALT, 0, 3),
    MSG_FIELD(MSG_FIELD_TYPE_INT_ALT, 0, 1),
};
static const MsgField s_scEmpty[] = {SC_EMPTY};
static const MsgField s_scRefused[] = {SC_REFUSED, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)};
static const MsgField s_scWide[] = {SC_WIDE, MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, MSG_FIELD_MAX_BYTES)};

#define SEND_DEF(fields) {fields, sizeof(fields) / sizeof(fields[0])}
static const MsgSendDef s_clientSend[] = {
    SEND_DEF(s_csScalars),
    SEND_DEF(s_csVariable),
    SEND_DEF(s_csRepeat),
    SEND_DEF(s_csEmpty),
};

static int ClientCollect(const void* record, void* param);
#define RECV_DEF(fields) {fields, sizeof(fields) / sizeof(fields[0]), ClientCollect}
static const MsgRecvDef s_clientRecv[] = {
    RECV_DEF(s_scScalars), RECV_DEF(s_scVariable), RECV_DEF(s_scRepeat),
    RECV_DEF(s_scEmpty),   RECV_DEF(s_scRefused),  RECV_DEF(s_scWide),
};

template <class Def, size_t N>
static const Def* FindDef(const Def (&table)[N], unsigned id) {
    for (const Def& def : table)
        if (def.fields[0] == id)
            return &def;
    return nullptr;
}

// A message in record form, built field by field.
class Record {
public:
    explicit Record(unsigned id) { U32(id); }
    Record& U32(uint32_t value) {
        for (unsigned k = 0; k < 4; ++k)
            m_bytes.push_back((uint8_t)(value >> (8 * k)));
        return *this;
    }
    Record& Bytes(const std::vector<uint8_t>& bytes, size_t room) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        m_bytes.resize(m_bytes.size() + room - bytes.size());
        return *this;
    }
    Record& String(const std::u16string& text, unsigned roomChars) {
        for (char16_t ch : text) {
            m_bytes.push_back((uint8_t)ch);
            m_bytes.push_back((uint8_t)(ch >> 8));
        }
        m_bytes.resize(m_bytes.size() + 2 * (roomChars - text.size()));
        return *this;
    }
    Record& Zeros(size_t bytes) {
        m_bytes.resize(m_bytes.size() + bytes);
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Bytes that differ by position, so that a shift or a swap shows.
static std::vector<uint8_t> Pattern(size_t bytes, unsigned salt) {
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = (uint8_t)(i * 31 + salt + i / 256);
    return data;
}

static std::u16string Text(size_t chars, char16_t first) {
    std::u16string text;
    for (size_t i = 0; i < chars; ++i)
        text.push_back((char16_t)(first + i % 0x5000));
    return text;
}

static Record Scalars(unsigned id, uint32_t salt) {
    Record record(id);
    record.U32(0xFFFFFFFF - salt).U32(salt).U32(0x80000000).U32(0x7FFFFFFF ^ salt).U32(1).U32(2).U32(3);
    record.U32(0xFF).U32(0xFFFF - salt).U32(0xFFFFFF).U32(0x80000001 + salt);
    return record;
}

// Strings one character short of their room, arrays and repeats full.
static Record ClientVariableFull() {
    Record record(CS_VARIABLE);
    record.String(Text(CS_STRING_CHARS - 1, u'a'), CS_STRING_CHARS).Bytes(Pattern(512, 1), 512);
    record.U32(CS_WORDS).Bytes(Pattern(4 * CS_WORDS, 2), 4 * CS_WORDS);
    record.U32(512).Bytes(Pattern(512, 3), 512).Bytes(Pattern(7, 4), 7);
    return record;
}

static Record ClientVariableEmpty() {
    Record record(CS_VARIABLE);
    record.String(u"", CS_STRING_CHARS).Bytes(Pattern(512, 5), 512).U32(0).Zeros(4 * CS_WORDS);
    record.U32(0).Zeros(512).Bytes(Pattern(7, 6), 7);
    return record;
}

static Record ClientRepeat(unsigned items) {
    Record record(CS_REPEAT);
    record.U32(0xC0FFEE).U32(items);
    for (unsigned i = 0; i < REPEAT_ITEMS; ++i) {
        if (i < items)
            record.U32(i * 509 & 0xFFFF).String(Text(i % 4, (char16_t)(u'A' + i)), 4).U32(i % 4).Bytes(Pattern(2 * (i % 4), i), 6);
        else
            record.Zeros(4 + 8 + 4 + 6);
    }
    return record;
}

static Record ServerVariable(unsigned chars, unsigned shorts) {
    Record record(SC_VARIABLE);
    record.String(Text(chars, 0x4E00), SC_STRING_CHARS);
    record.U32(shorts).Bytes(Pattern(2 * shorts, 7), 2 * SC_SHORTS).Bytes(Pattern(1000, 8), 1000);
    return record;
}

static Record ServerRepeat(unsigned items) {
    Record record(SC_REPEAT);
    record.U32(items);
    for (unsigned i = 0; i < REPEAT_ITEMS; ++i) {
        if (i < items)
            record.U32(0x10000 * i + 7).String(Text(i % 6, u'0'), 6).Bytes(Pattern(3, i), 3).U32(i & 0xFF);
        else
            record.Zeros(4 + 12 + 3 + 4);
    }
    return record;
}

// The client end: a connection over the program's own sockets.
struct LoopClient {
    std::mutex lock;
    std::condition_variable changed;
    NtSocket* sock = nullptr;
    MsgConn* conn = nullptr;
    uint8_t seed[MSGCONN_SEED_BYTES];
    unsigned keyBlockBytes = MSGCONN_KEY_BLOCK_BYTES;
    bool failed = false;
    bool keyed = false;
    bool broken = false;
    bool closed = false;
    std::vector<unsigned> connectCodes;
    std::deque<MsgStandInRecord> records;
    unsigned handlerCalls = 0;
    size_t received = 0;  // bytes, handshake included
    unsigned reads = 0;
    // The handler call (counted from 1) at which the handler closes or destroys its own
    // connection; 0: never.
    unsigned closeAtCall = 0;
    unsigned destroyAtCall = 0;

    explicit LoopClient(unsigned salt) {
        for (unsigned k = 0; k < MSGCONN_SEED_BYTES; ++k)
            seed[k] = (uint8_t)(k * 13 + salt);
    }
    ~LoopClient() {
        std::unique_lock<std::mutex> guard(lock);
        if (sock && !closed)
            IoSockDisconnect(sock, 0);
        if (sock && !changed.wait_for(guard, std::chrono::milliseconds(MSG_STAND_IN_PATIENCE_MS), [this] { return closed; }))
            return;  // still in use by the socket layer: leave it
        if (conn)
            MsgConnDestroy(conn, true, 0);
        else if (sock)
            IoSockDelete(sock);
    }

    void Connect(const NetAddr& target, const std::vector<uint8_t>& header = {}) {
        uint32_t cancelId;
        IoSockConnect(&cancelId, &target, Notify, nullptr, (uintptr_t)this, header.data(), (unsigned)header.size(), 0,
                      0, 65535, 65535);
    }
    template <class Done>
    bool WaitFor(Done done) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(MSG_STAND_IN_PATIENCE_MS), done);
    }
    bool WaitKeyed() {
        return WaitFor([this] { return keyed || closed || failed; }) && keyed;
    }
    bool WaitClosed() {
        return WaitFor([this] { return closed || failed; });
    }
    bool WaitRecord(MsgStandInRecord* record) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::milliseconds(MSG_STAND_IN_PATIENCE_MS),
                         [this] { return !records.empty() || closed; });
        if (records.empty())
            return false;
        *record = records.front();
        records.pop_front();
        return true;
    }
    void Send(const Record& record) {
        std::lock_guard<std::mutex> guard(lock);
        MsgConnSend(conn, (unsigned)record.Get().size(), record.Get().data());
        MsgConnFlush(conn);
    }
    void SendFields(const std::vector<MsgWord>& words) {
        std::lock_guard<std::mutex> guard(lock);
        MsgConnSendFields(conn, words.data(), (unsigned)words.size());
        MsgConnFlush(conn);
    }

    static int Connected(void* param, unsigned code) {
        LoopClient* client = (LoopClient*)param;
        client->connectCodes.push_back(code);
        client->keyed = code == 0;
        client->changed.notify_all();
        return 1;
    }

    static int Notify(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord) {
        LoopClient* client = code == IO_SOCK_NOTIFY_FAILED || code == IO_SOCK_NOTIFY_CONNECTED
                                 ? (LoopClient*)((IoSockConnectInfo*)info)->userValue
                                 : (LoopClient*)*userWord;
        std::lock_guard<std::mutex> guard(client->lock);
        client->changed.notify_all();
        switch (code) {
            case IO_SOCK_NOTIFY_FAILED:
                client->failed = true;
                return 0;
            case IO_SOCK_NOTIFY_CONNECTED:
                *userWord = (uintptr_t)client;
                client->sock = sock;
                client->conn = MsgConnCreate(sock, LOOP_PROTOCOL, Connected, client->keyBlockBytes,
                                             MSGCONN_KEY_BLOCK_DEFAULT, MSGCONN_SEED_BYTES, client->seed);
                return client->conn != nullptr;
            case IO_SOCK_NOTIFY_DATA: {
                IoSockReadInfo* read = (IoSockReadInfo*)info;
                read->consumed = read->bytes;
                client->received += read->bytes;
                ++client->reads;
                if (MsgConnReceive(client->conn, read->buffer, read->bytes, client))
                    return 1;
                // The owner's part: a broken stream closes the link.
                client->broken = true;
                IoSockDisconnect(sock, 0);
                return 0;
            }
            case IO_SOCK_NOTIFY_DISCONNECTED:
                client->closed = true;
                return 0;
            default:
                return 1;
        }
    }
};

static int ClientCollect(const void* record, void* param) {
    LoopClient* client = (LoopClient*)param;
    MsgStandInRecord got;
    memcpy(&got.id, record, 4);
    const MsgRecvDef* def = FindDef(s_clientRecv, got.id);
    got.bytes.assign((const uint8_t*)record, (const uint8_t*)record + MsgTestRecordBytes(def->fields, def->count));
    MsgTestRecordCanonical(def->fields, def->count, got.bytes.data());
    client->records.push_back(got);
    ++client->handlerCalls;
    client->changed.notify_all();
    if (client->handlerCalls == client->closeAtCall)
        MsgConnClose(client->conn);
    if (client->handlerCalls == client->destroyAtCall) {
        MsgConnDestroy(client->conn, false, 0);
        client->conn = nullptr;
    }
    return got.id != SC_REFUSED;
}

class MsgLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        MsgChannelRegister(LOOP_PROTOCOL, nullptr, s_clientSend, sizeof(s_clientSend) / sizeof(s_clientSend[0]),
                           s_clientRecv, sizeof(s_clientRecv) / sizeof(s_clientRecv[0]));
    }
    void TearDown() override { MsgChannelUnregister(LOOP_PROTOCOL, nullptr); }

    static std::unique_ptr<MsgStandIn> StandIn(const MsgStandInOptions& options = {}) {
        std::unique_ptr<MsgStandIn> standIn(new MsgStandIn(LOOP_PROTOCOL, s_clientSend,
                                                           sizeof(s_clientSend) / sizeof(s_clientSend[0]),
                                                           s_clientRecv, sizeof(s_clientRecv) / sizeof(s_clientRecv[0]),
                                                           options));
        EXPECT_NE(standIn->Port(), 0u);
        return standIn;
    }
};

TEST_F(MsgLoopbackTest, BothEndsAgreeOnTheKey) {
    MsgStandInOptions options;
    options.headerBytes = 1;
    std::unique_ptr<MsgStandIn> standIn = StandIn(options);
    LoopClient first(1), second(2);
    first.Connect(standIn->Address(), {LOOP_PROTOCOL});
    ASSERT_TRUE(first.WaitKeyed());
    second.Connect(standIn->Address(), {LOOP_PROTOCOL});
    ASSERT_TRUE(second.WaitKeyed());
    ASSERT_EQ(standIn->Clients(), 2u);
    EXPECT_EQ(first.connectCodes, std::vector<unsigned>{0});

    for (unsigned i = 0; i < 2; ++i) {
        LoopClient& client = i ? second : first;
        EXPECT_EQ(standIn->Header(i), std::vector<uint8_t>{LOOP_PROTOCOL});
        uint8_t shared[MSGCONN_KEY_BYTES], publicValue[MSGCONN_PUBLIC_MAX_BYTES];
        unsigned publicBytes = MsgConnKeyAgree(MSGCONN_KEY_BLOCK_BYTES, MSGCONN_KEY_BLOCK_DEFAULT, client.seed, shared,
                                               publicValue);
        EXPECT_EQ(standIn->PublicValue(i), std::vector<uint8_t>(publicValue, publicValue + publicBytes));
        EXPECT_EQ(standIn->Shared(i), std::vector<uint8_t>(shared, shared + MSGCONN_KEY_BYTES));
    }
    EXPECT_NE(standIn->Shared(0), standIn->Shared(1));
    EXPECT_NE(standIn->Key(0), standIn->Key(1));

    // Each link reads with its own key.
    standIn->Send(1, Scalars(SC_SCALARS, 2).Get().data(), (unsigned)Scalars(SC_SCALARS, 2).Get().size());
    standIn->Send(0, Scalars(SC_SCALARS, 1).Get().data(), (unsigned)Scalars(SC_SCALARS, 1).Get().size());
    MsgStandInRecord got;
    ASSERT_TRUE(first.WaitRecord(&got));
    EXPECT_EQ(got.bytes, Scalars(SC_SCALARS, 1).Get());
    ASSERT_TRUE(second.WaitRecord(&got));
    EXPECT_EQ(got.bytes, Scalars(SC_SCALARS, 2).Get());
}

TEST_F(MsgLoopbackTest, MessagesCrossBothWaysAtTheirLimits) {
    std::unique_ptr<MsgStandIn> standIn = StandIn();
    LoopClient client(3);
    client.Connect(standIn->Address());
    ASSERT_TRUE(client.WaitKeyed());

    const Record toServer[] = {
        Scalars(CS_SCALARS, 0), Scalars(CS_SCALARS, 0x55), ClientVariableFull(), ClientVariableEmpty(),
        ClientRepeat(REPEAT_ITEMS), ClientRepeat(0), ClientRepeat(5), Record(CS_EMPTY),
    };
    for (const Record& record : toServer)
        client.Send(record);
    // The word form of the same kinds of message.
    std::u16string word0 = u"x", word1 = u"yzw";
    std::vector<uint8_t> array0 = Pattern(2, 0), array1 = Pattern(6, 1);
    client.SendFields({CS_SCALARS, 0xFFFFFFFF, 0, 0x80000000, 0x7FFFFFFF, 1, 2, 3, 0xFF, 0xFFFF, 0xFFFFFF, 0x80000001});
    client.SendFields({CS_REPEAT, 0xC0FFEE, 2, 0, (MsgWord)word0.c_str(), 1, (MsgWord)array0.data(), 509,
                       (MsgWord)word1.c_str(), 3, (MsgWord)array1.data()});
    Record repeatWords(CS_REPEAT);
    repeatWords.U32(0xC0FFEE).U32(2).U32(0).String(word0, 4).U32(1).Bytes(array0, 6);
    repeatWords.U32(509).String(word1, 4).U32(3).Bytes(array1, 6).Zeros((REPEAT_ITEMS - 2) * 22);

    std::vector<std::vector<uint8_t>> expected;
    for (const Record& record : toServer)
        expected.push_back(record.Get());
    expected.push_back(Scalars(CS_SCALARS, 0).Get());
    expected.push_back(repeatWords.Get());
    for (size_t i = 0; i < expected.size(); ++i) {
        MsgStandInRecord got;
        ASSERT_TRUE(standIn->WaitRecord(0, &got)) << "message " << i;
        EXPECT_EQ(got.bytes, expected[i]) << "message " << i;
    }

    const Record toClient[] = {
        Scalars(SC_SCALARS, 9), ServerVariable(SC_STRING_CHARS - 1, SC_SHORTS), ServerVariable(0, 0),
        ServerRepeat(REPEAT_ITEMS), ServerRepeat(1), Record(SC_EMPTY),
    };
    for (const Record& record : toClient)
        standIn->Send(0, record.Get().data(), (unsigned)record.Get().size());
    std::u16string text = Text(SC_STRING_CHARS - 1, 0x4E00);
    std::vector<uint8_t> shorts = Pattern(6, 7), bytes = Pattern(1000, 8);
    standIn->SendFields(0, std::vector<MsgWord>{SC_VARIABLE, (MsgWord)text.c_str(), 3, (MsgWord)shorts.data(),
                                                (MsgWord)bytes.data()}.data(), 5);
    Record variableWords(SC_VARIABLE);
    variableWords.String(text, SC_STRING_CHARS).U32(3).Bytes(shorts, 2 * SC_SHORTS).Bytes(bytes, 1000);

    expected.clear();
    for (const Record& record : toClient)
        expected.push_back(record.Get());
    expected.push_back(variableWords.Get());
    for (size_t i = 0; i < expected.size(); ++i) {
        MsgStandInRecord got;
        ASSERT_TRUE(client.WaitRecord(&got)) << "message " << i;
        EXPECT_EQ(got.bytes, expected[i]) << "message " << i;
    }
    EXPECT_FALSE(client.broken);
    EXPECT_FALSE(standIn->Broken(0));
}

// Each stand-in is a channel of its own: two serve one protocol at once, and one going
// away leaves the other's links running.
TEST_F(MsgLoopbackTest, StandInsOfOneProtocolServeSideBySide) {
    std::unique_ptr<MsgStandIn> standIns[2] = {StandIn(), StandIn()};
    LoopClient first(11), second(12);
    LoopClient* clients[2] = {&first, &second};
    for (unsigned i = 0; i < 2; ++i) {
        clients[i]->Connect(standIns[i]->Address());
        ASSERT_TRUE(clients[i]->WaitKeyed()) << i;
    }
    for (unsigned i = 0; i < 2; ++i) {
        Record down = Scalars(SC_SCALARS, 20 + i);
        standIns[i]->Send(0, down.Get().data(), (unsigned)down.Get().size());
        clients[i]->Send(Scalars(CS_SCALARS, 30 + i));
    }
    for (unsigned i = 0; i < 2; ++i) {
        MsgStandInRecord got;
        ASSERT_TRUE(clients[i]->WaitRecord(&got)) << i;
        EXPECT_EQ(got.bytes, Scalars(SC_SCALARS, 20 + i).Get()) << i;
        ASSERT_TRUE(standIns[i]->WaitRecord(0, &got)) << i;
        EXPECT_EQ(got.bytes, Scalars(CS_SCALARS, 30 + i).Get()) << i;
        EXPECT_EQ(standIns[i]->Clients(), 1u) << i;
    }

    standIns[1].reset();
    ASSERT_TRUE(second.WaitClosed());
    first.Send(Record(CS_EMPTY));
    MsgStandInRecord got;
    ASSERT_TRUE(standIns[0]->WaitRecord(0, &got));
    EXPECT_EQ(got.bytes, Record(CS_EMPTY).Get());
    EXPECT_FALSE(standIns[0]->Broken(0));
}

// Below protocol 128 the client's fields to the server are at most 512 bytes and the
// server's up to 4096. The stand-in holds the server's end of the rule: a client send table
// over the limit is refused by the client's channel and by the stand-in's receive table,
// and the stand-in's widest field reaches the client whole.
TEST_F(MsgLoopbackTest, FieldLimitsHoldTheServersWayRound) {
    static const MsgField bytes600[] = {1, MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 600)};
    static const MsgField string516[] = {1, MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 258)};
    static const MsgField array516[] = {1, MSG_FIELD(MSG_FIELD_TYPE_COUNT, 2, 129), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)};
    struct {
        const char* name;
        MsgSendDef def;
        const char* expression;
    } cases[] = {
        {"bytes", {bytes600, 2}, "cmdBytes && (cmdBytes <= maxFieldBytes)"},
        {"string", {string516, 2}, "strChars && (strChars * sizeof(wchar) <= maxFieldBytes)"},
        {"array", {array516, 3}, "currFieldMaxVarBytes && (currFieldMaxVarBytes <= maxFieldBytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ASSERT(MsgChannelRegister(LIMIT_PROTOCOL, nullptr, &c.def, 1, nullptr, 0), c.expression);
        EXPECT_ASSERT({ MsgStandIn refused(LIMIT_PROTOCOL, &c.def, 1, nullptr, 0); }, c.expression);
    }

    std::unique_ptr<MsgStandIn> standIn = StandIn();
    LoopClient client(13);
    client.Connect(standIn->Address());
    ASSERT_TRUE(client.WaitKeyed());
    Record wide(SC_WIDE);
    wide.Bytes(Pattern(MSG_FIELD_MAX_BYTES, 9), MSG_FIELD_MAX_BYTES);
    standIn->Send(0, wide.Get().data(), (unsigned)wide.Get().size());
    MsgStandInRecord got;
    ASSERT_TRUE(client.WaitRecord(&got));
    EXPECT_EQ(got.bytes, wide.Get());
}

TEST_F(MsgLoopbackTest, AClientWithNoKeyBlockIsRefused) {
    std::unique_ptr<MsgStandIn> standIn = StandIn();
    LoopClient client(8);
    client.keyBlockBytes = 0;  // an empty public value: nothing to agree on
    client.Connect(standIn->Address());
    EXPECT_FALSE(standIn->WaitClient(0));
    ASSERT_TRUE(client.WaitClosed());
    EXPECT_TRUE(standIn->Broken(0));
    std::lock_guard<std::mutex> guard(client.lock);
    EXPECT_FALSE(client.keyed);
    EXPECT_TRUE(client.connectCodes.empty());
}

// A conversation of several messages, small enough to send a byte at a time.
static std::vector<Record> SplitStream() {
    return {Scalars(SC_SCALARS, 4), ServerRepeat(3), Record(SC_EMPTY), ServerVariable(17, 5), Record(SC_EMPTY),
            Scalars(SC_SCALARS, 5)};
}

TEST_F(MsgLoopbackTest, AStreamSplitAtEveryByteParsesTheSame) {
    std::unique_ptr<MsgStandIn> standIn = StandIn();
    LoopClient client(4);
    client.Connect(standIn->Address());
    ASSERT_TRUE(client.WaitKeyed());
    size_t handshake;
    {
        std::lock_guard<std::mutex> guard(client.lock);
        handshake = client.received;
    }

    std::vector<uint8_t> wire;
    for (const Record& record : SplitStream()) {
        std::vector<uint8_t> bytes = standIn->Pack(0, record.Get().data(), (unsigned)record.Get().size());
        wire.insert(wire.end(), bytes.begin(), bytes.end());
    }
    // Each byte goes out only when the last one has been read, so every read holds one.
    for (size_t i = 0; i < wire.size(); ++i) {
        standIn->SendRaw(0, &wire[i], 1);
        ASSERT_TRUE(client.WaitFor([&] { return client.received == handshake + i + 1 || client.closed; }));
        ASSERT_FALSE(client.closed) << "after byte " << i;
    }
    for (const Record& record : SplitStream()) {
        MsgStandInRecord got;
        ASSERT_TRUE(client.WaitRecord(&got));
        EXPECT_EQ(got.bytes, record.Get());
    }

    // The same enciphered stream in two reads, split at every byte, on connections keyed
    // in memory with the stand-in's key.
    std::vector<uint8_t> key = standIn->Key(0);
    uint8_t keyRecord[MSGCONN_SERVER_KEY_RECORD_BYTES] = {MSGCONN_RECORD_SERVER_KEY, MSGCONN_SERVER_KEY_RECORD_BYTES};
    memcpy(keyRecord + 2, key.data(), MSGCONN_KEY_BYTES);
    for (size_t split = 0; split <= wire.size(); ++split) {
        LoopClient memory(5);
        memory.conn = MsgConnCreate(nullptr, LOOP_PROTOCOL, LoopClient::Connected, 0, nullptr, 0, nullptr);
        ASSERT_TRUE(MsgConnReceive(memory.conn, keyRecord, sizeof(keyRecord), &memory));
        ASSERT_TRUE(MsgConnReceive(memory.conn, wire.data(), (unsigned)split, &memory));
        ASSERT_TRUE(MsgConnReceive(memory.conn, wire.data() + split, (unsigned)(wire.size() - split), &memory));
        std::vector<Record> stream = SplitStream();
        ASSERT_EQ(memory.records.size(), stream.size()) << "split at " << split;
        for (size_t i = 0; i < stream.size(); ++i)
            EXPECT_EQ(memory.records[i].bytes, stream[i].Get()) << "split at " << split;
    }
}

static void U16(std::vector<uint8_t>* bytes, unsigned value) {
    bytes->push_back((uint8_t)value);
    bytes->push_back((uint8_t)(value >> 8));
}

enum class Inject {
    PLAIN,  // enciphered as the stream's next bytes
    RAW,    // as they stand
};

struct MalformedCase {
    const char* name;
    MsgStandInAnswer answer;
    Inject inject;
    std::vector<uint8_t> bytes;
    std::vector<unsigned> connectCodes;
    unsigned handlerCalls;
};

// A handshake record of a given length: its type, its length byte, then filler.
static std::vector<uint8_t> HandshakeRecord(uint8_t type, uint8_t length) {
    std::vector<uint8_t> record = Pattern(length, 1);
    record[0] = type;
    record[1] = length;
    return record;
}

static std::vector<MalformedCase> MalformedCases() {
    std::vector<uint8_t> unknownId, stringAtRoom, arrayOver, repeatOver, refused, garbage;
    U16(&unknownId, 0x7777);
    unknownId.insert(unknownId.end(), 8, 0);
    U16(&stringAtRoom, SC_VARIABLE);
    U16(&stringAtRoom, SC_STRING_CHARS);
    stringAtRoom.resize(stringAtRoom.size() + 2 * SC_STRING_CHARS, 'a');
    U16(&arrayOver, SC_VARIABLE);
    U16(&arrayOver, 0);
    U16(&arrayOver, SC_SHORTS + 1);
    U16(&repeatOver, SC_REPEAT);
    repeatOver.push_back(REPEAT_ITEMS + 1);
    U16(&refused, SC_REFUSED);
    refused.insert(refused.end(), 4, 0x11);
    garbage = Pattern(64, 99);
    const std::vector<unsigned> keyed = {0};
    return {
        {"unknown id", MsgStandInAnswer::KEY, Inject::PLAIN, unknownId, keyed, 0},
        {"string as long as its room", MsgStandInAnswer::KEY, Inject::PLAIN, stringAtRoom, keyed, 0},
        {"array count over its limit", MsgStandInAnswer::KEY, Inject::PLAIN, arrayOver, keyed, 0},
        {"repeat of 129 items", MsgStandInAnswer::KEY, Inject::PLAIN, repeatOver, keyed, 0},
        {"handler refuses", MsgStandInAnswer::KEY, Inject::PLAIN, refused, keyed, 1},
        {"garbage after the handshake", MsgStandInAnswer::KEY, Inject::RAW, garbage, keyed, 0},
        {"key record of 21 bytes", MsgStandInAnswer::SILENT, Inject::RAW, HandshakeRecord(1, 21), {}, 0},
        {"key record of 23 bytes", MsgStandInAnswer::SILENT, Inject::RAW, HandshakeRecord(1, 23), {}, 0},
        {"record type 3", MsgStandInAnswer::SILENT, Inject::RAW, {3, 2}, {}, 0},
        {"client record from the server", MsgStandInAnswer::SILENT, Inject::RAW, {0, 2}, {}, 0},
        {"record length 0", MsgStandInAnswer::SILENT, Inject::RAW, {1, 0}, {}, 0},
        {"truncated error record", MsgStandInAnswer::SILENT, Inject::RAW, {2, 5, 1, 2, 3}, {}, 0},
        {"error record", MsgStandInAnswer::ERROR, Inject::RAW, {}, {0x1234}, 0},
    };
}

TEST_F(MsgLoopbackTest, MalformedInputClosesTheLinkAndNothingElse) {
    static const uint8_t MALFORMED_KEY[MSGCONN_KEY_BYTES] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const MalformedCase& test : MalformedCases()) {
        SCOPED_TRACE(test.name);
        MsgStandInOptions options;
        options.answer = test.answer;
        options.errorCode = 0x1234;
        // A fixed key makes the garbage decipher the same way every time.
        options.key = MALFORMED_KEY;
        std::unique_ptr<MsgStandIn> standIn = StandIn(options);
        LogQueue* log = LogQueueCreate(0);
        LoopClient client(6);
        client.Connect(standIn->Address());
        ASSERT_TRUE(standIn->WaitClient(0));
        if (test.answer == MsgStandInAnswer::KEY) {
            ASSERT_TRUE(client.WaitKeyed());
        }
        if (test.inject == Inject::PLAIN)
            standIn->SendPlain(0, test.bytes.data(), (unsigned)test.bytes.size());
        else if (!test.bytes.empty())
            standIn->SendRaw(0, test.bytes.data(), (unsigned)test.bytes.size());

        ASSERT_TRUE(client.WaitClosed());
        ASSERT_TRUE(standIn->WaitClosed(0));
        std::lock_guard<std::mutex> guard(client.lock);
        EXPECT_TRUE(client.broken);
        EXPECT_EQ(client.handlerCalls, test.handlerCalls);
        EXPECT_EQ(client.connectCodes, test.connectCodes);
        bool logged = false;
        int severity;
        while (LogQueueRead(log, &severity))
            logged |= severity == LOG_TYPE_ERROR;
        EXPECT_TRUE(logged);
        LogQueueDestroy(log);
    }
}

TEST_F(MsgLoopbackTest, AMessageCutShortByTheServerCallsNoHandler) {
    std::unique_ptr<MsgStandIn> standIn = StandIn();
    LoopClient client(7);
    client.Connect(standIn->Address());
    ASSERT_TRUE(client.WaitKeyed());
    Record record = ServerVariable(100, 10);
    std::vector<uint8_t> wire = standIn->Pack(0, record.Get().data(), (unsigned)record.Get().size());
    standIn->SendRaw(0, wire.data(), (unsigned)wire.size() - 1);
    standIn->Close(0);
    ASSERT_TRUE(client.WaitClosed());
    std::lock_guard<std::mutex> guard(client.lock);
    EXPECT_FALSE(client.broken);
    EXPECT_EQ(client.handlerCalls, 0u);
}

// A handler may end its own link in the middle of a read: the messages after it in the same
// bytes reach no handler, nothing is logged, and a destroyed connection is not touched again
// (the sanitizer build sees to that).
TEST_F(MsgLoopbackTest, AHandlerEndsItsOwnLinkMidRead) {
    const std::vector<Record> batch = {Scalars(SC_SCALARS, 40), Record(SC_EMPTY), ServerRepeat(2),
                                       Scalars(SC_SCALARS, 41)};
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroy" : "close");
        std::unique_ptr<MsgStandIn> standIn = StandIn();
        LoopClient client(14);
        (destroy ? client.destroyAtCall : client.closeAtCall) = 2;
        client.Connect(standIn->Address());
        ASSERT_TRUE(client.WaitKeyed());
        unsigned handshakeReads;
        {
            std::lock_guard<std::mutex> guard(client.lock);
            handshakeReads = client.reads;
        }
        LogQueue* log = LogQueueCreate(0);

        // One write, which loopback hands over in one read.
        std::vector<uint8_t> wire;
        for (const Record& record : batch) {
            std::vector<uint8_t> bytes = standIn->Pack(0, record.Get().data(), (unsigned)record.Get().size());
            wire.insert(wire.end(), bytes.begin(), bytes.end());
        }
        standIn->SendRaw(0, wire.data(), (unsigned)wire.size());
        ASSERT_TRUE(client.WaitClosed());
        ASSERT_TRUE(standIn->WaitClosed(0));

        std::lock_guard<std::mutex> guard(client.lock);
        EXPECT_EQ(client.reads, handshakeReads + 1) << "the batch came in pieces";
        EXPECT_EQ(client.handlerCalls, 2u);
        ASSERT_GE(client.records.size(), 2u);
        EXPECT_EQ(client.records[0].bytes, batch[0].Get());
        EXPECT_EQ(client.records[1].bytes, batch[1].Get());
        EXPECT_TRUE(client.broken) << "the read that ended the link returns false";
        EXPECT_EQ(client.conn == nullptr, destroy);
        if (!destroy) {
            EXPECT_FALSE(MsgConnReceive(client.conn, wire.data(), (unsigned)wire.size(), &client));
            EXPECT_EQ(client.handlerCalls, 2u);
        }
        int severity;
        while (const char16_t* text = LogQueueRead(log, &severity)) {
            std::string line;
            for (const char16_t* at = text; *at; ++at)
                line.push_back(*at < 0x80 ? (char)*at : '?');
            EXPECT_NE(severity, LOG_TYPE_ERROR) << line;
        }
        LogQueueDestroy(log);
    }
}

// Closed from outside any read, the connection ends its link itself.
TEST_F(MsgLoopbackTest, CloseEndsTheLink) {
    std::unique_ptr<MsgStandIn> standIn = StandIn();
    LoopClient client(15);
    client.Connect(standIn->Address());
    ASSERT_TRUE(client.WaitKeyed());
    {
        std::lock_guard<std::mutex> guard(client.lock);
        MsgConnClose(client.conn);
    }
    ASSERT_TRUE(standIn->WaitClosed(0));
    ASSERT_TRUE(client.WaitClosed());
    std::lock_guard<std::mutex> guard(client.lock);
    EXPECT_FALSE(client.broken);
    uint8_t byte = 0;
    EXPECT_FALSE(MsgConnReceive(client.conn, &byte, 1, &client));
}
