#include "Engine/Map/Shore/Shore.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Services/MsChunk.h"

#include <math.h>
#include <string.h>

static const uint8_t SHORE_MAGIC[4] = {'R', 'O', 'H', 'S'};
// World units per texel along and across the strip.
constexpr float STRIP_UNITS = 96, STRIP_TEXELS = 112;
constexpr uint32_t OUTER_COLOR = 0x00FFFFFF;
// The visibility grid's coarsest level: one bit per chunk, the eye's chunk at bit 12 of row 12.
constexpr unsigned VIS_CHUNK_LEVEL = 4;
constexpr int VIS_EYE_CELL = 12;
constexpr int VIS_LEVEL_ROWS = MAP_CY >> VIS_CHUNK_LEVEL;

static void InitMap(ShrMap* map, const TerrainRect& rect) {
    map->rect = rect;
    float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    // Outside the map, so that the first update stores a new eye and moves the window.
    map->eye = {rect.x0 - w, rect.y1 + h, 0};
    map->chunkBounds[0] = (int)lroundf(w / SHORE_CHUNK_UNITS);
    map->chunkBounds[1] = (int)lroundf(h / SHORE_CHUNK_UNITS);
}

Shore* ShrCreate(const TerrainRect& mapRect) {
    Shore* shore = new Shore;
    InitMap(&shore->map, mapRect);
    return shore;
}

static void FreeChain(ShrChain* chain) {
    delete chain;
}

// Name index of a dependency list; false past its end.
static bool DependencyName(const char16_t* names, uint32_t index, const char16_t** name, size_t* length) {
    if (!names)
        return false;
    for (const char16_t* p = names; *p;) {
        size_t n = 0;
        while (p[n])
            ++n;
        if (!index--) {
            *name = p;
            *length = n;
            return true;
        }
        p += n + 1;
    }
    return false;
}

static bool ReadChain(MsReader* r, const char16_t* dependencies, ShrChain* chain) {
    uint32_t flags, count, texture;
    if (!r->U32(&flags) || !r->F32(&chain->height) || !r->F32(&chain->opacity) || !r->F32(&chain->frequency) ||
        !r->U32(&count))
        return false;
    // Written so that a NaN fails too. A height or frequency that is not a number would put
    // the strip or its waves nowhere.
    if (!(chain->opacity >= 0 && chain->opacity <= 1) || !isfinite(chain->height) || !isfinite(chain->frequency))
        return false;
    // A chain is a strip of at least one segment.
    if (count < 2 || !r->Has((size_t)count * 8))
        return false;
    chain->loop = flags & SHORE_CHAIN_LOOP;
    chain->points.SetCount(count);
    float* b = chain->bounds;
    b[0] = b[1] = INFINITY;
    b[2] = b[3] = -INFINITY;
    for (uint32_t i = 0; i < count; ++i) {
        Vec2& p = chain->points[i];
        r->F32(&p.x);
        r->F32(&p.y);
        if (!isfinite(p.x) || !isfinite(p.y))
            return false;
        b[0] = fminf(b[0], p.x);
        b[1] = fminf(b[1], p.y);
        b[2] = fmaxf(b[2], p.x);
        b[3] = fmaxf(b[3], p.y);
    }
    const char16_t* name;
    size_t length;
    if (!r->U32(&texture) || !DependencyName(dependencies, texture, &name, &length))
        return false;
    chain->m_texture.Add(name, (unsigned)length);
    chain->m_texture.Add(u'\0');
    chain->textureSize[0] = chain->textureSize[1] = 0;
    return true;
}

