// The props chunk: its expansion from the shipped Stripped stage to the Bloated stage, which
// also makes the props' path data, and the import of the Bloated stage. Every field is read
// through a bounded reader: the chunk comes from the file server or the local cache.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Services/MsChunk.h"

#include <math.h>
#include <string.h>

namespace {

constexpr uint32_t PROPS_MAGIC = 0x39583392;
constexpr uint8_t PROPS_VERSION = 17;
constexpr uint8_t PROPS_VERSION_NEWER = 18;
constexpr unsigned TAG_PROPS = 0, TAG_COLLISION = 1, TAG_PLANES = 2, TAG_PORTALS = 3, TAG_KEYS = 4,
                   TAG_TEXTURES = 6;
constexpr unsigned STRIPPED_RECORD_BYTES = 20;
constexpr double ANGLE_UNIT = 0.024543693;
constexpr float SCALE_STEP = 0.007781982421875f, SCALE_BASE = 0.0078125f;

bool Fail(const char* what) {
    LogWrite(LOG_TYPE_ERROR, "Props: %s", what);
    return false;
}

bool ReadHeader(MsReader* in) {
    uint32_t magic;
    uint8_t version;
    if (!in->U32(&magic) || !in->U8(&version))
        return Fail("Header truncated");
    if (magic != PROPS_MAGIC || (version != PROPS_VERSION && version != PROPS_VERSION_NEWER))
        return Fail("Wrong header");
    return true;
}

void PutVec3(TArray<uint8_t>* out, const Vec3& v) {
    MsPutF32(out, v.x);
    MsPutF32(out, v.y);
    MsPutF32(out, v.z);
}

// Stripped-stage optional record 6: byte 0, u16 count, count x {u16 prop, u16 name}.
bool ReadTextureRecord(MsReader* in, const uint8_t** body, uint32_t* bodyBytes) {
    const uint8_t* start = in->cursor;
    uint8_t zero;
    uint16_t count;
    if (!in->U8(&zero) || zero != 0 || !in->U16(&count) || !in->Skip(count * 4u))
        return Fail("Texture record bad");
    *body = start;
    *bodyBytes = (uint32_t)(in->cursor - start);
    return true;
}

}  // namespace

void PropsOrientation(uint8_t a, uint8_t b, uint8_t c, Vec3* forward, Vec3* up) {
    const double ra = a * ANGLE_UNIT, rb = b * ANGLE_UNIT, rc = c * ANGLE_UNIT;
    const double sa = sin(ra), ca = cos(ra), sb = sin(rb), cb = cos(rb), sc = sin(rc), cc = cos(rc);
    *forward = {(float)(sc * cb - cc * sa * sb), (float)(cc * ca), (float)(-sb * sc - cc * sa * cb)};
    *up = {(float)(-sb * ca), (float)(-sa), (float)(-cb * ca)};
}

float PropsScaleFromCode(uint8_t code) {
    return (float)code * SCALE_STEP + SCALE_BASE;
}

