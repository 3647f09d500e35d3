#include "Engine/Gr/GrTextureDriver.h"

#include "Engine/Gr/GrDdiServices.h"

void GrTextureReadDesc(const IGrDdiServices& services, uint32_t textureId, uint32_t* type, uint32_t* width,
                       uint32_t* height, uint32_t* levels, uint32_t* flags) {
    *type = services.textureIdGetType(textureId);
    uint32_t dims[2] = {0, 0};
    services.textureGetDesc(textureId, dims, levels, flags);
    *width = dims[0];
    *height = dims[1];
}

uint32_t GrTextureFirstLevel(uint32_t detail, bool reduceLess, uint32_t levels) {
    uint32_t skip = detail > 0 && reduceLess ? detail - 1 : detail;
    uint32_t last = levels ? levels - 1 : 0;
    return skip < last ? skip : last;
}

uint32_t GrTextureByteEstimate(uint32_t width, uint32_t height, uint32_t bits, uint32_t levels, uint32_t firstLevel) {
    uint32_t f = levels > 1 ? firstLevel : 0;
    uint32_t w = width >> f ? width >> f : 1, h = height >> f ? height >> f : 1;
    uint64_t bytes = (uint64_t)h * w * bits / 8;
    return (uint32_t)(levels > 1 ? bytes * 4 / 3 : bytes);
}

bool GrTextureRecreatesBefore(bool targetA, bool priorityA, uint32_t bytesA, bool targetB, bool priorityB,
                              uint32_t bytesB) {
    if (targetA != targetB)
        return targetA;
    if (priorityA != priorityB)
        return priorityA;
    return bytesA > bytesB;
}
