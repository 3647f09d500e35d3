#include "Engine/Map/Sight/SightBuild.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrHashKey.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Sight/Sight.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelTime.h"

#include <math.h>
#include <string.h>

namespace {

constexpr uint32_t NOT_WRITTEN = 0xFFFFFFFF;

struct Solid {
    uint32_t flags;
    unsigned first;  // into the model's planes
    uint32_t count;
};

struct Model : THashKeyStrI {
    THashLink hashLink;
    TArray<Solid> solids;
    TArray<ModelSightPlane> planes;
    bool pointsDone = false;
    bool usable = false;
    TArray<Vec3> points;
    uint32_t byteOffset = NOT_WRITTEN;
};

struct Placement {
    Model* model;
    float inverse[3][4];
    uint32_t key;
    float minX, minY, maxX, maxY;
    uint32_t index = NOT_WRITTEN;
};

struct Node {
    Node* children[2] = {nullptr, nullptr};
    float split;
    float left, top, right, bottom;
    TArray<Placement*> placements{64};
    uint32_t byteOffset = NOT_WRITTEN;
};

struct Build {
    THash<Model, THashKeyStrI> hash{&Model::hashLink};
    TArray<Model*> models;
    TArray<Placement*> placements;
    Node* root = nullptr;
    // Nodes in writing order: each before its subtrees, child 1's before child 0's.
    TArray<Node*> order;

    ~Build() {
        for (unsigned i = 0; i < order.Count(); ++i)
            delete order[i];
        for (unsigned i = 0; i < placements.Count(); ++i)
            delete placements[i];
        while (Model* model = hash.Head()) {
            hash.Unlink(model);
            delete model;
        }
    }
};

}  // namespace

static Model* ModelOf(Build* build, const char16_t* name) {
    if (Model* model = build->hash.Find(THashKeyStrI(name)))
        return model;
    Model* model = new Model;
    model->m_str = name;
    build->hash.Add(model);
    build->models.Add(model);
    if (HFile file = ModelLoadCollision(name, nullptr)) {
        TArray<uint8_t> flags;
        TArray<uint32_t> counts;
        ModelReadSightPlanes(file, &flags, &counts, &model->planes);
        HandleClose(file);
        ASSERT_MSG(flags.Count() == counts.Count(), "flags.Count() == planeCounts.Count()");
        unsigned first = 0;
        for (unsigned s = 0; s < flags.Count(); ++s) {
            model->solids.Add(Solid{flags[s] & 0xFu, first, counts[s]});
            first += counts[s];
        }
    }
    return model;
}

static Vec3 Cross(const float a[3], const float b[3]) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

static float Dot(const float a[3], const Vec3& b) {
    return a[0] * b.x + a[1] * b.y + a[2] * b.z;
}

// The corners of every solid: the meeting points of three planes that lie inside all the
// solid's planes. A solid without one (open, or no solid at all) makes the model unusable.
static void ComputePoints(Model* model) {
    model->pointsDone = true;
    if (!model->solids.Count())
        return;
    for (unsigned s = 0; s < model->solids.Count(); ++s) {
        const Solid& solid = model->solids[s];
        if (solid.count > ST_SOLID_PLANES_MAX) {
            model->points.Clear();
            return;
        }
        const ModelSightPlane* planes = model->planes.Ptr() + solid.first;
        const unsigned before = model->points.Count();
        for (uint32_t i = 0; i < solid.count; ++i) {
            for (uint32_t j = i + 1; j < solid.count; ++j) {
                for (uint32_t k = j + 1; k < solid.count; ++k) {
                    const float* ni = planes[i].plane;
                    const float* nj = planes[j].plane;
                    const float* nk = planes[k].plane;
                    const Vec3 njk = Cross(nj, nk), nki = Cross(nk, ni), nij = Cross(ni, nj);
                    const float det = Dot(ni, njk);
                    if (!(fabsf(det) >= 0.01f))
                        continue;
                    const Vec3 q = {-(ni[3] * njk.x + nj[3] * nki.x + nk[3] * nij.x) / det,
                                    -(ni[3] * njk.y + nj[3] * nki.y + nk[3] * nij.y) / det,
                                    -(ni[3] * njk.z + nj[3] * nki.z + nk[3] * nij.z) / det};
                    bool inside = true;
                    for (uint32_t p = 0; p < solid.count && inside; ++p)
                        inside = Dot(planes[p].plane, q) + planes[p].plane[3] <= 0.01f;
                    if (inside)
                        model->points.Add(q);
                }
            }
        }
        if (model->points.Count() == before) {
            model->points.Clear();
            return;
        }
    }
    model->usable = true;
}

