#include "Engine/Model/ModelDebug.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelTex.h"

#include <math.h>
#include <string.h>

#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t HULL_FVF = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0;
constexpr uint32_t WEIGHT_FVF = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_DIFFUSE;
constexpr float HULL_HALF_SIZE = 100000;
constexpr uint32_t COLLISION_FREE = 0x1;
constexpr uint32_t COLLISION_END = 0x2;  // MODEL_FLAG_COLLISION_END

struct GeometryCaches {
    bool hullsMade = false, wallsMade = false, flatMade = false, normalsMade = false, weightsMade = false;
    std::vector<HGrGeoset> hulls;
    std::vector<uint32_t> hullColours;
    HGrGeoset walls[2] = {};  // tall, low
    HGrGeoset flat[3] = {};   // wide strips, narrow strips, point squares
    std::vector<HGrGeoset> normals, weights;
    TArray<ModelCollisionRecord> records;
    bool recordsRead = false;
};
std::unordered_map<const ModelGeometry*, GeometryCaches> s_caches;
uint32_t s_cacheBuilds;

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Normalised(const Vec3& a) {
    const float l = sqrtf(Dot(a, a));
    return l > 0 ? Vec3{a.x / l, a.y / l, a.z / l} : a;
}

// Triangles (three points each) as one geoset with flat normals; null when empty or too
// large for 16-bit indices.
HGrGeoset MakeTriangles(const std::vector<Vec3>& points) {
    if (points.empty() || points.size() > 0xFFFF)
        return nullptr;
    std::vector<Vertex> vertices(points.size());
    std::vector<uint16_t> indices(points.size());
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        const Vec3& a = points[i];
        const Vec3& b = points[i + 1];
        const Vec3& c = points[i + 2];
        const Vec3 n = Normalised(Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}));
        for (size_t k = 0; k < 3; ++k)
            vertices[i + k] = {points[i + k].x, points[i + k].y, points[i + k].z, n.x, n.y, n.z, 0, 0};
    }
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = (uint16_t)i;
    return GrGeosetCreate((uint32_t)vertices.size(), HULL_FVF, vertices.data(), (uint32_t)indices.size(),
                          indices.data(), 0);
}

void Quad(std::vector<Vec3>* out, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    for (const Vec3* p : {&a, &b, &c, &a, &c, &d})
        out->push_back(*p);
}

float PlaneDistance(const ModelSightPlane& p, const Vec3& v) {
    return p.plane[0] * v.x + p.plane[1] * v.y + p.plane[2] * v.z + p.plane[3];
}

// Keeps the part of the polygon in front of (or on) the plane.
void Clip(std::vector<Vec3>* poly, const ModelSightPlane& plane) {
    bool front = false, behind = false;
    std::vector<float> d(poly->size());
    for (size_t i = 0; i < poly->size(); ++i) {
        d[i] = PlaneDistance(plane, (*poly)[i]);
        front = front || d[i] > 1e-8f;
        behind = behind || d[i] < -1e-8f;
    }
    if (!behind)
        return;
    if (!front) {
        poly->clear();
        return;
    }
    std::vector<Vec3> out;
    for (size_t i = 0; i < poly->size(); ++i) {
        const size_t j = (i + 1) % poly->size();
        const Vec3& a = (*poly)[i];
        const Vec3& b = (*poly)[j];
        if (d[i] >= -1e-8f)
            out.push_back(a);
        if ((d[i] > 1e-8f && d[j] < -1e-8f) || (d[i] < -1e-8f && d[j] > 1e-8f)) {
            const float t = d[i] / (d[i] - d[j]);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
        }
    }
    *poly = out;
}

GeometryCaches& Caches(const ModelGeometry* g) {
    return s_caches[g];
}

void ReadRecords(ModelGeometry* g, GeometryCaches* c, TArray<uint8_t>* hullFlags, TArray<uint32_t>* planeCounts,
                 TArray<ModelSightPlane>* planes) {
    HFile file = ModelLoadCollision(g->name, nullptr);
    if (!file)
        return;
    if (!c->recordsRead)
        ModelFileReadCollision(file, nullptr, nullptr, &c->records, nullptr);
    c->recordsRead = true;
    if (planes)
        ModelReadSightPlanes(file, hullFlags, planeCounts, planes);
    HandleClose(file);
}

