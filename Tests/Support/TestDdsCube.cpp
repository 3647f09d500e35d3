#include "Tests/Support/TestDdsCube.h"

namespace {

void Put(std::string* s, uint32_t v) {
    for (unsigned i = 0; i < 4; ++i)
        s->push_back((char)(v >> (8 * i)));
}

constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                   DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_RGB = 0x40;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS2_CUBEMAP_ALL = 0x200 | 0xFC00;

}  // namespace

std::string TestDdsCube(uint32_t side, const uint32_t faceColors[6], bool cube) {
    std::string s = "DDS ";
    Put(&s, 124);
    Put(&s, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT);
    Put(&s, side);
    Put(&s, side);
    Put(&s, side * 4);  // pitch
    Put(&s, 0);         // depth
    Put(&s, 0);         // mip levels: one
    for (unsigned i = 0; i < 11; ++i)
        Put(&s, 0);
    Put(&s, 32);
    Put(&s, DDPF_RGB | DDPF_ALPHAPIXELS);
    Put(&s, 0);  // no four-cc
    Put(&s, 32);
    Put(&s, 0x00FF0000);
    Put(&s, 0x0000FF00);
    Put(&s, 0x000000FF);
    Put(&s, 0xFF000000);
    Put(&s, DDSCAPS_TEXTURE | (cube ? DDSCAPS_COMPLEX : 0));
    Put(&s, cube ? DDSCAPS2_CUBEMAP_ALL : 0);
    Put(&s, 0);
    Put(&s, 0);
    Put(&s, 0);
    for (unsigned f = 0; f < (cube ? 6u : 1u); ++f)
        for (uint32_t i = 0; i < side * side; ++i)
            Put(&s, faceColors[f]);
    return s;
}
