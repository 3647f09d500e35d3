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
typedef struct HandleRec* HCompositePlayer;

constexpr uint32_t AV_MANNEQUINS = 64;
constexpr unsigned AV_MANNEQUIN_ITEMS = 5;
// Mannequins farther from the eye are not drawn.
constexpr float AV_MANNEQUIN_DRAW_DISTANCE = 5000;
// The pose every mannequin holds, and its size against a player's.
constexpr uint32_t AV_MANNEQUIN_SEQUENCE = 2307259448u;
constexpr float AV_MANNEQUIN_SCALE = 2.5f;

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
    // The player composite dressed as the last set said, and its model; none when undressed.
    HCompositePlayer composite = nullptr;
    HModel model = nullptr;
};

// Dresses the slot's mannequin in a new player composite (the old one and its model closed
// first); the files not yet local are asked of the download module and the composite repaints
// as they arrive. The model stands where the last place put it, in the mannequin pose.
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
