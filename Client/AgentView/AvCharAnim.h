#pragma once
// The choice of character animations: which of a model's sequences plays one of the 63
// character animations in one of the 12 stances. A model's sequence groups are built once per
// model file into an animation set, shared by reference and cached by file name (letter case
// ignored); a set nobody holds goes a minute or so after its last release.

#include "Engine/Model/ModelApi.h"

#include <stdint.h>

constexpr unsigned CHAR_ANIMATIONS = 63;  // also the index meaning no animation
constexpr unsigned CHAR_STANCES = 12;

struct CharAnimRow {
    uint32_t code;        // sequence code; 0xFFFFFFFE to 0xFFFFFFFC are the view's own choices
    uint32_t code2;       // second code, 0xFFFFFFFF for none
    uint32_t priority;
    uint32_t flags;       // bit 0: the first attempt tries the stance's own letter only
    uint32_t playFlags;
    uint32_t extraPlayFlags;
    uint32_t inverted20;  // bit 0x20 reported inverted
    uint32_t value;       // playback flags handed to the model (0x4: plays once)
};
extern const CharAnimRow CHAR_ANIM_ROWS[CHAR_ANIMATIONS];
// The stance's letter and the eight stances tried for it, itself first.
char AvCharAnimStanceLetter(unsigned stance);
const uint8_t* AvCharAnimStanceOrder(unsigned stance);

class CCharAnimSet;

// The set of the model's file, with a reference for the caller; collectSpecial only counts
// when the set is built.
CCharAnimSet* AvCharAnimAcquire(HModel model, bool collectSpecial);
void AvCharAnimRelease(CCharAnimSet* set);
// The sequence id and one of its variants at random; false (id 0xFFFFFFFF, index 0) when the
// model has none for the stance, its fallbacks or any other stance. Answers are cached per set.
bool AvCharAnimChoose(CCharAnimSet* set, unsigned stance, unsigned animation, uint32_t* sequenceId,
                      uint32_t* sequenceIndex);
// The first sequence of the code with the stance's letter, its next two stances' letters or
// letter code 19; no fallback, no cache.
bool AvCharAnimFindDirect(CCharAnimSet* set, unsigned stance, uint32_t code, uint32_t* sequenceIndex);
bool AvCharAnimHasAttachPoint(CCharAnimSet* set, uint32_t key);
// One of the set's special idle ids at random, or 0xFFFFFFFF.
uint32_t AvCharAnimRandomSpecial(CCharAnimSet* set);
void AvCharAnimGetFlags(unsigned current, unsigned next, uint32_t* playFlags, uint32_t* transitionFlags);
// Sets the cache holds, unused ones included.
unsigned AvCharAnimGetSetCount();
// Every set must then be held by the cache alone.
void AvCharAnimShutdown();
