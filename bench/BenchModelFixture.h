#pragma once
// The model benchmarks' surroundings: a property context on the contexts' clock, a device on
// a driver entry that accepts every command, and the model file of the given bytes in a
// folder of its own; everything goes again with the fixture, the model module shut down.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelApi.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class CBenchModelFixture {
public:
    explicit CBenchModelFixture(const std::string& bytes)
        : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        IoInit();
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, Accept);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrTransformResetStacks();
        char folder[] = "/tmp/BenchModel.XXXXXX";
        if (!mkdtemp(folder))
            abort();
        m_folder = folder;
        m_file = m_folder + "/bench.mdl";
        FILE* file = fopen(m_file.c_str(), "wb");
        if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            abort();
        fclose(file);
        m_path.assign(m_file.begin(), m_file.end());
    }
    ~CBenchModelFixture() {
        ModelShutdown();
        IGrMaterialConstantShutdown();
        unlink(m_file.c_str());
        rmdir(m_folder.c_str());
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    CBenchModelFixture(const CBenchModelFixture&) = delete;
    CBenchModelFixture& operator=(const CBenchModelFixture&) = delete;

    // The model file's path.
    const char16_t* Path() const { return m_path.c_str(); }

private:
    static uint32_t Accept(uint32_t, uint32_t, const void*) { return DDI_RESULT_OK; }

    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
    std::string m_folder, m_file;
    std::u16string m_path;
};
