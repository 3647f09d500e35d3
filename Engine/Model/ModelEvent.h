#pragma once
// The events of a sequence as its play state passes over the time line: sounds and attached
// effect models. None fire yet; the play states report every window they pass.

#include <stdint.h>

class CModel;
struct ModelSequence;

// The window [from, to) of absolute time-line ticks that a play state of the sequence passed.
void ModelFireSequenceEvents(CModel* model, const ModelSequence* sequence, int32_t from, int32_t to);
