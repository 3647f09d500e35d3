#include "Engine/Gr/Gles3/GlBind.h"

#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestSupport.h"

#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

constexpr const char* LEAK_CHECK_CHILD = "GL_BIND_LEAK_CHECK_CHILD";

class GlBindTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GlTestPinSoftware(); }
    void TearDown() override {
        GlBindSetSoname(GL_BIND_EGL, GL_BIND_SONAME_EGL);
        GlBindSetSoname(GL_BIND_GLES, GL_BIND_SONAME_GLES);
    }
};

}  // namespace

// One initialisation serves every reference; the last release forgets the display without
// terminating it, and the next acquire initialises it again.
TEST_F(GlBindTest, AcquiresCountAndTheLastReleaseForgetsTheDisplay) {
    ASSERT_EQ(GlEglGetRefCount(), 0u);
    uint32_t inits = GlEglGetInitCount();
    ASSERT_TRUE(GlEglAcquire());
    EGLDisplay first = GlEglGetDisplay();
    EXPECT_NE(first, EGL_NO_DISPLAY);
    EXPECT_TRUE(GlEglAcquire());
    EXPECT_EQ(GlEglGetRefCount(), 2u);
    EXPECT_EQ(GlEglGetInitCount(), inits + 1);
    GlEglRelease();
    EXPECT_EQ(GlEglGetDisplay(), first);
    GlEglRelease();
    EXPECT_EQ(GlEglGetRefCount(), 0u);
    ASSERT_TRUE(GlEglAcquire());
    EXPECT_EQ(GlEglGetInitCount(), inits + 2);
    // Still initialised: the implementation answers for it.
    EGLint major = 0, minor = 0;
    EXPECT_TRUE(EGL_CALL(eglInitialize)(GlEglGetDisplay(), &major, &minor));
    EXPECT_GE(major * 10 + minor, 14);
    GlEglRelease();
}

// A library that is not there: each attempt logs, fails and counts; nothing stops.
TEST_F(GlBindTest, AMissingLibraryFailsEveryAttemptWithALogLine) {
    const struct {
        unsigned library;
        const char* soname;
    } cases[] = {
        {GL_BIND_EGL, "libEGL-absent.so.1"},
    };
    for (const auto& c : cases) {
        GlBindSetSoname(c.library, c.soname);
        GlTestLog log;
        EXPECT_FALSE(GlEglAcquire());
        EXPECT_EQ(GlEglGetRefCount(), 1u);
        EXPECT_EQ(GlEglGetDisplay(), EGL_NO_DISPLAY);
        EXPECT_EQ(log.Count("ANGLE initialization exception caught"), 2u);
        GlEglRelease();
        EXPECT_EQ(GlEglGetRefCount(), 0u);
    }
    GlBindSetSoname(GL_BIND_EGL, GL_BIND_SONAME_EGL);
    EXPECT_TRUE(GlEglAcquire());
    GlEglRelease();
}

TEST_F(GlBindTest, EntryPointsResolveAfterTheSonameChanges) {
    EXPECT_STREQ(GlBindGetSoname(GL_BIND_GLES), "libGLESv2.so.2");
    GlBindSetSoname(GL_BIND_GLES, "libGLESv2-absent.so.2");
    bool thrown = false;
    try {
        GL_CALL(glGetError)();
    } catch (const GlBindError& error) {
        thrown = true;
        EXPECT_STREQ(error.name, "libGLESv2-absent.so.2");
    }
    EXPECT_TRUE(thrown);
    GlBindSetSoname(GL_BIND_GLES, GL_BIND_SONAME_GLES);
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);  // no context current: no error
}

TEST(GlBindDeathTest, MisuseStops) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(GlEglRelease(), "m_refCount");
    EXPECT_ASSERT(GlFatalGlError(0x502, "GlBuffer.cpp", 17), "result != GL_NO_ERROR, result = 0x0502");
}

// Run by the test below in a process of its own: with Mesa loaded as the driver loads it, the
// heap is walked until the next small block would start 16 bytes past a page boundary, and
// LLVM's first thread-local is touched there; then the process ends with its leak check.
TEST(GlBindLeakCheckChild, Run) {
    if (!getenv(LEAK_CHECK_CHILD))
        GTEST_SKIP() << "run by the leak-check test only";
    GlTestPinSoftware();
    ASSERT_TRUE(GlEglAcquire());
    std::pair<const char*, std::string> llvm("libLLVM", "");
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* out = static_cast<std::pair<const char*, std::string>*>(data);
            const char* slash = strrchr(info->dlpi_name, '/');
            if (strncmp(slash ? slash + 1 : info->dlpi_name, out->first, strlen(out->first)) == 0)
                out->second = info->dlpi_name;
            return 0;
        },
        &llvm);
    if (llvm.second.empty())
        GTEST_SKIP() << "Mesa's driver has no LLVM here";
    void* library = dlopen(llvm.second.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    // Reads one of LLVM's thread-locals.
    auto touch = (void* (*)())dlsym(library, "_ZN4llvm28getTimeTraceProfilerInstanceEv");
    ASSERT_NE(touch, nullptr);
    // Blocks of LLVM's thread-local size come in steps of one chunk; stop where the next
    // would be the one the loader gets.
    static void* kept[100000];
    uintptr_t previous = (uintptr_t)(kept[0] = malloc(24));
    for (size_t i = 1; i < sizeof(kept) / sizeof(kept[0]); ++i) {
        const uintptr_t block = (uintptr_t)(kept[i] = malloc(24));
        const intptr_t step = (intptr_t)(block - previous);
        previous = block;
        if ((step == 48 || step == -48) && (block + step) % 4096 == 16)
            break;
    }
    touch();
    dlclose(library);
    GlEglRelease();
}

// A sanitized process that has drawn on Mesa ends with a clean leak check wherever the heap
// put LLVM's thread-locals.
TEST(GlBindLeakCheck, MesasThreadLocalsNeverCrashTheLeakCheckAtExit) {
#ifndef MG_SANITIZE
    GTEST_SKIP() << "only the sanitizer build checks for leaks";
#else
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    self[length] = 0;
    setenv(LEAK_CHECK_CHILD, "1", 1);
    const std::string command =
        "'" + std::string(self) + "' --gtest_filter=GlBindLeakCheckChild.Run 2>&1";
    FILE* child = popen(command.c_str(), "r");
    unsetenv(LEAK_CHECK_CHILD);
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof(buffer), child))
        output.append(buffer, n);
    const int status = pclose(child);
    EXPECT_EQ(output.find("LeakSanitizer has encountered a fatal error"), std::string::npos) << output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
#endif
}