// The inverse of the model-to-world rows; false when they cannot be inverted.
static bool Invert(const float m[3][4], float out[3][4]) {
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (!(fabsf(det) > 1e-8f))
        return false;
    const float inv = 1.0f / det;
    float r[3][3] = {
        {c00 * inv, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv},
        {c01 * inv, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv},
        {c02 * inv, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv},
    };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i][j] = r[i][j] + 0.0f;  // no negative zeros in the file
        out[i][3] = 0.0f - (r[i][0] * m[0][3] + r[i][1] * m[1][3] + r[i][2] * m[2][3]);
    }
    return true;
}

static bool RectValid(float left, float top, float right, float bottom) {
    return right >= left && bottom >= top;
}

static float Area(float left, float top, float right, float bottom) {
    return (right - left) * (bottom - top);
}

static void Insert(Placement* placement, Node* node, unsigned axis, unsigned depth);

static Node* NewNode(float left, float top, float right, float bottom, float split) {
    Node* node = new Node;
    node->left = left;
    node->top = top;
    node->right = right;
    node->bottom = bottom;
    node->split = split;
    return node;
}

static void Distribute(Placement* placement, Node* node, unsigned axis, unsigned depth) {
    ASSERT_MSG(node->children[0] && node->children[1], "node->children[0] && node->children[1]");
    const float s = node->split;
    const float lo = axis ? placement->minY : placement->minX;
    const float hi = axis ? placement->maxY : placement->maxX;
    if (lo < s) {
        Insert(placement, node->children[0], axis ^ 1, depth + 1);
        if (hi > s)
            Insert(placement, node->children[1], axis ^ 1, depth + 1);
    } else {
        Insert(placement, node->children[1], axis ^ 1, depth + 1);
    }
}

static void Split(Node* node, unsigned axis, unsigned depth) {
    const float s = node->split;
    if (!axis) {
        const float childSplit = (node->top + node->bottom) / 2;
        node->children[0] = NewNode(node->left, node->top, s, node->bottom, childSplit);
        node->children[1] = NewNode(s, node->top, node->right, node->bottom, childSplit);
    } else {
        const float childSplit = (node->left + node->right) / 2;
        node->children[0] = NewNode(node->left, node->top, node->right, s, childSplit);
        node->children[1] = NewNode(node->left, s, node->right, node->bottom, childSplit);
    }
    TArray<Placement*> held;
    held.Add(node->placements.Ptr(), node->placements.Count());
    node->placements.SetCount(0);
    for (unsigned i = 0; i < held.Count(); ++i)
        Distribute(held[i], node, axis, depth);
}

// A node at the deepest level keeps whatever reaches it: footprints that the splits cannot
// tell apart (of zero area, or many at one spot) would otherwise split without end.
static void Insert(Placement* placement, Node* node, unsigned axis, unsigned depth) {
    ASSERT_MSG(RectValid(node->left, node->top, node->right, node->bottom), "MathRectIsValid(rect)");
    ASSERT_MSG(RectValid(placement->minX, placement->minY, placement->maxX, placement->maxY),
               "MathRectIsValid(rect)");
    const float area = Area(placement->minX, placement->minY, placement->maxX, placement->maxY);
    const bool crowded = node->children[0] || node->placements.Count() > 4;
    if (crowded && area <= Area(node->left, node->top, node->right, node->bottom) / 4 && depth < ST_MAX_DEPTH) {
        if (!node->children[0])
            Split(node, axis, depth);
        Distribute(placement, node, axis, depth);
    } else {
        node->placements.Add(placement);
    }
}

