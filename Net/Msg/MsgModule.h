#pragma once
// The one pattern of the game client's state modules. At start-up each module registers its
// send and receive tables on the game protocol and the factory and destructor of its state
// object's property-context slot. Its handlers and request functions find that state in
// the current context, and a request goes out as a record built on the caller's stack.
//
// Server messages are outside input. The message layer has checked every count and string
// length against its descriptor (a stream it cannot parse closes the link); the handler checks
// every value against the bound and the state it names, and refuses a message that fails with
// MsgModuleDrop: one error line, the message dropped, the link kept. Assertions stay for the
// program's own mistakes.

#include "Base/Rtl/Prop.h"
#include "Net/Msg/MsgChannel.h"

#include <stdint.h>
#include <string.h>

struct MsgConn;

constexpr unsigned MSG_PROTOCOL_GAME = 0;
// Tables indexed by an agent or player id that the server names grow to id + 1; larger ids
// are refused.
constexpr uint32_t MSG_MODULE_MAX_AGENT_ID = 65535;
constexpr uint32_t MSG_MODULE_MAX_PLAYER_ID = 65535;

// Adds a module's tables (either may be empty) to the game protocol's channel, before the first
// game connection. An id registered twice in one direction, an entry without fields or a
// receive entry without a handler stops the program.
void MsgModuleRegister(const MsgSendDef* send, unsigned sendCount, const MsgRecvDef* recv, unsigned recvCount);
// The slot's factory runs in every property context created from now on, the destructor
// when the context goes. A slot claimed twice stops the program.
void MsgModuleRegisterSlot(unsigned slot, PropSlotCreateProc create, PropSlotDestroyProc destroy);
// The slot's state in the current context; a context without it stops the program.
void* MsgModuleGetState(unsigned slot);

// The game link hands its message connection over when it opens and takes it back (null)
// when it goes.
void MsgModuleSetConnection(MsgConn* conn);
MsgConn* MsgModuleGetConnection();
// Sends a request record (u32 id first, at its fixed size) on the game connection. False, and
// nothing sent, without a game connection or before the link is enciphered.
bool MsgModuleSend(unsigned bytes, const void* record);

// The u32 at word index of a record (index 0 is the message id).
inline uint32_t MsgModuleRecordU32(const void* record, unsigned index) {
    uint32_t value;
    memcpy(&value, (const uint8_t*)record + 4 * index, sizeof(value));
    return value;
}

// A server message that fails a check: logs "operation: message msgId, field = value: dropped"
// as an error and returns true, which the handler returns, so the link goes on.
int MsgModuleDrop(const char* operation, unsigned msgId, const char* field, uint32_t value);
