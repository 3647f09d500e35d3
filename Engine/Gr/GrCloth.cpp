#include "Engine/Gr/GrCloth.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrEffectVec.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrModel.h"

#include <algorithm>
#include <bit>
#include <math.h>
#include <string.h>
#include <utility>

// The step squared, as the integration has always used it.
static constexpr float STEP_SQ = 0.0011111113f;
static constexpr float EPSILON = 1e-8f;

static uint32_t s_enabled = 1;
// Shared by every cloth's drawing: grown to the largest vertex count seen, never shrunk.
static TArray<Vec3> s_outPositions;
static TArray<Vec3> s_outNormals;
static TArray<Vec3> s_skinned;

static Vec3 Cross3(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
static Vec3 Lerp3(const Vec3& a, const Vec3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
static Vec3 Point(const GrMatrix& m, const Vec3& v) {
    Vec3 out;
    GrMatrixApplyPoint(m, &out, v.x, v.y, v.z);
    return out;
}
static Vec3 Vector(const GrMatrix& m, const Vec3& v) {
    Vec3 out;
    GrMatrixApplyVector(m, &out, v.x, v.y, v.z);
    return out;
}
static Vec3 Translation(const GrMatrix& m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3]};
}

// ---------------------------------------------------------------------------------------
// The provider

CGrCloth::CGrCloth(uint32_t groupCount, const uint32_t* groupTransformCounts, uint32_t partIndexCount,
                   const uint32_t* partIndices)
    : CIGrGeometry(groupCount, groupTransformCounts, partIndexCount, partIndices) {
    GrMatrixSetIdentity(&m_anchor);
    GrMatrixSetIdentity(&m_anchorPrev);
}

uint32_t CGrCloth::Reserved() {
    return m_modelDebugId;
}

uint32_t CGrCloth::GetVertexFormat() {
    return m_fvf;
}

uint32_t CGrCloth::GetIndexCount() {
    return s_enabled ? m_ib[m_lodLevel].Count() : 0;
}

uint32_t CGrCloth::GetVertexCount() {
    if (!s_enabled)
        return 0;
    return m_lodVertexCount[m_lodLevel] << (m_doubleSided ? 1 : 0);
}

// The group of a vertex that has one; a cloth without groups hangs from group 0.
static uint32_t VertexGroup(const CGrCloth* cloth, uint32_t vertex) {
    return vertex < cloth->m_vertGroups.Count() ? cloth->m_vertGroups[vertex] : 0;
}

