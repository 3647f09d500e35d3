#include "Net/Msg/MsgConn.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/IoSock.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/StrFormat.h"
#include "Base/Rtl/Time.h"
#include "Base/Services/BigNum.h"
#include "Net/GameLib/Entropy.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgKey.h"
#include "Net/Msg/MsgPerf.h"
#include "Net/Msg/MsgProp.h"

#include <bit>
#include <math.h>
#include <new>
#include <stdint.h>
#include <string.h>

typedef uint32_t dword;
typedef char16_t wchar;

// Records hold wire values in host order, copied straight from the stream.
static_assert(std::endian::native == std::endian::little);

// Longest handshake record: its length is one byte.
constexpr unsigned HANDSHAKE_MAX_BYTES = 255;
// Deciphered bytes are parsed in pieces of this size.
constexpr unsigned RECV_CHUNK_BYTES = 4096;

struct MsgByteReader {
    const uint8_t* next;
    const uint8_t* end;
    uint32_t accum;
    uint32_t bitsHeld;
};

struct MsgConn {
    NtSocket* sock;
    unsigned protocol;
    MsgChannel* channel;
    TLink queueLink;
    MsgQueue* queue;
    TLink memberLink;  // in the queue's members, pending or not
    const MsgRecvDef* recvMsg;
    const MsgField* recvCmd;
    const MsgField* recvStructStart;
    uint32_t recvStructCount;
    uint32_t recvFieldOffset;
    uint32_t recvFieldBytes;
    uint32_t recvFieldMaxBytes;
    uint32_t receiving;
    uint8_t* recvWrite;
    uint8_t* outWrite;
    MsgByteReader reader;
    uint32_t msgId;
    uint32_t mode;
    MsgConnectProc connect;
    MsgWriteProc writeProc;
    void* writeUser;
    uint8_t shared[MSGCONN_KEY_BYTES];
    MsgCipher recvCipher;
    MsgCipher sendCipher;
    uint8_t out[MSGCONN_OUT_BUFFER_BYTES];
    // A handshake record that arrived in pieces.
    uint8_t handshake[HANDSHAKE_MAX_BYTES];
    uint32_t handshakeBytes;
    uint8_t* recvRecord;
    // A receive call is on the stack: a callback's destroy leaves the freeing to it.
    bool inReceive;
    bool destroyed;
};

struct MsgQueue {
    TList<MsgConn> pending{&MsgConn::queueLink};
    // Every connection that names this queue: a destroyed queue must not be left named.
    TList<MsgConn> members{&MsgConn::memberLink};
    uint32_t lastFlushMs;
    uint32_t intervalMs;
};

static uint32_t LoadLe32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void StoreLe(uint8_t* p, uint32_t value, unsigned bytes) {
    for (unsigned k = 0; k < bytes; ++k)
        p[k] = (uint8_t)(value >> (8 * k));
}

static uint32_t Rotl(uint32_t value, unsigned bits) {
    return value << bits | value >> (32 - bits);
}

// Key mixing

// Additive constants of the mixing rounds.
static const uint32_t MIX_CONSTANTS[4] = {0x4D6F7373, 0x67617465, 0x2E4B6579, 0x4D697832};
constexpr unsigned MIX_ROUNDS = 12;

// SHA-1-style rounds over the five key words, choice and parity alternating, then the input
// added back so that the step cannot be run backwards from its output.
static void MixKey(uint32_t w[5]) {
    uint32_t a = w[0], b = w[1], c = w[2], d = w[3], e = w[4];
    for (unsigned round = 0; round < MIX_ROUNDS; ++round) {
        uint32_t f = (round & 1) ? (b ^ c ^ d) : ((b & c) | (~b & d));
        uint32_t t = Rotl(a, 5) + f + e + MIX_CONSTANTS[round & 3] + w[round % 5];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    w[0] += a;
    w[1] += b;
    w[2] += c;
    w[3] += d;
    w[4] += e;
}

void MsgConnCipherInit(MsgCipher* cipher, const uint8_t* key, unsigned bytes) {
    if (bytes > MSGCONN_KEY_BYTES)
        AssertFail("init", ASSERT_FILE, __LINE__);
    uint8_t mixed[MSGCONN_KEY_BYTES] = {};
    for (unsigned k = 0; k < bytes; ++k)
        mixed[k] ^= key[k];
    uint32_t w[5];
    for (unsigned k = 0; k < 5; ++k)
        w[k] = LoadLe32(mixed + 4 * k);
    MixKey(w);
    for (unsigned k = 0; k < 5; ++k)
        StoreLe(mixed + 4 * k, w[k], 4);

    for (unsigned k = 0; k < 256; ++k)
        cipher->s[k] = (uint8_t)k;
    unsigned j = 0;
    for (unsigned k = 0; k < 256; ++k) {
        j = (j + cipher->s[k] + mixed[k % MSGCONN_KEY_BYTES]) & 255;
        uint8_t swap = cipher->s[k];
        cipher->s[k] = cipher->s[j];
        cipher->s[j] = swap;
    }
    cipher->i = 0;
    cipher->j = 0;
    MemZero(mixed, sizeof(mixed));
    MemZero(w, sizeof(w));
}

void MsgCipherProcess(MsgCipher* cipher, void* out, const void* in, size_t bytes) {
    uint32_t i = cipher->i, j = cipher->j;
    uint8_t* s = cipher->s;
    uint8_t* dst = (uint8_t*)out;
    const uint8_t* src = (const uint8_t*)in;
    for (size_t k = 0; k < bytes; ++k) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        uint8_t swap = s[i];
        s[i] = s[j];
        s[j] = swap;
        dst[k] = src[k] ^ s[(s[i] + s[j]) & 255];
    }
    cipher->i = i;
    cipher->j = j;
}

