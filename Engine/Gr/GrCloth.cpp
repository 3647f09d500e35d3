#include "Engine/Gr/GrCloth.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <string.h>

using ClothOutputHash = THash<GrClothOutput, GrClothOutputKey>;

// Exists before the first writer, so at exit the writers leave it before it goes.
static ClothOutputHash& ClothOutputTable() {
    static ClothOutputHash s_clothOutputHash(&GrClothOutput::m_hashLink);
    return s_clothOutputHash;
}

GrClothOutput::~GrClothOutput() {
    if (m_hashLink.m_linkToFull.IsLinked())
        ClothOutputTable().Unlink(this);
}

void GrClothOutputRegister(GrClothOutput* writer, uint32_t texCoordSets, uint32_t backSide) {
    ASSERT(writer);
    writer->m_texCoordSets = texCoordSets;
    writer->m_backSide = backSide;
    ClothOutputTable().Add(writer);
}

// One copy loop per combination: no per-vertex test of the set count or the side. Copies
// move the 32-bit patterns; only the back side's normals go through arithmetic.
template <uint32_t SETS, uint32_t BACK_SIDE>
class CGrClothOutputFixed final : public GrClothOutput {
public:
    CGrClothOutputFixed() { GrClothOutputRegister(this, SETS, BACK_SIDE); }

    void Write(void* out, const float* positions, const float* normals, const float* texCoords,
               uint32_t count) const override {
        uint8_t* vertex = (uint8_t*)out;
        for (uint32_t i = 0; i < count; ++i) {
            memcpy(vertex, positions + 3 * i, 12);
            if constexpr (BACK_SIDE) {
                float normal[3];
                for (unsigned c = 0; c < 3; ++c)
                    normal[c] = 0.0f - normals[3 * i + c];
                memcpy(vertex + 12, normal, 12);
            } else {
                memcpy(vertex + 12, normals + 3 * i, 12);
            }
            memcpy(vertex + 24, texCoords + 2 * SETS * i, 8 * SETS);
            vertex += 24 + 8 * SETS;
        }
    }
};

// Filled on first use: static writers of their own would be dropped by the linker from the
// library. The language serialises the first call, so any thread may look a writer up.
static const ClothOutputHash& ClothOutputRegistry() {
    static const bool s_filled = [] {
        ClothOutputTable();
        static CGrClothOutputFixed<1, 0> s_front1;
        static CGrClothOutputFixed<2, 0> s_front2;
        static CGrClothOutputFixed<3, 0> s_front3;
        static CGrClothOutputFixed<4, 0> s_front4;
        static CGrClothOutputFixed<1, 1> s_back1;
        static CGrClothOutputFixed<2, 1> s_back2;
        static CGrClothOutputFixed<3, 1> s_back3;
        static CGrClothOutputFixed<4, 1> s_back4;
        return true;
    }();
    (void)s_filled;
    return ClothOutputTable();
}

const GrClothOutput* GrClothOutputFind(uint32_t texCoordSets, uint32_t backSide) {
    return ClothOutputRegistry().Find(GrClothOutputKey{texCoordSets, backSide});
}

void GrClothOutputWrite(const GrClothOutput* writer, void* out, const float* positions, const float* normals,
                        const float* texCoords, uint32_t count) {
    writer->Write(out, positions, normals, texCoords, count);
}