void CGrCloth::OutputVertices(uint32_t, void* vertices, uint32_t vertexFvf, uint32_t indexCount, uint16_t* indices,
                              const GrMatrix* transform, const GrMatrix*, uint32_t* outFlag, uint32_t) {
    if (vertexFvf != m_fvf)
        AssertFail("vertexFvf == m_fvf", ASSERT_FILE, __LINE__);
    if (indexCount != m_ib[m_lodLevel].Count())
        AssertFail("indexCount == m_ib[m_lodLevel].Count()", ASSERT_FILE, __LINE__);
    *outFlag = 1;
    const uint32_t verts = m_lodVertexCount[m_lodLevel];
    if (verts > m_restPositions.Count())
        AssertFail("verts <= m_restPositions.Count()", ASSERT_FILE, __LINE__);
    if (verts != m_normals.Count() || verts != m_normalsPrev.Count())
        AssertFail("verts == m_normals.Count() && verts == m_normalsPrev.Count()", ASSERT_FILE, __LINE__);

    // The simulation's anchor where the display stands between its two latest steps.
    const float t = 1.0f - m_stepTime / GR_CLOTH_STEP;
    GrMatrix anchor;
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c)
            anchor.m[r][c] = m_anchorPrev.m[r][c] + (m_anchor.m[r][c] - m_anchorPrev.m[r][c]) * t;
    anchor.flags = m_anchor.flags | m_anchorPrev.flags;
    GrMatrixInvert(&anchor);
    GrMatrix rigid;
    GrMatrixMultiply(&rigid, transform[0], anchor);

    if (s_outPositions.Count() < verts) {
        s_outPositions.SetCount(verts);
        s_outNormals.SetCount(verts);
        s_skinned.SetCount(verts);
    }
    Vec3* positions = s_outPositions.Ptr();
    Vec3* normals = s_outNormals.Ptr();
    Vec3* skinned = s_skinned.Ptr();

    const uint32_t locked = m_numLockedVerts;
    for (uint32_t i = 0; i < locked; ++i)
        positions[i] = Point(transform[VertexGroup(this, i)], m_restPositions[i]);

    const GrClothPositionSet& set = m_cps[m_lodLevel];
    const Vec3* curr = set.m_curr.Ptr();
    const Vec3* prev = set.m_prev.Ptr();
    if (m_flags & GR_CLOTH_SOFT_LOCK) {
        if (m_vertGroups.Count() < verts)
            AssertFail("m_vertGroups.Count() >= verts", ASSERT_FILE, __LINE__);
        if (m_softLock.Count() != m_cps[0].GetPositionCount() - locked)
            AssertFail("m_softLock.Count() == m_cps[0].GetPositionCount() - m_numLockedVerts", ASSERT_FILE, __LINE__);
        for (uint32_t i = locked; i < verts; ++i) {
            skinned[i] = Point(transform[m_vertGroups[i]], m_restPositions[i]);
            Vec3 s = Point(rigid, Lerp3(prev[i], curr[i], t));
            positions[i] = Lerp3(s, skinned[i], m_softLock[i - locked]);
        }
    } else {
        for (uint32_t i = locked; i < verts; ++i)
            positions[i] = Point(rigid, Lerp3(prev[i], curr[i], t));
    }

    // Level 1 is drawn far away: its normals are not worth the interpolation.
    if (m_lodLevel == 0) {
        for (uint32_t i = 0; i < verts; ++i)
            normals[i] = Vector(rigid, Lerp3(m_normalsPrev[i], m_normals[i], t));
    } else {
        for (uint32_t i = 0; i < verts; ++i)
            normals[i] = Vector(rigid, m_normals[i]);
    }

    const GrClothOutput* front = GrClothOutputFind(m_texCoordSets, 0);
    if (!front)
        AssertFail("output", ASSERT_FILE, __LINE__);
    front->Write(vertices, &positions->x, &normals->x, m_texCoords.Ptr(), verts);
    if (m_doubleSided) {
        const GrClothOutput* back = GrClothOutputFind(m_texCoordSets, 1);
        if (!back)
            AssertFail("output", ASSERT_FILE, __LINE__);
        back->Write((uint8_t*)vertices + (size_t)m_vertexSize * verts, &positions->x, &normals->x, m_texCoords.Ptr(),
                    verts);
    }
    if (indexCount)
        MemCopy(indices, m_ib[m_lodLevel].Ptr(), (size_t)indexCount * 2);
}

// ---------------------------------------------------------------------------------------
// Building

static CGrCloth* FromHandle(HGrCloth handle) {
    CGrIdObject* ptr = static_cast<CGrIdObject*>(HandleGetObject(handle, GR_CLOTH_ACCESS_KEY));
    ASSERT(ptr);
    constexpr uint32_t type = DDI_ID_GEOMETRY;
    if (ptr->m_type != type) {
        LogWrite(LOG_TYPE_ERROR, "Unexpected type on id object.  Expected %u, got %u.\n", type, ptr->m_type);
        AssertFail("ptr->m_type == type", ASSERT_FILE, __LINE__);
    }
    // Dynasets share the key and the kind.
    CGrCloth* cloth = dynamic_cast<CGrCloth*>(ptr);
    ASSERT(cloth);
    return cloth;
}

CGrCloth* IGrClothGet(HGrCloth handle) {
    return FromHandle(handle);
}

static bool IndicesFit(const uint16_t* indices, uint32_t indexCount, uint32_t vertexCount) {
    if (indexCount % 3) {
        LogWrite(LOG_TYPE_ERROR, "Cloth has %u indices, not whole triangles.", indexCount);
        return false;
    }
    for (uint32_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            LogWrite(LOG_TYPE_ERROR, "Cloth index %u is %u, beyond its %u vertices.", i, indices[i], vertexCount);
            return false;
        }
    }
    return true;
}

static bool VertexCountFits(uint32_t vertexCount, uint32_t flags) {
    const uint32_t limit = GR_CLOTH_MAX_DRAWN_VERTICES >> ((flags & GR_CLOTH_DOUBLE_SIDED) ? 1 : 0);
    if (!vertexCount || vertexCount > limit) {
        LogWrite(LOG_TYPE_ERROR, "Cloth of %u vertices refused; 1 to %u fit its 16-bit indices.", vertexCount, limit);
        return false;
    }
    return true;
}

