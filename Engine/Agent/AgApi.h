#pragma once
// The agent module's hold on the game connection: the game link hands it over when the
// link is up and takes it back (null) when the link is released.

#include <stdint.h>

struct MsgConn;

// In the agent module's state of the current property context.
void AgApiSetConnection(MsgConn* conn);
MsgConn* AgApiGetConnection();

// Sends the character preference block in a game-server message while a character is
// active: true when it went out. No character is active until the character state exists,
// so until then the block stays with the preferences, still to be sent.
bool AgApiSendCharPrefs(unsigned bytes, const void* data);

// Once per frame from the application's time base: the client world's clock advances by the
// frame's elapsed real time, scaled by the client rate (slower while no server time has come
// for 1.25 s, stopped after 3.25 s). elapsedMs must not be negative as a signed value.
void AgentUpdate(uint32_t elapsedMs);
// Destroys every agent; flush first and afterwards delivers the pending notifications.
void AgentDestroyAll(bool flush);

// The client world's clock and the real time since the last server time message (tests).
uint32_t IAgentGetClientTime();
uint32_t IAgentGetTimeSinceTick();