Shore* ShrLoad(const TerrainRect& mapRect, uint32_t bytes, const void* data, const char16_t* dependencies) {
    const void* bloatData = data;
    uint32_t bloatDataLength = bytes;
    ASSERT(!bloatDataLength || bloatData);
    Shore* shore = ShrCreate(mapRect);
    // A chunk without data holds no chains.
    if (!bytes)
        return shore;
    MsReader r = MsReaderMake(bytes, data);
    uint32_t version = 0, count = 0;
    bool ok = r.Has(4) && !memcmp(r.cursor, SHORE_MAGIC, 4) && r.Skip(4) && r.U32(&version) &&
              version == SHORE_VERSION && r.U32(&count);
    for (uint32_t i = 0; ok && i < count; ++i) {
        ShrChain* chain = new ShrChain;
        ok = ReadChain(&r, dependencies, chain);
        if (ok)
            shore->chains.Add(chain);
        else
            FreeChain(chain);
    }
    uint32_t length;
    ok = ok && MsChunkReadTag(2, &r.cursor, r.end, MS_CHUNK_TAG_END, &length);
    if (!ok) {
        LogWrite(LOG_TYPE_ERROR, "Shore: Failed to import data.");
        ShrDestroy(shore);
        return nullptr;
    }
    return shore;
}

static void FreeCell(ShrWaveSet* cell) {
    if (!cell)
        return;
    HandleCloseOptional(cell->front);
    HandleCloseOptional(cell->back);
    delete cell;
}

void ShrDestroy(Shore* shore) {
    if (!shore)
        return;
    for (ShrWaveSet*& cell : shore->map.m_grid) {
        FreeCell(cell);
        cell = nullptr;
    }
    for (unsigned i = 0; i < shore->chains.Count(); ++i)
        FreeChain(shore->chains[i]);
    delete shore;
}

// The chunk's cell slot; the chunk must lie in the grid.
static ShrWaveSet*& Slot(ShrMap* map, int x, int y) {
    unsigned ox = (unsigned)(x - map->origin[0]), oy = (unsigned)(y - map->origin[1]);
    ASSERT_MSG(ox < map->m_gridDims[0], "offset.x < m_gridDims.x");
    ASSERT_MSG(oy < map->m_gridDims[1], "offset.y < m_gridDims.y");
    return map->m_grid[oy * SHORE_GRID_DIMS + ox];
}

static bool InWindow(const int w[4], int x, int y) {
    return x >= w[0] && x < w[2] && y >= w[1] && y < w[3];
}

ShrWaveSet* ShrGetCell(Shore* shore, int x, int y) {
    ASSERT(shore);
    if (!InWindow(shore->map.window, x, y))
        return nullptr;
    return Slot(&shore->map, x, y);
}

Vec2 ShrPointNormal(const ShrChain& chain, unsigned index) {
    unsigned n = chain.GetPointCount();
    ASSERT_MSG(chain.loop || index < n, "loop || index < pointCount");
    int c = chain.loop && n < 8 ? 1 : 2;
    Vec2 sum = {0, 0};
    for (int k = (int)index - c; k <= (int)index + c - 1; ++k) {
        int a = k, b = k + 1;
        if (chain.loop) {
            a = ((a % (int)n) + (int)n) % (int)n;
            b = ((b % (int)n) + (int)n) % (int)n;
        } else if (a < 0 || b >= (int)n) {
            continue;
        }
        float dx = chain.points[b].x - chain.points[a].x, dy = chain.points[b].y - chain.points[a].y;
        sum.x += -dy;
        sum.y += dx;
    }
    float length = sqrtf(sum.x * sum.x + sum.y * sum.y);
    if (length > 0) {
        sum.x /= length;
        sum.y /= length;
    }
    return sum;
}

static bool InCell(const Vec2& p, const TerrainRect& r) {
    return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
}

