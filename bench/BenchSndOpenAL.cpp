#include "bench/BenchSndOpenAL.h"

#include "Engine/Sound/OpenAL/OpenALDevice.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Base/Rtl/StrConv.h"
#include "Tests/Support/TestOpenAL.h"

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
