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
#include "fuzz/FuzzModelInput.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string& path = FuzzModelWriteInput(data, size);

    const unsigned handles = HandleGetLiveCount();
    HModel model = ModelCreate(path.c_str(), {0, 0, 0}, 0, nullptr);
    FuzzModelCheck(model != nullptr);
    TArray<HGrModel> models;
    ModelAnimate(model, 0.1f, &models, 0);
    FuzzModelCheck(models.Count() == 1 && models[0]);
    if (!ModelIsBuilt(model))
        FuzzModelCheck(IGrModelGet(models[0])->m_submodel.Count() == 1);

    // A composite over the file's skeleton, given the file as its part.
    HModel composite = ModelCreateSkeletonOnly(path.c_str(), {0, 0, 0}, 0, nullptr);
    if (IModelGetFlags(composite) & MODEL_INSTANCE_FLAG_BUILT)
        abort();
    ModelGeometry* geometry = nullptr;
    ModelSkeleton* skeleton = nullptr;
    IModelGetFileData(composite, &geometry, &skeleton);
    if ((skeleton->m_skeletonFlags & MODEL_SKELETON_FLAG_COMPOSITED) || !skeleton->IsValid()) {
        const char16_t* names[] = {path.c_str()};
        uint32_t work = 0;
        ModelSetGeometryFiles(composite, 1, names, &work);
    }
    HandleClose(composite);
    HandleClose(model);

    FuzzModelReadCollision(ModelLoadCollision(path.c_str(), nullptr));
    ModelShutdown();
    IGrMaterialConstantShutdown();
    // Every handle the instances made went with them.
    FuzzModelCheck(HandleGetLiveCount() == handles);
    return 0;
}