void ShrBuildStrip(const ShrChain& chain, uint32_t tw, uint32_t th, const TerrainRect& cell,
                   TArray<ShrVertex>* vertices, TArray<uint16_t>* indices) {
    vertices->Trim(0);
    indices->Trim(0);
    unsigned n = chain.GetPointCount();
    ASSERT_MSG(n >= 2, "pointCount >= 2");
    ASSERT(tw && th);
    float width = (float)th * STRIP_UNITS / STRIP_TEXELS;
    float shoreZ = chain.height - 1, outerZ = (chain.height - 1) / 2;
    uint32_t alpha = (uint32_t)floorf(255 * chain.opacity);
    unsigned segments = chain.loop ? n : n - 1;
    float u = 0;
    // Quads whose orientation is checked once the strip is complete.
    auto appendPair = [&](unsigned index) {
        unsigned i = index % n;
        const Vec2& p = chain.points[i];
        Vec2 normal = ShrPointNormal(chain, i);
        bool end = !chain.loop && (i == 0 || i == n - 1);
        uint32_t color = 0x00FFFFFF | (end ? 0 : alpha << 24);
        vertices->Add(ShrVertex{{p.x + width * normal.x, p.y + width * normal.y, outerZ}, OUTER_COLOR, u, 1});
        vertices->Add(ShrVertex{{p.x, p.y, shoreZ}, color, u, 0});
    };
    for (unsigned i = 0; i < segments; ++i) {
        const Vec2& p = chain.points[i];
        if (!InCell(p, cell))
            continue;
        ASSERT_MSG(i + 1 < n || chain.loop, "(i + 1 < pointCount) || loop");
        const Vec2& next = chain.points[(i + 1) % n];
        // The 16-bit indices end a strip at 65536 vertices.
        if (vertices->Count() + 4 > 0x10000)
            break;
        uint16_t k = (uint16_t)vertices->Count();
        appendPair(i);
        uint16_t tri[6] = {k, (uint16_t)(k + 3), (uint16_t)(k + 1), k, (uint16_t)(k + 2), (uint16_t)(k + 3)};
        indices->Add(tri, 6);
        float dx = next.x - p.x, dy = next.y - p.y;
        u += sqrtf(dx * dx + dy * dy) * STRIP_TEXELS / (STRIP_UNITS * (float)tw);
        if (i == segments - 1 || !InCell(next, cell))
            appendPair(i + 1);
    }
    // Every quad's outer edge runs against its shore line; a quad folded the other way has
    // its two outer vertices exchanged.
    ShrVertex* v = vertices->Ptr();
    for (unsigned t = 0; t < indices->Count(); t += 6) {
        unsigned k = (*indices)[t];
        ShrVertex &r0 = v[k], &s = v[k + 2];
        const Vec3 &U = v[k + 3].position, &S = s.position, &R = r0.position;
        Vec3 a = {U.x - S.x, U.y - S.y, U.z - S.z}, b = {R.x - S.x, R.y - S.y, R.z - S.z};
        Vec3 c = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        float length = sqrtf(c.x * c.x + c.y * c.y + c.z * c.z);
        if (!(length > 0) || c.z / length >= 0) {
            ShrVertex swap = r0;
            r0 = s;
            s = swap;
        }
    }
}

// The texture's size from its file's header, once per chain.
static void TextureSize(ShrChain* chain) {
    if (chain->textureSize[0])
        return;
    unsigned format, levels;
    Coord2u dims = {0, 0};
    if (!GrImageLoadFile(chain->m_texture.Ptr(), nullptr, nullptr, &format, &dims, &levels) || !dims.x ||
        !dims.y) {
        LogWrite(LOG_TYPE_ERROR, "Could not get texture dimensions for shore texture.\n");
        dims = {SHORE_DEFAULT_TEXTURE_SIZE, SHORE_DEFAULT_TEXTURE_SIZE};
    }
    chain->textureSize[0] = dims.x;
    chain->textureSize[1] = dims.y;
}

