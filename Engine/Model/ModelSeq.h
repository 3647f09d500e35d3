#pragma once
// Animation sequences of an instance: which sequence record plays and from when.

#include <stdint.h>

class CModel;
struct ModelSequence;

enum : uint32_t {
    MODEL_SEQ_CONTINUE = 0x1,
    MODEL_SEQ_NO_CROSSFADE = 0x2,
    MODEL_SEQ_ONCE = 0x4,
    MODEL_SEQ_START_AT_END = 0x8,
};

// The skeleton's record of the id, else its first record (null without sequences).
const ModelSequence* FindSequence(CModel* model, uint32_t id);
// Makes the record the primary play state, from its start (its end with
// MODEL_SEQ_START_AT_END); a continue of the playing record only takes the flags.
void StartSequence(CModel* model, const ModelSequence* record, uint32_t flags);
