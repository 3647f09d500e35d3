#pragma once
// Health, energy and the third pool of every agent with its status word, kept by agent id in
// the character context. The server's values are fractions of a pool's maximum (rates per
// second); they are checked here, since they come from the wire: a value that is not finite
// is dropped and a fraction above 1 is taken as 1, each logged.

#include "Client/Char/Cli/ChCliContext.h"

#include <stdint.h>

void CharCliPoolsInit(CharCliAgentPools* pools);
// Message 157: pool 1's value and rate as fractions of its maximum.
void CharCliPoolsSetPool1(CharCliAgentPools* pools, uint32_t agent, float value, float rate);
// Integer stats 32, 41 and 42; other types change nothing.
void CharCliPoolsOnStat(CharCliAgentPools* pools, uint32_t agent, uint32_t type, uint32_t value);
// Float stats 16, 33, 34, 43, 44, 52, 55 and 62; other types change nothing.
void CharCliPoolsOnStatFloat(CharCliAgentPools* pools, uint32_t agent, uint32_t type, float value);
// Messages 240 and 241: a dead agent's pools run empty and stay there.
void CharCliPoolsSetStatus(CharCliAgentPools* pools, uint32_t status);

// The pool's value now; 0 for an agent with no record or a pool index past 2.
float CharCliPoolsGetValue(uint32_t agent, unsigned pool);
// The agent's record back to its defaults, for an agent id that goes away.
void CharCliPoolsForget(uint32_t agent);
