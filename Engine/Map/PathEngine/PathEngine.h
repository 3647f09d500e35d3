#pragma once
// The wrapper of the outside path-finding library: a map may carry a navigation mesh for it,
// and when the library and the mesh are both there the map answers its path, direction and
// altitude queries through it. The library is not part of this program: it is asked for
// through the loader, which offers it only when something registered it (tests do, with a
// scripted stand-in); otherwise a wrapper holds no mesh and the map uses its own path maps.
// The wrapper makes one agent shape, loads the mesh and turns the map's float positions into
// the library's integer coordinates.

#include "Engine/Agent/AgApi.h"
#include "Platform/Loader/Loader.h"

#include <stdint.h>

// ---- What the wrapper asks of the library, by role

constexpr const char* PE_LIBRARY_NAME = "PathEngine.dll";
constexpr const char* PE_LIBRARY_ENTRY = "#1";  // the library's export number 1
constexpr int32_t PE_QUERY_HEIGHT = 50000;
constexpr int32_t PE_OFF_MESH = -1;

struct PeMeshPosition {
    int32_t x, y;
    int32_t cell;  // PE_OFF_MESH: not on the mesh
};

class PeShape;

class PeCollision {
public:
    // The blocking edge: x0, y0, x1, y1.
    virtual void GetEdge(int32_t edge[4]) const = 0;
    virtual void Release() = 0;

protected:
    virtual ~PeCollision() = default;
};

class PePath {
public:
    virtual unsigned Size() const = 0;
    virtual void GetPoint(unsigned index, int32_t* x, int32_t* y) const = 0;
    virtual void Release() = 0;

protected:
    virtual ~PePath() = default;
};

class PeMesh {
public:
    virtual void PrepareCollision(PeShape* shape, const void* options) = 0;
    virtual void PreparePathFinding(PeShape* shape, const void* options) = 0;
    virtual PeMeshPosition Locate(int32_t x, int32_t y, int32_t height) = 0;
    virtual int32_t HeightAt(const PeMeshPosition& position) = 0;
    // Null when nothing blocks the walk from start to (endX, endY).
    virtual PeCollision* FirstCollision(PeShape* shape, const void* options, const PeMeshPosition& start,
                                        int32_t endX, int32_t endY) = 0;
    virtual PePath* ShortestPath(PeShape* shape, const void* options, const PeMeshPosition& start,
                                 const PeMeshPosition& goal) = 0;
    virtual PePath* SmoothPath(PeShape* shape, PePath* path, int a, int b, int c, int32_t stride, float tolerance,
                               float bias) = 0;
    virtual void Release() = 0;

protected:
    virtual ~PeMesh() = default;
};

class PeRoot {
public:
    virtual PeShape* CreateShape(unsigned vertexCount, const int32_t* coordinates) = 0;
    // Null when the data do not load.
    virtual PeMesh* LoadMesh(const char* format, const void* data, uint32_t bytes, const void* options) = 0;
    virtual void Release() = 0;

protected:
    virtual ~PeRoot() = default;
};

// Given to the library's entry: it reports the library's errors.
class PeErrorHandler {
public:
    virtual ~PeErrorHandler() = default;
    // Logs "Path error (type): description"; returns 0.
    virtual int HandleError(const char16_t* type, const char16_t* description, const char16_t* const* attributes);
};

typedef PeRoot* (*PeEntryProc)(PeErrorHandler* errorHandler);

// ---- The wrapper

struct PeObject {
    PeRoot* root;   // from the library's entry, none without the library
    PeMesh* mesh;   // the map's navigation mesh: "loaded" when set
    PeShape* shape;
    PeErrorHandler* errorHandler;
    HLoaderModule module;
    PeEntryProc entry;
};

// A wrapper with the library when it can be had, no mesh.
PeObject* PeCreate();
// A wrapper with the mesh loaded; with no data or no library it has none and succeeds.
// Null when the library refuses the data.
PeObject* PeCreateFromData(uint32_t bytes, const void* data);
void PeDestroy(PeObject* object);
bool PeIsLoaded(const PeObject* object);
// False (altitude 0) off the mesh.
bool PeQueryAltitude(PeObject* object, const Vec2& position, float* altitude);
// At most two legs along the vector, sliding along the first wall met unless stopAtWall.
void PeQueryDirection(PeObject* object, const Vec2& start, const Vec2& direction, bool stopAtWall, unsigned maxCount,
                      unsigned* pathCount, PathPosition* pathArray);
void PeSearchPath(PeObject* object, const Vec2& start, const Vec2& goal, bool smooth, float limit, unsigned maxCount,
                  unsigned* pathCount, PathPosition* pathArray);
