// Draws the download windows' pictures and writes them into a folder (normally this one):
//   DnPictureMake Client/Download/Pictures
// Everything is drawn here from shapes, noise and a built-in block font, so the pictures are
// the project's own. The output is committed; the build embeds it (Embed.py). The BC1
// pictures are encoded with the image library's block encoder and compressed with the
// program's compressor, as the windows read them.

#include "Base/Compress/CmpApi.h"
#include "Engine/Gr/Img/ImgDxt.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#include <stb/stb_easy_font.h>
#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>
#pragma GCC diagnostic pop

namespace {

struct Rgba {
    float r, g, b, a;
};

struct Canvas {
    int w, h;
    std::vector<Rgba> px;
    Canvas(int width, int height, Rgba fill = {0, 0, 0, 0}) : w(width), h(height), px((size_t)width * height, fill) {}
    Rgba& At(int x, int y) { return px[(size_t)y * w + x]; }
    // Source-over with the colour's own alpha times coverage.
    void Over(int x, int y, Rgba c, float coverage) {
        if (x < 0 || y < 0 || x >= w || y >= h || coverage <= 0)
            return;
        Rgba& d = At(x, y);
        float a = c.a * coverage;
        float outA = a + d.a * (1 - a);
        if (outA <= 0)
            return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
        d.a = outA;
    }
    std::vector<uint8_t> Bytes(int channels) const {
        std::vector<uint8_t> out;
        for (const Rgba& p : px) {
            const float v[4] = {p.r, p.g, p.b, p.a};
            for (int c = 0; c < channels; ++c)
                out.push_back((uint8_t)lroundf(fminf(fmaxf(v[c], 0.f), 1.f) * 255.f));
        }
        return out;
    }
};

Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Hex(uint32_t rgb, float a = 1) {
    return {(rgb >> 16 & 255) / 255.f, (rgb >> 8 & 255) / 255.f, (rgb & 255) / 255.f, a};
}

// Coverage of text in the block font: each glyph is made of axis-aligned bars, filled at
// four by four samples per pixel.
std::vector<float> TextMask(int w, int h, const char* text, float x, float y, float scale, float slant) {
    std::vector<char> buffer(200000);
    std::string copy = text;
    stb_easy_font_spacing(0.6f);
    int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer.data(), (int)buffer.size());
    std::vector<float> mask((size_t)w * h, 0.f);
    for (int q = 0; q < quads; ++q) {
        const float* v = (const float*)(buffer.data() + q * 64);
        float x0 = v[0], y0 = v[1], x1 = v[8], y1 = v[9];
        float top = y + y0 * scale, bottom = y + y1 * scale;
        for (int py = (int)floorf(top); py <= (int)ceilf(bottom); ++py) {
            if (py < 0 || py >= h)
                continue;
            for (int sy = 0; sy < 4; ++sy) {
                float fy = py + (sy + 0.5f) / 4;
                if (fy < top || fy >= bottom)
                    continue;
                // The slant leans the letters forward, more towards their tops.
                float shift = (y + 8 * scale - fy) * slant;
                float left = x + x0 * scale + shift, right = x + x1 * scale + shift;
                for (int px = (int)floorf(left); px <= (int)ceilf(right); ++px) {
                    if (px < 0 || px >= w)
                        continue;
                    for (int sx = 0; sx < 4; ++sx) {
                        float fx = px + (sx + 0.5f) / 4;
                        if (fx >= left && fx < right)
                            mask[(size_t)py * w + px] = fminf(1.f, mask[(size_t)py * w + px] + 1.f / 16);
                    }
                }
            }
        }
    }
    return mask;
}

float TextWidth(const char* text, float scale) {
    std::string copy = text;
    stb_easy_font_spacing(0.6f);
    return stb_easy_font_width(copy.data()) * scale;
}

std::vector<float> Dilate(const std::vector<float>& mask, int w, int h, int radius) {
    std::vector<float> out(mask.size(), 0.f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float best = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h || dx * dx + dy * dy > radius * radius + radius)
                        continue;
                    best = fmaxf(best, mask[(size_t)sy * w + sx]);
                }
            out[(size_t)y * w + x] = best;
        }
    return out;
}

std::vector<float> Blur(const std::vector<float>& mask, int w, int h, int radius) {
    std::vector<float> tmp(mask.size()), out(mask.size());
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<float>& in = pass ? tmp : mask;
        std::vector<float>& to = pass ? out : tmp;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int d = -radius; d <= radius; ++d) {
                    int sx = pass ? x : x + d, sy = pass ? y + d : y;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                        sum += in[(size_t)sy * w + sx];
                }
                to[(size_t)y * w + x] = sum / (2 * radius + 1);
            }
    }
    return out;
}

