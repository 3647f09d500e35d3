#pragma once
// Timed ground decals: ground overlays of two classes that fade in, scale, fade out and
// vanish on their class's timetable. Nothing in the game adds one yet; the list, its tick
// and its end are kept as a service.

#include <stdint.h>

typedef struct HandleRec* HMapOverlay;

constexpr uint32_t AV_DECAL_CLASSES = 2;

// One class's timetable (seconds), scales, opacity ceiling and texture file (0: none).
struct AvDecalClass {
    float show;
    float lifetime;
    float scaleStart, scaleEnd;
    float fadeInStart, fadeInEnd;
    float fadeOutStart, fadeOutEnd;
    float startScale, endScale;
    uint8_t opacity;
    uint32_t textureFile;
};
const AvDecalClass* AvDecalGetClass(uint32_t decalClass);

// Loads the classes' textures.
void AvDecalInit();
// Closes every decal's overlay and the classes' textures.
void AvDecalShutdown();
void AvDecalTick(float dt);
// The list takes the overlay handle and closes it when the decal's life ends. A class the
// table does not hold is refused (the overlay closed at once).
void AvDecalAdd(uint32_t decalClass, HMapOverlay overlay);
unsigned AvDecalCount();
