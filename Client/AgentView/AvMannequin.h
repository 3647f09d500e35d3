#pragma once
// Mannequins: dressed player figures the server stands in the world without an agent, by slot.
// They are only drawn: no name plate, selection or picking. The server's values are checked at
// these entries: a slot past the last, an item count past five or a point that is not a number
// is logged and dropped.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

typedef struct HandleRec* HGrModel;
typedef struct HandleRec* HModel;

constexpr uint32_t AV_MANNEQUINS = 64;
constexpr unsigned AV_MANNEQUIN_ITEMS = 5;
// Mannequins farther from the eye are not drawn.
constexpr float AV_MANNEQUIN_DRAW_DISTANCE = 5000;

struct AvMannequinRecord {
    float facing[2] = {1, 0};
    Vec3 position = {0, 0, 0};
    // What the last set dressed it in, kept for the model.
    bool dressed = false;
    uint32_t appearance = 0;
    unsigned itemCount = 0;
    uint32_t compositeIds[AV_MANNEQUIN_ITEMS] = {};
    uint32_t colours[AV_MANNEQUIN_ITEMS] = {};
    uint8_t dyes[AV_MANNEQUIN_ITEMS] = {};
    // The player composite's model; none until player composites are built.
    HModel model = nullptr;
};

// Dresses the slot's mannequin (its files are asked of the download module), replacing what it
// wore; the model stands where the last place put it.
void AvMannequinSet(uint32_t slot, uint32_t appearance, unsigned count, const uint32_t compositeIds[AV_MANNEQUIN_ITEMS],
                    const uint32_t colours[AV_MANNEQUIN_ITEMS], const uint8_t dyes[AV_MANNEQUIN_ITEMS]);
// Undresses it; its place is kept. Nothing for a slot never used.
void AvMannequinRemove(uint32_t slot);
// Stores where it stands; the model moves there at the next set.
void AvMannequinPlace(uint32_t slot, const float position[3], const float facing[2]);
// The slot's record, null when never used.
const AvMannequinRecord* AvMannequinFind(uint32_t slot);

// Appends the models within the draw distance of the eye, not advanced in time.
void AvMannequinCollect(float dt, TArray<HGrModel>* models);
void AvMannequinShutdown();
