#pragma once
// Internal to the client API (Net/Cli/GcApi.h): the transaction base that every request kind
// derives from, and the pending list's operations the kinds outside GcApi.cpp use. One
// request is one GcTrans; only the head of the pending list ever advances.

#include "Base/Os/Linux/Exe/Nt/Addr.h"

#include <stdint.h>

// Type word: the bits above, the kind in the low 16 bits.
constexpr uint32_t GC_TRANS_AUTH = 0x80000000;
constexpr uint32_t GC_TRANS_GAME = 0x40000000;
constexpr uint32_t GC_TRANS_LEAVE_GAME = 0x20000000;
constexpr uint32_t GC_TRANS_POST_SESSION = 0x10000000;

enum : unsigned {
    GC_STATE_NEW = 0,
    GC_STATE_DONE = 1,
    GC_STATE_CONNECTING = 2,
    GC_STATE_SENT = 3,
};

class GcTrans {
public:
    GcTrans(uint32_t type, unsigned protocol);
    virtual ~GcTrans() = default;
    // Makes sure the connection exists; false: try again later. The base opens the
    // authentication connection.
    virtual bool OnConnect();
    virtual void OnSendTrans() = 0;
    virtual void OnPostEvent() = 0;
    virtual void OnRecvText(const char16_t*) {}
    virtual void OnRecvAddress(const NetAddr*, uint32_t) {}

    unsigned Kind() const { return m_type & 0xffff; }

    uint32_t m_type;
    unsigned m_protocol;
    unsigned m_state = 0;
    uint32_t m_error = 0;
    uint32_t m_linkId = 0;
    uint32_t m_seq;
};

// Appends to the pending list and steps it.
void IGcTransStart(GcTrans* t);
GcTrans* IGcTransFind(uint32_t seq);
// A transaction of the sequence id waiting for its reply, of the kind (0: any kind).
GcTrans* IGcTransFindWaiting(uint32_t seq, unsigned kind);
void IGcTransComplete(GcTrans* t, uint32_t error);

// Result payloads: little-endian words and terminated UTF-16 fields of a fixed room.
void IGcPutU32(uint8_t* p, uint32_t value);
void IGcPutStr(uint8_t* p, const char16_t* text, unsigned chars);
