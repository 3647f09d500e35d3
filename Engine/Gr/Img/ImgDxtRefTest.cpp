// Our DXT encoder beside libsquish and stb_dxt on the same images: each encoder's RMSE,
// printed as a table. Our blocks are decoded by our decoder and also by libsquish's (the
// published rules): the two differ where this codec rounds the thirds and the midpoint.

#include "Engine/Gr/Img/ImgDxt.h"
#include "Tests/Support/TestSupport.h"

#include <squish.h>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include <math.h>
#include <random>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr unsigned SIZE = 128;

struct TestImage {
    const char* name;
    std::vector<uint8_t> rgba;  // R, G, B, A bytes
};

uint8_t Clamp(double c) {
    return (uint8_t)(c < 0 ? 0 : c > 255 ? 255 : c);
}

std::vector<TestImage> MakeImages() {
    std::vector<TestImage> images;
    std::mt19937 random(1);
    auto make = [&](const char* name, auto pixel) {
        TestImage image{name, std::vector<uint8_t>(SIZE * SIZE * 4)};
        for (unsigned y = 0; y < SIZE; ++y)
            for (unsigned x = 0; x < SIZE; ++x)
                pixel(&image.rgba[(y * SIZE + x) * 4], x, y);
        images.push_back(std::move(image));
    };
    make("gradient", [](uint8_t* p, unsigned x, unsigned y) {
        p[0] = Clamp(2.0 * x);
        p[1] = Clamp(255 - 2.0 * y);
        p[2] = Clamp(x + y);
        p[3] = Clamp(2.0 * (x ^ y));
    });
    make("shaded", [&](uint8_t* p, unsigned x, unsigned y) {
        double s = 0.5 + 0.3 * sin(x / 9.0) * cos(y / 13.0) + 0.2 * sin((x + y) / 31.0);
        double n = (double)(random() % 13) - 6;
        p[0] = Clamp(230 * s + n);
        p[1] = Clamp(180 * s + 30 + n);
        p[2] = Clamp(120 * s + 20 + n);
        p[3] = Clamp(255 * (0.5 + 0.5 * cos(x / 17.0)));
    });
    make("edges", [](uint8_t* p, unsigned x, unsigned y) {
        bool a = ((x / 5) + (y / 7)) % 2, b = (x * x + y * y) % 900 < 450;
        p[0] = a ? 220 : 30;
        p[1] = b ? 200 : 60;
        p[2] = a != b ? 180 : 10;
        p[3] = a ? 255 : 0;
    });
    make("noise", [&](uint8_t* p, unsigned, unsigned) {
        for (unsigned c = 0; c < 4; ++c)
            p[c] = (uint8_t)random();
    });
    return images;
}

void Gather(uint8_t block[64], const TestImage& image, unsigned bx, unsigned by) {
    for (unsigned r = 0; r < 4; ++r)
        memcpy(block + 16 * r, &image.rgba[((by + r) * SIZE + bx) * 4], 16);
}

// Our encoder on R, G, B, A bytes; DXT1 here codes colour only (alpha coding 0).
void EncodeOurs(uint8_t* out, const uint8_t rgba[64], bool dxt5) {
    uint32_t pixels[16];
    for (unsigned i = 0; i < 16; ++i)
        pixels[i] = (uint32_t)rgba[4 * i + 3] << 24 | rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
    uint32_t words[4];
    unsigned count;
    ImgDxtEncodeBlock(words, &count, pixels, dxt5 ? DXT_ALPHA_INTERP : DXT_ALPHA_NONE, DXT_VARIANT_PLAIN);
    memcpy(out, words, count * 4);
}

void DecodeOurs(uint8_t rgba[64], const uint8_t* block, bool dxt5) {
    uint32_t pixels[16];
    ImgDxtDecodeBlock(pixels, block, dxt5 ? DXT_ALPHA_INTERP : DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    for (unsigned i = 0; i < 16; ++i) {
        rgba[4 * i] = (uint8_t)(pixels[i] >> 16);
        rgba[4 * i + 1] = (uint8_t)(pixels[i] >> 8);
        rgba[4 * i + 2] = (uint8_t)pixels[i];
        rgba[4 * i + 3] = (uint8_t)(pixels[i] >> 24);
    }
}

enum Coder { OURS, OURS_PUBLISHED_DECODER, SQUISH, SQUISH_RANGE, STB, CODERS };
const char* const CODER_NAMES[CODERS] = {"ours", "ours, published decoder", "libsquish", "libsquish range fit",
                                         "stb_dxt"};

double Rmse(const TestImage& image, Coder coder, bool dxt5) {
    int flags = dxt5 ? squish::kDxt5 : squish::kDxt1;
    double sum = 0;
    unsigned count = 0;
    for (unsigned by = 0; by < SIZE; by += 4) {
        for (unsigned bx = 0; bx < SIZE; bx += 4) {
            uint8_t source[64], block[16], decoded[64];
            Gather(source, image, bx, by);
            // DXT1 is compared on opaque colour: libsquish would make low alphas transparent.
            for (unsigned i = 3; !dxt5 && i < 64; i += 4)
                source[i] = 255;
            if (coder == OURS || coder == OURS_PUBLISHED_DECODER)
                EncodeOurs(block, source, dxt5);
            else if (coder == STB)
                stb_compress_dxt_block(block, source, dxt5, STB_DXT_NORMAL);
            else
                squish::Compress(source, block, flags | (coder == SQUISH ? squish::kColourClusterFit : squish::kColourRangeFit));
            if (coder == OURS)
                DecodeOurs(decoded, block, dxt5);
            else
                squish::Decompress(decoded, block, flags);
            for (unsigned i = 0; i < 64; ++i) {
                if (!dxt5 && i % 4 == 3)
                    continue;
                double d = (double)source[i] - decoded[i];
                sum += d * d;
                ++count;
            }
        }
    }
    return sqrt(sum / count);
}

} // namespace

TEST(ImgDxtRef, ErrorBesideTheReferenceEncoders) {
    std::vector<TestImage> images = MakeImages();
    printf("%-6s %-10s", "", "image");
    for (const char* name : CODER_NAMES)
        printf(" %24s", name);
    printf("\n");
    for (bool dxt5 : {false, true}) {
        for (const TestImage& image : images) {
            double rmse[CODERS];
            printf("%-6s %-10s", dxt5 ? "DXT5" : "DXT1", image.name);
            for (unsigned c = 0; c < CODERS; ++c) {
                rmse[c] = Rmse(image, (Coder)c, dxt5);
                printf(" %24.3f", rmse[c]);
            }
            printf("\n");
            std::string what = std::string(dxt5 ? "DXT5 " : "DXT1 ") + image.name;
            RecordProperty((what + " ours").c_str(), std::to_string(rmse[OURS]));
            RecordProperty((what + " libsquish").c_str(), std::to_string(rmse[SQUISH]));
            RecordProperty((what + " stb_dxt").c_str(), std::to_string(rmse[STB]));
            // A line fit with one refinement sweep that weighs luma double: somewhat behind
            // libsquish's cluster fit in RGB error, near the fast encoders. A larger gap is a
            // fault, not a choice.
            EXPECT_LT(rmse[OURS], 1.3 * rmse[SQUISH] + 0.5) << what;
            EXPECT_LT(rmse[OURS], 1.25 * rmse[STB] + 0.5) << what;
            // The decoders differ by rounding only.
            EXPECT_NEAR(rmse[OURS], rmse[OURS_PUBLISHED_DECODER], 0.1 * rmse[OURS] + 0.2) << what;
        }
    }
}
