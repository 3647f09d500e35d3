#include "Net/Msg/MsgConn.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Base/Services/BigNum.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgKey.h"
#include "Net/Msg/MsgPerf.h"
#include "Net/Msg/MsgProp.h"
#include "Tests/Support/MsgStandInKey.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr unsigned PROTOCOL = 7;
constexpr unsigned PROTOCOL_NONE = 8;

enum : uint32_t {
    MSG_ALL = 1,     // every plain field type
    MSG_REPEAT = 2,  // a repeat of {u32, string}
    MSG_EMPTY = 3,   // the id alone
    MSG_ARRAY = 4,   // a byte array of up to 10
    MSG_REFUSE = 5,  // its handler returns 0
    MSG_BIG = 6,     // 2000 bytes of fields
    MSG_STRING = 7,  // one string of room 8
};

static const MsgField ALL[] = {
    MSG_ALL,
    MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_U32X2, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2),
    MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 3),
    MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 8),
    MSG_FIELD(MSG_FIELD_TYPE_COUNT, 1, 4),
    MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_U32X3, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_INT_ALT, 0, 3),
    MSG_FIELD(MSG_FIELD_TYPE_BYTES_ALT, 0, 2),
    MSG_FIELD(MSG_FIELD_TYPE_U32X1, 0, 0),
};
static const MsgField REPEAT[] = {MSG_REPEAT, MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, 3), MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
                                  MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 4)};
static const MsgField EMPTY[] = {MSG_EMPTY};
static const MsgField ARRAY[] = {MSG_ARRAY, MSG_FIELD(MSG_FIELD_TYPE_COUNT, 0, 10), MSG_FIELD(MSG_FIELD_TYPE_ARRAY_ALT, 0, 0)};
static const MsgField REFUSE[] = {MSG_REFUSE, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)};
static const MsgField BIG[] = {MSG_BIG, MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 500), MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 500),
                               MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 500), MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 500)};
static const MsgField STRING[] = {MSG_STRING, MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 8)};

#define FIELDS(a) a, (unsigned)(sizeof(a) / sizeof(a[0]))

// Record sizes worked out by hand from the layout rules.
static size_t RecordSize(uint32_t id) {
    switch (id) {
    case MSG_ALL:
        return 4 + 4 + 8 + 4 + 3 + 16 + 4 + 8 + 12 + 4 + 2 + 4;
    case MSG_REPEAT:
        return 4 + 4 + 3 * (4 + 8);
    case MSG_EMPTY:
        return 4;
    case MSG_ARRAY:
        return 4 + 4 + 10;
    case MSG_REFUSE:
        return 8;
    case MSG_STRING:
        return 4 + 16;
    }
    return 0;
}

enum class End { NONE, CLOSE, DESTROY, FEED };

struct Peer {
    std::vector<Bytes> records;
    std::vector<unsigned> connects;
    int connectResult = 1;
    // The owner ending its own link from a callback: in the connect procedure (endAt 0) or
    // in the handler of the endAt-th record.
    End end = End::NONE;
    unsigned endAt = 0;
    MsgConn** conn = nullptr;
};

static void EndLink(Peer* peer) {
    if (peer->end == End::CLOSE) {
        MsgConnClose(*peer->conn);
    } else if (peer->end == End::DESTROY) {
        MsgConnDestroy(*peer->conn, false, 0);
        *peer->conn = nullptr;
    } else if (peer->end == End::FEED) {
        const uint8_t more[2] = {};
        MsgConnReceive(*peer->conn, more, sizeof(more), peer);
    }
}

static int Handle(const void* record, void* param) {
    Peer* peer = (Peer*)param;
    uint32_t id;
    memcpy(&id, record, sizeof(id));
    peer->records.emplace_back((const uint8_t*)record, (const uint8_t*)record + RecordSize(id));
    if (peer->records.size() == peer->endAt)
        EndLink(peer);
    return id != MSG_REFUSE;
}

static int OnConnect(void* param, unsigned code) {
    Peer* peer = (Peer*)param;
    peer->connects.push_back(code);
    if (!peer->endAt)
        EndLink(peer);
    return peer->connectResult;
}

static const uint8_t SEED[MSGCONN_SEED_BYTES] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4};
static const uint8_t KEY[MSGCONN_KEY_BYTES] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x01, 0x23,
                                               0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x55, 0xaa, 0x0f, 0xf0};