// Key agreement

static void BigNumWipe(BigNum* num) {
    if (num->m_data)
        MemZero(num->m_data, (size_t)num->m_alloc * sizeof(BigNum::Val));
}

unsigned MsgConnKeyAgree(unsigned keyBlockBytes, const void* keyBlock, const uint8_t seed[MSGCONN_SEED_BYTES],
                         uint8_t shared[MSGCONN_KEY_BYTES], uint8_t publicValue[MSGCONN_PUBLIC_MAX_BYTES]) {
    MemZero(shared, MSGCONN_KEY_BYTES);
    const uint8_t* block = (const uint8_t*)keyBlock;
    if (keyBlockBytes != MSGCONN_KEY_BLOCK_BYTES || !block || LoadLe32(block) != MSGCONN_KEY_BLOCK_VERSION)
        return 0;

    BigNum modulus, serverValue, generator, seedNum, exponent, secret, pub;
    BigNumSetBytes(&modulus, MSGCONN_PUBLIC_MAX_BYTES, block + 8);
    // A block from a setting may be all zeros; there is nothing to reduce by.
    if (!modulus.Count())
        return 0;
    BigNumSetBytes(&serverValue, MSGCONN_PUBLIC_MAX_BYTES, block + 8 + MSGCONN_PUBLIC_MAX_BYTES);
    BigNumSetValue(&generator, LoadLe32(block + 4));
    BigNumSetBytes(&seedNum, MSGCONN_SEED_BYTES, seed);
    BigNumRandom(&exponent, MSGCONN_EXPONENT_BITS, &seedNum);
    BigNumModExp(&secret, serverValue, exponent, modulus);
    BigNumModExp(&pub, generator, exponent, modulus);

    const void* bytes;
    unsigned count = BigNumGetByteCount(secret, &bytes);
    MemCopy(shared, bytes, count < MSGCONN_KEY_BYTES ? count : MSGCONN_KEY_BYTES);
    count = BigNumGetByteCount(pub, &bytes);
    ASSERT(count <= MSGCONN_PUBLIC_MAX_BYTES);
    MemCopy(publicValue, bytes, count);

    BigNumWipe(&seedNum);
    BigNumWipe(&exponent);
    BigNumWipe(&secret);
    return count;
}

// Creation and teardown

MsgConn* MsgConnCreate(NtSocket* sock, unsigned protocol, MsgConnectProc connect, unsigned keyBlockBytes,
                       const void* keyBlock, unsigned seedBytes, const void* seed) {
    return MsgConnCreateOwned(nullptr, sock, protocol, connect, keyBlockBytes, keyBlock, seedBytes, seed);
}

MsgConn* MsgConnCreateOwned(const void* owner, NtSocket* sock, unsigned protocol, MsgConnectProc connect,
                            unsigned keyBlockBytes, const void* keyBlock, unsigned seedBytes, const void* seed) {
    unsigned maxRecvBytes;
    MsgChannel* channel = MsgChannelAcquire(protocol, owner, &maxRecvBytes);
    if (!channel)
        return nullptr;

    // The receive record follows the fixed part, aligned for the records' widest values.
    size_t recordOffset = (sizeof(MsgConn) + 7) & ~(size_t)7;
    void* block = MEM_ALLOC(recordOffset + maxRecvBytes + 3, MEM_FLAG_ZERO);
    MsgConn* mc = new (block) MsgConn();
    mc->sock = sock;
    mc->protocol = protocol;
    mc->channel = channel;
    mc->connect = connect;
    mc->mode = MSGCONN_MODE_HANDSHAKE;
    mc->receiving = 1;
    mc->recvRecord = (uint8_t*)block + recordOffset;
    mc->recvWrite = mc->recvRecord;
    mc->outWrite = mc->out;

    uint8_t seedBuf[MSGCONN_SEED_BYTES] = {};
    if (seed && seedBytes)
        MemCopy(seedBuf, seed, seedBytes < MSGCONN_SEED_BYTES ? seedBytes : MSGCONN_SEED_BYTES);
    else
        EntropyRandom(sizeof(seedBuf), seedBuf);

    uint8_t record[2 + MSGCONN_PUBLIC_MAX_BYTES];
    unsigned publicBytes = MsgConnKeyAgree(keyBlockBytes, keyBlock, seedBuf, mc->shared, record + 2);
    MemZero(seedBuf, sizeof(seedBuf));
    if (sock) {
        record[0] = MSGCONN_RECORD_CLIENT_KEY;
        record[1] = (uint8_t)(publicBytes + 2);
        IoSockWrite(sock, record, publicBytes + 2);
    }
    return mc;
}

