#pragma once
// Graphics models: ordered lists of submodels (one piece of geometry drawn with one
// material) with the part transforms, bounds, frustum and light zones the device needs to
// queue them into its sort groups each frame.
//
// Part transforms reach the vertex groups of the geometry through the combiner: a program
// built once per geometry change that writes each group's matrix (the mean of its one to
// four part matrices) into its slot, so that the per-frame work is one fixed pass over the
// program and the bounds. Group tables come from model files: a table with a group of no or
// more than four part transforms is refused, logged, and the creating call returns null.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMatrix.h"

#include <stdint.h>

typedef HandleRec* HGrModel;
typedef HandleRec* HGrGeoset;
typedef HandleRec* HGrMaterial;
typedef HandleRec* HGrLightZone;

constexpr uint32_t GR_MODEL_ACCESS_KEY = HandleKey("grmd");

constexpr unsigned GR_SORTS = 17;              // sort groups of a frame
constexpr unsigned GR_MODEL_CATEGORIES = 32;  // m_category is a bit number below this
constexpr unsigned GR_MODEL_GROUP_TRANSFORMS = 4;  // part transforms one vertex group may mean
constexpr unsigned GR_MODEL_PARTS = 65536;          // part transforms one model may have
constexpr uint32_t GR_MODEL_NO_SLOT = 0xFFFFFFFF;
// 16-bit indices: a merged geoset holds at most this many vertices.
constexpr uint32_t GR_MODEL_MERGE_VERTICES = 65536;
// Bad part transforms logged per run; later ones are replaced silently.
constexpr uint32_t GR_MODEL_BAD_TRANSFORM_LOGS = 8;

// Render flags of a model queueing.
enum : uint32_t {
    GR_RENDER_ONLY_SORT_16 = 0x2,    // only sort order 16, which is otherwise skipped
    GR_RENDER_ONLY_SORTS_1_3 = 0x4,  // only sort orders 1 to 3
    GR_RENDER_SKIP_SORTS_1_3 = 0x8,  // all but sort orders 1 to 3
};

// GrModelIntersectRay flags.
enum : uint32_t {
    GR_MODEL_RAY_SKIP_TRANSLUCENT = 0x1,  // leave out submodels with GR_SHADER_TRANSLUCENT shaders
};

class CIGrGeometry;
class CIGrGeoset;
class CGrFrustum;
class GrMaterial;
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
    GrBound m_bound;  // world space, kept by the combiner
    uint32_t m_lightMask;  // driver light slots lighting it, written when drawn
    // What the per-frame queueing reads lies in the first 128 bytes, with the above.
    uint32_t m_shown = 1;  // 0 hides it from drawing and ray tests
    GrMaterial* m_material = nullptr;
    CIGrGeometry* m_provider;
    CIGrGeoset* m_geoset;
    TArray<DdiSubmodelConstant> m_constants{12};  // sorted by id, ids unique
    CIGrGeoset* m_rayGeoset = nullptr;  // the geoset again, for ray tests (its own reference)
};

// A dynamic provider and the first bound slot of its groups, refreshed every update.
struct GrCombinedProvider {
    CIGrGeometry* provider;
    uint32_t slot;
};

class CGrModel : public CGrIdObject {
public:
    // Assigns the model's driver id.
    CGrModel();
    // Stops while the model is still queued or cached; releases what the submodels hold.
    ~CGrModel() override;

    uint32_t m_cachedCount;  // references of the frame render cache
    // What the per-frame queueing and release read, together at the front.
    uint32_t m_renderRefCount;  // device lists holding the model this frame
    uint32_t m_category;     // a bit number below GR_MODEL_CATEGORIES
    uint32_t m_combinedDirty;
    CGrFrustum* m_frustum;  // reference held; null until captured
    GrLightZone* m_lightZone;         // reference held, or null
    GrLightZone* m_privateLightZone;  // the model's own, reference held, or null
    TArray<GrSubmodel> m_submodel;