// A record built field by field, in the one layout of sends and receives.
struct Record {
    Bytes bytes;
    Record& U32(uint32_t value) {
        bytes.insert(bytes.end(), (uint8_t*)&value, (uint8_t*)&value + 4);
        return *this;
    }
    Record& Raw(Bytes raw) {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
    Record& Str(std::u16string text, unsigned room) {
        text.resize(room);
        bytes.insert(bytes.end(), (uint8_t*)text.data(), (uint8_t*)text.data() + 2 * room);
        return *this;
    }
};

static const uint8_t ALL_BYTES[3] = {0xA1, 0xA2, 0xA3};
static const uint16_t ALL_ARRAY[3] = {0x0102, 0x0304, 0x0506};
static const uint8_t ALL_ALT[2] = {0xB1, 0xB2};

static Bytes AllRecord() {
    return Record()
        .U32(MSG_ALL)
        .U32(0x11223344)
        .U32(1)
        .U32(2)
        .U32(0xBEEF)
        .Raw({0xA1, 0xA2, 0xA3})
        .Str(u"Moss", 8)
        .U32(3)
        .Raw({0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0, 0})
        .U32(7)
        .U32(8)
        .U32(9)
        .U32(0xABCDEF)
        .Raw({0xB1, 0xB2})
        .U32(0xCAFEBABE)
        .bytes;
}

static const Bytes ALL_WIRE = {
    0x01, 0x00, 0x44, 0x33, 0x22, 0x11, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xA1,
    0xA2, 0xA3, 0x04, 0x00, 'M',  0x00, 'o',  0x00, 's',  0x00, 's',  0x00, 0x03, 0x00, 0x02, 0x01, 0x04,
    0x03, 0x06, 0x05, 0x07, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0xEF, 0xCD,
    0xAB, 0xB1, 0xB2, 0xBE, 0xBA, 0xFE, 0xCA,
};

static std::vector<MsgWord> AllWords() {
    return {MSG_ALL, 0x11223344, 1, 2, 0xBEEF, (MsgWord)ALL_BYTES, (MsgWord)u"Moss", 3, (MsgWord)ALL_ARRAY, 7, 8, 9,
            0xABCDEF, (MsgWord)ALL_ALT, 0xCAFEBABE};
}

static Bytes RepeatRecord() {
    return Record().U32(MSG_REPEAT).U32(2).U32(5).Str(u"ab", 4).U32(6).Str(u"", 4).Raw(Bytes(12)).bytes;
}

static const Bytes REPEAT_WIRE = {0x02, 0x00, 0x02, 0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 'a', 0x00, 'b', 0x00,
                                  0x06, 0x00, 0x00, 0x00, 0x00, 0x00};

static std::vector<MsgWord> RepeatWords() {
    return {MSG_REPEAT, 2, 5, (MsgWord)u"ab", 6, (MsgWord)u""};
}

static Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

static void CaptureWrite(void* user, const void* data, unsigned bytes);

// A client connection and the server's side of its cipher.
class Link {
public:
    Link() {
        m_conn = MsgConnCreate(nullptr, PROTOCOL, OnConnect, MSGCONN_KEY_BLOCK_BYTES, MSGCONN_KEY_BLOCK_DEFAULT,
                               sizeof(SEED), SEED);
        MsgConnSetWriteProc(m_conn, CaptureWrite, this);
        MsgConnCipherInit(&m_serverSend, KEY, sizeof(KEY));
        m_serverRecv = m_serverSend;
        m_peer.conn = &m_conn;
    }
    ~Link() {
        if (m_conn)
            MsgConnDestroy(m_conn, false, 0);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    static Bytes KeyRecord() {
        uint8_t shared[MSGCONN_KEY_BYTES], pub[MSGCONN_PUBLIC_MAX_BYTES];
        MsgConnKeyAgree(MSGCONN_KEY_BLOCK_BYTES, MSGCONN_KEY_BLOCK_DEFAULT, SEED, shared, pub);
        Bytes record = {MSGCONN_RECORD_SERVER_KEY, MSGCONN_SERVER_KEY_RECORD_BYTES};
        for (unsigned k = 0; k < MSGCONN_KEY_BYTES; ++k)
            record.push_back(KEY[k] ^ shared[k]);
        return record;
    }
    bool Receive(const Bytes& bytes) { return MsgConnReceive(m_conn, bytes.data(), (unsigned)bytes.size(), &m_peer); }
    bool Handshake() { return Receive(KeyRecord()); }
    // The server's next bytes, enciphered.
    Bytes Encipher(const Bytes& plain) {
        Bytes out(plain.size());
        MsgCipherProcess(&m_serverSend, out.data(), plain.data(), plain.size());
        return out;
    }
    bool Feed(const Bytes& plain) { return Receive(Encipher(plain)); }

    MsgConn* m_conn;
    Peer m_peer;
    MsgCipher m_serverSend;
    MsgCipher m_serverRecv;
    // What the connection wrote, deciphered, and the size of each write.
    Bytes m_sent;
    std::vector<unsigned> m_writes;
};

static void CaptureWrite(void* user, const void* data, unsigned bytes) {
    Link* link = (Link*)user;
    size_t at = link->m_sent.size();
    link->m_sent.resize(at + bytes);
    MsgCipherProcess(&link->m_serverRecv, link->m_sent.data() + at, data, bytes);
    link->m_writes.push_back(bytes);
}

// Error lines logged while it lives.
class LogLines {
public:
    LogLines() : m_queue(LogQueueCreate(0)) {}
    ~LogLines() { LogQueueDestroy(m_queue); }
    std::vector<std::u16string> Errors() {
        std::vector<std::u16string> lines;
        int severity;
        while (const char16_t* text = LogQueueRead(m_queue, &severity))
            if (severity == LOG_TYPE_ERROR)
                lines.push_back(text);
        return lines;
    }

private:
    LogQueue* m_queue;
};

class MsgConnTest : public ::testing::Test {
protected:
    void SetUp() override {
        MsgSendDef send[] = {{FIELDS(ALL)}, {FIELDS(REPEAT)}, {FIELDS(EMPTY)}, {FIELDS(ARRAY)}, {FIELDS(BIG)}};
        MsgRecvDef recv[] = {{FIELDS(ALL), Handle},   {FIELDS(REPEAT), Handle}, {FIELDS(EMPTY), Handle},
                             {FIELDS(ARRAY), Handle}, {FIELDS(REFUSE), Handle}, {FIELDS(STRING), Handle}};
        MsgChannelRegister(PROTOCOL, nullptr, send, 5, recv, 6);
    }
    void TearDown() override { MsgChannelUnregister(PROTOCOL, nullptr); }
};

TEST_F(MsgConnTest, KeyAgreementMatchesTheServersHalf) {
    uint8_t shared[MSGCONN_KEY_BYTES], pub[MSGCONN_PUBLIC_MAX_BYTES];
    unsigned pubBytes = MsgConnKeyAgree(MSGCONN_KEY_BLOCK_BYTES, MSGCONN_KEY_BLOCK_DEFAULT, SEED, shared, pub);
    ASSERT_GT(pubBytes, 0u);
    ASSERT_LE(pubBytes, MSGCONN_PUBLIC_MAX_BYTES);
    EXPECT_EQ(pubBytes % 4, 0u);

    // The server raises the client's value to its private exponent.
    BigNum modulus, client, exponent, secret;
    BigNumSetBytes(&modulus, 64, MSGCONN_KEY_BLOCK_DEFAULT + 8);
    BigNumSetBytes(&client, pubBytes, pub);
    BigNumSetBytes(&exponent, sizeof(MSG_STAND_IN_KEY_PRIVATE), MSG_STAND_IN_KEY_PRIVATE);
    BigNumModExp(&secret, client, exponent, modulus);
    const void* secretBytes;
    ASSERT_GE(BigNumGetByteCount(secret, &secretBytes), MSGCONN_KEY_BYTES);
    EXPECT_EQ(0, memcmp(shared, secretBytes, MSGCONN_KEY_BYTES));

    // Another seed, another exchange.
    uint8_t otherSeed[MSGCONN_SEED_BYTES] = {1};
    uint8_t otherShared[MSGCONN_KEY_BYTES], otherPub[MSGCONN_PUBLIC_MAX_BYTES];
    MsgConnKeyAgree(MSGCONN_KEY_BLOCK_BYTES, MSGCONN_KEY_BLOCK_DEFAULT, otherSeed, otherShared, otherPub);
    EXPECT_NE(0, memcmp(shared, otherShared, MSGCONN_KEY_BYTES));
}

TEST_F(MsgConnTest, UnusableKeyBlocksGiveEmptyValues) {
    Bytes version2(MSGCONN_KEY_BLOCK_DEFAULT, MSGCONN_KEY_BLOCK_DEFAULT + MSGCONN_KEY_BLOCK_BYTES);
    version2[0] = 2;
    Bytes zeroModulus(MSGCONN_KEY_BLOCK_DEFAULT, MSGCONN_KEY_BLOCK_DEFAULT + MSGCONN_KEY_BLOCK_BYTES);
    std::fill(zeroModulus.begin() + 8, zeroModulus.begin() + 72, 0);
    struct {
        const char* name;
        unsigned bytes;
        const uint8_t* block;
    } cases[] = {
        {"short", MSGCONN_KEY_BLOCK_BYTES - 1, MSGCONN_KEY_BLOCK_DEFAULT},
        {"version 2", MSGCONN_KEY_BLOCK_BYTES, version2.data()},
        {"zero modulus", MSGCONN_KEY_BLOCK_BYTES, zeroModulus.data()},
        {"none", 0, nullptr},
    };
    for (const auto& c : cases) {
        uint8_t shared[MSGCONN_KEY_BYTES];
        uint8_t pub[MSGCONN_PUBLIC_MAX_BYTES];
        memset(shared, 0xEE, sizeof(shared));
        EXPECT_EQ(MsgConnKeyAgree(c.bytes, c.block, SEED, shared, pub), 0u) << c.name;
        EXPECT_EQ(Bytes(shared, shared + sizeof(shared)), Bytes(sizeof(shared))) << c.name;
    }
}

TEST(MsgCipher, BothEndsShareTheKeyStream) {
    MsgCipher a, b;
    MsgConnCipherInit(&a, KEY, sizeof(KEY));
    MsgConnCipherInit(&b, KEY, sizeof(KEY));
    Bytes plain(300);
    for (size_t k = 0; k < plain.size(); ++k)
        plain[k] = (uint8_t)k;
    Bytes coded(plain.size()), back(plain.size());
    MsgCipherProcess(&a, coded.data(), plain.data(), plain.size());
    // Deciphering in uneven pieces continues the stream.
    MsgCipherProcess(&b, back.data(), coded.data(), 7);
    MsgCipherProcess(&b, back.data() + 7, coded.data() + 7, plain.size() - 7);
    EXPECT_EQ(back, plain);
    EXPECT_NE(coded, plain);

    // The mixing step is part of the protocol: this stream must never change.
    MsgCipher fixed;
    MsgConnCipherInit(&fixed, KEY, sizeof(KEY));
    uint8_t stream[8] = {};
    MsgCipherProcess(&fixed, stream, stream, sizeof(stream));
    EXPECT_EQ(Bytes(stream, stream + 8), (Bytes{0x65, 0xED, 0x2E, 0x7E, 0x79, 0xAD, 0xB3, 0xF7}));

    // A short key is the same as the key padded with zeros.
    MsgCipher shortKey, padded;
    uint8_t key5[20] = {1, 2, 3, 4, 5};
    MsgConnCipherInit(&shortKey, key5, 5);
    MsgConnCipherInit(&padded, key5, 20);
    EXPECT_EQ(0, memcmp(shortKey.s, padded.s, 256));
    EXPECT_NE(0, memcmp(shortKey.s, a.s, 256));

    uint8_t longKey[21] = {};
    EXPECT_ASSERT(MsgConnCipherInit(&a, longKey, 21), "init");
}

TEST_F(MsgConnTest, NoChannelNoConnection) {
    EXPECT_FALSE(MsgConnCreate(nullptr, PROTOCOL_NONE, OnConnect, 0, nullptr, 0, nullptr));
    // Without a seed the entropy pool gives one.
    MsgConn* conn = MsgConnCreate(nullptr, PROTOCOL, OnConnect, 0, nullptr, 0, nullptr);
    ASSERT_TRUE(conn);
    EXPECT_EQ(MsgConnGetMode(conn), MSGCONN_MODE_HANDSHAKE);
    MsgConnDestroy(conn, true, 0);
}

// A server's side of a protocol: the owner's channel, whose send fields may be 4096 bytes
// while the client's may be 512.
constexpr unsigned PROTOCOL_OWNED = 9;
enum : uint32_t { MSG_WIDE = 1, MSG_NARROW = 2 };
constexpr unsigned WIDE_BYTES = MSG_FIELD_MAX_BYTES;
constexpr unsigned NARROW_BYTES = MSG_FIELD_MAX_BYTES_TO_OWNER;
static const MsgField WIDE[] = {MSG_WIDE, MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, WIDE_BYTES)};
static const MsgField NARROW[] = {MSG_NARROW, MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, NARROW_BYTES),
                                  MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, NARROW_BYTES / 2)};