void MsgConnClose(MsgConn* mc) {
    ASSERT(mc);
    // The parse loop stops after the handler that closed.
    mc->receiving = 0;
    if (mc->sock)
        IoSockDisconnect(mc->sock, 0);
}

static void Free(MsgConn* mc) {
    MsgChannelRelease(mc->channel);
    mc->~MsgConn();
    MemFree(mc);
}

// Everything the owner can see happens at once; the memory waits while a receive call of
// this connection is on the stack (a handler or the connect procedure destroying it).
void MsgConnDestroy(MsgConn* mc, bool deleteSocket, unsigned playerSlot) {
    ASSERT(mc);
    ASSERT(!mc->destroyed);
    if (mc->sock && deleteSocket)
        IoSockDelete(mc->sock);
    mc->sock = nullptr;
    if (playerSlot)
        MsgPropClearConn(playerSlot);
    mc->queueLink.Unlink();
    mc->memberLink.Unlink();
    mc->queue = nullptr;
    MemZero(mc->shared, sizeof(mc->shared));
    mc->receiving = 0;
    mc->destroyed = true;
    if (!mc->inReceive)
        Free(mc);
}

void MsgConnSetNagle(MsgConn* mc, bool enable) {
    if (mc->sock)
        IoSockSetNagle(mc->sock, enable);
}

void MsgConnSetQueue(MsgConn* mc, MsgQueue* queue) {
    if (queue == mc->queue)
        return;
    // Pending bytes move with the connection to its new queue.
    mc->queueLink.Unlink();
    mc->memberLink.Unlink();
    mc->queue = queue;
    if (queue)
        queue->members.Link(mc);
    if (queue && mc->outWrite != mc->out)
        queue->pending.Link(mc);
}

unsigned MsgConnGetMode(const MsgConn* mc) {
    return mc->mode;
}

void MsgConnSetWriteProc(MsgConn* mc, MsgWriteProc proc, void* user) {
    mc->writeProc = proc;
    mc->writeUser = user;
}

// Receive

// The record bytes of the fields first .. end, repeated items counted at their maximum.
static size_t RecordBytes(const MsgField* cmd, const MsgField* end) {
    size_t bytes = 0;
    unsigned maxVarBytes = 0;
    for (; cmd < end; ++cmd) {
        switch (MSG_FIELD_TYPE_GET(*cmd)) {
        case MSG_FIELD_TYPE_U32:
        case MSG_FIELD_TYPE_U32X1:
        case MSG_FIELD_TYPE_U32X2:
        case MSG_FIELD_TYPE_U32X3:
            bytes += sizeof(dword) * (MSG_FIELD_TYPE_GET(*cmd) ? MSG_FIELD_TYPE_GET(*cmd) : 1);
            break;
        case MSG_FIELD_TYPE_INT:
        case MSG_FIELD_TYPE_INT_ALT:
            bytes += sizeof(dword);
            break;
        case MSG_FIELD_TYPE_BYTES:
        case MSG_FIELD_TYPE_BYTES_ALT:
            bytes += MSG_FIELD_COUNT_GET(*cmd);
            break;
        case MSG_FIELD_TYPE_ARRAY:
        case MSG_FIELD_TYPE_ARRAY_ALT:
            bytes += maxVarBytes;
            break;
        case MSG_FIELD_TYPE_STRING:
            bytes += MSG_FIELD_COUNT_GET(*cmd) * sizeof(wchar);
            break;
        case MSG_FIELD_TYPE_COUNT:
            maxVarBytes = MSG_FIELD_COUNT_GET(*cmd) << MSG_FIELD_INDEX_GET(*cmd);
            bytes += sizeof(dword);
            break;
        case MSG_FIELD_TYPE_REPEAT:
            return bytes + sizeof(dword) + MSG_FIELD_COUNT_GET(*cmd) * RecordBytes(cmd + 1, end);
        default:
            ASSERT_SWITCH(*cmd);
        }
    }
    return bytes;
}

// Every way the stream breaks is logged once, with the message id when there is one.
static bool StreamError(MsgConn* mc, const char16_t* reason, unsigned value) {
    LogWrite(LOG_TYPE_ERROR, "%S - msgId = {%u}", reason, value);
    mc->receiving = 0;
    return false;
}

// bits is a multiple of 8, at most 32. Bytes taken before a shortage stay in the accumulator.
static bool ReadBits(MsgByteReader* reader, unsigned bits, uint32_t* value) {
    while (reader->bitsHeld < bits) {
        if (reader->next == reader->end)
            return false;
        reader->accum |= (uint32_t)*reader->next++ << reader->bitsHeld;
        reader->bitsHeld += 8;
    }
    *value = reader->accum;
    reader->accum = 0;
    reader->bitsHeld = 0;
    return true;
}

