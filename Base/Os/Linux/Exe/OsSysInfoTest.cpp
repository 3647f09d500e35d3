#include "Base/Os/Linux/Exe/OsSysInfo.h"

#include "Tests/Support/TestSupport.h"

#include <cpuid.h>
#include <string.h>
#include <sys/utsname.h>
#include <thread>

TEST(OsSysInfo, RecordDescribesThisMachine) {
    OsSystemInfo info;
    memset(&info, 0xCC, sizeof(info));
    OsGetSystemInfoNoClock(&info);
    EXPECT_EQ(info.version, 3);
    EXPECT_EQ(info.size, 180);
    EXPECT_EQ(info.processors, std::thread::hardware_concurrency());
    EXPECT_GT(info.memoryMb, 0u);
    EXPECT_EQ(info.cpuClockMhz, 0);

    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    ASSERT_TRUE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
    EXPECT_EQ(info.cpuSignature, eax & 0xFFF);
    EXPECT_EQ((info.cpuFeatures & OS_CPU_SSE2) != 0, (edx & (1u << 26)) != 0);
    EXPECT_EQ((info.cpuFeatures & OS_CPU_SSE3) != 0, (ecx & 1u) != 0);
    EXPECT_TRUE(!memcmp(info.cpuVendor, "GenuineIntel", 12) || !memcmp(info.cpuVendor, "AuthenticAMD", 12) ||
                info.cpuVendor[0]);

    struct utsname name;
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(std::to_string(info.osMajor) + "." + std::to_string(info.osMinor) + ".",
              std::string(name.release).substr(0, std::to_string(info.osMajor).size() + 1 +
                                                      std::to_string(info.osMinor).size() + 1));
    // Padding and the device blocks nobody handed in are zero.
    EXPECT_EQ(info.videoWord2, 0u);
    EXPECT_EQ(info.soundWord, 0u);
    EXPECT_EQ(((const uint8_t*)&info)[26], 0);
    EXPECT_EQ(((const uint8_t*)&info)[38], 0);
}

TEST(OsSysInfo, DeviceBlocksAreCopiedCut) {
    OsSystemInfoSetVideo(0x1234, 0x5678, 512, "An adapter whose description is rather longer than sixty-four bytes allow",
                         "driver 12.345.678.9012 extra");
    OsSystemInfoSetSound("A sound device name longer than 24", "text", 0x1F, 0x1234, 3);
    OsSystemInfo info;
    OsGetSystemInfoNoClock(&info);
    EXPECT_EQ(info.videoWord2, 0x1234u);
    EXPECT_EQ(info.videoWord1, 0x5678u);
    EXPECT_EQ(info.videoMemoryMb, 512u);
    EXPECT_EQ(std::string(info.videoAdapter), std::string("An adapter whose description is rather longer than sixty-four b"));
    EXPECT_EQ(std::string(info.videoDriver), "driver 12.345.6");
    EXPECT_EQ(std::string(info.soundDevice), "A sound device name lon");
    EXPECT_EQ(info.soundWord, 0xFu | (0x234u << 4) | (3u << 16));
}

TEST(OsSysInfo, TheClockIsMeasuredWithATimeStampCounter) {
    OsSystemInfo info;
    OsGetSystemInfo(&info);
    if (!(info.cpuFeatures & OS_CPU_TSC))
        GTEST_SKIP() << "no time-stamp counter";
    EXPECT_GT(info.cpuClockMhz, 100);
}

TEST(OsSysInfo, MemoryFiguresAgreeWithTheRecord) {
    SysMemoryStatus status;
    ASSERT_TRUE(SysGetMemoryStatus(&status));
    OsSystemInfo info;
    OsGetSystemInfoNoClock(&info);
    EXPECT_EQ(status.totalPhysMb, info.memoryMb);
    EXPECT_GT(status.totalPhysMb, 0u);
    EXPECT_LE(status.availPhysMb, status.totalPhysMb);
    EXPECT_LE(status.availPageFileMb, status.totalPageFileMb);
    EXPECT_LE(status.memoryLoad, 100u);
}