static bool GroupsValid(uint32_t groupCount, const uint32_t* groupTransformCounts, uint32_t partIndexCount,
                        const uint32_t* partIndices, uint32_t vertexGroupCount, const uint32_t* vertexGroups) {
    if (groupCount > GR_CLOTH_MAX_GROUPS) {
        LogWrite(LOG_TYPE_ERROR, "Cloth has %u groups; at most %u are possible.", groupCount, GR_CLOTH_MAX_GROUPS);
        return false;
    }
    const uint32_t groups = groupCount ? groupCount : 1;
    for (uint32_t group = 0; groupTransformCounts && group < groups; ++group) {
        if (!groupTransformCounts[group]) {
            LogWrite(LOG_TYPE_ERROR, "Cloth group %u uses no transforms.", group);
            return false;
        }
    }
    for (uint32_t i = 0; partIndices && i < partIndexCount; ++i) {
        if (partIndices[i] == UINT32_MAX) {
            LogWrite(LOG_TYPE_ERROR, "Cloth transform index %u is out of range.", partIndices[i]);
            return false;
        }
    }
    for (uint32_t v = 0; vertexGroups && v < vertexGroupCount; ++v) {
        if (vertexGroups[v] >= groups) {
            LogWrite(LOG_TYPE_ERROR, "Cloth vertex %u is in group %u of %u.", v, vertexGroups[v], groups);
            return false;
        }
    }
    return true;
}

// Indices already checked against count; with a back side the reversed triangles address the
// second copy of the vertices, which the vertex limit keeps within 16 bits.
static void BuildLevel(CGrCloth* cloth, uint32_t level, uint32_t count, const Vec3* positions, uint32_t indexCount,
                       const uint16_t* indices) {
    GrClothPositionSet& set = cloth->m_cps[level];
    cloth->m_lodVertexCount[level] = count;
    set.m_count = count;
    set.m_curr.SetCount(count);
    set.m_prev.SetCount(count);
    MemCopy(set.m_curr.Ptr(), positions, (size_t)count * sizeof(Vec3));
    MemCopy(set.m_prev.Ptr(), positions, (size_t)count * sizeof(Vec3));
    TArray<uint16_t>& ib = cloth->m_ib[level];
    ib.Trim(0);
    if (indexCount)
        ib.Add(indices, indexCount);
    if (cloth->m_doubleSided) {
        ASSERT(count <= GR_CLOTH_MAX_DRAWN_VERTICES / 2);
        for (uint32_t i = 0; i + 2 < indexCount; i += 3) {
            ib.Add((uint16_t)(indices[i + 2] + count));
            ib.Add((uint16_t)(indices[i + 1] + count));
            ib.Add((uint16_t)(indices[i] + count));
        }
    }
    set.m_lockedRest.Trim(0);
    set.m_lockedRest.Add(positions, cloth->m_numLockedVerts);
    set.m_lockedWorld.SetCount(cloth->m_numLockedVerts);
}

HGrCloth GrClothCreate(uint32_t texCoordSets, uint32_t vertexCount, const float* vertices, uint32_t indexCount,
                       const uint16_t* indices, uint32_t lockCount, const uint32_t* vertexGroups,
                       uint32_t groupCount, const uint32_t* groupTransformCounts, uint32_t partIndexCount,
                       const uint32_t* partIndices, uint32_t flags) {
    ASSERT(PropIsInteractive());
    if (!texCoordSets || texCoordSets > GR_CLOTH_MAX_TEXCOORD_SETS) {
        LogWrite(LOG_TYPE_ERROR, "Cloth has %u texture coordinate sets; 1 to %u are possible.", texCoordSets,
                 GR_CLOTH_MAX_TEXCOORD_SETS);
        return nullptr;
    }
    if (!VertexCountFits(vertexCount, flags))
        return nullptr;
    ASSERT(vertices);
    ASSERT(!indexCount || indices);
    if (!IndicesFit(indices, indexCount, vertexCount))
        return nullptr;
    if (lockCount > vertexCount) {
        LogWrite(LOG_TYPE_ERROR, "Cloth locks %u of its %u vertices.", lockCount, vertexCount);
        return nullptr;
    }
    const uint32_t vertexGroupCount = (flags & GR_CLOTH_SOFT_LOCK) ? vertexCount : lockCount;
    if (!GroupsValid(groupCount, groupTransformCounts, partIndexCount, partIndices, vertexGroupCount, vertexGroups))
        return nullptr;

    CGrCloth* cloth = new CGrCloth(groupCount, groupTransformCounts, partIndexCount, partIndices);
    cloth->m_texCoordSets = texCoordSets;
    cloth->m_flags = flags;
    cloth->m_doubleSided = flags & GR_CLOTH_DOUBLE_SIDED ? 1 : 0;
    cloth->m_fvf = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(texCoordSets);
    cloth->m_vertexSize = GrFvfGetVertexSize(cloth->m_fvf);
    cloth->m_numLockedVerts = lockCount;

    const uint32_t stride = 3 + 2 * texCoordSets;
    cloth->m_restPositions.SetCount(vertexCount);
    cloth->m_texCoords.SetCount(vertexCount * 2 * texCoordSets);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const float* vertex = vertices + (size_t)v * stride;
        cloth->m_restPositions[v] = {vertex[0], vertex[1], vertex[2]};
        MemCopy(&cloth->m_texCoords[v * 2 * texCoordSets], vertex + 3, 8 * texCoordSets);
    }
    if (vertexGroups) {
        cloth->m_vertGroups.Add(vertexGroups, vertexGroupCount);
    } else {
        cloth->m_vertGroups.SetCountZero(vertexGroupCount);
    }
    // Soft-locked from the start: free until weights arrive.
    if (flags & GR_CLOTH_SOFT_LOCK)
        cloth->m_softLock.SetCountZero(vertexCount - lockCount);
    cloth->m_normals.SetCountZero(vertexCount);
    cloth->m_normalsPrev.SetCountZero(vertexCount);
    BuildLevel(cloth, 0, vertexCount, cloth->m_restPositions.Ptr(), indexCount, indices);

    cloth->IncRef();
    HGrCloth handle = HandleCreate(cloth, "HGrCloth", GR_CLOTH_ACCESS_KEY);
    cloth->DecRef();
    return handle;
}