static int Bloat(uint32_t bytes, const void* data, const char16_t* names, MsProgress* progress,
                 TArray<uint8_t>* out) {
    MsReader in = MsReaderMake(bytes, data);
    if (!ReadHeader(&in))
        return 0;
    MsPutU32(out, PROPS_MAGIC);
    MsPutU8(out, PROPS_VERSION);

    // Record 0: the props, bloated, then their path data.
    if (!MsChunkReadTag(MAP_STAGE_STRIP, &in.cursor, in.end, TAG_PROPS, nullptr))
        return Fail("Prop record missing");
    uint16_t propCount;
    if (!in.U16(&propCount))
        return Fail("Prop count truncated");
    unsigned lengthPos = 0;
    MsChunkWriteTag(MAP_STAGE_BLOAT, TAG_PROPS, 0, &lengthPos, out);
    MsPutU16(out, propCount);
    const unsigned recordsStart = out->Count();
    for (unsigned n = 0; n < propCount; ++n) {
        if (!in.Has(STRIPPED_RECORD_BYTES))
            return Fail("Prop record truncated");
        const uint8_t* r = in.cursor;
        const unsigned footprintCount = r[19];
        in.cursor += STRIPPED_RECORD_BYTES;
        if (!in.Has(footprintCount * 4u))
            return Fail("Footprint truncated");
        Vec3 forward, up;
        PropsOrientation(r[14], r[15], r[16], &forward, &up);
        const float x = MsGetF32(r + 2), y = MsGetF32(r + 6);
        MsPutU16(out, MsGetU16(r));
        MsPutF32(out, x);
        MsPutF32(out, y);
        MsPutF32(out, MsGetF32(r + 10));
        PutVec3(out, up);
        PutVec3(out, forward);
        MsPutF32(out, PropsScaleFromCode(r[17]));
        MsPutF32(out, 0);  // the radius, filled in by the path data
        MsPutU8(out, r[18]);
        MsPutU8(out, (uint8_t)footprintCount);
        for (unsigned k = 0; k < footprintCount; ++k) {
            const int16_t dx = (int16_t)MsGetU16(in.cursor), dy = (int16_t)MsGetU16(in.cursor + 2);
            in.cursor += 4;
            MsPutF32(out, (float)dx + x);
            MsPutF32(out, (float)dy + y);
        }
    }
    TArray<const char16_t*> nameList;
    PropsNameList(names, &nameList);
    TArray<PathRecord> collisionPoints(10);
    TArray<uint16_t> planeProps(128);
    TArray<Vec2> portalPoints(32);
    if (!PropsGeneratePathData(propCount, out->Ptr() + recordsStart, out->Term(), nameList, progress,
                               &collisionPoints, &planeProps, &portalPoints))
        return 0;
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, out);

    // Records 1 to 3: the path data.
    MsChunkWriteTag(MAP_STAGE_BLOAT, TAG_COLLISION, 4 + collisionPoints.Count() * 24u, nullptr, out);
    MsPutU32(out, collisionPoints.Count());
    for (unsigned i = 0; i < collisionPoints.Count(); ++i) {
        const PathRecord& p = collisionPoints[i];
        MsPutF32(out, p.x);
        MsPutF32(out, p.y);
        MsPutF32(out, p.z);
        MsPutU16(out, (uint16_t)p.mapIndex);
        MsPutU16(out, (uint16_t)p.unused);
        MsPutU32(out, p.flags);
        MsPutU16(out, (uint16_t)p.portalId);
        MsPutU16(out, (uint16_t)p.targetMap);
    }
    MsChunkWriteTag(MAP_STAGE_BLOAT, TAG_PLANES, 4 + planeProps.Count() * 2u, nullptr, out);
    MsPutU32(out, planeProps.Count());
    for (unsigned i = 0; i < planeProps.Count(); ++i)
        MsPutU16(out, planeProps[i]);
    MsChunkWriteTag(MAP_STAGE_BLOAT, TAG_PORTALS, 4 + portalPoints.Count() * 8u, nullptr, out);
    MsPutU32(out, portalPoints.Count());
    for (unsigned i = 0; i < portalPoints.Count(); ++i) {
        MsPutF32(out, portalPoints[i].x);
        MsPutF32(out, portalPoints[i].y);
    }

    // Record 4: the keys, as they stand.
    if (!MsChunkReadTag(MAP_STAGE_STRIP, &in.cursor, in.end, TAG_KEYS, nullptr))
        return Fail("Key record missing");
    const uint8_t* keys = in.cursor;
    uint16_t keyCount;
    if (!in.U16(&keyCount) || !in.Skip(keyCount * 4u))
        return Fail("Key record truncated");
    const uint32_t keyBytes = (uint32_t)(in.cursor - keys);
    MsChunkWriteTag(MAP_STAGE_BLOAT, TAG_KEYS, keyBytes, nullptr, out);
    out->Add(keys, keyBytes);

    // Record 6, when there.
    if (in.Has(1) && in.cursor[0] == TAG_TEXTURES) {
        ++in.cursor;
        const uint8_t* body;
        uint32_t bodyBytes;
        if (!ReadTextureRecord(&in, &body, &bodyBytes))
            return 0;
        MsChunkWriteTag(MAP_STAGE_BLOAT, TAG_TEXTURES, bodyBytes, nullptr, out);
        out->Add(body, bodyBytes);
    }

    if (!MsChunkReadTag(MAP_STAGE_STRIP, &in.cursor, in.end, MS_CHUNK_TAG_END, nullptr))
        return Fail("End record missing");
    MsChunkWriteTag(MAP_STAGE_BLOAT, MS_CHUNK_TAG_END, 0, nullptr, out);
    return 1;
}