void MakeHulls(ModelGeometry* g, GeometryCaches* c) {
    if (c->hullsMade)
        return;
    c->hullsMade = true;
    ++s_cacheBuilds;
    TArray<uint8_t> flags;
    TArray<uint32_t> counts;
    TArray<ModelSightPlane> planes;
    ReadRecords(g, c, &flags, &counts, &planes);
    uint64_t first = 0;
    for (unsigned h = 0; h < counts.Count() && h < flags.Count(); ++h) {
        if (first + counts[h] > planes.Count())
            break;
        std::vector<std::vector<Vec3>> faces;
        ModelDebugHullFaces(&planes[(unsigned)first], counts[h], &faces);
        first += counts[h];
        std::vector<Vec3> triangles;
        for (const auto& f : faces)
            for (size_t k = 1; k + 1 < f.size(); ++k) {
                triangles.push_back(f[0]);
                triangles.push_back(f[k]);
                triangles.push_back(f[k + 1]);
            }
        c->hulls.push_back(MakeTriangles(triangles));
        c->hullColours.push_back(ModelDebugHullColour(flags[h]));
    }
}

Vec3 RecordPoint(const ModelCollisionRecord& r) {
    Vec3 p;
    memcpy(&p, (const uint8_t*)r.words + 4, sizeof(p));
    return p;
}
uint32_t RecordFlags(const ModelCollisionRecord& r) {
    return ((const uint8_t*)r.words)[1];
}
bool RecordTall(const ModelCollisionRecord& r) {
    return ((const uint8_t*)r.words)[0] == 0;
}

// The segments of the collision chains: each point that is neither free nor a chain's end
// joins the next. A list that ends on such a point ends its walls there.
template <class F>
void ForSegments(const TArray<ModelCollisionRecord>& records, F each) {
    for (unsigned i = 0; i < records.Count(); ++i) {
        const uint32_t flags = RecordFlags(records[i]);
        if (flags & (COLLISION_FREE | COLLISION_END))
            continue;
        if (i + 1 >= records.Count())
            break;
        each(records[i], records[i + 1]);
    }
}

void MakeWalls(ModelGeometry* g, GeometryCaches* c) {
    if (c->wallsMade)
        return;
    c->wallsMade = true;
    ++s_cacheBuilds;
    ReadRecords(g, c, nullptr, nullptr, nullptr);
    std::vector<Vec3> quads[2];
    ForSegments(c->records, [&](const ModelCollisionRecord& from, const ModelCollisionRecord& to) {
        const bool tall = RecordTall(from);
        const Vec3 a = RecordPoint(from), b = RecordPoint(to);
        const float z0a = tall ? a.z - 100 : a.z - 25, z1a = tall ? a.z + 100 : a.z;
        const float z0b = tall ? b.z - 100 : b.z - 25, z1b = tall ? b.z + 100 : b.z;
        Quad(&quads[tall ? 0 : 1], {a.x, a.y, z0a}, {a.x, a.y, z1a}, {b.x, b.y, z1b}, {b.x, b.y, z0b});
    });
    for (int k = 0; k < 2; ++k)
        c->walls[k] = MakeTriangles(quads[k]);
}

void MakeFlat(ModelGeometry* g, GeometryCaches* c) {
    if (c->flatMade)
        return;
    c->flatMade = true;
    ReadRecords(g, c, nullptr, nullptr, nullptr);
    std::vector<Vec3> out[3];
    for (unsigned i = 0; i < c->records.Count(); ++i)
        if (RecordFlags(c->records[i]) & COLLISION_FREE) {
            const Vec3 p = RecordPoint(c->records[i]);
            Quad(&out[2], {p.x - 20, p.y - 20, p.z}, {p.x + 20, p.y - 20, p.z}, {p.x + 20, p.y + 20, p.z},
                 {p.x - 20, p.y + 20, p.z});
        }
    ForSegments(c->records, [&](const ModelCollisionRecord& from, const ModelCollisionRecord& to) {
        const bool tall = RecordTall(from);
        const Vec3 a = RecordPoint(from), b = RecordPoint(to);
        const float half = tall ? 10.0f : 5.0f;
        Vec3 side = Normalised({-(b.y - a.y), b.x - a.x, 0});
        side = {side.x * half, side.y * half, 0};
        Quad(&out[tall ? 0 : 1], {a.x - side.x, a.y - side.y, a.z}, {a.x + side.x, a.y + side.y, a.z},
             {b.x + side.x, b.y + side.y, b.z}, {b.x - side.x, b.y - side.y, b.z});
    });
    for (int k = 0; k < 3; ++k)
        c->flat[k] = MakeTriangles(out[k]);
}

