#include "Base/Os/Linux/OsUtil.h"

#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Tests/Support/TestSupport.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TEST(OsUtil, UserAndComputerNames) {
    char16_t name[300];
    OsGetUserName(300, name);
    char narrow[1024];
    StrUtf16ToUtf8(narrow, sizeof(narrow), name);
    struct passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(narrow, entry->pw_name);

    OsGetComputerName(300, name);
    StrUtf16ToUtf8(narrow, sizeof(narrow), name);
    EXPECT_GT(StrLenA(narrow), 0u);
    EXPECT_LE(StrLenA(narrow), 15u);
    EXPECT_EQ(strchr(narrow, '.'), nullptr);

    // A short destination is cut, and always terminated.
    char16_t small[3] = {1, 1, 1};
    OsGetUserName(3, small);
    EXPECT_EQ(small[2], 0);
    OsGetComputerName(1, small);
    EXPECT_EQ(small[0], 0);
}

TEST(OsUtil, NullDaclLeavesTheFileAsItWas) {
    std::filesystem::path folder = TestMakeTempFolder("OsUtil");
    std::filesystem::path file = folder / "private";
    TestWriteFile(file, "x");
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    char16_t path[512];
    StrUtf8ToUtf16(path, 512, file.c_str());
    EXPECT_TRUE(OsFileSetNullDacl(path));
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::filesystem::remove_all(folder);
}

TEST(OsUtil, ZeroMemory) {
    unsigned char bytes[37];
    memset(bytes, 0xAB, sizeof(bytes));
    OsZeroMemory(bytes + 1, 35);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[36], 0xAB);
    for (int i = 1; i < 36; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}

TEST(OsUtil, FpuPrecisionLoadsOnlyOnAChange) {
    unsigned start = OsFpuGetPrecision();
    unsigned loads = OsFpuLoadCount();
    EXPECT_EQ(OsFpuSetPrecision(start), start);
    EXPECT_EQ(OsFpuLoadCount(), loads);
    unsigned other = start == OS_FPU_PRECISION_SINGLE ? OS_FPU_PRECISION_EXTENDED : OS_FPU_PRECISION_SINGLE;
    EXPECT_EQ(OsFpuSetPrecision(other), start);
    EXPECT_EQ(OsFpuGetPrecision(), other);
    EXPECT_EQ(OsFpuLoadCount(), loads + 1);
    // Only the precision bits move.
    EXPECT_EQ(OsFpuSetPrecision(start | 0x3F), other);
    EXPECT_EQ(OsFpuGetPrecision(), start);
}

TEST(OsUtil, AppNameIsCutToItsField) {
    EXPECT_STREQ(OsGetAppName(), "The application");
    std::string longName(400, 'n');
    OsSetAppName(longName.c_str());
    EXPECT_EQ(strlen(OsGetAppName()), 255u);
    OsSetAppName("Tarnwold Quellane");
    EXPECT_STREQ(OsGetAppName(), "Tarnwold Quellane");
}

TEST(OsUtil, SelfCheckBlocksGiveTheTabledStates) {
    std::vector<double> block(OS_CHECK_BLOCK_DOUBLES);
    for (unsigned i = 0; i < OS_CHECK_BLOCK_DOUBLES; ++i)
        block[i] = (double)(i + 1);
    uint32_t state = 0;
    for (unsigned pass = 0; pass < OS_CHECK_PASSES; ++pass) {
        state = OsHardwareCheckBlock(block.data(), state, pass);
        ASSERT_EQ(state, OsHardwareCheckExpected(pass)) << pass;
    }
    for (double value : block)
        ASSERT_TRUE(value > 0 && value < 1e31);
}

TEST(OsUtil, SelfCheckPassesUntilAFaultAndThenStaysFailed) {
    // Fill (8 steps) and some passes; with a budget of 0 ms each call still does 10 steps.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(OsHardwareCheck(0), 1) << i;
    EXPECT_EQ(OsHardwareCheck(5), 1);
    OsHardwareCheckInjectFault();
    EXPECT_EQ(OsHardwareCheck(0), 0);
    EXPECT_EQ(OsHardwareCheck(5), 0);
}

TEST(OsUtil, HardwareFaultEndsWithItsMessage) {
    TestSupportUseSafeDeathTests();
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            OsSetAppName("Tarnwold Quellane");
            OsHardwareFault();
        },
        ::testing::ExitedWithCode(1),
        "Tarnwold Quellane detected a possible hardware malfunction. This may be due to a faulty or overheating "
        "processor or memory chip. The application will now terminate.");
}
