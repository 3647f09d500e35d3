#pragma once
// The agent module's hold on the game connection: the game link hands it over when the
// link is up and takes it back (null) when the link is released.

struct MsgConn;

// In the agent module's state of the current property context.
void AgApiSetConnection(MsgConn* conn);
MsgConn* AgApiGetConnection();