// Copies up to want bytes; returns how many.
static unsigned ReadBytes(MsgByteReader* reader, uint8_t* dst, unsigned want) {
    size_t have = (size_t)(reader->end - reader->next);
    unsigned bytes = have < want ? (unsigned)have : want;
    MemCopy(dst, reader->next, bytes);
    reader->next += bytes;
    return bytes;
}

enum : int {
    FIELD_DONE = 0,
    FIELD_WAIT = 1,
    FIELD_ERROR = 2,
};

// A byte run of recvFieldBytes, resumed at recvFieldOffset.
static bool ReadRun(MsgConn* mc) {
    mc->recvFieldOffset += ReadBytes(&mc->reader, mc->recvWrite + mc->recvFieldOffset,
                                     mc->recvFieldBytes - mc->recvFieldOffset);
    return mc->recvFieldOffset == mc->recvFieldBytes;
}

static void StoreDword(MsgConn* mc, uint32_t value) {
    MemCopy(mc->recvWrite, &value, sizeof(value));
    mc->recvWrite += sizeof(dword);
}

// Ends a run read into room of recvFieldMaxBytes: the room after it is zeroed, so a string
// keeps its terminator and nothing of an earlier message stays behind.
static int ReadRunIntoRoom(MsgConn* mc) {
    if (!ReadRun(mc))
        return FIELD_WAIT;
    MemZero(mc->recvWrite + mc->recvFieldBytes, mc->recvFieldMaxBytes - mc->recvFieldBytes);
    mc->recvWrite += mc->recvFieldMaxBytes;
    mc->recvFieldOffset = mc->recvFieldBytes = mc->recvFieldMaxBytes = 0;
    return FIELD_DONE;
}

// Reads a count of bits width, no larger than limit, and stores it as the record's next dword.
static int ReadBoundedCount(MsgConn* mc, unsigned bits, unsigned limit, const char16_t* error, uint32_t* value) {
    if (!ReadBits(&mc->reader, bits, value))
        return FIELD_WAIT;
    if (*value > limit) {
        StreamError(mc, error, mc->msgId);
        return FIELD_ERROR;
    }
    StoreDword(mc, *value);
    return FIELD_DONE;
}

static int ReadField(MsgConn* mc) {
    MsgField cmd = *mc->recvCmd;
    uint32_t value;
    int result;
    switch (MSG_FIELD_TYPE_GET(cmd)) {
    case MSG_FIELD_TYPE_U32:
        if (!ReadBits(&mc->reader, 32, &value))
            return FIELD_WAIT;
        StoreDword(mc, value);
        return FIELD_DONE;

    case MSG_FIELD_TYPE_U32X1:
    case MSG_FIELD_TYPE_U32X2:
    case MSG_FIELD_TYPE_U32X3:
        if (!mc->recvFieldOffset)
            mc->recvFieldOffset = MSG_FIELD_TYPE_GET(cmd);
        while (mc->recvFieldOffset) {
            if (!ReadBits(&mc->reader, 32, &value))
                return FIELD_WAIT;
            StoreDword(mc, value);
            --mc->recvFieldOffset;
        }
        return FIELD_DONE;

    case MSG_FIELD_TYPE_INT:
    case MSG_FIELD_TYPE_INT_ALT:
        if (!ReadBits(&mc->reader, 8 * MSG_FIELD_COUNT_GET(cmd), &value))
            return FIELD_WAIT;
        StoreDword(mc, value);
        return FIELD_DONE;

    case MSG_FIELD_TYPE_BYTES:
    case MSG_FIELD_TYPE_BYTES_ALT:
        mc->recvFieldBytes = MSG_FIELD_COUNT_GET(cmd);
        if (!ReadRun(mc))
            return FIELD_WAIT;
        mc->recvWrite += mc->recvFieldBytes;
        mc->recvFieldOffset = mc->recvFieldBytes = 0;
        return FIELD_DONE;

    case MSG_FIELD_TYPE_ARRAY:
    case MSG_FIELD_TYPE_ARRAY_ALT:
        // The count field before it set the run and the room.
        return ReadRunIntoRoom(mc);

    case MSG_FIELD_TYPE_STRING:
        if (!mc->recvFieldMaxBytes) {
            if (!ReadBits(&mc->reader, 16, &value))
                return FIELD_WAIT;
            // The terminator must fit.
            if (value >= MSG_FIELD_COUNT_GET(cmd)) {
                StreamError(mc, u"StringTooLong", mc->msgId);
                return FIELD_ERROR;
            }
            mc->recvFieldBytes = value * sizeof(wchar);
            mc->recvFieldMaxBytes = MSG_FIELD_COUNT_GET(cmd) * sizeof(wchar);
        }
        return ReadRunIntoRoom(mc);

    case MSG_FIELD_TYPE_COUNT:
        result = ReadBoundedCount(mc, 16, MSG_FIELD_COUNT_GET(cmd), u"CountTooLarge", &value);
        if (result != FIELD_DONE)
            return result;
        mc->recvFieldBytes = value << MSG_FIELD_INDEX_GET(cmd);
        mc->recvFieldMaxBytes = MSG_FIELD_COUNT_GET(cmd) << MSG_FIELD_INDEX_GET(cmd);
        return FIELD_DONE;

    case MSG_FIELD_TYPE_REPEAT:
        result = ReadBoundedCount(mc, 8, MSG_FIELD_COUNT_GET(cmd), u"RepeatTooLarge", &value);
        if (result != FIELD_DONE)
            return result;
        mc->recvStructStart = mc->recvCmd + 1;
        mc->recvStructCount = value;
        // Room of the items that will not come.
        {
            size_t itemBytes = RecordBytes(mc->recvStructStart, mc->recvMsg->fields + mc->recvMsg->count);
            MemZero(mc->recvWrite + value * itemBytes, (MSG_FIELD_COUNT_GET(cmd) - value) * itemBytes);
        }
        // No items: the item's descriptors are skipped.
        if (!value)
            mc->recvCmd = mc->recvMsg->fields + mc->recvMsg->count - 1;
        return FIELD_DONE;

    default:
        ASSERT_SWITCH(MsgField);
    }
}

