// Model files from outside built as instances: any container gives an instance, built or
// showing the placeholder, never more; a composite of the same file takes it as its part;
// and the bytes read as a collision stream stay within their chunks. Everything is freed
// again before the next input.
//
// Input: the expanded model file.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelLoad.h"
#include "fuzz/FuzzArchive.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

// Accepts every command, as a driver that records would.
uint32_t AcceptAll(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

PropContext* s_context;
HGrDevice s_device;

void Finish() {
    HandleClose(s_device);
    PropContextSet(nullptr);
    PropContextDestroy(s_context);
}

void Check(bool condition) {
    if (!condition)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::u16string s_path = [] {
        s_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(s_context);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, AcceptAll);
        s_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        Check(s_device != nullptr);
        atexit(Finish);
        std::string path = FuzzArchiveFolder() + "/Fuzz.mdl";
        return std::u16string(path.begin(), path.end());
    }();
    std::string path(s_path.begin(), s_path.end());
    FILE* file = fopen(path.c_str(), "wb");
    Check(file && fwrite(data, 1, size, file) == size);
    fclose(file);

    const unsigned handles = HandleGetLiveCount();
    HModel model = ModelCreate(s_path.c_str(), {0, 0, 0}, 0, nullptr);
    Check(model != nullptr);
    TArray<HGrModel> models;
    ModelAnimate(model, 0.1f, &models, 0);
    Check(models.Count() == 1 && models[0]);
    if (!ModelIsBuilt(model))
        Check(IGrModelGet(models[0])->m_submodel.Count() == 1);

    // A composite over the file's skeleton, given the file as its part.
    HModel composite = ModelCreateSkeletonOnly(s_path.c_str(), {0, 0, 0}, 0, nullptr);
    if (IModelGetFlags(composite) & MODEL_INSTANCE_FLAG_BUILT)
        abort();
    ModelGeometry* geometry = nullptr;
    ModelSkeleton* skeleton = nullptr;
    IModelGetFileData(composite, &geometry, &skeleton);
    if ((skeleton->m_skeletonFlags & MODEL_SKELETON_FLAG_COMPOSITED) || !skeleton->IsValid()) {
        const char16_t* names[] = {s_path.c_str()};
        uint32_t work = 0;
        ModelSetGeometryFiles(composite, 1, names, &work);
    }
    HandleClose(composite);
    HandleClose(model);

    if (HFile collision = ModelLoadCollision(s_path.c_str(), nullptr)) {
        uint32_t skeletonFlags = 0, geometryFlags = 0;
        TArray<ModelCollisionRecord> records;
        TArray<ModelFileCylinder> cylinders;
        ModelFileReadCollision(collision, &skeletonFlags, &geometryFlags, &records, &cylinders);
        TArray<uint8_t> planeFlags;
        TArray<uint32_t> planeCounts;
        TArray<ModelSightPlane> planes;
        ModelReadSightPlanes(collision, &planeFlags, &planeCounts, &planes);
        Check(planeFlags.Count() == planeCounts.Count());
        HandleClose(collision);
    }
    ModelShutdown();
    IGrMaterialConstantShutdown();
    // Every handle the instances made went with them.
    Check(HandleGetLiveCount() == handles);
    return 0;
}
