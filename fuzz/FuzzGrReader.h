#pragma once
// The input reading and set-up shared by the effect and cloth targets.

#include "Base/Rtl/MathTypes.h"
#include "Base/Rtl/Prop.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

void Check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        fprintf(stderr, "check failed at line %d\n", line);
        abort();
    }
}

// Reads little-endian values; past the end everything is zero.
struct Reader {
    const uint8_t* data;
    size_t size;
    void Take(void* out, size_t bytes) {
        size_t n = bytes < size ? bytes : size;
        if (n)
            memcpy(out, data, n);
        memset((uint8_t*)out + n, 0, bytes - n);
        data += n;
        size -= n;
    }
    template <class T>
    T Get() {
        T value;
        Take(&value, sizeof(value));
        return value;
    }
    // Never empty, so data() of a zero-length array still points at an element.
    template <class T>
    std::vector<T> Array(size_t count) {
        std::vector<T> values(count ? count : 1);
        if (count)
            Take(values.data(), count * sizeof(T));
        return values;
    }
    float F() { return Get<float>(); }
    Vec3 V() { return {F(), F(), F()}; }
    bool Empty() const { return size == 0; }
};

void Setup() {
    static bool s_done = [] {
        PropContextSet(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE));
        return true;
    }();
    (void)s_done;
}

}  // namespace
