#include "Engine/Gr/GrFvfConvert.h"

#include "Tests/Support/TestSupport.h"

#include <bit>
#include <latch>
#include <random>
#include <set>
#include <string.h>
#include <thread>
#include <tuple>
#include <vector>

namespace {

struct FvfElement {
    uint32_t bit;
    uint32_t bytes;
};
// Every element of a vertex, in layout order.
constexpr FvfElement FVF_ELEMENTS[] = {
    {0x1, 12},  {0x2, 4},   {0x4, 12},  {0x8, 4},    {0x10, 12},   {0x20, 12},   {0x40, 12},   {0x100, 8},
    {0x200, 8}, {0x400, 8}, {0x800, 8}, {0x1000, 8}, {0x2000, 8},  {0x4000, 8},  {0x8000, 8},
};

uint32_t ElementOffset(uint32_t fvf, uint32_t bit) {
    uint32_t offset = 0;
    for (const FvfElement& e : FVF_ELEMENTS)
        if (e.bit < bit && (fvf & e.bit))
            offset += e.bytes;
    return offset;
}

uint32_t VertexSize(uint32_t fvf) {
    return ElementOffset(fvf, 0x10000);
}

float Uniform(std::mt19937& rng, float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(rng);
}

// Rows of random values: the converter takes the matrix as it is, flags unread.
std::vector<GrMatrix> RandomMatrices(std::mt19937& rng, unsigned count) {
    std::vector<GrMatrix> matrices(count);
    for (GrMatrix& m : matrices) {
        for (auto& row : m.m)
            for (float& v : row)
                v = Uniform(rng, -2, 2);
        m.flags = rng() & 0xF;
    }
    return matrices;
}

// Group words carry noise above the low byte, which conversion must not read.
std::vector<uint8_t> RandomVertices(std::mt19937& rng, uint32_t fvf, unsigned count) {
    std::vector<uint8_t> bytes(VertexSize(fvf) * count + 1);
    uint8_t* p = bytes.data();
    for (unsigned i = 0; i < count; ++i) {
        for (const FvfElement& e : FVF_ELEMENTS) {
            if (!(fvf & e.bit))
                continue;
            if (e.bit == GR_FVF_GROUP || e.bit == GR_FVF_DIFFUSE || e.bit == GR_FVF_TANGENT_FRAME) {
                for (uint32_t w = 0; w < e.bytes / 4; ++w) {
                    uint32_t word = rng();
                    memcpy(p + 4 * w, &word, 4);
                }
            } else {
                for (uint32_t f = 0; f < e.bytes / 4; ++f) {
                    float v = Uniform(rng, -1, 1);
                    memcpy(p + 4 * f, &v, 4);
                }
            }
            p += e.bytes;
        }
    }
    return bytes;
}

void Point(uint8_t* out, const uint8_t* in, const GrMatrix& m, bool translate) {
    float v[3], r[3];
    memcpy(v, in, 12);
    for (int i = 0; i < 3; ++i) {
        r[i] = m.m[i][0] * v[0] + m.m[i][1] * v[1] + m.m[i][2] * v[2];
        if (translate)
            r[i] = r[i] + m.m[i][3];
    }
    memcpy(out, r, 12);
}

uint32_t Pack(const uint8_t* in, const GrMatrix* m) {
    uint8_t moved[12];
    if (m)
        Point(moved, in, *m, false);
    else
        memcpy(moved, in, 12);
    float v[3];
    memcpy(v, moved, 12);
    return GrFvfPackDirection(v[0], v[1], v[2]);
}

// The conversion written element by element from the rules, for comparison.
void ReferenceConvert(uint8_t* dest, uint32_t destFvf, const uint8_t* source, uint32_t sourceFvf, unsigned count,
                      const GrMatrix* matrices, bool transform) {
    const uint32_t directions = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* s = source + i * VertexSize(sourceFvf);
        uint8_t* d = dest + i * VertexSize(destFvf);
        const GrMatrix* m = nullptr;
        if (transform)
            m = &matrices[(sourceFvf & GR_FVF_GROUP) ? s[ElementOffset(sourceFvf, GR_FVF_GROUP)] : 0];
        for (const FvfElement& e : FVF_ELEMENTS) {
            if (!(destFvf & e.bit))
                continue;
            uint8_t* de = d + ElementOffset(destFvf, e.bit);
            const uint8_t* se = s + ElementOffset(sourceFvf, e.bit);
            if (sourceFvf & e.bit) {
                if (m && e.bit == GR_FVF_POSITION)
                    Point(de, se, *m, true);
                else if (m && (e.bit & directions))
                    Point(de, se, *m, false);
                else
                    memcpy(de, se, e.bytes);
            } else if (e.bit == GR_FVF_TANGENT_FRAME && (sourceFvf & directions) == directions) {
                uint32_t words[3] = {Pack(s + ElementOffset(sourceFvf, GR_FVF_NORMAL), m),
                                     Pack(s + ElementOffset(sourceFvf, GR_FVF_TANGENT), m),
                                     Pack(s + ElementOffset(sourceFvf, GR_FVF_BITANGENT), m)};
                memcpy(de, words, 12);
            } else {
                memset(de, 0, e.bytes);
            }
        }
    }
}