// The relaxation's 1 / 2L, computed once per length instead of once per iteration.
static void CacheLengths(GrClothPositionSet* set) {
    set->m_recipTwiceLength.SetCount(set->m_constraints.Count());
    for (uint32_t k = 0; k < set->m_constraints.Count(); ++k) {
        float recip = 2 * set->m_constraints[k].length;
        MathFastRecip(&recip);
        set->m_recipTwiceLength[k] = recip;
    }
}

int GrClothSetConstraints(HGrCloth handle, uint32_t level, uint32_t count, const uint16_t* pairs,
                          const float* lengths) {
    CGrCloth* cloth = FromHandle(handle);
    if (level >= cloth->m_numLodLevels) {
        LogWrite(LOG_TYPE_ERROR, "Cloth constraints for level %u of %u refused.", level, cloth->m_numLodLevels);
        return 0;
    }
    ASSERT(!count || (pairs && lengths));
    GrClothPositionSet& set = cloth->m_cps[level];
    for (uint32_t k = 0; k < count; ++k) {
        for (uint32_t e = 0; e < 2; ++e) {
            if (pairs[2 * k + e] >= set.m_count) {
                LogWrite(LOG_TYPE_ERROR, "Cloth constraint %u joins vertex %u of %u.", k, pairs[2 * k + e],
                         set.m_count);
                return 0;
            }
        }
    }
    set.m_constraints.SetCount(count);
    for (uint32_t k = 0; k < count; ++k)
        set.m_constraints[k] = {{pairs[2 * k], pairs[2 * k + 1]}, lengths[k]};
    // Neighbouring vertices relaxed together stay in the cache.
    std::sort(set.m_constraints.Ptr(), set.m_constraints.Term(),
              [](const GrClothConstraint& a, const GrClothConstraint& b) {
                  return a.index[0] != b.index[0] ? a.index[0] < b.index[0] : a.index[1] < b.index[1];
              });
    CacheLengths(&set);
    return 1;
}

int GrClothAddLod(HGrCloth handle, uint32_t vertexCount, uint32_t indexCount, const uint16_t* indices,
                  const float* weights, const uint16_t* parents) {
    CGrCloth* cloth = FromHandle(handle);
    if (cloth->m_numLodLevels != 1) {
        LogWrite(LOG_TYPE_ERROR, "Cloth already has a second level.");
        return 0;
    }
    const uint32_t full = cloth->m_cps[0].GetPositionCount();
    if (vertexCount < cloth->m_numLockedVerts || vertexCount > full || !vertexCount) {
        LogWrite(LOG_TYPE_ERROR, "Cloth level of %u vertices refused; %u locked, %u in all.", vertexCount,
                 cloth->m_numLockedVerts, full);
        return 0;
    }
    ASSERT(!indexCount || indices);
    if (!IndicesFit(indices, indexCount, vertexCount))
        return 0;
    const uint32_t rebuilt = full - vertexCount;
    ASSERT(!rebuilt || (weights && parents));
    for (uint32_t i = 0; i < 3 * rebuilt; ++i) {
        if (parents[i] >= vertexCount) {
            LogWrite(LOG_TYPE_ERROR, "Cloth vertex %u hangs from vertex %u of the %u of its second level.",
                     vertexCount + i / 3, parents[i], vertexCount);
            return 0;
        }
    }
    // Level 1 starts from where level 0 stands.
    TArray<Vec3> start;
    start.Add(cloth->m_cps[0].m_curr.Ptr(), vertexCount);
    BuildLevel(cloth, 1, vertexCount, start.Ptr(), indexCount, indices);
    cloth->m_lodVertices.SetCount(rebuilt);
    for (uint32_t i = 0; i < rebuilt; ++i) {
        GrClothLodVertex& record = cloth->m_lodVertices[i];
        for (uint32_t k = 0; k < 3; ++k) {
            record.weight[k] = weights[3 * i + k];
            record.parent[k] = parents[3 * i + k];
        }
    }
    cloth->m_numLodLevels = 2;
    return 1;
}

