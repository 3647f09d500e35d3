#pragma once
// The choice of character animations.

void AvCharAnimShutdown();
