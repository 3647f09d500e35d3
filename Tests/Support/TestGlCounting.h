#pragma once
// Counting the OpenGL ES calls the driver makes: a library in front of Mesa's libGLESv2 that
// counts the program, uniform, state and draw calls (TestGlCalls.h) and passes every call
// on. While a TestGlCounting lives, the driver's binding loads its entry points from that
// library.

#include "Engine/Gr/Gles3/GlBind.h"
#include "Tests/Support/TestGlCalls.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdint.h>

#ifdef MG_TEST_GL_COUNTING
class TestGlCounting {
public:
    TestGlCounting() : m_previous(GlBindGetSoname(GL_BIND_GLES)) {
        m_library = dlopen(MG_TEST_GL_COUNTING, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_library, nullptr) << dlerror();
        if (m_library)
            m_calls = static_cast<TestGlCalls*>(dlsym(m_library, "g_testGlCalls"));
        EXPECT_NE(m_calls, nullptr);
        GlBindSetSoname(GL_BIND_GLES, MG_TEST_GL_COUNTING);
        Reset();
    }
    ~TestGlCounting() { GlBindSetSoname(GL_BIND_GLES, m_previous); }
    TestGlCounting(const TestGlCounting&) = delete;
    TestGlCounting& operator=(const TestGlCounting&) = delete;

    // The counts since the last reset.
    TestGlCalls Take() {
        TestGlCalls calls = m_calls ? *m_calls : TestGlCalls{};
        Reset();
        return calls;
    }
    void Reset() {
        if (m_calls)
            *m_calls = {};
    }

private:
    const char* m_previous;
    void* m_library = nullptr;
    TestGlCalls* m_calls = nullptr;
};
#endif
