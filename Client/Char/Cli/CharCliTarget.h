#pragma once
// Whether the current target is of the kind a skill wants, answered from the agent model, the
// character records and the team tokens, without asking the server.

#include <stdint.h>

// 1 when the target fits the type, else 0. Type 17 and types above 19 are the caller's mistake.
uint32_t CharCliTestTarget(uint32_t targetType, uint32_t target);