int GrClothAddCollider(HGrCloth handle, uint32_t type, uint32_t part, const Vec3& position, const Vec3& axis,
                       float radius) {
    CGrCloth* cloth = FromHandle(handle);
    if (type >= GR_CLOTH_COLLIDER_TYPES) {
        LogWrite(LOG_TYPE_ERROR, "Cloth collider of type %u refused.", type);
        return 0;
    }
    cloth->m_colliders.Add({type, part, position, axis, radius});
    return 1;
}

int GrClothSetSoftLock(HGrCloth handle, uint32_t count, const float* weights) {
    CGrCloth* cloth = FromHandle(handle);
    const uint32_t full = cloth->m_cps[0].GetPositionCount();
    if (count != full - cloth->m_numLockedVerts) {
        LogWrite(LOG_TYPE_ERROR, "Cloth soft lock of %u weights refused; it has %u free vertices.", count,
                 full - cloth->m_numLockedVerts);
        return 0;
    }
    // Blending toward the skinned place needs each vertex's group.
    if (cloth->m_vertGroups.Count() < full) {
        LogWrite(LOG_TYPE_ERROR, "Cloth soft lock refused; %u of its %u vertices have a group.",
                 cloth->m_vertGroups.Count(), full);
        return 0;
    }
    ASSERT(!count || weights);
    cloth->m_softLock.Trim(0);
    cloth->m_softLock.Add(weights, count);
    cloth->m_flags |= GR_CLOTH_SOFT_LOCK;
    return 1;
}

void GrClothSetLod(HGrCloth handle, uint32_t newLod) {
    CGrCloth* cloth = FromHandle(handle);
    const uint32_t from = cloth->m_lodLevel;
    const uint32_t to = std::min(newLod, cloth->m_numLodLevels - 1);
    if (to == from)
        return;
    cloth->m_stepTime = 0;
    const uint32_t toCount = cloth->m_lodVertexCount[to];
    cloth->m_normals.SetCountZero(toCount);
    cloth->m_normalsPrev.SetCountZero(toCount);
    GrClothPositionSet& src = cloth->m_cps[from];
    GrClothPositionSet& dest = cloth->m_cps[to];
    // The shared prefix keeps its velocity.
    const uint32_t shared = std::min(src.m_count, dest.m_count);
    MemCopy(dest.m_curr.Ptr(), src.m_curr.Ptr(), (size_t)shared * sizeof(Vec3));
    MemCopy(dest.m_prev.Ptr(), src.m_prev.Ptr(), (size_t)shared * sizeof(Vec3));
    if (to < from) {
        if (!(to == 0 && from == 1))
            AssertFail("newLod == 0 && m_lodLevel == 1", ASSERT_FILE, __LINE__);
        // The vertices level 1 lacks come back at rest among their parents.
        const Vec3* parents = src.m_curr.Ptr();
        for (uint32_t i = 0; i < cloth->m_lodVertices.Count(); ++i) {
            const GrClothLodVertex& record = cloth->m_lodVertices[i];
            Vec3 p = {0, 0, 0};
            for (uint32_t k = 0; k < 3; ++k)
                p = Add(p, Scale(parents[record.parent[k]], record.weight[k]));
            dest.m_curr[src.m_count + i] = p;
            dest.m_prev[src.m_count + i] = p;
        }
    }
    cloth->m_lodLevel = to;
}

void GrClothEnable(uint32_t on) {
    s_enabled = on;
}

void IGrClothShutdown() {
    s_outPositions.Clear();
    s_outNormals.Clear();
    s_skinned.Clear();
    s_enabled = 1;
}

