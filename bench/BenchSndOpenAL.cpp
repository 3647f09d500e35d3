#include "bench/BenchSndOpenAL.h"

#include "Engine/Sound/OpenAL/OpenALDevice.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "bench/BenchAlloc.h"
#include "Base/Rtl/StrConv.h"
#include "Tests/Support/TestOpenAL.h"

#include <chrono>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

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

static std::string TempPath(const char* name) {
    return std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + name;
}

std::u16string BenchSndWriteProfile(const char* name, const char* text) {
    std::string path = TempPath(name);
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return u"";
    fputs("\xFF\xFE", file);
    for (const char* c = text; *c; ++c) {
        fputc(*c, file);
        fputc(0, file);
    }
    fclose(file);
    char16_t wide[1024];
    StrUtf8ToUtf16(wide, 1024, path.c_str());
    return wide;
}

void BenchSndRemoveFile(const std::u16string& path) {
    char narrow[1024];
    StrUtf16ToUtf8(narrow, sizeof(narrow), path.c_str());
    remove(narrow);
}

void BenchSndRunFrame(BenchSndFrame* s) {
    s->clock += 17;
    ExeTimeTestSetMs(s->clock);
    s->angle += 0.05f;
    SndVector position = {40.0f * cosf(s->angle), 40.0f * sinf(s->angle), 0.0f};
    SndVector forward = {-sinf(s->angle), cosf(s->angle), 0.0f};
    auto t0 = std::chrono::steady_clock::now();
    uint64_t before = BenchAllocCount();
    SndSetListener(&position, &forward);
    SndUpdate();
    s->allocs += BenchAllocCount() - before;
    auto t1 = std::chrono::steady_clock::now();
    TestOpenALRender(s->out.data(), BenchSndFrame::SAMPLES);
    auto t2 = std::chrono::steady_clock::now();
    s->updateSeconds = std::chrono::duration<double>(t1 - t0).count();
    s->renderSeconds = std::chrono::duration<double>(t2 - t1).count();
}
