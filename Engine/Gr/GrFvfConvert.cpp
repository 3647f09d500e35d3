#include "Engine/Gr/GrFvfConvert.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <bit>
#include <string.h>

// Vertices are packed with no alignment: every element moves through memcpy, which keeps the
// 32-bit patterns of copied floats and compiles to plain loads and stores. The element helpers
// are forced inline so that each fast path becomes one loop without calls.
#define FVF_INLINE [[gnu::always_inline]] inline

struct FvfVec {
    float x, y, z;
};

FVF_INLINE static FvfVec Load3(const uint8_t* p) {
    FvfVec v;
    memcpy(&v.x, p, 4);
    memcpy(&v.y, p + 4, 4);
    memcpy(&v.z, p + 8, 4);
    return v;
}

FVF_INLINE static void Store3(uint8_t* p, const FvfVec& v) {
    memcpy(p, &v.x, 4);
    memcpy(p + 4, &v.y, 4);
    memcpy(p + 8, &v.z, 4);
}

// Directions take the left 3x3 block and are not renormalised. Sums run left to right:
// x' = m[0][0]·x + m[0][1]·y + m[0][2]·z (+ m[0][3] for points).
FVF_INLINE static FvfVec Rotate(const FvfVec& v, const GrMatrix& m) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z, m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

FVF_INLINE static void MovePoint(uint8_t* dest, const uint8_t* source, const GrMatrix& m) {
    FvfVec r = Rotate(Load3(source), m);
    Store3(dest, {r.x + m.m[0][3], r.y + m.m[1][3], r.z + m.m[2][3]});
}

FVF_INLINE static void MoveVector(uint8_t* dest, const uint8_t* source, const GrMatrix& m) {
    Store3(dest, Rotate(Load3(source), m));
}

FVF_INLINE static uint32_t PackVector(const uint8_t* source, const GrMatrix* rotation) {
    FvfVec v = rotation ? Rotate(Load3(source), *rotation) : Load3(source);
    return GrFvfPackDirection(v.x, v.y, v.z);
}

// Normal, tangent, bitangent into the three words of a tangent frame.
FVF_INLINE static void PackFrame(uint8_t* dest, const uint8_t* normal, const uint8_t* tangent,
                                 const uint8_t* bitangent, const GrMatrix* rotation) {
    uint32_t words[3] = {PackVector(normal, rotation), PackVector(tangent, rotation),
                         PackVector(bitangent, rotation)};
    memcpy(dest, words, 12);
}

static constexpr uint32_t FVF_DIRECTIONS = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;

// The debug trace of a conversion without a fast path: silent in normal operation, kept so
// that a debugging session can see which conversions miss.
static void ConvertTrace(const char* format, uint32_t sourceFvf, uint32_t destFvf, const char* transform) {
    (void)format;
    (void)sourceFvf;
    (void)destFvf;
    (void)transform;
}

