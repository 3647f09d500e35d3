#pragma once
// What a cut-scene asks of a character's view: scripted animations, model sequences, opacity,
// held items and the lip-sync sound. At their start here: each call is kept per agent for the
// character view to show (opacity already reaches the view), and nothing happens for an
// agent without a character view.

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HSound;

// What the calls left on one character.
struct AvCharScriptState {
    uint32_t animation;  // 0: no scripted animation
    uint32_t offset;
    bool loop;
    bool itemsHidden;
    float alpha;
    uint32_t sequence;  // the last sequence started, stopped or positioned
    uint32_t sequenceFlag;
    float sequencePosition;
    bool sequencePlaying;
    HSound lipSync;  // borrowed from the caller, which keeps its own reference
};

void AvCharPlayScripted(uint32_t agent, uint32_t animation, bool loop, uint32_t offset);
void AvCharEndScripted(uint32_t agent);
// alpha 0 to 1 over ms (0: at once).
void AvCharFadeTo(uint32_t agent, float alpha, uint32_t ms);
// hide: the items in the character's hands are hidden; false puts them back.
void AvCharRestoreEquipment(uint32_t agent, bool hide);
void AvCharStartLipSync(uint32_t agent, HSound sound);
void AvCharStopLipSync(uint32_t agent);
void AvCharPlaySequence(uint32_t agent, uint32_t sequence, uint32_t flag);
void AvCharStopSequence(uint32_t agent, uint32_t sequence);
void AvCharSetSequencePosition(uint32_t agent, uint32_t sequence, float position);
// Null for an agent no call named (or whose view is gone).
const AvCharScriptState* AvCharScriptGetState(uint32_t agent);
// Forgets every character's scripted state (the end of a cut-scene).
void AvCharScriptReset();
