#pragma once
// The body shared by the image-file targets: the probe and the loader must answer without
// stopping or reading or writing outside the data and the image, and an image that loads must
// write again into a file that loads to the same pixels.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

struct FuzzImgCodec {
    bool (*probe)(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels);
    bool (*load)(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                 void* const* levelSlots, const uint32_t* palette);
    bool (*save)(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                 unsigned levels, TArray<uint8_t>* fileData);
    bool multiLevel;    // the probe may report more than one level
    bool probedLoads;   // a file the probe accepts must load
    bool loadedSaves;   // an image that loaded must save
};

// Larger images are skipped: they take time, not new paths.
constexpr uint64_t FUZZ_IMAGE_CAP = 256 << 10;

static inline void FuzzCheck(bool condition) {
    if (!condition)
        abort();
}

static inline uint64_t FuzzImgLevelBytes(unsigned format, const Coord2u& dims, unsigned level) {
    return ImgCalcFormatLevelSize(format, dims, level);
}

static inline int FuzzImgFileOne(const FuzzImgCodec& codec, const uint8_t* data, size_t size) {
    unsigned format = 0, levels = 0;
    Coord2u dims = {0, 0};
    if (!codec.probe(data, size, &format, &dims, &levels))
        return 0;
    FuzzCheck(format < GR_FORMATS && dims.x && dims.y && levels >= 1);
    FuzzCheck(codec.multiLevel ? levels <= ImgCalcLevelCount(dims) : levels == 1);
    if (FuzzImgLevelBytes(format, dims, 0) > FUZZ_IMAGE_CAP)
        return 0;
    uint32_t* palette = nullptr;
    // Only the levels the probe reported: a load past them is a finding.
    void** image = ImgMemAlloc(format, dims, levels, &palette);
    FuzzCheck(image != nullptr);
    for (unsigned i = 0; i < levels; ++i)
        memset(image[i], 0, (size_t)FuzzImgLevelBytes(format, dims, i));
    bool loaded = codec.load(data, size, format, dims, levels, image, palette);
    FuzzCheck(loaded || !codec.probedLoads);
    TArray<uint8_t> file;
    bool saved = loaded && codec.save((const void* const*)image, palette, format, dims, levels, &file);
    FuzzCheck(saved || !loaded || !codec.loadedSaves);
    if (saved) {
        unsigned format2 = 0, levels2 = 0;
        Coord2u dims2 = {0, 0};
        FuzzCheck(codec.probe(file.Ptr(), file.Count(), &format2, &dims2, &levels2));
        FuzzCheck(format2 == format && dims2.x == dims.x && dims2.y == dims.y && levels2 == levels);
        uint32_t* palette2 = nullptr;
        void** again = ImgMemAlloc(format, dims, levels, &palette2);
        FuzzCheck(codec.load(file.Ptr(), file.Count(), format, dims, levels, again, palette2));
        for (unsigned i = 0; i < levels; ++i)
            FuzzCheck(!memcmp(image[i], again[i], (size_t)FuzzImgLevelBytes(format, dims, i)));
        FuzzCheck(!palette || !memcmp(palette, palette2, IMG_PALETTE_BYTES));
        MemFree(again);
    }
    MemFree(image);
    return 0;
}