static bool Parse(MsgConn* mc, void* param) {
    MsgByteReader* reader = &mc->reader;
    for (;;) {
        if (!mc->recvMsg) {
            if (reader->next == reader->end && !reader->bitsHeld)
                return true;
            uint32_t id;
            if (!ReadBits(reader, 16, &id))
                return true;
            const MsgRecvDef* recvMsg = MsgChannelGetRecv(mc->channel, id);
            if (!recvMsg)
                return StreamError(mc, u"UnknownMsgId", id);
            ASSERT(!mc->recvFieldOffset);
            ASSERT(!mc->recvFieldBytes);
            ASSERT(!mc->recvFieldMaxBytes);
            ASSERT(!mc->recvStructCount);
            mc->msgId = id;
            mc->recvMsg = recvMsg;
            MemCopy(mc->recvRecord, &id, sizeof(id));
            mc->recvWrite = mc->recvRecord + sizeof(dword);
            mc->recvCmd = recvMsg->fields + 1;
        }

        const MsgField* end = mc->recvMsg->fields + mc->recvMsg->count;
        for (;;) {
            while (mc->recvCmd < end) {
                int result = ReadField(mc);
                if (result == FIELD_WAIT)
                    return true;
                if (result == FIELD_ERROR)
                    return false;
                ++mc->recvCmd;
            }
            if (mc->recvStructCount && --mc->recvStructCount) {
                mc->recvCmd = mc->recvStructStart;
                continue;
            }
            break;
        }

        const MsgRecvDef* recvMsg = mc->recvMsg;
        mc->recvMsg = nullptr;
        if (!recvMsg->dispatch(mc->recvRecord, param))
            return StreamError(mc, u"DispatchStream", mc->msgId);
        // The handler closed or destroyed the connection: the rest is not for it.
        if (!mc->receiving)
            return false;
    }
}

// Whether a record header can start a valid server record.
static bool HandshakeHeaderOk(unsigned type, unsigned length) {
    switch (type) {
    case MSGCONN_RECORD_SERVER_KEY:
        return length == MSGCONN_SERVER_KEY_RECORD_BYTES;
    case MSGCONN_RECORD_ERROR:
        return length >= MSGCONN_ERROR_RECORD_MIN_BYTES;
    default:
        // The client's own record type, or none at all.
        return false;
    }
}

static bool HandshakeError(MsgConn* mc, const uint8_t* header) {
    return StreamError(mc, u"HandshakeRecord", header[0] | (unsigned)header[1] << 8);
}

static bool HandleRecord(MsgConn* mc, const uint8_t* record, void* param) {
    if (record[0] == MSGCONN_RECORD_ERROR) {
        unsigned code = LoadLe32(record + 2);
        if (mc->connect)
            mc->connect(param, code);
        LogWrite(LOG_TYPE_ERROR, "%S - code = {%u}", u"HandshakeServerError", code);
        mc->receiving = 0;
        return false;
    }
    uint8_t key[MSGCONN_KEY_BYTES];
    for (unsigned k = 0; k < MSGCONN_KEY_BYTES; ++k)
        key[k] = record[2 + k] ^ mc->shared[k];
    MsgConnCipherInit(&mc->recvCipher, key, sizeof(key));
    MemZero(key, sizeof(key));
    mc->sendCipher = mc->recvCipher;
    mc->mode = MSGCONN_MODE_ENCRYPTED;
    if (mc->connect && !mc->connect(param, 0))
        return StreamError(mc, u"HandshakeRefused", 0);
    // Closed or destroyed by the connect procedure.
    return mc->receiving != 0;
}

