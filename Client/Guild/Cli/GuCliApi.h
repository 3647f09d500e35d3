#pragma once
// The guild client's accessors. The value every game-server connect passes on comes from the
// guild's own server message; until that arrives it is 0.

#include <stdint.h>

uint32_t GuildCliGetConnectValue();
// The guild message's body: 0 forgets the value, anything else raises it to the larger one.
void GuildCliOnConnectValue(uint32_t value);