// A destination with guard bytes behind the vertices, prefilled with a pattern.
constexpr unsigned GUARD_BYTES = 48;
std::vector<uint8_t> Destination(uint32_t fvf, unsigned count) {
    return std::vector<uint8_t>(VertexSize(fvf) * count + GUARD_BYTES, 0xCD);
}

struct Triple {
    uint32_t dest, source, transform;
    auto operator<=>(const Triple&) const = default;
};

const Triple FAST_PATHS[] = {
    {0x0001, 0x0005, 0}, {0x0005, 0x0001, 0}, {0x0005, 0x0007, 1}, {0x0101, 0x0105, 0}, {0x0105, 0x0101, 0},
    {0x0105, 0x0105, 1}, {0x0101, 0x0103, 1}, {0x0105, 0x0107, 1}, {0x0301, 0x0305, 0}, {0x0305, 0x0301, 0},
    {0x0305, 0x0305, 1}, {0x0305, 0x0307, 1}, {0x0701, 0x0705, 0}, {0x0705, 0x0701, 0}, {0x0705, 0x0705, 1},
    {0x0705, 0x0707, 1}, {0x0f01, 0x0f05, 0}, {0x0f05, 0x0f01, 0}, {0x0f05, 0x0f05, 1}, {0x0f05, 0x0f07, 1},
    {0x0005, 0x0105, 0}, {0x0005, 0x0305, 0}, {0x0005, 0x0705, 0}, {0x0005, 0x0f05, 0}, {0x0005, 0x0107, 1},
    {0x0005, 0x0307, 1}, {0x0005, 0x0707, 1}, {0x0005, 0x0f07, 1}, {0x0705, 0x0105, 0}, {0x0705, 0x0305, 0},
    {0x0105, 0x0305, 0}, {0x0705, 0x0105, 1}, {0x0705, 0x0305, 1}, {0x0105, 0x0305, 1}, {0x0141, 0x0135, 0},
    {0x0341, 0x0335, 0}, {0x0341, 0x0337, 1}, {0x0343, 0x0337, 0}, {0x0741, 0x0735, 0}, {0x0741, 0x0737, 1},
    {0x0743, 0x0737, 0}, {0x0f41, 0x0f37, 1}, {0x0f43, 0x0f37, 0}, {0x0f41, 0x0f35, 0},
};

GrMatrix Rows(std::initializer_list<float> values, uint32_t flags = 0) {
    GrMatrix m{};
    auto it = values.begin();
    for (auto& row : m.m)
        for (float& v : row)
            v = *it++;
    m.flags = flags;
    return m;
}

template <class T>
void Put(std::vector<uint8_t>* bytes, uint32_t offset, const T& value) {
    memcpy(bytes->data() + offset, &value, sizeof(value));
}

