#include "bench/BenchSndOpenAL.h"

#include "Engine/Sound/OpenAL/OpenALDevice.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Tests/Support/TestOpenAL.h"

CSoundDevice* BenchSndOpenAL() {
    static CSoundDevice* s_device = [] {
        TestOpenALUseLoopback(MG_OPENAL_TEST_CONF);
        CSoundDevice* device = SndGetOpenALDevice();
        if (!device->Initialize())
            return (CSoundDevice*)nullptr;
        ISndSetDevice(device);
        ISndThreadStartManual();
        return device;
    }();
    return s_device;
}