// Takes handshake records from the front of the bytes until encryption is on; a record
// split over reads waits in the connection. *used tells how far it read.
static bool ReceiveHandshake(MsgConn* mc, const uint8_t* data, unsigned bytes, unsigned* used, void* param) {
    unsigned pos = 0;
    while (mc->mode != MSGCONN_MODE_ENCRYPTED && pos < bytes) {
        const uint8_t* record;
        unsigned left = bytes - pos;
        if (!mc->handshakeBytes && left >= 2) {
            if (!HandshakeHeaderOk(data[pos], data[pos + 1]))
                return HandshakeError(mc, data + pos);
        }
        if (!mc->handshakeBytes && left >= 2 && data[pos + 1] <= left) {
            record = data + pos;
            pos += record[1];
        } else {
            unsigned need = mc->handshakeBytes < 2 ? 2 : mc->handshake[1];
            unsigned take = need - mc->handshakeBytes < left ? need - mc->handshakeBytes : left;
            MemCopy(mc->handshake + mc->handshakeBytes, data + pos, take);
            bool headerDone = mc->handshakeBytes < 2 && mc->handshakeBytes + take >= 2;
            mc->handshakeBytes += take;
            pos += take;
            if (headerDone && !HandshakeHeaderOk(mc->handshake[0], mc->handshake[1]))
                return HandshakeError(mc, mc->handshake);
            if (mc->handshakeBytes < 2 || mc->handshakeBytes < mc->handshake[1])
                continue;
            record = mc->handshake;
            mc->handshakeBytes = 0;
        }
        if (!HandleRecord(mc, record, param))
            return false;
    }
    *used = pos;
    return true;
}

static bool Receive(MsgConn* mc, const uint8_t* src, unsigned bytes, void* param) {
    if (mc->mode != MSGCONN_MODE_ENCRYPTED) {
        unsigned used;
        if (!ReceiveHandshake(mc, src, bytes, &used, param))
            return false;
        src += used;
        bytes -= used;
    }

    uint8_t plain[RECV_CHUNK_BYTES];
    while (bytes) {
        unsigned chunk = bytes < RECV_CHUNK_BYTES ? bytes : RECV_CHUNK_BYTES;
        MsgCipherProcess(&mc->recvCipher, plain, src, chunk);
        mc->reader.next = plain;
        mc->reader.end = plain + chunk;
        bool ok = Parse(mc, param);
        mc->reader.next = mc->reader.end = nullptr;
        if (!ok)
            return false;
        src += chunk;
        bytes -= chunk;
    }
    return true;
}

bool MsgConnReceive(MsgConn* mc, const void* data, unsigned bytes, void* param) {
    ASSERT(mc);
    // Bytes fed from a callback of the same connection would parse over the read in progress.
    ASSERT(!mc->inReceive);
    if (PropIsInteractive())
        MsgPerfAdd(MSG_PERF_RECV, bytes + MSG_PERF_PACKET_OVERHEAD);
    if (!mc->receiving)
        return false;

    mc->inReceive = true;
    bool ok = Receive(mc, (const uint8_t*)data, bytes, param);
    mc->inReceive = false;
    if (mc->destroyed) {
        Free(mc);
        return false;
    }
    return ok;
}

// Send

static void FlushBuffer(MsgConn* mc) {
    ASSERT(mc->mode == MSGCONN_MODE_ENCRYPTED);
    unsigned pending = (unsigned)(mc->outWrite - mc->out);
    uint8_t copy[MSGCONN_OUT_BUFFER_BYTES];
    MsgCipherProcess(&mc->sendCipher, copy, mc->out, pending);
    if (mc->writeProc)
        mc->writeProc(mc->writeUser, copy, pending);
    else if (mc->sock)
        IoSockWrite(mc->sock, copy, pending);
    mc->outWrite = mc->out;
    if (PropIsInteractive())
        MsgPerfAdd(MSG_PERF_SEND, pending + MSG_PERF_PACKET_OVERHEAD);
}

static void Append(MsgConn* mc, const uint8_t* data, unsigned bytes) {
    while (bytes) {
        unsigned room = (unsigned)(mc->out + MSGCONN_OUT_BUFFER_BYTES - mc->outWrite);
        unsigned take = bytes < room ? bytes : room;
        MemCopy(mc->outWrite, data, take);
        mc->outWrite += take;
        data += take;
        bytes -= take;
        if (mc->outWrite == mc->out + MSGCONN_OUT_BUFFER_BYTES)
            FlushBuffer(mc);
    }
}

[[noreturn]] static void DefError(unsigned messageId) {
    char text[32];
    StrPrintfA(text, sizeof(text), "MsgDefErr: %u", messageId);
    AssertFail(text, ASSERT_FILE, __LINE__);
}

