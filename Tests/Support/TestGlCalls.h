#pragma once
// The counters of the counting libGLESv2 (TestGlCounting.h), one per counted entry point.

#include <stdint.h>

struct TestGlCalls {
    uint32_t uniform1i;
    uint32_t uniform4f;
    uint32_t uniform4fv;
    uint32_t useProgram;
    uint32_t linkProgram;
};