template <class T>
T Get(const std::vector<uint8_t>& bytes, uint32_t offset) {
    T value;
    memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

struct F3 {
    float x, y, z;
    bool operator==(const F3&) const = default;
};
std::ostream& operator<<(std::ostream& out, const F3& v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

}  // namespace

TEST(GrFvfConvertTest, RegistryHoldsExactlyTheTableTriplesUnderTheirKeys) {
    std::set<Triple> expected(std::begin(FAST_PATHS), std::end(FAST_PATHS));
    ASSERT_EQ(expected.size(), 44u);
    std::set<Triple> seen;
    for (const CFvfFastPath* path = IGrFvfGetFirstFastPath(); path; path = IGrFvfGetNextFastPath(path)) {
        Triple t{path->destFvf, path->sourceFvf, path->transform};
        EXPECT_TRUE(expected.count(t)) << std::hex << t.dest << " " << t.source << " " << t.transform;
        EXPECT_TRUE(seen.insert(t).second);
        EXPECT_EQ(IGrFvfFindFastPath(t.dest, t.source, t.transform), path);
        EXPECT_EQ(path->m_hashLink.m_hash, (t.dest >> 4) ^ (t.source << 1) ^ t.transform ^ t.dest);
    }
    EXPECT_EQ(seen, expected);
    // The same formats under the other transform flag, and near misses.
    EXPECT_EQ(IGrFvfFindFastPath(0x0105, 0x0107, 0), nullptr);
    EXPECT_EQ(IGrFvfFindFastPath(0x0001, 0x0005, 1), nullptr);
    EXPECT_EQ(IGrFvfFindFastPath(0x0105, 0x0103, 1), nullptr);
}

TEST(GrFvfConvertTest, EveryFastPathGivesTheGeneralLoopsBytes) {
    std::mt19937 rng(4201);
    std::vector<GrMatrix> matrices = RandomMatrices(rng, 256);
    for (const Triple& t : FAST_PATHS) {
        const CFvfFastPath* path = IGrFvfFindFastPath(t.dest, t.source, t.transform);
        ASSERT_NE(path, nullptr);
        for (unsigned count : {0u, 1u, 5u, 67u}) {
            std::vector<uint8_t> source = RandomVertices(rng, t.source, count);
            std::vector<uint8_t> fast = Destination(t.dest, count);
            std::vector<uint8_t> general = fast;
            std::vector<uint8_t> reference = fast;
            std::vector<uint8_t> public_ = fast;
            path->Convert(fast.data(), fast.data() + count * VertexSize(t.dest), source.data(), count,
                          matrices.data());
            IGrFvfConvertGeneral(general.data(), t.dest, source.data(), t.source, count, matrices.data(), t.transform);
            ReferenceConvert(reference.data(), t.dest, source.data(), t.source, count, matrices.data(), t.transform);
            ConvertFvf(public_.data(), 0, t.dest, source.data(), t.source, count, matrices.data(), t.transform);
            EXPECT_EQ(fast, general) << std::hex << t.dest << " <- " << t.source << " " << t.transform << " n" << count;
            EXPECT_EQ(general, reference) << std::hex << t.dest << " <- " << t.source << " n" << count;
            EXPECT_EQ(public_, fast) << std::hex << t.dest << " <- " << t.source << " n" << count;
        }
    }
}

TEST(GrFvfConvertTest, GeneralLoopAgreesWithTheElementRulesOnRandomFormatPairs) {
    std::mt19937 rng(4202);
    std::vector<GrMatrix> matrices = RandomMatrices(rng, 256);
    for (int round = 0; round < 3000; ++round) {
        uint32_t source = rng() & 0xffff;
        uint32_t dest = (round & 1) ? rng() & 0xffff : source ^ (1u << (rng() % 16)) ^ (1u << (rng() % 16));
        // Bits that are no element must change nothing.
        if (round % 7 == 0)
            dest |= 0x30000;
        uint32_t request = (dest & GR_FVF_GROUP) ? 0 : rng() & 1;
        uint32_t effective = request || ((source & GR_FVF_GROUP) && !(dest & GR_FVF_GROUP));
        unsigned count = rng() % 4;
        std::vector<uint8_t> bytes = RandomVertices(rng, source, count);
        std::vector<uint8_t> general = Destination(dest, count);
        std::vector<uint8_t> public_ = general;
        std::vector<uint8_t> reference = general;
        IGrFvfConvertGeneral(general.data(), dest, bytes.data(), source, count, matrices.data(), effective);
        ConvertFvf(public_.data(), 0, dest, bytes.data(), source, count, matrices.data(), request);
        ReferenceConvert(reference.data(), dest, bytes.data(), source, count, matrices.data(), effective);
        ASSERT_EQ(general, reference) << std::hex << dest << " <- " << source << " " << effective;
        // Equal formats without a transform are a plain copy, which is what the rules give too.
        ASSERT_EQ(public_, reference) << std::hex << dest << " <- " << source << " " << request;
    }
}

TEST(GrFvfConvertTest, DroppingTheGroupMovesEachVertexByItsGroupsMatrix) {
    // Source 0x0107: position, group, normal, one texture set (36 bytes).
    std::vector<uint8_t> source(72);
    Put(&source, 0, F3{1, 2, 3});
    Put(&source, 12, uint32_t{1});
    Put(&source, 16, F3{0, 0, 1});
    Put(&source, 28, 0.25f);
    Put(&source, 32, 0.75f);
    Put(&source, 36, F3{1, 2, 3});
    Put(&source, 48, uint32_t{0x0200});  // the low byte picks group 0
    Put(&source, 52, F3{1, 0, 0});
    Put(&source, 64, 0.5f);
    Put(&source, 68, -0.5f);
    GrMatrix matrices[2] = {
        Rows({1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30}),
        Rows({0, -2, 0, 1, 2, 0, 0, 0, 0, 0, 2, 0}, GR_MATRIX_ROTATION | GR_MATRIX_SCALE),
    };
    ASSERT_NE(IGrFvfFindFastPath(0x0105, 0x0107, 1), nullptr);
    std::vector<uint8_t> dest(64, 0xCD);
    ConvertFvf(dest.data(), 0, 0x0105, source.data(), 0x0107, 2, matrices, 0);
    EXPECT_EQ(Get<F3>(dest, 0), (F3{-3, 2, 6}));
    EXPECT_EQ(Get<F3>(dest, 12), (F3{0, 0, 2}));  // directions: no translation, no renormalising
    EXPECT_EQ(Get<float>(dest, 24), 0.25f);
    EXPECT_EQ(Get<float>(dest, 28), 0.75f);
    EXPECT_EQ(Get<F3>(dest, 32), (F3{11, 22, 33}));
    EXPECT_EQ(Get<F3>(dest, 44), (F3{1, 0, 0}));
    EXPECT_EQ(Get<float>(dest, 56), 0.5f);
    EXPECT_EQ(Get<float>(dest, 60), -0.5f);
}

TEST(GrFvfConvertTest, EqualFormatsWithoutTransformAreAByteCopy) {
    std::mt19937 rng(4203);
    for (uint32_t fvf : {0x0107u, 0x0f43u, 0x00ffu, 0x0001u}) {
        std::vector<uint8_t> source(VertexSize(fvf) * 9);
        for (uint8_t& b : source)
            b = (uint8_t)rng();  // NaN patterns and group words above 255 included
        std::vector<uint8_t> dest = Destination(fvf, 12);
        std::vector<uint8_t> expected = dest;
        memcpy(expected.data() + 3 * VertexSize(fvf), source.data(), source.size());
        ConvertFvf(dest.data(), 3, fvf, source.data(), fvf, 9, nullptr, 0);
        EXPECT_EQ(dest, expected) << std::hex << fvf;
    }
}

TEST(GrFvfConvertTest, ElementsTheSourceLacksAreZeroAndSetsMatchByBit) {
    struct Case {
        uint32_t dest, source;
    };
    // Position only to position and normal; a second set from one; a group, a diffuse word and
    // a frame from a source without them; sets 0 and 2 into sets 0 to 2.
    const Case cases[] = {{0x0005, 0x0001}, {0x0301, 0x0101}, {0x004b, 0x0005}, {0x0701, 0x0501}, {0x0335, 0x0141}};
    std::mt19937 rng(4204);
    for (const Case& c : cases) {
        std::vector<uint8_t> source = RandomVertices(rng, c.source, 3);
        std::vector<uint8_t> dest = Destination(c.dest, 3);
        ConvertFvf(dest.data(), 0, c.dest, source.data(), c.source, 3, nullptr, 0);
        for (unsigned v = 0; v < 3; ++v) {
            for (const FvfElement& e : FVF_ELEMENTS) {
                if (!(c.dest & e.bit))
                    continue;
                uint32_t at = v * VertexSize(c.dest) + ElementOffset(c.dest, e.bit);
                std::vector<uint8_t> got(dest.begin() + at, dest.begin() + at + e.bytes);
                if (c.source & e.bit) {
                    uint32_t from = v * VertexSize(c.source) + ElementOffset(c.source, e.bit);
                    EXPECT_EQ(got, std::vector<uint8_t>(source.begin() + from, source.begin() + from + e.bytes))
                        << std::hex << c.dest << " <- " << c.source << " element " << e.bit;
                } else {
                    // A source frame is never unpacked into directions.
                    EXPECT_EQ(got, std::vector<uint8_t>(e.bytes, 0))
                        << std::hex << c.dest << " <- " << c.source << " element " << e.bit;
                }
            }
        }
        EXPECT_EQ(dest.back(), 0xCD);
    }
}

TEST(GrFvfConvertTest, TangentFramePackedFromDirectionsOrCopiedAsItIs) {
    // 0x0335: position, normal, tangent, bitangent, two sets.
    std::vector<uint8_t> source(68);
    Put(&source, 0, F3{1, 2, 3});
    Put(&source, 12, F3{0, 0, 1});
    Put(&source, 24, F3{1, 0, 0});
    Put(&source, 36, F3{0, -1, 0});
    std::vector<uint8_t> dest(56, 0xCD);
    ConvertFvf(dest.data(), 0, 0x0341, source.data(), 0x0335, 1, nullptr, 0);
    EXPECT_EQ(Get<uint32_t>(dest, 12), 0x008080ffu);
    EXPECT_EQ(Get<uint32_t>(dest, 16), 0x00ff8080u);
    EXPECT_EQ(Get<uint32_t>(dest, 20), 0x00800080u);

    // With a transform the directions are turned first: 90 degrees about z.
    std::vector<uint8_t> grouped(72);
    Put(&grouped, 0, F3{1, 2, 3});
    Put(&grouped, 12, uint32_t{0});
    Put(&grouped, 16, F3{1, 0, 0});
    Put(&grouped, 28, F3{0, 1, 0});
    Put(&grouped, 40, F3{0, 0, 1});
    GrMatrix turn = Rows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, GR_MATRIX_ROTATION);
    ConvertFvf(dest.data(), 0, 0x0341, grouped.data(), 0x0337, 1, &turn, 1);
    EXPECT_EQ(Get<F3>(dest, 0), (F3{-2, 1, 3}));
    EXPECT_EQ(Get<uint32_t>(dest, 12), 0x0080ff80u);
    EXPECT_EQ(Get<uint32_t>(dest, 16), 0x00008080u);
    EXPECT_EQ(Get<uint32_t>(dest, 20), 0x008080ffu);

    // A frame in both formats is copied unchanged, also when the group's matrix applies.
    std::vector<uint8_t> framed(48);
    Put(&framed, 0, F3{1, 2, 3});
    Put(&framed, 12, uint32_t{0});
    Put(&framed, 16, uint32_t{0x11223344});
    Put(&framed, 20, uint32_t{0x55667788});
    Put(&framed, 24, uint32_t{0x99aabbcc});
    std::vector<uint8_t> out(44, 0xCD);
    ConvertFvf(out.data(), 0, 0x0141, framed.data(), 0x0143, 1, &turn, 0);
    EXPECT_EQ(Get<F3>(out, 0), (F3{-2, 1, 3}));
    EXPECT_EQ(Get<uint32_t>(out, 12), 0x11223344u);
    EXPECT_EQ(Get<uint32_t>(out, 16), 0x55667788u);
    EXPECT_EQ(Get<uint32_t>(out, 20), 0x99aabbccu);
}

