#include "Engine/Gr/Img/ImgUnpack.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Img/ImgDxt.h"

using UnpackHash = THash<CImgUnpack, ImgUnpackKey>;

static UnpackHash& UnpackTable() {
    static UnpackHash s_unpackHash(&CImgUnpack::m_hashLink);
    return s_unpackHash;
}

CImgUnpack::CImgUnpack(unsigned format, unsigned flag) : ImgUnpackKey{format, flag} {
    UnpackTable().Add(this);
}

static uint32_t UnpackAlpha(uint32_t alpha, unsigned flag) {
    if (flag)
        return alpha >= 128 ? 255 : 2 * alpha;
    return alpha >= 128 ? 2 * (alpha - 128) : 0;
}

class CUnpackArgb8888 : public CImgUnpack {
public:
    explicit CUnpackArgb8888(unsigned flag) : CImgUnpack(GR_FORMAT_ARGB_8888, flag) {}

    void Unpack(void* levelBits, const Coord2u& dims) const override {
        uint32_t* pixels = (uint32_t*)levelBits;
        uint64_t count = (uint64_t)dims.x * dims.y;
        for (uint64_t i = 0; i < count; ++i)
            pixels[i] = (pixels[i] & 0x00FFFFFF) | UnpackAlpha(pixels[i] >> 24, m_flag) << 24;
    }
};

class CUnpackDxt5 : public CImgUnpack {
public:
    explicit CUnpackDxt5(unsigned flag) : CImgUnpack(GR_FORMAT_DXT5, flag) {}

    void Unpack(void* levelBits, const Coord2u& dims) const override {
        constexpr unsigned blockBytes = 2 * DXT_HALF_BYTES;
        uint64_t blocks = (uint64_t)((dims.x + 3ull) / 4) * ((dims.y + 3ull) / 4);
        uint8_t* block = (uint8_t*)levelBits;
        for (uint64_t b = 0; b < blocks; ++b, block += blockBytes) {
            // A first end value of 0 stays as it is.
            if (!block[0])
                continue;
            uint32_t pixels[DXT_BLOCK_PIXELS] = {};
            ImgDxtDecodeInterpAlpha(pixels, block);
            for (uint32_t& pixel : pixels)
                pixel = UnpackAlpha(pixel >> 24, m_flag) << 24;
            ImgDxtEncodeInterpAlpha(block, pixels);
        }
    }
};

// Filled on first use: static objects in a library that nothing else names would be
// dropped by the linker. The first call is serialised by the language.
static const UnpackHash& UnpackRegistry() {
    static const bool s_filled = [] {
        UnpackTable();
        static CUnpackArgb8888 s_argbLower(1);
        static CUnpackArgb8888 s_argbUpper(0);
        static CUnpackDxt5 s_dxt5Lower(1);
        static CUnpackDxt5 s_dxt5Upper(0);
        return true;
    }();
    (void)s_filled;
    return UnpackTable();
}

void ImgUnpackLevels(void* const* bits, unsigned format, const Coord2u& dims, unsigned levels, unsigned flag) {
    const CImgUnpack* unpack = UnpackRegistry().Find(ImgUnpackKey{format, flag});
    ASSERT(unpack);
    Coord2u level = dims;
    for (unsigned l = 0; l < levels; ++l) {
        unpack->Unpack(bits[l], level);
        level.x = level.x > 1 ? level.x >> 1 : 1;
        level.y = level.y > 1 ? level.y >> 1 : 1;
    }
}