// The vertex bytes of geoset i and its header.
const uint8_t* GeosetVertices(const ModelGeometry* g, uint32_t i, ModelFileGeoset* h) {
    const uint8_t* record = g->m_geoHdrs.records[i];
    memcpy(h, record, sizeof(*h));
    const uint8_t* at = record + sizeof(*h) + 2ull * h->indexCount;
    if (h->lod1IndexCount != h->indexCount)
        at += 2ull * h->lod1IndexCount;
    if (h->lod2IndexCount != h->lod1IndexCount)
        at += 2ull * h->lod2IndexCount;
    return at;
}

Vec3 ReadVec(const uint8_t* v, uint32_t fvf, uint32_t element) {
    Vec3 p;
    memcpy(&p, v + GrFvfGetElementOffset(fvf, element), sizeof(p));
    return p;
}

void MakeNormals(ModelGeometry* g, GeometryCaches* c) {
    if (c->normalsMade)
        return;
    c->normalsMade = true;
    c->normals.assign(g->m_geoCount, nullptr);
    for (uint32_t i = 0; i < g->m_geoCount; ++i) {
        ModelFileGeoset h;
        const uint8_t* vertices = GeosetVertices(g, i, &h);
        if (!(h.vertexFormat & GR_FVF_POSITION))
            continue;
        const uint32_t size = GrFvfGetVertexSize(h.vertexFormat);
        std::vector<Vertex> lines;
        auto line = [&](const Vec3& p, const Vec3& d) {
            lines.push_back({p.x, p.y, p.z, 0, 0, -1, 0, 0});
            lines.push_back({p.x + 4 * d.x, p.y + 4 * d.y, p.z + 4 * d.z, 0, 0, -1, 0, 0});
        };
        for (uint32_t v = 0; v < h.vertexCount; ++v) {
            const uint8_t* at = vertices + (size_t)v * size;
            const Vec3 p = ReadVec(at, h.vertexFormat, GR_FVF_POSITION);
            line(p, (h.vertexFormat & GR_FVF_NORMAL) ? ReadVec(at, h.vertexFormat, GR_FVF_NORMAL) : Vec3{0, 0, -1});
            if (h.vertexFormat & GR_FVF_TANGENT)
                line(p, ReadVec(at, h.vertexFormat, GR_FVF_TANGENT));
            if (h.vertexFormat & GR_FVF_BITANGENT)
                line(p, ReadVec(at, h.vertexFormat, GR_FVF_BITANGENT));
        }
        if (lines.empty() || lines.size() > 0xFFFF)
            continue;
        std::vector<uint16_t> indices;
        for (size_t a = 0; a < lines.size(); a += 2)
            indices.insert(indices.end(), {(uint16_t)a, (uint16_t)(a + 1), (uint16_t)(a + 1)});
        c->normals[i] = GrGeosetCreate((uint32_t)lines.size(), HULL_FVF, lines.data(), (uint32_t)indices.size(),
                                       indices.data(), 0);
    }
}

