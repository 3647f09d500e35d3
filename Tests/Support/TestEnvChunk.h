#pragma once
// Environment chunks for the tests, written from the file format: the tables of groups, the
// global and local environments, tags and optional polygons.

#include <stdint.h>
#include <string>
#include <vector>

constexpr uint16_t TEST_ENV_NO_NAME = 0xFFFF;

std::string TestEnvCloud(uint8_t opacity, uint8_t terrainFade, uint32_t height, uint8_t scale, uint8_t speed,
                         uint16_t texture = TEST_ENV_NO_NAME);
std::string TestEnvPost(uint8_t level, uint8_t tintAmount, uint8_t tintLevel, uint8_t b, uint8_t g, uint8_t r);
std::string TestEnvHaze(uint8_t b, uint8_t g, uint8_t r, uint32_t start, uint32_t end, int32_t heightLow,
                        int32_t heightHigh);
std::string TestEnvLight(uint8_t sb, uint8_t sg, uint8_t sr, uint8_t secondaryIntensity, uint8_t b, uint8_t g,
                         uint8_t r, uint8_t intensity);
std::string TestEnvName(uint16_t name);
// sixteen: the 16-byte form, with hazeBias.
std::string TestEnvSky(uint8_t hazeDomeSize, const uint16_t textures[4], uint8_t hazeRange, uint16_t cloudSpeed1,
                       uint16_t cloudSpeed2, uint8_t sunSize, bool sixteen, uint8_t hazeBias = 0);
std::string TestEnvWater(uint8_t mode, uint8_t flags, const float floats[10], uint32_t absorptionColor,
                         uint32_t patternColor, uint16_t patternTexture = TEST_ENV_NO_NAME,
                         uint16_t perturbationTexture = TEST_ENV_NO_NAME);
std::string TestEnvWind(uint8_t azimuth, uint8_t elevation, uint8_t strength, uint8_t speed);

struct TestEnvLocal {
    uint16_t groups[8];
    int32_t x, y;
    uint32_t innerRadius, outerRadius;
};

struct TestEnvTagEntry {
    uint16_t id, envIndex;
    uint8_t flags;
};

struct TestEnvPolygon {
    uint16_t envIndex;
    std::vector<std::pair<float, float>> points;
};

struct TestEnvChunk {
    uint32_t magic = 0x92991030;
    uint32_t version = 0x00010010;
    // Raw elements of the cloud, post, haze, light, name, sky, water and wind tables.
    std::vector<std::string> tables[8];
    uint16_t globalGroups[8] = {};
    uint8_t angle = 32;
    std::vector<TestEnvLocal> locals;
    std::vector<TestEnvTagEntry> tags;
    bool withPolygons = false;
    std::vector<TestEnvPolygon> polygons;
    bool withEnd = true;
};

// One plain element in each table, sized for the version's sky form.
TestEnvChunk TestEnvChunkBasic(uint32_t version = 0x00010010);
std::string TestEnvChunkBytes(const TestEnvChunk& chunk);
