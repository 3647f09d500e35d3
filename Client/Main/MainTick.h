#pragma once
// For the end-to-end tests: the application context on fixed ticks. With TN_TEST_TICK_MS
// (1 to 100) in the environment, one thread of the program's own pumps the context, each
// pump moving its clock by exactly that many milliseconds, so what the interface and the
// agents do over a number of ticks does not depend on how busy the machine is. The ticks
// never run ahead of the real clock (a loaded machine only slows them), so waits on the
// network keep their real length. Without the variable nothing changes.

#include <stdint.h>

// Reads the environment; on, it binds the interactive context made next to the tick thread.
// Before the application context is created. The tick length, 0 when off.
uint32_t MainTickInstall();
uint32_t MainTickGetMs();
// Called on each of the context's ticks (counted), and after anything that sets the
// context's frame pacing: that stays off, the tick thread paces the context.
void MainTickOnTick();
void MainTickHoldPacing();
// Starts the tick thread (when on), and stops it once the program's run has ended.
void MainTickStart();
void MainTickStop();
// Ticks pumped so far.
uint32_t MainTickGetCount();
