#pragma once
// Debug views: a second graphics model of an instance that shows what normal drawing does
// not: its sight hulls, collision walls, normals, bone groups, bounding cylinders, lights
// and sound effects. The geometry's debug geosets are made on first use and kept with it.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Model/ModelBuild.h"

#include <stdint.h>

#include <vector>

class CModel;
class ModelGeometry;
typedef HandleRec* HModel;

constexpr uint32_t MODEL_DEBUG_VIEW_TYPES = 10;
constexpr uint32_t MODEL_DEBUG_ID_VIEW = 0xD0000000;

// Closes the old view's model, stores the type and builds its debug model (0: none).
void ModelSetDebugView(HModel model, uint32_t type);
void IModelSetDebugView(CModel* model, uint32_t type);
// The build's rebuild of a set view.
void IModelRebuildDebugView(CModel* model);
// True for types 1 to 10, also when no debug model came out.
bool IModelBuildDebugView(CModel* model, uint32_t type);
void ModelDebugReleaseGeometry(const ModelGeometry* geometry);
// How often the geometry's hull and wall caches were made, for tests.
uint32_t IModelDebugGetCacheBuilds();

// The faces of a convex hull of planes (normal, distance; points with n.p + d > 0 inside),
// each a polygon; a plane whose nearest point to the origin misses it gives no face.
void ModelDebugHullFaces(const ModelSightPlane* planes, uint32_t count, std::vector<std::vector<Vec3>>* faces);
// The z range of a bounding cylinder's debug model.
Vec2 ModelDebugCylinderRange(float top, float bottom);
// The colour of a hull of these flags.
uint32_t ModelDebugHullColour(uint32_t flags);
// The colour of a vertex of group-table value n in the bone-group view.
uint32_t ModelDebugGroupColour(uint32_t n);