// One end of two connections whose flushes feed each other.
struct PipeEnd {
    MsgConn* conn = nullptr;
    PipeEnd* peer = nullptr;
    std::vector<Bytes> records;
};

static int PipeHandle(const void* record, void* param) {
    uint32_t id;
    memcpy(&id, record, sizeof(id));
    size_t bytes = id == MSG_WIDE ? 4 + WIDE_BYTES : 4 + 2 * NARROW_BYTES;
    ((PipeEnd*)param)->records.emplace_back((const uint8_t*)record, (const uint8_t*)record + bytes);
    return 1;
}

static int PipeConnected(void*, unsigned code) {
    return code == 0;
}

static void PipeWrite(void* user, const void* data, unsigned bytes) {
    PipeEnd* end = (PipeEnd*)user;
    EXPECT_TRUE(MsgConnReceive(end->peer->conn, data, bytes, end->peer));
}

// Without a key block the shared value is zero, so the key record's body is the key.
static void PipeKey(PipeEnd* end) {
    Bytes record = {MSGCONN_RECORD_SERVER_KEY, MSGCONN_SERVER_KEY_RECORD_BYTES};
    record.insert(record.end(), KEY, KEY + sizeof(KEY));
    ASSERT_TRUE(MsgConnReceive(end->conn, record.data(), (unsigned)record.size(), end));
    MsgConnSetWriteProc(end->conn, PipeWrite, end);
}