static HandleRec* MakeMaterial(ShrMap* map, HandleRec* texture, int32_t index) {
    if (map->materialFlags) {
        const uint32_t bufferOp[] = {7}, stageCount[] = {2}, argMask[] = {0xC03, 0xC};
        HandleRec* textures[] = {texture, nullptr};
        const uint32_t colorOp[] = {13, 13}, alphaOp[] = {13, 13}, flags[] = {0x2900, 0};
        const int32_t arrays[] = {0, 0}, transforms[] = {index, -1};
        HandleRec* material = GrMaterialCreatePasses(1, bufferOp, stageCount, 2, argMask, textures, colorOp, alphaOp,
                                                     flags, arrays, transforms, SHORE_MATERIAL_FLAGS,
                                                     SHORE_SORT_ORDER);
        if (map->materialFlags & SHORE_MTL_VALIDATE) {
            map->materialFlags &= ~SHORE_MTL_VALIDATE;
            if (GrDeviceValidateMaterial(nullptr, material)) {
                map->materialFlags |= SHORE_MTL_USABLE;
            } else {
                map->materialFlags &= ~SHORE_MTL_USABLE;
                HandleClose(material);
                material = nullptr;
            }
        }
        if (material)
            return material;
    }
    const uint32_t op = 7, flags = 0x2962;
    return GrMaterialCreate(1, &texture, &op, &flags, nullptr, &index, SHORE_MATERIAL_FLAGS, SHORE_SORT_ORDER);
}

static void SetIdentityTransform(HandleRec* model) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

static ShrWaveSet* BuildCell(Shore* shore, int j, int i) {
    ShrMap* map = &shore->map;
    TerrainRect cell = {map->rect.x0 + SHORE_CHUNK_UNITS * (float)j, map->rect.y0 + SHORE_CHUNK_UNITS * (float)i,
                        map->rect.x0 + SHORE_CHUNK_UNITS * (float)(j + 1),
                        map->rect.y0 + SHORE_CHUNK_UNITS * (float)(i + 1)};
    map->gather.Trim(0);
    for (unsigned c = 0; c < shore->chains.Count(); ++c) {
        ShrChain* chain = shore->chains[c];
        const float* b = chain->bounds;
        if (fmaxf(b[0], cell.x0) < fminf(b[2], cell.x1) && fmaxf(b[1], cell.y0) < fminf(b[3], cell.y1))
            map->gather.Add(chain);
    }
    if (!map->gather.Count())
        return nullptr;
    TArray<HandleRec*> geosets(16), materials(16);
    ShrWaveSet* set = new ShrWaveSet;
    for (unsigned c = 0; c < map->gather.Count(); ++c) {
        ShrChain* chain = map->gather[c];
        TextureSize(chain);
        ShrBuildStrip(*chain, chain->textureSize[0], chain->textureSize[1], cell, &map->vertices, &map->indices);
        if (!map->vertices.Count())
            continue;
        HandleRec* texture = GrTextureCreateFromFile(chain->m_texture.Ptr(), 0);
        materials.Add(MakeMaterial(map, texture, (int32_t)set->count));
        HandleCloseOptional(texture);
        // The geoset copies the strip, whose buffers are reused for the next one.
        geosets.Add(GrGeosetCreate(map->vertices.Count(), SHORE_VERTEX_FORMAT, map->vertices.Ptr(),
                                   map->indices.Count(), map->indices.Ptr(), 0));
        set->periods.Add(chain->frequency != 0 ? 1 / chain->frequency : 0);
        ++set->count;
    }
    if (set->count) {
        set->front = GrModelCreate(set->count, geosets.Ptr(), materials.Ptr(), nullptr, nullptr);
        set->back = GrModelClone(set->front);
        SetIdentityTransform(set->front);
        SetIdentityTransform(set->back);
    }
    for (unsigned k = 0; k < geosets.Count(); ++k) {
        HandleClose(geosets[k]);
        HandleCloseOptional(materials[k]);
    }
    if (!set->count) {
        delete set;
        return nullptr;
    }
    return set;
}

