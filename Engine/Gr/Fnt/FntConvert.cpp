#include "Engine/Gr/Fnt/FntConvert.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/Fnt/FntRamp.h"

namespace {

using ConverterHash = THash<FntConverter, FntConverterKey>;

ConverterHash& ConverterTable() {
    static ConverterHash s_converterHash(&FntConverter::m_hashLink);
    return s_converterHash;
}

inline uint32_t Black(uint32_t level, uint32_t coverage) {
    return FONT_RAMP_BLENDED_BLACK + 256 * level + coverage;
}

// One loop per output size and effect; Pixel gives the ramp index of the band pixel at
// (x, y) and is inlined into it.
template <class Out, uint32_t EFFECTS, class Pixel>
class CFntConverter : public FntConverter {
public:
    CFntConverter() {
        m_bytesPerPixel = sizeof(Out);
        m_effects = EFFECTS;
        ConverterTable().Add(this);
    }
    ~CFntConverter() override { ConverterTable().Unlink(this); }

    void Convert(void* dest, uint32_t destPitch, const uint8_t* band, FntDims dims,
                 const CFontRamp* ramp) const override {
        const uint32_t* r = ramp->m_ramp;
        Out* row = static_cast<Out*>(dest);
        for (uint32_t y = 0; y < dims.y; ++y, row += destPitch)
            for (uint32_t x = 0; x < dims.x; ++x)
                row[x] = (Out)r[Pixel::Index(band, dims, x, y)];
    }
};

struct Plain {
    static uint32_t Index(const uint8_t* band, FntDims dims, uint32_t x, uint32_t y) {
        return band[y * dims.x + x];
    }
};

struct Bold {
    static uint32_t Index(const uint8_t* band, FntDims dims, uint32_t x, uint32_t y) {
        const uint8_t* p = band + y * dims.x + x;
        return x > 0 && p[-1] > p[0] ? p[-1] : p[0];
    }
};

struct Invert {
    static uint32_t Index(const uint8_t* band, FntDims dims, uint32_t x, uint32_t y) {
        return 255u - band[y * dims.x + x];
    }
};

// Sum of the coverages within radius of (x, y), inside the band.
inline uint32_t NeighbourSum(const uint8_t* band, FntDims dims, uint32_t x, uint32_t y, uint32_t radius) {
    uint32_t x0 = x >= radius ? x - radius : 0;
    uint32_t y0 = y >= radius ? y - radius : 0;
    uint32_t x1 = x + radius < dims.x ? x + radius : dims.x - 1;
    uint32_t y1 = y + radius < dims.y ? y + radius : dims.y - 1;
    uint32_t sum = 0;
    for (uint32_t j = y0; j <= y1; ++j)
        for (uint32_t i = x0; i <= x1; ++i)
            sum += band[j * dims.x + i];
    return sum;
}

struct Outline {
    static uint32_t Index(const uint8_t* band, FntDims dims, uint32_t x, uint32_t y) {
        uint32_t c = band[y * dims.x + x];
        uint32_t sum = NeighbourSum(band, dims, x, y, 1);
        if (sum >= 512)
            return Black(15, c);
        if (sum >= 2)
            return Black(sum / 32, c);
        return c;
    }
};

struct OutlineSoft {
    static uint32_t Index(const uint8_t* band, FntDims dims, uint32_t x, uint32_t y) {
        uint32_t c = band[y * dims.x + x];
        uint32_t t = NeighbourSum(band, dims, x, y, 2) / 12;
        if (t >= 256)
            return Black(15, c);
        if (t >= 1)
            return Black(t / 16, c);
        return c;
    }
};

struct Shadow {
    static uint32_t Index(const uint8_t* band, FntDims dims, uint32_t x, uint32_t y) {
        uint32_t c = band[y * dims.x + x];
        if (x > 0 && y > 0) {
            uint32_t k = band[(y - 1) * dims.x + x - 1];
            if (k)
                return Black(k / 16, c);
        }
        return c;
    }
};

struct ShadowUpLeft {
    static uint32_t Index(const uint8_t* band, FntDims dims, uint32_t x, uint32_t y) {
        uint32_t c = band[y * dims.x + x];
        if (x + 1 < dims.x && y + 1 < dims.y) {
            uint32_t k = band[(y + 1) * dims.x + x + 1];
            if (k)
                return Black(k / 16, c);
        }
        return c;
    }
};

// Filled on first use: static converters of their own would be dropped by the linker from
// the static library.
const ConverterHash& ConverterRegistry() {
    static const bool s_filled = [] {
        static CFntConverter<uint8_t, 0, Plain> s_plain1;
        static CFntConverter<uint16_t, 0, Plain> s_plain2;
        static CFntConverter<uint32_t, 0, Plain> s_plain4;
        static CFntConverter<uint16_t, GR_FONT_BOLD, Bold> s_bold2;
        static CFntConverter<uint8_t, GR_FONT_INVERT, Invert> s_invert1;
        static CFntConverter<uint16_t, GR_FONT_INVERT, Invert> s_invert2;
        static CFntConverter<uint32_t, GR_FONT_INVERT, Invert> s_invert4;
        static CFntConverter<uint16_t, GR_FONT_OUTLINE, Outline> s_outline2;
        static CFntConverter<uint8_t, GR_FONT_SHADOW, Shadow> s_shadow1;
        static CFntConverter<uint16_t, GR_FONT_SHADOW, Shadow> s_shadow2;
        static CFntConverter<uint32_t, GR_FONT_SHADOW, Shadow> s_shadow4;
        static CFntConverter<uint16_t, GR_FONT_SHADOW_UP_LEFT, ShadowUpLeft> s_shadowUpLeft2;
        static CFntConverter<uint16_t, GR_FONT_OUTLINE_SOFT, OutlineSoft> s_outlineSoft2;
        return true;
    }();
    (void)s_filled;
    return ConverterTable();
}

}  // namespace

const FntConverter* FntConvertFind(uint32_t bytesPerPixel, uint32_t effects) {
    return ConverterRegistry().Find(FntConverterKey{bytesPerPixel, effects});
}

void FontConvert(uint8_t* const* pageLevels, FntDims position, uint32_t pageWidth, const uint8_t* const* bandLevels,
                 FntDims bandDims, uint32_t levelCount, uint32_t effects, const CFontRamp* ramp,
                 uint32_t bytesPerPixel) {
    const uint32_t destWidth = pageWidth;
    ASSERT(destWidth >= bandDims.x);
    const uint32_t key = effects & GR_FONT_CONVERT_MASK;
    const FntConverter* conv = FntConvertFind(bytesPerPixel, key);
    if (!conv) {
        LogWrite(LOG_TYPE_ERROR, "FontConvert(): No converter available for effects 0x%x", key);
        conv = FntConvertFind(bytesPerPixel, 0);
    }
    ASSERT(conv);
    for (uint32_t i = 0; i < levelCount; ++i) {
        const uint32_t pitch = pageWidth >> i ? pageWidth >> i : 1;
        uint8_t* dest = pageLevels[i] + (size_t)bytesPerPixel * ((position.y >> i) * pitch + (position.x >> i));
        const FntDims dims = {bandDims.x >> i ? bandDims.x >> i : 1, bandDims.y >> i ? bandDims.y >> i : 1};
        conv->Convert(dest, pitch, bandLevels[i], dims, ramp);
    }
}