// Files a placement when its model has solids with corners and its transform inverts.
static void AddPlacement(Build* build, const char16_t* name, const Vec3& position, const Vec3& forward,
                         const Vec3& up, float scale, uint32_t key) {
    if (!name)
        return;
    Model* model = ModelOf(build, name);
    if (!model->pointsDone)
        ComputePoints(model);
    if (!model->usable)
        return;
    float rows[3][4];
    ModelMakeTransform(&position.x, &forward.x, &up.x, scale, rows[0], rows[1], rows[2]);
    Placement* placement = new Placement;
    placement->model = model;
    placement->key = key;
    if (!Invert(rows, placement->inverse)) {
        delete placement;
        return;
    }
    placement->minX = placement->minY = INFINITY;
    placement->maxX = placement->maxY = -INFINITY;
    for (unsigned i = 0; i < model->points.Count(); ++i) {
        const Vec3& p = model->points[i];
        const float x = rows[0][0] * p.x + rows[0][1] * p.y + rows[0][2] * p.z + rows[0][3];
        const float y = rows[1][0] * p.x + rows[1][1] * p.y + rows[1][2] * p.z + rows[1][3];
        placement->minX = fminf(placement->minX, x);
        placement->maxX = fmaxf(placement->maxX, x);
        placement->minY = fminf(placement->minY, y);
        placement->maxY = fmaxf(placement->maxY, y);
    }
    build->placements.Add(placement);
    // Values no float comparison orders (from planes or positions that are not numbers) would
    // leave the footprint without a place in the tree.
    if (!RectValid(placement->minX, placement->minY, placement->maxX, placement->maxY) ||
        !isfinite(Area(placement->minX, placement->minY, placement->maxX, placement->maxY)))
        return;
    Insert(placement, build->root, 0, 1);
}

static void Order(Build* build, Node* node) {
    build->order.Add(node);
    if (node->children[0]) {
        Order(build, node->children[1]);
        Order(build, node->children[0]);
    }
}

static void PutAt(TArray<uint8_t>* buffer, unsigned at, uint32_t value) {
    uint8_t* p = buffer->Ptr() + at;
    p[0] = (uint8_t)value;
    p[1] = (uint8_t)(value >> 8);
    p[2] = (uint8_t)(value >> 16);
    p[3] = (uint8_t)(value >> 24);
}

static void WriteModels(const Build& build, TArray<uint8_t>* out) {
    for (unsigned n = 0; n < build.order.Count(); ++n) {
        const Node* node = build.order[n];
        for (unsigned i = 0; i < node->placements.Count(); ++i) {
            Model* model = node->placements[i]->model;
            if (model->byteOffset != NOT_WRITTEN)
                continue;
            ASSERT_MSG(model->solids.Count(), "model.solids.Count()");
            model->byteOffset = out->Count();
            MsPutU32(out, model->solids.Count());
            const unsigned slots = out->Count();
            for (unsigned s = 0; s < model->solids.Count(); ++s)
                MsPutU32(out, 0);
            for (unsigned s = 0; s < model->solids.Count(); ++s) {
                const Solid& solid = model->solids[s];
                ASSERT_MSG(solid.count, "solid.planes.Count()");
                PutAt(out, slots + 4 * s, out->Count());
                MsPutU32(out, solid.flags);
                MsPutU32(out, solid.count);
                for (uint32_t p = 0; p < solid.count; ++p) {
                    for (int c = 0; c < 4; ++c)
                        MsPutF32(out, model->planes[solid.first + p].plane[c]);
                }
            }
        }
    }
}

static void WritePlacements(const Build& build, TArray<uint8_t>* out) {
    for (unsigned n = 0; n < build.order.Count(); ++n) {
        const Node* node = build.order[n];
        for (unsigned i = 0; i < node->placements.Count(); ++i) {
            Placement* placement = node->placements[i];
            if (placement->index != NOT_WRITTEN)
                continue;
            ASSERT_MSG(out->Count() % sizeof(StPlacement) == 0, "buffer->Count() % sizeof(StPlacement) == 0");
            placement->index = out->Count() / (unsigned)sizeof(StPlacement);
            ASSERT_MSG(placement->model->byteOffset != NOT_WRITTEN, "placement.model->byteOffset != (unsigned)-1");
            MsPutU32(out, placement->model->byteOffset);
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 4; ++c)
                    MsPutF32(out, placement->inverse[r][c]);
            }
            MsPutU32(out, placement->key);
        }
    }
}

static void WriteNodes(const Build& build, TArray<uint8_t>* out) {
    for (unsigned n = 0; n < build.order.Count(); ++n) {
        Node* node = build.order[n];
        ASSERT_MSG(node->byteOffset == NOT_WRITTEN, "node->byteOffset == (unsigned)-1");
        node->byteOffset = out->Count();
        MsPutU32(out, 0);
        MsPutU32(out, 0);
        MsPutF32(out, node->split);
        MsPutU32(out, node->placements.Count());
        for (unsigned i = 0; i < node->placements.Count(); ++i) {
            ASSERT_MSG(node->placements[i]->index != NOT_WRITTEN, "node.models[i]->index != (unsigned)-1");
            MsPutU32(out, node->placements[i]->index);
        }
    }
    for (unsigned n = 0; n < build.order.Count(); ++n) {
        const Node* node = build.order[n];
        ASSERT_MSG(node->byteOffset != NOT_WRITTEN, "node->byteOffset != (unsigned)-1");
        if (node->children[0]) {
            PutAt(out, node->byteOffset, node->children[0]->byteOffset);
            PutAt(out, node->byteOffset + 4, node->children[1]->byteOffset);
        }
    }
}

