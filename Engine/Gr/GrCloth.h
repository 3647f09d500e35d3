#pragma once
// Cloth. So far the vertex writers a cloth's output goes through: one per texture set count
// (1 to 4) and side, interleaving the cloth's separate position, normal and texture-coordinate
// arrays into vertices of GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(n).

#include "Base/Rtl/Hash.h"

#include <stdint.h>

struct GrClothOutputKey {
    uint32_t m_texCoordSets;
    uint32_t m_backSide;

    // (2, 0) and (1, 1) share a hash, as do (4, 0) and (2, 1): lookups compare both fields.
    unsigned GetHash() const { return m_backSide ? m_texCoordSets << 1 : m_texCoordSets; }
    bool operator==(const GrClothOutputKey& other) const {
        return m_texCoordSets == other.m_texCoordSets && m_backSide == other.m_backSide;
    }
};

// A writer leaves the registry when destroyed.
class GrClothOutput : public GrClothOutputKey {
public:
    GrClothOutput(const GrClothOutput&) = delete;
    GrClothOutput& operator=(const GrClothOutput&) = delete;
    virtual ~GrClothOutput();

    // The layout is fixed by which writer this is; its fields are not read.
    virtual void Write(void* out, const float* positions, const float* normals, const float* texCoords,
                       uint32_t count) const = 0;

    THashLink m_hashLink;

protected:
    GrClothOutput() : GrClothOutputKey{0, 0} {}
};

// Stores the pair in the writer and enters it in the process-wide registry.
void GrClothOutputRegister(GrClothOutput* writer, uint32_t texCoordSets, uint32_t backSide);
// The writer of exactly that pair, or null; the eight writers are registered on first use.
const GrClothOutput* GrClothOutputFind(uint32_t texCoordSets, uint32_t backSide);
// count vertices at out: positions and normals three floats each, texCoords the vertex's
// pairs side by side; back-side writers negate the normals (0 − c, so −0 comes out +0).
void GrClothOutputWrite(const GrClothOutput* writer, void* out, const float* positions, const float* normals,
                        const float* texCoords, uint32_t count);
