#include "Engine/Gr/GrCloth.h"

#include "Engine/Gr/GrFvf.h"
#include "Tests/Support/TestSupport.h"

#include <bit>
#include <latch>
#include <random>
#include <set>
#include <string.h>
#include <thread>
#include <vector>

namespace {

struct ClothArrays {
    std::vector<float> positions, normals, texCoords;
};

ClothArrays RandomArrays(std::mt19937& rng, unsigned sets, unsigned count) {
    std::uniform_real_distribution<float> value(-4, 4);
    ClothArrays a;
    for (unsigned i = 0; i < 3 * count; ++i) {
        a.positions.push_back(value(rng));
        a.normals.push_back(value(rng));
    }
    for (unsigned i = 0; i < 2 * sets * count; ++i)
        a.texCoords.push_back(value(rng));
    return a;
}

uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

float Float(const std::vector<uint8_t>& bytes, size_t offset) {
    float f;
    memcpy(&f, bytes.data() + offset, 4);
    return f;
}

}  // namespace

TEST(GrClothTest, EightWritersFoundByTheExactPair) {
    std::set<const GrClothOutput*> writers;
    for (uint32_t back = 0; back <= 1; ++back) {
        for (uint32_t sets = 1; sets <= 4; ++sets) {
            const GrClothOutput* writer = GrClothOutputFind(sets, back);
            ASSERT_NE(writer, nullptr) << sets << " " << back;
            EXPECT_EQ(writer->m_texCoordSets, sets);
            EXPECT_EQ(writer->m_backSide, back);
            writers.insert(writer);
        }
    }
    EXPECT_EQ(writers.size(), 8u);
    // Pairs that share a hash stay apart.
    EXPECT_NE(GrClothOutputFind(2, 0), GrClothOutputFind(1, 1));
    EXPECT_NE(GrClothOutputFind(4, 0), GrClothOutputFind(2, 1));
    const uint32_t missing[][2] = {{0, 0}, {5, 0}, {0, 1}, {5, 1}, {8, 0}, {1, 2}, {2, 0xffffffff}};
    for (const auto& pair : missing)
        EXPECT_EQ(GrClothOutputFind(pair[0], pair[1]), nullptr) << pair[0] << " " << pair[1];
}

TEST(GrClothTest, WritersInterleaveInTheClothFormat) {
    std::mt19937 rng(4210);
    for (uint32_t back = 0; back <= 1; ++back) {
        for (uint32_t sets = 1; sets <= 4; ++sets) {
            const unsigned count = 7;
            ClothArrays a = RandomArrays(rng, sets, count);
            uint32_t size = GrFvfGetVertexSize(GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(sets));
            ASSERT_EQ(size, 24 + 8 * sets);
            std::vector<uint8_t> out(size * count + 16, 0xCD);
            GrClothOutputWrite(GrClothOutputFind(sets, back), out.data(), a.positions.data(), a.normals.data(),
                               a.texCoords.data(), count);
            for (unsigned i = 0; i < count; ++i) {
                for (unsigned c = 0; c < 3; ++c) {
                    EXPECT_EQ(Float(out, i * size + 4 * c), a.positions[3 * i + c]);
                    float normal = a.normals[3 * i + c];
                    EXPECT_EQ(Float(out, i * size + 12 + 4 * c), back ? -normal : normal);
                }
                for (unsigned t = 0; t < 2 * sets; ++t)
                    EXPECT_EQ(Float(out, i * size + 24 + 4 * t), a.texCoords[2 * sets * i + t]);
            }
            EXPECT_EQ(out[size * count], 0xCD) << sets << " " << back;
        }
    }
}

TEST(GrClothTest, BackSideNegatesNormalsWithZeroWrittenAsPlusZero) {
    const float position[3] = {1, 2, 3};
    const float normal[3] = {0.5f, 0, -1};
    const float texCoord[2] = {0.25f, 0.75f};
    std::vector<uint8_t> out(32);
    GrClothOutputWrite(GrClothOutputFind(1, 1), out.data(), position, normal, texCoord, 1);
    EXPECT_EQ(Float(out, 12), -0.5f);
    EXPECT_EQ(Bits(Float(out, 16)), 0u);
    EXPECT_EQ(Float(out, 20), 1.0f);
    EXPECT_EQ(Float(out, 0), 1.0f);
    EXPECT_EQ(Float(out, 24), 0.25f);
    EXPECT_EQ(Float(out, 28), 0.75f);

    // −0 also comes out +0; copied values keep their bit patterns.
    const float negativeZero[3] = {-0.0f, -0.0f, -0.0f};
    const float nanPosition[3] = {std::bit_cast<float>(0x7fc01234u), -0.0f, 1};
    GrClothOutputWrite(GrClothOutputFind(1, 1), out.data(), nanPosition, negativeZero, texCoord, 1);
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ(Bits(Float(out, 12 + 4 * c)), 0u);
    EXPECT_EQ(Bits(Float(out, 0)), 0x7fc01234u);
    EXPECT_EQ(Bits(Float(out, 4)), 0x80000000u);
    GrClothOutputWrite(GrClothOutputFind(1, 0), out.data(), nanPosition, negativeZero, texCoord, 1);
    EXPECT_EQ(Bits(Float(out, 12)), 0x80000000u);
}

TEST(GrClothTest, TwoSidedClothWritesTheBackBehindTheFront) {
    // What a two-sided cloth of 10 vertices and two sets does: front (2, 0), then back (2, 1)
    // at count × vertex size.
    std::mt19937 rng(4211);
    ClothArrays a = RandomArrays(rng, 2, 10);
    std::vector<uint8_t> out(800, 0xCD);
    GrClothOutputWrite(GrClothOutputFind(2, 0), out.data(), a.positions.data(), a.normals.data(),
                       a.texCoords.data(), 10);
    GrClothOutputWrite(GrClothOutputFind(2, 1), out.data() + 400, a.positions.data(), a.normals.data(),
                       a.texCoords.data(), 10);
    for (unsigned i = 0; i < 10; ++i) {
        size_t front = 40 * i, back = 400 + 40 * i;
        EXPECT_EQ(memcmp(out.data() + front, out.data() + back, 12), 0) << i;
        EXPECT_EQ(memcmp(out.data() + front + 24, out.data() + back + 24, 16), 0) << i;
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(Float(out, back + 12 + 4 * c), 0.0f - Float(out, front + 12 + 4 * c)) << i;
    }
}

TEST(GrClothTest, CountZeroLeavesTheOutputUntouched) {
    std::vector<uint8_t> out(64, 0xCD);
    for (uint32_t back = 0; back <= 1; ++back)
        for (uint32_t sets = 1; sets <= 4; ++sets)
            GrClothOutputWrite(GrClothOutputFind(sets, back), out.data(), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xCD));
}

TEST(GrClothTest, FirstLookUpFromManyThreadsAtOnce) {
    constexpr int THREADS = 8;
    std::vector<const GrClothOutput*> found(THREADS * 8);
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (uint32_t k = 0; k < 8; ++k)
                found[8 * t + k] = GrClothOutputFind(1 + k % 4, k / 4);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t) {
        for (uint32_t k = 0; k < 8; ++k) {
            ASSERT_NE(found[8 * t + k], nullptr);
            EXPECT_EQ(found[8 * t + k], found[k]);
        }
    }
}
