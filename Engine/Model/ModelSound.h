#pragma once
// Sequence events: sounds and attached models that the skeleton's events start.

#include <stdint.h>

class CModel;
struct ModelFileAttachPair;

// The time of the attachment event that the build itself spawns.
constexpr int32_t MODEL_BUILD_EVENT_TIME = 0x7FFFFFFF;

// Creates the model the event names and links it at the key its skeleton names, transient
// unless the event is the build's (time 0x7FFFFFFF).
void SpawnAttachEvent(CModel* model, int32_t time, const ModelFileAttachPair& pair);
