// Model files from outside loaded as the model instances load them: any container loads or
// fails with its section's code into an empty record, never more, and its cameras read the
// same way; the same bytes read as a collision stream and as sight planes stay within their
// chunks. Every record is freed again before the next input.
//
// Input: the expanded model file.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Services/Riff.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelLoad.h"
#include "fuzz/FuzzModelInput.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string& path = FuzzModelWriteInput(data, size);

    ModelGeometry* geometry = nullptr;
    ModelSkeleton* skeleton = nullptr;
    HFile expanded = nullptr;
    ModelFileLoad(path.c_str(), &geometry, &skeleton, &expanded);
    FuzzModelCheck(geometry && skeleton);
    // A record either loaded whole or stays empty.
    if (!skeleton->IsValid())
        FuzzModelCheck(!skeleton->m_geoAnimCount && !skeleton->markerCount);
    for (uint32_t i = 0; i < geometry->m_geoCount; ++i)
        FuzzModelCheck(geometry->m_geoHdrs.records[i] != nullptr);
    if (expanded) {
        uint32_t bytes = 0;
        void* all = FileReadAll(expanded, &bytes);
        HRiff riff = all ? RiffOpen(RIFF_CREATE_BORROW, bytes, all) : nullptr;
        if (riff) {
            ModelFileReadCameras(skeleton, riff);
            HandleClose(riff);
        }
        if (all)
            FileReleaseData(expanded, all);
        HandleClose(expanded);
    }
    FuzzModelReadCollision(FileOpenPath(path.c_str(), FILE_OPEN_READ, nullptr));
    ModelFileCacheShutdown();
    // The constants the materials named, which no record holds any longer.
    IGrMaterialConstantShutdown();
    return 0;
}
