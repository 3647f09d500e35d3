#pragma once
// The build of a model instance: the graphics objects it draws with. An instance whose file
// data are unusable draws the placeholder, a white cylinder standing on its position.

#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelApi.h"

class CModel;
class ModelGeometry;

// A new graphics model of the placeholder, for the caller to close.
HGrModel ModelBuildPlaceholder();
// Makes the instance's graphics objects from its file records: its graphics model, whose
// submodels are the geosets, clouds, cloths, lightning systems and streaks, and its lights
// and looping sounds. Unusable data, or a geometry that does not fit its skeleton, give the
// placeholder and leave the instance unbuilt.
void ModelBuild(CModel* model);
// Closes what the build made but the graphics model.
void ModelBuildRelease(CModel* model);
// The three detail levels of the geometry's geosets, made once; false when refused.
bool IModelMakeGeosets(ModelGeometry* geometry);

// Gives an instance of ModelCreateSkeletonOnly the geometry files of its parts and builds
// it again; work is null or geomCount words that receive each part's class flags (0 for a
// part that was not combined).
void ModelSetGeometryFiles(HModel model, uint32_t geomCount, const char16_t* const* geomFileNames, uint32_t* work);
void ModelSetGeometryFileIds(HModel model, uint32_t geomCount, const uint32_t* fileIds, uint32_t* work);

// ---- Collision data, read on demand by the map's components

#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Engine/Model/ModelFile.h"

struct ModelCollisionRecord {
    uint32_t words[4];
};
static_assert(sizeof(ModelCollisionRecord) == 16);
struct ModelSightPlane {
    float plane[4];
};
static_assert(sizeof(ModelSightPlane) == 16);

// The model file's collision stream, expanded again once when it is missing; null, logged,
// when it cannot be opened (error, when given, receives the file layer's code).
HFile ModelLoadCollision(const char16_t* fileName, uint32_t* error);
// Every output may be null; a null file reads nothing. The class flags are 0 without a
// usable header; records are appended only when all of them lie within their chunk.
void ModelFileReadCollision(HFile file, uint32_t* skeletonClassFlags, uint32_t* geometryClassFlags,
                            TArray<ModelCollisionRecord>* collisionRecords, TArray<ModelFileCylinder>* cylinders);
// Appends per sight-plane group its flags byte, its plane count and its planes. A group of
// an unknown kind is skipped; one whose planes run past the chunk ends the reading and adds
// nothing.
void ModelReadSightPlanes(HFile file, TArray<uint8_t>* flags, TArray<uint32_t>* planeCounts,
                          TArray<ModelSightPlane>* planes);