// Packs a record's fields first .. end into wire; returns the wire end.
static uint8_t* PackRecord(uint8_t* wire, const uint8_t** record, const MsgField* cmd, const MsgField* end) {
    const uint8_t* src = *record;
    size_t varBytes = 0;
    unsigned maxVarBytes = 0;
    for (; cmd < end; ++cmd) {
        uint32_t value;
        switch (MSG_FIELD_TYPE_GET(*cmd)) {
        case MSG_FIELD_TYPE_U32:
        case MSG_FIELD_TYPE_U32X1:
        case MSG_FIELD_TYPE_U32X2:
        case MSG_FIELD_TYPE_U32X3: {
            size_t bytes = sizeof(dword) * (MSG_FIELD_TYPE_GET(*cmd) ? MSG_FIELD_TYPE_GET(*cmd) : 1);
            MemCopy(wire, src, bytes);
            wire += bytes;
            src += bytes;
            break;
        }
        case MSG_FIELD_TYPE_INT:
        case MSG_FIELD_TYPE_INT_ALT:
            MemCopy(&value, src, sizeof(value));
            StoreLe(wire, value, MSG_FIELD_COUNT_GET(*cmd));
            wire += MSG_FIELD_COUNT_GET(*cmd);
            src += sizeof(dword);
            break;
        case MSG_FIELD_TYPE_BYTES:
        case MSG_FIELD_TYPE_BYTES_ALT:
            MemCopy(wire, src, MSG_FIELD_COUNT_GET(*cmd));
            wire += MSG_FIELD_COUNT_GET(*cmd);
            src += MSG_FIELD_COUNT_GET(*cmd);
            break;
        case MSG_FIELD_TYPE_ARRAY:
        case MSG_FIELD_TYPE_ARRAY_ALT:
            MemCopy(wire, src, varBytes);
            wire += varBytes;
            src += maxVarBytes;
            break;
        case MSG_FIELD_TYPE_STRING: {
            unsigned strLen = 0;
            while (strLen < MSG_FIELD_COUNT_GET(*cmd) && (src[2 * strLen] | src[2 * strLen + 1]))
                ++strLen;
            ASSERT(strLen < MSG_FIELD_COUNT_GET(*cmd));
            StoreLe(wire, strLen, 2);
            MemCopy(wire + 2, src, strLen * sizeof(wchar));
            wire += 2 + strLen * sizeof(wchar);
            src += MSG_FIELD_COUNT_GET(*cmd) * sizeof(wchar);
            break;
        }
        case MSG_FIELD_TYPE_COUNT:
            MemCopy(&value, src, sizeof(value));
            varBytes = (size_t)value << MSG_FIELD_INDEX_GET(*cmd);
            maxVarBytes = MSG_FIELD_COUNT_GET(*cmd) << MSG_FIELD_INDEX_GET(*cmd);
            ASSERT(varBytes <= maxVarBytes);
            StoreLe(wire, value, 2);
            wire += 2;
            src += sizeof(dword);
            break;
        case MSG_FIELD_TYPE_REPEAT: {
            uint32_t structCount;
            MemCopy(&structCount, src, sizeof(structCount));
            ASSERT(structCount <= MSG_FIELD_COUNT_GET(*cmd));
            *wire++ = (uint8_t)structCount;
            src += sizeof(dword);
            size_t itemBytes = RecordBytes(cmd + 1, end);
            for (unsigned item = 0; item < structCount; ++item) {
                const uint8_t* itemSrc = src + item * itemBytes;
                wire = PackRecord(wire, &itemSrc, cmd + 1, end);
            }
            src += MSG_FIELD_COUNT_GET(*cmd) * itemBytes;
            cmd = end - 1;
            break;
        }
        default:
            ASSERT_SWITCH(*cmd);
        }
    }
    *record = src;
    return wire;
}

// Packs words into wire; false when the words run out before the descriptors.
static bool PackWords(uint8_t** wirePos, const MsgWord** words, const MsgWord* wordsEnd, const MsgField* cmd,
                      const MsgField* end) {
    uint8_t* wire = *wirePos;
    const MsgWord* msg = *words;
    size_t varBytes = 0;
    for (; cmd < end; ++cmd) {
        unsigned type = MSG_FIELD_TYPE_GET(*cmd);
        unsigned need = type >= MSG_FIELD_TYPE_U32X1 && type <= MSG_FIELD_TYPE_U32X3 ? type : 1;
        if ((size_t)(wordsEnd - msg) < need)
            return false;
        switch (type) {
        case MSG_FIELD_TYPE_U32:
        case MSG_FIELD_TYPE_U32X1:
        case MSG_FIELD_TYPE_U32X2:
        case MSG_FIELD_TYPE_U32X3:
            for (unsigned k = 0; k < need; ++k, wire += sizeof(dword))
                StoreLe(wire, (uint32_t)*msg++, sizeof(dword));
            break;
        case MSG_FIELD_TYPE_INT:
        case MSG_FIELD_TYPE_INT_ALT:
            StoreLe(wire, (uint32_t)*msg++, MSG_FIELD_COUNT_GET(*cmd));
            wire += MSG_FIELD_COUNT_GET(*cmd);
            break;
        case MSG_FIELD_TYPE_BYTES:
        case MSG_FIELD_TYPE_BYTES_ALT:
            MemCopy(wire, (const void*)*msg++, MSG_FIELD_COUNT_GET(*cmd));
            wire += MSG_FIELD_COUNT_GET(*cmd);
            break;
        case MSG_FIELD_TYPE_ARRAY:
        case MSG_FIELD_TYPE_ARRAY_ALT:
            if (varBytes)
                MemCopy(wire, (const void*)*msg, varBytes);
            ++msg;
            wire += varBytes;
            break;
        case MSG_FIELD_TYPE_STRING: {
            const wchar* str = (const wchar*)*msg++;
            unsigned strLen = 0;
            while (strLen < MSG_FIELD_COUNT_GET(*cmd) && str[strLen])
                ++strLen;
            ASSERT(strLen < MSG_FIELD_COUNT_GET(*cmd));
            StoreLe(wire, strLen, 2);
            MemCopy(wire + 2, str, strLen * sizeof(wchar));
            wire += 2 + strLen * sizeof(wchar);
            break;
        }
        case MSG_FIELD_TYPE_COUNT:
            ASSERT(*msg <= MSG_FIELD_COUNT_GET(*cmd));
            varBytes = (size_t)*msg << MSG_FIELD_INDEX_GET(*cmd);
            StoreLe(wire, (uint32_t)*msg++, 2);
            wire += 2;
            break;
        case MSG_FIELD_TYPE_REPEAT: {
            MsgWord structCount = *msg++;
            ASSERT(structCount <= MSG_FIELD_COUNT_GET(*cmd));
            *wire++ = (uint8_t)structCount;
            for (unsigned item = 0; item < structCount; ++item)
                if (!PackWords(&wire, &msg, wordsEnd, cmd + 1, end))
                    return false;
            cmd = end - 1;
            break;
        }
        default:
            ASSERT_SWITCH(*cmd);
        }
    }
    *wirePos = wire;
    *words = msg;
    return true;
}