int PropsBloat(uint32_t bytes, const void* data, const char16_t* names, MsProgress* progress,
               TArray<uint8_t>* buffer) {
    uint32_t dataBytes = bytes;
    ASSERT(dataBytes);
    ASSERT(data);
    ASSERT(buffer);
    const unsigned entryCount = buffer->Count();
    if (Bloat(bytes, data, names, progress, buffer))
        return 1;
    // A failed conversion leaves nothing half-written behind.
    buffer->Trim(entryCount);
    LogWrite(LOG_TYPE_ERROR, "Props: Failed to bloat data.");
    return 0;
}

namespace {

// The body of a Bloated record as a reader of its own.
bool Record(MsReader* in, unsigned tag, MsReader* body) {
    uint32_t length = 0;
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, &in->cursor, in->end, tag, &length))
        return false;
    *body = {in->cursor, in->cursor + length};
    in->cursor += length;
    return true;
}

bool ReadProps(Props* props, MsReader* in, const TArray<const char16_t*>& names) {
    MsReader body;
    uint16_t count;
    if (!Record(in, TAG_PROPS, &body) || !body.U16(&count))
        return Fail("Prop record missing");
    TArray<Vec2> footprint(32);
    for (unsigned n = 0; n < count; ++n) {
        if (!body.Has(PROPS_RECORD_BYTES))
            return Fail("Prop record truncated");
        const uint8_t* r = body.cursor;
        body.cursor += PROPS_RECORD_BYTES;
        const unsigned nameIndex = MsGetU16(r);
        if (nameIndex >= names.Count() || !names[nameIndex][0])
            return Fail("Prop names no model file");
        const unsigned footprintCount = r[PROPS_RECORD_FOOTPRINT];
        if (!body.Has(footprintCount * 8u))
            return Fail("Footprint truncated");
        const Vec3 position = {MsGetF32(r + 2), MsGetF32(r + 6), MsGetF32(r + 10)};
        const Vec3 up = {MsGetF32(r + 14), MsGetF32(r + 18), MsGetF32(r + 22)};
        const Vec3 forward = {MsGetF32(r + 26), MsGetF32(r + 30), MsGetF32(r + 34)};
        const float scale = MsGetF32(r + 38), radius = MsGetF32(r + PROPS_RECORD_RADIUS);
        if (!(scale > 0 && scale < 10000) || !isfinite(radius) || !isfinite(position.x) || !isfinite(position.y) ||
            !isfinite(position.z))
            return Fail("Prop placement bad");
        IProps::Prop* prop =
            IPropsAdd(props, names[nameIndex], position, forward, up, scale, radius, r[PROPS_RECORD_FLAGS]);
        if (footprintCount) {
            footprint.SetCount(footprintCount);
            for (unsigned k = 0; k < footprintCount; ++k)
                footprint[k] = {MsGetF32(body.cursor + 8 * k), MsGetF32(body.cursor + 8 * k + 4)};
            prop->footprintFirst = PropsFootprintAlloc(&props->footprints, footprintCount, footprint.Ptr());
            prop->footprintCount = footprintCount;
        }
        body.cursor += footprintCount * 8u;
    }
    return true;
}

// Records 1 to 3; stored only when asked for.
template <class T, class ReadOne>
bool ReadPathList(MsReader* in, unsigned tag, unsigned entryBytes, bool keep, TArray<T>* list, ReadOne readOne) {
    MsReader body;
    uint32_t count;
    if (!Record(in, tag, &body) || !body.U32(&count) || count > body.Left() / entryBytes)
        return Fail("Path record bad");
    if (!keep)
        return true;
    list->Trim(0);
    list->SetCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        readOne(body.cursor, &(*list)[i]);
        body.cursor += entryBytes;
    }
    return true;
}