void MakeWeights(ModelGeometry* g, GeometryCaches* c) {
    if (c->weightsMade)
        return;
    c->weightsMade = true;
    c->weights.assign(g->m_geoCount, nullptr);
    for (uint32_t i = 0; i < g->m_geoCount; ++i) {
        ModelFileGeoset h;
        const uint8_t* vertices = GeosetVertices(g, i, &h);
        if (!(h.vertexFormat & GR_FVF_POSITION) || !h.vertexCount)
            continue;
        const uint32_t size = GrFvfGetVertexSize(h.vertexFormat);
        const uint8_t* groups = vertices + (size_t)h.vertexCount * size;
        std::vector<uint32_t> groupCounts(h.groupCount), bones(h.boneIndexCount);
        memcpy(groupCounts.data(), groups, 4ull * h.groupCount);
        memcpy(bones.data(), groups + 4ull * h.groupCount, 4ull * h.boneIndexCount);
        struct Weighted {
            float x, y, z;
            uint32_t group, colour;
        };
        std::vector<Weighted> out(h.vertexCount);
        for (uint32_t v = 0; v < h.vertexCount; ++v) {
            const uint8_t* at = vertices + (size_t)v * size;
            const Vec3 p = ReadVec(at, h.vertexFormat, GR_FVF_POSITION);
            uint32_t group = 0;
            if (h.vertexFormat & GR_FVF_GROUP)
                memcpy(&group, at + GrFvfGetElementOffset(h.vertexFormat, GR_FVF_GROUP), 4);
            const uint32_t n = group < groupCounts.size() ? groupCounts[group] : 0;
            out[v] = {p.x, p.y, p.z, group, ModelDebugGroupColour(n)};
        }
        std::vector<uint16_t> indices(h.indexCount);
        memcpy(indices.data(), g->m_geoHdrs.records[i] + sizeof(h), 2ull * h.indexCount);
        if (h.vertexFormat & GR_FVF_GROUP) {
            c->weights[i] = GrGeosetCreateGrouped(h.vertexCount, WEIGHT_FVF, out.data(), h.indexCount, indices.data(),
                                                  h.groupCount, groupCounts.data(), h.boneIndexCount, bones.data(), 0);
            continue;
        }
        // Without groups every vertex is group 0: the same colour words without the group.
        std::vector<uint32_t> plain;
        for (const Weighted& w : out) {
            uint32_t words[4];
            memcpy(words, &w.x, 12);
            words[3] = w.colour;
            plain.insert(plain.end(), words, words + 4);
        }
        c->weights[i] = GrGeosetCreate(h.vertexCount, GR_FVF_POSITION | GR_FVF_DIFFUSE, plain.data(), h.indexCount,
                                       indices.data(), 0);
    }
}

struct Parts {
    std::vector<HGrGeoset> geosets;
    std::vector<HGrMaterial> materials;
    std::vector<uint32_t> colours;
    void Add(HGrGeoset g, HGrMaterial m, uint32_t colour) {
        if (!g || !m)
            return;
        geosets.push_back(g);
        materials.push_back(m);
        colours.push_back(colour);
    }
    HGrModel Make() const {
        if (geosets.empty())
            return nullptr;
        return GrModelCreate((uint32_t)geosets.size(), geosets.data(), materials.data(), nullptr, colours.data());
    }
};

void AddHulls(ModelGeometry* g, Parts* p) {
    GeometryCaches& c = Caches(g);
    MakeHulls(g, &c);
    for (size_t h = 0; h < c.hulls.size(); ++h)
        p->Add(c.hulls[h], ModelTexGetDefaults().debugWhite, c.hullColours[h]);
}

void AddMeshesAndWalls(ModelGeometry* g, Parts* p, uint32_t colour) {
    const ModelTexDefaults& d = ModelTexGetDefaults();
    if (g->meshGeosets)
        for (uint32_t i = 0; i < g->meshes.count; ++i)
            p->Add(g->meshGeosets[i], d.translucentBlueMtl, colour);
    GeometryCaches& c = Caches(g);
    MakeWalls(g, &c);
    p->Add(c.walls[0], d.translucentRedMtl, colour);
    p->Add(c.walls[1], d.translucentGreenMtl, colour);
}

// Types 5 and 6: the model with its geosets replaced where a debug geoset exists.
HGrModel ReplacedModel(CModel* m, const std::vector<HGrGeoset>& replacements, HGrMaterial material) {
    ModelGeometry* g = m->m_geom;
    if (!g->m_grGeosets || !m->m_iOpaqueMtls)
        return nullptr;
    Parts p;
    for (uint32_t s = 0; s < m->m_submodelMtls.Count(); ++s) {
        const uint32_t index = m->m_submodelMtls[s];
        HGrMaterial own = index < m->m_iOpaqueMtls->mtlCount ? m->m_iOpaqueMtls->mtls[index] : nullptr;
        if (s < g->m_geoCount) {
            if (s < replacements.size() && replacements[s])
                p.Add(replacements[s], material, 0xFFFFFFFF);
            else
                p.Add(g->m_grGeosets[s], own, 0xFFFFFFFF);
            continue;
        }
        uint32_t k = s - g->m_geoCount;
        HandleRec* provider = nullptr;
        if (k < m->m_clouds.Count())
            provider = m->m_clouds[k].cloud;
        else if ((k -= m->m_clouds.Count()) < m->m_iCloths.Count())
            provider = m->m_iCloths[k];
        else if ((k -= m->m_iCloths.Count()) < m->m_iLightnings.Count())
            provider = m->m_iLightnings[k];
        else if ((k -= m->m_iLightnings.Count()) < m->m_streaks.Count())
            provider = m->m_streaks[k];
        p.Add(provider, own, 0xFFFFFFFF);
    }
    return p.Make();
}