// ---------------------------------------------------------------------------------------
// Stepping

static void ScaleRestLengths(CGrCloth* cloth, float factor) {
    for (uint32_t level = 0; level < cloth->m_numLodLevels; ++level) {
        TArray<GrClothConstraint>& constraints = cloth->m_cps[level].m_constraints;
        for (uint32_t k = 0; k < constraints.Count(); ++k)
            constraints[k].length *= factor;
        CacheLengths(&cloth->m_cps[level]);
    }
}

// Moves both ends toward half the stretch along their offset, without a square root; the
// clamp keeps short constraints stable.
static void Relax(Vec3* p, const GrClothConstraint* constraints, const float* recipTwiceLength, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
        const GrClothConstraint& c = constraints[k];
        Vec3& a = p[c.index[0]];
        Vec3& b = p[c.index[1]];
        const Vec3 d = Sub(b, a);
        const float length = c.length;
        const float total = length * length + Dot(d, d);
        float recipTotal = total;
        MathFastRecip(&recipTotal);
        const float recipTwice = recipTwiceLength[k];
        const float clamp = std::min(2 * length * recipTotal, 1.0f);
        const float f = clamp * (total * recipTwice - length) * 0.5f;
        a = Add(a, Scale(d, f));
        b = Sub(b, Scale(d, f));
    }
}

// A collider placed in world space for this step.
struct PlacedCollider {
    uint32_t type;
    Vec3 position;
    Vec3 axis;
    float radius;
};

static void Collide(Vec3* x, uint32_t from, uint32_t to, const PlacedCollider& c) {
    const Vec3 p = c.position, a = c.axis;
    const float r = c.radius, rSq = r * r;
    switch (c.type) {
    case GR_CLOTH_COLLIDER_CYLINDER:
        for (uint32_t i = from; i < to; ++i) {
            const Vec3 v = Sub(x[i], p);
            const float t = Dot(a, v);
            if (t < 0)
                continue;
            const Vec3 q = Sub(v, Scale(a, t));
            const float qSq = Dot(q, q);
            if (qSq < rSq)
                x[i] = Add(Add(p, Scale(a, t)), Scale(q, r / ((rSq + qSq) / (2 * r) + EPSILON)));
        }
        break;
    case GR_CLOTH_COLLIDER_PLANE: {
        const float level = Dot(a, p);
        for (uint32_t i = from; i < to; ++i) {
            const float side = Dot(a, x[i]);
            if (side < level)
                x[i] = Add(x[i], Scale(a, level - side));
        }
        break;
    }
    case GR_CLOTH_COLLIDER_SPHERE:
        for (uint32_t i = from; i < to; ++i) {
            const Vec3 v = Sub(x[i], p);
            const float vSq = Dot(v, v);
            if (vSq < rSq)
                x[i] = Add(p, Scale(v, r / ((vSq + rSq) / (2 * r) + EPSILON)));
        }
        break;
    default:
        AssertFail("No valid case for switch variable 'curr->type'", ASSERT_FILE, __LINE__);
    }
}

// Each normal scaled by one Newton step from the bit-trick estimate of 1/|n|.
static void NormalizeFast(Vec3* n) {
    const float lengthSq = Dot(*n, *n);
    const float y = std::bit_cast<float>((0xBE800000u - std::bit_cast<uint32_t>(lengthSq)) >> 1);
    *n = Scale(*n, y * (1.47f - 0.47f * lengthSq * y * y));
}

static void ComputeNormals(CGrCloth* cloth) {
    if (cloth->m_normals.Count() != cloth->m_normalsPrev.Count())
        AssertFail("a.Count() == b.Count()", ASSERT_FILE, __LINE__);
    std::swap(cloth->m_normals, cloth->m_normalsPrev);
    Vec3* normals = cloth->m_normals.Ptr();
    memset(normals, 0, cloth->m_normals.Bytes());
    const GrClothPositionSet& set = cloth->m_cps[cloth->m_lodLevel];
    const Vec3* p = set.m_curr.Ptr();
    const TArray<uint16_t>& ib = cloth->m_ib[cloth->m_lodLevel];
    // The back side's triangles are the front's reversed.
    const uint32_t indexCount = cloth->m_doubleSided ? ib.Count() / 2 : ib.Count();
    for (uint32_t i = 0; i + 2 < indexCount; i += 3) {
        const uint16_t a = ib[i], b = ib[i + 1], c = ib[i + 2];
        const Vec3 n = Cross3(Sub(p[b], p[a]), Sub(p[c], p[a]));
        normals[a] = Add(normals[a], n);
        normals[b] = Add(normals[b], n);
        normals[c] = Add(normals[c], n);
    }
    if (cloth->m_flags & GR_CLOTH_NORMALIZE)
        for (uint32_t i = 0; i < cloth->m_normals.Count(); ++i)
            NormalizeFast(&normals[i]);
}