// A lettering: shadow, dark outline, then the face in a vertical gradient.
void Letter(Canvas* c, const char* text, float y, float scale, Rgba topColour, Rgba bottomColour, Rgba outline,
            int outlineRadius, float shadow) {
    float x = (c->w - TextWidth(text, scale)) / 2;
    std::vector<float> face = TextMask(c->w, c->h, text, x, y, scale, 0.12f);
    std::vector<float> edge = Dilate(face, c->w, c->h, outlineRadius);
    if (shadow > 0) {
        std::vector<float> soft = Blur(Dilate(face, c->w, c->h, outlineRadius + 2), c->w, c->h, outlineRadius + 3);
        for (int py = 0; py < c->h; ++py)
            for (int px = 0; px < c->w; ++px)
                c->Over(px, py, {0, 0, 0, shadow}, soft[(size_t)py * c->w + px]);
    }
    float glyphTop = y, glyphBottom = y + 7 * scale;
    for (int py = 0; py < c->h; ++py)
        for (int px = 0; px < c->w; ++px) {
            c->Over(px, py, outline, edge[(size_t)py * c->w + px]);
            float t = fminf(fmaxf((py - glyphTop) / (glyphBottom - glyphTop), 0.f), 1.f);
            c->Over(px, py, Mix(topColour, bottomColour, t), face[(size_t)py * c->w + px]);
        }
}

uint32_t s_random = 0x2545F491;
float Random() {
    s_random = s_random * 1664525u + 1013904223u;
    return (s_random >> 8) / 16777216.f;
}

Canvas Background() {
    Canvas c(640, 400);
    Rgba zenith = Hex(0x0B1026), dusk = Hex(0x3A2E5C), glow = Hex(0xC0704A);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            float t = y / 260.f;
            Rgba sky = t < 0.75f ? Mix(zenith, dusk, t / 0.75f) : Mix(dusk, glow, fminf((t - 0.75f) / 0.25f, 1.f));
            c.At(x, y) = sky;
        }
    for (int i = 0; i < 260; ++i) {
        int x = (int)(Random() * c.w), y = (int)(Random() * 190);
        float bright = 0.3f + 0.7f * Random();
        c.Over(x, y, {1, 1, 0.92f, 1}, bright * (1 - y / 220.f));
    }
    // A moon with a soft halo.
    for (int y = 0; y < 120; ++y)
        for (int x = 440; x < 560; ++x) {
            float d = hypotf(x - 500.f, y - 62.f);
            c.Over(x, y, Hex(0xF4EBD0), fminf(fmaxf(17.f - d, 0.f), 1.f));
            c.Over(x, y, Hex(0xF4EBD0), 0.25f * expf(-d * d / 900.f));
        }
    // Ridges, lighter and hazier far away, near black in front where the text sits.
    const struct {
        float base, height, freq;
        uint32_t colour;
        int seed;
    } ridges[] = {{205, 70, 0.006f, 0x2B2A4A, 1}, {245, 60, 0.011f, 0x1D1C33, 2}, {292, 55, 0.017f, 0x111020, 3},
                  {340, 40, 0.025f, 0x08080F, 4}};
    for (const auto& r : ridges)
        for (int x = 0; x < c.w; ++x) {
            float n = stb_perlin_fbm_noise3(x * r.freq, (float)r.seed * 7.3f, 0.5f, 2.0f, 0.5f, 5);
            float top = r.base - r.height * (0.5f + n);
            for (int y = (int)top; y < c.h; ++y)
                c.Over(x, y, Hex(r.colour), fminf(y + 1 - top, 1.f));
        }
    // Pines along the front ridge.
    for (int i = 0; i < 60; ++i) {
        float x = Random() * c.w, height = 14 + Random() * 22;
        float n = stb_perlin_fbm_noise3(x * 0.025f, 4 * 7.3f, 0.5f, 2.0f, 0.5f, 5);
        float base = 340 - 40 * (0.5f + n) + 6;
        for (int y = (int)(base - height); y < (int)base; ++y) {
            float half = (y - (base - height)) / height * height * 0.22f;
            for (int px = (int)(x - half); px <= (int)(x + half); ++px)
                c.Over(px, y, Hex(0x05050A), 1);
        }
    }
    return c;
}

Canvas Title() {
    Canvas c(740, 250);
    Letter(&c, "TARNWOLD", 34, 12.f, Hex(0xFFF1B8), Hex(0xC27A22), Hex(0x241406), 4, 0.7f);
    Letter(&c, "QUELLANE", 160, 6.f, Hex(0xE8E4D8), Hex(0x9AA4C0), Hex(0x10121E), 2, 0.5f);
    return c;
}

Canvas Fill() {
    Canvas c(512, 32);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            float t = x / (float)(c.w - 1);
            Rgba base = Mix(Hex(0x2C6E7A), Hex(0xD7A441), t);
            float shine = 0.35f * expf(-powf((y - 9.f) / 6.f, 2.f));
            bool stripe = ((x + y) / 8) % 2 == 0;
            Rgba p = Mix(base, {1, 1, 1, 1}, shine);
            if (stripe)
                p = Mix(p, {0, 0, 0, 1}, 0.12f);
            if (y == 0 || y == c.h - 1)
                p = Mix(p, {0, 0, 0, 1}, 0.45f);
            c.At(x, y) = p;
        }
    return c;
}

