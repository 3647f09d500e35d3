#include "Tests/Support/TestOpenAL.h"

#include "Engine/Sound/OpenAL/OpenALApi.h"

#include <AL/alext.h>

#include <stdlib.h>

static ALCdevice* s_loopback;
static LPALCRENDERSAMPLESSOFT s_render;

static ALCdevice* OpenLoopback(const OpenALApi* api, const ALCint** attributes) {
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(api->alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(api->alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    static const ALCint s_format[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                      ALC_FREQUENCY, TEST_OPENAL_RATE, 0};
    *attributes = s_format;
    s_loopback = open && s_render ? open(nullptr) : nullptr;
    return s_loopback;
}

void TestOpenALUseLoopback(const char* configuration) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("ALSOFT_CONF", configuration, 1);
    OpenALSetOpenHook(OpenLoopback);
}

void TestOpenALRender(float* out, unsigned frames) {
    s_render(s_loopback, out, (ALCsizei)frames);
}
