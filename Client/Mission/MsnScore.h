#pragma once
// The score lines of the current game, by index, some with a clock that counts up or down.

#include <stdint.h>
#include <string>
#include <vector>

enum : uint32_t {
    SCORE_FLAG_CLOCK = 0x2,
    SCORE_FLAG_RUNNING = 0x8,
};

struct MsnScoreLine {
    uint32_t flags;
    uint32_t limit;  // ms; 0 counts up
    std::u16string text1;
    uint32_t value2;
    std::u16string text2;
    uint32_t value3;
    uint32_t value4;
    uint32_t value5;
    uint32_t clock;  // start time while running, elapsed ms while stopped
};

struct MsnScoreTable {
    std::vector<MsnScoreLine*> lines;  // null where no line
};

// What UI_MSG_SCORE_UPDATE carries: the line's values, valid during the broadcast.
struct MissionUiScoreLine {
    uint32_t index;
    uint32_t flags;
    uint32_t limit;
    const char16_t* text1;  // null when empty
    uint32_t value2;
    const char16_t* text2;
    uint32_t value3;
    uint32_t value4;
    uint32_t value5;
};

void MsnScoreClear(MsnScoreTable* table);

int MsnScoreOnLine(uint32_t index, uint32_t flags, uint32_t limit, const char16_t* text1, uint32_t value2,
                   const char16_t* text2, uint32_t value3, uint32_t value4, uint32_t value5);
int MsnScoreOnRemoved(uint32_t index);
int MsnScoreOnResume(uint32_t index);
int MsnScoreOnStop(uint32_t index, uint32_t elapsedMs);

// Milliseconds: 0 without the line or its clock; elapsed, or what remains of the limit (never
// below 0).
uint32_t MissionCliGetScoreClock(uint32_t index);
