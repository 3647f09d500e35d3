#pragma once
// The shared empty function: hooks that this build leaves silent (debug traces and
// warnings) point here, whatever they pass.

void NoOpFunction(...);