TEST_F(MsgConnTest, AnOwnedConnectionRunsOnItsOwnersChannel) {
    static int owner, stranger;
    MsgSendDef ownerSend[] = {{FIELDS(WIDE)}};
    MsgRecvDef ownerRecv[] = {{FIELDS(NARROW), PipeHandle}};
    MsgChannelRegister(PROTOCOL_OWNED, &owner, ownerSend, 1, ownerRecv, 1);
    // The client's call never reaches an owner's channel.
    EXPECT_FALSE(MsgConnCreate(nullptr, PROTOCOL_OWNED, OnConnect, 0, nullptr, 0, nullptr));
    EXPECT_FALSE(MsgConnCreateOwned(&stranger, nullptr, PROTOCOL_OWNED, OnConnect, 0, nullptr, 0, nullptr));
    MsgSendDef clientSend[] = {{FIELDS(NARROW)}};
    MsgRecvDef clientRecv[] = {{FIELDS(WIDE), PipeHandle}};
    MsgChannelRegister(PROTOCOL_OWNED, nullptr, clientSend, 1, clientRecv, 1);

    PipeEnd server, client;
    server.peer = &client;
    client.peer = &server;
    server.conn = MsgConnCreateOwned(&owner, nullptr, PROTOCOL_OWNED, PipeConnected, 0, nullptr, 0, nullptr);
    client.conn = MsgConnCreate(nullptr, PROTOCOL_OWNED, PipeConnected, 0, nullptr, 0, nullptr);
    ASSERT_TRUE(server.conn);
    ASSERT_TRUE(client.conn);
    PipeKey(&server);
    PipeKey(&client);

    Bytes pattern(WIDE_BYTES);
    for (size_t k = 0; k < pattern.size(); ++k)
        pattern[k] = (uint8_t)(k * 7 + k / 256);
    Bytes wide = Record().U32(MSG_WIDE).Raw(pattern).bytes;
    MsgConnSend(server.conn, (unsigned)wide.size(), wide.data());
    MsgConnFlush(server.conn);
    Bytes narrow = Record().U32(MSG_NARROW).Raw(Bytes(NARROW_BYTES, 0x5A)).Str(u"Ascalon", NARROW_BYTES / 2).bytes;
    MsgConnSend(client.conn, (unsigned)narrow.size(), narrow.data());
    MsgConnFlush(client.conn);

    EXPECT_EQ(client.records, std::vector<Bytes>{wide});
    EXPECT_EQ(server.records, std::vector<Bytes>{narrow});
    MsgConnDestroy(server.conn, false, 0);
    MsgConnDestroy(client.conn, false, 0);
    MsgChannelUnregister(PROTOCOL_OWNED, &owner);
    MsgChannelUnregister(PROTOCOL_OWNED, nullptr);
}

