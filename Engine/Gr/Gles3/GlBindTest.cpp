#include "Engine/Gr/Gles3/GlBind.h"

#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestSupport.h"

namespace {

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