// A corner of the bound in the anchor's space; an anchor of non-uniform scale (model data
// may hold one) takes the general inverse.
static Vec3 IntoAnchor(const GrMatrix& anchor, const GrMatrix& inverse, const Vec3& p) {
    if (anchor.flags & GR_MATRIX_NON_UNIFORM_SCALE)
        return Point(inverse, p);
    Vec3 out;
    GrMatrixApplyInversePoint(anchor, &out, p.x, p.y, p.z);
    return out;
}

static void SetBound(CGrCloth* cloth) {
    const GrClothPositionSet& set = cloth->m_cps[cloth->m_lodLevel];
    Vec3 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t i = 0; i < set.m_count; ++i) {
        const Vec3& p = set.m_curr[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    GrMatrix inverse = cloth->m_anchor;
    if (inverse.flags & GR_MATRIX_NON_UNIFORM_SCALE)
        GrMatrixInvert(&inverse);
    IGrGeometrySetBounds(cloth, IntoAnchor(cloth->m_anchor, inverse, lo), IntoAnchor(cloth->m_anchor, inverse, hi));
}

// Model data decides what an update meets; anything out of range refuses the call before the
// cloth changes.
static bool UpdateValid(const CGrCloth* cloth, float seconds, uint32_t iterations, const CGrModel* model,
                        uint32_t submodel, float mass) {
    if (isnan(seconds)) {
        LogWrite(LOG_TYPE_ERROR, "Cloth update of %f seconds refused.", seconds);
        return false;
    }
    if (!iterations || iterations > GR_CLOTH_MAX_ITERATIONS) {
        LogWrite(LOG_TYPE_ERROR, "Cloth update of %u iterations refused; 1 to %u are possible.", iterations,
                 GR_CLOTH_MAX_ITERATIONS);
        return false;
    }
    if (!(mass > 0)) {
        LogWrite(LOG_TYPE_ERROR, "Cloth update with a mass of %f refused.", mass);
        return false;
    }
    const uint32_t submodels = model->m_combinedOffset.Count() ? model->m_combinedOffset.Count() - 1 : 0;
    if (submodel >= submodels) {
        LogWrite(LOG_TYPE_ERROR, "Cloth update on submodel %u of model 0x%x of %u refused.", submodel,
                 model->m_debugId, submodels);
        return false;
    }
    const uint32_t groups = model->m_combinedOffset[submodel + 1] - model->m_combinedOffset[submodel];
    if (groups < cloth->m_groupCount) {
        LogWrite(LOG_TYPE_ERROR, "Cloth of %u groups updated with the %u of submodel %u of model 0x%x.",
                 cloth->m_groupCount, groups, submodel, model->m_debugId);
        return false;
    }
    for (uint32_t k = 0; k < cloth->m_colliders.Count(); ++k) {
        const GrClothCollider& collider = cloth->m_colliders[k];
        if (collider.part >= model->m_worldToCombined.Count()) {
            LogWrite(LOG_TYPE_ERROR, "Cloth collider on part %u of model 0x%x of %u parts refused.", collider.part,
                     model->m_debugId, model->m_worldToCombined.Count());
            return false;
        }
    }
    return true;
}

int GrClothUpdate(HGrCloth handle, float seconds, uint32_t iterations, HGrModel modelHandle, uint32_t submodel,
                  const Vec3& acceleration, float mass) {
    CGrCloth* cloth = FromHandle(handle);
    const CGrModel* model = IGrModelGet(modelHandle);
    if (!s_enabled)
        return 1;
    if (!UpdateValid(cloth, seconds, iterations, model, submodel, mass))
        return 0;
    if (seconds < EPSILON && !cloth->m_resetPending)
        return 1;
    // At most one step a call: the rest of a long frame is dropped.
    cloth->m_stepTime -= seconds;
    if (cloth->m_stepTime > 0)
        return 1;
    cloth->m_stepTime += GR_CLOTH_STEP;
    if (cloth->m_stepTime < 0)
        cloth->m_stepTime = 0;

    cloth->m_modelDebugId = IGrModelGetDebugId(model);
    unsigned transformCount = 0;
    const GrMatrix* transforms = nullptr;
    IGrModelGetSubmodelTransform(model, submodel, &transformCount, &transforms);
    const GrMatrix& anchor = transforms[VertexGroup(cloth, 0)];
    GrClothPositionSet& set = cloth->m_cps[cloth->m_lodLevel];
    const uint32_t count = set.m_count;
    Vec3* curr = set.m_curr.Ptr();
    Vec3* prev = set.m_prev.Ptr();

    bool jump = false;
    if (cloth->m_resetPending) {
        cloth->m_anchorScale = GrMatrixGetMaxScale(anchor);
        if (cloth->m_anchorScale != 1.0f)
            ScaleRestLengths(cloth, cloth->m_anchorScale);
        for (uint32_t i = 0; i < count; ++i) {
            prev[i] = Point(anchor, prev[i]);
            curr[i] = prev[i];
        }
        cloth->m_resetPending = 0;
        jump = true;
    } else {
        // Teleports are followed, not dragged through.
        const Vec3 d = Sub(Translation(anchor), Translation(cloth->m_anchor));
        if (Dot(d, d) > GR_CLOTH_JUMP_SQ) {
            for (uint32_t i = 0; i < count; ++i) {
                prev[i] = Add(prev[i], d);
                curr[i] = prev[i];
            }
            jump = true;
        }
    }
    if (jump) {
        cloth->m_anchor = anchor;
        cloth->m_anchorPrev = anchor;
    } else {
        cloth->m_anchorPrev = cloth->m_anchor;
        cloth->m_anchor = anchor;
    }

    // A degenerate anchor keeps the lengths it had rather than dividing by nothing.
    const float scale = GrMatrixGetMaxScale(anchor);
    if (fabsf(scale - cloth->m_anchorScale) > EPSILON && scale > EPSILON && cloth->m_anchorScale > EPSILON) {
        ScaleRestLengths(cloth, scale / cloth->m_anchorScale);
        cloth->m_anchorScale = scale;
    }

    Vec3 accel = acceleration;
    const Vec3 moved = Sub(Translation(cloth->m_anchor), Translation(cloth->m_anchorPrev));
    float speed = Dot(moved, moved);
    MathFastSqrt(&speed);
    if (speed > EPSILON && !jump)
        accel = Sub(accel, Scale(moved, 1.0f / GR_CLOTH_STEP / mass));

    const Vec3 pull = Scale(accel, STEP_SQ);
    for (uint32_t i = 0; i < count; ++i)
        prev[i] = Add(Sub(Add(curr[i], curr[i]), prev[i]), pull);
    std::swap(set.m_curr, set.m_prev);
    curr = set.m_curr.Ptr();
    prev = set.m_prev.Ptr();

    const uint32_t locked = cloth->m_numLockedVerts;
    Vec3* lockedWorld = set.m_lockedWorld.Ptr();
    for (uint32_t i = 0; i < locked; ++i)
        lockedWorld[i] = Point(transforms[VertexGroup(cloth, i)], set.m_lockedRest[i]);

    // The parts do not move during the step: place the colliders once.
    PlacedCollider placed[16];
    TArray<PlacedCollider> placedMore;
    PlacedCollider* colliders = placed;
    const uint32_t colliderCount = cloth->m_colliders.Count();
    if (colliderCount > 16) {
        placedMore.SetCount(colliderCount);
        colliders = placedMore.Ptr();
    }
    for (uint32_t k = 0; k < colliderCount; ++k) {
        const GrClothCollider& c = cloth->m_colliders[k];
        const GrMatrix& m = *IGrModelGetPartTransform(model, c.part);
        Vec3 axis = Vector(m, c.axis);
        float recip = Dot(axis, axis);
        MathFastRecipSqrt(&recip);
        colliders[k] = {c.type, Point(m, c.position), Scale(axis, recip), c.radius * GrMatrixGetMaxScale(m)};
    }

    const GrClothConstraint* constraints = set.m_constraints.Ptr();
    const uint32_t constraintCount = set.m_constraints.Count();
    for (uint32_t iteration = 0; iteration < iterations; ++iteration) {
        Relax(curr, constraints, set.m_recipTwiceLength.Ptr(), constraintCount);
        for (uint32_t k = 0; k < colliderCount; ++k)
            Collide(curr, locked, count, colliders[k]);
        MemCopy(curr, lockedWorld, (size_t)locked * sizeof(Vec3));
    }
    if (jump)
        MemCopy(prev, curr, (size_t)count * sizeof(Vec3));

    SetBound(cloth);
    ComputeNormals(cloth);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Vertex writers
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
