#pragma once
// A message connection: one established TCP link turned into an enciphered, typed message
// stream. A few plain handshake records agree on a key; from then on both directions are
// RC4-enciphered streams of messages, a u16 id followed by the fields its descriptors give
// (Net/Msg/MsgChannel.h), with no length prefix. Received bytes are unpacked incrementally,
// so a read may end anywhere; sends gather in a buffer of one TCP segment.
//
// Record form (MsgConnSend, and what a handler receives): a u32 message id, then per field,
// back to back, unpadded:
//   U32, U32X1, INT, COUNT   4 bytes (COUNT holds the element count)
//   U32X2 / U32X3            8 / 12 bytes
//   BYTES                    count bytes
//   ARRAY                    room for the preceding COUNT field's count << index bytes
//   STRING                   room for count UTF-16 characters, terminated
//   REPEAT                   u32 item count, then room for count items of the fields after it
// Word form (MsgConnSendFields): the id, then one word per field (U32X2 and U32X3 take 2 and
// 3); BYTES, ARRAY and STRING words are pointers (a STRING points at a terminated string);
// after a REPEAT's item count come only as many items as it says.

#include <stddef.h>
#include <stdint.h>

struct NtSocket;
struct MsgConn;
struct MsgQueue;

enum : unsigned {
    MSGCONN_MODE_HANDSHAKE = 1,
    MSGCONN_MODE_ENCRYPTED = 2,
};

// Handshake records: [u8 type][u8 length of the whole record][body].
enum : unsigned {
    MSGCONN_RECORD_CLIENT_KEY = 0,  // body: the client's public value, little-endian, at most 64 bytes
    MSGCONN_RECORD_SERVER_KEY = 1,  // body: 20 bytes, XORed with the shared value to give the cipher key
    MSGCONN_RECORD_ERROR = 2,       // body: u32 error code, then anything
};
constexpr unsigned MSGCONN_SERVER_KEY_RECORD_BYTES = 22;
constexpr unsigned MSGCONN_ERROR_RECORD_MIN_BYTES = 6;
constexpr unsigned MSGCONN_PUBLIC_MAX_BYTES = 64;
constexpr unsigned MSGCONN_KEY_BYTES = 20;
constexpr unsigned MSGCONN_SEED_BYTES = 20;
constexpr unsigned MSGCONN_OUT_BUFFER_BYTES = 1460;
// The private exponent's size.
constexpr unsigned MSGCONN_EXPONENT_BITS = 512;

using MsgWord = uintptr_t;

// (param, 0) when the server's key record has switched on encryption: the result is the
// record's (zero breaks the stream). (param, code) for a server error record.
using MsgConnectProc = int (*)(void* param, unsigned code);
// Sees, in place of the socket, every byte a flush writes (enciphered).
using MsgWriteProc = void (*)(void* user, const void* data, unsigned bytes);

// The connection's own RC4 state.
struct MsgCipher {
    uint32_t i;
    uint32_t j;
    uint8_t s[256];
};

// Key set-up of both ends: the key (at most 20 bytes) is mixed, then scheduled.
void MsgConnCipherInit(MsgCipher* cipher, const uint8_t* key, unsigned bytes);
// out = in XOR the next key-stream bytes; out may be in.
void MsgCipherProcess(MsgCipher* cipher, void* out, const void* in, size_t bytes);

// The client's half of the key agreement from a key block (Net/Msg/MsgKey.h) and a seed:
// returns the public value's byte count (a multiple of 4; 0 for a block that is not 136
// bytes of version 1) and fills the low 20 bytes of the shared secret (zeros for such a block).
unsigned MsgConnKeyAgree(unsigned keyBlockBytes, const void* keyBlock, const uint8_t seed[MSGCONN_SEED_BYTES],
                         uint8_t shared[MSGCONN_KEY_BYTES], uint8_t publicValue[MSGCONN_PUBLIC_MAX_BYTES]);

// Null when no channel is registered for (protocol, no owner). Seed null or 0 bytes: 20 from
// the entropy pool. With a socket, sends the client key record at once; a null socket writes
// nothing (unless a write procedure is set).
MsgConn* MsgConnCreate(NtSocket* sock, unsigned protocol, MsgConnectProc connect, unsigned keyBlockBytes,
                       const void* keyBlock, unsigned seedBytes, const void* seed);
// The same on the channel of (protocol, owner), so that the owning side's field limits hold
// (a server's stand-in, say). Null when no such channel is registered. The handshake stays
// the client's half: an owner that plays the server keys the connection in memory.
MsgConn* MsgConnCreateOwned(const void* owner, NtSocket* sock, unsigned protocol, MsgConnectProc connect,
                            unsigned keyBlockBytes, const void* keyBlock, unsigned seedBytes, const void* seed);
// One socket read's bytes; param goes to the connect procedure and the handlers. False:
// the stream is broken (logged) and stays so, or a callback closed or destroyed the
// connection; the owner closes the socket. A callback must not feed its own connection.
bool MsgConnReceive(MsgConn* conn, const void* data, unsigned bytes, void* param);
// True when the message was queued; messages sent before encryption is on are dropped
// (false), so a caller never takes a dropped request for a sent one.
bool MsgConnSend(MsgConn* conn, unsigned bytes, const void* record);
bool MsgConnSendFields(MsgConn* conn, const MsgWord* words, unsigned count);
void MsgConnFlush(MsgConn* conn);
void MsgConnSetNagle(MsgConn* conn, bool enable);
void MsgConnSetQueue(MsgConn* conn, MsgQueue* queue);
unsigned MsgConnGetMode(const MsgConn* conn);
// For tests and tools: flushes go to proc instead of the socket; null restores the socket.
void MsgConnSetWriteProc(MsgConn* conn, MsgWriteProc proc, void* user);
// Ends the link from this side: the socket, if any, is disconnected and no more bytes are
// taken, so the messages after the current one in a read reach no handler and every later
// receive fails. Not logged. The owner still destroys the connection.
void MsgConnClose(MsgConn* conn);
// Pending unsent bytes are lost. A non-zero player slot is cleared in the current context's
// connection table (Net/Msg/MsgProp.h). A handler or the connect procedure may destroy its own
// connection: it stops as a close does, and its memory goes when MsgConnReceive returns (false).
void MsgConnDestroy(MsgConn* conn, bool deleteSocket, unsigned playerSlot);

// A queue flushes the connections that have pending bytes at most every interval ms.
MsgQueue* MsgQueueCreate(unsigned intervalMs);
void MsgQueueSetInterval(MsgQueue* queue, unsigned intervalMs);
// Seconds until the next flush is due (not positive: due now); +infinity with nothing pending.
float MsgQueueTimeToFlush(const MsgQueue* queue);
void MsgQueueFlush(MsgQueue* queue);
void MsgQueueDestroy(MsgQueue* queue);
