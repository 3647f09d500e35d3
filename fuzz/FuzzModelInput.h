#pragma once
// For the model fuzz targets: an interactive context and a device on a driver entry that
// accepts every command (as a driver that records would), made with the first input and
// closed at exit; each input written to one file of the process's archive folder, and read
// as a collision stream.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Model/ModelBuild.h"
#include "fuzz/FuzzArchive.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

inline void FuzzModelCheck(bool condition) {
    if (!condition)
        abort();
}

// The path of the file that now holds the input, as the model loader takes it.
inline const std::u16string& FuzzModelWriteInput(const uint8_t* data, size_t size) {
    static PropContext* s_context;
    static HGrDevice s_device;
    static const std::u16string s_path = [] {
        s_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(s_context);
        // With the event layer linked in, the context runs on its own clock, which the model
        // cache reads and no event loop advances here.
        if (PropGetSlot(PROP_SLOT_TIME))
            TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, [](uint32_t, uint32_t, const void*) -> uint32_t { return DDI_RESULT_OK; });
        s_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        FuzzModelCheck(s_device != nullptr);
        atexit([] {
            HandleClose(s_device);
            PropContextSet(nullptr);
            PropContextDestroy(s_context);
        });
        std::string path = FuzzArchiveFolder() + "/Fuzz.mdl";
        return std::u16string(path.begin(), path.end());
    }();
    const std::string path(s_path.begin(), s_path.end());
    FILE* file = fopen(path.c_str(), "wb");
    FuzzModelCheck(file && fwrite(data, 1, size, file) == size);
    fclose(file);
    return s_path;
}

// Reads the open file (null: nothing) as a collision stream and as sight planes, and closes it.
inline void FuzzModelReadCollision(HFile collision) {
    if (!collision)
        return;
    uint32_t skeletonFlags = 0, geometryFlags = 0;
    TArray<ModelCollisionRecord> records;
    TArray<ModelFileCylinder> cylinders;
    ModelFileReadCollision(collision, &skeletonFlags, &geometryFlags, &records, &cylinders);
    TArray<uint8_t> planeFlags;
    TArray<uint32_t> planeCounts;
    TArray<ModelSightPlane> planes;
    ModelReadSightPlanes(collision, &planeFlags, &planeCounts, &planes);
    FuzzModelCheck(planeFlags.Count() == planeCounts.Count());
    HandleClose(collision);
}