    // The combiner. Slots 0 .. range - 1 are the vertex groups of all submodels in submodel
    // order (entry i of the offsets is submodel i's first, the last entry the range); slots
    // past the range hold part matrices that have no group slot of their own.
    TArray<GrCombinedProvider> m_dynasetToBound;
    TArray<GrBound> m_combinedBound;  // model space, one per group
    TArray<uint32_t> m_combinedOffset;
    TArray<GrMatrix> m_combinedTransform;
    // World spheres {x, y, z, radius} of the groups.
    TArray<GrVec4> m_combinedTransformedBound;
    // Four sections closed by GR_MODEL_NO_SLOT: {dest, a, b, c, d} means of four slots,
    // {dest, a, b, c}, {dest, a, b}, then {dest, src} copies.
    TArray<uint32_t> m_combineProgram;
    TArray<uint32_t> m_worldToCombined;  // per part: the slot that receives its matrix

    uint32_t m_debugId;  // printed as "0x%x" and handed to the driver
    TArray<GrMatrix> m_auxTextureTransform{4};  // from the bump-environment stack
    TArray<GrMatrix> m_textureTransform{4};  // from the texture stack
};

// Creation. Each result is a new handle (or object with one reference), or null with a
// logged error when the geometry's group tables are refused. Null arrays and empty handles
// stop.
// One submodel per (geometry, material) pair; geometries are geosets or dynamic providers
// (both under the geoset handle key). shown (null: all 1) and colors (null: 0xFFFFFFFF) are
// optional.
HGrModel GrModelCreate(uint32_t count, const HGrGeoset* geometries, const HGrMaterial* materials,
                       const uint32_t* shown, const uint32_t* colors);
// The same on objects; the result holds one reference.
CGrModel* IGrModelCreate(uint32_t count, CGrIdObject* const* geometries, GrMaterial* const* materials,
                         const uint32_t* shown, const uint32_t* colors);
// One submodel drawing one new geoset of the count geosets (one group at most each), each
// moved by its world rows and its texture rows (u' = x·(u, v, 1), v' = y·(u, v, 1)). The
// 4-bit fields of texCoordMask, lowest first, fill texture set n of each geoset's vertices:
// 1 with the x and y translation of its world rows, 2 with (0, 0). More than
// GR_MODEL_MERGE_VERTICES vertices in all is refused (null, logged).
HGrModel GrModelCreateMerged(uint32_t count, const HGrGeoset* geosets, HGrMaterial material,
                             const GrVec4* xWorldTransform, const GrVec4* yWorldTransform,
                             const GrVec4* zWorldTransform, const Vec3* xTextureTransform,
                             const Vec3* yTextureTransform, uint32_t texCoordMask);
// A deep copy with its own driver id, debug id 0 and category 0, on no queue and in no cache.
HGrModel GrModelClone(HGrModel model);

// Resolves a handle; a null or closed one, or an object of another kind, stops.
CGrModel* IGrModelGet(HGrModel model);

