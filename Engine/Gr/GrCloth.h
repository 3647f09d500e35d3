#pragma once
// Cloth: simulated fabric (capes, banners, skirts) drawn as the geometry of one submodel. A
// particle per vertex moves by Verlet integration at a fixed 1/30 s step, distance
// constraints are relaxed without square roots, colliders riding on the model's parts push
// it out, and the locked vertices are pinned to their skinned positions. Particles live in
// world space; drawing interpolates the latest two steps and carries them rigidly onto the
// model's current pose.
//
// The model runtime builds cloths from model files, so every count, index and type given
// here is checked: a bad one is logged and the call refused (null or 0).
//
// Output goes through vertex writers, one per texture set count (1 to 4) and side,
// interleaving the cloth's separate position, normal and texture-coordinate arrays into
// vertices of GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(n).

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Hash.h"
#include "Engine/Gr/GrGeometry.h"

#include <stdint.h>

typedef HandleRec* HGrCloth;
typedef HandleRec* HGrModel;

// Cloths share the geosets' access key.
constexpr uint32_t GR_CLOTH_ACCESS_KEY = HandleKey("grgm");

// Creation flags.
enum : uint32_t {
    GR_CLOTH_DOUBLE_SIDED = 0x1,  // every vertex again with its normal negated, triangles reversed
    GR_CLOTH_NORMALIZE = 0x2,     // normals normalised after each step
    GR_CLOTH_SOFT_LOCK = 0x4,     // a group per vertex; free vertices blend toward their skinned place
};

enum : uint32_t {
    GR_CLOTH_COLLIDER_CYLINDER = 0,
    GR_CLOTH_COLLIDER_PLANE = 1,
    GR_CLOTH_COLLIDER_SPHERE = 2,
    GR_CLOTH_COLLIDER_TYPES = 3,
};

constexpr float GR_CLOTH_STEP = 1.0f / 30.0f;  // seconds of one simulation step
constexpr uint32_t GR_CLOTH_MAX_TEXCOORD_SETS = 4;
constexpr uint32_t GR_CLOTH_MAX_ITERATIONS = 31;  // the model files' rigidness
constexpr uint32_t GR_CLOTH_MAX_GROUPS = 256;
// 16-bit indices: the drawn vertices (twice the vertices double-sided) must stay below this.
constexpr uint32_t GR_CLOTH_MAX_DRAWN_VERTICES = 65536;
constexpr float GR_CLOTH_JUMP_SQ = 1600.0f;  // an anchor moving farther in one step jumps

struct GrClothConstraint {
    uint32_t index[2];
    float length;
};

// position and axis are in the part's space.
struct GrClothCollider {
    uint32_t type;  // GR_CLOTH_COLLIDER_*
    uint32_t part;
    Vec3 position;
    Vec3 axis;
    float radius;
};

// A level-0 vertex beyond level 1's prefix, rebuilt from three level-1 vertices.
struct GrClothLodVertex {
    float weight[3];
    uint16_t parent[3];
};

// One level of detail.
struct GrClothPositionSet {
    uint32_t GetPositionCount() const { return m_count; }

    TArrayExact<Vec3> m_curr;
    TArrayExact<Vec3> m_prev;
    uint32_t m_count = 0;
    TArray<GrClothConstraint> m_constraints{21};
    TArray<float> m_recipTwiceLength{21};  // per constraint, kept with the lengths
    TArray<Vec3> m_lockedRest;   // model space
    TArray<Vec3> m_lockedWorld;  // rewritten every step
};

class CGrCloth final : public CIGrGeometry {
public:
    CGrCloth(uint32_t groupCount, const uint32_t* groupTransformCounts, uint32_t partIndexCount,
             const uint32_t* partIndices);

    uint32_t Reserved() override;  // the debug id of the model of the latest update
    uint32_t GetVertexFormat() override;
    void OutputVertices(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                        uint16_t* indices, const GrMatrix* transform, const GrMatrix* view, uint32_t* outFlag,
                        uint32_t materialFlags) override;
    uint32_t GetIndexCount() override;
    uint32_t GetVertexCount() override;