void IGrFvfConvertGeneral(void* destVoid, uint32_t destFvf, const void* sourceVoid, uint32_t sourceFvf,
                          uint32_t count, const GrMatrix* matrices, uint32_t transform) {
    uint8_t* dest = (uint8_t*)destVoid;
    const uint8_t* source = (const uint8_t*)sourceVoid;
    uint32_t common = destFvf & sourceFvf;
    uint32_t groupOffset = (sourceFvf & GR_FVF_POSITION) ? 12 : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const GrMatrix* m = nullptr;
        if (transform)
            m = &matrices[(sourceFvf & GR_FVF_GROUP) ? source[groupOffset] : 0];

        if (destFvf & GR_FVF_POSITION) {
            if (!(common & GR_FVF_POSITION))
                memset(dest, 0, 12);
            else if (m)
                MovePoint(dest, source, *m);
            else
                memcpy(dest, source, 12);
            dest += 12;
        }
        if (sourceFvf & GR_FVF_POSITION)
            source += 12;

        if (destFvf & GR_FVF_GROUP) {
            if (transform)
                ASSERT(!(destFvf & GR_FVF_GROUP));
            if (common & GR_FVF_GROUP)
                memcpy(dest, source, 4);
            else
                memset(dest, 0, 4);
            dest += 4;
        }
        if (sourceFvf & GR_FVF_GROUP)
            source += 4;

        // A direction, moved with the transform; returns where the source had it, for a
        // tangent frame packed from the three.
        auto direction = [&](uint32_t bit) -> const uint8_t* {
            const uint8_t* at = source;
            if (destFvf & bit) {
                if (!(common & bit))
                    memset(dest, 0, 12);
                else if (m)
                    MoveVector(dest, source, *m);
                else
                    memcpy(dest, source, 12);
                dest += 12;
            }
            if (sourceFvf & bit)
                source += 12;
            return at;
        };
        const uint8_t* normal = direction(GR_FVF_NORMAL);

        if (destFvf & GR_FVF_DIFFUSE) {
            if (common & GR_FVF_DIFFUSE)
                memcpy(dest, source, 4);
            else
                memset(dest, 0, 4);
            dest += 4;
        }
        if (sourceFvf & GR_FVF_DIFFUSE)
            source += 4;

        const uint8_t* tangent = direction(GR_FVF_TANGENT);
        const uint8_t* bitangent = direction(GR_FVF_BITANGENT);

        if (destFvf & GR_FVF_TANGENT_FRAME) {
            if (common & GR_FVF_TANGENT_FRAME)
                memcpy(dest, source, 12);
            else if ((sourceFvf & FVF_DIRECTIONS) == FVF_DIRECTIONS)
                PackFrame(dest, normal, tangent, bitangent, m);
            else
                memset(dest, 0, 12);
            dest += 12;
        }
        if (sourceFvf & GR_FVF_TANGENT_FRAME)
            source += 12;

        // Sets are matched by bit, never renumbered.
        for (uint32_t bit = GR_FVF_TEXCOORD0; bit & GR_FVF_TEXCOORD_MASK; bit <<= 1) {
            if (destFvf & bit) {
                if (common & bit)
                    memcpy(dest, source, 8);
                else
                    memset(dest, 0, 8);
                dest += 8;
            }
            if (sourceFvf & bit)
                source += 8;
        }
    }
}

// The fast paths: the same element rules as the general loop over two layouts fixed at
// compile time, so each is straight-line code with constant offsets and no bit tests.

static constexpr uint32_t FvfSize(uint32_t fvf) {
    return 12 * (fvf & 1) + 4 * ((fvf >> 1) & 1) + 12 * ((fvf >> 2) & 1) + 4 * ((fvf >> 3) & 1) +
           12 * (uint32_t)std::popcount((fvf >> 4) & 0x7) + 8 * (uint32_t)std::popcount((fvf >> 8) & 0xFF);
}

// Where an element of fvf starts when the elements before it are laid out by their bits.
static constexpr uint32_t FvfOffset(uint32_t fvf, uint32_t bit) {
    return FvfSize(fvf & (bit - 1));
}

template <uint32_t DEST, uint32_t SOURCE, uint32_t TRANSFORM>
class CFvfFastPathFixed final : public CFvfFastPath {
    static_assert(!(TRANSFORM && (DEST & GR_FVF_GROUP)));
    static_assert(TRANSFORM || (DEST & GR_FVF_GROUP) || !(SOURCE & GR_FVF_GROUP));
    static constexpr uint32_t DEST_SIZE = FvfSize(DEST);
    static constexpr uint32_t SOURCE_SIZE = FvfSize(SOURCE);

public:
    CFvfFastPathFixed() : CFvfFastPath(DEST, SOURCE, TRANSFORM) {}

    void Convert(uint8_t* dest, uint8_t* destTerm, const uint8_t* source, uint32_t count,
                 const GrMatrix* matrices) const override {
        for (uint32_t i = 0; i < count; ++i) {
            Vertex(dest, source, matrices);
            dest += DEST_SIZE;
            source += SOURCE_SIZE;
        }
        ASSERT(dest == destTerm);
    }

private:
    // An element copied as it is, or zero-filled when the source lacks it.
    template <uint32_t BIT, uint32_t BYTES>
    FVF_INLINE static void Carry(uint8_t* dest, const uint8_t* source) {
        if constexpr (DEST & BIT) {
            if constexpr (SOURCE & BIT)
                memcpy(dest + FvfOffset(DEST, BIT), source + FvfOffset(SOURCE, BIT), BYTES);
            else
                memset(dest + FvfOffset(DEST, BIT), 0, BYTES);
        }
    }

