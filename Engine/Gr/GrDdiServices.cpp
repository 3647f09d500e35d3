#include "Engine/Gr/GrDdiServices.h"

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvfConvert.h"
#include "Engine/Gr/GrGeometry.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTextureAccess.h"
#include "Engine/Gr/GrTransformServices.h"

void IGrDdiServicesNone() {}

static const IGrDdiServices s_services = {
    IGrMaterialGetTextures,
    IGrDdiServicesNone,
    IGrDeviceGetConstants,
    IGrDeviceGetMetric,
    IGrDeviceGetMode,
    IGrDeviceGetParentWindow,
    IGrDeviceGetTitle,
    IGrDeviceSetMetric,
    IGrDeviceSetMode,
    IGrDeviceNotifyReset,
    IGrGeometryGetFormat,
    IGrGeometryGetIndexCount,
    IGrGeometryGetVertexCount,
    IGrGeometryFill,
    IGrFvfPlaneDistances,
    ConvertFvfNoTransform,
    IGrGeosetGetIndexData,
    IGrGeosetGetVertexData,
    IGrIdMarkCreated,
    IGrModelIdGetDebugId,
    IGrPerfAddCounter,
    IGrPerfGraphGetData,
    IGrPerfGraphSetToggleMask,
    IGrShaderGetPassData,
    GrMaterialConstantRegister,
    GrMaterialConstantGetName,
    IGrShaderGetProgramData,
    IGrProgramGetData<DDI_ID_PIXEL_PROGRAM>,
    IGrProgramGetData<DDI_ID_VERTEX_PROGRAM>,
    IGrShaderIsBinary,
    IGrTextureTransferDone,
    DdiTextureBlt,
    IGrTextureBltRect,
    DdiTextureCubeBlt,
    IGrTextureGetDesc,
    IGrTextureGetFormat,
    IGrTextureIdGetType,
    IGrTextureExists,
    IGrFrustumGetData,
    IGrFrustumGetDepthPlanes,
    IGrModelIdGetSubmodelTransform,
    IGrModelGetSubmodelMatrices,
    IGrModelGetBumpMatrices,
    IGrModelGetTextureMatrices,
};

const IGrDdiServices* IGrDdiServicesGet() {
    return &s_services;
}
