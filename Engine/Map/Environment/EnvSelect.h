#pragma once
// Layer selections of the sky and the cloud shadows: which environments' layers show this
// frame, each with its share. Keys are indices into the environment's array, -1 the global
// environment.

#include "Base/Rtl/Array.h"

#include <stdint.h>

// One key of a layer selection: -1 the global environment, else a local one's index.
struct EnvSelection {
    int32_t key;
    float weight;
};

// At most this many layers are drawn at once.
constexpr unsigned ENV_MAX_LAYERS = 2;

// Adds weight to key's entry, appending one when there is none.
void EnvSelectAdd(TArray<EnvSelection>* selection, int32_t key, float weight);
// Divides every weight by total.
void EnvSelectScale(TArray<EnvSelection>* selection, float total);
// Heaviest first (ties keep their order); past ENV_MAX_LAYERS only the heaviest stay, their
// weights renormalised to sum to 1.
void EnvSelectKeepHeaviest(TArray<EnvSelection>* selection);
// The keys folded a byte at a time, so that equal layer lists give equal signatures (a key
// of -1 sets every bit).
int32_t EnvSelectSignature(const TArray<EnvSelection>& selection);
// Whether the (kept) selection lists other keys than those stored, which it then stores.
bool EnvSelectKeysChanged(const TArray<EnvSelection>& selection, int32_t keys[ENV_MAX_LAYERS], uint32_t* count);
