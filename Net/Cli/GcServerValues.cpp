#include "Net/Cli/GcServerValues.h"

static float s_float;
static uint32_t s_value;

void NetGameClientSetServerValues(float value, uint32_t count) {
    s_float = value;
    s_value = count;
}

float NetGameClientGetServerFloat() {
    return s_float;
}

uint32_t NetGameClientGetServerValue() {
    return s_value;
}