TEST(GrFvfConvertTest, CountZeroWritesNothingAndDestIndexPlacesTheFirstVertex) {
    std::vector<uint8_t> dest(256, 0xCD);
    const std::vector<uint8_t> untouched = dest;
    std::vector<uint8_t> source(256, 0x11);
    ConvertFvf(dest.data(), 0, 0x0105, source.data(), 0x0107, 0, nullptr, 1);     // a fast path
    ConvertFvf(dest.data(), 2, 0x0f01, source.data(), 0x003f, 0, nullptr, 1);     // the general loop
    ConvertFvf(dest.data(), 5, 0x0105, source.data(), 0x0105, 0, nullptr, 0);     // the plain copy
    ConvertFvfNoTransform(dest.data(), 0x0001, source.data(), 0x0005, 0, nullptr);
    EXPECT_EQ(dest, untouched);

    std::vector<uint8_t> position(24);
    Put(&position, 0, F3{1, 2, 3});
    Put(&position, 12, F3{4, 5, 6});
    ConvertFvf(dest.data(), 3, 0x0005, position.data(), 0x0001, 2, nullptr, 0);
    for (unsigned i = 0; i < 72; ++i)
        ASSERT_EQ(dest[i], 0xCD) << i;
    EXPECT_EQ(Get<F3>(dest, 72), (F3{1, 2, 3}));
    EXPECT_EQ(Get<F3>(dest, 84), (F3{0, 0, 0}));
    EXPECT_EQ(Get<F3>(dest, 96), (F3{4, 5, 6}));
    EXPECT_EQ(dest[120], 0xCD);
}