HGrModel CylinderModel(const ModelCylinder& c) {
    HGrMaterial grey = GrBuildColorMaterial(0x80808080);
    HGrModel model = GrBuildCylinderModel({0, 0}, c.radius, ModelDebugCylinderRange(c.top, c.bottom), 30, grey);
    HandleCloseOptional(grey);
    if (model) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    return model;
}

// The parts of the debug model made for it alone, closed once the model holds them.
struct Owned {
    std::vector<HGrMaterial> materials;
    std::vector<HGrGeoset> geosets;
    ~Owned() {
        for (HGrMaterial m : materials)
            HandleCloseOptional(m);
        for (HGrGeoset g : geosets)
            HandleCloseOptional(g);
    }
};

void Column(const Vec3& centre, float radius, const Vec2& zRange, uint32_t colour, uint32_t mtlFlags, Parts* p,
            Owned* owned) {
    HGrMaterial material = GrBuildColorMaterialEx(colour, mtlFlags, 0);
    HGrGeoset geoset = GrBuildCylinder({centre.x, centre.y}, radius, zRange, 30);
    owned->materials.push_back(material);
    owned->geosets.push_back(geoset);
    p->Add(geoset, material, 0xFFFFFFFF);
}

}  // namespace

void ModelDebugHullFaces(const ModelSightPlane* planes, uint32_t count, std::vector<std::vector<Vec3>>* faces) {
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 n = {planes[i].plane[0], planes[i].plane[1], planes[i].plane[2]};
        const float d = planes[i].plane[3];
        const Vec3 centre = {-d * n.x, -d * n.y, -d * n.z};
        // A plane whose normal is not a unit vector has no point where its face would lie.
        if (!(fabsf(PlaneDistance(planes[i], centre)) < 1e-2f))
            continue;
        const Vec3 reference = fabsf(n.z) > 0.95f ? Vec3{1, 0, 0} : Vec3{0, 0, -1};
        const Vec3 u = Normalised(Cross(n, reference));
        const Vec3 v = Cross(n, u);
        std::vector<Vec3> poly;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
            poly.push_back({centre.x + HULL_HALF_SIZE * (c[0] * u.x + c[1] * v.x),
                            centre.y + HULL_HALF_SIZE * (c[0] * u.y + c[1] * v.y),
                            centre.z + HULL_HALF_SIZE * (c[0] * u.z + c[1] * v.z)});
        for (uint32_t j = 0; j < count && !poly.empty(); ++j)
            if (j != i)
                Clip(&poly, planes[j]);
        if (poly.size() >= 3)
            faces->push_back(poly);
    }
}

Vec2 ModelDebugCylinderRange(float top, float bottom) {
    if (top < 0)
        return {0, -top};
    if (bottom > 0)
        return {-top, -bottom};
    return {-top, 0};
}

uint32_t ModelDebugHullColour(uint32_t flags) {
    const uint32_t alpha = flags ? 0x60000000u : 0xFF000000u;
    uint32_t rgb = 0;
    if (flags & 1)
        rgb = 0x00FF00;
    else if (flags & 2)
        rgb = 0x0000FF;
    else if (flags == 12)
        rgb = 0xCF6060;
    else if (flags & 4)
        rgb = 0xFFFF00;
    else if (flags & 8)
        rgb = 0x00FFFF;
    return alpha | rgb;
}

uint32_t ModelDebugGroupColour(uint32_t n) {
    const uint32_t shift = (8 * n - 8) & 31;
    const uint32_t colour = (0xFF000000u >> shift) | 0xFF000000u;
    return colour == 0xFF000000u ? 0xFFFFFFFFu : colour;
}