// Setters. Those that change what a queued model draws with (frustum, zones, geometry,
// materials) stop while the model is queued ("m_renderRefCount == 0").
void GrModelSetColor(HGrModel model, uint32_t color);
void GrModelSetSubmodelColor(HGrModel model, uint32_t index, uint32_t color);
// Only the most significant byte of every colour.
void GrModelSetAlpha(HGrModel model, uint32_t alpha);
void GrModelSetVisible(HGrModel model, uint32_t shown);
void GrModelSetSubmodelVisible(HGrModel model, uint32_t index, uint32_t shown);
void GrModelSetDebugId(HGrModel model, uint32_t debugId);
void GrModelSetCategory(HGrModel model, uint32_t category);
void IGrModelSetCategory(CGrModel* model, uint32_t category);
// Capture the current view frustum.
void GrModelSetFrustum(HGrModel model);
void GrModelSetFrustums(uint32_t count, const HGrModel* models);
// zone null: none; the default zone may be null too.
void GrModelSetLightZone(uint32_t count, const HGrModel* models, HGrLightZone zone);
void GrModelSetDefaultLightZone(uint32_t count, const HGrModel* models);
// Replace geometry, keeping the part matrices. 0, leaving the model as it was, when the new
// geometry's group table is refused (logged).
int GrModelSetGeometry(HGrModel model, uint32_t index, HGrGeoset geometry);
int GrModelSetGeosets(HGrModel model, uint32_t count, const HGrGeoset* geometries);
void GrModelSetMaterial(HGrModel model, uint32_t index, HGrMaterial material);
void GrModelSetMaterialAll(HGrModel model, HGrMaterial material);
// Stores the current world matrix as part transform index; a matrix with an infinite row or
// a translation of 1e6 or more on an axis (or not a number) becomes identity.
void GrModelSetTransform(HGrModel model, uint32_t index);
void IGrModelResetTransform(CGrModel* model, uint32_t index);
// Store the current matrix of the texture stack, or of the bump-environment stack, as entry
// index, growing the array with zeroed entries.
void GrModelSetTextureTransform(HGrModel model, uint32_t index);
void GrModelSetAuxTextureTransform(HGrModel model, uint32_t index);
// Overwrites the override of that constant id or inserts it in id order.
void GrModelSetSubmodelConstant(HGrModel model, uint32_t index, uint32_t constantId, const float value[4]);
// Multiplies the current world matrix by the group matrix that part index reaches.
void GrModelApplyCombinedTransform(HGrModel model, uint32_t index);
// The frame render cache's references; below zero stops.
void GrModelAddCache(uint32_t count, const HGrModel* models);
void GrModelReleaseCache(uint32_t count, const HGrModel* models);

// Non-zero when a shown submodel is hit by the ray (radius 0) or the thick ray of the
// radius from origin along the unit direction; *distance, in: the farthest of interest,
// out: the nearest hit. flags: GR_MODEL_RAY_*.
int GrModelIntersectRay(HGrModel model, const Vec3& origin, const Vec3& direction, float radius, float* distance,
                        uint32_t flags);

// Reads of the device and the drivers; each first brings the combiner up to date.
// The world spheres of the model's vertex groups, valid while the model is unchanged.
void IGrModelGetBounds(const CGrModel* model, unsigned* outCount, const GrVec4** outSpheres);
uint32_t IGrModelGetDebugId(const CGrModel* model);
// The matrices of the submodel's vertex groups, valid while the model is unchanged.
void IGrModelGetSubmodelTransform(const CGrModel* model, uint32_t submodel, unsigned* outCount,
                                  const GrMatrix** outMatrices);
void IGrModelGetTextureTransforms(const CGrModel* model, unsigned* outCount, const GrMatrix** outMatrices);
void IGrModelGetAuxTextureTransforms(const CGrModel* model, unsigned* outCount, const GrMatrix** outMatrices);
// The slot that part index writes to.
const GrMatrix* IGrModelGetPartTransform(const CGrModel* model, uint32_t index);
// The dynamic provider, else the geoset, else the ray geoset.
CGrIdObject* IGrModelGetSubmodelGeometry(const CGrModel* model, uint32_t index);
// The debug id of the model a driver id names; the driver prints it.
uint32_t IGrModelIdGetDebugId(uint32_t modelId);

// Called by the device once per model and frame: takes a render reference, records the
// model on the device's list, and appends the shown, ready, visible submodels that the
// render flags allow to the sort groups, adding their triangles to
// categoryStats[m_category]. A model whose category bit is clear in the mask is recorded
// (and later released) but queues nothing.
void IGrModelQueueForRender(uint32_t deviceIndex, CGrModel* model, float categoryStats[GR_MODEL_CATEGORIES],
                            uint32_t categoryMask, uint32_t flags, TArray<GrSubmodel*> sortGroups[GR_SORTS]);
// Drops the render reference of every model recorded for the device and empties its list.
void IGrModelReleaseRenderRefs(uint32_t deviceIndex);
// Models recorded for a device this frame.
unsigned IGrModelGetQueuedCount(uint32_t deviceIndex);
// Frees the module's lists and scratch arrays and restarts the bad-transform log count. For
// exit and tests.
void IGrModelShutdown();