TEST(GrFvfConvertTest, FirstUseFromManyThreadsAtOnce) {
    std::mt19937 rng(4205);
    std::vector<GrMatrix> matrices = RandomMatrices(rng, 256);
    std::vector<uint8_t> source = RandomVertices(rng, 0x0107, 100);
    std::vector<uint8_t> expected = Destination(0x0105, 100);
    ReferenceConvert(expected.data(), 0x0105, source.data(), 0x0107, 100, matrices.data(), true);
    constexpr int THREADS = 8;
    std::vector<std::vector<uint8_t>> results(THREADS, Destination(0x0105, 100));
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            ConvertFvf(results[t].data(), 0, 0x0105, source.data(), 0x0107, 100, matrices.data(), 0);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(results[t], expected) << t;
}

namespace {

class CTestFastPath final : public CFvfFastPath {
public:
    CTestFastPath(uint32_t destFvf, uint32_t sourceFvf, uint32_t transform)
        : CFvfFastPath(destFvf, sourceFvf, transform) {}
    void Convert(uint8_t*, uint8_t*, const uint8_t*, uint32_t, const GrMatrix*) const override {}
};

void TransformIntoGroupedDest() {
    uint8_t dest[64], source[64] = {};
    GrMatrix m = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    ConvertFvf(dest, 0, 0x0343, source, 0x0337, 1, &m, 1);
}

void GeneralLoopTransformIntoGroup() {
    uint8_t dest[64], source[64] = {};
    GrMatrix m = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    IGrFvfConvertGeneral(dest, 0x0003, source, 0x0001, 1, &m, 1);
}

void FastPathDroppingItsGroup() {
    CTestFastPath path(0x0105, 0x0107, 0);
}

void FastPathEndingElsewhere() {
    uint8_t dest[64], source[64] = {};
    GrMatrix m = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    IGrFvfFindFastPath(0x0105, 0x0107, 1)->Convert(dest, dest + 16, source, 1, &m);
}

}  // namespace