static void Sent(MsgConn* mc, const uint8_t* wire, unsigned bytes) {
    Append(mc, wire, bytes);
    if (mc->queue)
        mc->queue->pending.Link(mc);
}

bool MsgConnSend(MsgConn* mc, unsigned bytes, const void* data) {
    ASSERT(mc);
    ASSERT(data);
    ASSERT(bytes >= sizeof(dword));
    if (mc->mode != MSGCONN_MODE_ENCRYPTED)
        return false;
    const uint8_t* record = (const uint8_t*)data;
    uint32_t messageId;
    MemCopy(&messageId, record, sizeof(messageId));
    const MsgSendDef* sendMsg = MsgChannelGetSend(mc->channel, messageId);
    const MsgField* end = sendMsg->fields + sendMsg->count;
    // Checked first, so packing never reads beyond the record.
    if (sizeof(dword) + RecordBytes(sendMsg->fields + 1, end) != bytes)
        DefError(messageId);

    uint8_t wire[MSG_MAX_BUFFER_SIZE];
    StoreLe(wire, messageId, 2);
    record += sizeof(dword);
    uint8_t* wireEnd = PackRecord(wire + 2, &record, sendMsg->fields + 1, end);
    Sent(mc, wire, (unsigned)(wireEnd - wire));
    return true;
}

bool MsgConnSendFields(MsgConn* mc, const MsgWord* msg, unsigned count) {
    ASSERT(mc);
    ASSERT(msg);
    ASSERT(count);
    if (mc->mode != MSGCONN_MODE_ENCRYPTED)
        return false;
    unsigned messageId = (unsigned)msg[0];
    const MsgSendDef* sendMsg = MsgChannelGetSend(mc->channel, messageId);

    uint8_t wire[MSG_MAX_BUFFER_SIZE];
    StoreLe(wire, messageId, 2);
    uint8_t* wireEnd = wire + 2;
    const MsgWord* words = msg + 1;
    if (!PackWords(&wireEnd, &words, msg + count, sendMsg->fields + 1, sendMsg->fields + sendMsg->count) ||
        words != msg + count)
        DefError(messageId);
    Sent(mc, wire, (unsigned)(wireEnd - wire));
    return true;
}

void MsgConnFlush(MsgConn* mc) {
    ASSERT(mc);
    if (mc->outWrite != mc->out)
        FlushBuffer(mc);
}

// Queue

MsgQueue* MsgQueueCreate(unsigned intervalMs) {
    MsgQueue* queue = new MsgQueue;
    queue->intervalMs = intervalMs;
    queue->lastFlushMs = TimeGetMs() - intervalMs - 1;
    return queue;
}

void MsgQueueSetInterval(MsgQueue* queue, unsigned intervalMs) {
    queue->intervalMs = intervalMs;
}

float MsgQueueTimeToFlush(const MsgQueue* queue) {
    if (!queue->pending.Head())
        return INFINITY;
    int32_t ms = (int32_t)(queue->intervalMs + queue->lastFlushMs - TimeGetMs());
    return (float)ms / 1000.0f;
}

void MsgQueueFlush(MsgQueue* queue) {
    queue->lastFlushMs = TimeGetMs();
    while (MsgConn* mc = queue->pending.Head()) {
        queue->pending.Unlink(mc);
        if (mc->outWrite != mc->out)
            FlushBuffer(mc);
    }
}

void MsgQueueDestroy(MsgQueue* queue) {
    queue->pending.UnlinkAll();
    while (MsgConn* mc = queue->members.Head()) {
        queue->members.Unlink(mc);
        mc->queue = nullptr;
    }
    delete queue;
}