    GrClothPositionSet m_cps[2];
    uint32_t m_modelDebugId = 0;
    uint32_t m_doubleSided = 0;
    uint32_t m_resetPending = 1;
    uint32_t m_flags = 0;
    uint32_t m_fvf = 0;
    TArray<uint16_t> m_ib[2] = {TArray<uint16_t>(128), TArray<uint16_t>(128)};
    GrMatrix m_anchor;
    GrMatrix m_anchorPrev;
    float m_anchorScale = 1;
    uint32_t m_lodLevel = 0;
    float m_stepTime = 0;  // until the next step
    TArray<Vec3> m_normals{21};
    TArray<Vec3> m_normalsPrev{21};
    uint32_t m_numLockedVerts = 0;
    uint32_t m_numLodLevels = 1;
    TArray<GrClothCollider> m_colliders{7};
    uint32_t m_vertexSize = 0;
    TArray<float> m_texCoords;  // m_texCoordSets pairs per vertex
    uint32_t m_texCoordSets = 0;
    TArray<GrClothLodVertex> m_lodVertices{12};
    uint32_t m_lodVertexCount[2] = {0, 0};
    TArray<uint32_t> m_vertGroups;  // per locked vertex, or per vertex with GR_CLOTH_SOFT_LOCK
    TArray<Vec3> m_restPositions;   // model space, as created
    TArray<float> m_softLock;       // per free level-0 vertex: 0 free, 1 skinned
};

// vertices: per vertex a position then texCoordSets (u, v) pairs. indices: three per
// triangle. vertexGroups: a group per locked vertex (per vertex with GR_CLOTH_SOFT_LOCK), or
// null for group 0. The group tables are those of the provider base (groupCount 0 is 1).
HGrCloth GrClothCreate(uint32_t texCoordSets, uint32_t vertexCount, const float* vertices, uint32_t indexCount,
                       const uint16_t* indices, uint32_t lockCount, const uint32_t* vertexGroups,
                       uint32_t groupCount, const uint32_t* groupTransformCounts, uint32_t partIndexCount,
                       const uint32_t* partIndices, uint32_t flags);
// count pairs of vertex indices of the level and their rest lengths; replaces the level's
// constraints, sorted by first then second index. Non-zero when taken.
int GrClothSetConstraints(HGrCloth cloth, uint32_t level, uint32_t count, const uint16_t* pairs,
                          const float* lengths);
// Level 1, once: the first vertexCount level-0 vertices with triangles of their own; weights
// (3 each) and parents (3 level-1 vertices each) rebuild every remaining level-0 vertex.
int GrClothAddLod(HGrCloth cloth, uint32_t vertexCount, uint32_t indexCount, const uint16_t* indices,
                  const float* weights, const uint16_t* parents);
int GrClothAddCollider(HGrCloth cloth, uint32_t type, uint32_t part, const Vec3& position, const Vec3& axis,
                       float radius);
// One weight per free level-0 vertex; needs a group per vertex.
int GrClothSetSoftLock(HGrCloth cloth, uint32_t count, const float* weights);
// Levels above the last select the last.
void GrClothSetLod(HGrCloth cloth, uint32_t newLod);
// Advances the cloth, which is the geometry of the model's submodel: at most one step per
// call, one per 1/30 s of accumulated time. acceleration in units per second squared;
// iterations 1 to GR_CLOTH_MAX_ITERATIONS; mass above 0. Non-zero unless refused.
int GrClothUpdate(HGrCloth cloth, float seconds, uint32_t iterations, HGrModel model, uint32_t submodel,
                  const Vec3& acceleration, float mass);
// The process-wide switch (on at start): off, cloths neither step nor draw.
void GrClothEnable(uint32_t on);

CGrCloth* IGrClothGet(HGrCloth cloth);
// Frees the shared scratch arrays and turns the switch on. For exit and tests.
void IGrClothShutdown();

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
