#include "Engine/Map/PathEngine/PathEngine.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

#include <math.h>

// The agent shape: a flat hexagon 20 units across.
static const int32_t SHAPE[12] = {0, 10, 10, 3, 10, -3, 0, -10, -10, -3, -10, 3};
constexpr unsigned SHAPE_VERTICES = 6;
constexpr int32_t SMOOTH_STRIDE = 20;
constexpr float SMOOTH_TOLERANCE = 0.3f, SMOOTH_BIAS = 0.4f;
constexpr unsigned DIRECTION_LEGS = 2;

int PeErrorHandler::HandleError(const char16_t* type, const char16_t* description, const char16_t* const*) {
    LogWrite(LOG_TYPE_ERROR, "Path error (%S): %S", type ? type : u"", description ? description : u"");
    return 0;
}

PeObject* PeCreate() {
    PeObject* object = new PeObject{};
    object->module = LoaderOpen(PE_LIBRARY_NAME);
    if (!object->module)
        return object;
    object->entry = (PeEntryProc)LoaderGetExport(object->module, PE_LIBRARY_ENTRY);
    if (!object->entry) {
        LoaderClose(object->module);
        object->module = nullptr;
        return object;
    }
    object->errorHandler = new PeErrorHandler;
    object->root = object->entry(object->errorHandler);
    if (object->root)
        object->shape = object->root->CreateShape(SHAPE_VERTICES, SHAPE);
    return object;
}

static void ReleaseMesh(PeObject* object) {
    if (object->mesh) {
        object->mesh->Release();
        object->mesh = nullptr;
    }
}

PeObject* PeCreateFromData(uint32_t bytes, const void* data) {
    PeObject* object = PeCreate();
    ReleaseMesh(object);
    if (!bytes || !object->root)
        return object;
    ASSERT(data);
    object->mesh = object->root->LoadMesh("tok", data, bytes, nullptr);
    if (!object->mesh) {
        LogWrite(LOG_TYPE_ERROR, "PathEngine: the navigation mesh did not load");
        PeDestroy(object);
        return nullptr;
    }
    object->mesh->PrepareCollision(object->shape, nullptr);
    object->mesh->PreparePathFinding(object->shape, nullptr);
    return object;
}

void PeDestroy(PeObject* object) {
    ASSERT(object);
    ReleaseMesh(object);
    if (object->root)
        object->root->Release();
    delete object->errorHandler;
    if (object->module)
        LoaderClose(object->module);
    delete object;
}

bool PeIsLoaded(const PeObject* object) {
    return object && object->mesh;
}

static int32_t Round(float v) {
    // Held to the library's integer range; a NaN lands on 0.
    if (!(v > -2e9f))
        return v < 0 ? -2000000000 : 0;
    if (v > 2e9f)
        return 2000000000;
    return (int32_t)lrintf(v);
}

static PeMeshPosition Locate(PeObject* object, const Vec2& p) {
    return object->mesh->Locate(Round(p.x), Round(p.y), PE_QUERY_HEIGHT);
}

static PathPosition Point(int32_t x, int32_t y) {
    return PathPosition{{(float)x, (float)y}, 0, nullptr};
}

bool PeQueryAltitude(PeObject* object, const Vec2& position, float* altitude) {
    ASSERT(altitude);
    *altitude = 0;
    if (!PeIsLoaded(object))
        return false;
    const PeMeshPosition at = Locate(object, position);
    if (at.cell == PE_OFF_MESH)
        return false;
    *altitude = -(float)object->mesh->HeightAt(at);
    return true;
}

