#pragma once
// Impostors: flat pictures drawn in place of far models. An impostor record keeps where and
// how its model stands; records of one model kind facing one octant share a target set, which
// holds one picture target per viewing angle.

#include "Base/Rtl/MathTypes.h"
#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

class CModel;
class ModelGeometry;
class ModelSkeleton;

constexpr uint32_t MODEL_IMPOSTOR_ANGLES = 8;
// The cross-fade between a model and its impostor, in ticks.
constexpr int32_t MODEL_IMPOSTOR_FADE_TICKS = 150000;
// How often the sheets are looked after and the scheduler may run, in ticks.
constexpr int64_t MODEL_IMPOSTOR_MAINTENANCE_TICKS = 50000;
// The sequence the pictures are taken in.
constexpr uint32_t MODEL_IMPOSTOR_SEQUENCE = 0x8985fc36;

enum : uint32_t {
    IMP_STATUS_NOT_AVAILABLE = 0,
    IMP_STATUS_READY = 1,
};

// One picture target of a set: the camera it is seen from and its size in texels.
struct ModelImpostorTarget {
    Vec3 camera = {0, 0, 0};
    int64_t lastClock = -1;
    uint32_t uses = 0;
    uint32_t width = 0, height = 0;
    uint32_t status = IMP_STATUS_NOT_AVAILABLE;
    int32_t largestFade = 0;
    HGrTexture renderTarget = nullptr;  // a region of a sheet while the target has one
    HGrMaterial material = nullptr;     // the picture's, once rendered
    float rect[4] = {};                 // uMin, vMin, uMax, vMax
};

// The targets of one model kind (geometry, skeleton, option) facing one octant.
struct ModelImpostorSet {
    const ModelGeometry* geometry = nullptr;
    const ModelSkeleton* skeleton = nullptr;
    uint32_t option = 0;
    uint32_t octant = 0;
    uint32_t count = 0;  // references; 0 while free
    uint32_t index = 0;
    uint32_t angleCount = MODEL_IMPOSTOR_ANGLES;
    bool plainMaterials = false;  // no layered materials, only binary ones
    Vec3 position = {0, 0, 0};
    Vec3 facing = {0, 1, 0};
    float window[4] = {};  // minX, minY, maxX, maxY
    float depth = 0;
    ModelImpostorTarget targets[MODEL_IMPOSTOR_ANGLES];
};

// The octant of a horizontal direction.
uint32_t ModelImpostorOctant(float x, float y);
// The two orientation quaternions (x, y, z, w) of a placement's up and forward vectors.
void ModelImpostorQuaternions(const Vec3& up, const Vec3& forward, float first[4], float second[4]);
// The target size of a skeleton's first bounding cylinder.
void ModelImpostorTargetSize(float radius, float top, float bottom, uint32_t* width, uint32_t* height);

// The sheets the pictures are carved from, and their size in texels.
constexpr uint32_t MODEL_IMPOSTOR_SHEETS = 14;
constexpr uint32_t MODEL_IMPOSTOR_SHEET_SIZE = 256;

// Configures the manager with its sheets, on a device that renders into textures only.
void ModelImpostorConfigure();
// Drops every target's sheet region and every sheet; unconfigured until the next configure.
void ModelImpostorFlush();
bool ImpostorsConfigured();
// A sheet region for the set's target of the angle (which has none); false when no free
// sheet has room.
bool IImpostorAllocateTarget(ModelImpostorSet* set, uint32_t angle);
void IImpostorReleaseTarget(ModelImpostorSet* set, uint32_t angle);
// The free sheets, and the targets that hold a region.
uint32_t IImpostorGetFreeSheetCount();
uint32_t IImpostorGetTargetCount();

// A new impostor record of the model (never 0), released with ImpostorDestroy.
uint32_t ImpostorCreate(const ModelGeometry* geometry, const ModelSkeleton* skeleton, const Vec3& position,
                        const Vec3& forward, const Vec3& up, uint32_t angleCount, uint32_t option);
void ImpostorDestroy(uint32_t impostorId);
// A new placement of the model; its set changes only when the facing crosses into another
// octant. Ignored for id 0.
void ImpostorOrient(uint32_t impostorId, const Vec3& position, const Vec3& forward, const Vec3& up);
// What the per-frame decision found for a model: whether it wants its impostor (beyond the
// distance with a picture or room for one), the angle seen from the viewer, and the fade.
struct ModelImpostorDecision {
    bool beyond = false;
    bool want = false;
    uint32_t angle = 0;
    int32_t fade = 0;
};
// The decision's first steps for the impostor seen from the viewer at the model clock:
// distance, angle, readiness, the fade moved by the time since the last decision (not with
// animate flag 0x2), and the target's use in this tick.
ModelImpostorDecision ImpostorDecide(uint32_t impostorId, const Vec3& viewer, float distanceSq, int64_t clock,
                                     uint32_t animFlags);
// The fade in ticks, -1 before the first decision.
int32_t ImpostorGetFade(uint32_t impostorId);
// The number of live impostor records, and of referenced target sets.
uint32_t IImpostorGetLiveCount();
uint32_t IImpostorGetSetCount();
// The record's set and orientation quaternions (for tests).
ModelImpostorSet* IImpostorGetSet(uint32_t impostorId);
void IImpostorGetQuaternions(uint32_t impostorId, float first[4], float second[4]);

// The update pass's first step for a model with an impostor: the decision, and the quad queued
// and faded against the model. True when the pass ends there (only the quad is drawn, or the
// caller asked for no more); false when the model is animated and drawn as well.
bool ImpostorDecideAndDraw(CModel* model, TArray<HGrModel>* queue, uint32_t animFlags);
// The per-frame step with the model clock before its advance: pictures rendered again after a
// device reset, and every 0.5 s the sheets looked after and, when none has room, the
// scheduler, which gives the sheets to the targets most used now.
void ImpostorTick(int64_t clock);
// Renders the picture of the set's target of the angle into its sheet region.
void IImpostorRenderTarget(ModelImpostorSet* set, uint32_t angle);
// The impostor's quad (null before its first use), and the pictures rendered in this interval.
HGrModel IImpostorGetQuad(uint32_t impostorId);
// The alpha last given to the quad's colour, -1 before any.
int32_t IImpostorGetQuadAlpha(uint32_t impostorId);
uint32_t IImpostorGetRenderCount();
