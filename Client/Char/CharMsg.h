#pragma once
// The character module's messages on the game connection: its receive table (the server's
// character messages, each handed to one operation of the character client) and its send
// table with one sender per request id. Records keep the message layer's layout: a u32 id,
// then the fields back to back, every integer as a u32, arrays and strings at their full room.

#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgRecord.h"

#include <stdint.h>
#include <string.h>

constexpr unsigned CHAR_SC_COUNT = 203;
constexpr unsigned CHAR_CS_COUNT = 86;

constexpr unsigned CHAR_MAX_TRANSACT_ITEM_COUNT = 16;
constexpr unsigned CHAR_MAX_ATTRIB_SET_COUNT = 16;
constexpr unsigned CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT = 16;
constexpr unsigned CHAR_SKILL_BAR_SLOTS = 8;
constexpr unsigned CHAR_PREFS_BYTES = 256;
constexpr unsigned MONSTER_COMPOSITE_MAX_DWORDS = 8;

// A point on the map's path planes: x, y, the plane and a fourth word (0 from messages).
struct CharCliPathPos {
    float x, y;
    uint32_t plane;
    uint32_t fourth;
};

// One knot of a map drawing: two signed 16-bit halves of a word.
struct CharCliKnot {
    int16_t x, y;
};

// A point word of messages 145 and 146: low half x, high half y, both signed.
inline CharCliKnot CharMsgKnot(uint32_t word) {
    return {(int16_t)(uint16_t)word, (int16_t)(uint16_t)(word >> 16)};
}

// The records whose layout callers and the stand-ins rely on.
struct CharMsgTransaction {  // request 74
    uint32_t id;
    uint32_t kind;
    uint32_t value;
    uint32_t giveCount;
    uint32_t giveItems[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t gold;
    uint32_t recvCount;
    uint32_t recvItems[CHAR_MAX_TRANSACT_ITEM_COUNT];
};
static_assert(sizeof(CharMsgTransaction) == 152, "request 74's record");

struct CharMsgTransactionQty {  // request 77
    uint32_t id;
    uint32_t kind;
    uint32_t value;
    uint32_t giveCount;
    uint32_t giveItems[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t giveQtyCount;
    uint8_t giveQty[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t gold;
    uint32_t recvCount;
    uint32_t recvItems[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t recvQtyCount;
    uint8_t recvQty[CHAR_MAX_TRANSACT_ITEM_COUNT];
};
static_assert(sizeof(CharMsgTransactionQty) == 192, "request 77's record");

struct CharMsgAttribSet {  // request 16
    uint32_t id;
    uint32_t agent;
    uint32_t attribCount;
    uint32_t attribs[CHAR_MAX_ATTRIB_SET_COUNT];
    uint32_t valueCount;
    uint32_t values[CHAR_MAX_ATTRIB_SET_COUNT];
};
static_assert(sizeof(CharMsgAttribSet) == 144, "request 16's record");

// Reads a received record field by field, in table order, with the path position the
// character messages carry.
class CharMsgReader : public MsgRecordReader {
public:
    using MsgRecordReader::MsgRecordReader;
    // dw2 then u16: one path position.
    CharCliPathPos Pos() {
        CharCliPathPos pos;
        pos.x = Float();
        pos.y = Float();
        pos.plane = U32();
        pos.fourth = 0;
        return pos;
    }
};

const MsgSendDef* CharMsgGetSendTable(unsigned* count);
const MsgRecvDef* CharMsgGetRecvTable(unsigned* count);
// Both tables in one registration on the game connection, at start-up.
void CharCliRegisterMessages();

// A point with a value, as requests 26 and 27 carry it.
struct CharCliPointValue {
    float x, y;
    uint32_t value;
};

// One hero unlock entry as the vendor windows read it: 39 words.
struct CharCliUnlockRecord {
    uint32_t words[39];
};
static_assert(sizeof(CharCliUnlockRecord) == 156, "unlock record");