static void MoveWindow(Shore* shore, const int next[4]) {
    ShrMap* map = &shore->map;
    int* old = map->window;
    if (!memcmp(old, next, sizeof(map->window)))
        return;
    bool overlap = next[0] < next[2] && next[1] < next[3] && old[0] < old[2] && old[1] < old[3] &&
                   (next[0] > old[0] ? next[0] : old[0]) < (next[2] < old[2] ? next[2] : old[2]) &&
                   (next[1] > old[1] ? next[1] : old[1]) < (next[3] < old[3] ? next[3] : old[3]);
    // Take the old cells out by chunk, free those that leave, and put the kept ones back at
    // the new origin.
    ShrWaveSet* kept[SHORE_GRID_DIMS * SHORE_GRID_DIMS] = {};
    for (int y = old[1]; y < old[3]; ++y)
        for (int x = old[0]; x < old[2]; ++x) {
            ShrWaveSet*& slot = Slot(map, x, y);
            if (overlap && InWindow(next, x, y))
                kept[(y - next[1]) * SHORE_GRID_DIMS + (x - next[0])] = slot;
            else
                FreeCell(slot);
            slot = nullptr;
        }
    memcpy(map->m_grid, kept, sizeof(kept));
    map->origin[0] = next[0];
    map->origin[1] = next[1];
    bool empty = !(next[0] < next[2] && next[1] < next[3]);
    for (int y = next[1]; !empty && y < next[3]; ++y)
        for (int x = next[0]; x < next[2]; ++x)
            if (!overlap || !InWindow(old, x, y))
                Slot(map, x, y) = BuildCell(shore, x, y);
    if (empty)
        memset(old, 0, sizeof(map->window));
    else
        memcpy(old, next, sizeof(map->window));
}

static void SetEye(Shore* shore, const Vec3& eye) {
    ShrMap* map = &shore->map;
    const TerrainRect& r = map->rect;
    float x = fminf(fmaxf(eye.x, r.x0), r.x1), y = fminf(fmaxf(eye.y, r.y0), r.y1);
    if (x == map->eye.x && y == map->eye.y)
        return;
    int oldX = (int)floorf((map->eye.x - r.x0) / SHORE_CHUNK_UNITS);
    int oldY = (int)floorf((map->eye.y - r.y0) / SHORE_CHUNK_UNITS);
    map->eye = {x, y, eye.z};
    int cx = (int)floorf((x - r.x0) / SHORE_CHUNK_UNITS), cy = (int)floorf((y - r.y0) / SHORE_CHUNK_UNITS);
    if (cx == oldX && cy == oldY)
        return;
    auto clip = [](int v, int limit) { return v < 0 ? 0 : v > limit ? limit : v; };
    int next[4] = {clip(cx - SHORE_WINDOW_BEFORE, map->chunkBounds[0]),
                   clip(cy - SHORE_WINDOW_BEFORE, map->chunkBounds[1]),
                   clip(cx + SHORE_WINDOW_AFTER + 1, map->chunkBounds[0]),
                   clip(cy + SHORE_WINDOW_AFTER + 1, map->chunkBounds[1])};
    MoveWindow(shore, next);
}

void ShrWavePhase(float t, float* alpha, float* s) {
    constexpr float PI = 3.14159265358979f;
    if (t < 0.5f) {
        *alpha = 0.4f * powf(2 * t, 8) + 0.5f;
        *s = sinf(PI * t);
    } else {
        *alpha = 0.9f * cosf(PI * (t - 0.5f));
        *s = cosf(PI * (t - 0.5f) / 2);
    }
}

static void WaveApply(const ShrMap* map, HandleRec* model, unsigned k, double phase, float x) {
    float alpha, s;
    ShrWavePhase((float)phase, &alpha, &s);
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, Vec3{x, 1.0625f * s - 1, 0});
    GrModelSetTextureTransform(model, k);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    float a = floorf(255 * alpha);
    uint32_t byte = !(a > 0) ? 0 : a >= 255 ? 255 : (uint32_t)a;
    uint32_t color = byte << 24 | (uint32_t)map->litColor[2] << 16 | (uint32_t)map->litColor[1] << 8 |
                     map->litColor[0];
    GrModelSetSubmodelColor(model, k, color);
}

