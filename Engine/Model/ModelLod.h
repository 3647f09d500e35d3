#pragma once
// Level of detail and the model view stack. Each view sets the viewer (its position and two
// billboard matrices) before it animates its models and pushes and pops around nested views;
// every update chooses one of three detail levels from the model's distance and size.
//
// Two nesting counters force every model to full detail and keep impostors from being drawn.
// Callers pair each true with a false; the counters are not clamped.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrMatrix.h"

#include <stdint.h>

class CModel;

struct ModelView {
    Vec3 position;
    GrVec4 billboard[3];          // faces the viewer
    GrVec4 verticalBillboard[3];  // turns about the vertical axis only
};

// A push must leave fewer records than this.
constexpr unsigned MODEL_VIEW_ABUSE = 10;

// The detail levels in the low bits of a model's state word.
enum : uint32_t {
    MODEL_LOD_FULL = 1,
    MODEL_LOD_MEDIUM = 2,
    MODEL_LOD_LOW = 4,
    MODEL_LOD_BITS = 0x7,
};
// State bits while the cloud and the geoset submodels are hidden.
enum : uint32_t {
    MODEL_STATE_FLAG_CLOUDS_HIDDEN = 0x40,
    MODEL_STATE_FLAG_GEOSETS_HIDDEN = 0x80,
};
// Animate flags the level update reads.
enum : uint32_t {
    MODEL_ANIM_NO_LOD = 0x2,
    MODEL_ANIM_HIDE_EXTRAS = 0x4,
    MODEL_ANIM_NO_QUEUE = 0x8,
    MODEL_ANIM_HIDE_GEOSETS = 0x10,
};

// Fills the top view; a vertical direction keeps the billboard matrices.
void ModelViewSet(Vec3 position, Vec3 direction);
void ModelViewPush();
void ModelViewPop();
const ModelView* ModelViewGetTop();
unsigned IModelViewGetCount();

void ModelForceFullDetail(bool on);
void ModelSuppressImpostors(bool on);
int ModelGetFullDetailCount();
int ModelGetImpostorSuppressCount();
// Flips a switch that no model operation reads.
void ModelToggleDebugSwitch();

// The level for a = d² × 72 / size.
uint32_t ModelLodLevel(float a);
// Chooses the model's level and shows or hides its submodels as the animate flags say.
void UpdateLod(CModel* model, uint32_t animFlags);
