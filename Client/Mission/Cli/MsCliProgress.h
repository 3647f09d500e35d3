#pragma once
// The mission's progress bars (ids 0-31) with their labels, advanced between the server's
// updates on every frame of the game view.

#include <stdint.h>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t MISSION_PROGRESS_BARS = 32;

struct MissionProgressBar {
    int32_t value = 0;
    uint32_t extra[2] = {};
    std::u16string text1, text2;  // empty: none
    uint32_t id = 0;
    float rate = 0;
    float fill = 0;
};

struct MissionProgressTable {
    std::unique_ptr<MissionProgressBar> bars[MISSION_PROGRESS_BARS];
    std::vector<uint32_t> order;  // ids in creation order
};

// What MissionCliGetProgress hands out; the texts stay valid until the bar changes.
struct MissionProgressInfo {
    uint32_t id;
    const char16_t* text1;  // null when none
    const char16_t* text2;
    int32_t value;
    float rate;
    float fill;
    uint32_t extra[2];
};

// Every bar, in creation order: fill += dt x rate, kept within 0-1.
void MissionCliProgressAdvance(float dt);
// False and zeros for a bar that does not exist.
bool MissionCliGetProgress(uint32_t id, MissionProgressInfo* info);

// Message bodies; a bad id or a bad number is logged and the message dropped.
int MsCliProgressOnAdded(uint32_t id, const char16_t* text1, const char16_t* text2, uint32_t value, uint32_t rate,
                         uint32_t fill, uint32_t extra0, uint32_t extra1);
int MsCliProgressOnRemoved(uint32_t id);
int MsCliProgressOnValue(uint32_t id, uint32_t value, uint32_t rate, uint32_t fill, uint32_t extra0,
                         uint32_t extra1);
int MsCliProgressOnTexts(uint32_t id, const char16_t* text1, const char16_t* text2);
void MsCliProgressClear(MissionProgressTable* table);
