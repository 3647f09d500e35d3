#pragma once
// The health bar over a character's head: four quads (the two caps, the filled middle and the
// empty rest) in one dynamic geometry, drawn as a billboard turned to the camera, twice as
// large and more while the character is hovered or selected; over a selected character a
// bobbing pointer.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

typedef struct HandleRec* HGrModel;
class CCharView;
struct CharStatusBar;

constexpr unsigned STATUS_BAR_VERTICES = 16;
constexpr unsigned STATUS_BAR_INDICES = 24;
// The bar's length and height in model units, and its distance band from the camera.
constexpr float STATUS_BAR_LENGTH = 27;
constexpr float STATUS_BAR_HEIGHT = 3;
constexpr float STATUS_BAR_NEAR = 100;
constexpr float STATUS_BAR_FAR = 3000;
// The bar's texture: four rows of 32 texels, the frame (plain and highlighted) in rows 0 and 1
// over the filled (row 2) and the empty part (row 3). The pointer's texture.
constexpr uint32_t STATUS_BAR_TEXTURE = 95099;
constexpr uint32_t STATUS_BAR_POINTER_TEXTURE = 104587;
// The pointer's square, in model units before its scale.
constexpr float STATUS_BAR_POINTER_SIZE = 8;
constexpr float STATUS_BAR_POINTER_SCALE = 1.5f;
constexpr float STATUS_BAR_HIGHLIGHT_SCALE = 2.25f;

struct StatusBarVertex {
    Vec3 position;
    float u0, v0;  // the fill's row
    float u1, v1;  // the frame's row
};
static_assert(sizeof(StatusBarVertex) == 28, "vertex format 769");

// The 16 vertices for the fill and mode.
void StatusBarFill(float fill, bool highlighted, StatusBarVertex out[STATUS_BAR_VERTICES]);
// Whether the view shows its bar this frame.
bool StatusBarShown(CCharView* view);
// Builds (or rebuilds) the geometry for the bar's fill and mode.
void StatusBarBuild(CharStatusBar* bar);
void StatusBarBuild(CCharView* view);
// The bar over the head h (z grows downward), turned to the camera's horizontal look (x, y),
// for the view flags: larger while looked at, with the bobbing pointer while selected outside
// gamepad mode. Appends new handles of the models.
void StatusBarPlace(CharStatusBar* bar, const Vec3& head, uint32_t flags, const Vec2& look, bool gamepadMode,
                    TArray<HGrModel>* models);
// The same for a view: over its head, at the manager's camera.
void StatusBarCollect(CCharView* view, TArray<HGrModel>* models);
void StatusBarFree(CCharView* view);
void StatusBarFree(CharStatusBar* bar);

// The pointer over a selected character bobs on a phase the model collection moves once a
// frame: 8 radians a second, within 0 to 2 pi.
void CharViewAdvanceBobbing(float elapsed);
float CharViewGetBobbingPhase();
// Shown for the selected only, and never in gamepad mode.
bool StatusBarPointerShown(uint32_t viewFlags, bool gamepadMode);
// The pointer's height: 29 units over the head, bobbing 2.5 units.
float StatusBarPointerZ(float headZ);
// The shared materials and the pointer's geometry go (the views' module ends).
void StatusBarShutdown();
