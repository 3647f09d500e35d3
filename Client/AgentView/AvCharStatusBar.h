#pragma once
// The health bar over a character's head: four quads (the two caps, the filled middle and the
// empty rest) in one dynamic geometry, drawn as a billboard turned to the camera, twice as
// large and more while the character is hovered or selected.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

typedef struct HandleRec* HGrModel;
class CCharView;

constexpr unsigned STATUS_BAR_VERTICES = 16;
constexpr unsigned STATUS_BAR_INDICES = 24;
// The bar's length and height in model units, and its distance band from the camera.
constexpr float STATUS_BAR_LENGTH = 27;
constexpr float STATUS_BAR_HEIGHT = 3;
constexpr float STATUS_BAR_NEAR = 100;
constexpr float STATUS_BAR_FAR = 3000;
// The bar's textures.
constexpr uint32_t STATUS_BAR_TEXTURE = 95099;
constexpr uint32_t STATUS_BAR_HIGHLIGHT_TEXTURE = 104587;

struct StatusBarVertex {
    Vec3 position;
    float u0, v0;  // the bar's texture
    float u1, v1;  // the highlight texture
};
static_assert(sizeof(StatusBarVertex) == 28, "vertex format 769");

// The 16 vertices for the fill and mode.
void StatusBarFill(float fill, bool highlighted, StatusBarVertex out[STATUS_BAR_VERTICES]);
// Whether the view shows its bar this frame.
bool StatusBarShown(CCharView* view);
// Builds (or rebuilds) the geometry for the bar's fill and mode.
void StatusBarBuild(CCharView* view);
// Places the bar over the head and appends its model (a new handle).
void StatusBarCollect(CCharView* view, TArray<HGrModel>* models);
void StatusBarFree(CCharView* view);

// The pointer over a selected character bobs on a phase the model collection moves once a
// frame: 8 radians a second, within 0 to 2 pi.
void CharViewAdvanceBobbing(float elapsed);
float CharViewGetBobbingPhase();
// Shown for the selected only, and never in gamepad mode.
bool StatusBarPointerShown(uint32_t viewFlags, bool gamepadMode);
// The pointer's height: 29 units over the head, bobbing 2.5 units.
float StatusBarPointerZ(float headZ);
// The shared material goes (the views' module ends).
void StatusBarShutdown();