void PeSearchPath(PeObject* object, const Vec2& start, const Vec2& goal, bool smooth, float, unsigned maxCount,
                  unsigned* pathCount, PathPosition* pathArray) {
    ASSERT(pathCount);
    *pathCount = 0;
    if (!PeIsLoaded(object))
        return;
    const PeMeshPosition from = Locate(object, start), to = Locate(object, goal);
    if (from.cell == PE_OFF_MESH || to.cell == PE_OFF_MESH)
        return;
    PePath* path = object->mesh->ShortestPath(object->shape, nullptr, from, to);
    if (!path)
        return;
    if (smooth) {
        if (PePath* smoothed = object->mesh->SmoothPath(object->shape, path, 0, 0, 0, SMOOTH_STRIDE,
                                                        SMOOTH_TOLERANCE, SMOOTH_BIAS)) {
            path->Release();
            path = smoothed;
        }
    }
    const unsigned size = path->Size();
    const unsigned count = size < maxCount ? size : maxCount;
    for (unsigned i = 0; i < count; ++i) {
        int32_t x, y;
        path->GetPoint(i, &x, &y);
        pathArray[i] = Point(x, y);
    }
    *pathCount = count;
    path->Release();
}

// Whether c lies on the blocked side of the edge from (x0, y0) along (dx, dy).
static bool BlockedSide(double cx, double cy, const int32_t edge[4], double dx, double dy) {
    return dy * (cx - edge[0]) > dx * (cy - edge[1]);
}

// One unit off the blocked side.
static void Nudge(double dx, double dy, int32_t* x, int32_t* y) {
    if (fabs(dx) < fabs(dy))
        *x += dy <= 0 ? 1 : -1;
    else
        *y += dx < 0 ? -1 : 1;
}

void PeQueryDirection(PeObject* object, const Vec2& start, const Vec2& direction, bool stopAtWall, unsigned maxCount,
                      unsigned* pathCount, PathPosition* pathArray) {
    ASSERT(pathCount);
    *pathCount = 0;
    if (!PeIsLoaded(object))
        return;
    PeMeshPosition from = Locate(object, start);
    if (from.cell == PE_OFF_MESH)
        return;
    double sx = start.x, sy = start.y;
    double vx = direction.x, vy = direction.y;
    unsigned written = 0;
    for (unsigned leg = 0; leg < DIRECTION_LEGS; ++leg) {
        const int32_t tx = Round((float)(sx + vx)), ty = Round((float)(sy + vy));
        PeCollision* collision = object->mesh->FirstCollision(object->shape, nullptr, from, tx, ty);
        if (!collision) {
            if (written < maxCount)
                pathArray[written++] = Point(tx, ty);
            break;
        }
        int32_t edge[4];
        collision->GetEdge(edge);
        collision->Release();
        const double dx = (double)edge[2] - edge[0], dy = (double)edge[3] - edge[1];
        // The contact point: where the walk meets the edge's line.
        const double wx = tx - sx, wy = ty - sy;
        const double denominator = wx * dy - wy * dx;
        int32_t cx = tx, cy = ty;
        if (denominator != 0) {
            const double u = ((edge[0] - sx) * wy - (edge[1] - sy) * wx) / denominator;
            cx = (int32_t)(edge[0] + u * dx);
            cy = (int32_t)(edge[1] + u * dy);
        }
        if (BlockedSide(cx, cy, edge, dx, dy))
            Nudge(dx, dy, &cx, &cy);
        if (written < maxCount)
            pathArray[written++] = Point(cx, cy);
        if (stopAtWall || leg + 1 == DIRECTION_LEGS)
            break;
        // The next leg slides along the wall from the contact point.
        sx = cx;
        sy = cy;
        from = Locate(object, Vec2{(float)sx, (float)sy});
        if (from.cell == PE_OFF_MESH)
            break;
        const double lengthSq = dx * dx + dy * dy;
        if (lengthSq == 0)
            break;
        const double along = (dx * vx + dy * vy) / lengthSq;
        vx = dx * along;
        vy = dy * along;
        const double ex = (double)Round((float)(sx + vx)), ey = (double)Round((float)(sy + vy));
        if (BlockedSide(ex, ey, edge, dx, dy)) {
            int32_t nx = 0, ny = 0;
            Nudge(dx, dy, &nx, &ny);
            vx += nx;
            vy += ny;
        }
    }
    *pathCount = written;
}
