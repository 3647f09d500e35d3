#include "Engine/Map/Collision/Collision.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Map/Services/MsChunk.h"

constexpr unsigned VERTEX_BYTES = 9;
constexpr uint16_t FIRST_EDGE_ID = 0x8000;

// A polygon's last vertex ends its chain; a flagged vertex starts a portal edge of its side.
constexpr uint32_t EDGE_FLAG_POLYGON_END = PATH_RECORD_CHAIN_END;
constexpr uint32_t EDGE_FLAGS_A = PATH_RECORD_PORTAL | PATH_RECORD_PORTAL_SIDE_ONE;
constexpr uint32_t EDGE_FLAGS_B = PATH_RECORD_PORTAL | PATH_RECORD_PORTAL_SIDE_TWO;

Collision* CollisionCreate() {
    return new Collision;
}

void CollisionDestroy(Collision* collision) {
    if (!collision)
        return;
    for (unsigned i = 0; i < collision->polygons.Count(); ++i)
        delete collision->polygons[i];
    delete collision;
}

Collision* CollisionLoad(uint32_t bytes, const void* data, int parse) {
    Collision* collision = CollisionCreate();
    if (!parse)
        return collision;
    MsReader in = MsReaderMake(bytes, data);
    uint32_t signature = 0;
    uint8_t version = 0xFF;
    uint16_t polygonCount = 0, vertexTotal = 0;
    bool ok = in.U32(&signature) && in.U8(&version) && in.U16(&polygonCount) && in.U16(&vertexTotal) &&
              signature == COLLISION_SIGNATURE && version == COLLISION_VERSION;
    if (ok)
        collision->vertices.SetCapacity(vertexTotal);
    for (unsigned i = 0; ok && i < polygonCount; ++i) {
        uint8_t m = 0;
        // The vertex array never grows past the declared total, so the polygons' pointers into
        // it stay put.
        if (!in.U8(&m) || !in.Has((size_t)m * VERTEX_BYTES) || collision->vertices.Count() + m > vertexTotal) {
            ok = false;
            break;
        }
        unsigned first = collision->vertices.Count();
        for (unsigned k = 0; k < m; ++k) {
            const uint8_t* p = in.cursor + (size_t)k * VERTEX_BYTES;
            collision->vertices.Add({(float)(int32_t)MsGetU32(p), (float)(int32_t)MsGetU32(p + 4), p[8]});
        }
        in.Skip((size_t)m * VERTEX_BYTES);
        collision->polygons.Add(new CollisionPolygon{i, m, collision->vertices.Ptr() + first, 1});
    }
    if (!ok) {
        CollisionDestroy(collision);
        return nullptr;
    }
    return collision;
}

void CollisionAppendPathEdges(const Collision* collision, TArray<PathRecord>* edges,
                              TArray<CollisionPoint>* points) {
    ASSERT(collision && edges && points);
    uint16_t counter = FIRST_EDGE_ID;
    bool pending = false;
    for (unsigned i = 0; i < collision->polygons.Count(); ++i) {
        const CollisionPolygon* polygon = collision->polygons[i];
        for (unsigned k = 0; k < polygon->vertexCount; ++k) {
            const CollisionVertex& vertex = polygon->vertices[k];
            PathRecord edge = {vertex.x, vertex.y, 0.f, 0, 0, 0, 0, 0};
            if (pending) {
                points->Add({vertex.x, vertex.y});
                pending = false;
            }
            if (vertex.flags & (COLLISION_VERTEX_FLAG_A | COLLISION_VERTEX_FLAG_B)) {
                if (vertex.flags & COLLISION_VERTEX_FLAG_A)
                    edge.flags |= EDGE_FLAGS_A;
                if (vertex.flags & COLLISION_VERTEX_FLAG_B)
                    edge.flags |= EDGE_FLAGS_B;
                edge.portalId = (int16_t)counter++;
                points->Add({vertex.x, vertex.y});
                pending = true;
            }
            edges->Add(edge);
        }
        if (polygon->vertexCount)
            edges->Top().flags |= EDGE_FLAG_POLYGON_END;
    }
}
