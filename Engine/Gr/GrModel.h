#pragma once
// Graphics models: lists of submodels (geometry drawn with one material) that the device
// queues into its sort groups each frame. So far the device's side only: the per-device
// render lists with their render references, the debug ids the driver prints, and the
// per-category triangle statistics. Submodels, transforms and bounds come with the model
// builders.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMatrix.h"

#include <stdint.h>

typedef HandleRec* HGrModel;

constexpr uint32_t GR_MODEL_ACCESS_KEY = HandleKey("grmd");

constexpr unsigned GR_SORTS = 17;              // sort groups of a frame
constexpr unsigned GR_MODEL_CATEGORIES = 32;  // m_category is a bit number below this

// Render flags of a model queueing.
enum : uint32_t {
    GR_RENDER_ONLY_SORT_16 = 0x2,    // only sort order 16, which is otherwise skipped
    GR_RENDER_ONLY_SORTS_1_3 = 0x4,  // only sort orders 1 to 3
    GR_RENDER_SKIP_SORTS_1_3 = 0x8,  // all but sort orders 1 to 3
};

class CIGrGeometry;
class CIGrGeoset;
struct GrLightZone;

// One piece of a model drawn with one material. The device reads the ids, flags and bound
// that the queueing copies in, and writes the light mask.
struct GrSubmodel {
    uint32_t m_modelId;
    uint32_t m_index;
    uint32_t m_geometryId;  // provider, or DDI_INVALID_ID when a geoset is drawn
    uint32_t m_geosetId;    // geoset, or DDI_INVALID_ID when a provider is drawn
    uint32_t m_sortOrder;   // sort group, below GR_SORTS
    float m_depth;          // sort distance, 0 or more, set when queued
    uint32_t m_shaderId;
    uint32_t m_shaderFlags;
    uint32_t m_materialId;  // the material's texture-set id
    uint32_t m_materialFlags;
    uint32_t m_frustumId;
    uint32_t m_color;  // ARGB
    GrLightZone* m_lightZone;
    GrLightZone* m_privateLightZone;
    GrBound m_bound;
    uint32_t m_lightMask;  // driver light slots lighting it, written when drawn
    TArray<DdiSubmodelConstant> m_constants{12};  // sorted by id, ids unique
    CIGrGeometry* m_provider;
    CIGrGeoset* m_geoset;
};

class CGrModel : public CGrIdObject {
public:
    // Assigns the model's driver id.
    CGrModel();
    // Stops while the model is still queued or cached.
    ~CGrModel() override;

    uint32_t m_cachedCount;  // references of the frame render cache
    uint32_t m_debugId;      // printed as "0x%x" and handed to the driver
    uint32_t m_category;     // a bit number below GR_MODEL_CATEGORIES
    uint32_t m_renderRefCount;  // device lists holding the model this frame
    // World spheres {x, y, z, radius} of the model's vertex groups, which the combiner keeps
    // up to date once the model builders fill it.
    TArray<GrVec4> m_combinedTransformedBound;
    // The combiner's matrix slots, one per vertex group of all submodels in submodel order;
    // entry i of the offsets is submodel i's first slot, the last entry the total.
    TArray<uint32_t> m_combinedOffset;
    TArray<GrMatrix> m_combinedTransform;
    // Captured from the texture stack and from the bump-environment stack.
    TArray<GrMatrix> m_textureTransform{4};
    TArray<GrMatrix> m_auxTextureTransform{4};
};

class GrMaterial;
typedef HandleRec* HGrGeoset;
typedef HandleRec* HGrMaterial;

// One submodel per (geometry, material) pair; geometries are geosets or dynamic providers
// (both under the geoset handle key). shown (null: all 1) and colors (null: 0xFFFFFFFF) are
// optional. Null arrays and empty handles stop.
HGrModel GrModelCreate(uint32_t count, const HGrGeoset* geometries, const HGrMaterial* materials,
                       const uint32_t* shown, const uint32_t* colors);
// The same on objects; the result holds one reference.
CGrModel* IGrModelCreate(uint32_t count, CGrIdObject* const* geometries, GrMaterial* const* materials,
                         const uint32_t* shown, const uint32_t* colors);

// Resolves a handle; a null or closed one stops.
CGrModel* IGrModelGet(HGrModel model);

void GrModelSetDebugId(HGrModel model, uint32_t debugId);
void GrModelSetCategory(HGrModel model, uint32_t category);
void IGrModelSetCategory(CGrModel* model, uint32_t category);

// The spheres of the model's bounds, valid while the model is unchanged.
void IGrModelGetBounds(const CGrModel* model, unsigned* outCount, const GrVec4** outSpheres);
uint32_t IGrModelGetDebugId(const CGrModel* model);
// The matrices of the submodel's vertex groups, valid while the model is unchanged.
void IGrModelGetSubmodelTransform(const CGrModel* model, uint32_t submodel, unsigned* outCount,
                                  const GrMatrix** outMatrices);
void IGrModelGetTextureTransforms(const CGrModel* model, unsigned* outCount, const GrMatrix** outMatrices);
void IGrModelGetAuxTextureTransforms(const CGrModel* model, unsigned* outCount, const GrMatrix** outMatrices);
// Store the current matrix of the texture stack, or of the bump-environment stack, as entry
// index, growing the array with zeroed entries.
void GrModelSetTextureTransform(HGrModel model, uint32_t index);
void GrModelSetAuxTextureTransform(HGrModel model, uint32_t index);
// The debug id of the model a driver id names; the driver prints it.
uint32_t IGrModelIdGetDebugId(uint32_t modelId);

// Called by the device once per model and frame: takes a render reference, records the
// model on the device's list, and adds the triangles of the submodels it queues into the
// sort groups to categoryStats[m_category]. A model whose category bit is clear in the
// mask is recorded (and later released) but queues nothing.
void IGrModelQueueForRender(uint32_t deviceIndex, CGrModel* model, float categoryStats[GR_MODEL_CATEGORIES],
                            uint32_t categoryMask, uint32_t flags, TArray<GrSubmodel*> sortGroups[GR_SORTS]);
// Drops the render reference of every model recorded for the device and empties its list.
void IGrModelReleaseRenderRefs(uint32_t deviceIndex);
// Models recorded for a device this frame.
unsigned IGrModelGetQueuedCount(uint32_t deviceIndex);
