#pragma once
// Message channels: per protocol, the messages each side may send, as numbered arrays of
// field descriptors, and the handler of each receivable message. Modules register their
// tables at start-up; a message connection acquires its protocol's channel and packs,
// unpacks and dispatches every message by these descriptors.

#include <stdint.h>

// A field descriptor: type in bits 0-3, element size shift in bits 4-7, count above.
using MsgField = uint32_t;

enum : unsigned {
    MSG_FIELD_TYPE_U32 = 0,
    MSG_FIELD_TYPE_U32X1 = 1,
    MSG_FIELD_TYPE_U32X2 = 2,
    MSG_FIELD_TYPE_U32X3 = 3,
    MSG_FIELD_TYPE_INT = 4,         // u32 in the record, low count bytes on the wire
    MSG_FIELD_TYPE_BYTES = 5,       // count bytes
    MSG_FIELD_TYPE_ARRAY = 6,       // the elements the preceding count field announces
    MSG_FIELD_TYPE_STRING = 7,      // UTF-16, room for count characters with the terminator
    MSG_FIELD_TYPE_INT_ALT = 8,     // packed as 4
    MSG_FIELD_TYPE_BYTES_ALT = 9,   // packed as 5
    MSG_FIELD_TYPE_ARRAY_ALT = 10,  // packed as 6
    MSG_FIELD_TYPE_COUNT = 11,      // element count of the next field: at most count elements of 1 << index bytes
    MSG_FIELD_TYPE_REPEAT = 12,     // at most count items of the fields that follow
    MSG_FIELD_NUM_TYPES = 13,
};

#define MSG_FIELD_TYPE_GET(field) ((field) & 0xF)
#define MSG_FIELD_INDEX_GET(field) (((field) >> 4) & 0xF)
#define MSG_FIELD_COUNT_GET(field) ((field) >> 8)
#define MSG_FIELD(type, index, count) ((MsgField)(type) | ((MsgField)(index) << 4) | ((MsgField)(count) << 8))

constexpr unsigned MSG_FIELD_MAX_STRUCT_COUNT = 128;
constexpr unsigned MSG_MAX_BUFFER_SIZE = 8192;
// Field limits: 512 bytes from the side without an owner to the owning side of a protocol
// below 128, 4096 otherwise.
constexpr unsigned MSG_FIELD_MAX_BYTES = 4096;
constexpr unsigned MSG_FIELD_MAX_BYTES_TO_OWNER = 512;
constexpr unsigned MSG_PROTOCOL_UNLIMITED = 0x80;

// Records: a u32 message id, then the fields back to back, unpadded (see MsgConn.h).
// A handler's zero result breaks the stream.
using MsgHandler = int (*)(const void* record, void* param);

// fields[0] is the message id; count includes it. A record with count 0 is empty.
struct MsgSendDef {
    const MsgField* fields;
    unsigned count;
};

struct MsgRecvDef {
    const MsgField* fields;
    unsigned count;
    MsgHandler dispatch;
};

class MsgChannel;

// Adds the tables (either may be empty) to the channel of (protocol, owner), creating it.
// The client registers with a null owner. Bad tables stop the program.
void MsgChannelRegister(unsigned protocol, const void* owner, const MsgSendDef* sendMsgs, unsigned sendCount,
                        const MsgRecvDef* recvMsgs, unsigned recvCount);
void MsgChannelUnregister(unsigned protocol, const void* owner);

// A new reference, or null; *maxRecvBytes (may be null) gets the largest receive record, 0 for none.
MsgChannel* MsgChannelAcquire(unsigned protocol, const void* owner, unsigned* maxRecvBytes);
void MsgChannelRelease(MsgChannel* channel);

// Null for an id beyond the table or an empty entry.
const MsgRecvDef* MsgChannelGetRecv(const MsgChannel* channel, unsigned id);
// A missing send entry stops the program.
const MsgSendDef* MsgChannelGetSend(const MsgChannel* channel, unsigned id);
// The field limit of one direction of (protocol, owner).
unsigned MsgChannelFieldLimit(unsigned protocol, const void* owner, bool send);

// Bound of a message's record and wire bytes: 4 for the id plus each field's room, a
// repeated item counted count + 1 times.
unsigned MsgFieldsMaxBytes(const MsgField* fields, unsigned count, unsigned maxFieldBytes);

// Process exit: releases every channel.
void MsgChannelShutdown();