bool StBuildRecords(const PropsSightSolid* props, unsigned propCount, const ZonePlacement* zones,
                    unsigned zoneCount, const StRect& rect, TArray<uint8_t>* nodes, TArray<uint8_t>* placements,
                    TArray<uint8_t>* models) {
    ASSERT(nodes && placements && models);
    if (!RectValid(rect.left, rect.top, rect.right, rect.bottom))
        return false;
    Build build;
    build.root = NewNode(rect.left, rect.top, rect.right, rect.bottom, (rect.left + rect.right) / 2);
    for (unsigned i = 0; i < propCount; ++i) {
        const PropsSightSolid& prop = props[i];
        if (!(prop.flags & 0x80))
            AddPlacement(&build, prop.modelFileName, prop.position, prop.forward, prop.up, prop.scale, prop.key);
    }
    for (unsigned i = 0; i < zoneCount; ++i) {
        const ZonePlacement& zone = zones[i];
        AddPlacement(&build, zone.modelFileName, zone.position, Vec3{0, 1, 0}, zone.up, zone.scale, ST_NO_KEY);
    }
    // Without a filed placement nothing is written: the chunk's records stay empty.
    if (!build.root->placements.Count() && !build.root->children[0]) {
        delete build.root;
        return true;
    }
    Order(&build, build.root);
    WriteModels(build, models);
    WritePlacements(build, placements);
    WriteNodes(build, nodes);
    return true;
}

bool StBuildData(const Props* props, ZoneComponent* zones, const StRect& rect, TArray<uint8_t>* nodes,
                 TArray<uint8_t>* placements, TArray<uint8_t>* models) {
    TArray<PropsSightSolid> propRecords;
    if (props)
        PropsGetSightSolids(props, &propRecords);
    TArray<ZonePlacement> zoneRecords;
    if (zones)
        ZonesCollectPlacements(zones, 1, 1, &zoneRecords);
    return StBuildRecords(propRecords.Ptr(), propRecords.Count(), zoneRecords.Ptr(), zoneRecords.Count(), rect, nodes,
                          placements, models);
}

bool StBloat(const MapParams* params, uint32_t, uint32_t bytes, const void* data, Props* props,
             ZoneComponent* zones, MsProgress*, TArray<uint8_t>* buffer) {
    const void* stripData = data;
    uint32_t stripDataLength = bytes;
    ASSERT_MSG(stripData || !stripDataLength, "stripData || !stripDataLength");
    ASSERT_MSG(buffer, "buffer");
    ASSERT(params);
    MsReader reader = MsReaderMake(bytes, data);
    uint32_t signature = 0, version = 0;
    if (!reader.U32(&signature) || signature != ST_SIGNATURE || !reader.U32(&version) || version != ST_VERSION ||
        !MsChunkReadTag(MAP_STAGE_STRIP, &reader.cursor, reader.end, MS_CHUNK_TAG_END, nullptr)) {
        LogWrite(LOG_TYPE_ERROR, "Sight: Failed to bloat data.");
        return false;
    }
    TArray<uint8_t> bodies[3];
    const StRect rect = {params->left, params->top, params->right, params->bottom};
    if (!StBuildData(props, zones, rect, &bodies[ST_TAG_NODES], &bodies[ST_TAG_PLACEMENTS], &bodies[ST_TAG_MODELS])) {
        LogWrite(LOG_TYPE_ERROR, "Sight: Failed to bloat data.");
        return false;
    }
    MsPutU32(buffer, ST_SIGNATURE);
    MsPutU32(buffer, ST_VERSION);
    for (unsigned tag = ST_TAG_NODES; tag <= ST_TAG_MODELS; ++tag) {
        MsChunkWriteTag(MAP_STAGE_BLOAT, tag, bodies[tag].Count(), nullptr, buffer);
        if (bodies[tag].Count())
            buffer->Add(bodies[tag].Ptr(), bodies[tag].Count());
    }
    MsChunkWriteTag(MAP_STAGE_BLOAT, MS_CHUNK_TAG_END, 0, nullptr, buffer);
    return true;
}