    template <uint32_t BIT>
    FVF_INLINE static void Direction(uint8_t* dest, const uint8_t* source, const GrMatrix* m) {
        if constexpr (TRANSFORM && (DEST & SOURCE & BIT))
            MoveVector(dest + FvfOffset(DEST, BIT), source + FvfOffset(SOURCE, BIT), *m);
        else
            Carry<BIT, 12>(dest, source);
    }

    // matrices is read only with the transform; without one it may be null.
    FVF_INLINE static void Vertex(uint8_t* dest, const uint8_t* source, const GrMatrix* matrices) {
        const GrMatrix* m = matrices;
        if constexpr (TRANSFORM && (SOURCE & GR_FVF_GROUP))
            m = &matrices[source[FvfOffset(SOURCE, GR_FVF_GROUP)]];

        if constexpr (TRANSFORM && (DEST & SOURCE & GR_FVF_POSITION))
            MovePoint(dest, source, *m);
        else
            Carry<GR_FVF_POSITION, 12>(dest, source);
        Carry<GR_FVF_GROUP, 4>(dest, source);
        Direction<GR_FVF_NORMAL>(dest, source, m);
        Carry<GR_FVF_DIFFUSE, 4>(dest, source);
        Direction<GR_FVF_TANGENT>(dest, source, m);
        Direction<GR_FVF_BITANGENT>(dest, source, m);
        if constexpr ((DEST & GR_FVF_TANGENT_FRAME) && !(SOURCE & GR_FVF_TANGENT_FRAME) &&
                      (SOURCE & FVF_DIRECTIONS) == FVF_DIRECTIONS) {
            PackFrame(dest + FvfOffset(DEST, GR_FVF_TANGENT_FRAME), source + FvfOffset(SOURCE, GR_FVF_NORMAL),
                      source + FvfOffset(SOURCE, GR_FVF_TANGENT), source + FvfOffset(SOURCE, GR_FVF_BITANGENT),
                      TRANSFORM ? m : nullptr);
        } else {
            Carry<GR_FVF_TANGENT_FRAME, 12>(dest, source);
        }
        Carry<0x100, 8>(dest, source);
        Carry<0x200, 8>(dest, source);
        Carry<0x400, 8>(dest, source);
        Carry<0x800, 8>(dest, source);
        Carry<0x1000, 8>(dest, source);
        Carry<0x2000, 8>(dest, source);
        Carry<0x4000, 8>(dest, source);
        Carry<0x8000, 8>(dest, source);
    }
};

using FastPathHash = THash<CFvfFastPath, CFvfFastPathKey>;

// Exists before the first fast path, so at exit the fast paths leave it before it goes.
static FastPathHash& FastPathTable() {
    static FastPathHash s_fastPathHash(&CFvfFastPath::m_hashLink);
    return s_fastPathHash;
}

CFvfFastPath::CFvfFastPath(uint32_t destFvf, uint32_t sourceFvf, uint32_t transform)
    : CFvfFastPathKey{destFvf, sourceFvf, transform} {
    ASSERT(transform || (destFvf & GR_FVF_GROUP) || !(sourceFvf & GR_FVF_GROUP));
    FastPathTable().Add(this);
}

CFvfFastPath::~CFvfFastPath() {
    FastPathTable().Unlink(this);
}