static double Fraction(double v) {
    return v - floor(v);
}

static void AnimateWaves(Shore* shore, float elapsed, float waterHeight) {
    ShrMap* map = &shore->map;
    map->time += elapsed;
    for (ShrWaveSet* cell : map->m_grid) {
        if (!cell || !cell->front)
            continue;
        HandleRec* models[2] = {cell->front, cell->back};
        for (HandleRec* model : models) {
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
            GrTransformTranslate(GR_TRANSFORM_WORLD, Vec3{0, 0, fminf(waterHeight, 0)});
            GrModelSetTransform(model, 0);
            GrTransformPop(GR_TRANSFORM_WORLD, 1);
        }
        for (unsigned k = 0; k < cell->count; ++k) {
            double period = cell->periods[k];
            double front = period == 0 ? 0.5 : Fraction(map->time / period);
            double back = period == 0 ? 0.5 : Fraction((map->time + period / 2) / period);
            WaveApply(map, cell->front, k, front, 0);
            WaveApply(map, cell->back, k, back, SHORE_BACK_OFFSET);
        }
    }
}

void ShrUpdate(Shore* shore, float elapsed, float waterHeight, const Vec3& eye) {
    ASSERT_MSG(shore, "shore");
    SetEye(shore, eye);
    AnimateWaves(shore, elapsed, waterHeight);
}

static uint8_t LitChannel(uint32_t colorA, float intensityA, uint32_t colorB, float intensityB, unsigned shift,
                          float d) {
    float a = (float)((colorA >> shift) & 0xFF) * intensityA / 255;
    float b = (float)((colorB >> shift) & 0xFF) * intensityB / 255;
    float v = floorf(255 * (a * d + b));
    return !(v > 0) ? 0 : v >= 255 ? 255 : (uint8_t)v;
}

void ShrSetLight(Shore* shore, const Vec3& sunDirection, uint32_t colorA, float intensityA, uint32_t colorB,
                 float intensityB) {
    ASSERT_MSG(shore, "shore");
    ShrMap* map = &shore->map;
    map->lightDirection = sunDirection;
    for (unsigned c = 0; c < 3; ++c)
        map->litColor[c] = LitChannel(colorA, intensityA, colorB, intensityB, 8 * c, sunDirection.z);
}

unsigned ShrRender(Shore* shore, TArray<HandleRec*>* models) {
    ASSERT_MSG(shore, "shore");
    ASSERT(models);
    ShrMap* map = &shore->map;
    map->renderList.Trim(0);
    const TerrainRect& r = map->rect;
    int ex = (int)floorf((map->eye.x - r.x0) / STRIP_UNITS) / 32;
    int ey = (int)floorf((r.y1 - map->eye.y) / STRIP_UNITS) / 32;
    const uint32_t* end;
    const uint32_t* rows = MapVisGetLevel(0, VIS_CHUNK_LEVEL, &end);
    const int* w = map->window;
    for (int y = w[3] - 1; y >= w[1]; --y) {
        int row = (map->chunkBounds[1] - 1 - y) - ey + VIS_EYE_CELL;
        if (row < 0 || row >= VIS_LEVEL_ROWS)
            continue;
        const uint32_t* word = rows + row;
        ASSERT_MSG(word >= rows && word < end, "m_ptr < m_map->m_grid.Term()");
        for (int x = w[0]; x < w[2]; ++x) {
            int bit = x - ex + VIS_EYE_CELL;
            if (bit < 0 || bit >= 32 || !(*word >> bit & 1))
                continue;
            ShrWaveSet* cell = Slot(map, x, y);
            if (cell && cell->front) {
                map->renderList.Add(cell->front);
                map->renderList.Add(cell->back);
            }
        }
    }
    models->Add(map->renderList.Ptr(), map->renderList.Count());
    return map->renderList.Count();
}
