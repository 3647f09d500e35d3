#include "Client/Guild/Cli/GuCliApi.h"

// One per program until the guild's state has its property-context slot.
static uint32_t s_connectValue;

uint32_t GuildCliGetConnectValue() {
    return s_connectValue;
}

void GuildCliOnConnectValue(uint32_t value) {
    s_connectValue = value == 0 || value > s_connectValue ? value : s_connectValue;
}
