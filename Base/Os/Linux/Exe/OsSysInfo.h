#pragma once
// The system-information record of crash reports and the server's hardware report.

#include "Base/Os/Linux/Exe/ExeHeap.h"

#include <stdint.h>

enum : uint16_t {
    OS_CPU_AMD_3DNOW = 0x1,  // an "AuthenticAMD" processor with 3DNow!
    OS_CPU_CMOV = 0x2,
    OS_CPU_EST = 0x4,        // enhanced speed stepping
    OS_CPU_HTT = 0x8,
    OS_CPU_MMX = 0x10,
    OS_CPU_PSN = 0x20,       // processor serial number
    OS_CPU_SSE = 0x40,
    OS_CPU_SSE2 = 0x80,
    OS_CPU_SSE3 = 0x100,
    OS_CPU_TSC = 0x200,
};

constexpr uint16_t OS_SYSTEM_INFO_VERSION = 3;

// Natural alignment leaves two bytes of padding after osMinor and after directX.
struct OsSystemInfo {
    uint16_t version;
    uint16_t size;
    uint16_t processors;
    uint16_t cpuFeatures;  // OS_CPU_*
    uint16_t cpuClockMhz;  // measured; 0 without a time-stamp counter
    uint16_t cpuSignature; // stepping, model and family: bits 0-11 of the processor's signature
    char cpuVendor[12];    // not terminated
    uint8_t osMajor;
    uint8_t osMinor;
    uint32_t osBuild;
    uint32_t memoryMb;
    uint16_t directX;
    uint32_t videoWord2;
    uint32_t videoWord1;
    uint32_t videoMemoryMb;
    char videoAdapter[64];
    char videoDriver[20];
    char soundDevice[24];
    char soundText[16];
    uint32_t soundWord;  // bits 0-3, 4-15 and 16-31: the sound device's three properties
};
static_assert(sizeof(OsSystemInfo) == 180);

// Takes about 100 ms: the processor's clock is measured.
void OsGetSystemInfo(OsSystemInfo* info);
// Everything but the clock. Allocates nothing and takes no lock, so a signal handler may
// call it.
void OsGetSystemInfoNoClock(OsSystemInfo* info);

// The graphics and sound devices hand in their blocks when they start; texts are cut to
// their fields (the driver text to 16 bytes).
void OsSystemInfoSetVideo(uint32_t word2, uint32_t word1, uint32_t memoryMb, const char* description,
                          const char* driver);
void OsSystemInfoSetSound(const char* name, const char* text, uint32_t first, uint32_t second, uint32_t third);

// The memory figures the heap reads from the kernel (`MemGetStatus`), under the name the
// system-information callers use.
using SysMemoryStatus = MemStatus;
bool SysGetMemoryStatus(SysMemoryStatus* status);
