#pragma once
// The per-context table of message connections by player slot (PROP_SLOT_MSG), created
// empty with each context and freed with it. The client never fills it; destroying a
// connection clears its slot.

struct MsgConn;

// Null for a slot the table does not reach.
MsgConn* MsgPropGetConn(unsigned playerSlot);
void MsgPropSetConn(unsigned playerSlot, MsgConn* conn);
void MsgPropClearConn(unsigned playerSlot);