// Filled on first use rather than by static objects of their own, which the linker would drop
// from the library; the language serialises the first call, so any thread may convert.
static const FastPathHash& FastPathRegistry() {
    static const bool s_filled = [] {
        FastPathTable();
        // Position, normal, up to four texture sets, with and without their group.
        static CFvfFastPathFixed<0x0001, 0x0005, 0> s_path1;
        static CFvfFastPathFixed<0x0005, 0x0001, 0> s_path2;
        static CFvfFastPathFixed<0x0005, 0x0007, 1> s_path3;
        static CFvfFastPathFixed<0x0101, 0x0105, 0> s_path4;
        static CFvfFastPathFixed<0x0105, 0x0101, 0> s_path5;
        static CFvfFastPathFixed<0x0105, 0x0105, 1> s_path6;
        static CFvfFastPathFixed<0x0101, 0x0103, 1> s_path7;
        static CFvfFastPathFixed<0x0105, 0x0107, 1> s_path8;
        static CFvfFastPathFixed<0x0301, 0x0305, 0> s_path9;
        static CFvfFastPathFixed<0x0305, 0x0301, 0> s_path10;
        static CFvfFastPathFixed<0x0305, 0x0305, 1> s_path11;
        static CFvfFastPathFixed<0x0305, 0x0307, 1> s_path12;
        static CFvfFastPathFixed<0x0701, 0x0705, 0> s_path13;
        static CFvfFastPathFixed<0x0705, 0x0701, 0> s_path14;
        static CFvfFastPathFixed<0x0705, 0x0705, 1> s_path15;
        static CFvfFastPathFixed<0x0705, 0x0707, 1> s_path16;
        static CFvfFastPathFixed<0x0f01, 0x0f05, 0> s_path17;
        static CFvfFastPathFixed<0x0f05, 0x0f01, 0> s_path18;
        static CFvfFastPathFixed<0x0f05, 0x0f05, 1> s_path19;
        static CFvfFastPathFixed<0x0f05, 0x0f07, 1> s_path20;
        // Down to position and normal, and between texture set counts.
        static CFvfFastPathFixed<0x0005, 0x0105, 0> s_path21;
        static CFvfFastPathFixed<0x0005, 0x0305, 0> s_path22;
        static CFvfFastPathFixed<0x0005, 0x0705, 0> s_path23;
        static CFvfFastPathFixed<0x0005, 0x0f05, 0> s_path24;
        static CFvfFastPathFixed<0x0005, 0x0107, 1> s_path25;
        static CFvfFastPathFixed<0x0005, 0x0307, 1> s_path26;
        static CFvfFastPathFixed<0x0005, 0x0707, 1> s_path27;
        static CFvfFastPathFixed<0x0005, 0x0f07, 1> s_path28;
        static CFvfFastPathFixed<0x0705, 0x0105, 0> s_path29;
        static CFvfFastPathFixed<0x0705, 0x0305, 0> s_path30;
        static CFvfFastPathFixed<0x0105, 0x0305, 0> s_path31;
        static CFvfFastPathFixed<0x0705, 0x0105, 1> s_path32;
        static CFvfFastPathFixed<0x0705, 0x0305, 1> s_path33;
        static CFvfFastPathFixed<0x0105, 0x0305, 1> s_path34;
        // Tangent data packed into a frame.
        static CFvfFastPathFixed<0x0141, 0x0135, 0> s_path35;
        static CFvfFastPathFixed<0x0341, 0x0335, 0> s_path36;
        static CFvfFastPathFixed<0x0341, 0x0337, 1> s_path37;
        static CFvfFastPathFixed<0x0343, 0x0337, 0> s_path38;
        static CFvfFastPathFixed<0x0741, 0x0735, 0> s_path39;
        static CFvfFastPathFixed<0x0741, 0x0737, 1> s_path40;
        static CFvfFastPathFixed<0x0743, 0x0737, 0> s_path41;
        static CFvfFastPathFixed<0x0f41, 0x0f37, 1> s_path42;
        static CFvfFastPathFixed<0x0f43, 0x0f37, 0> s_path43;
        static CFvfFastPathFixed<0x0f41, 0x0f35, 0> s_path44;
        return true;
    }();
    (void)s_filled;
    return FastPathTable();
}

const CFvfFastPath* IGrFvfFindFastPath(uint32_t destFvf, uint32_t sourceFvf, uint32_t transform) {
    return FastPathRegistry().Find(CFvfFastPathKey{destFvf, sourceFvf, transform});
}

const CFvfFastPath* IGrFvfGetFirstFastPath() {
    return FastPathRegistry().Head();
}

