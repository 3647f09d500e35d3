#pragma once
// An image level of random bytes (and a random palette for paletted formats) for the
// converter benchmarks.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stddef.h>
#include <stdint.h>

struct BenchImage {
    void** bits;
    uint32_t* palette;
    size_t bytes;

    BenchImage(unsigned format, Coord2u dims, uint32_t seed);
    BenchImage(const BenchImage&) = delete;
    BenchImage& operator=(const BenchImage&) = delete;
    ~BenchImage();
};
