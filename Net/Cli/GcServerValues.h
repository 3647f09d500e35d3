#pragma once
// Two values the game server hands the network client on a map; the client keeps them for its
// own readers until the server sends others.

#include <stdint.h>

void NetGameClientSetServerValues(float value, uint32_t count);
float NetGameClientGetServerFloat();
uint32_t NetGameClientGetServerValue();