const CFvfFastPath* IGrFvfGetNextFastPath(const CFvfFastPath* path) {
    return FastPathRegistry().Next(path);
}

void ConvertFvf(void* dest, uint32_t destIndex, uint32_t destFvf, const void* source, uint32_t sourceFvf,
                uint32_t count, const GrMatrix* matrices, uint32_t transform) {
    uint32_t destSize = GrFvfGetVertexSize(destFvf);
    uint8_t* destFirst = (uint8_t*)dest + (size_t)destIndex * destSize;
    uint32_t effective;
    if (!transform) {
        if (destFvf == sourceFvf) {
            if (count)
                memcpy(destFirst, source, (size_t)count * destSize);
            return;
        }
        // A group cannot be dropped without applying its matrix.
        effective = (sourceFvf & GR_FVF_GROUP) && !(destFvf & GR_FVF_GROUP);
    } else {
        ASSERT(!transform || !(destFvf & GR_FVF_GROUP));
        effective = 1;
    }
    if (const CFvfFastPath* path = IGrFvfFindFastPath(destFvf, sourceFvf, effective)) {
        path->Convert(destFirst, destFirst + (size_t)count * destSize, (const uint8_t*)source, count, matrices);
        return;
    }
    ConvertTrace("ConvertFvf(): No fast path for conversion from 0x%x to 0x%x transform %s", sourceFvf, destFvf,
                 effective ? "true" : "false");
    IGrFvfConvertGeneral(destFirst, destFvf, source, sourceFvf, count, matrices, effective);
}

void ConvertFvfNoTransform(void* dest, uint32_t destFvf, const void* source, uint32_t sourceFvf, uint32_t count,
                           const GrMatrix* matrices) {
    ConvertFvf(dest, 0, destFvf, source, sourceFvf, count, matrices, 0);
}

void IGrFvfPlaneDistances(float* outDistances, const void* vertices, uint32_t fvf, uint32_t count,
                          const GrVec4* planes) {
    const uint8_t* vertex = (const uint8_t*)vertices;
    uint32_t stride = GrFvfGetVertexSize(fvf);
    bool grouped = fvf & GR_FVF_GROUP;
    for (uint32_t i = 0; i < count; ++i, vertex += stride) {
        FvfVec p = Load3(vertex);
        // The whole group word here, where conversion reads only its low byte.
        uint32_t group = 0;
        if (grouped)
            memcpy(&group, vertex + 12, 4);
        const GrVec4& plane = planes[group];
        outDistances[i] = plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
    }
}

void GrFvfTransformTexCoords(void* vertices, uint32_t startIndex, uint32_t fvf, uint32_t texCoord, uint32_t count,
                             const GrMatrix& matrix) {
    if (!(fvf & GR_FVF_TEXCOORD_MASK) || texCoord >= GR_FVF_TEXCOORD_COUNT(fvf))
        AssertFail("texCoord < GR_FVF_TEXCOORD_COUNT(destFvf)", ASSERT_FILE, __LINE__);
    const float(&m)[3][4] = matrix.m;
    if (matrix.flags == 0 && m[0][3] == 0 && m[1][3] == 0)
        return;
    uint32_t stride = GrFvfGetVertexSize(fvf);
    uint8_t* uv = (uint8_t*)vertices + (size_t)startIndex * stride +
                  GrFvfGetElementOffset(fvf, GR_FVF_TEXCOORD0 << texCoord);
    for (uint32_t i = 0; i < count; ++i, uv += stride) {
        float in[2];
        memcpy(in, uv, 8);
        float out[2];
        if (matrix.flags == 0) {
            out[0] = in[0] + m[0][3];
            out[1] = in[1] + m[1][3];
        } else if (matrix.flags == GR_MATRIX_SCALE) {
            out[0] = m[0][0] * in[0] + m[0][3];
            out[1] = m[1][1] * in[1] + m[1][3];
        } else {
            out[0] = m[0][0] * in[0] + m[0][1] * in[1] + m[0][3];
            out[1] = m[1][0] * in[0] + m[1][1] * in[1] + m[1][3];
        }
        memcpy(uv, out, 8);
    }
}
