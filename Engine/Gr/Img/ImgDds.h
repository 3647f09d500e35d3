#pragma once
// DirectDraw surface files: mip chains stored level after level exactly as image memory
// holds them, so reading and writing are header checks and copies. A cube map holds six
// faces one after another, each with all its levels.
//
// Files come from the archive and from users: the probe checks that every level it reports
// lies in the data, for all six faces of a cube map.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stddef.h>
#include <stdint.h>

template <class T>
class TArray;

enum : unsigned {
    IMG_DDS_PLAIN = 0,
    IMG_DDS_VOLUME = 1,
    IMG_DDS_CUBE = 2,
};

// Gives the format, dims, the levels the data holds (of those the header declares, within a
// full chain) and the surface kind IMG_DDS_*. A volume reads as its first slice. A header
// that passes its checks is refused with a logged error when a side is beyond
// IMG_FILE_MAX_SIDE or the data does not hold level 0 (of all six faces of a cube map).
bool ImgDdsProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels, unsigned* kind);
// Copies the first levels into an image the caller allocated for what the probe gave; the
// palette must be null. False when the levels do not lie in the data.
bool ImgDdsLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                void* const* levelSlots, const uint32_t* palette);
// The six faces in file order, each into its own slot array. False when the six faces do
// not lie in the data.
bool ImgDdsLoadCube(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                    void* const* const* faceSlots);

// The writer of the extension "dds"; false for a paletted format. The palette is not used.
bool ImgDdsSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                unsigned levels, TArray<uint8_t>* fileData);