TEST_F(MsgConnTest, HandshakeRecords) {
    Bytes key = Link::KeyRecord();
    Bytes key21 = key, key23 = key, type3 = key, type0 = key;
    key21[1] = 21;
    key21.pop_back();
    key23[1] = 23;
    key23.push_back(0);
    type3[0] = 3;
    type0[0] = 0;
    struct {
        const char* name;
        Bytes bytes;
        bool result;
        std::vector<unsigned> connects;
        unsigned mode;
    } cases[] = {
        {"key record", key, true, {0}, MSGCONN_MODE_ENCRYPTED},
        {"key record of 21", key21, false, {}, MSGCONN_MODE_HANDSHAKE},
        {"key record of 23", key23, false, {}, MSGCONN_MODE_HANDSHAKE},
        {"type 3", type3, false, {}, MSGCONN_MODE_HANDSHAKE},
        {"the client's type", type0, false, {}, MSGCONN_MODE_HANDSHAKE},
        {"length 0", {1, 0, 5, 5}, false, {}, MSGCONN_MODE_HANDSHAKE},
        {"error record", {2, 7, 0x39, 0x05, 0, 0, 0xFF}, false, {0x539}, MSGCONN_MODE_HANDSHAKE},
        {"error record of 5", {2, 5, 1, 0, 0}, false, {}, MSGCONN_MODE_HANDSHAKE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        LogLines log;
        EXPECT_EQ(link.Receive(c.bytes), c.result);
        EXPECT_EQ(link.m_peer.connects, c.connects);
        EXPECT_EQ(MsgConnGetMode(link.m_conn), c.mode);
        EXPECT_EQ(log.Errors().size(), c.result ? 0u : 1u);
        if (!c.result) {
            EXPECT_FALSE(link.Receive(key)) << "a broken stream stays broken";
        }
    }
}

TEST_F(MsgConnTest, RefusedConnectBreaksTheStream) {
    Link link;
    link.m_peer.connectResult = 0;
    EXPECT_FALSE(link.Handshake());
    EXPECT_FALSE(link.Feed({3, 0}));
    EXPECT_TRUE(link.m_peer.records.empty());
}

TEST_F(MsgConnTest, KeyRecordAndMessagesInOneRead) {
    Link link;
    Bytes messages = link.Encipher(Concat({ALL_WIRE, {3, 0}}));
    EXPECT_TRUE(link.Receive(Concat({Link::KeyRecord(), messages})));
    ASSERT_EQ(link.m_peer.records.size(), 2u);
    EXPECT_EQ(link.m_peer.records[0], AllRecord());
    EXPECT_EQ(link.m_peer.records[1], Record().U32(MSG_EMPTY).bytes);
}

// The owner may close or destroy its connection from the connect procedure or a handler:
// whatever follows in the read reaches no handler, the read returns false, only a server
// error is logged, and a destroyed connection is freed once the read has unwound (the
// sanitizer build sees to that).
TEST_F(MsgConnTest, CallbacksMayEndTheirOwnConnection) {
    struct {
        const char* name;
        End end;
        unsigned endAt;
        bool errorRecord;
        size_t records;
    } cases[] = {
        {"close on the key record", End::CLOSE, 0, false, 0},
        {"destroy on the key record", End::DESTROY, 0, false, 0},
        {"close on an error record", End::CLOSE, 0, true, 0},
        {"destroy on an error record", End::DESTROY, 0, true, 0},
        {"close in the first handler", End::CLOSE, 1, false, 1},
        {"destroy in the first handler", End::DESTROY, 1, false, 1},
        {"close in the last handler", End::CLOSE, 3, false, 3},
        {"destroy in the last handler", End::DESTROY, 3, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        link.m_peer.end = c.end;
        link.m_peer.endAt = c.endAt;
        Bytes read = c.errorRecord ? Bytes{MSGCONN_RECORD_ERROR, 6, 0x39, 0x05, 0, 0}
                                   : Concat({Link::KeyRecord(), link.Encipher(Concat({{3, 0}, ALL_WIRE, {3, 0}}))});
        LogLines log;
        EXPECT_FALSE(link.Receive(read));
        EXPECT_EQ(link.m_peer.records.size(), c.records);
        EXPECT_EQ(link.m_peer.connects, std::vector<unsigned>{c.errorRecord ? 0x539u : 0u});
        EXPECT_EQ(log.Errors().size(), c.errorRecord ? 1u : 0u);
        EXPECT_EQ(link.m_conn == nullptr, c.end == End::DESTROY);
        if (link.m_conn) {
            EXPECT_FALSE(link.Feed({3, 0})) << "a closed connection stays closed";
            EXPECT_EQ(link.m_peer.records.size(), c.records);
        }
    }

    // Feeding its own connection from a callback is the program's mistake.
    Link feeding;
    feeding.m_peer.end = End::FEED;
    feeding.m_peer.endAt = 1;
    Bytes read = Concat({Link::KeyRecord(), feeding.Encipher({3, 0})});
    EXPECT_ASSERT(feeding.Receive(read), "!mc->inReceive");
}

// A handshake record split over reads waits for the rest, wherever the split falls.
TEST_F(MsgConnTest, SplitHandshakeRecordIsBuffered) {
    Bytes key = Link::KeyRecord();
    for (size_t split = 1; split < key.size(); ++split) {
        SCOPED_TRACE(split);
        Link link;
        Bytes tail = Concat({Bytes(key.begin() + split, key.end()), link.Encipher({3, 0})});
        EXPECT_TRUE(link.Receive(Bytes(key.begin(), key.begin() + split)));
        EXPECT_EQ(MsgConnGetMode(link.m_conn), MSGCONN_MODE_HANDSHAKE);
        EXPECT_TRUE(link.Receive(tail));
        EXPECT_EQ(link.m_peer.connects, std::vector<unsigned>{0});
        EXPECT_EQ(link.m_peer.records.size(), 1u);
    }
    // One byte at a time; a bad header is refused as soon as it is whole.
    Link bytewise;
    for (uint8_t byte : key)
        ASSERT_TRUE(bytewise.Receive({byte}));
    EXPECT_EQ(MsgConnGetMode(bytewise.m_conn), MSGCONN_MODE_ENCRYPTED);
    Link bad;
    EXPECT_TRUE(bad.Receive({1}));
    EXPECT_FALSE(bad.Receive({30}));
}

TEST_F(MsgConnTest, SendPacksBothForms) {
    struct {
        const char* name;
        Bytes record;
        std::vector<MsgWord> words;
        Bytes wire;
    } cases[] = {
        {"every plain type", AllRecord(), AllWords(), ALL_WIRE},
        {"repeat", RepeatRecord(), RepeatWords(), REPEAT_WIRE},
        {"id alone", Record().U32(MSG_EMPTY).bytes, {MSG_EMPTY}, {3, 0}},
        {"empty array", Record().U32(MSG_ARRAY).U32(0).Raw(Bytes(10)).bytes, {MSG_ARRAY, 0, 0}, {4, 0, 0, 0}},
        {"full array",
         Record().U32(MSG_ARRAY).U32(10).Raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).bytes,
         {MSG_ARRAY, 10, (MsgWord)"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a"},
         {4, 0, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        ASSERT_TRUE(link.Handshake());
        MsgConnSend(link.m_conn, (unsigned)c.record.size(), c.record.data());
        MsgConnFlush(link.m_conn);
        EXPECT_EQ(link.m_sent, c.wire);
        link.m_sent.clear();
        MsgConnSendFields(link.m_conn, c.words.data(), (unsigned)c.words.size());
        MsgConnFlush(link.m_conn);
        EXPECT_EQ(link.m_sent, c.wire);
    }
}

// What one end packs, the other unpacks into the very same record.
TEST_F(MsgConnTest, ReceivedRecordsEqualSentRecords) {
    std::vector<Bytes> records = {AllRecord(), RepeatRecord(), Record().U32(MSG_EMPTY).bytes,
                                  Record().U32(MSG_ARRAY).U32(2).Raw({9, 8, 0, 0, 0, 0, 0, 0, 0, 0}).bytes};
    Link sender;
    ASSERT_TRUE(sender.Handshake());
    for (const Bytes& record : records)
        MsgConnSend(sender.m_conn, (unsigned)record.size(), record.data());
    MsgConnFlush(sender.m_conn);
    Bytes stream = sender.m_sent;

    Link whole;
    ASSERT_TRUE(whole.Handshake());
    ASSERT_TRUE(whole.Feed(stream));
    EXPECT_EQ(whole.m_peer.records, records);

    // Split at every byte boundary, ids included: identical records.
    for (size_t split = 1; split < stream.size(); ++split) {
        SCOPED_TRACE(split);
        Link link;
        ASSERT_TRUE(link.Handshake());
        ASSERT_TRUE(link.Feed(Bytes(stream.begin(), stream.begin() + split)));
        ASSERT_TRUE(link.Feed(Bytes(stream.begin() + split, stream.end())));
        EXPECT_EQ(link.m_peer.records, records);
    }
    Link bytewise;
    ASSERT_TRUE(bytewise.Handshake());
    for (uint8_t byte : stream)
        ASSERT_TRUE(bytewise.Feed({byte}));
    EXPECT_EQ(bytewise.m_peer.records, records);
}

TEST_F(MsgConnTest, StringsAtTheLimit) {
    Link accepted;
    ASSERT_TRUE(accepted.Handshake());
    Bytes seven = {7, 0, 7, 0};
    for (char c : std::string("Tarnwol"))
        seven.insert(seven.end(), {(uint8_t)c, 0});
    ASSERT_TRUE(accepted.Feed(seven));
    ASSERT_EQ(accepted.m_peer.records.size(), 1u);
    EXPECT_EQ(accepted.m_peer.records[0], Record().U32(MSG_STRING).Str(u"Tarnwol", 8).bytes);

    Link refused;
    LogLines log;
    ASSERT_TRUE(refused.Handshake());
    Bytes eight = {7, 0, 8, 0};
    eight.resize(4 + 16, 'x');
    EXPECT_FALSE(refused.Feed(eight));
    EXPECT_TRUE(refused.m_peer.records.empty());
    EXPECT_EQ(log.Errors(), std::vector<std::u16string>{u"StringTooLong - msgId = {7}"});

    // Sending: the terminator must fit too.
    Link sender;
    ASSERT_TRUE(sender.Handshake());
    Bytes all = AllRecord();
    for (size_t k = 0; k < 16; ++k)
        all[4 + 4 + 8 + 4 + 3 + k] = 'x';
    EXPECT_ASSERT(MsgConnSend(sender.m_conn, (unsigned)all.size(), all.data()), "strLen < MSG_FIELD_COUNT_GET(*cmd)");
    std::vector<MsgWord> words = AllWords();
    words[6] = (MsgWord)u"Mossgate";
    EXPECT_ASSERT(MsgConnSendFields(sender.m_conn, words.data(), (unsigned)words.size()),
                  "strLen < MSG_FIELD_COUNT_GET(*cmd)");
}

TEST_F(MsgConnTest, MalformedInputClosesTheLink) {
    struct {
        const char* name;
        Bytes plain;
        size_t records;
        std::u16string line;
    } cases[] = {
        {"unknown id", {3, 0, 99, 0, 1}, 1, u"UnknownMsgId - msgId = {99}"},
        {"id beyond every table", {0xFF, 0xFF}, 0, u"UnknownMsgId - msgId = {65535}"},
        {"send-only id", {6, 0}, 0, u"UnknownMsgId - msgId = {6}"},
        {"count over its maximum", {4, 0, 11, 0}, 0, u"CountTooLarge - msgId = {4}"},
        {"repeat over its maximum", {2, 0, 4}, 0, u"RepeatTooLarge - msgId = {2}"},
        {"handler returns 0", {5, 0, 1, 2, 3, 4, 3, 0}, 1, u"DispatchStream - msgId = {5}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        ASSERT_TRUE(link.Handshake());
        LogLines log;
        EXPECT_FALSE(link.Feed(c.plain));
        EXPECT_EQ(link.m_peer.records.size(), c.records);
        EXPECT_EQ(log.Errors(), std::vector<std::u16string>{c.line});
        EXPECT_FALSE(link.Feed({3, 0}));
        EXPECT_EQ(link.m_peer.records.size(), c.records);
    }
}

TEST_F(MsgConnTest, LongMessagesWriteWholeSegments) {
    Link link;
    ASSERT_TRUE(link.Handshake());
    Record big;
    big.U32(MSG_BIG);
    for (unsigned k = 0; k < 2000; ++k)
        big.bytes.push_back((uint8_t)(k * 7));
    MsgConnSend(link.m_conn, (unsigned)big.bytes.size(), big.bytes.data());
    EXPECT_EQ(link.m_writes, std::vector<unsigned>{MSGCONN_OUT_BUFFER_BYTES});
    MsgConnFlush(link.m_conn);
    EXPECT_EQ(link.m_writes, (std::vector<unsigned>{MSGCONN_OUT_BUFFER_BYTES, 2 + 2000 - MSGCONN_OUT_BUFFER_BYTES}));
    EXPECT_EQ(link.m_sent, Concat({{6, 0}, Bytes(big.bytes.begin() + 4, big.bytes.end())}));
    // Nothing pending: a flush writes nothing.
    MsgConnFlush(link.m_conn);
    EXPECT_EQ(link.m_writes.size(), 2u);
}

TEST_F(MsgConnTest, SendDuringTheHandshakeIsDropped) {
    Link link;
    Bytes record = AllRecord();
    MsgConnSend(link.m_conn, (unsigned)record.size(), record.data());
    std::vector<MsgWord> words = AllWords();
    MsgConnSendFields(link.m_conn, words.data(), (unsigned)words.size());
    MsgConnFlush(link.m_conn);
    EXPECT_TRUE(link.m_writes.empty());
    // The dropped messages never reach the stream.
    ASSERT_TRUE(link.Handshake());
    MsgConnSend(link.m_conn, 4, Record().U32(MSG_EMPTY).bytes.data());
    MsgConnFlush(link.m_conn);
    EXPECT_EQ(link.m_sent, (Bytes{3, 0}));
}

TEST_F(MsgConnTest, PackingMisuseStops) {
    Link link;
    ASSERT_TRUE(link.Handshake());
    MsgConn* conn = link.m_conn;
    Bytes all = AllRecord();
    Bytes overCount = all;
    overCount[4 + 4 + 8 + 4 + 3 + 16] = 5;
    Bytes repeat = RepeatRecord();
    repeat[4] = 4;
    std::vector<MsgWord> words = AllWords();
    std::vector<MsgWord> overWords = words;
    overWords[7] = 5;
    std::vector<MsgWord> repeatWords = {MSG_REPEAT, 4, 1, (MsgWord)u"", 2, (MsgWord)u"", 3, (MsgWord)u"", 4, (MsgWord)u""};
    Bytes unknown = Record().U32(MSG_REFUSE).U32(0).bytes;

    EXPECT_ASSERT(MsgConnSend(nullptr, 4, all.data()), "mc");
    EXPECT_ASSERT(MsgConnSend(conn, 4, nullptr), "data");
    EXPECT_ASSERT(MsgConnSend(conn, 3, all.data()), "bytes >= sizeof(dword)");
    EXPECT_ASSERT(MsgConnSendFields(conn, nullptr, 1), "msg");
    EXPECT_ASSERT(MsgConnSendFields(conn, words.data(), 0), "count");
    EXPECT_ASSERT(MsgConnSend(conn, (unsigned)overCount.size(), overCount.data()), "varBytes <= maxVarBytes");
    EXPECT_ASSERT(MsgConnSendFields(conn, overWords.data(), (unsigned)overWords.size()), "*msg <= MSG_FIELD_COUNT_GET(*cmd)");
    EXPECT_ASSERT(MsgConnSend(conn, (unsigned)repeat.size(), repeat.data()), "structCount <= MSG_FIELD_COUNT_GET(*cmd)");
    EXPECT_ASSERT(MsgConnSendFields(conn, repeatWords.data(), (unsigned)repeatWords.size()),
                  "structCount <= MSG_FIELD_COUNT_GET(*cmd)");
    EXPECT_ASSERT(MsgConnSend(conn, (unsigned)all.size() - 1, all.data()), "MsgDefErr: 1");
    EXPECT_ASSERT(MsgConnSendFields(conn, words.data(), (unsigned)words.size() - 1), "MsgDefErr: 1");
    std::vector<MsgWord> extraWords = words;
    extraWords.push_back(0);
    EXPECT_ASSERT(MsgConnSendFields(conn, extraWords.data(), (unsigned)extraWords.size()), "MsgDefErr: 1");
    EXPECT_ASSERT(MsgConnSend(conn, (unsigned)unknown.size(), unknown.data()), "sendMsg->count");
}

// Connections in a context of their own, on its clock.
class MsgQueueTest : public MsgConnTest {
protected:
    virtual unsigned ContextFlags() { return 0; }
    void SetUp() override {
        MsgConnTest::SetUp();
        m_context = PropContextCreate(ContextFlags());
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(TIME_FILE_TIME_2001 + 10000000ull * 86400 * 8000, 100000);
    }
    void TearDown() override {
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        MsgConnTest::TearDown();
    }
    PropContext* m_context = nullptr;
};

TEST_F(MsgQueueTest, FlushesPendingConnectionsOnTime) {
    MsgQueue* queue = MsgQueueCreate(16);
    EXPECT_TRUE(isinf(MsgQueueTimeToFlush(queue)));
    Link a, b;
    ASSERT_TRUE(a.Handshake());
    ASSERT_TRUE(b.Handshake());
    MsgConnSetQueue(a.m_conn, queue);
    MsgConnSetQueue(b.m_conn, queue);
    MsgConnSend(a.m_conn, 4, Record().U32(MSG_EMPTY).bytes.data());
    // Created as if the last flush were one interval and a millisecond ago.
    EXPECT_FLOAT_EQ(MsgQueueTimeToFlush(queue), -0.001f);

    MsgQueueFlush(queue);
    EXPECT_EQ(a.m_sent, (Bytes{3, 0}));
    EXPECT_TRUE(isinf(MsgQueueTimeToFlush(queue)));

    MsgConnSend(b.m_conn, 4, Record().U32(MSG_EMPTY).bytes.data());
    MsgConnSend(a.m_conn, 4, Record().U32(MSG_EMPTY).bytes.data());
    EXPECT_FLOAT_EQ(MsgQueueTimeToFlush(queue), 0.016f);
    TimeAdvance(10);
    EXPECT_FLOAT_EQ(MsgQueueTimeToFlush(queue), 0.006f);
    MsgQueueSetInterval(queue, 4);
    EXPECT_FLOAT_EQ(MsgQueueTimeToFlush(queue), -0.006f);
    MsgQueueFlush(queue);
    EXPECT_EQ(a.m_sent, (Bytes{3, 0, 3, 0}));
    EXPECT_EQ(b.m_sent, (Bytes{3, 0}));
    EXPECT_EQ(a.m_writes.size(), 2u);

    // Pending bytes follow a connection to another queue.
    MsgQueue* other = MsgQueueCreate(16);
    MsgConnSend(b.m_conn, 4, Record().U32(MSG_EMPTY).bytes.data());
    MsgConnSetQueue(b.m_conn, other);
    EXPECT_TRUE(isinf(MsgQueueTimeToFlush(queue)));
    MsgQueueFlush(other);
    EXPECT_EQ(b.m_sent, (Bytes{3, 0, 3, 0}));
    MsgConnSetQueue(b.m_conn, nullptr);
    MsgQueueDestroy(other);

    // A destroyed connection leaves the queue.
    MsgConnSend(a.m_conn, 4, Record().U32(MSG_EMPTY).bytes.data());
    MsgConnDestroy(a.m_conn, false, 0);
    a.m_conn = MsgConnCreate(nullptr, PROTOCOL, OnConnect, 0, nullptr, 0, nullptr);
    EXPECT_TRUE(isinf(MsgQueueTimeToFlush(queue)));
    MsgQueueDestroy(queue);

    // A queue destroyed while connections with nothing pending still name it: their next
    // sends stay in their own buffers instead of reaching the freed queue.
    MsgQueue* gone = MsgQueueCreate(16);
    MsgConnSetQueue(b.m_conn, gone);
    MsgQueueDestroy(gone);
    MsgConnSend(b.m_conn, 4, Record().U32(MSG_EMPTY).bytes.data());
    MsgConnFlush(b.m_conn);
    EXPECT_EQ(b.m_sent, (Bytes{3, 0, 3, 0, 3, 0}));
}

class MsgTrafficTest : public MsgQueueTest {
protected:
    unsigned ContextFlags() override { return PROP_CONTEXT_FLAG_INTERACTIVE; }
    void SetUp() override {
        MsgQueueTest::SetUp();
        IMsgPerfReset();
    }
    void TearDown() override {
        IMsgPerfReset();
        MsgQueueTest::TearDown();
    }
};

// Reads and flushes of the interactive context count, with 52 bytes of headers each.
TEST_F(MsgTrafficTest, CountsReadsAndFlushes) {
    Link link;
    ASSERT_TRUE(link.Handshake());
    TimeAdvance(1024);
    ASSERT_TRUE(link.Feed({3, 0}));
    EXPECT_EQ(MsgPerfGetRate(MSG_PERF_RECV), (2u + 52) * 1000 / 1024);

    MsgConnSend(link.m_conn, 4, Record().U32(MSG_EMPTY).bytes.data());
    MsgConnFlush(link.m_conn);
    TimeAdvance(512);
    MsgConnSend(link.m_conn, 4, Record().U32(MSG_EMPTY).bytes.data());
    MsgConnFlush(link.m_conn);
    EXPECT_EQ(MsgPerfGetRate(MSG_PERF_SEND), (2u + 52) * 1000 / 512);
}

TEST_F(MsgConnTest, DestroyClearsThePlayerSlot) {
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    MsgConn* conn = MsgConnCreate(nullptr, PROTOCOL, OnConnect, 0, nullptr, 0, nullptr);
    MsgPropSetConn(3, conn);
    EXPECT_EQ(MsgPropGetConn(3), conn);
    MsgConnDestroy(conn, false, 3);
    EXPECT_EQ(MsgPropGetConn(3), nullptr);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

}  // namespace
