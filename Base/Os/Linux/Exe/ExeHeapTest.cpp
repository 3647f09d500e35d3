#include "Base/Os/Linux/Exe/ExeHeap.h"

#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <sys/resource.h>

TEST(ExeHeap, ZeroFlagZeroFills) {
    // Dirty the heap first so a reused block would show through.
    for (int i = 0; i < 8; ++i) {
        void* dirty = MEM_ALLOC(256, 0);
        memset(dirty, 0xAB, 256);
        MemFree(dirty);
    }
    auto* fresh = (unsigned char*)MEM_ALLOC(256, MEM_FLAG_ZERO);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(fresh[i], 0) << i;
    MemFree(fresh);

    auto* fromNull = (unsigned char*)MEM_REALLOC(nullptr, 64, MEM_FLAG_ZERO);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(fromNull[i], 0) << i;
    MemFree(fromNull);
}

TEST(ExeHeap, ReallocKeepsContents) {
    auto* block = (unsigned char*)MEM_ALLOC(16, 0);
    for (int i = 0; i < 16; ++i)
        block[i] = (unsigned char)i;
    block = (unsigned char*)MEM_REALLOC(block, 32, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block[i], i);
    EXPECT_GE(MemSize(block), 32u);
    MemFree(block);
}

TEST(ExeHeap, InPlaceResizeNeverMoves) {
    auto* block = (unsigned char*)MEM_ALLOC(64, 0);
    memset(block, 0x5A, 64);
    size_t usable = MemSize(block);

    // Shrinking and growing within the usable size stay where they are.
    EXPECT_EQ(MEM_REALLOC(block, 8, MEM_FLAG_INPLACE), block);
    EXPECT_EQ(MEM_REALLOC(block, usable, MEM_FLAG_INPLACE), block);

    // Beyond it: null, and the block is intact.
    EXPECT_EQ(MEM_REALLOC(block, usable + 4096, MEM_FLAG_INPLACE), nullptr);
    EXPECT_EQ(MemSize(block), usable);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], 0x5A) << i;
    MemFree(block);
}

TEST(ExeHeap, FreeNullIsIgnored) {
    MemFree(nullptr);
}

TEST(ExeHeap, ReallocToZeroKeepsALiveBlock) {
    void* block = MEM_ALLOC(32, 0);
    block = MEM_REALLOC(block, 0, 0);
    ASSERT_NE(block, nullptr);
    MemFree(block);
}

TEST(ExeHeap, DupCopies) {
    const char text[] = "client heap";
    char* copy = (char*)MemDup(text, sizeof(text), 0, __FILE_NAME__, __LINE__);
    EXPECT_STREQ(copy, text);
    MemFree(copy);
}

TEST(ExeHeap, RequestBound) {
    EXPECT_ASSERT(MEM_ALLOC(MAX_ALLOC, 0), "bytes < MAX_ALLOC");
    EXPECT_ASSERT(MEM_ALLOC((size_t)1 << 40, 0), "bytes < MAX_ALLOC");
    void* block = MEM_ALLOC(16, 0);
    EXPECT_ASSERT(MEM_REALLOC(block, MAX_ALLOC, MEM_FLAG_INPLACE), "bytes < MAX_ALLOC");
    MemFree(block);
}

TEST(ExeHeap, LargestRequestIsTried) {
#if defined(MG_SANITIZE)
    GTEST_SKIP() << "the sanitizer allocator caps single requests";
#else
    void* block = MEM_ALLOC(MAX_ALLOC - 1, 0);
    ASSERT_NE(block, nullptr);
    MemFree(block);
#endif
}

TEST(ExeHeap, ExhaustedHeapStopsWithCallerLocation) {
#if defined(MG_SANITIZE)
    GTEST_SKIP() << "an address-space limit breaks the sanitizer's shadow memory";
#else
    auto exhaust = [] {
        struct rlimit limit = {(rlim_t)1 << 30, (rlim_t)1 << 30};
        setrlimit(RLIMIT_AS, &limit);
        MemAlloc(0x70000000, 0, "Caller.cpp", 77);
    };
    EXPECT_EXIT(exhaust(), ::testing::ExitedWithCode(1), "Assertion: Out of memory\r\nCaller\\.cpp\\(77\\)");
#endif
}

TEST(ExeHeap, StatusReportsSystemFigures) {
    MemStatus status;
    MemGetStatus(&status);
    EXPECT_GT(status.totalPhysMb, 0u);
    EXPECT_LE(status.availPhysMb, status.totalPhysMb);
    EXPECT_GE(status.totalPageFileMb, status.totalPhysMb);
    EXPECT_LE(status.availVirtualMb, status.totalVirtualMb);
    EXPECT_LE(status.memoryLoad, 100u);
}
