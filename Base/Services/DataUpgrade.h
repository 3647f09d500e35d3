#pragma once
// Brings a saved record up to a newer layout through a chain of upgrade steps.

#include "Base/Rtl/Array.h"

#include <stdint.h>

// Reads data of version v and writes version v + 1 into output (empty on entry).
typedef bool (*DataUpgradeStep)(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output);

constexpr unsigned DATA_UPGRADE_SCRATCH_STEP = 256;

// steps is indexed by version (at least toVersion entries; a null entry ends the chain).
// Runs the steps from fromVersion on until toVersion, a missing step or a failing one;
// output then holds the data of the version reached, which is returned.
unsigned DataUpgradeVersions(unsigned bytes, const void* data, unsigned fromVersion, unsigned toVersion,
                             const DataUpgradeStep* steps, void* argument, TArray<uint8_t>* output);