TEST(GrFvfConvertTest, MisuseStops) {
    EXPECT_ASSERT(TransformIntoGroupedDest(), "!transform || !(destFvf & GR_FVF_GROUP)");
    EXPECT_ASSERT(GeneralLoopTransformIntoGroup(), "!(destFvf & GR_FVF_GROUP)");
    EXPECT_ASSERT(FastPathDroppingItsGroup(), "transform || (destFvf & GR_FVF_GROUP) || !(sourceFvf & GR_FVF_GROUP)");
    EXPECT_ASSERT(FastPathEndingElsewhere(), "dest == destTerm");
}

TEST(GrFvfConvertTest, PlaneDistancesUseTheGroupWordWhole) {
    std::vector<GrVec4> planes(258, GrVec4{0, 0, 0, -100});
    planes[0] = {1, 2, 3, 4};
    planes[1] = {0, 0, 1, 0};
    planes[257] = {-1, 0, 0, 0.5f};
    // 0x0107 vertices with groups 0, 1 and 0x101 (whose low byte would be 1).
    std::vector<uint8_t> grouped(108);
    for (unsigned v = 0; v < 3; ++v)
        Put(&grouped, 36 * v, F3{1, 1, 1 + (float)v});
    Put(&grouped, 12, uint32_t{0});
    Put(&grouped, 48, uint32_t{1});
    Put(&grouped, 84, uint32_t{0x101});
    float out[4] = {-7, -7, -7, -7};
    IGrFvfPlaneDistances(out, grouped.data(), 0x0107, 3, planes.data());
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], -0.5f);
    EXPECT_EQ(out[3], -7.0f);

    // Without a group every vertex takes plane 0, at the format's stride.
    std::vector<uint8_t> plain(64);
    Put(&plain, 0, F3{1, 0, 0});
    Put(&plain, 32, F3{0, 0, 2});
    IGrFvfPlaneDistances(out, plain.data(), 0x0105, 2, planes.data());
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 10.0f);
}