bool ReadKeys(Props* props, MsReader* in) {
    MsReader body;
    uint16_t count;
    if (!Record(in, TAG_KEYS, &body) || !body.U16(&count) || !body.Has(count * 4u))
        return Fail("Key record bad");
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t key = MsGetU16(body.cursor), propIndex = MsGetU16(body.cursor + 2);
        body.cursor += 4;
        // A key naming no prop is bad data, not a reason to stop.
        if (propIndex >= props->propArray.Count() || !props->propArray[propIndex])
            return Fail("Key names no prop");
        IPropsAddKey(props, key, propIndex);
    }
    return true;
}

bool ReadTextures(Props* props, MsReader* in, const TArray<const char16_t*>& names) {
    if (!in->Has(1) || in->cursor[0] != TAG_TEXTURES)
        return true;
    MsReader body;
    uint8_t zero;
    uint16_t count;
    if (!Record(in, TAG_TEXTURES, &body) || !body.U8(&zero) || zero || !body.U16(&count) || !body.Has(count * 4u))
        return Fail("Texture record bad");
    for (unsigned i = 0; i < count; ++i) {
        const unsigned propIndex = MsGetU16(body.cursor), nameIndex = MsGetU16(body.cursor + 2);
        body.cursor += 4;
        if (propIndex >= props->propArray.Count() || !props->propArray[propIndex])
            return Fail("Texture names no prop");
        IProps::Prop* prop = props->propArray[propIndex];
        if (nameIndex < names.Count() && names[nameIndex][0])
            prop->textureName.reset(new std::u16string(names[nameIndex]));
        else
            prop->textureName.reset();
    }
    return true;
}

bool Import(Props* props, uint32_t bytes, const void* data, const char16_t* names, bool keepPathData) {
    MsReader in = MsReaderMake(bytes, data);
    TArray<const char16_t*> nameList;
    PropsNameList(names, &nameList);
    if (!ReadHeader(&in) || !ReadProps(props, &in, nameList))
        return false;
    if (!ReadPathList(&in, TAG_COLLISION, 24, keepPathData, &props->collisionPoints,
                      [](const uint8_t* p, PathRecord* r) {
                          r->x = MsGetF32(p);
                          r->y = MsGetF32(p + 4);
                          r->z = MsGetF32(p + 8);
                          r->mapIndex = (int16_t)MsGetU16(p + 12);
                          r->unused = (int16_t)MsGetU16(p + 14);
                          r->flags = MsGetU32(p + 16);
                          r->portalId = (int16_t)MsGetU16(p + 20);
                          r->targetMap = (int16_t)MsGetU16(p + 22);
                      }) ||
        !ReadPathList(&in, TAG_PLANES, 2, keepPathData, &props->planeProps,
                      [](const uint8_t* p, uint16_t* v) { *v = MsGetU16(p); }) ||
        !ReadPathList(&in, TAG_PORTALS, 8, keepPathData, &props->portalPoints,
                      [](const uint8_t* p, Vec2* v) { *v = {MsGetF32(p), MsGetF32(p + 4)}; }))
        return false;
    if (!ReadKeys(props, &in) || !ReadTextures(props, &in, nameList))
        return false;
    MsReader end;
    if (!Record(&in, MS_CHUNK_TAG_END, &end))
        return Fail("End record missing");
    return true;
}

}  // namespace

Props* PropsCreateFromData(const TerrainRect& mapRect, uint32_t bytes, const void* data, const char16_t* names,
                           int keepPathData) {
    uint32_t dataBytes = bytes;
    ASSERT(dataBytes);
    ASSERT(data);
    Props* props = PropsCreate(mapRect);
    if (Import(props, bytes, data, names, keepPathData != 0))
        return props;
    PropsDestroy(props);
    LogWrite(LOG_TYPE_ERROR, "Props: Failed to import data.");
    return nullptr;
}
