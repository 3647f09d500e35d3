#include "Engine/Gr/Fnt/FntRamp.h"

#include <string.h>

namespace {

using RampHash = THash<CFontRamp, CFontRampKey>;

// Frees what is left at exit.
struct RampCache {
    RampHash m_hash{&CFontRamp::m_hashLink};
    unsigned m_count = 0;

    ~RampCache() { FreeAll(); }
    void Free(CFontRamp* ramp) {
        m_hash.Unlink(ramp);
        delete ramp;
        --m_count;
    }
    void FreeAll() {
        while (CFontRamp* ramp = m_hash.Head())
            Free(ramp);
    }
};

RampCache& Cache() {
    static RampCache s_cache;
    return s_cache;
}

uint32_t KeepArgb(int32_t, uint32_t argb) {
    return argb;
}

FntPixelConvertFunc s_convert = KeepArgb;

struct Rgb {
    int c[3];  // red, green, blue
};

uint32_t Pack(uint32_t alpha, const Rgb& rgb) {
    return alpha << 24 | (uint32_t)rgb.c[0] << 16 | (uint32_t)rgb.c[1] << 8 | (uint32_t)rgb.c[2];
}

}  // namespace

unsigned CFontRampKey::GetHash() const {
    unsigned sum = (unsigned)m_format;
    for (uint8_t b : m_color)
        sum += b;
    return sum + m_transparentLevel + m_opaqueLevel + m_colorLevel + m_highlightLevel;
}

bool CFontRampKey::operator==(const CFontRampKey& other) const {
    return m_format == other.m_format && !memcmp(m_color, other.m_color, sizeof(m_color)) &&
           m_transparentLevel == other.m_transparentLevel && m_opaqueLevel == other.m_opaqueLevel &&
           m_colorLevel == other.m_colorLevel && m_highlightLevel == other.m_highlightLevel;
}

void FntRampSetConverter(FntPixelConvertFunc convert) {
    s_convert = convert ? convert : KeepArgb;
}

void FntRampBuild(CFontRamp* ramp) {
    const int t = ramp->m_transparentLevel;
    const int o = ramp->m_opaqueLevel;
    const int kc = ramp->m_colorLevel;
    const int h = ramp->m_highlightLevel;
    const int a = ramp->m_color[3];
    const Rgb color = {{ramp->m_color[2], ramp->m_color[1], ramp->m_color[0]}};
    Rgb dark, bright;
    for (int i = 0; i < 3; ++i) {
        // A colour level of 0 leaves nothing to scale by: the dark colour is black.
        dark.c[i] = kc ? color.c[i] * (o < kc ? o : kc) / kc : 0;
        int other = color.c[(i + 1) % 3] > color.c[(i + 2) % 3] ? color.c[(i + 1) % 3] : color.c[(i + 2) % 3];
        int b = (5 * color.c[i] + other) / 3;
        bright.c[i] = b < 255 ? b : 255;
    }
    uint32_t alpha[256];
    Rgb shade[256];
    for (int k = 0; k < 256; ++k) {
        alpha[k] = k <= t ? 0 : k < o ? (uint32_t)((k - t) * a / (o - t)) : (uint32_t)a;
        Rgb& s = shade[k];
        for (int i = 0; i < 3; ++i) {
            if (k <= o)
                s.c[i] = dark.c[i];
            else if (k <= kc)
                s.c[i] = dark.c[i] + (color.c[i] - dark.c[i]) * (k - o) / (kc - o);
            else if (k < h)
                s.c[i] = color.c[i] + (bright.c[i] - color.c[i]) * (k - kc) / (h - kc);
            else
                s.c[i] = bright.c[i];
        }
        ramp->m_ramp[FONT_RAMP_NORMAL + k] = s_convert(ramp->m_format, Pack(alpha[k], s));
    }
    for (unsigned n = 0; n < FONT_RAMP_BLACK_LEVELS; ++n) {
        uint32_t black = alpha[16 * n];
        uint32_t* out = ramp->m_ramp + FONT_RAMP_BLENDED_BLACK + 256 * n;
        for (int k = 0; k < 256; ++k) {
            // The glyph pixel over black: the alphas combine, the colour darkens by the share
            // the glyph keeps.
            uint32_t u = (255 - black) * (255 - alpha[k]) / 255;
            uint32_t blended = 255 - u;
            Rgb s = shade[k];
            if (blended)
                for (int i = 0; i < 3; ++i)
                    s.c[i] = (int)((uint32_t)s.c[i] * alpha[k] / blended);
            out[k] = s_convert(ramp->m_format, Pack(blended, s));
        }
    }
}

const CFontRamp* FntRampGet(int32_t format, uint32_t color, uint8_t transparentLevel, uint8_t opaqueLevel,
                            uint8_t colorLevel, uint8_t highlightLevel) {
    CFontRampKey key;
    key.m_format = format;
    for (int i = 0; i < 4; ++i)
        key.m_color[i] = (uint8_t)(color >> (8 * i));
    key.m_transparentLevel = transparentLevel;
    key.m_opaqueLevel = opaqueLevel;
    key.m_colorLevel = colorLevel;
    key.m_highlightLevel = highlightLevel;
    RampCache& cache = Cache();
    if (CFontRamp* ramp = cache.m_hash.Find(key)) {
        ramp->m_age = 0;
        return ramp;
    }
    CFontRamp* ramp = new CFontRamp;
    static_cast<CFontRampKey&>(*ramp) = key;
    ramp->m_age = 0;
    FntRampBuild(ramp);
    cache.m_hash.Add(ramp);
    ++cache.m_count;
    return ramp;
}

void FntRampAge(bool freeAll) {
    RampCache& cache = Cache();
    if (freeAll) {
        cache.FreeAll();
        return;
    }
    CFontRamp* ramp = cache.m_hash.Head();
    while (ramp) {
        CFontRamp* next = cache.m_hash.Next(ramp);
        if (++ramp->m_age > FONT_RAMP_MAX_AGE)
            cache.Free(ramp);
        ramp = next;
    }
}

unsigned FntRampGetCount() {
    return Cache().m_count;
}