TEST(GrFvfConvertTest, TextureTransformsByFlagCase) {
    struct Case {
        const char* name;
        GrMatrix matrix;
        float u, v;
    };
    // Vertex uv (2, 3); every matrix has some off-diagonal terms, read only by the general case.
    const Case cases[] = {
        {"identity flags, no translation", Rows({5, 7, 0, 0, 11, 13, 0, 0, 0, 0, 1, 0}, 0), 2, 3},
        {"flags 0 translates", Rows({5, 7, 0, 0.5f, 11, 13, 0, 0.25f, 0, 0, 1, 0}, 0), 2.5f, 3.25f},
        {"scale only", Rows({5, 7, 0, 0.5f, 11, 13, 0, 0.25f, 0, 0, 1, 0}, GR_MATRIX_SCALE), 10.5f, 39.25f},
        {"rotation", Rows({5, 7, 0, 0.5f, 11, 13, 0, 0.25f, 0, 0, 1, 0}, GR_MATRIX_ROTATION), 31.5f, 61.25f},
        {"scale with more", Rows({5, 7, 0, 0.5f, 11, 13, 0, 0.25f, 0, 0, 1, 0}, GR_MATRIX_SCALE | GR_MATRIX_SHEAR),
         31.5f, 61.25f},
    };
    for (const Case& c : cases) {
        // 0x0305: set 1 sits at 32 of 40 bytes; vertices 1 and 2 of 4 are transformed.
        std::vector<uint8_t> vertices(160);
        for (unsigned v = 0; v < 4; ++v) {
            Put(&vertices, 40 * v + 24, 9.0f);
            Put(&vertices, 40 * v + 32, 2.0f);
            Put(&vertices, 40 * v + 36, 3.0f);
        }
        GrFvfTransformTexCoords(vertices.data(), 1, 0x0305, 1, 2, c.matrix);
        for (unsigned v = 0; v < 4; ++v) {
            bool moved = v == 1 || v == 2;
            EXPECT_EQ(Get<float>(vertices, 40 * v + 24), 9.0f) << c.name;
            EXPECT_EQ(Get<float>(vertices, 40 * v + 32), moved ? c.u : 2.0f) << c.name << " vertex " << v;
            EXPECT_EQ(Get<float>(vertices, 40 * v + 36), moved ? c.v : 3.0f) << c.name << " vertex " << v;
        }
    }
    // The untouched case leaves even a NaN pattern as it was.
    std::vector<uint8_t> nan(32);
    Put(&nan, 24, 0x7fc01234u);
    GrFvfTransformTexCoords(nan.data(), 0, 0x0105, 0, 1, Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0}, 0));
    EXPECT_EQ(Get<uint32_t>(nan, 24), 0x7fc01234u);
}

namespace {

void TexTransformWithoutSets() {
    uint8_t vertices[64] = {};
    GrFvfTransformTexCoords(vertices, 0, 0x0005, 0, 1, Rows({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0}));
}

void TexTransformPastTheSets() {
    uint8_t vertices[64] = {};
    GrFvfTransformTexCoords(vertices, 0, 0x0305, 2, 1, Rows({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0}));
}

}  // namespace

TEST(GrFvfConvertTest, TextureTransformOfAMissingSetStops) {
    EXPECT_ASSERT(TexTransformWithoutSets(), "texCoord < GR_FVF_TEXCOORD_COUNT(destFvf)");
    EXPECT_ASSERT(TexTransformPastTheSets(), "texCoord < GR_FVF_TEXCOORD_COUNT(destFvf)");
}
