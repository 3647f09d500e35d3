#include "Base/Os/Linux/Exe/OsSysInfo.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Mem.h"

#include <cpuid.h>
#include <errno.h>
#include <stddef.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <x86intrin.h>

static_assert(offsetof(OsSystemInfo, osBuild) == 28);
static_assert(offsetof(OsSystemInfo, memoryMb) == 32);
static_assert(offsetof(OsSystemInfo, directX) == 36);
static_assert(offsetof(OsSystemInfo, videoWord2) == 40);
static_assert(offsetof(OsSystemInfo, videoAdapter) == 52);
static_assert(offsetof(OsSystemInfo, videoDriver) == 116);
static_assert(offsetof(OsSystemInfo, soundDevice) == 136);
static_assert(offsetof(OsSystemInfo, soundWord) == 176);

// The Direct3D 9 layer is part of the program, so its version is always there.
static constexpr uint16_t SYSTEM_DIRECTX_9 = 0x9020;

struct DeviceBlock {
    uint32_t videoWord2;
    uint32_t videoWord1;
    uint32_t videoMemoryMb;
    char videoAdapter[64];
    char videoDriver[20];
    char soundDevice[24];
    char soundText[16];
    uint32_t soundWord;
};

// Written once by each device as it starts, long before anything reads the record.
static DeviceBlock s_devices;

static void CopyField(char* dest, size_t size, const char* text) {
    memset(dest, 0, size);
    if (text)
        strncpy(dest, text, size - 1);
}

static void ReadProcessor(OsSystemInfo* info) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx))
        return;
    memcpy(info->cpuVendor, &ebx, 4);
    memcpy(info->cpuVendor + 4, &edx, 4);
    memcpy(info->cpuVendor + 8, &ecx, 4);
    if (eax < 1 || !__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return;
    info->cpuSignature = (uint16_t)(eax & 0xFFF);
    uint16_t features = 0;
    struct Bit {
        unsigned* reg;
        unsigned bit;
        uint16_t feature;
    };
    const Bit bits[] = {
        {&edx, 15, OS_CPU_CMOV}, {&ecx, 7, OS_CPU_EST},  {&edx, 28, OS_CPU_HTT},  {&edx, 23, OS_CPU_MMX},
        {&edx, 18, OS_CPU_PSN},  {&edx, 25, OS_CPU_SSE}, {&edx, 26, OS_CPU_SSE2}, {&ecx, 0, OS_CPU_SSE3},
        {&edx, 4, OS_CPU_TSC},
    };
    for (const Bit& bit : bits)
        if (*bit.reg & (1u << bit.bit))
            features |= bit.feature;
    if (!memcmp(info->cpuVendor, "AuthenticAMD", 12) && __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) &&
        (edx & (1u << 31)))
        features |= OS_CPU_AMD_3DNOW;
    info->cpuFeatures = features;
}

// "6.1.0-13-amd64": major 6, minor 1, build 0.
static void ReadSystemVersion(OsSystemInfo* info) {
    struct utsname name;
    if (uname(&name))
        return;
    unsigned numbers[3] = {};
    const char* p = name.release;
    for (unsigned i = 0; i < 3; ++i) {
        for (; *p >= '0' && *p <= '9'; ++p)
            numbers[i] = numbers[i] * 10 + (unsigned)(*p - '0');
        if (*p != '.')
            break;
        ++p;
    }
    info->osMajor = (uint8_t)numbers[0];
    info->osMinor = (uint8_t)numbers[1];
    info->osBuild = numbers[2];
}

void OsGetSystemInfoNoClock(OsSystemInfo* info) {
    memset(info, 0, sizeof(*info));
    info->version = OS_SYSTEM_INFO_VERSION;
    info->size = sizeof(OsSystemInfo);
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    info->processors = (uint16_t)(processors > 0 ? (processors < 0xFFFF ? processors : 0xFFFF) : 1);
    ReadProcessor(info);
    ReadSystemVersion(info);
    struct sysinfo memory;
    if (!sysinfo(&memory)) {
        uint64_t bytes = (uint64_t)memory.totalram * (memory.mem_unit ? memory.mem_unit : 1);
        info->memoryMb = (uint32_t)(bytes >> 20);
    }
    info->directX = SYSTEM_DIRECTX_9;
    info->videoWord2 = s_devices.videoWord2;
    info->videoWord1 = s_devices.videoWord1;
    info->videoMemoryMb = s_devices.videoMemoryMb;
    memcpy(info->videoAdapter, s_devices.videoAdapter, sizeof(info->videoAdapter));
    memcpy(info->videoDriver, s_devices.videoDriver, sizeof(info->videoDriver));
    memcpy(info->soundDevice, s_devices.soundDevice, sizeof(info->soundDevice));
    memcpy(info->soundText, s_devices.soundText, sizeof(info->soundText));
    info->soundWord = s_devices.soundWord;
}

// Counter ticks over at least 100 ms of the millisecond clock, at the highest priority the
// system grants this thread (raising it usually needs privileges; the measurement stands
// without).
static uint16_t MeasureClock() {
    errno = 0;
    int oldPriority = getpriority(PRIO_PROCESS, 0);
    bool raised = !errno && !setpriority(PRIO_PROCESS, 0, -20);
    uint32_t start = ExeTimeGetMs();
    uint32_t now;
    while ((now = ExeTimeGetMs()) == start) {
    }
    uint64_t counterStart = __rdtsc();
    uint32_t d;
    while ((d = ExeTimeGetMs() - now) < 100) {
    }
    uint64_t counterEnd = __rdtsc();
    if (raised)
        setpriority(PRIO_PROCESS, 0, oldPriority);
    uint64_t mhz = (counterEnd - counterStart + 100ull * d) / (1000ull * d);
    return (uint16_t)(mhz < 0xFFFF ? mhz : 0xFFFF);
}

void OsGetSystemInfo(OsSystemInfo* info) {
    OsGetSystemInfoNoClock(info);
    if (info->cpuFeatures & OS_CPU_TSC)
        info->cpuClockMhz = MeasureClock();
}

void OsSystemInfoSetVideo(uint32_t word2, uint32_t word1, uint32_t memoryMb, const char* description,
                          const char* driver) {
    s_devices.videoWord2 = word2;
    s_devices.videoWord1 = word1;
    s_devices.videoMemoryMb = memoryMb;
    CopyField(s_devices.videoAdapter, sizeof(s_devices.videoAdapter), description);
    CopyField(s_devices.videoDriver, 16, driver);
}

void OsSystemInfoSetSound(const char* name, const char* text, uint32_t first, uint32_t second, uint32_t third) {
    CopyField(s_devices.soundDevice, sizeof(s_devices.soundDevice), name);
    CopyField(s_devices.soundText, sizeof(s_devices.soundText), text);
    s_devices.soundWord = (first & 0xF) | ((second & 0xFFF) << 4) | (third << 16);
}

bool SysGetMemoryStatus(SysMemoryStatus* status) {
    MemGetStatus(status);
    return true;
}
