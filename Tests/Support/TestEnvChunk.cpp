#include "Tests/Support/TestEnvChunk.h"

#include "Tests/Support/TestMapFile.h"

std::string TestEnvCloud(uint8_t opacity, uint8_t terrainFade, uint32_t height, uint8_t scale, uint8_t speed,
                         uint16_t texture) {
    return TestMapBytes().U8(opacity).U8(terrainFade).U32(height).U8(scale).U8(speed).U16(texture);
}

std::string TestEnvPost(uint8_t level, uint8_t tintAmount, uint8_t tintLevel, uint8_t b, uint8_t g, uint8_t r) {
    return TestMapBytes().U8(level).U8(tintAmount).U8(tintLevel).U8(b).U8(g).U8(r);
}

std::string TestEnvHaze(uint8_t b, uint8_t g, uint8_t r, uint32_t start, uint32_t end, int32_t heightLow,
                        int32_t heightHigh) {
    return TestMapBytes().U8(b).U8(g).U8(r).U32(start).U32(end).U32((uint32_t)heightLow).U32((uint32_t)heightHigh);
}

std::string TestEnvLight(uint8_t sb, uint8_t sg, uint8_t sr, uint8_t secondaryIntensity, uint8_t b, uint8_t g,
                         uint8_t r, uint8_t intensity) {
    return TestMapBytes().U8(sb).U8(sg).U8(sr).U8(secondaryIntensity).U8(b).U8(g).U8(r).U8(intensity);
}

std::string TestEnvName(uint16_t name) {
    return TestMapBytes().U16(name);
}

std::string TestEnvSky(uint8_t hazeDomeSize, const uint16_t textures[4], uint8_t hazeRange, uint16_t cloudSpeed1,
                       uint16_t cloudSpeed2, uint8_t sunSize, bool sixteen, uint8_t hazeBias) {
    TestMapBytes b;
    b.U8(hazeDomeSize);
    for (int i = 0; i < 4; ++i)
        b.U16(textures[i]);
    b.U8(hazeRange).U16(cloudSpeed1).U16(cloudSpeed2).U8(sunSize);
    if (sixteen)
        b.U8(hazeBias);
    return b;
}

std::string TestEnvWater(uint8_t mode, uint8_t flags, const float floats[10], uint32_t absorptionColor,
                         uint32_t patternColor, uint16_t patternTexture, uint16_t perturbationTexture) {
    TestMapBytes b;
    b.U8(mode).U8(flags).U8(0).U8(0).U8(0);
    for (int i = 0; i < 10; ++i)
        b.F32(floats[i]);
    b.U32(absorptionColor).U32(patternColor).U16(patternTexture).U16(perturbationTexture);
    return b;
}

std::string TestEnvWind(uint8_t azimuth, uint8_t elevation, uint8_t strength, uint8_t speed) {
    return TestMapBytes().U8(azimuth).U8(elevation).U8(strength).U8(speed);
}

TestEnvChunk TestEnvChunkBasic(uint32_t version) {
    static const uint16_t NO_TEXTURES[4] = {TEST_ENV_NO_NAME, TEST_ENV_NO_NAME, TEST_ENV_NO_NAME, TEST_ENV_NO_NAME};
    static const float WATER[10] = {0, 1, 1, 1, 1, 1, 1, 0.5f, 0, 0.5f};
    TestEnvChunk c;
    c.version = version;
    c.tables[0] = {TestEnvCloud(255, 0, 1600, 0, 128)};
    c.tables[1] = {TestEnvPost(0, 255, 0, 255, 255, 255)};
    c.tables[2] = {TestEnvHaze(128, 128, 96, 5000, 15000, -1000, -1000)};
    c.tables[3] = {TestEnvLight(255, 200, 200, 179, 128, 255, 255, 205)};
    c.tables[4] = {TestEnvName(TEST_ENV_NO_NAME)};
    c.tables[5] = {TestEnvSky(255, NO_TEXTURES, 0, 32768, 32768, 0, (version >> 16) != 0)};
    c.tables[6] = {TestEnvWater(1, 7, WATER, 0xC080B0D0, 0x60808080)};
    c.tables[7] = {TestEnvWind(0, 0, 0, 0)};
    return c;
}

static void Groups(TestMapBytes& b, const uint16_t groups[8]) {
    for (int i = 0; i < 8; ++i)
        b.U16(groups[i]);
}

std::string TestEnvChunkBytes(const TestEnvChunk& c) {
    TestMapBytes b;
    b.U32(c.magic).U32(c.version);
    for (unsigned t = 0; t < 8; ++t) {
        b.U8(t).U16((uint32_t)c.tables[t].size());
        for (const std::string& e : c.tables[t])
            b.Raw(e);
    }
    b.U8(8);
    Groups(b, c.globalGroups);
    b.U8(c.angle);
    b.U8(9).U16((uint32_t)c.locals.size());
    for (const TestEnvLocal& l : c.locals) {
        Groups(b, l.groups);
        b.U32((uint32_t)l.x).U32((uint32_t)l.y).U32(l.innerRadius).U32(l.outerRadius);
    }
    b.U8(11).U16((uint32_t)c.tags.size());
    for (const TestEnvTagEntry& t : c.tags)
        b.U16(t.id).U16(t.envIndex).U8(t.flags);
    if (c.withPolygons) {
        b.U8(12).U16((uint32_t)c.polygons.size());
        for (const TestEnvPolygon& p : c.polygons) {
            b.U8((uint32_t)p.points.size()).U16(p.envIndex);
            for (auto [x, y] : p.points)
                b.F32(x).F32(y);
        }
    }
    if (c.withEnd)
        b.U8(255);
    return b;
}
