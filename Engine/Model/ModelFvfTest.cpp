#include "Engine/Model/ModelFvf.h"

#include "Engine/Gr/GrFvf.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

namespace {

TEST(ModelFvf, FormatsFromGeosets) {
    struct Case {
        bool normal, tangent, bitangent, grouped;
        uint32_t uvSets, groups, fvf, size;
    } const cases[] = {
        {true, false, false, false, 0, 1, 0x5, 24},           // no sets, one group: no group word
        {true, false, false, true, 0, 1, 0x7, 28},            // grouped: a word even for one group
        {true, false, false, false, 2, 3, 0x37, 44},          // more groups than one
        {true, true, true, false, 1, 1, 0x3015, 56},          // tangent frame of two directions
        {false, false, false, false, 8, 1, 0xFF1, 12 + 64},   // every set
    };
    for (const Case& c : cases) {
        uint32_t fvf = 0, size = 0;
        ModelFvfFromGeoset(c.normal, c.tangent, c.bitangent, c.grouped, c.uvSets, c.groups, &fvf, &size);
        EXPECT_EQ(fvf, c.fvf) << c.uvSets;
        EXPECT_EQ(size, c.size) << c.uvSets;
    }
}

TEST(ModelFvf, GraphicsForm) {
    EXPECT_EQ(ModelFvfToGrFvf(0x0001), (uint32_t)GR_FVF_POSITION);
    EXPECT_EQ(ModelFvfToGrFvf(0x000F), 0x000Fu);
    EXPECT_EQ(ModelFvfToGrFvf(0x0010), (uint32_t)GR_FVF_TEXCOORD0);
    EXPECT_EQ(ModelFvfToGrFvf(0x0FF0), GR_FVF_TEXCOORDS(8));
    EXPECT_EQ(ModelFvfToGrFvf(0x3000), (uint32_t)(GR_FVF_TANGENT | GR_FVF_BITANGENT));
    EXPECT_EQ(ModelFvfToGrFvf(0xFFFFC000), 0u);  // bits beyond the table are dropped
    // Position, group, normal and two sets sit at 0, 12, 16, 28 and 36 of 44 bytes.
    uint32_t gr = ModelFvfToGrFvf(0x37);
    EXPECT_EQ(GrFvfGetVertexSize(gr), 44u);
    const uint32_t offsets[][2] = {{GR_FVF_POSITION, 0}, {GR_FVF_GROUP, 12}, {GR_FVF_NORMAL, 16},
                                   {GR_FVF_TEXCOORD0, 28}, {GR_FVF_TEXCOORD0 << 1, 36}};
    for (const auto& o : offsets)
        EXPECT_EQ(GrFvfGetElementOffset(gr, o[0]), o[1]) << o[0];
}

TEST(ModelFvf, AssemblesStreams) {
    constexpr uint32_t N = 4;
    uint32_t gr = ModelFvfToGrFvf(0x37);
    std::vector<float> positions, normals, uv1, uv2;
    for (uint32_t i = 0; i < N; ++i) {
        positions.insert(positions.end(), {1.0f * i, 2.0f * i, 3.0f * i});
        normals.insert(normals.end(), {0, 0, -1.0f * i});
        uv1.insert(uv1.end(), {0.1f * i, 0.2f * i});
        uv2.insert(uv2.end(), {0.3f * i, 0.4f * i});
    }
    struct Case {
        std::vector<uint32_t> groups;
        std::vector<uint32_t> expected;  // 99: left as it was
    } const cases[] = {
        {{1, 3}, {0, 1, 1, 1}},
        {{3, 5}, {0, 0, 0, 1}},      // runs over the count stop at the last vertex
        {{1, 1}, {0, 1, 99, 99}},    // runs under it leave the rest
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(44 * N);
        for (uint32_t i = 0; i < N; ++i) {
            uint32_t fill = 99;
            memcpy(out.data() + 44 * i + 12, &fill, 4);
        }
        ModelFvfStreams streams = {positions.data(), normals.data(), nullptr, nullptr, {uv1.data(), uv2.data()},
                                   (uint32_t)c.groups.size(), c.groups.data()};
        ModelFvfAssemble(out.data(), gr, 44, N, streams);
        for (uint32_t i = 0; i < N; ++i) {
            const uint8_t* v = out.data() + 44 * i;
            uint32_t group;
            memcpy(&group, v + 12, 4);
            EXPECT_EQ(group, c.expected[i]) << i;
            EXPECT_EQ(memcmp(v, &positions[3 * i], 12), 0);
            EXPECT_EQ(memcmp(v + 16, &normals[3 * i], 12), 0);
            EXPECT_EQ(memcmp(v + 28, &uv1[2 * i], 8), 0);
            EXPECT_EQ(memcmp(v + 36, &uv2[2 * i], 8), 0);
        }
    }
}

TEST(ModelFvf, TexCoordsMatchWithinOne256th) {
    uint32_t gr = ModelFvfToGrFvf(0x35);  // position, normal, two sets: 40 bytes
    struct Case {
        unsigned coordinate;
        float difference;
        int match;
    } const cases[] = {{0, 0, 1}, {0, 0.00390625f, 1}, {1, 0.00390625f, 1}, {0, 0.004f, 0}, {3, 0.004f, 0}, {3, -0.5f, 0}};
    for (const Case& c : cases) {
        float a[10] = {1, 2, 3, 0, 0, 1, 0.25f, 0.5f, 0.75f, 1.0f};
        float b[10];
        memcpy(b, a, sizeof(a));
        b[6 + c.coordinate] += c.difference;
        EXPECT_EQ(ModelFvfTexCoordsMatch(gr, 40, a, b), c.match) << c.coordinate << " " << c.difference;
    }
}

}  // namespace
