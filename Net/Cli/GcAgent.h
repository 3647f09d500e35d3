#pragma once
// The agent model's place on the game connection. The model keeps its message tables as plain
// data and never calls into the network layer: at start-up these tables join the game protocol,
// and when the game link opens or closes the model is handed its send path.

struct MsgConn;

// At start-up, before the first game connection.
void GcAgentRegister();
// The game link's connection (null when it goes) becomes the model's send path.
void GcAgentSetConnection(MsgConn* connection);
