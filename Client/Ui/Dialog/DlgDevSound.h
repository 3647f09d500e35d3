#pragma once
// The game masters' sound-distance dialog: four sliders (fall-off, minimum, maximum and
// default distance) that set the 3-D sound rolloff live, each with its value, and the
// default distance scaled by the minimum and the maximum. The values last while the program
// runs. Only one dialog exists at a time.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    DLG_DEV_SOUND_FALL_OFF = 0,
    DLG_DEV_SOUND_MIN_DIST = 1,
    DLG_DEV_SOUND_MAX_DIST = 2,
    DLG_DEV_SOUND_DEF_DIST = 3,
    DLG_DEV_SOUND_VALUES = 4,
};
// Each value's row: label child 3i, slider 3i + 1, value text 3i + 2; then the two derived texts.
constexpr uint32_t DLG_DEV_SOUND_CHILD_DEF_MIN = 12;
constexpr uint32_t DLG_DEV_SOUND_CHILD_DEF_MAX = 13;
constexpr uint32_t DlgDevSoundSlider(unsigned value) {
    return 3 * value + 1;
}

struct DlgDevSoundRange {
    int32_t initial, min, max;
};
extern const DlgDevSoundRange DLG_DEV_SOUND_RANGES[DLG_DEV_SOUND_VALUES];

int32_t DlgDevSoundGetValue(unsigned value);
// The texts as shown: a value's ("%.2f", "%u%%", "%u'" by value) and the two derived ones.
void DlgDevSoundValueText(unsigned value, int32_t v, char* out, unsigned bytes);
void DlgDevSoundDerivedText(bool maximum, char* out, unsigned bytes);

uint32_t DlgDevSoundProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Tests: the values back to their initial ones.
void IDlgDevSoundReset();