bool IModelBuildDebugView(CModel* m, uint32_t type) {
    ASSERT(!m->m_grEffectModel);  // "!m_grEffectModel"
    if (!type || type > MODEL_DEBUG_VIEW_TYPES)
        return false;
    ModelGeometry* g = m->m_geom;
    const ModelTexDefaults& d = ModelTexGetDefaults();
    Parts p;
    Owned owned;
    HGrModel model = nullptr;
    switch (type) {
    case 1:
        if (g)
            AddHulls(g, &p);
        model = p.Make();
        break;
    case 2:
    case 3:
        if (g) {
            AddMeshesAndWalls(g, &p, 0xFFFFFFFF);
            if (type == 3)
                AddHulls(g, &p);
        }
        model = p.Make();
        break;
    case 4:
        if (g) {
            GeometryCaches& c = Caches(g);
            MakeFlat(g, &c);
            p.Add(c.flat[0], d.solidRed, 0xFFFFFFFF);
            p.Add(c.flat[1], d.solidGreen, 0xFFFFFFFF);
            p.Add(c.flat[2], d.solidWhite, 0xFFFFFFFF);
        }
        model = p.Make();
        break;
    case 5:
    case 6:
        if (g && m->m_grModel) {
            GeometryCaches& c = Caches(g);
            if (type == 5)
                MakeNormals(g, &c);
            else
                MakeWeights(g, &c);
            model = ReplacedModel(m, type == 5 ? c.normals : c.weights, type == 5 ? d.solidWhiteFlagged : d.error);
            if (model)
                m->m_flags |= MODEL_INSTANCE_FLAG_EFFECT_MODEL;
        }
        break;
    case 7:
    case 8:
        model = CylinderModel(m->m_skel->cylinders[type - 7]);
        ASSERT(model);  // "m_grEffectModel"
        break;
    case 9:
        if (g && g->m_lightCount) {
            Column({0, 0, 0}, 100, {-5000, 5000}, 0xA8FFFF00, 0x100, &p, &owned);
            model = p.Make();
        }
        break;
    case 10: {
        const ModelSkeleton* s = m->m_skel;
        const uint8_t* effects = s->soundEffects.get() + 4ull * s->soundEffectCount;
        for (uint32_t i = 0; i < s->soundEffectCount; ++i) {
            ModelFileSoundEffect e;
            memcpy(&e, effects + sizeof(e) * i, sizeof(e));
            const Vec3 at = {(float)e.x, (float)e.y, (float)e.z};
            HGrMaterial blue = GrBuildColorMaterialEx(0xA80000FF, 0x180, 0);
            owned.materials.push_back(blue);
            HGrGeoset box = GrBuildBox({at.x - 5, at.y - 5, at.z - 5}, {at.x + 5, at.y + 5, at.z + 5});
            owned.geosets.push_back(box);
            p.Add(box, blue, 0xFFFFFFFF);
            // The loaded records keep no radius, so each takes the default one.
            Column(at, 1080, {at.z, at.z - 50}, 0x7F00FF00, 0x140, &p, &owned);
        }
        model = p.Make();
        break;
    }
    }
    if (model) {
        m->m_grEffectModel = model;
        m->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
        unsigned stream = 0;
        GrModelSetDebugId(model, ExtractArchiveFileId(m->m_skel->name, &stream) | MODEL_DEBUG_ID_VIEW);
    }
    return true;
}

void IModelSetDebugView(CModel* m, uint32_t type) {
    if (m->m_debugViewType) {
        HandleCloseOptional(m->m_grEffectModel);
        m->m_grEffectModel = nullptr;
        m->m_flags &= ~MODEL_INSTANCE_FLAG_EFFECT_MODEL;
    }
    m->m_debugViewType = type;
    IModelBuildDebugView(m, type);
}

void ModelSetDebugView(HModel model, uint32_t type) {
    IModelSetDebugView(IModelGet(model), type);
}

void IModelRebuildDebugView(CModel* m) {
    if (!m->m_debugViewType)
        return;
    HandleCloseOptional(m->m_grEffectModel);
    m->m_grEffectModel = nullptr;
    m->m_flags &= ~MODEL_INSTANCE_FLAG_EFFECT_MODEL;
    IModelBuildDebugView(m, m->m_debugViewType);
}

void ModelDebugReleaseGeometry(const ModelGeometry* g) {
    auto it = s_caches.find(g);
    if (it == s_caches.end())
        return;
    GeometryCaches& c = it->second;
    for (HGrGeoset h : c.hulls)
        HandleCloseOptional(h);
    for (HGrGeoset h : c.walls)
        HandleCloseOptional(h);
    for (HGrGeoset h : c.flat)
        HandleCloseOptional(h);
    for (HGrGeoset h : c.normals)
        HandleCloseOptional(h);
    for (HGrGeoset h : c.weights)
        HandleCloseOptional(h);
    s_caches.erase(it);
}

uint32_t IModelDebugGetCacheBuilds() {
    return s_cacheBuilds;
}