Canvas Logo(bool east) {
    Canvas c(228, 68);
    if (east) {
        // A band behind the lettering, as the East-Asian editions carry.
        for (int y = 10; y < 58; ++y)
            for (int x = 6; x < 222; ++x)
                c.Over(x, y, Hex(y < 14 || y > 53 ? 0xC8A040 : 0x5A1420), 1);
        Letter(&c, "TARNWOLD", 17, 3.6f, Hex(0xFFF1B8), Hex(0xE0B050), Hex(0x200808), 1, 0);
    } else {
        Letter(&c, "TARNWOLD", 6, 4.0f, Hex(0xFFF1B8), Hex(0xC27A22), Hex(0x241406), 2, 0);
        Letter(&c, "QUELLANE", 46, 2.0f, Hex(0xE8E4D8), Hex(0x9AA4C0), Hex(0x10121E), 1, 0);
    }
    return c;
}

Canvas Folder() {
    Canvas c(16, 16);
    for (int y = 2; y < 14; ++y)
        for (int x = 1; x < 15; ++x) {
            bool tab = y < 4 && x < 7;
            bool body = y >= 4;
            if (!tab && !body)
                continue;
            bool edge = x == 1 || x == 14 || y == 13 || (tab && y == 2) || (body && y == 4 && x >= 7);
            c.At(x, y) = edge ? Hex(0x7A5A10) : Mix(Hex(0xF8D868), Hex(0xD8A830), (y - 2) / 12.f);
        }
    return c;
}

Canvas Side() {
    Canvas c(96, 240);
    // A watchtower against a dusk band, its window lit.
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            c.At(x, y) = Mix(Hex(0x141A33), Hex(0x5A3A50), y / 239.f);
    for (int y = 40; y < 240; ++y) {
        float half = 14 + (y - 40) * 0.06f;
        for (int x = (int)(48 - half); x <= (int)(48 + half); ++x)
            c.Over(x, y, Hex(0x0A0A12), 1);
    }
    for (int x = 28; x < 69; x += 8)
        for (int y = 28; y < 40; ++y)
            for (int d = 0; d < 5; ++d)
                c.Over(x + d, y, Hex(0x0A0A12), 1);
    for (int y = 70; y < 86; ++y)
        for (int x = 44; x < 52; ++x)
            c.Over(x, y, Hex(0xF0B050), 1);
    return c;
}

bool WriteFile(const std::string& path, const void* data, size_t bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, bytes, f) == bytes;
    return fclose(f) == 0 && ok;
}

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back((uint8_t)(v >> (8 * i)));
}

// Rows of BC1 blocks, a pixel below half alpha left transparent; then compressed.
bool WritePicture(const std::string& path, const Canvas& c) {
    std::vector<uint8_t> rgba = c.Bytes(4), blocks;
    for (int by = 0; by < c.h; by += 4)
        for (int bx = 0; bx < c.w; bx += 4) {
            uint32_t pixels[DXT_BLOCK_PIXELS];
            for (int i = 0; i < 16; ++i) {
                const uint8_t* p = rgba.data() + ((size_t)(by + i / 4) * c.w + bx + i % 4) * 4;
                pixels[i] = (uint32_t)p[3] << 24 | p[0] << 16 | p[1] << 8 | p[2];
            }
            uint32_t words[2 * DXT_HALF_WORDS];
            unsigned count = 0;
            ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
            for (unsigned w = 0; w < count; ++w)
                PutU32(&blocks, words[w]);
        }
    std::vector<uint8_t> packed(blocks.size());
    size_t packedBytes = 0;
    CmpCompress(packed.data(), &packedBytes, blocks.data(), blocks.size(), nullptr, 0, 0);
    std::vector<uint8_t> file;
    PutU32(&file, (uint32_t)c.w);
    PutU32(&file, (uint32_t)c.h);
    PutU32(&file, (uint32_t)packedBytes);
    PutU32(&file, (uint32_t)blocks.size());
    file.insert(file.end(), packed.begin(), packed.begin() + (ptrdiff_t)packedBytes);
    return WriteFile(path, file.data(), file.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    stbi_write_png_compression_level = 9;
    bool ok = true;
    Canvas background = Background();
    ok &= stbi_write_jpg((folder + "/Background.jpg").c_str(), background.w, background.h, 3,
                         background.Bytes(3).data(), 88) != 0;
    Canvas title = Title();
    ok &= stbi_write_png((folder + "/Title.png").c_str(), title.w, title.h, 4, title.Bytes(4).data(), title.w * 4) != 0;
    Canvas fill = Fill();
    ok &= stbi_write_png((folder + "/Fill.png").c_str(), fill.w, fill.h, 4, fill.Bytes(4).data(), fill.w * 4) != 0;
    ok &= WritePicture(folder + "/Logo.dnpic", Logo(false));
    ok &= WritePicture(folder + "/LogoEast.dnpic", Logo(true));
    ok &= WritePicture(folder + "/Folder.dnpic", Folder());
    ok &= WritePicture(folder + "/Side.dnpic", Side());
    if (!ok)
        fprintf(stderr, "a picture could not be written into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
